// The pixel converter against a plain per-pixel reference: every pair of converter layouts, every mode, random
// sizes and row gaps. The reference reads each sample by its own bit description, has no tables, chunks, caches or
// special cases, and states the sample positions and the filter's rounding once.
#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
    // Shifts count from bit 0 of the word that ReadReferencePixel and WriteReferencePixel build
    // with the pixel's first byte lowest. A shift of 0 on a byte-wide channel therefore means the
    // first byte in memory.
    struct ReferenceLayout
    {
        int bytes;
        int shift[4]; // r, g, b, a
        int bits[4];  // 0: the format lacks the channel
    };

    // The default branch takes whatever has no case, so a format added to the test's list needs
    // its own case here or it is read as 5-6-5.
    ReferenceLayout LayoutOf(TextureFormat format)
    {
        switch (format)
        {
            case TexFormat::Alpha8:
                return {1, {0, 0, 0, 0}, {0, 0, 0, 8}};
            case TexFormat::ARGB16:
                return {2, {8, 4, 0, 12}, {4, 4, 4, 4}};
            case TexFormat::RGB24:
            case TexFormat::RGB24Alias:
                return {3, {0, 8, 16, 0}, {8, 8, 8, 0}};
            case TexFormat::RGBA32:
                return {4, {0, 8, 16, 24}, {8, 8, 8, 8}};
            case TexFormat::ARGB32:
                // Alpha is the first byte in memory here, then red, green and blue.
                return {4, {8, 16, 24, 0}, {8, 8, 8, 8}};
            default: // RGB16
                return {2, {11, 5, 0, 0}, {5, 6, 5, 0}};
        }
    }

    struct Channels
    {
        uint32_t c[4];
    };

    // Assembling the word byte by byte keeps the result independent of the machine's byte order
    // and of the pixel's alignment, which odd row gaps can break.
    Channels ReadReferencePixel(const ReferenceLayout& layout, const uint8_t* p)
    {
        uint32_t word = 0;
        for (int i = 0; i < layout.bytes; ++i)
            word |= static_cast<uint32_t>(p[i]) << (8 * i);
        Channels out;
        for (int c = 0; c < 4; ++c)
        {
            if (layout.bits[c] == 0)
            {
                out.c[c] = 255;
                continue;
            }
            const uint32_t max = (1u << layout.bits[c]) - 1;
            const uint32_t value = (word >> layout.shift[c]) & max;
            // Adding half of max rounds to nearest. A 5-bit 16 becomes (16 * 255 + 15) / 31 = 132.
            out.c[c] = (value * 255 + max / 2) / max;
        }
        return out;
    }

    // Channels the layout lacks are dropped. The fields of each layout fill its bytes completely,
    // so nothing of the old pixel survives.
    void WriteReferencePixel(const ReferenceLayout& layout, const Channels& in, uint8_t* p)
    {
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c)
        {
            if (layout.bits[c] == 0)
                continue;
            const uint32_t max = (1u << layout.bits[c]) - 1;
            // Rounds to nearest as well, so a decoded value returns to its source: 132 in 5 bits
            // is (132 * 31 + 127) / 255 = 16.
            word |= ((in.c[c] * max + 127) / 255) << layout.shift[c];
        }
        for (int i = 0; i < layout.bytes; ++i)
            p[i] = static_cast<uint8_t>(word >> (8 * i));
    }

    // For 5 pixels to 2 the step is 2.5, so the samples fall at 1.25 and 3.75 and pick pixels 1
    // and 3. The 64-bit arithmetic keeps the shift from overflowing for large sizes.
    int64_t NearestPosition(int source, int destination, int i)
    {
        const int64_t step = (int64_t(source) << 16) / destination;
        return step / 2 + i * step;
    }

    int64_t FilteredPosition(int source, int destination, int i)
    {
        if (destination < source)
        {
            const int64_t step = (int64_t(source) << 16) / destination;
            // The step is at least 1.0 in this branch, so the first position cannot be negative.
            // For 4 to 2 the positions are 0.5 and 2.5, which blend pixels 0 with 1 and 2 with 3
            // equally.
            return step / 2 - 0x8000 + i * step;
        }
        // The max avoids dividing by zero for a single destination pixel. The source then has one
        // pixel too, so the step is 0.
        const int64_t step = (int64_t(source - 1) << 16) / std::max(destination - 1, 1);
        return i * step;
    }

    // View points into bytes, so it holds only while the image lives and the vector is not
    // resized.
    struct TestImage
    {
        TextureFormat format;
        int width;
        int height;
        int rowBytes;
        std::vector<uint8_t> bytes;

        const uint8_t* Pixel(int x, int y) const { return bytes.data() + y * rowBytes + x * LayoutOf(format).bytes; }
        uint8_t* Pixel(int x, int y) { return bytes.data() + y * rowBytes + x * LayoutOf(format).bytes; }
        ImageReference View() { return ImageReference(width, height, rowBytes, format, bytes.data()); }
    };

    TestImage MakeImage(TextureFormat format, int width, int height, int gap, std::mt19937& random)
    {
        TestImage image{format, width, height, width * LayoutOf(format).bytes + gap, {}};
        image.bytes.resize(static_cast<size_t>(image.rowBytes) * height);
        // The row gaps get random bytes too, so that a stray write past the end of a row shows up
        // in the comparison.
        for (uint8_t& byte : image.bytes)
            byte = static_cast<uint8_t>(random());
        return image;
    }

    void ReferenceBlit(TestImage& destination, const TestImage& source, ImageBlitMode mode)
    {
        const ReferenceLayout from = LayoutOf(source.format);
        const ReferenceLayout to = LayoutOf(destination.format);
        if (mode == ImageBlitMode::Convert)
        {
            // Only the overlap at the top left is converted; destination pixels outside it keep
            // their previous bytes.
            for (int y = 0; y < std::min(source.height, destination.height); ++y)
            {
                for (int x = 0; x < std::min(source.width, destination.width); ++x)
                    WriteReferencePixel(to, ReadReferencePixel(from, source.Pixel(x, y)), destination.Pixel(x, y));
            }
            return;
        }
        for (int y = 0; y < destination.height; ++y)
        {
            for (int x = 0; x < destination.width; ++x)
            {
                Channels out;
                if (mode == ImageBlitMode::Nearest)
                {
                    const int sx = static_cast<int>(
                        std::min<int64_t>(NearestPosition(source.width, destination.width, x) >> 16, source.width - 1));
                    const int sy = static_cast<int>(std::min<int64_t>(
                        NearestPosition(source.height, destination.height, y) >> 16, source.height - 1));
                    out = ReadReferencePixel(from, source.Pixel(sx, sy));
                }
                else
                {
                    const int64_t px = FilteredPosition(source.width, destination.width, x);
                    const int64_t py = FilteredPosition(source.height, destination.height, y);
                    // Positions are never negative, so the shift gives the left pixel and the low
                    // 16 bits give the weight of its right neighbour.
                    const int x0 = static_cast<int>(std::min<int64_t>(px >> 16, source.width - 1));
                    const int y0 = static_cast<int>(std::min<int64_t>(py >> 16, source.height - 1));
                    // At the last pixel the neighbour is that pixel itself, so the weights blend a
                    // value with itself and nothing outside the image is read.
                    const int x1 = std::min(x0 + 1, source.width - 1);
                    const int y1 = std::min(y0 + 1, source.height - 1);
                    const uint32_t fx = static_cast<uint32_t>(px & 0xFFFF);
                    const uint32_t fy = static_cast<uint32_t>(py & 0xFFFF);
                    const Channels p00 = ReadReferencePixel(from, source.Pixel(x0, y0));
                    const Channels p10 = ReadReferencePixel(from, source.Pixel(x1, y0));
                    const Channels p01 = ReadReferencePixel(from, source.Pixel(x0, y1));
                    const Channels p11 = ReadReferencePixel(from, source.Pixel(x1, y1));
                    for (int c = 0; c < 4; ++c)
                    {
                        // Along x to 1/256, then along y, rounded to the byte once.
                        const uint32_t top = (p00.c[c] * (0x10000 - fx) + p10.c[c] * fx + 0x80) >> 8;
                        const uint32_t bottom = (p01.c[c] * (0x10000 - fx) + p11.c[c] * fx + 0x80) >> 8;
                        // top and bottom are at most 255 * 256, so the sum with its rounding term
                        // still fits in 32 bits. Halfway between 100 and 101 gives 101.
                        out.c[c] = (top * (0x10000 - fy) + bottom * fy + 0x800000u) >> 24;
                    }
                }
                WriteReferencePixel(to, out, destination.Pixel(x, y));
            }
        }
    }
} // namespace

