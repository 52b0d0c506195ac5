// Texture objects without a device: creation, sizes, the serialized form and the checks on stored data.

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureTestSupport.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Base for the tests of whole texture objects. ReadBack sends one through its serialized
    // bytes, which lets a test compare what was stored with what a new object makes of it.
    class Texture2DTest : public TextureTest::TextureOwningTest
    {
    protected:
        // The class ID chooses the object and T is the type of the pointer returned, so T must be
        // that class or a base of it.
        template <class T = Texture2D> T* New(int32_t classID = Texture2D::kClassID) { return NewTexture<T>(classID); }

        /// A texture of the class with its fields read from bytes written for another.
        template <class T = Texture2D> T* ReadBack(Texture2D& source, int32_t classID = Texture2D::kClassID)
        {
            // The fields pass through memory into a separate object, so the copy can hold nothing
            // that was not serialized or worked out again on reading.
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteObjectToMemory(source, bytes, 0));
            T* copy = New<T>(classID);
            EXPECT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
            return copy;
        }
    };

    // One InitTexture call and its outcome. The message is null for a call that succeeds, as
    // nothing may be logged then.
    struct InitCase
    {
        int width;
        int height;
        TextureFormat format;
        bool succeeds;
        const char* message;
        int imageCount = 1;
    };
} // namespace

TEST_F(Texture2DTest, SettingsHaveTheirDefaultsAndTypeName)
{
    // InitTexture is not called here, so these are the values of a newly made object, its format
    // included.
    Texture2D* texture = New();
    EXPECT_EQ(texture->GetFilterMode(), 1);
    EXPECT_EQ(texture->GetAnisoLevel(), 1);
    EXPECT_EQ(texture->GetMipMapBias(), 0.0f);
    EXPECT_EQ(texture->GetWrapMode(), 0);
    EXPECT_STREQ(GLTextureSettings::GetTypeString(), "GLTextureSettings");
    EXPECT_EQ(texture->GetNativeTextureID(), 0u) << "without a device a texture has no name";
    EXPECT_EQ(texture->GetTextureFormat(), TexFormat::ARGB32);
    EXPECT_TRUE(texture->SkipsReferenceTracing());
}

TEST_F(Texture2DTest, InitTextureChecksSidesAndFormatBeforeTouchingTheTexture)
{
    // The limits are tried from both sides: 10000 passes, 10001 and -1 do not, and 0 x 0 is a
    // valid size. In the last case one image is 1,600,000,000 bytes, still below the signed 32-bit
    // maximum of 2,147,483,647. It takes the second image, 3,200,000,000 bytes together, to go
    // over.
    const InitCase cases[] = {
        {10000, 1, TexFormat::Alpha8, true, nullptr},
        {10001, 1, TexFormat::Alpha8, false, "Texture has out of range widht / height"},
        {-1, 4, TexFormat::Alpha8, false, "Texture has out of range widht / height"},
        {4, -1, TexFormat::Alpha8, false, "Texture has out of range widht / height"},
        {4, 10001, TexFormat::Alpha8, false, "Texture has out of range widht / height"},
        {4, 4, 25, false, "TextureFormat is invalid!"},
        {0, 0, TexFormat::RGBA32, true, nullptr},
        // Two images of 10000 x 10000 x 16 bytes do not fit in 32 bits.
        {10000, 10000, TexFormat::Float128, false, "Texture has out of range widht / height", 2},
    };
    for (const InitCase& c : cases)
    {
        Texture2D* texture = New();
        // Every case starts from a valid 2 x 2 texture with a marked first byte, so a refusal that
        // had already changed the size or replaced the pixels would show.
        ASSERT_TRUE(texture->InitTexture(2, 2, TexFormat::RGBA32, 0, 1));
        texture->GetRawImageData()[0] = 77;
        ObjectTest::LogRecorder log;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, 0, c.imageCount), c.succeeds)
            << c.width << "x" << c.height;
        if (c.succeeds)
        {
            EXPECT_TRUE(log.Entries().empty());
            EXPECT_EQ(texture->GetDataWidth(), c.width);
            EXPECT_EQ(texture->GetDimension(), TextureDimension::Tex2D);
            // A successful call replaces the pixels, so the checks below for an untouched texture
            // apply to refusals alone.
            continue;
        }
        // ASSERT stops here if nothing was logged, before the next line takes the first entry.
        ASSERT_EQ(log.Count(c.message), 1) << c.width << "x" << c.height << " format " << c.format;
        EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
        EXPECT_EQ(texture->GetDataWidth(), 2) << "a refused size leaves the texture as it was";
        ASSERT_NE(texture->GetRawImageData(), nullptr);
        EXPECT_EQ(texture->GetRawImageData()[0], 77);
    }
}

