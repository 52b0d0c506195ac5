// The atlas packer: sizes and places, the fill modes, insertion and growth, shrinking and its limit, the script
// form's readable check and what reaches the device.

#include "Runtime/Graphics/TextureAtlas.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/CompressedImageBlocks.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Runs the packer without uploads. The device's size limit is a global that caps each atlas,
    // so it is set to a known value for each test and put back afterwards.
    class TextureAtlasTest : public TextureTest::TextureOwningTest
    {
    protected:
        void SetUp() override
        {
            TextureOwningTest::SetUp();
            // The whole structure is saved because a test may lower the limit further, as the one
            // for the maximum does.
            m_SavedCaps = gGraphicsCaps;
            gGraphicsCaps.maxTextureSize = 4096;
        }
        void TearDown() override
        {
            gGraphicsCaps = m_SavedCaps;
            TextureOwningTest::TearDown();
        }

        /// An ARGB32 texture whose pixel (x, y) is (x, y, seed, 255).
        Texture2D* Pattern(int width, int height, uint8_t seed, bool mipMap = false)
        {
            Texture2D* texture = NewTexture();
            EXPECT_TRUE(texture->InitTexture(width, height, TexFormat::ARGB32, mipMap ? Texture2D::kMipMapFlag : 0, 1));
            uint8_t* data = texture->GetRawImageData();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    uint8_t* pixel = data + (static_cast<size_t>(y) * width + x) * 4;
                    // ARGB32 keeps alpha in the first byte, then red, green and blue, so the seed
                    // sits in byte 3.
                    pixel[0] = 255;
                    pixel[1] = static_cast<uint8_t>(x);
                    pixel[2] = static_cast<uint8_t>(y);
                    pixel[3] = seed;
                }
            return texture;
        }

        /// A compressed texture whose every byte is `fill`.
        Texture2D* Compressed(int side, TextureFormat format, uint8_t fill, bool mipMap = false)
        {
            Texture2D* texture = NewTexture();
            EXPECT_TRUE(texture->InitTexture(side, side, format, mipMap ? Texture2D::kMipMapFlag : 0, 1));
            // The byte count is that of the top level, so smaller levels are not filled here.
            const size_t bytes = GetCompressedBlockLevelBytes(format, side, side);
            std::fill_n(texture->GetRawImageData(), bytes, fill);
            return texture;
        }

        bool Pack(Texture2D& atlas, std::vector<Texture2D*> textures, std::vector<Rectf>& rects, int maximum = 1024,
                  int padding = 0)
        {
            // The packer writes no negative rectangles, so an entry it failed to set would show up
            // as -1.
            rects.assign(textures.size(), Rectf(-1, -1, -1, -1));
            return PackTextureAtlas(atlas, maximum, static_cast<int>(textures.size()), textures.data(), rects.data(),
                                    padding, false, false);
        }

        GraphicsCaps m_SavedCaps;
    };

    void ExpectRect(const Rectf& rect, float x, float y, float width, float height)
    {
        EXPECT_FLOAT_EQ(rect.x, x);
        EXPECT_FLOAT_EQ(rect.y, y);
        EXPECT_FLOAT_EQ(rect.width, width);
        EXPECT_FLOAT_EQ(rect.height, height);
    }
} // namespace

