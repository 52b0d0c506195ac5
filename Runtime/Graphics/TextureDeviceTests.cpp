// Texture objects on a real headless OpenGL ES 2.0 device: uploads recorded call by call, drawn and read back.

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureTestSupport.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20TextureTestSupport.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    using GLES20TestSupport::PixelAt;

    // Creates texture objects through a fixture, lets AfterLoad, a reload or the pending queue
    // send them to the device, and judges the result by the recorded GL calls, the logged messages
    // or the pixels read back from a draw. A call recorder is declared just ahead of the calls it
    // should count, which keeps the uploads made during preparation out of the numbers. What New
    // and NewFilled create is deleted in TearDown, while other objects are destroyed by the test
    // that made them. The tests share static state such as the master texture limit, the
    // anisotropic mode, gGraphicsCaps and the pending-upload list, so a change to it has to be
    // undone before the next test runs.
    class TextureDeviceTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // A skip raised in the base SetUp only returns from that function, so it has to be
            // checked here before anything uses the device.
            if (IsSkipped())
                return;
            // The file-loading test classes must be in place before the registry starts.
            LoadingTest::StartRegistryWithTestClasses();
            m_Program = std::make_unique<GLES20TestSupport::TextureProgramProvider>();
            ASSERT_TRUE(m_Program->IsValid());
            // The device receives a bare pointer while m_Program keeps ownership, so the provider
            // must stay alive for as long as the test draws.
            m_Device->SetDrawProgramProvider(m_Program.get());
        }
        // gtest calls this after a skipped or failed SetUp too; m_Created is then empty and
        // resetting a null m_Program does nothing. The order is the reverse of SetUp: textures are
        // deleted first and the base class is torn down last.
        void TearDown() override
        {
            for (Object* object : m_Created)
                Object::DeleteWithAllocator(object);
            m_Created.clear();
            // The limit is static and would otherwise carry over, making the next test upload
            // without its largest mip level.
            Texture::SetMasterTextureLimit(0, false);
            m_Program.reset();
            GLES20DeviceTest::TearDown();
        }

        // The type and the class ID are passed separately and must agree, so any other type needs
        // both, as in New<Cubemap>(Cubemap::kClassID). The pointer also goes into m_Created, so a
        // test that deletes the texture itself must take it off that list, or TearDown would
        // delete it a second time.
        template <class T = Texture2D> T* New(int32_t classID = Texture2D::kClassID)
        {
            T* texture = ObjectTest::Create<T>(classID);
            texture->Reset();
            m_Created.push_back(texture);
            return texture;
        }

        /// An uncompressed texture whose pixel (x, y) is Texel(x, y), uploaded as a script-made texture is.
        Texture2D* NewFilled(int width, int height, bool mipMap = false)
        {
            Texture2D* texture = New();
            // EXPECT is used because gtest's ASSERT macros only compile in functions that return
            // void.
            EXPECT_TRUE(texture->InitTexture(width, height, TexFormat::RGBA32, mipMap ? Texture2D::kMipMapFlag : 0, 1));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const std::vector<uint8_t> texel = Texel(x, y);
                    // Rows are packed width * 4 bytes apart, starting with y = 0. In a texture 100
                    // wide, pixel (3, 2) begins at byte (2 * 100 + 3) * 4 = 812.
                    std::copy(texel.begin(), texel.end(), texture->GetRawImageData() + (y * width + x) * 4);
                }
            // Only level 0 has been written. With mipMap set, the smaller levels keep what
            // InitTexture left in them, so the test that asks for a chain checks upload widths and
            // not pixels.
            texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
            return texture;
        }

        // Red alone tells columns below 128 apart and green alone rows below 64, so within the
        // sizes used here no two positions share a colour and a misplaced texel shows up. Texel(5,
        // 3) is {10, 12, 38, 255}, the third value being 5 * 7 + 3.
        static std::vector<uint8_t> Texel(int x, int y)
        {
            return {static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 4), static_cast<uint8_t>((x * 7 + y) & 255),
                    255};
        }

        /// Draws texture columns [firstColumn, firstColumn + 64) of a texture `glWidth` wide and 64 high, one
        /// texel per pixel, and reads the 64 x 64 pixels back.
        std::vector<uint8_t> DrawColumns(TextureID texture, int glWidth, int firstColumn)
        {
            const int size = GLES20TestSupport::kSize;
            m_Device->SetViewport(0, 0, size, size);
            // This goes straight to the device, past the filter and wrap modes held by the texture
            // object. It is also the only call here that names the texture, so it selects what the
            // quad is drawn with.
            m_Device->SetTextureParams(texture, TextureDimension::Tex2D, TextureFilterMode::Point,
                                       TextureWrapMode::Clamp, 1, false);
            // Pixel x has its centre at x + 0.5 and so samples u = (firstColumn + x + 0.5) /
            // glWidth, the middle of exactly one texel. With glWidth 128 and firstColumn 64, u
            // runs from 0.5 to 1.
            const float u0 = static_cast<float>(firstColumn) / glWidth;
            const float u1 = static_cast<float>(firstColumn + size) / glWidth;
            m_Device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
            m_Device->ImmediateBegin(GfxPrimitiveType::Quads);
            const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
            for (const float* corner : corners)
            {
                // The corner values are exactly 0 or 1, so comparing floats for equality is sound.
                // The v coordinate covers the whole height, which is why the texture must be 64
                // high to give one texel per pixel.
                m_Device->ImmediateTexCoordAll(corner[0] == 0.0f ? u0 : u1, corner[1]);
                // Maps 0 and 1 to -1 and 1, the edges of clip space, so that the quad fills the
                // viewport.
                m_Device->ImmediateVertex(corner[0] * 2.0f - 1.0f, corner[1] * 2.0f - 1.0f, 0.0f);
            }
            m_Device->ImmediateEnd();
            return GLES20TestSupport::ReadPixels(*m_Device, 0, 0, size, size);
        }

        /// The widths of the level-0 2D images recorded, in order.
        static std::vector<int> UploadedWidths(const GLES20CallRecorder& recorder)
        {
            std::vector<int> widths;
            // Both GL upload calls take target, level, internal format and width in that order, so
            // args[3] is the width for either. Cube faces have targets of their own and are left
            // out, and a texture with a padded copy contributes two entries.
            for (const GLES20RecordedCall& call : recorder.GetCalls())
                if ((call.function == GLES20Function::TexImage2D ||
                     call.function == GLES20Function::CompressedTexImage2D) &&
                    call.args[0] == GL_TEXTURE_2D && call.args[1] == 0)
                    widths.push_back(static_cast<int>(call.args[3]));
            return widths;
        }

        std::unique_ptr<GLES20TestSupport::TextureProgramProvider> m_Program;
        std::vector<Object*> m_Created;
    };

    /// A texture that has a thread of its own try the pending-list mutex while it uploads.
    class ProbeTexture : public Texture2D
    {
    public:
        ProbeTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}
        void UploadTexture(bool reload) override
        {
            // The attempt has to come from another thread: the uploading thread may hold the mutex
            // itself, and its own attempt would not show whether others are kept out.
            std::thread probe(
                [this]
                {
                    lockWasFree = Texture2D::GetPendingUploadMutex().TryLock();
                    if (lockWasFree)
                        Texture2D::GetPendingUploadMutex().Unlock();
                });
            // Joining before going on makes the probe's write to lockWasFree visible to this
            // thread, so a plain bool is enough.
            probe.join();
            ++uploads;
            Texture2D::UploadTexture(reload);
        }
        bool lockWasFree = false;
        int uploads = 0;
    };
} // namespace

