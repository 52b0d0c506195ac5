/*
 * Checks pixel blits, clipping, flipping, clearing, padding and mip building on small hand-made
 * buffers, comparing raw bytes with values worked out by hand or recomputed from a saved copy of
 * the input. Most tests wrap a vector in a view, giving width, height, row bytes and format, then
 * act on the view and read the vector. The owning image type is tested through its buffer pointer,
 * since reformatting may replace that buffer. Buffers are often filled beforehand with marker
 * bytes, so that a write outside the intended pixels, or a write that never came, shows up. Only
 * the refused-format test goes through shared state, a list of logged errors.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // One pixel before and after a conversion. The fill test reuses it with an empty source and
    // format 0, and reads only the name, the destination format and the expected bytes.
    struct ConversionCase
    {
        const char* name;
        TextureFormat sourceFormat;
        std::vector<uint8_t> source;
        TextureFormat destinationFormat;
        std::vector<uint8_t> expected;
    };

    // Wraps one pixel on each side in a 1 x 1 view and blits between them. The source comes by
    // value, so the view lies over a private copy and the case table stays as written.
    std::vector<uint8_t> Convert(TextureFormat sourceFormat, std::vector<uint8_t> source,
                                 TextureFormat destinationFormat)
    {
        const int bytes = GetBytesFromTextureFormat(destinationFormat);
        // 0xCD is 205, a value no expected pixel of the cases contains, so a byte the blit leaves
        // unwritten makes the comparison fail.
        std::vector<uint8_t> destination(bytes, 0xCD);
        const ImageReference from(1, 1, GetBytesFromTextureFormat(sourceFormat), sourceFormat, source.data());
        ImageReference to(1, 1, bytes, destinationFormat, destination.data());
        to.BlitImage(from);
        return destination;
    }

    // At namespace scope because the log callback is a plain function with no context to carry a
    // list. It outlives a test, so a test that reads it has to clear it first.
    std::vector<std::string> s_Errors;
    void RecordError(const std::string& message, const std::string&, LogType type)
    {
        if (type == LogType::Error)
            s_Errors.push_back(message);
    }
} // namespace

TEST(ImageReference, InvalidViewsHaveNoData)
{
    // Zeroed, and large enough for 4 rows of 16 bytes. The zeros matter further down, where a
    // stray copy in either direction would change a first byte.
    uint8_t pixels[64] = {};
    // The pointer is good in all four views here. The first two lose their data through the format
    // alone, the next two through a single zero side.
    EXPECT_EQ(ImageReference(4, 4, 8, TexFormat::Alpha16, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(4, 4, 8, TexFormat::DXT1, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(0, 4, 16, TexFormat::RGBA32, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(4, 0, 16, TexFormat::RGBA32, pixels).GetImageData(), nullptr);
    const ImageReference alpha16(4, 4, 8, TexFormat::Alpha16, pixels);
    EXPECT_EQ(alpha16.GetWidth(), 4) << "an invalid view keeps its size and format";
    EXPECT_EQ(alpha16.GetFormat(), TexFormat::Alpha16);

    // A blit from or into an invalid view changes nothing.
    uint8_t target[16] = {1, 2, 3, 4};
    // The first byte is 1 while the other buffer holds zeros, so a copy that went through would
    // turn it into 0.
    ImageReference valid(2, 2, 8, TexFormat::RGBA32, target);
    valid.BlitImage(alpha16);
    EXPECT_EQ(target[0], 1);
    ImageReference invalid(2, 2, 8, TexFormat::DXT5, pixels);
    // The reverse direction: a write through the invalid view would put the valid view's leading 1
    // over the 0 in pixels.
    invalid.BlitImage(valid);
    EXPECT_EQ(pixels[0], 0);
}

TEST(ImageReference, ConvertsEachChannelByRole)
{
    // 16-bit words are stored low byte first, so 0xF84C is listed as 0x4C, 0xF8. Widening gives 8
    // * 17 = 136, 4 * 17 = 68 and 12 * 17 = 204. In the rounding case 132 * 31 / 255 is 16.05, 130
    // * 63 / 255 is 32.1 and 4 * 31 / 255 is 0.49, which round to 16, 32 and 0: the word 0x8400.
    const ConversionCase cases[] = {
        {"RGB24 to RGBA32 turns opaque", TexFormat::RGB24, {10, 20, 30}, TexFormat::RGBA32, {10, 20, 30, 255}},
        {"ARGB32 to RGBA32 reorders", TexFormat::ARGB32, {40, 10, 20, 30}, TexFormat::RGBA32, {10, 20, 30, 40}},
        {"RGBA32 to ARGB32 reorders", TexFormat::RGBA32, {10, 20, 30, 40}, TexFormat::ARGB32, {40, 10, 20, 30}},
        {"RGBA32 to RGB24 drops alpha", TexFormat::RGBA32, {10, 20, 30, 40}, TexFormat::RGB24, {10, 20, 30}},
        {"Alpha8 reads as white", TexFormat::Alpha8, {77}, TexFormat::RGBA32, {255, 255, 255, 77}},
        {"RGBA32 to Alpha8 keeps alpha", TexFormat::RGBA32, {1, 2, 3, 200}, TexFormat::Alpha8, {200}},
        // ARGB 4-4-4-4 word 0xF84C: alpha 15, red 8, green 4, blue 12; nibbles widen by 17.
        {"ARGB16 widens nibbles", TexFormat::ARGB16, {0x4C, 0xF8}, TexFormat::RGBA32, {136, 68, 204, 255}},
        {"RGBA32 narrows to ARGB16", TexFormat::RGBA32, {136, 68, 204, 255}, TexFormat::ARGB16, {0x4C, 0xF8}},
        // 5-6-5 word 0xF81F: red 31, green 0, blue 31.
        {"RGB16 to RGB24", TexFormat::RGB16, {0x1F, 0xF8}, TexFormat::RGB24, {255, 0, 255}},
        {"RGB24 rounds to RGB16", TexFormat::RGB24, {132, 130, 4}, TexFormat::RGB16, {0x00, 0x84}},
        {"RGB24Alias is RGB24", TexFormat::RGB24Alias, {5, 6, 7}, TexFormat::RGB24, {5, 6, 7}},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(Convert(c.sourceFormat, c.source, c.destinationFormat), c.expected) << c.name;
}

TEST(ImageReference, ConvertCopiesTheOverlapFromTheFirstRowAndColumn)
{
    // 4 x 4 pixels of 4 bytes. Each byte holds its own offset, so a copied value tells where it
    // was read.
    std::vector<uint8_t> large(4 * 4 * 4);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> small(2 * 2 * 4, 0xEE);
    ImageReference smallView(2, 2, 8, TexFormat::RGBA32, small.data());
    // Called without a mode, the blit copies the 2 x 2 pixels both views share and does no
    // scaling.
    smallView.BlitImage(ImageReference(4, 4, 16, TexFormat::RGBA32, large.data()));
    EXPECT_EQ(std::vector<uint8_t>(small.begin(), small.begin() + 8),
              std::vector<uint8_t>(large.begin(), large.begin() + 8));
    // The second row must come from offset 16, the source's own row size. Stepping by the
    // destination's 8 bytes would give the values 8 to 15.
    EXPECT_EQ(std::vector<uint8_t>(small.begin() + 8, small.end()),
              std::vector<uint8_t>(large.begin() + 16, large.begin() + 24));

    // Now the source is the smaller side. 0xEE is 238, and small holds nothing above 23, so
    // untouched bytes can't be mistaken for copied ones.
    std::vector<uint8_t> target(4 * 4 * 3, 0xEE);
    ImageReference targetView(4, 4, 12, TexFormat::RGB24, target.data());
    targetView.BlitImage(ImageReference(2, 2, 8, TexFormat::RGBA32, small.data()));
    // Pixel 1 starts at byte 3 in RGB24 but at byte 4 in RGBA32, so each side has to advance by
    // its own pixel size.
    EXPECT_EQ(target[3], small[4]) << "pixel (1, 0) converted";
    EXPECT_EQ(target[6], 0xEE) << "pixel (2, 0) lies outside the 2 x 2 source and is untouched";
    EXPECT_EQ(target[24], 0xEE) << "row 2 is untouched";
}

TEST(ImageReference, ClipImageViewsTheInsidePart)
{
    std::vector<uint8_t> pixels(4 * 4 * 4);
    const ImageReference image(4, 4, 16, TexFormat::RGBA32, pixels.data());
    // From (3, 3) only one pixel is left, so the asked 10 x 10 shrinks to 1 x 1. Its data starts
    // at 3 * 16 + 3 * 4 = 60, and the row size stays the parent's 16, not the 4 bytes the clipped
    // width would need.
    const ImageReference corner = image.ClipImage(3, 3, 10, 10);
    EXPECT_EQ(corner.GetWidth(), 1);
    EXPECT_EQ(corner.GetHeight(), 1);
    EXPECT_EQ(corner.GetImageData(), pixels.data() + 3 * 16 + 3 * 4);
    EXPECT_EQ(corner.GetRowBytes(), 16);

    // Column 5 lies past the width of 4, which leaves no width at all, although row 1 is inside.
    const ImageReference outside = image.ClipImage(5, 1, 2, 2);
    EXPECT_EQ(outside.GetImageData(), nullptr) << "nothing of it lies inside";
    // The corner is clamped first; the size then counts from the clamped corner.
    const ImageReference negative = image.ClipImage(-2, -2, 3, 3);
    // The corner moves from -2 to 0 and the size stays 3. A plain intersection of -2 to 1 with the
    // image would have given a width of 1.
    EXPECT_EQ(negative.GetWidth(), 3);
    EXPECT_EQ(negative.GetImageData(), pixels.data());
}

TEST(ImageReference, FloatPixelsAreRefused)
{
    // Drops whatever an earlier test may have recorded, since the count is compared below.
    s_Errors.clear();
    SetLogCallback(&RecordError, true);
    float source[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    uint8_t target[4] = {9, 9, 9, 9};
    ImageReference view(1, 1, 4, TexFormat::RGBA32, target);
    view.BlitImage(ImageReference(1, 1, 16, TexFormat::Float128, source));
    // Taken off before the checks, because a failed ASSERT returns from the test at once and would
    // leave the callback installed for the tests that follow.
    SetLogCallback(nullptr, false);
    EXPECT_EQ(target[0], 9) << "the destination is left as it was";
    // An ASSERT, as the next line indexes the first entry and must not run on an empty list.
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "Float blitting is not supported in the standalone player");
}

namespace
{
    // The length of expected is also the width of the destination row, so a case needs no separate
    // size.
    struct ResampleCase
    {
        const char* name;
        ImageBlitMode mode;
        std::vector<uint8_t> source;
        std::vector<uint8_t> expected;
    };

    // One row of Alpha8 pixels resampled to the expected row's width.
    std::vector<uint8_t> ResampleRow(const std::vector<uint8_t>& source, size_t width, ImageBlitMode mode)
    {
        // The view gets a private copy, so the const source can't be written through it.
        std::vector<uint8_t> copy = source;
        std::vector<uint8_t> out(width, 0xEE);
        // Alpha8 takes one byte per pixel, so the width serves as the row size too.
        ImageReference to(static_cast<int>(width), 1, static_cast<int>(width), TexFormat::Alpha8, out.data());
        to.BlitImage(ImageReference(static_cast<int>(copy.size()), 1, static_cast<int>(copy.size()), TexFormat::Alpha8,
                                    copy.data()),
                     mode);
        return out;
    }

    // Repeatable noise: the same seed gives the same bytes on each run. The multiplication wraps
    // modulo 2^32, and the top byte is taken because the low bits of such a generator repeat after
    // very short periods.
    std::vector<uint8_t> Pattern(size_t bytes, uint32_t seed)
    {
        std::vector<uint8_t> out(bytes);
        for (uint8_t& byte : out)
        {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        return out;
    }
} // namespace

TEST(ImageReference, ResamplingSamplesAtTheFixedPointPositions)
{
    // Filtered 3 to 5 steps by 2 / 4 = 0.5, so it samples at 0, 0.5, 1, 1.5 and 2, giving 0, 100,
    // 200, 150, 100. Nearest 3 to 2 steps by 1.5 from 0.75, so it samples at 0.75 and 2.25 and
    // picks pixels 0 and 2. Nearest 5 to 1 samples at 2.5 and picks the middle pixel. A source of
    // one pixel has nothing to blend with and simply repeats.
    const ResampleCase cases[] = {
        // Narrower: step 2, first sample at 2 / 2 - 0.5 = 0.5, then 2.5: the averages of the pairs.
        {"filtered 4 to 2", ImageBlitMode::Filtered, {0, 100, 200, 40}, {50, 120}},
        // Wider: step (2 - 1) / (4 - 1), first sample at 0: 0, 1/3, 2/3 and 1, the end pixels exact.
        {"filtered 2 to 4", ImageBlitMode::Filtered, {0, 255}, {0, 85, 170, 255}},
        {"filtered 3 to 5", ImageBlitMode::Filtered, {0, 200, 100}, {0, 100, 200, 150, 100}},
        {"filtered 1 to 3", ImageBlitMode::Filtered, {77}, {77, 77, 77}},
        // Nearest: step source / destination, first sample at step / 2, its integer part picks the pixel.
        {"nearest 4 to 2", ImageBlitMode::Nearest, {0, 100, 200, 40}, {100, 40}},
        {"nearest 3 to 2", ImageBlitMode::Nearest, {10, 20, 30}, {10, 30}},
        {"nearest 2 to 4", ImageBlitMode::Nearest, {10, 20}, {10, 10, 20, 20}},
        {"nearest 5 to 1", ImageBlitMode::Nearest, {1, 2, 3, 4, 5}, {3}},
    };
    for (const ResampleCase& c : cases)
        EXPECT_EQ(ResampleRow(c.source, c.expected.size(), c.mode), c.expected) << c.name;
}

TEST(ImageReference, ResamplingEqualSizesIsAPlainConversion)
{
    // 5 x 3 pixels of 2 bytes, so rows are 10 bytes in both formats used here.
    std::vector<uint8_t> source = Pattern(5 * 3 * 2, 7);
    // With equal sizes the step is 1: filtered samples fall exactly on pixels, and nearest ones at
    // x + 0.5, whose integer part is x. Both modes must then match the plain conversion byte for
    // byte.
    for (ImageBlitMode mode : {ImageBlitMode::Nearest, ImageBlitMode::Filtered})
    {
        std::vector<uint8_t> converted(5 * 3 * 2, 0);
        std::vector<uint8_t> resampled(5 * 3 * 2, 0);
        const ImageReference from(5, 3, 10, TexFormat::RGB16, source.data());
        ImageReference(5, 3, 10, TexFormat::ARGB16, converted.data()).BlitImage(from, ImageBlitMode::Convert);
        ImageReference(5, 3, 10, TexFormat::ARGB16, resampled.data()).BlitImage(from, mode);
        EXPECT_EQ(resampled, converted) << "mode " << static_cast<int>(mode);
    }
}

TEST(ImageReference, FlipImageYReversesTheRowsOfTheView)
{
    // A 3 x 4 RGB24 view with 2 bytes of gap after each row: the gaps are not part of the image.
    const std::vector<uint8_t> original = Pattern(11 * 4, 3);
    std::vector<uint8_t> pixels = original;
    // 3 pixels take 9 bytes and the row size is 11, so bytes 9 and 10 of each row are the gap.
    ImageReference view(3, 4, 11, TexFormat::RGB24, pixels.data());
    view.FlipImageY();
    for (int row = 0; row < 4; ++row)
    {
        // Only the 9 pixel bytes are compared: row 0 must now hold the original bytes 33 to 41,
        // the start of row 3.
        EXPECT_TRUE(
            std::equal(pixels.begin() + row * 11, pixels.begin() + row * 11 + 9, original.begin() + (3 - row) * 11))
            << "row " << row << " holds the old row " << 3 - row;
        // A flip that swapped whole 11-byte rows would pass the check above and fail here.
        EXPECT_EQ(pixels[row * 11 + 9], original[row * 11 + 9]) << "gap bytes stay";
    }
    view.FlipImageY();
    EXPECT_EQ(pixels, original) << "twice is the identity";
}

TEST(ImageReference, ClearImageFillsWithTheColourInTheImageFormat)
{
    // Four different values, so a channel written to the wrong place can't go unnoticed.
    const ColorRGBA32 colour(10, 20, 30, 40);
    // In ARGB16, alpha 2, red 1, green 1 and blue 2 form the word 0x2112, stored low byte first.
    // Red shows the rounding: 10 * 15 / 255 is 0.59, which becomes 1 where cutting off would give
    // 0.
    const ConversionCase cases[] = {
        {"RGBA32", 0, {}, TexFormat::RGBA32, {10, 20, 30, 40}},
        {"ARGB32", 0, {}, TexFormat::ARGB32, {40, 10, 20, 30}},
        {"RGB24", 0, {}, TexFormat::RGB24, {10, 20, 30}},
        {"Alpha8", 0, {}, TexFormat::Alpha8, {40}},
        // Each channel narrowed with rounding: 10 -> 1, 20 -> 1, 30 -> 2, 40 -> 2 in 4 bits.
        {"ARGB16", 0, {}, TexFormat::ARGB16, {0x12, 0x21}},
    };
    for (const ConversionCase& c : cases)
    {
        // The expected pixel's length is the format's pixel size, from which the buffer and the
        // row size follow.
        const size_t bytes = c.expected.size();
        std::vector<uint8_t> pixels(3 * 2 * bytes, 0xEE);
        ImageReference view(3, 2, static_cast<int>(3 * bytes), c.destinationFormat, pixels.data());
        view.ClearImage(colour);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + i * bytes, pixels.begin() + (i + 1) * bytes), c.expected)
                << c.name << " pixel " << i;
        }
    }

    // A clipped view fills only its own pixels.
    std::vector<uint8_t> pixels(4 * 4, 0);
    // The clipped view starts at offset 5 and keeps the parent's row size of 4, so the fill lands
    // on bytes 5, 6, 9 and 10 only.
    ImageReference(4, 4, 4, TexFormat::Alpha8, pixels.data()).ClipImage(1, 1, 2, 2).ClearImage(colour);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 40, 40, 0, 0, 40, 40, 0, 0, 0, 0, 0};
    EXPECT_EQ(pixels, expected);
}

TEST(Image, NewImagesAreZeroFilledWithASlackPixel)
{
    Image image(3, 2, TexFormat::RGB24);
    ASSERT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetRowBytes(), 9);
    // Two rows of 9 bytes and one more pixel of 3 make 21. The read runs past the last row on
    // purpose and depends on the image allocating that extra pixel.
    const std::vector<uint8_t> bytes(image.GetImageData(), image.GetImageData() + 9 * 2 + 3);
    EXPECT_EQ(bytes, std::vector<uint8_t>(21, 0)) << "every byte, slack included, starts as zero";

    // Refused formats and empty sizes leave the image without a buffer. In the last case 2^30
    // pixels of 4 bytes make 2^32 bytes per row.
    EXPECT_EQ(Image(4, 4, TexFormat::Alpha16).GetImageData(), nullptr);
    EXPECT_EQ(Image(0, 4, TexFormat::RGBA32).GetImageData(), nullptr);
    EXPECT_EQ(Image(4, 4, TexFormat::DXT1).GetImageData(), nullptr);
    EXPECT_EQ(Image(1 << 30, 1, TexFormat::RGBA32).GetImageData(), nullptr) << "row bytes beyond an int";
}

TEST(Image, ReformatBlitsTheOldPixelsIntoTheNewBuffer)
{
    Image image(2, 2, TexFormat::RGB24);
    const uint8_t rgb[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    // Fills both rows in one copy, which works because the rows are 6 bytes with no padding
    // between them.
    std::memcpy(image.GetImageData(), rgb, sizeof(rgb));

    image.ReformatImage(2, 2, TexFormat::RGBA32);
    ASSERT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetFormat(), TexFormat::RGBA32);
    EXPECT_EQ(std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + 8),
              (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));

    // Larger and filtered: the end pixels map onto the end pixels.
    image.ReformatImage(5, 3, TexFormat::ARGB32, ImageBlitMode::Filtered);
    ASSERT_EQ(image.GetWidth(), 5);
    // Fetched again, since reformatting put the pixels into a new buffer.
    const uint8_t* data = image.GetImageData();
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{255, 10, 20, 30}));
    // Rows are now 5 * 4 = 20 bytes, so the last pixel starts at 2 * 20 + 16 = 56. It holds the
    // old 100, 110, 120 behind an alpha of 255.
    EXPECT_EQ(std::vector<uint8_t>(data + 2 * 20 + 16, data + 2 * 20 + 20), (std::vector<uint8_t>{255, 100, 110, 120}));

    const uint8_t* before = image.GetImageData();
    image.ReformatIfNeeded(5, 3, TexFormat::ARGB32);
    EXPECT_EQ(image.GetImageData(), before) << "nothing differs, nothing is replaced";
    // The format alone differs here, which is enough for a new buffer. Its first byte is the 255
    // that alpha received when the RGB24 pixels were widened.
    image.ReformatIfNeeded(5, 3, TexFormat::Alpha8);
    EXPECT_EQ(image.GetFormat(), TexFormat::Alpha8);
    EXPECT_EQ(image.GetImageData()[0], 255);
}

TEST(PadImage, RepeatsTheEdgesOfTheUsedRectangle)
{
    // Pixel (x, y) of the used 3 x 2 area holds 10 * y + x + 1; the rest starts at 0.
    std::vector<uint8_t> pixels(4 * 4 * 2, 0);
    // The low byte names the pixel and the high byte is a constant 0x80. Unfilled pixels are 0 in
    // both, so a copy that moved only half of a 2-byte pixel is caught.
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 3; ++x)
        {
            pixels[(y * 4 + x) * 2] = static_cast<uint8_t>(10 * y + x + 1);
            pixels[(y * 4 + x) * 2 + 1] = 0x80;
        }
    }
    ImageReference image(4, 4, 8, TexFormat::ARGB16, pixels.data());
    PadImage(image, 3, 2);
    // Captures the vector by reference, so each call reads the bytes as they are at that moment.
    auto pixel = [&](int x, int y) { return std::make_pair(pixels[(y * 4 + x) * 2], pixels[(y * 4 + x) * 2 + 1]); };
    EXPECT_EQ(pixel(3, 0), pixel(2, 0));
    EXPECT_EQ(pixel(3, 1), pixel(2, 1));
    // Rows 2 and 3 must both hold 11, 12, 13, 13. The corner belongs to neither the used columns
    // nor the used rows, so it takes the used area's last pixel.
    for (int y = 2; y < 4; ++y)
    {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel(x, y), pixel(x, 1)) << "(" << x << ", " << y << ") repeats row 1";
        EXPECT_EQ(pixel(3, y), pixel(2, 1)) << "the corner repeats (2, 1)";
    }
    // Pins an actual value, 10 * 1 + 2 + 1, because the comparisons above only show that pixels
    // agree with each other.
    EXPECT_EQ(pixel(2, 1).first, 13);

    const std::vector<uint8_t> before = pixels;
    PadImage(image, 0, 2);
    EXPECT_EQ(pixels, before) << "an empty used rectangle has no edge to repeat";
}

TEST(CreateMipMaps, BuildsEachLevelAsTheFilteredHalfOfTheOneBefore)
{
    // 4 x 2 RGBA32 builds 2 x 1 and 1 x 1 right after level 0; the byte after the chain is not touched.
    const int64_t chain = CalculateImageMipMapSize(4, 2, TexFormat::RGBA32);
    // The fixed offsets below, 32 for the second level and 40 for the third, hold only if the
    // chain is 44 bytes, hence an ASSERT.
    ASSERT_EQ(chain, (8 + 2 + 1) * 4);
    std::vector<uint8_t> data = Pattern(static_cast<size_t>(chain) + 1, 11);
    data[static_cast<size_t>(chain)] = 0x5A;
    // Saved first, so the expected averages don't depend on what the call leaves in the buffer.
    const std::vector<uint8_t> level0(data.begin(), data.begin() + 32);
    CreateMipMaps(data.data(), 4, 2, 4, TexFormat::RGBA32);
    for (int x = 0; x < 2; ++x)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The 2 x 2 block of pixel x: two neighbours 4 bytes apart, and the same two one row,
            // or 16 bytes, further on.
            const int sum =
                level0[x * 8 + c] + level0[x * 8 + 4 + c] + level0[16 + x * 8 + c] + level0[16 + x * 8 + 4 + c];
            // Adding 2 before dividing rounds halves up: a sum of 10, or 2.5 on average, gives 12
            // / 4 = 3.
            EXPECT_EQ(data[32 + x * 4 + c], (sum + 2) / 4) << "2 x 1 pixel " << x << " channel " << c;
        }
    }
    // The 2 x 1 level has no second row, so only two pixels are averaged, again with halves
    // rounded up: 10 and 11 give 22 / 2 = 11.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(data[40 + c], (data[32 + c] + data[36 + c] + 1) / 2) << "1 x 1 channel " << c;
    EXPECT_EQ(data[static_cast<size_t>(chain)], 0x5A);

    // Wider even levels, in a format that converts on the way, average every 2 x 2 block as well.
    for (const std::pair<int, int>& size : {std::make_pair(16, 4), std::make_pair(10, 6)})
    {
        const int width = size.first;
        const int height = size.second;
        const size_t bytes = static_cast<size_t>(CalculateImageMipMapSize(width, height, TexFormat::ARGB32));
        std::vector<uint8_t> image = Pattern(bytes, static_cast<uint32_t>(width));
        const std::vector<uint8_t> original = image;
        CreateMipMaps(image.data(), width, height, 4, TexFormat::ARGB32);
        const int halfWidth = width / 2;
        for (int y = 0; y < height / 2; ++y)
        {
            for (int x = 0; x < halfWidth; ++x)
            {
                for (int c = 0; c < 4; ++c)
                {
                    // Reads the saved copy for the channel c of the current loop pass. All four
                    // bytes are averaged alike, so alpha doesn't weight the colours.
                    auto at = [&](int px, int py) { return original[(py * width + px) * 4 + c]; };
                    const int sum =
                        at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                    // The second level follows the first directly. For 10 x 6 it starts at byte
                    // 240, and its pixel (0, 1) lies at 240 + 5 * 4 = 260.
                    EXPECT_EQ(image[width * height * 4 + (y * halfWidth + x) * 4 + c], (sum + 2) / 4)
                        << width << "x" << height << " at (" << x << ", " << y << ") channel " << c;
                }
            }
        }
    }

    std::vector<uint8_t> untouched(64, 0x33);
    // RGBA32 has 4 bytes per pixel, not 3. The call has to give up before writing anything, as the
    // 64 bytes would have had room for the whole chain.
    CreateMipMaps(untouched.data(), 4, 2, 3, TexFormat::RGBA32);
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0x33)) << "bytes per pixel that disagree with the format";
}