// The 8192 pixels give a 128 x 64 start that holds both images at once: the first cuts the root at
// x = 64, and the second takes the right half.
TEST_F(TextureAtlasTest, TwoSquaresSitSideBySideWithTheirPixelsCopiedExactly)
{
    Texture2D* atlas = NewTexture();
    Texture2D* a = Pattern(64, 64, 1);
    Texture2D* b = Pattern(64, 64, 2);
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack(*atlas, {a, b}, rects));
    EXPECT_EQ(atlas->GetDataWidth(), 128);
    EXPECT_EQ(atlas->GetDataHeight(), 64);
    EXPECT_EQ(atlas->GetTextureFormat(), TexFormat::ARGB32);
    // Equal areas come in either order: one is at the left, the other at the right.
    const Rectf& left = rects[0].x == 0.0f ? rects[0] : rects[1];
    const Rectf& right = rects[0].x == 0.0f ? rects[1] : rects[0];
    ExpectRect(left, 0.0f, 0.0f, 0.5f, 1.0f);
    ExpectRect(right, 0.5f, 0.0f, 0.5f, 1.0f);
    // The seed found on the left tells which input landed there. Below, 3 - leftSeed turns 1 into
    // 2 and 2 into 1 for the other half.
    const uint8_t leftSeed = rects[0].x == 0.0f ? 1 : 2;
    const uint8_t* data = atlas->GetRawImageData();
    for (int y : {0, 17, 63})
        for (int x : {0, 5, 63, 64, 100, 127})
        {
            // A row is 128 pixels wide, and x % 64 is the column within either image. Columns 63
            // and 64 check both sides of the seam.
            const uint8_t* pixel = data + (static_cast<size_t>(y) * 128 + x) * 4;
            EXPECT_EQ(pixel[1], x % 64) << x << "," << y;
            EXPECT_EQ(pixel[2], y);
            EXPECT_EQ(pixel[3], x < 64 ? leftSeed : 3 - leftSeed);
        }
}

TEST_F(TextureAtlasTest, RepeatedTexturesShareOnePlaceAndNullGetsNothing)
{
    Texture2D* atlas = NewTexture();
    Texture2D* a = Pattern(16, 16, 1);
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack(*atlas, {a, nullptr, a}, rects));
    ExpectRect(rects[1], 0, 0, 0, 0);
    ExpectRect(rects[0], rects[2].x, rects[2].y, rects[2].width, rects[2].height);
    // A width of 16 shows that the repeat took no space of its own; two separate 16 x 16 images
    // would start from a width of 32.
    EXPECT_EQ(atlas->GetDataWidth(), 16);
}

TEST_F(TextureAtlasTest, TheMaximumIsAtLeast8AndAtMostTheDevicesSize)
{
    Texture2D* atlas = NewTexture();
    std::vector<Rectf> rects;
    // The requested 4 is raised to 8, so the 16 x 16 input is halved once and fills the atlas.
    ASSERT_TRUE(Pack(*atlas, {Pattern(16, 16, 1)}, rects, 4));
    EXPECT_EQ(atlas->GetDataWidth(), 8) << "halved to the maximum of 8";
    EXPECT_EQ(atlas->GetDataHeight(), 8);
    gGraphicsCaps.maxTextureSize = 32;
    // The device limit of 32 wins over the requested 1024. The width is halved twice and the
    // height once, so the input ends up as 32 x 32.
    ASSERT_TRUE(Pack(*atlas, {Pattern(128, 64, 1)}, rects, 1024));
    EXPECT_EQ(atlas->GetDataWidth(), 32);
    EXPECT_EQ(atlas->GetDataHeight(), 32);
}