TEST_F(Texture2DTest, NewImageDataIsZeroAndSizedWithItsChain)
{
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(8, 4, TexFormat::RGBA32, Texture2D::kMipMapFlag, 1));
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1, together 43 pixels of 4 bytes, or 172 bytes.
    EXPECT_EQ(texture->GetCompleteImageSize(), (32 + 8 + 2 + 1) * 4);
    EXPECT_EQ(texture->GetMipmapCount(), 4);
    const uint8_t* data = texture->GetRawImageData();
    // The loop goes four bytes beyond the image size on purpose: the buffer has to be at least
    // that much longer, and zero there too. An allocation of exactly the image size would break
    // this test.
    for (int i = 0; i < texture->GetCompleteImageSize() + 4; ++i)
        ASSERT_EQ(data[i], 0) << "byte " << i;

    // Neither side is a power of two, so the GL size is the next one up, 128 x 64. The texel size
    // follows from the GL size, not from the 100 x 50 of the data.
    ASSERT_TRUE(texture->InitTexture(100, 50, TexFormat::RGB24, 0, 1));
    EXPECT_FALSE(texture->IsPowerOfTwoSized());
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 64.0f);
}

TEST_F(Texture2DTest, ResizeAndRebuildRefuseWhatTheyCannotDo)
{
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(4, 4, TexFormat::DXT1, Texture2D::kMipMapFlag, 1));
    ObjectTest::LogRecorder log;
    // The texture is DXT1 at this point. Rebuilding logs its refusal and has no result to check.
    texture->RebuildMipMaps();
    EXPECT_EQ(log.Count("Rebuilding mipmaps of compressed textures is not supported"), 1);
    EXPECT_FALSE(texture->Resize(8, 8, TexFormat::DXT5, false));
    EXPECT_EQ(log.Count("Can't resize to a compressed texture format"), 1);
    // It is the target format that matters: the texture is still compressed, yet resizing it to
    // RGBA32 works.
    EXPECT_TRUE(texture->Resize(8, 2, TexFormat::RGBA32, false));
    EXPECT_EQ(texture->GetDataHeight(), 2);
    // From here on even a plain RGBA32 resize is refused, and the width of 8 from the last
    // successful one remains.
    texture->SetIsReadable(false);
    EXPECT_FALSE(texture->Resize(4, 4, TexFormat::RGBA32, false));
    EXPECT_EQ(log.Count("Texture is not readable."), 1);
    EXPECT_EQ(texture->GetDataWidth(), 8);
}

TEST_F(Texture2DTest, RebuildMipMapsHalvesEachLevel)
{
    Texture2D* texture = New();
    // Alpha8 takes a byte per pixel, so level 0 is bytes 0 to 3 and the 1 x 1 level is byte 4.
    ASSERT_TRUE(texture->InitTexture(2, 2, TexFormat::Alpha8, Texture2D::kMipMapFlag, 1));
    uint8_t* data = texture->GetRawImageData();
    data[0] = 0;
    data[1] = 100;
    data[2] = 100;
    data[3] = 200;
    // The pointer taken above is used again afterwards, so the rebuild must write into the
    // existing buffer and not allocate another.
    texture->RebuildMipMaps();
    // (0 + 100 + 100 + 200) / 4 = 100. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(data[4], 100, 1) << "the 1 x 1 level is the average";
}

