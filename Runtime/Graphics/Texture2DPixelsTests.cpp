// Texture2D's pixel access without a device: which image and level is read or written, the texture's messages,
// compressed levels, PNG encoding and extraction by level.

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureTestSupport.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    const ColorRGBAf kWhite(1, 1, 1, 1);

    // Base for the tests below. Ownership of the textures sits with TextureOwningTest, so a test
    // keeps plain pointers and deletes nothing itself.
    class Texture2DPixelsTest : public TextureTest::TextureOwningTest
    {
    protected:
        // The class ID is passed apart from T, so a caller that asks for another class must give
        // both, as the cube face test does. A width of 0 skips InitTexture and hands back a
        // texture that has no pixels yet. The name "Pixels" is part of the messages that
        // ATextureWithoutPixelsSaysWhy expects, so the two must change together.
        template <class T = Texture2D>
        T* New(int width, int height, TextureFormat format, bool mipMap = false, int32_t classID = Texture2D::kClassID)
        {
            T* texture = NewTexture<T>(classID);
            texture->SetName("Pixels");
            if (width > 0)
            {
                // EXPECT is used since ASSERT can't be used in a function that returns a value. A
                // failure is recorded, but the test goes on with the texture.
                EXPECT_TRUE(texture->InitTexture(width, height, format, mipMap ? Texture2D::kMipMapFlag : 0, 1));
            }
            return texture;
        }
    };
} // namespace

TEST_F(Texture2DPixelsTest, WrittenPixelsReadBackThroughEveryReadOperation)
{
    Texture2D* texture = New(4, 2, TexFormat::ARGB32);
    const ColorRGBAf color(ColorRGBA32(10, 20, 30, 40));
    texture->SetPixel(0, 1, 1, color);
    EXPECT_EQ(texture->GetPixel(0, 1, 1), color);
    // Repeat wraps both coordinates into the 4 x 2 image: 5 becomes 1 and -1 becomes 1, which is
    // the pixel just written.
    EXPECT_EQ(texture->GetPixel(0, 5, -1), color) << "the texture's repeat wrap mode applies";
    // Reads the bytes behind the accessors. Pixel (1, 1) is the sixth of the rows of four, at byte
    // 20, and ARGB32 keeps alpha first, so 40 comes before 10, 20, 30.
    const uint8_t* stored = texture->GetRawImageData() + (1 * 4 + 1) * 4;
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + 4), (std::vector<uint8_t>{40, 10, 20, 30}));

    std::vector<ColorRGBAf> block(4);
    // The block is row by row: color and white go to (2, 0) and (3, 0), black and color to (2, 1)
    // and (3, 1). The pixel at (1, 1) lies outside it.
    const std::vector<ColorRGBAf> written = {color, kWhite, ColorRGBAf(0, 0, 0, 1), color};
    texture->SetPixels(2, 0, 2, 2, written.data(), 4, 0, 0);
    ASSERT_TRUE(texture->GetPixels(2, 0, 2, 2, 0, block.data(), 0));
    EXPECT_EQ(block, written);

    std::vector<ColorRGBA32> all(8);
    ASSERT_TRUE(texture->GetPixels32(0, all.data()));
    // Index 5 is (1, 1), still holding the single pixel written first, and index 3 is (3, 0), the
    // white one of the block.
    EXPECT_EQ(all[5], ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(all[3], ColorRGBA32(255, 255, 255, 255));
    all[0] = ColorRGBA32(1, 2, 3, 4);
    texture->SetPixels32(all.data(), 8, 0);
    EXPECT_EQ(texture->GetPixel(0, 0, 0), ColorRGBAf(ColorRGBA32(1, 2, 3, 4)));
    // Bilinear coordinates start on the first pixel itself, so (0, 0) gives its colour unblended
    // with its neighbours.
    EXPECT_EQ(texture->GetPixelBilinear(0, 0.0f, 0.0f), ColorRGBAf(ColorRGBA32(1, 2, 3, 4)));
}

TEST_F(Texture2DPixelsTest, Alpha8ReadsAsWhiteWithItsAlpha)
{
    Texture2D* texture = New(2, 2, TexFormat::Alpha8);
    // Alpha8 has one byte per pixel, so byte 3 is pixel (1, 1) of the 2 x 2 image. 51 / 255 gives
    // the 0.2 expected below.
    texture->GetRawImageData()[3] = 51;
    const ColorRGBAf expected(1, 1, 1, 0.2f);
    EXPECT_EQ(texture->GetPixel(0, 1, 1), expected);
    // 0.5 of a width of 2 falls exactly on pixel 1 in both directions. Blending with the other
    // three pixels, whose alpha is 0, would give less than 0.2.
    EXPECT_EQ(texture->GetPixelBilinear(0, 0.5f, 0.5f), expected);
    ColorRGBAf one;
    ASSERT_TRUE(texture->GetPixels(1, 1, 1, 1, 0, &one, 0));
    EXPECT_EQ(one, expected);
    std::vector<ColorRGBA32> all(4);
    ASSERT_TRUE(texture->GetPixels32(0, all.data()));
    EXPECT_EQ(all[3], ColorRGBA32(255, 255, 255, 51));
}