TEST_F(TextureDeviceTest, ADrawnTextureReadsBackExactly)
{
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(2, 2, TexFormat::RGBA32, 0, 1));
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::copy(std::begin(texels), std::end(texels), texture->GetRawImageData());
    texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
    ASSERT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetTextureID(), texture->GetNativeTextureID()) << "no padded copy for powers of two";
    EXPECT_FALSE(texture->HasPaddedCopy());

    const int size = GLES20TestSupport::kSize;
    const std::vector<uint8_t> pixels =
        GLES20TestSupport::DrawTexture(*m_Device, texture->GetTextureID(), size, size, false);
    // Each of the 2 x 2 texels covers 32 x 32 screen pixels, so 10 falls in the first column or
    // row and 50 in the second. Blue, the third texel in memory, is expected at (10, 50): row 0 of
    // the data is row 0 of the pixels read back.
    EXPECT_EQ(PixelAt(pixels, size, 10, 10), Rgba(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(pixels, size, 50, 10), Rgba(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(pixels, size, 10, 50), Rgba(0, 0, 255, 255));
    EXPECT_EQ(PixelAt(pixels, size, 50, 50), Rgba(255, 255, 255, 255));
}

TEST_F(TextureDeviceTest, SettingsReachTheDeviceOnlyWhenTheyChangeAndOnceUploaded)
{
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(4, 4, TexFormat::RGBA32, 0, 1));
    {
        GLES20CallRecorder recorder;
        // The value is stored although no GL call follows; the upload in the next block sends it
        // as GL_CLAMP_TO_EDGE.
        texture->SetWrapMode(1);
        texture->ApplySettings();
        EXPECT_EQ(recorder.Count(GLES20Function::TexParameteri), 0) << "a texture never uploaded ignores its settings";
    }
    {
        GLES20CallRecorder recorder;
        texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
        EXPECT_EQ(recorder.Count(GLES20Function::TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}),
                  1)
            << "the first upload applies them";
    }
    {
        GLES20CallRecorder recorder;
        // Wrap mode 1 was set above, and the other three values are those the texture has had
        // since Reset. A change to those defaults would make this block record calls.
        texture->SetWrapMode(1);
        texture->SetFilterMode(1);
        texture->SetAnisoLevel(1);
        texture->SetMipMapBias(0.0f);
        EXPECT_EQ(recorder.GetTotalCount(), 0u) << "equal values reach no device";
        texture->SetFilterMode(0);
        EXPECT_EQ(recorder.Count(GLES20Function::TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}), 1);
    }
    // Mode 2 is expected to raise this texture's level of 1 to 9 on the device, so the check needs
    // a context that allows at least 9.
    if (gGraphicsCaps.hasAnisotropicFilter && gGraphicsCaps.maxAnisotropy >= 9)
    {
        // Set before the recorder starts, so that its own calls are not recorded.
        texture->SetFilterMode(1);
        GLES20CallRecorder recorder;
        Texture::SetAnisoFilteringMode(2);
        EXPECT_EQ(recorder.Count(GLES20Function::TexParameterf, {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 9.0}),
                  1);
        // The mode is static, so it is set to 1 again for the tests that follow.
        Texture::SetAnisoFilteringMode(1);
    }
}