TEST_F(Texture2DTest, SerializedFieldsComeInOrderWithTheirFlags)
{
    Texture2D* texture = New();
    TypeTree tree;
    // The tree describes the fields in the order in which they are serialized, so a field that is
    // moved, renamed or given another type fails here before stored textures stop matching.
    GenerateTypeTree(*texture, tree, 0);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t meta;
    };
    // The expected fields in stream order. The settings are looked up by position further down, so
    // a field added before them shifts that index as well.
    const Field expected[] = {
        {"m_Name", "string", 1},
        {"m_Width", "SInt32", 16},
        {"m_Height", "SInt32", 16},
        {"m_CompleteImageSize", "SInt32", 16},
        {"m_TextureFormat", "SInt32", 1},
        {"m_MipMap", "bool", 16},
        {"m_IsReadable", "bool", 0},
        {"m_ReadAllowed", "bool", 16 | TransferMetaFlag::AlignBytes},
        {"m_ImageCount", "SInt32", 16},
        {"m_TextureDimension", "SInt32", 1},
        {"m_TextureSettings", "GLTextureSettings", 0},
        {"m_LightmapFormat", "SInt32", 0},
        {"image data", "TypelessData", 1},
    };
    EXPECT_EQ(tree.m_Type, "Texture2D");
    // The loop steps through both lists together. It must stop here on a different count, or the
    // iterator could run past the last child.
    ASSERT_EQ(tree.m_Children.size(), std::size(expected));
    auto child = tree.m_Children.begin();
    for (const Field& field : expected)
    {
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type) << field.name;
        // Alignment is masked out on both sides and compared separately below for the bool fields.
        // For the other types it is not checked.
        EXPECT_EQ(child->m_MetaFlag & ~TransferMetaFlag::AlignBytes & ~TransferMetaFlag::AnyChildUsesAlignBytes,
                  field.meta & ~TransferMetaFlag::AlignBytes)
            << field.name;
        if (child->m_Type == "bool")
        {
            EXPECT_EQ((child->m_MetaFlag & TransferMetaFlag::AlignBytes) != 0,
                      (field.meta & TransferMetaFlag::AlignBytes) != 0)
                << field.name << ": the stream aligns after m_ReadAllowed only";
        }
        ++child;
    }
    // Position 10, counted from 0, is m_TextureSettings in the table above.
    const TypeTree& settings = *std::next(tree.m_Children.begin(), 10);
    std::vector<std::string> names;
    for (const TypeTree& node : settings.m_Children)
        names.push_back(node.m_Name + ":" + node.m_Type);
    EXPECT_EQ(names, (std::vector<std::string>{"m_FilterMode:SInt32", "m_Aniso:SInt32", "m_MipBias:float",
                                               "m_WrapMode:SInt32"}));

    // The objects are made by class ID but handled as Texture2D. Cube maps and 3D textures must
    // have the same field names and flags in the same order, so one layout of stored bytes serves
    // the three classes.
    for (int32_t classID : {Cubemap::kClassID, Texture3D::kClassID})
    {
        TypeTree other;
        GenerateTypeTree(*New<Texture2D>(classID), other, 0);
        ASSERT_EQ(other.m_Children.size(), tree.m_Children.size());
        auto a = tree.m_Children.begin();
        for (const TypeTree& node : other.m_Children)
        {
            EXPECT_EQ(node.m_Name, a->m_Name) << classID;
            EXPECT_EQ(node.m_MetaFlag, a->m_MetaFlag) << classID << " " << node.m_Name;
            ++a;
        }
    }
}