// Each row adds one input, or one size limit, that moves the atlas away from plain DXT1 copying,
// and names the resulting format and mip setting.
TEST_F(TextureAtlasTest, FillModesFollowTheInputs)
{
    struct Case
    {
        const char* what;
        std::vector<Texture2D*> inputs;
        TextureFormat format;
        bool mipMap;
    };
    auto fourDXT1 = [this]
    {
        return std::vector<Texture2D*>{Compressed(16, TexFormat::DXT1, 0x11), Compressed(16, TexFormat::DXT1, 0x22),
                                       Compressed(16, TexFormat::DXT1, 0x33), Compressed(16, TexFormat::DXT1, 0x44)};
    };
    std::vector<Texture2D*> withDXT5 = fourDXT1();
    withDXT5.push_back(Compressed(16, TexFormat::DXT5, 0x55));
    std::vector<Texture2D*> withRGB24 = fourDXT1();
    Texture2D* rgb = NewTexture();
    ASSERT_TRUE(rgb->InitTexture(16, 16, TexFormat::RGB24, 0, 1));
    withRGB24.push_back(rgb);
    std::vector<Texture2D*> mixedMips = fourDXT1();
    // The fifth input alone has mip maps. That is enough to give the atlas mip maps, and the
    // mismatch forces resampling.
    mixedMips.push_back(Compressed(16, TexFormat::DXT1, 0x66, true));
    const Case cases[] = {
        {"four DXT1", fourDXT1(), TexFormat::DXT1, false},
        {"one DXT5 more", withDXT5, TexFormat::DXT5, false},
        {"one RGB24 more", withRGB24, TexFormat::ARGB32, false},
        {"mixed mip maps", mixedMips, TexFormat::ARGB32, true},
        {"a DXT1 halved", {Compressed(300, TexFormat::DXT1, 0x77)}, TexFormat::ARGB32, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D* atlas = NewTexture();
        std::vector<Rectf> rects;
        // Comparing with a std::string compares the text rather than the pointers. This case gets
        // 256 so that its 300 wide input is over the limit.
        ASSERT_TRUE(Pack(*atlas, c.inputs, rects, c.what == std::string("a DXT1 halved") ? 256 : 1024));
        EXPECT_EQ(atlas->GetTextureFormat(), c.format);
        EXPECT_EQ(atlas->HasMipMap(), c.mipMap);
    }
    Texture2D* halved = NewTexture();
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack(*halved, {Compressed(300, TexFormat::DXT1, 0x77)}, rects, 256));
    EXPECT_EQ(halved->GetDataWidth(), 256);
    // 300 is halved to 150. The first guess of 256 x 128 is too low for it, so the height doubles
    // and both sides of the rectangle are 150 / 256.
    ExpectRect(rects[0], 0, 0, 150.0f / 256.0f, 150.0f / 256.0f);
}

TEST_F(TextureAtlasTest, BlockCopiesLandOnTheirNodesBlocks)
{
    Texture2D* atlas = NewTexture();
    Texture2D* a = Compressed(8, TexFormat::DXT1, 0xA1);
    Texture2D* b = Compressed(8, TexFormat::DXT1, 0xB2);
    std::vector<Rectf> rects;
    // 128 pixels in total give a width of 16 and a height of 8, so the two inputs share one row of
    // nodes, cut at the block boundary x = 8.
    ASSERT_TRUE(Pack(*atlas, {a, b}, rects));
    ASSERT_EQ(atlas->GetTextureFormat(), TexFormat::DXT1);
    ASSERT_EQ(atlas->GetDataWidth(), 16);
    ASSERT_EQ(atlas->GetDataHeight(), 8);
    // 4 blocks a row of 8 bytes; each texture covers two by two blocks.
    const uint8_t* data = atlas->GetRawImageData();
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const bool leftIsA = rects[0].x == 0.0f;
            // Either input may be on the left, so the left two columns expect A's byte exactly
            // when A is there, and the right two the reverse.
            const uint8_t expected = (column < 2) == leftIsA ? 0xA1 : 0xB2;
            for (int byte = 0; byte < 8; ++byte)
                EXPECT_EQ(data[(row * 4 + column) * 8 + byte], expected) << row << "," << column;
        }

    Texture2D* wide = NewTexture();
    // One DXT5 input makes the whole atlas DXT5, so the DXT1 blocks of a are widened from 8 to 16
    // bytes.
    ASSERT_TRUE(Pack(*wide, {a, Compressed(8, TexFormat::DXT5, 0xC3)}, rects));
    ASSERT_EQ(wide->GetTextureFormat(), TexFormat::DXT5);
    const uint8_t* widened = wide->GetRawImageData();
    // Counted in blocks: each input is two blocks wide, so a starts at block 0 or 2 of the first
    // row.
    const int aColumn = rects[0].x == 0.0f ? 0 : 2;
    for (int byte = 0; byte < 8; ++byte)
    {
        EXPECT_EQ(widened[aColumn * 16 + byte], 0xFF) << "opaque alpha block";
        EXPECT_EQ(widened[aColumn * 16 + 8 + byte], 0xA1) << "the DXT1 colour block";
    }
}

