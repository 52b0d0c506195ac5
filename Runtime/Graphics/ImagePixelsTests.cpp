// Pixels of one image level as colours: wrapping, bilinear weights, formats, DXT blocks and the refusals.

#include "Runtime/Graphics/DXTDecompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"

#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /// A 4 x 2 RGBA32 image whose pixel (x, y) is (x * 60, y * 100, 7, 255 - x).
    std::vector<uint8_t> FourByTwo()
    {
        // Pixels are appended row by row without gaps, 32 bytes in all, as GetImagePixel expects.
        // Red tells the column and green the row, so a wrong address shows up as a wrong colour.
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                pixels.insert(pixels.end(), {uint8_t(x * 60), uint8_t(y * 100), 7, uint8_t(255 - x)});
        return pixels;
    }

    // Must use the same formula as FourByTwo, since the tests compare what they read from that
    // image with this.
    ColorRGBA32 At(int x, int y)
    {
        return ColorRGBA32(uint8_t(x * 60), uint8_t(y * 100), 7, uint8_t(255 - x));
    }

    /// A DXT1 block of one colour (RGB565 code) for every pixel but the top right one, which takes the second.
    std::vector<uint8_t> DXT1Block(uint16_t first, uint16_t second)
    {
        // Index 1 (the second colour) for pixel (3, 3); the first colour is above the second: four colours.
        const uint32_t indices = 1u << 30;
        // Both colours and the index word are stored low byte first. Indices take two bits per
        // pixel starting at the bottom left, so pixel (3, 3) is number 15 and owns bits 30 and 31.
        return {uint8_t(first),   uint8_t(first >> 8),   uint8_t(second),        uint8_t(second >> 8),
                uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
    }

    void ExpectColor(const ColorRGBAf& got, const ColorRGBAf& expected, const std::string& what)
    {
        // A small tolerance is needed because blended values pass through float weights; exact
        // comparison is kept for plain reads.
        EXPECT_NEAR(got.r, expected.r, 1e-5f) << what;
        EXPECT_NEAR(got.g, expected.g, 1e-5f) << what;
        EXPECT_NEAR(got.b, expected.b, 1e-5f) << what;
        EXPECT_NEAR(got.a, expected.a, 1e-5f) << what;
    }
} // namespace

TEST(ImagePixels, CoordinatesOutsideWrapByTheMode)
{
    // With four columns, -5 leaves remainder -1 and wraps to 3, and 9 wraps to 1. Mode 7 shows
    // that a value other than 0 or 1 clamps as well.
    const struct
    {
        int wrapMode;
        int x;
        int column;
    } cases[] = {
        {kWrapRepeat, -1, 3},
        {kWrapRepeat, 4, 0},
        {kWrapRepeat, -5, 3},
        {kWrapRepeat, 9, 1},
        {1, -1, 0},
        {1, 9, 3},
        {1, 2, 2},
        {7, 4, 3},
    };
    const std::vector<uint8_t> pixels = FourByTwo();
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetImagePixel(pixels.data(), 4, 2, TexFormat::RGBA32, c.wrapMode, c.x, 1), At(c.column, 1))
            << "mode " << c.wrapMode << ", x " << c.x;
        EXPECT_EQ(WrapTextureCoordinate(c.x, 4, c.wrapMode), c.x >= 0 && c.x < 4 && c.wrapMode != 0 ? c.x : c.column);
    }
    // Without the check for an empty size, the repeat mode would divide by zero here.
    EXPECT_EQ(WrapTextureCoordinate(5, 0, kWrapRepeat), 0) << "an empty side";
    EXPECT_EQ(WrapTextureCoordinate(5, 0, 1), 0);
    // With two rows, -1 repeats onto row 1.
    EXPECT_EQ(GetImagePixel(pixels.data(), 4, 2, TexFormat::RGBA32, kWrapRepeat, 1, -1), At(1, 1)) << "rows wrap too";
}