TEST_F(Texture2DTest, RoundTripKeepsFieldsAndPixels)
{
    Texture2D* texture = New();
    texture->SetName("Checker");
    ASSERT_TRUE(texture->InitTexture(4, 2, TexFormat::RGBA32, Texture2D::kMipMapFlag, 1));
    // Fills all 11 pixels of the chain, 44 bytes, so that the comparison at the end covers the
    // smaller levels too.
    for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
        texture->GetRawImageData()[i] = static_cast<uint8_t>(i * 7);
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_Aniso = 4;
    texture->GetSettings().m_MipBias = -0.5f;
    texture->GetSettings().m_WrapMode = 1;
    texture->SetReadAllowed(false);

    // Recording starts before the round trip, so a message from writing or from reading would fail
    // the test.
    ObjectTest::LogRecorder log;
    Texture2D* copy = ReadBack(*texture);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_STREQ(copy->GetName(), "Checker");
    EXPECT_EQ(copy->GetDataWidth(), 4);
    EXPECT_EQ(copy->GetDataHeight(), 2);
    EXPECT_TRUE(copy->HasMipMap());
    EXPECT_FALSE(copy->IsReadAllowed());
    EXPECT_EQ(copy->GetSettings(), texture->GetSettings());
    EXPECT_EQ(copy->GetImageCount(), 1);
    ASSERT_NE(copy->GetRawImageData(), nullptr);
    EXPECT_EQ(std::memcmp(copy->GetRawImageData(), texture->GetRawImageData(), texture->GetCompleteImageSize()), 0);
    // The texel size is not among the serialized fields, so the copy must work out 1 / 4 again
    // from the width it read.
    EXPECT_FLOAT_EQ(copy->GetTexelSizeX(), 0.25f);
}

TEST_F(Texture2DTest, StoredSettingsOutOfRangeAreClampedWhenRead)
{
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(2, 2, TexFormat::Alpha8, 0, 1));
    // Setting the fields directly puts one value above its range and one below it into the source.
    // The copy ends up at the nearest valid value, 2 and 0.
    texture->GetSettings().m_FilterMode = 7;
    texture->GetSettings().m_WrapMode = -3;
    Texture2D* copy = ReadBack(*texture);
    EXPECT_EQ(copy->GetFilterMode(), 2) << "trilinear";
    EXPECT_EQ(copy->GetWrapMode(), 0) << "repeat";
}

TEST_F(Texture2DTest, StoredDataThatDoesNotAddUpIsRefused)
{
    // One set of stored fields. The sizes are given apart from the sides, so they can contradict
    // them.
    struct StoredCase
    {
        const char* what;
        int width;
        int height;
        TextureFormat format;
        int completeImageSize;
        int imageCount;
        int dataBytes;
        int32_t classID;
    };
    // A valid 4 x 4 RGBA32 image takes 64 bytes, and most rows spoil one thing about it. Width
    // 10001 comes with matching sizes, which leaves the side limit as the reason to refuse it. Six
    // cube faces would need 384 bytes where 64 are stored. Five faces come with their full 320
    // bytes, so there it is the count that is wrong.
    const StoredCase stored[] = {
        {"format 25", 4, 4, 25, 64, 1, 64, Texture2D::kClassID},
        {"width 10001", 10001, 1, TexFormat::Alpha8, 10001, 1, 10001, Texture2D::kClassID},
        {"negative height", 4, -4, TexFormat::RGBA32, 64, 1, 64, Texture2D::kClassID},
        {"image size too small for the sides", 4, 4, TexFormat::RGBA32, 16, 1, 16, Texture2D::kClassID},
        {"image size too large for the sides", 4, 4, TexFormat::RGBA32, 128, 1, 128, Texture2D::kClassID},
        {"two images in a 2D texture", 4, 4, TexFormat::RGBA32, 64, 2, 128, Texture2D::kClassID},
        {"fewer bytes than the image", 4, 4, TexFormat::RGBA32, 64, 1, 60, Texture2D::kClassID},
        {"cube map of five faces", 4, 4, TexFormat::RGBA32, 64, 5, 320, Cubemap::kClassID},
        {"cube map with one face of data", 4, 4, TexFormat::RGBA32, 64, 6, 64, Cubemap::kClassID},
        {"3D texture without slices", 4, 4, TexFormat::RGBA32, 64, 0, 64, Texture3D::kClassID},
    };
    for (const StoredCase& c : stored)
    {
        TextureTest::StoredFields fields;
        fields.name = "Broken";
        fields.width = c.width;
        fields.height = c.height;
        fields.format = c.format;
        fields.completeImageSize = c.completeImageSize;
        fields.imageCount = c.imageCount;
        fields.data.assign(static_cast<size_t>(c.dataBytes), 9);
        const std::vector<uint8_t> bytes = TextureTest::StoredBytes(fields);
        Texture2D* texture = New<Texture2D>(c.classID);
        ObjectTest::LogRecorder log;
        // The read itself must succeed. Unusable image data costs the texture its pixels but does
        // not make loading the object fail.
        ASSERT_TRUE(ReadObjectFromMemory(*texture, bytes, 0)) << c.what;
        // A single message is expected, and the check also guards the access to the first entry
        // below.
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_NE(log.Entries()[0].message.find("'Broken' has no usable image data"), std::string::npos)
            << c.what << ": " << log.Entries()[0].message;
        EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
        EXPECT_EQ(texture->GetRawImageData(), nullptr) << c.what;
        EXPECT_EQ(texture->GetImageCount(), 0) << c.what << ": without data it holds no images";
        // Loading goes on to this step for a broken texture as well, so it has to cope with a null
        // buffer and no images.
        texture->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        EXPECT_EQ(log.Entries().size(), 1u) << c.what << ": nothing else is said, nothing uploaded";
    }
}