TEST_F(Texture2DPixelsTest, ATextureWithoutPixelsSaysWhy)
{
    Texture2D* empty = New(0, 0, 0);
    // This one has no pixels either, so its case also shows that the message about readability
    // wins over the one about missing data.
    Texture2D* unreadable = New(0, 0, 0);
    unreadable->SetIsReadable(false);
    const struct
    {
        Texture2D* texture;
        const char* message;
    } cases[] = {
        {empty, "Texture 'Pixels' has no data"},
        {unreadable, "Texture 'Pixels' is not readable, the texture memory can not be accessed from scripts. You can "
                     "make the texture readable in the Texture Import Settings."},
    };
    for (const auto& c : cases)
    {
        // A recorder for each case starts the count afresh. Both single reads, the write and the
        // block read must each log the message once, which makes four.
        ObjectTest::LogRecorder log;
        // A refused single read still has to return a colour, and that colour is white. The block
        // read can report failure through its result instead.
        EXPECT_EQ(c.texture->GetPixel(0, 0, 0), kWhite);
        EXPECT_EQ(c.texture->GetPixelBilinear(0, 0, 0), kWhite);
        c.texture->SetPixel(0, 0, 0, kWhite);
        ColorRGBAf out;
        EXPECT_FALSE(c.texture->GetPixels(0, 0, 1, 1, 0, &out, 0));
        EXPECT_EQ(log.Count(c.message), 4);
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries()[0].file, "Runtime/Graphics/Texture2D");
        EXPECT_EQ(log.Entries()[0].instanceID, c.texture->GetInstanceID());
    }
    ObjectTest::LogRecorder log;
    ImageReference destination;
    // Extraction has a message of its own, without the texture's name, and fails even though the
    // destination is an empty image.
    EXPECT_FALSE(empty->ExtractImage(destination, 0));
    EXPECT_EQ(log.Count("Texture is not accessible."), 1);
}

TEST_F(Texture2DPixelsTest, ImagesThatDoNotExistAreRefused)
{
    Texture2D* texture = New(2, 2, TexFormat::RGBA32);
    // A copy of all 2 x 2 x 4 bytes, compared at the end to show that the refused writes changed
    // nothing.
    const std::vector<uint8_t> before(texture->GetRawImageData(), texture->GetRawImageData() + 16);
    ObjectTest::LogRecorder log;
    EXPECT_EQ(texture->GetPixel(1, 0, 0), kWhite);
    EXPECT_EQ(texture->GetPixelBilinear(-1, 0, 0), kWhite);
    texture->SetPixel(1, 0, 0, ColorRGBAf(0, 0, 0, 0));
    ColorRGBAf colors[4];
    // The image is the last argument of GetPixels and SetPixels, after the level, but the first
    // one of the single pixel calls and ReadPixels. Here level 0 is valid and image 1 is not.
    EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 0, colors, 1));
    texture->SetPixels(0, 0, 2, 2, colors, 4, 0, 7);
    texture->ReadPixels(1, 0, 0, 2, 2, 0, 0, false, false);
    // Comparing the whole list checks the order as well, and that no call logs a second message
    // after its refusal.
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"GetPixel called on an undefined image (valid values are 0 - 0",
                                        "GetPixelBilinear called on an undefined image (valid values are 0 - 0",
                                        "SetPixel called on an undefined image (valid values are 0 - 0",
                                        "GetPixels called on an undefined image (valid values are 0 - 0",
                                        "SetPixels called on an undefined image (valid values are 0 - 0",
                                        "ReadPixels called on undefined image 1 (valid values are 0 - 0"}));
    EXPECT_EQ(std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 16), before);
}