TEST(ImagePixels, BilinearSamplesHaveNoHalfTexelShift)
{
    const std::vector<uint8_t> pixels = FourByTwo();
    auto sample = [&](float u, float v, int mode)
    { return GetImagePixelBilinear(pixels.data(), 4, 2, TexFormat::RGBA32, mode, u, v); };
    const ColorRGBAf column0(At(0, 0));
    const ColorRGBAf column1(At(1, 0));
    ExpectColor(sample(0.0f, 0.0f, kWrapRepeat), column0, "u = 0 weighs column 0 as 1 and column 1 as 0");
    // 0.125 x 4 columns is 0.5, so columns 0 and 1 get equal weights. The coordinates are exact in
    // binary and add no rounding of their own.
    ExpectColor(sample(0.125f, 0.0f, kWrapRepeat), 0.5f * (column0 + column1), "half a pixel in");
    ExpectColor(sample(1.0f, 0.0f, kWrapRepeat), column0, "u = 1 repeats onto column 0");
    // x is 4.5, so columns 4 and 5 are sampled; they repeat onto 0 and 1, while the clamp mode on
    // the next line brings both to column 3.
    ExpectColor(sample(1.125f, 0.0f, kWrapRepeat), 0.5f * (column0 + column1), "and then column 1");
    ExpectColor(sample(1.125f, 0.0f, 1), ColorRGBAf(At(3, 0)), "clamped, both samples are the last column");
    // 0.25 x 2 rows is 0.5, halfway between row 0 and row 1.
    ExpectColor(sample(0.0f, 0.25f, 1), 0.5f * (column0 + ColorRGBAf(At(0, 1))), "rows blend the same way");
}

TEST(ImagePixels, EachFormatReadsAndWritesItsOwnLayout)
{
    // The stored bytes are those of a single pixel. The read colour shows what each layout cannot
    // hold: RGB24 comes back with full alpha, Alpha8 with white.
    const struct
    {
        TextureFormat format;
        std::vector<uint8_t> stored;
        ColorRGBA32 read;
    } cases[] = {
        {TexFormat::ARGB32, {40, 10, 20, 30}, ColorRGBA32(10, 20, 30, 40)},
        {TexFormat::RGBA32, {10, 20, 30, 40}, ColorRGBA32(10, 20, 30, 40)},
        {TexFormat::RGB24, {10, 20, 30}, ColorRGBA32(10, 20, 30, 255)},
        {TexFormat::Alpha8, {40}, ColorRGBA32(255, 255, 255, 40)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(GetImagePixel(c.stored.data(), 1, 1, c.format, kWrapRepeat, 0, 0), c.read);
        ColorRGBAf rect;
        ASSERT_TRUE(GetImagePixels(c.stored.data(), 1, 1, c.format, 0, 0, 1, 1, &rect));
        EXPECT_EQ(rect, ColorRGBAf(c.read));
        // In a 1 x 1 image all four samples wrap onto the one pixel. The weights add up to 1, so
        // any fraction must return that pixel's colour.
        ExpectColor(GetImagePixelBilinear(c.stored.data(), 1, 1, c.format, kWrapRepeat, 0.3f, 0.6f), ColorRGBAf(c.read),
                    "bilinear");

        // One byte more than the pixel needs, as a guard: it must still be 0xEE after each write.
        std::vector<uint8_t> written(c.stored.size() + 1, 0xEE);
        ImageReference image(1, 1, static_cast<int>(c.stored.size()), c.format, written.data());
        const ColorRGBAf color(ColorRGBA32(10, 20, 30, 40));
        // Both coordinates lie outside a 1 x 1 image and repeat onto (0, 0), so this also covers
        // wrapping on writes.
        SetImagePixel(image, 5, -3, kWrapRepeat, color);
        std::vector<uint8_t> expected = c.stored;
        if (c.format == TexFormat::RGB24)
            expected = {10, 20, 30};
        expected.push_back(0xEE);
        EXPECT_EQ(written, expected) << "only the pixel's bytes, and an Alpha8 pixel only takes alpha";
        // Cleared again so that SetImagePixels cannot pass on the bytes SetImagePixel left behind.
        std::fill(written.begin(), written.end(), 0xEE);
        ASSERT_TRUE(SetImagePixels(written.data(), 1, 1, c.format, 0, 0, 1, 1, 1, &color));
        EXPECT_EQ(written, expected);
    }
}

TEST(ImagePixels, FloatsBecomeBytesByTruncatingAfterAddingAHalf)
{
    // 0.5 x 255 + 0.5 is 128 exactly. 0.998 gives about 254.99 and is cut to 254, while 0.999
    // gives about 255.25 and stores 255. Values outside 0 to 1 are clamped first.
    const struct
    {
        float value;
        uint8_t stored;
    } cases[] = {{0.5f, 128}, {0.25f, 64}, {0.1f, 26}, {1.5f, 255}, {-0.5f, 0}, {0.998f, 254}, {0.999f, 255}};
    for (const auto& c : cases)
    {
        uint8_t pixel = 0;
        // Alpha8 keeps the image to one byte, so the stored value can be compared directly.
        ImageReference image(1, 1, 1, TexFormat::Alpha8, &pixel);
        SetImagePixel(image, 0, 0, kWrapRepeat, ColorRGBAf(0, 0, 0, c.value));
        EXPECT_EQ(pixel, c.stored) << c.value;
    }
}

TEST(ImagePixels, AnOutOfBoundsRectangleReportsOnlyTheLastFailingCheck)
{
    const std::vector<uint8_t> pixels = FourByTwo();
    // 9 lies outside what a byte can read as, so an untouched entry cannot be mistaken for a
    // pixel.
    std::vector<ColorRGBAf> out(8, ColorRGBAf(9, 9, 9, 9));
    // In the first case both x < 0 and 1 + 2 > 2 fail, and the row message wins because it is
    // checked later. The second case has only the negative column and so reports that.
    const struct
    {
        int x, y, w, h;
        const char* message;
    } cases[] = {
        {-1, 1, 2, 2, "Texture rectangle is out of bounds (1 + 2 > 2)"},
        {-1, 0, 2, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {0, 0, 0, 1, "Width and height must be positive"},
        {0, 0, 1, -1, "Width and height must be positive"},
    };
    for (const auto& c : cases)
    {
        ScopedLogRecorder log;
        EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 2, TexFormat::RGBA32, c.x, c.y, c.w, c.h, out.data()));
        // Comparing the whole list also proves that just one message was logged.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        ASSERT_FALSE(log.Entries().empty());
        // The logged file is the fixed name passed by Report, not the path of the source holding
        // the check.
        EXPECT_EQ(log.Entries()[0].file, "Runtime/Graphics/Image");
    }
    EXPECT_EQ(out[0], ColorRGBAf(9, 9, 9, 9)) << "nothing is written";

    ScopedLogRecorder log;
    // Three columns by two rows fill six entries, so index 3 starts the second row at column 1 and
    // index 5 is its last pixel.
    ASSERT_TRUE(GetImagePixels(pixels.data(), 4, 2, TexFormat::RGBA32, 1, 0, 3, 2, out.data()));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(out[0], ColorRGBAf(At(1, 0)));
    EXPECT_EQ(out[3], ColorRGBAf(At(1, 1))) << "row by row from row y, each row from column x";
    EXPECT_EQ(out[5], ColorRGBAf(At(3, 1)));
}