TEST_F(Texture2DTest, CubemapAndTexture3DCheckTheirShapes)
{
    Cubemap* cube = New<Cubemap>(Cubemap::kClassID);
    ObjectTest::LogRecorder log;
    // Both sides are powers of two here, so it is the shape that is refused.
    EXPECT_FALSE(cube->InitTexture(64, 32, TexFormat::RGBA32, 0, 1));
    EXPECT_EQ(log.Count("Cubemap faces must be square"), 1);
    // Square but not a power of two, which gives the other message. The count for the square
    // message stays at 1, left from the call before.
    EXPECT_FALSE(cube->InitTexture(48, 48, TexFormat::RGBA32, 0, 1));
    EXPECT_EQ(log.Count("Texture has non-power of two size"), 1) << "the power-of-two test comes first";
    EXPECT_EQ(log.Count("Cubemap faces must be square"), 1);
    ASSERT_TRUE(cube->InitTexture(8, 8, TexFormat::RGBA32, 0, 1));
    EXPECT_EQ(cube->GetImageCount(), 6) << "the count passed in is ignored";
    EXPECT_EQ(cube->GetDimension(), TextureDimension::Cube);

    Texture3D* volume = New<Texture3D>(Texture3D::kClassID);
    log.Clear();
    // The image count of a 3D texture is its depth and must be a power of two like the sides: 3 is
    // refused with 16 x 16, and 4 is accepted below.
    EXPECT_FALSE(volume->InitTexture(16, 16, TexFormat::RGBA32, 0, 3));
    EXPECT_EQ(log.Count("Texture has non-power of two size"), 1);
    ASSERT_TRUE(volume->InitTexture(16, 16, TexFormat::RGBA32, Texture2D::kMipMapFlag, 4));
    EXPECT_EQ(volume->GetImageCount(), 4);
    // The sides 16, 8, 4, 2 and 1 make five levels.
    EXPECT_EQ(volume->GetMipmapCount(), 5);
    EXPECT_EQ(volume->GetDimension(), TextureDimension::Tex3D);

    Texture3D* copy = ReadBack<Texture3D>(*volume, Texture3D::kClassID);
    EXPECT_EQ(copy->GetImageCount(), 4);
    EXPECT_NE(copy->GetRawImageData(), nullptr);
}