TEST_F(TextureDeviceTest, MasterTextureLimitReuploadsWithoutTheLargestLevel)
{
    NewFilled(8, 8, true);
    NewFilled(16, 16, true);
    GLES20CallRecorder recorder;
    Texture::SetMasterTextureLimit(1, true);
    std::vector<int> widths = UploadedWidths(recorder);
    // Reloading goes by instance ID, which need not follow the order of creation, so the widths
    // are sorted before comparing. Dropping one level makes the 8 x 8 texture start at 4 and the
    // 16 x 16 one at 8.
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{4, 8})) << "every texture starts at half size";
    recorder.Clear();
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_TRUE(UploadedWidths(recorder).empty()) << "the current limit changes nothing";
}

TEST_F(TextureDeviceTest, ReloadAllTexturesGoesInAscendingInstanceIDOrder)
{
    std::vector<std::pair<int32_t, int>> byID;
    // The width serves as the texture's name in the recorded calls, so each must be different. All
    // sides are powers of two, so that no padded copy adds a second entry.
    for (int width : {2, 4, 8, 16})
        byID.push_back({NewFilled(width, 2)->GetInstanceID(), width});
    std::sort(byID.begin(), byID.end());
    std::vector<int> expected;
    for (const auto& entry : byID)
        expected.push_back(entry.second);

    GLES20CallRecorder recorder;
    Texture::ReloadAllTextures();
    EXPECT_EQ(UploadedWidths(recorder), expected);
}