TEST_F(TextureAtlasTest, PaddingGrowthAndTheNoSplitRule)
{
    // 30 x 30 with padding 2 in the 32 x 32 start: 2 <= 4 on both sides, taken without a split.
    Texture2D* atlas = NewTexture();
    std::vector<Rectf> rects;
    // 900 pixels give a root of 30, raised to 32, and 900 / 32 = 28 is raised to 32 as well.
    ASSERT_TRUE(Pack(*atlas, {Pattern(30, 30, 1)}, rects, 1024, 2));
    EXPECT_EQ(atlas->GetDataWidth(), 32);
    ExpectRect(rects[0], 0, 0, 30.0f / 32.0f, 30.0f / 32.0f);

    // Two 64 x 64 with padding 1: 128 x 64 holds neither (64 > 63), so the height doubles; 128 x 128 holds one
    // (each needs 65 x 65 and 63 are left), and with the width no longer below the height it doubles again.
    ASSERT_TRUE(Pack(*atlas, {Pattern(64, 64, 1), Pattern(64, 64, 2)}, rects, 1024, 1));
    EXPECT_EQ(atlas->GetDataWidth(), 128);
    EXPECT_EQ(atlas->GetDataHeight(), 256);
    // Each image at its node's corner, the padding above it: the second starts 65 rows up.
    const Rectf& lower = rects[0].y < rects[1].y ? rects[0] : rects[1];
    const Rectf& upper = rects[0].y < rects[1].y ? rects[1] : rects[0];
    ExpectRect(lower, 0.0f, 0.0f, 0.5f, 0.25f);
    // 65 is the image height plus the padding. It is not rounded up to 68, because resampled
    // atlases need no block alignment.
    ExpectRect(upper, 0.0f, 65.0f / 256.0f, 0.5f, 0.25f);
}

TEST_F(TextureAtlasTest, ImagesShrinkToThreeQuartersWhenTheMaximumIsFull)
{
    Texture2D* atlas = NewTexture();
    std::vector<Rectf> rects;
    std::vector<Texture2D*> inputs = {Pattern(64, 64, 1), Pattern(64, 64, 2), Pattern(64, 64, 3), Pattern(64, 64, 4),
                                      Pattern(64, 64, 5)};
    // 128 x 128 holds four 64 x 64; five 48 x 48 still leave the fifth out (two a row); 36 x 36 fit three a row.
    ASSERT_TRUE(Pack(*atlas, inputs, rects, 128));
    EXPECT_EQ(atlas->GetDataWidth(), 128);
    EXPECT_EQ(atlas->GetDataHeight(), 128);
    EXPECT_EQ(atlas->GetTextureFormat(), TexFormat::ARGB32);
    // Every image has the same width, since a shrink applies to all of them, including the four
    // that already fitted.
    for (const Rectf& rect : rects)
        EXPECT_FLOAT_EQ(rect.width, 36.0f / 128.0f) << "64 shrunk twice, to 48 and to 36";
}

TEST_F(TextureAtlasTest, ImagesThatNeverFitFailAndLeaveTheAtlasAsItWas)
{
    Texture2D* atlas = Pattern(4, 4, 9);
    std::vector<Texture2D*> inputs;
    for (int i = 0; i < 5; ++i)
        inputs.push_back(Pattern(4, 4, static_cast<uint8_t>(i)));
    std::vector<Rectf> rects;
    // Five such images have 80 pixels, more than the 64 of the largest atlas. No side is above 4,
    // so the shrink passes change nothing until their limit ends the loop.
    EXPECT_FALSE(Pack(*atlas, inputs, rects, 8)) << "four 4 x 4 images fill 8 x 8; 4 x 4 cannot shrink";
    EXPECT_EQ(atlas->GetDataWidth(), 4);
    // Byte 3 of the first pixel is the seed given to Pattern, so 9 shows that the old pixels are
    // still there.
    EXPECT_EQ(atlas->GetRawImageData()[3], 9);
}