TEST_F(Texture2DPixelsTest, MipLevelsOutsideTheChainAreRefused)
{
    Texture2D* texture = New(100, 50, TexFormat::RGBA32, true);
    // The sides halve and round down, but not below 1: 100 x 50, 50 x 25, 25 x 12, 12 x 6, 6 x 3,
    // 3 x 1 and 1 x 1.
    ASSERT_EQ(texture->GetMipmapCount(), 7);
    ColorRGBAf one;
    // A 1 x 1 block fits even the last level, so a refusal here could come only from the level
    // check. The writes also leave white in the first pixel of each level for the check at the
    // end.
    for (int level = 0; level < 7; ++level)
    {
        ObjectTest::LogRecorder log;
        EXPECT_TRUE(texture->GetPixels(0, 0, 1, 1, level, &one, 0)) << level;
        texture->SetPixels(0, 0, 1, 1, &kWhite, 1, level, 0);
        EXPECT_TRUE(log.Entries().empty()) << level;
    }
    ObjectTest::LogRecorder log;
    // 7 is one past the last level and -1 one before the first, so both ends of the range are
    // tried.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 7, &one, 0));
    texture->SetPixels(0, 0, 1, 1, &kWhite, 1, -1, 0);
    EXPECT_EQ(log.Count("Invalid mip level"), 2);
    EXPECT_TRUE(texture->GetPixels(0, 0, 0, 5, 9, &one, 0)) << "an empty block succeeds before any check";

    // Level 6 is the last, 1 x 1, right after the others.
    const uint8_t* last = texture->GetRawImageData() + CalculateMipMapOffset(100, 50, TexFormat::RGBA32, 6);
    EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST_F(Texture2DPixelsTest, AShortColourArrayIsNotReadPastItsEnd)
{
    Texture2D* texture = New(4, 4, TexFormat::RGBA32, true);
    std::vector<ColorRGBA32> colors(15, ColorRGBA32(9, 9, 9, 9));
    ObjectTest::LogRecorder log;
    // Level 0 needs 16 colours and gets 15. The call is refused as a whole: the first byte stays 0
    // instead of becoming 9.
    texture->SetPixels32(colors.data(), 15, 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Array size must be at least width*height"});
    EXPECT_EQ(texture->GetRawImageData()[0], 0);
    // The size needed is that of the level written, so four colours are enough for the 2 x 2 level
    // 1.
    texture->SetPixels32(colors.data(), 4, 1);
    EXPECT_EQ(texture->GetPixel(0, 0, 0), ColorRGBAf(0, 0, 0, 0)) << "level 1 only";
    std::vector<ColorRGBA32> level1(4);
    ASSERT_TRUE(texture->GetPixels32(1, level1.data()));
    EXPECT_EQ(level1[3], ColorRGBA32(9, 9, 9, 9));
}

TEST_F(Texture2DPixelsTest, CompressedLevelsReadThroughTheirDecoders)
{
    // The levels are 2 x 2, smaller than a block, 8 x 8, which is several blocks, and 4 x 4,
    // exactly one block.
    const struct
    {
        TextureFormat format;
        int side;
        int level;
    } cases[] = {{TexFormat::ETC1RGB, 16, 3}, {TexFormat::DXT1, 8, 0}, {TexFormat::DXT5, 16, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        Texture2D* texture = New(c.side, c.side, c.format, true);
        const int size = texture->GetCompleteImageSize();
        // The odd factor makes any 256 bytes in a row differ, so the blocks get varied contents
        // and a wrong offset or a swapped block shows up.
        for (int i = 0; i < size; ++i)
            texture->GetRawImageData()[i] = static_cast<uint8_t>(i * 131 + 17);
        const int side = std::max(c.side >> c.level, 1);
        // The level decoded by the format's decoder into whole blocks, then its own pixels taken.
        const uint8_t* level = texture->GetRawImageData() + CalculateMipMapOffset(c.side, c.side, c.format, c.level);
        std::vector<uint8_t> padding;
        size_t bytes = 0;
        const uint8_t* source =
            PadCompressedLevel(c.format, side, side, level, CalculateImageSize(side, side, c.format), padding, bytes);
        // Rounds up to whole 4 x 4 blocks: a side of 2 gives (2 + 3) / 4 * 4 = 4, while 8 and 4
        // stay as they are.
        const int decodedSide = std::max((side + 3) / 4 * 4, 4);
        std::vector<uint8_t> decoded(static_cast<size_t>(decodedSide) * decodedSide * 4);
        ASSERT_TRUE(
            DecompressTextureLevel(c.format, side, side, source, bytes, decodedSide, decodedSide, decoded.data()));

        // One guard colour after the level's own.
        std::vector<ColorRGBA32> out(static_cast<size_t>(side) * side + 1, ColorRGBA32(1, 2, 3, 4));
        // For the 2 x 2 level the output has five entries. Copying out the whole decoded block
        // would overwrite the fifth.
        ASSERT_TRUE(texture->GetPixels32(c.level, out.data()));
        EXPECT_EQ(out.back(), ColorRGBA32(1, 2, 3, 4)) << "exactly the level's " << side * side << " colours";
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                // The two buffers have different row lengths. In the 2 x 2 level, pixel (1, 1) is
                // entry 5 of the decoded block but entry 3 of the output.
                const uint8_t* p = &decoded[(static_cast<size_t>(y) * decodedSide + x) * 4];
                EXPECT_EQ(out[static_cast<size_t>(y) * side + x], ColorRGBA32(p[0], p[1], p[2], p[3]))
                    << x << ", " << y;
            }
        // GetPixel takes no level, so the comparison needs level 0. Of the cases above, DXT1 is
        // the one that gets here.
        if (c.format != TexFormat::ETC1RGB && c.level == 0)
        {
            EXPECT_EQ(texture->GetPixel(0, 3, 2), ColorRGBAf(out[2 * side + 3])) << "single DXT pixels agree";
        }
    }
}

TEST_F(Texture2DPixelsTest, EncodeToPNGTakesARGB32AndRGB24Only)
{
    Texture2D* rgba = New(2, 2, TexFormat::RGBA32);
    std::vector<uint8_t> png;
    {
        ObjectTest::LogRecorder log;
        EXPECT_FALSE(rgba->EncodeToPNG(png));
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"Unsupported image format - the texture needs to be ARGB32 or RGB24"});
    }
    Texture2D* argb = New(3, 2, TexFormat::ARGB32);
    // Row 1 is the upper row, since texture rows run from the bottom up while a PNG starts at the
    // top. The alpha of 0.5 is 127.5 of 255 and is stored as 128.
    argb->SetPixel(0, 0, 1, ColorRGBAf(1, 0, 0, 0.5f));
    ASSERT_TRUE(argb->EncodeToPNG(png));
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> decoded = ImageFileTest::ReadPNGAsARGB(png, width, height);
    ASSERT_EQ(decoded.size(), 24u);
    EXPECT_EQ(std::vector<uint8_t>(decoded.begin(), decoded.begin() + 4), (std::vector<uint8_t>{128, 255, 0, 0}))
        << "the top row of the picture comes first";
}