TEST_F(TextureDeviceTest, NonPowerOfTwoTexturesUploadScaledAndPaddedCopies)
{
    GLES20CallRecorder recorder;
    Texture2D* texture = NewFilled(100, 50);
    // 100 x 50 grows to the next powers of two, 128 x 64. The scaled and the padded copy both have
    // that size, hence two equal widths.
    EXPECT_EQ(UploadedWidths(recorder), (std::vector<int>{128, 128}));
    ASSERT_TRUE(texture->HasPaddedCopy());
    EXPECT_NE(texture->GetTextureID(), texture->GetNativeTextureID());
    // Texel sizes follow the size on the device, 128 x 64, and not the 100 x 50 of the data.
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 64.0f);

    // The screen is 64 pixels wide, so the 128 columns are checked in two draws.
    for (int firstColumn : {0, 64})
    {
        const std::vector<uint8_t> pixels = DrawColumns(texture->GetTextureID(), 128, firstColumn);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const int column = firstColumn + x;
                // The padding repeats the last column and row of the picture: padded texel (110,
                // 60) must equal Texel(99, 49), which is {198, 196, 230, 255}.
                ASSERT_EQ(PixelAt(pixels, 64, x, y), Texel(std::min(column, 99), std::min(y, 49)))
                    << "padded texel " << column << ", " << y;
            }
    }
    // The scaled copy keeps the corners of the picture.
    const std::vector<uint8_t> scaled = DrawColumns(texture->GetNativeTextureID(), 128, 0);
    EXPECT_EQ(PixelAt(scaled, 64, 0, 0), Texel(0, 0));
}

TEST_F(TextureDeviceTest, CompressedNonPowerOfTwoTexturesDecodeTheScaledCopyAndBlockCopyThePadded)
{
    // 12 x 8 pixels of DXT1: six opaque red blocks (both colours 0xF800, every index 0).
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(12, 8, TexFormat::DXT1, 0, 1));
    // 12 x 8 pixels make 3 x 2 blocks of 4 x 4, and at 8 bytes each that is 48.
    ASSERT_EQ(texture->GetCompleteImageSize(), 48);
    for (int block = 0; block < 6; ++block)
    {
        // The two colours are little-endian 16-bit values, so the bytes 00 F8 read as 0xF800, full
        // red. Bytes 4 to 7 hold the indices and are not written here; they must already be zero,
        // since with equal colours index 3 would decode to black.
        uint8_t* at = texture->GetRawImageData() + block * 8;
        at[0] = 0x00;
        at[1] = 0xF8;
        at[2] = 0x00;
        at[3] = 0xF8;
    }
    texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
    ASSERT_TRUE(texture->HasPaddedCopy());
    ASSERT_EQ(texture->GetGLWidth(), 16);

    // The viewport matches the device size of 16 x 8, which gives one pixel per texel.
    m_Device->SetViewport(0, 0, 16, 8);
    const std::vector<uint8_t> padded =
        GLES20TestSupport::DrawTexture(*m_Device, texture->GetTextureID(), 16, 8, false);
    EXPECT_EQ(PixelAt(padded, 16, 11, 7), Rgba(255, 0, 0, 255));
    // Column 13 lies in the fourth block of its row, while the data has only three. A block of
    // zeros decodes to opaque black, so compressed padding does not repeat the edge as
    // uncompressed padding does.
    EXPECT_EQ(PixelAt(padded, 16, 13, 3), Rgba(0, 0, 0, 255)) << "blocks past the data are zero";
    const std::vector<uint8_t> scaled =
        GLES20TestSupport::DrawTexture(*m_Device, texture->GetNativeTextureID(), 16, 8, false);
    // Column 15 is past the 12 columns of the source and is red only because this copy was
    // stretched to 16.
    EXPECT_EQ(PixelAt(scaled, 16, 15, 7), Rgba(255, 0, 0, 255)) << "the decoded copy is stretched over the texture";
}