TEST_F(Texture2DTest, AnisotropicLevelFollowsTheFilteringMode)
{
    struct AnisoCase
    {
        int32_t mode;
        int32_t filter;
        int32_t aniso;
        int expected;
    };
    // Mode 0 gives 1 whatever the texture asks for. Mode 1 takes the texture's own level, cut to
    // 16, so 40 becomes 16. Mode 2 raises a level of 1 to 9 and leaves 12 alone, but filter 0 or a
    // level of 0 still gives 1. The unknown mode 5 gives the results of mode 1.
    const AnisoCase cases[] = {
        {2, 1, 1, 9},  {2, 0, 1, 1}, {2, 1, 0, 1},   {2, 2, 12, 12}, {0, 1, 8, 1},
        {0, 2, 16, 1}, {1, 1, 4, 4}, {1, 1, 40, 16}, {5, 1, 1, 1},   {5, 1, 30, 16},
    };
    for (const AnisoCase& c : cases)
    {
        // The mode is static, shared by all textures, so it applies to the settings object below
        // although that belongs to no texture.
        Texture::SetAnisoFilteringMode(c.mode);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(settings.GetEffectiveAnisoLevel(), c.expected)
            << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso;
    }
    // Sets the shared mode to 1 for the tests that run later. The loop uses EXPECT, so a failed
    // case does not skip this line.
    Texture::SetAnisoFilteringMode(1);
    int minimum = 0;
    int maximum = 0;
    GLTextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 16);
}

TEST_F(Texture2DTest, AnisoLimitsOutOfRangeAreReportedAndStored)
{
    ObjectTest::LogRecorder log;
    // Both values are one step out of range. They are reported but not corrected, and the read
    // below returns 0 and 17 unchanged.
    GLTextureSettings::SetAnisoLimits(0, 17);
    EXPECT_EQ(log.Count("gUserMinAniso < 1"), 1);
    EXPECT_EQ(log.Count("gUserMaxAniso > 16"), 1);
    // -1 is neither of the expected values, so a call that left the variables alone would be
    // noticed.
    int minimum = -1;
    int maximum = -1;
    GLTextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 17);
    // The limits are shared state too, and the test before this one expects 1 and 16, so they must
    // be put back. The count of two shows that valid limits log nothing.
    GLTextureSettings::SetAnisoLimits(1, 16);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(Texture2DTest, UsersFollowTheMipBiasAndAreUnlinkedWhenTheTextureGoes)
{
    // Keeps the last bias it was told. The start value of -100 is not used by the test, so a call
    // that never came can be told from one that did.
    struct RecordingUser : TextureUser
    {
        float bias = -100.0f;
        void TextureMipBiasChanged(float value) override { bias = value; }
        void TextureUVScaleChanged(float, float) override {}
    };
    Texture2D* texture = New();
    RecordingUser first;
    RecordingUser second;
    first.LinkToTexture(texture);
    // A texture can have several users at once, and a change of the bias reaches both.
    second.LinkToTexture(texture);
    texture->SetMipMapBias(-1.5f);
    EXPECT_EQ(first.bias, -1.5f);
    EXPECT_EQ(second.bias, -1.5f);
    // Linking to null takes the user off the texture. The second user therefore keeps -1.5 while
    // the first gets 0.5.
    second.LinkToTexture(nullptr);
    texture->SetMipMapBias(0.5f);
    EXPECT_EQ(first.bias, 0.5f);
    EXPECT_EQ(second.bias, -1.5f) << "an unlinked user hears nothing";

    // The texture goes while the first user is still linked, and that user outlives it. Its link
    // must be cleared by the deletion, or it would point to freed memory.
    Object::DeleteWithAllocator(texture);
    // The list must not keep the deleted texture, or the fixture would be left with a pointer to
    // an object that is gone.
    m_Created.clear();
    EXPECT_EQ(first.GetLinkedTexture(), nullptr);
    EXPECT_EQ(first.bias, 0.5f) << "it keeps its last value";
}