TEST_F(Texture2DPixelsTest, ExtractImageTakesTheLevelNearestTheDestination)
{
    Texture2D* texture = New(8, 8, TexFormat::RGBA32, true);
    // One solid colour per level: the colour that comes out names the level it was taken from, and
    // scaling a solid level can't alter it.
    const ColorRGBA32 levelColors[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}};
    for (int level = 0; level < 4; ++level)
    {
        const int side = 8 >> level;
        std::vector<ColorRGBA32> solid(static_cast<size_t>(side) * side, levelColors[level]);
        texture->SetPixels32(solid.data(), static_cast<int>(solid.size()), level);
    }
    const struct
    {
        int side;
        // Side 3 is as far from level 1 with side 4 as from level 2 with side 2, and the larger
        // level is expected.
        ColorRGBA32 color;
    } cases[] = {
        {8, levelColors[0]}, {4, levelColors[1]}, {2, levelColors[2]}, {1, levelColors[3]}, {3, levelColors[1]}};
    for (const auto& c : cases)
    {
        Image destination(c.side, c.side, TexFormat::RGBA32);
        ASSERT_TRUE(texture->ExtractImage(destination, 0));
        const uint8_t* p = destination.GetImageData();
        EXPECT_EQ(ColorRGBA32(p[0], p[1], p[2], p[3]), c.color) << "destination " << c.side;
    }
}

TEST_F(Texture2DPixelsTest, WritingAPixelOfACubeFaceChangesOnlyThatFace)
{
    // A width of 0 keeps New from calling InitTexture, so the cube map can be set up with its six
    // faces on the next line.
    Cubemap* cube = New<Cubemap>(0, 0, 0, false, Cubemap::kClassID);
    ASSERT_TRUE(cube->InitTexture(4, 4, TexFormat::RGB24, 0, 6));
    const size_t bytes = static_cast<size_t>(cube->GetCompleteImageSize()) * 6;
    std::vector<uint8_t> before(cube->GetRawImageData(), cube->GetRawImageData() + bytes);
    cube->SetPixel(3, 2, 1, ColorRGBAf(1, 0.5f, 0, 1));
    EXPECT_EQ(cube->GetPixel(3, 2, 1), ColorRGBAf(1, 128 / 255.0f, 0, 1));
    // The neighbouring face is still black. RGB24 stores no alpha, which therefore reads as 1.
    EXPECT_EQ(cube->GetPixel(2, 2, 1), ColorRGBAf(0, 0, 0, 1));
    const std::vector<uint8_t> after(cube->GetRawImageData(), cube->GetRawImageData() + bytes);
    // Faces lie one after another, 4 x 4 x 3 = 48 bytes apiece. Pixel (2, 1) of face 3 starts at
    // 144 + 18 = 162.
    const size_t changed = 3 * cube->GetCompleteImageSize() + (1 * 4 + 2) * 3;
    // Red and green are the two bytes that change, as the blue written is 0 like before. Comparing
    // all 288 bytes then rules out a stray write to any face.
    before[changed] = 255;
    before[changed + 1] = 128;
    EXPECT_EQ(after, before);
}