TEST_F(TextureDeviceTest, StoredDimensionOneUploadsAsTwoAndMissingDataIsReported)
{
    TextureTest::StoredFields fields;
    fields.dimension = 1;
    Texture2D* texture = New();
    ASSERT_TRUE(ReadObjectFromMemory(*texture, TextureTest::StoredBytes(fields), 0));
    texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetDimension(), TextureDimension::Tex2D);
    EXPECT_EQ(CountLogged("Incorrect texture dimension", LogType::Error), 0);

    // No InitTexture follows, so there are no pixels, and the direct upload call has to log one
    // error instead of reading from them.
    Texture2D* empty = New();
    empty->UploadTexture(false);
    EXPECT_EQ(CountLogged("No Texture memory available to upload", LogType::Error), 1);
}

TEST_F(TextureDeviceTest, UnreadableTexturesFreeTheirDataAndReloadFromTheirFile)
{
    LoadingTest::LoadingFixture fixture;
    {
        LoadingTest::FileBuilder builder;
        Texture2D& stored = builder.Create<Texture2D>(Texture2D::kClassID, 5);
        ASSERT_TRUE(stored.InitTexture(2, 2, TexFormat::RGBA32, 0, 1));
        std::fill(stored.GetRawImageData(), stored.GetRawImageData() + 16, uint8_t(200));
        // Stored with the texture, so the loaded object is unreadable from the start and can drop
        // its pixels once uploaded.
        stored.SetIsReadable(false);
        fixture.Write(builder, "textures.assets");
    }
    const int32_t id = fixture.Manager().InstanceIDForFileReference("textures.assets", 5);
    Texture2D* texture = static_cast<Texture2D*>(PPtr<Object>::FromInstanceID(id).Get());
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetCompleteImageSize(), 0) << "the pixels went after the first upload";
    EXPECT_EQ(texture->GetRawImageData(), nullptr);

    // These four values exist only in memory. Reload reads the object from its file again, so it
    // has to carry them over, or the file's values would replace them.
    texture->SetFilterMode(0);
    texture->SetAnisoLevel(3);
    texture->SetMipMapBias(1.0f);
    texture->SetWrapMode(1);
    {
        GLES20CallRecorder recorder;
        texture->Reload();
        EXPECT_EQ(UploadedWidths(recorder), std::vector<int>{2}) << "read from the file and uploaded again";
    }
    EXPECT_EQ(texture->GetFilterMode(), 0);
    EXPECT_EQ(texture->GetAnisoLevel(), 3);
    EXPECT_EQ(texture->GetMipMapBias(), 1.0f);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    const std::vector<uint8_t> pixels = GLES20TestSupport::DrawTexture(*m_Device, texture->GetTextureID(), 4, 4, false);
    EXPECT_EQ(PixelAt(pixels, 4, 1, 1), Rgba(200, 200, 200, 200));

    Texture2D* scripted = NewFilled(4, 4);
    // The second argument makes the texture unreadable. Its pixels are gone and no file holds
    // them, so the reload below has to leave the device alone.
    scripted->ApplyFromScript(false, true);
    EXPECT_EQ(scripted->GetRawImageData(), nullptr);
    GLES20CallRecorder recorder;
    scripted->Reload();
    EXPECT_EQ(recorder.GetTotalCount(), 0u) << "made unreadable by script: nothing to reload from";
    // This texture was loaded by ID and not made by New, so TearDown does not know of it.
    DestroyObjectImmediate(texture);
}