TEST_F(TextureAtlasTest, AnInputWithoutPixelsShowsTransparentBlack)
{
    Texture2D* atlas = NewTexture();
    Texture2D* empty = Pattern(8, 8, 7);
    // The pixels go, but the packer still needs the 8 x 8 size: the loop below reads a whole 8 x 8
    // atlas.
    empty->Unload();
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack(*atlas, {empty}, rects));
    ASSERT_EQ(atlas->GetTextureFormat(), TexFormat::ARGB32);
    const uint8_t* data = atlas->GetRawImageData();
    for (size_t i = 0; i < 8 * 8 * 4; ++i)
        ASSERT_EQ(data[i], 0) << i;
}

TEST_F(TextureAtlasTest, TheScriptFormDropsUnreadableInputsWithAMessage)
{
    Texture2D* atlas = NewTexture();
    Texture2D* hidden = Pattern(8, 8, 1);
    hidden->SetIsReadable(false);
    Texture2D* shown = Pattern(8, 8, 2);
    // The unreadable input comes first, so the checks also show that dropping it does not shift
    // the rectangle of the second.
    Texture2D* inputs[2] = {hidden, shown};
    Rectf rects[2];
    ObjectTest::LogRecorder log;
    ASSERT_TRUE(PackTextureAtlasFromScript(*atlas, 64, 2, inputs, rects, 0, true));
    EXPECT_EQ(log.Count("Texture atlas needs textures to have Readable flag set!"), 1);
    ExpectRect(rects[0], 0, 0, 0, 0);
    // The remaining 8 x 8 image is the whole atlas, hence the full rectangle.
    ExpectRect(rects[1], 0, 0, 1, 1);
    EXPECT_FALSE(atlas->IsReadable()) << "made unreadable after its upload";
}

// Needs a real device object behind the textures, because these tests check which GL calls are
// made and whether texture names stay valid.
class TextureAtlasDeviceTest : public GLES20DeviceTest
{
};

TEST_F(TextureAtlasDeviceTest, WithoutUploadTheDeviceTextureStaysAndNothingIsUploaded)
{
    ObjectTest::StartClassRegistry();
    auto* atlas = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
    atlas->Reset();
    auto* input = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
    input->Reset();
    ASSERT_TRUE(input->InitTexture(16, 16, TexFormat::ARGB32, 0, 1));
    ASSERT_TRUE(atlas->InitTexture(8, 8, TexFormat::ARGB32, 0, 1));
    // Uploads the atlas once, so that there is a device texture whose survival can be checked.
    atlas->AfterLoad(AfterLoadMode::Default);
    ASSERT_TRUE(m_Device->IsValidTextureID(atlas->GetNativeTextureID()));
    Texture2D* inputs[1] = {input};
    Rectf rect;
    {
        // The recorder lives in its own block, so its counts cover this one packing call and not
        // the setup or the second run.
        GLES20CallRecorder recorder;
        ASSERT_TRUE(PackTextureAtlas(*atlas, 64, 1, inputs, &rect, 0, false, false));
        EXPECT_EQ(recorder.Count(GLES20Function::TexImage2D), 0);
        // The packed atlas is 16 x 16 where the uploaded one was 8 x 8, yet even this change of
        // size must not delete the device texture.
        EXPECT_EQ(recorder.Count(GLES20Function::DeleteTextures), 0);
    }
    EXPECT_TRUE(m_Device->IsValidTextureID(atlas->GetNativeTextureID()));
    {
        GLES20CallRecorder recorder;
        // The same packing with upload set must reach the device, which shows that the zero count
        // above came from the flag.
        ASSERT_TRUE(PackTextureAtlas(*atlas, 64, 1, inputs, &rect, 0, true, false));
        EXPECT_GT(recorder.Count(GLES20Function::TexImage2D), 0);
    }
    Object::DeleteWithAllocator(input);
    Object::DeleteWithAllocator(atlas);
}