TEST(ImagePixels, UnsupportedFormatsAndShortArraysAreRefused)
{
    // 64 bytes are exactly a 4 x 4 RGBA32 image, the size passed to the calls below.
    std::vector<uint8_t> data(64, 0x33);
    const std::vector<uint8_t> before = data;
    const ColorRGBAf colors[4];
    // DXT1 is refused at the first check, while RGB16 is not compressed and gets as far as the
    // last one. The 65536 x 65536 case needs 2^32 colours, a product that must not be computed in
    // int.
    const struct
    {
        TextureFormat format;
        int x, w, h, count;
        const char* message;
    } writes[] = {
        {TexFormat::DXT1, 0, 1, 1, 1, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
        {TexFormat::RGBA32, 0, 0, 1, 1, "Width and height must be positive"},
        {TexFormat::RGBA32, 0, 2, 2, 3, "Array size must be at least width*height"},
        {TexFormat::RGBA32, 0, 65536, 65536, 4, "Array size must be at least width*height"},
        {TexFormat::RGBA32, 3, 2, 1, 4, "Texture rectangle is out of bounds"},
        {TexFormat::RGB16, 0, 1, 1, 1, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
    };
    for (const auto& c : writes)
    {
        ScopedLogRecorder log;
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, c.format, c.x, 0, c.w, c.h, c.count, colors));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(data, before);

    const char* const unsupportedRead = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
    for (const TextureFormat format : {TexFormat::RGB16, TexFormat::ETC1RGB})
    {
        ScopedLogRecorder log;
        EXPECT_EQ(GetImagePixel(data.data(), 4, 4, format, kWrapRepeat, 0, 0), ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(GetImagePixelBilinear(data.data(), 4, 4, format, kWrapRepeat, 0, 0), ColorRGBAf(1, 1, 1, 1));
        ColorRGBAf out;
        EXPECT_FALSE(GetImagePixels(data.data(), 4, 4, format, 0, 0, 1, 1, &out));
        // One message from each of the three readers. GetImagePixelBilinear refuses before it
        // takes its samples, so it does not report once per sample.
        EXPECT_EQ(log.Count(unsupportedRead), 3) << "format " << format;
    }
}

TEST(ImagePixels, DXTPixelsComeFromTheirDecodedBlock)
{
    // 8 x 8 of four blocks: red, green, blue, white, each with its top right pixel black.
    std::vector<uint8_t> level;
    for (const uint16_t color : {uint16_t(0xF800), uint16_t(0x07E0), uint16_t(0x001F), uint16_t(0xFFFF)})
    {
        const std::vector<uint8_t> block = DXT1Block(color, 0x0000);
        level.insert(level.end(), block.begin(), block.end());
    }
    std::vector<uint8_t> decoded(8 * 8 * 4);
    // Places block b at its pixel position in an 8 x 8 RGBA image: block 3 starts at pixel (4, 4),
    // byte (32 + 4) * 4 = 144. The expected colours come from the decoder itself, so the
    // comparisons below test block addressing.
    for (int b = 0; b < 4; ++b)
        DecodeDXT1Block(&level[b * 8], &decoded[((b / 2) * 4 * 8 + (b % 2) * 4) * 4], 8 * 4);
    auto expected = [&](int x, int y)
    {
        const uint8_t* p = &decoded[(y * 8 + x) * 4];
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(GetImagePixel(level.data(), 8, 8, TexFormat::DXT1, kWrapRepeat, x, y), expected(x, y))
                << x << ", " << y;
    // Literal colours here and on the next check tie the decoded reference to known values, as the
    // loop above only compares one decode with another.
    EXPECT_EQ(expected(7, 7), ColorRGBA32(0, 0, 0, 255)) << "the block's odd pixel";
    EXPECT_EQ(expected(5, 6), ColorRGBA32(255, 255, 255, 255));

    std::vector<ColorRGBAf> rect(5 * 4);
    // Columns 2 to 6 and rows 3 to 6 start and end inside blocks and touch all four, so both the
    // block offsets and the skipped borders are exercised.
    ASSERT_TRUE(GetImagePixels(level.data(), 8, 8, TexFormat::DXT1, 2, 3, 5, 4, rect.data()));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(rect[j * 5 + i], ColorRGBAf(expected(2 + i, 3 + j))) << i << ", " << j;

    // Inside, the four samples come from one rectangle read; across the edge, from wrapped single reads.
    for (const float u : {0.4f, 0.95f})
    {
        // 0.4 gives x = 3.2, a pair on either side of a block boundary but inside the level. 0.95
        // gives x = 7.6, whose right neighbour is column 8 and repeats onto 0.
        const float x = u * 8;
        const int ix = static_cast<int>(x);
        const float fx = x - ix;
        const ColorRGBAf left(expected(ix, 3));
        const ColorRGBAf right(expected((ix + 1) % 8, 3));
        // v = 3 / 8 lands exactly on row 3, so the row above has weight 0 and only the two columns
        // blend.
        ExpectColor(GetImagePixelBilinear(level.data(), 8, 8, TexFormat::DXT1, kWrapRepeat, u, 3.0f / 8),
                    (1 - fx) * left + fx * right, "u " + std::to_string(u));
    }
}

TEST(ImagePixels, ADXTLevelWhoseWidthIsNoMultipleOfFourHasARowOfWholeBlocks)
{
    // 6 x 8: two blocks per row (the second half used), two rows; block b is solid colour b.
    const uint16_t colors[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<uint8_t> level;
    for (const uint16_t color : colors)
    {
        // With equal colours, indices 0 and 1 decode to the same value, so the block is solid
        // although one pixel has index 1.
        const std::vector<uint8_t> block = DXT1Block(color, color);
        level.insert(level.end(), block.begin(), block.end());
    }
    // The block is 1 * 2 + 1 = 3, white. If the width were divided without rounding up, there
    // would be one block per row and this would read block 2, blue.
    EXPECT_EQ(GetImagePixel(level.data(), 6, 8, TexFormat::DXT1, kWrapRepeat, 5, 4), ColorRGBA32(255, 255, 255, 255))
        << "pixel (5, 4) lies in the second block of the second row";
    EXPECT_EQ(GetImagePixel(level.data(), 6, 8, TexFormat::DXT1, kWrapRepeat, 1, 4), ColorRGBA32(0, 0, 255, 255));
    ColorRGBAf rect[2];
    // Columns 4 and 5 of row 5 lie in block 3 alone, so the rectangle path must find the same
    // rounded-up row length.
    ASSERT_TRUE(GetImagePixels(level.data(), 6, 8, TexFormat::DXT1, 4, 5, 2, 1, rect));
    EXPECT_EQ(rect[1], ColorRGBAf(1, 1, 1, 1));
}