TEST_F(TextureDeviceTest, PendingUploadsHoldTheMutexOnlyForLargeBatches)
{
    struct BatchCase
    {
        int extraBytes;
        bool lockFreeDuringUploads;
    };
    // The first batch is 256 * 512 * 4 = 524288 bytes and must upload with the mutex free. One
    // Alpha8 pixel more makes 524289, and the mutex must then be held throughout.
    for (const BatchCase& c : {BatchCase{0, true}, BatchCase{1, false}})
    {
        std::vector<ProbeTexture*> batch;
        // These objects bypass New and m_Created, so the loop at the end destroys them.
        batch.push_back(ObjectTest::CreateUnregistered<ProbeTexture>());
        ASSERT_TRUE(batch.back()->InitTexture(256, 512, TexFormat::RGBA32, 0, 1)) << "524288 bytes";
        if (c.extraBytes > 0)
        {
            batch.push_back(ObjectTest::CreateUnregistered<ProbeTexture>());
            ASSERT_TRUE(batch.back()->InitTexture(1, 1, TexFormat::Alpha8, 0, 1));
        }
        // This call only queues the texture; the upload itself happens in ProcessPendingUploads.
        for (ProbeTexture* texture : batch)
            texture->AfterLoadThreaded();
        Texture2D::ProcessPendingUploads();
        EXPECT_EQ(Texture2D::GetPendingUploadCount(), 0u);
        for (ProbeTexture* texture : batch)
        {
            EXPECT_EQ(texture->uploads, 1);
            // Checked for each texture, because the choice depends on the batch total: in the
            // second case even the one-byte texture must find the mutex taken.
            EXPECT_EQ(texture->lockWasFree, c.lockFreeDuringUploads) << 524288 + c.extraBytes << " bytes";
            DestroyObjectImmediate(texture);
        }
    }
}

TEST_F(TextureDeviceTest, TheLoadingThreadAppendsUnderTheMutexAndDestructionLeavesTheList)
{
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(4, 4, TexFormat::RGBA32, 0, 1));
    std::atomic<bool> appended{false};
    // Taken before the loader starts, so the loader cannot get to the list first.
    Texture2D::GetPendingUploadMutex().Lock();
    std::thread loader(
        [&]
        {
            texture->AfterLoadThreaded();
            appended = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loader cannot pass a mutex held here, so timing alone cannot fail this check; the sleep
    // only gives it time to arrive. A fatal ASSERT would return with the mutex locked and the
    // thread not joined, and destroying a joinable std::thread ends the process.
    EXPECT_FALSE(appended) << "the loading thread waits for the mutex";
    Texture2D::GetPendingUploadMutex().Unlock();
    loader.join();
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 1u);

    Object::DeleteWithAllocator(texture);
    // The list held only the texture just deleted, and TearDown must not delete it again.
    m_Created.clear();
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 0u) << "a destroyed texture leaves the pending list";
    // Runs on the emptied list, where an entry left behind would point to a destroyed texture.
    Texture2D::ProcessPendingUploads();
}

TEST_F(TextureDeviceTest, CubemapsUploadClampedAndOnlyWithCubeSupport)
{
    Cubemap* cube = New<Cubemap>(Cubemap::kClassID);
    ASSERT_TRUE(cube->InitTexture(4, 4, TexFormat::RGBA32, 0, 6));
    EXPECT_EQ(cube->GetWrapMode(), 0);
    const bool hadCubemaps = gGraphicsCaps.hasCubemaps;
    {
        gGraphicsCaps.hasCubemaps = false;
        GLES20CallRecorder recorder;
        cube->AfterLoad(AfterLoadMode::CreatedOrCopied);
        // Put back before the checks, so that the global is right again whatever they report.
        gGraphicsCaps.hasCubemaps = hadCubemaps;
        EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 0);
        EXPECT_EQ(cube->GetWrapMode(), 0) << "never uploaded: keeps repeat";
        EXPECT_FALSE(cube->IsUploaded());
    }
    if (!hadCubemaps)
        GTEST_SKIP() << "this context has no cube maps";
    GLES20CallRecorder recorder;
    // The same object is tried again, so the refused attempt must not have spoiled it for a later
    // upload.
    cube->AfterLoad(AfterLoadMode::CreatedOrCopied);
    EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 6);
    // The upload changes the wrap mode of the object itself, from 0 to 1, and not just the device
    // setting.
    EXPECT_EQ(cube->GetWrapMode(), 1) << "cube maps are sampled clamped";
    EXPECT_TRUE(cube->IsUploaded());
}