// Each case blits the same random source through ImageReference and through ReferenceBlit into
// identical destinations, then compares the whole buffers, gaps included.
TEST(ImageBlitter, MatchesThePerPixelReferenceForEveryLayoutPairAndMode)
{
    const TextureFormat formats[] = {TexFormat::Alpha8, TexFormat::ARGB16, TexFormat::RGB24,     TexFormat::RGBA32,
                                     TexFormat::ARGB32, TexFormat::RGB16,  TexFormat::RGB24Alias};
    const ImageBlitMode modes[] = {ImageBlitMode::Convert, ImageBlitMode::Nearest, ImageBlitMode::Filtered};
    // The fixed seed makes a failure repeatable with the same standard library. Adding a draw,
    // format or mode changes the cases that follow it.
    std::mt19937 random(20240531);
    std::uniform_int_distribution<int> side(1, 13);
    std::uniform_int_distribution<int> gap(0, 5);
    int mismatches = 0;
    for (TextureFormat from : formats)
    {
        for (TextureFormat to : formats)
        {
            for (ImageBlitMode mode : modes)
            {
                for (int trial = 0; trial < 8; ++trial)
                {
                    int sw = side(random);
                    int sh = side(random);
                    int dw = side(random);
                    int dh = side(random);
                    if (trial == 0)
                    {
                        // Exact halving, the case mip chains take (it has a path of its own), at least four wide.
                        dw = 4 + trial + (sw % 5);
                        // Trial 0 reuses the drawn sizes as variety: sw = 13 gives dw = 4 + 13 % 5
                        // = 7 and a source 14 wide.
                        dh = 1 + (sh % 6);
                        sw = dw * 2;
                        sh = dh * 2;
                    }
                    else if (trial == 1)
                    {
                        // With equal sizes the steps are 1.0 and the filter fractions 0, so all
                        // three modes must give the plain conversion.
                        dw = sw;
                        dh = sh;
                    }
                    const TestImage source = MakeImage(from, sw, sh, gap(random), random);
                    TestImage actual = MakeImage(to, dw, dh, gap(random), random);
                    // The copy must be taken before the blit: both results then start from the
                    // same random bytes, and pixels or gaps that should stay untouched compare
                    // equal.
                    TestImage expected = actual;
                    // View needs a non-const image, so the blit reads a copy and the const
                    // original shows whether that copy was altered.
                    TestImage sourceCopy = source;
                    actual.View().BlitImage(sourceCopy.View(), mode);
                    ReferenceBlit(expected, source, mode);
                    EXPECT_EQ(sourceCopy.bytes, source.bytes) << "the source is only read";
                    // The counter goes up only when the buffers differ, and it keeps counting
                    // after the tenth report.
                    if (actual.bytes != expected.bytes && ++mismatches <= 10)
                    {
                        ADD_FAILURE() << "format " << from << " " << sw << "x" << sh << " to format " << to << " " << dw
                                      << "x" << dh << " in mode " << static_cast<int>(mode)
                                      << " differs from the reference (gaps included)";
                    }
                }
            }
        }
    }
    // Still fails with the full total when the individual reports were cut off at ten.
    EXPECT_EQ(mismatches, 0);
}