TEST_F(TextureDeviceTest, ACubemapThatIsNotSixSquareFacesIsNotUploaded)
{
    TextureTest::StoredFields fields;
    fields.width = 8;
    fields.height = 4;
    // 128 bytes is 4 for each of the 8 x 4 pixels, and the data holds six such images. Size and
    // count therefore agree, and only the faces not being square is wrong.
    fields.completeImageSize = 128;
    fields.imageCount = 6;
    fields.data.assign(6 * 128, 1);
    Cubemap* cube = New<Cubemap>(Cubemap::kClassID);
    ASSERT_TRUE(ReadObjectFromMemory(*cube, TextureTest::StoredBytes(fields), 0));
    const bool hadCubemaps = gGraphicsCaps.hasCubemaps;
    // Switched on so that the shape check is reached even on a context without cube maps. The
    // refusal comes before any image call, so the context is not asked for something it lacks.
    gGraphicsCaps.hasCubemaps = true;
    GLES20CallRecorder recorder;
    cube->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    gGraphicsCaps.hasCubemaps = hadCubemaps;
    EXPECT_EQ(CountLogged("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", LogType::Error), 1);
    EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 0);
    EXPECT_FALSE(cube->IsUploaded());
}

TEST_F(TextureDeviceTest, Texture3DUploadsReachTheDeviceWhichRefusesThem)
{
    Texture3D* volume = New<Texture3D>(Texture3D::kClassID);
    ASSERT_TRUE(volume->InitTexture(16, 16, TexFormat::RGBA32, 0, 4));
    volume->AfterLoad(AfterLoadMode::CreatedOrCopied);
    EXPECT_EQ(CountLogged("3D textures are not supported by OpenGLES!", LogType::Error), 1);
}

// [SECTION] Reading the screen into a texture

namespace
{
    /// The drawn screen pixel (x, y) as the texture's RGB24 pixel at (destX, destY) should hold it.
    std::vector<uint8_t> StoredRGB(const Texture2D& texture, int x, int y)
    {
        // Rows are GetDataWidth() pixels apart at 3 bytes each: in a 16-wide texture, pixel (2, 1)
        // starts at byte (16 + 2) * 3 = 54.
        const uint8_t* p = texture.GetRawImageData() + (static_cast<size_t>(y) * texture.GetDataWidth() + x) * 3;
        return {p[0], p[1], p[2]};
    }

    std::vector<uint8_t> ScreenRGB(const std::vector<uint8_t>& screen, int x, int y)
    {
        std::vector<uint8_t> rgba = PixelAt(screen, GLES20TestSupport::kSize, x, y);
        // The alpha byte is dropped because RGB24 has nowhere to keep it.
        rgba.pop_back();
        return rgba;
    }
} // namespace

TEST_F(TextureDeviceTest, ReadPixelsClipsBothRectanglesAndFlipsOnRequest)
{
    const int size = GLES20TestSupport::kSize;
    Texture2D* drawn = NewFilled(size, size);
    // Besides giving the reference pixels, the draw leaves the picture on the screen for each
    // ReadPixels below, so nothing else may be drawn in between.
    const std::vector<uint8_t> screen = DrawColumns(drawn->GetTextureID(), size, 0);
    ASSERT_EQ(ScreenRGB(screen, 5, 3), (std::vector<uint8_t>{10, 12, 38})) << "one texel per screen pixel";

    // A source x of -3 with width 8 leaves 5 columns, read from screen column 0 and still written
    // at destX 0. Width 20 at destX 12 leaves 16 - 12 = 4 columns. A destination of (-2, -1) cuts
    // two columns and one row, so 4 x 4 becomes 2 x 3 and the source corner moves from (5, 5) to
    // (7, 6).
    const struct
    {
        const char* name;
        int x, y, width, height, destX, destY;
        /// Where the copy lands and which screen pixel its corner is.
        int left, bottom, copiedWidth, copiedHeight, screenX, screenY;
    } cases[] = {
        {"inside", 4, 6, 3, 2, 1, 2, 1, 2, 3, 2, 4, 6},
        {"a negative source reads from 0, narrower", -3, 0, 8, 4, 0, 0, 0, 0, 5, 4, 0, 0},
        {"past the texture's right edge the width shrinks", 10, 10, 20, 2, 12, 0, 12, 0, 4, 2, 10, 10},
        {"a negative destination shifts the source", 5, 5, 4, 4, -2, -1, 0, 0, 2, 3, 7, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = New();
        ASSERT_TRUE(texture->InitTexture(16, 16, TexFormat::RGB24, 0, 1));
        texture->ReadPixels(0, c.x, c.y, c.width, c.height, c.destX, c.destY, false, false);
        // The whole texture is compared, so a write outside the expected rectangle shows up as a
        // pixel that is no longer zero.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool copied =
                    x >= c.left && x < c.left + c.copiedWidth && y >= c.bottom && y < c.bottom + c.copiedHeight;
                const std::vector<uint8_t> expected =
                    copied ? ScreenRGB(screen, c.screenX + x - c.left, c.screenY + y - c.bottom)
                           : std::vector<uint8_t>{0, 0, 0};
                ASSERT_EQ(StoredRGB(*texture, x, y), expected) << x << ", " << y;
            }
    }

    Texture2D* flipped = New();
    ASSERT_TRUE(flipped->InitTexture(8, 8, TexFormat::ARGB32, Texture2D::kMipMapFlag, 1));
    flipped->ReadPixels(0, 0, 0, 4, 3, 2, 2, true, true);
    // Rows 2, 3 and 4 of the texture receive screen rows 2, 1 and 0. Pixel (2, 2) is thus Texel(0,
    // 2), which is {0, 8, 2, 255}, and (2, 4) is Texel(0, 0).
    EXPECT_EQ(flipped->GetPixel(0, 2, 2), ColorRGBAf(ColorRGBA32(0, 8, 2, 255))) << "screen row 2 lands at the bottom";
    EXPECT_EQ(flipped->GetPixel(0, 2, 4), ColorRGBAf(ColorRGBA32(0, 0, 0, 255)));
    std::vector<ColorRGBA32> level1(16);
    ASSERT_TRUE(flipped->GetPixels32(1, level1.data()));
    // Level 1 is 4 x 4, so index 5 is its pixel (1, 1). It covers columns and rows 2 to 3 of level
    // 0, all inside the copied area.
    EXPECT_NE(level1[5], ColorRGBA32(0, 0, 0, 0)) << "the mip chain was rebuilt";
    EXPECT_FALSE(flipped->IsUploaded()) << "nothing is uploaded";
}

TEST_F(TextureDeviceTest, ReadPixelsRefusesOtherFormatsAndRectanglesOutside)
{
    Texture2D* rgba = New();
    ASSERT_TRUE(rgba->InitTexture(4, 4, TexFormat::RGBA32, 0, 1));
    ObjectTest::LogRecorder log;
    // RGBA32 is refused although it has as many bytes per pixel as the accepted ARGB32.
    rgba->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Unsupported image format - the texture needs to be ARGB32 or RGB24"});

    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(4, 4, TexFormat::RGB24, 0, 1));
    GLES20CallRecorder recorder;
    // Three ways to leave nothing: the source ends at -10 + 5 = -5, the destination starts at 6 in
    // a texture 4 wide, and a destination of -5 with width 5 ends exactly at column 0.
    texture->ReadPixels(0, -10, 0, 5, 5, 0, 0, false, false);
    texture->ReadPixels(0, 0, 0, 5, 5, 6, 0, false, false);
    texture->ReadPixels(0, 0, 0, 5, 5, -5, 0, false, false);
    auto reads = [&]
    {
        int count = 0;
        // The comparison adds 0 or 1. The lambda counts the whole recording each time, so the
        // later result of 1 belongs to the last ReadPixels alone.
        for (const GLES20RecordedCall& call : recorder.GetCalls())
            count += call.function == GLES20Function::ReadPixels;
        return count;
    };
    EXPECT_EQ(reads(), 0) << "nothing is left to read";
    // Starting at column 3 of 4 leaves a single column, the smallest copy that still reaches the
    // device.
    texture->ReadPixels(0, 0, 0, 5, 5, 3, 0, false, false);
    EXPECT_EQ(reads(), 1) << "a column is";
}
