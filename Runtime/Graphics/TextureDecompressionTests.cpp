/*
 * Checks the decoders at two levels: single blocks or small PVRTC levels given straight to a
 * format's decoder, with colours worked out by hand, and whole levels sent through the common
 * entry points. Small builders assemble the input bit by bit in each format's byte order. Outputs
 * are filled with 0xCD beforehand, so a pixel that was not written, or one written by a refused
 * call, stands out. The tests share no mutable state and can run in any order.
 */
#include "Runtime/Graphics/TextureDecompression.h"

#include "Runtime/Graphics/ATCDecompression.h"
#include "Runtime/Graphics/DXTDecompression.h"
#include "Runtime/Graphics/ETCDecompression.h"
#include "Runtime/Graphics/PVRTCDecompression.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
    using Pixel = std::array<uint8_t, 4>;

    /// A decoded 4 x 4 block, row by row.
    struct Block4x4
    {
        uint8_t rgba[64];
        // x is the column and y the row: At(1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
        Pixel At(int x, int y) const
        {
            const uint8_t* p = rgba + (y * 4 + x) * 4;
            return {p[0], p[1], p[2], p[3]};
        }
    };

    // Works for any decoder with the block, output and stride signature. The block must be as long
    // as that decoder reads, since no length is passed; the stride of 16 packs the four rows
    // without gaps.
    template <typename Decoder> Block4x4 Decode(Decoder decoder, const std::vector<uint8_t>& block)
    {
        Block4x4 out;
        std::fill(std::begin(out.rgba), std::end(out.rgba), 0xCD);
        decoder(block.data(), out.rgba, 16);
        return out;
    }

    // DXT and ATC store their two 16-bit colours low byte first.
    void PutLittleEndian16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    }

    void PutLittleEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    // ETC1 words are stored high byte first, so bits 31 to 24 land in the first byte.
    void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }

    /// An 8-byte colour block (DXT or ATC) whose pixel (x, y) uses index x.
    std::vector<uint8_t> ColorBlock(uint32_t color0, uint32_t color1)
    {
        // Two 16-bit colours, then one byte of 2-bit indices per row with the leftmost pixel in
        // the lowest bits. The order of the colours matters, because DXT1 picks its mode by
        // comparing them.
        std::vector<uint8_t> block(8);
        PutLittleEndian16(block, 0, color0);
        PutLittleEndian16(block, 2, color1);
        for (int i = 4; i < 8; ++i)
            block[i] = 0xE4; // 11 10 01 00: columns 0, 1, 2, 3 take indices 0, 1, 2, 3.
        return block;
    }

    /// A DXT5 alpha half whose every pixel uses the 3-bit index.
    std::vector<uint8_t> AlphaBlock(uint8_t alpha0, uint8_t alpha1, int index)
    {
        std::vector<uint8_t> block(8);
        block[0] = alpha0;
        block[1] = alpha1;
        uint64_t bits = 0;
        // Sixteen 3-bit indices make 48 bits, the six bytes after the two alphas. The widening to
        // 64 bits is needed because the last shift is 45. An index above 7 would spill into the
        // next pixel's bits.
        for (int pixel = 0; pixel < 16; ++pixel)
            bits |= static_cast<uint64_t>(index) << (3 * pixel);
        for (int i = 0; i < 6; ++i)
            block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
        return block;
    }

    // Takes a by value, so the append changes only the copy. Callers pass the alpha half first,
    // the order in which DXT3, DXT5 and ATC RGBA blocks store it.
    std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // In 5-6-5 form red fills the top five bits and blue the bottom five. Red is thus the larger
    // number, and the order in which the two are passed chooses the DXT1 mode.
    constexpr uint32_t kRed565 = 0xF800;
    constexpr uint32_t kBlue565 = 0x001F;
} // namespace

// [SECTION] DXT

TEST(DXTDecompression, FourColorBlockInterpolatesInThirds)
{
    // 0xF800 is above 0x001F, which selects four colours. Index 2 is two thirds of the first and
    // one third of the second: red 2 * 255 / 3 = 170, blue 255 / 3 = 85.
    const Block4x4 out = Decode(DecodeDXT1Block, ColorBlock(kRed565, kBlue565));
    for (int y = 0; y < 4; ++y)
    {
        EXPECT_EQ(out.At(0, y), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(out.At(1, y), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(out.At(2, y), (Pixel{170, 0, 85, 255}));
        EXPECT_EQ(out.At(3, y), (Pixel{85, 0, 170, 255}));
    }
}

TEST(DXTDecompression, ThreeColorBlockHasHalfwayAndOpaqueBlack)
{
    // The first colour not above the second: DXT1 switches to three colours and black.
    const Block4x4 out = Decode(DecodeDXT1Block, ColorBlock(kBlue565, kRed565));
    // Index 2 is the mean of both colours, rounded down: 255 / 2 = 127.
    EXPECT_EQ(out.At(2, 1), (Pixel{127, 0, 127, 255}));
    EXPECT_EQ(out.At(3, 1), (Pixel{0, 0, 0, 255})) << "DXT1 samples as RGB: the black stays opaque";
}

TEST(DXTDecompression, DXT3HasExplicitAlphaAndAlwaysFourColors)
{
    // Two pixels share a byte, low nibble first: 0x10 gives alpha 0 to pixel 0 and 1 to pixel 1.
    // Pixel n therefore carries the value n, and widening 4 bits to 8 multiplies it by 17, so 15
    // becomes 255.
    std::vector<uint8_t> alpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const Block4x4 out = Decode(DecodeDXT3Block, Concat(alpha, ColorBlock(kBlue565, kRed565)));
    for (int pixel = 0; pixel < 16; ++pixel)
        EXPECT_EQ(out.At(pixel % 4, pixel / 4)[3], pixel * 17) << "pixel " << pixel;
    // The colours are in the order that would make DXT1 use three colours and give 127 here. Pixel
    // 2 has alpha 2 * 17 = 34.
    EXPECT_EQ(out.At(2, 0), (Pixel{85, 0, 170, 34})) << "colour 2 is a third of the way even below colour 1";
}

TEST(DXTDecompression, DXT5AlphaModes)
{
    struct AlphaCase
    {
        uint8_t alpha0;
        uint8_t alpha1;
        int index;
        uint8_t expected;
    };
    // With alpha0 above alpha1, index 2 is (6 * 255 + 0) / 7 = 218 and index 7 is 255 / 7 = 36.
    // Otherwise the steps are fifths: index 2 is 255 / 5 = 51 and index 5 is 4 * 255 / 5 = 204.
    const AlphaCase cases[] = {
        {255, 0, 0, 255}, {255, 0, 1, 0},   {255, 0, 2, 218}, {255, 0, 7, 36},  // eight values
        {0, 255, 2, 51},  {0, 255, 5, 204}, {0, 255, 6, 0},   {0, 255, 7, 255}, // six values, then 0 and 255
    };
    for (const AlphaCase& c : cases)
    {
        const Block4x4 out =
            Decode(DecodeDXT5Block, Concat(AlphaBlock(c.alpha0, c.alpha1, c.index), ColorBlock(kRed565, kBlue565)));
        EXPECT_EQ(out.At(1, 2)[3], c.expected) << int(c.alpha0) << " " << int(c.alpha1) << " index " << c.index;
        EXPECT_EQ(out.At(0, 0)[0], 255) << "colours decode beside the alpha";
    }
}

// [SECTION] ETC1

namespace
{
    // The high word holds the base colours, table numbers and mode bits. The low word holds the
    // pixel indices, their high bits in its upper half and their low bits in its lower half.
    std::vector<uint8_t> ETC1Block(uint32_t high, uint32_t low)
    {
        std::vector<uint8_t> block(8);
        PutBigEndian32(block, 0, high);
        PutBigEndian32(block, 4, low);
        return block;
    }
} // namespace

TEST(ETCDecompression, IndividualModeSplitsLeftAndRight)
{
    // Base colours red 15 / 0, green 0 / 8, blue 0 / 0 (times 17); tables 0 and 7; all indices 0 (+2 and +47).
    const uint32_t high = 0xFu << 28 | 0x0u << 24 | 0x0u << 20 | 0x8u << 16 | 0u << 5 | 7u << 2;
    // Bits 1 and 0 of the high word are clear, which selects two separate 4-bit base colours and
    // halves that lie side by side.
    const Block4x4 out = Decode(DecodeETC1Block, ETC1Block(high, 0));
    EXPECT_EQ(out.At(0, 0), (Pixel{255, 2, 2, 255})) << "left half: 255 + 2 clamps";
    EXPECT_EQ(out.At(1, 3), (Pixel{255, 2, 2, 255}));
    EXPECT_EQ(out.At(2, 0), (Pixel{47, 183, 47, 255})) << "right half: 136 + 47 and 0 + 47";
}

TEST(ETCDecompression, FlippedBlockSplitsTopAndBottom)
{
    // Bit 0 is the flip bit. The pixels checked below would swap results without it: (3, 1) would
    // fall in the right half and read 2, (0, 2) in the left half and read 255.
    const uint32_t high = 0xFu << 28 | 0x0u << 24 | 0u << 5 | 0u << 2 | 1u;
    const Block4x4 out = Decode(DecodeETC1Block, ETC1Block(high, 0));
    EXPECT_EQ(out.At(3, 1)[0], 255) << "top half";
    EXPECT_EQ(out.At(0, 2)[0], 2) << "bottom half";
}

TEST(ETCDecompression, PixelIndicesPickTableEntries)
{
    // Pixel (1, 2) is bit 1 x 4 + 2 = 6; (3, 0) is bit 12. High bit set alone: index 2, entry 1 (-2);
    // both bits: index 3, entry 0 (-8).
    const uint32_t high = 0x8u << 28 | 0x8u << 24 | 0x8u << 20 | 0x8u << 16 | 0x8u << 12 | 0x8u << 8;
    // Bit 22 alone gives pixel (1, 2) index 2; bits 28 and 12 together give pixel (3, 0) index 3.
    // Every base channel is 8 * 17 = 136.
    const uint32_t low = (1u << (16 + 6)) | (1u << (16 + 12)) | (1u << 12);
    const Block4x4 out = Decode(DecodeETC1Block, ETC1Block(high, low));
    EXPECT_EQ(out.At(1, 2)[0], 136 - 2);
    EXPECT_EQ(out.At(3, 0)[0], 136 - 8);
    EXPECT_EQ(out.At(0, 0)[0], 136 + 2) << "index 0 is entry 2";
}

TEST(ETCDecompression, DifferentialBaseColorsWrapInsteadOfClamping)
{
    // Base 1 red 31 with delta +3: base 2 red is the low byte of (34 << 3) | (34 >> 2), 24.
    const uint32_t high = 31u << 27 | 3u << 24 | 2u;
    // The 2u in the high word is the differential bit, which makes the colour fields a 5-bit base
    // and a signed 3-bit delta. 34 << 3 is 272, or 0x110; with 34 >> 2 = 8 it becomes 0x118, whose
    // low byte is 24.
    const Block4x4 out = Decode(DecodeETC1Block, ETC1Block(high, 0));
    EXPECT_EQ(out.At(0, 0)[0], 255);
    EXPECT_EQ(out.At(3, 0)[0], 24 + 2);
    // Green has base 0 and delta 0, so this also shows that the overflow in red does not carry
    // into its neighbour.
    EXPECT_EQ(out.At(3, 0)[1], 0 + 2);
}

// [SECTION] ATC

TEST(ATCDecompression, ColorMethods)
{
    // Method 0: colour 0 is 5-5-5 red, colour 1 5-6-5 blue, spanned in thirds.
    const Block4x4 thirds = Decode(DecodeATCRGBBlock, ColorBlock(31u << 10, kBlue565));
    // Unlike DXT1, the indices run in order from colour 0 to colour 1, so index 1 is two thirds
    // red and the second endpoint is index 3.
    EXPECT_EQ(thirds.At(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(thirds.At(1, 0), (Pixel{170, 0, 85, 255}));
    EXPECT_EQ(thirds.At(2, 0), (Pixel{85, 0, 170, 255}));
    EXPECT_EQ(thirds.At(3, 3), (Pixel{0, 0, 255, 255}));

    // Method 1: black, colour 0 minus a quarter of colour 1 (never below 0), colour 0, colour 1.
    const uint32_t color0 = 0x8000u | 16u << 10 | 31u << 5 | 2u;
    const Block4x4 method1 = Decode(DecodeATCRGBBlock, ColorBlock(color0, kRed565));
    EXPECT_EQ(method1.At(0, 0), (Pixel{0, 0, 0, 255}));
    // Bit 15 of colour 0 selects this method. Its red 16 widens to 16 * 8 + 16 / 4 = 132, and a
    // quarter of 255 is 63, leaving 69. Green and blue lose nothing because colour 1 is pure red.
    EXPECT_EQ(method1.At(1, 0), (Pixel{132 - 255 / 4, 255, 16, 255}));
    EXPECT_EQ(method1.At(2, 0), (Pixel{132, 255, 16, 255}));
    EXPECT_EQ(method1.At(3, 0), (Pixel{255, 0, 0, 255}));
}

TEST(ATCDecompression, RGBABlocksCarryInterpolatedAlpha)
{
    // Alpha 0 is not above alpha 1, so the alphas step in fifths: index 3 is 2 * 255 / 5 = 102.
    // Every pixel has the same alpha, while the colours still vary by column.
    const Block4x4 out = Decode(DecodeATCRGBABlock, Concat(AlphaBlock(0, 255, 3), ColorBlock(31u << 10, kBlue565)));
    EXPECT_EQ(out.At(0, 1), (Pixel{255, 0, 0, 102}));
    EXPECT_EQ(out.At(3, 1), (Pixel{0, 0, 255, 102}));
}

// [SECTION] PVRTC

namespace
{
    // Bit 15 marks a colour as opaque, with 5-bit red starting at bit 10. Bit 0 of colour A is the
    // modulation mode, left clear here; tests that want the other mode set it with | 1u.
    constexpr uint32_t kOpaqueRedA = 0x8000u | 31u << 10;
    constexpr uint32_t kOpaqueBlueB = 0x8000u | 31u;

    // Each 8-byte block is the modulation word followed by the colours, A in the low half. Since
    // all blocks are identical, neither their order nor the blending between neighbours affects
    // the result, and a test can look at modulation alone.
    std::vector<uint8_t> PVRTCBlocks(int count, uint32_t modulation, uint32_t colorA, uint32_t colorB)
    {
        std::vector<uint8_t> data(static_cast<size_t>(count) * 8);
        for (int i = 0; i < count; ++i)
        {
            PutLittleEndian32(data, i * 8, modulation);
            PutLittleEndian32(data, i * 8 + 4, colorA | colorB << 16);
        }
        return data;
    }

    // The destination is exactly the level's size, which is enough because PVRTC writes no
    // whole-block surplus. EXPECT_TRUE is used since a fatal ASSERT cannot appear in a function
    // that returns a value.
    std::vector<uint8_t> DecodePVRTC(int width, int height, bool twoBpp, const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xCD);
        EXPECT_TRUE(DecompressPVRTC(width, height, twoBpp, data.data(), data.size(), width, height, out.data()));
        return out;
    }

    Pixel PixelOf(const std::vector<uint8_t>& rgba, int width, int x, int y)
    {
        const uint8_t* p = rgba.data() + (y * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
} // namespace

TEST(PVRTCDecompression, IdenticalBlocksWithoutModulationGiveColorA)
{
    // At 4 bits per pixel a block covers 4 x 4 pixels, so an 8 x 8 level takes four. Modulation 0
    // selects colour A alone.
    const std::vector<uint8_t> data = PVRTCBlocks(4, 0, kOpaqueRedA, kOpaqueBlueB);
    const std::vector<uint8_t> out = DecodePVRTC(8, 8, false, data);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(PixelOf(out, 8, x, y), (Pixel{255, 0, 0, 255})) << x << ", " << y;
    }
}

TEST(PVRTCDecompression, OnePixelLevelReadsTwoByTwoBlocksAndWritesOnePixel)
{
    const std::vector<uint8_t> data = PVRTCBlocks(4, 0xFFFFFFFFu, kOpaqueRedA, kOpaqueBlueB);
    ASSERT_EQ(data.size(), GetPVRTCLevelBytes(1, 1, false));
    // Room for two pixels: the second is a guard that must keep its filler.
    std::vector<uint8_t> out(8, 0xCD);
    ASSERT_TRUE(DecompressPVRTC(1, 1, false, data.data(), data.size(), 1, 1, out.data()));
    EXPECT_EQ(PixelOf(out, 1, 0, 0), (Pixel{0, 0, 255, 255})) << "modulation 3 everywhere: colour B";
    EXPECT_EQ(out[4], 0xCD) << "nothing past the one pixel";
}

TEST(PVRTCDecompression, PunchThroughValueTwoIsTransparentHalfway)
{
    // Mode bit (bit 0 of colour A) set, every texel value 2.
    const std::vector<uint8_t> data = PVRTCBlocks(4, 0xAAAAAAAAu, kOpaqueRedA | 1u, kOpaqueBlueB);
    // 0xA is binary 1010, so every 2-bit field holds 2. In this mode that means an even mix, 255 /
    // 2 = 127, with alpha forced to 0 although both colours are opaque.
    const std::vector<uint8_t> out = DecodePVRTC(8, 8, false, data);
    EXPECT_EQ(PixelOf(out, 8, 3, 5), (Pixel{127, 0, 127, 0}));
}

TEST(PVRTCDecompression, TwoBitDirectModulation)
{
    // At 2 bits per pixel a block covers 8 x 4 pixels, so 16 x 8 also takes four. With the mode
    // bit clear, each of the 32 modulation bits belongs to one pixel.
    const std::vector<uint8_t> ones = PVRTCBlocks(4, 0xFFFFFFFFu, kOpaqueRedA, kOpaqueBlueB);
    const std::vector<uint8_t> out = DecodePVRTC(16, 8, true, ones);
    EXPECT_EQ(PixelOf(out, 16, 9, 6), (Pixel{0, 0, 255, 255})) << "bit 1 is modulation 3: colour B";
    const std::vector<uint8_t> zeros = PVRTCBlocks(4, 0, kOpaqueRedA, kOpaqueBlueB);
    EXPECT_EQ(PixelOf(DecodePVRTC(16, 8, true, zeros), 16, 9, 6), (Pixel{255, 0, 0, 255}));
}

TEST(PVRTCDecompression, TwoBitInterpolatedTexelsAverageTheirNeighbours)
{
    // Stored texels ((x + y) even): value 3 in rows 0 and 2, value 0 in rows 1 and 3. A texel that is not stored
    // has two neighbours of each kind: weight (8 + 8 + 0 + 0 + 2) / 4 = 4, halfway.
    const std::vector<uint8_t> data = PVRTCBlocks(4, 0x00FF00FFu, kOpaqueRedA | 1u, kOpaqueBlueB);
    // A block row stores four 2-bit values, one byte of the modulation word: 0xFF fills rows 0 and
    // 2, 0x00 rows 1 and 3. A weight of 4 out of 8 gives 255 * 4 / 8 = 127.
    const std::vector<uint8_t> out = DecodePVRTC(16, 8, true, data);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            Pixel expected = {127, 0, 127, 255};
            // Stored pixels form a checkerboard and keep their own value, so their colour depends
            // on the row alone.
            if (((x + y) & 1) == 0)
                expected = (y & 1) == 0 ? Pixel{0, 0, 255, 255} : Pixel{255, 0, 0, 255};
            ASSERT_EQ(PixelOf(out, 16, x, y), expected) << x << ", " << y;
        }
    }
}

TEST(PVRTCDecompression, BlocksAreAddressedInTwiddledOrder)
{
    // 16 x 8 at 4 bpp: 4 x 2 blocks. With one bit shared, block (x, y) sits at index y | x << 1. Each block's
    // colour A has its own red; at pixel (4 x + 2, 4 y + 2) the interpolation weights fall entirely on block (x, y).
    std::vector<uint8_t> data(8 * 8);
    // Reds run from 1 to 29 in steps of 4, so they fit in 5 bits and no two blocks share one; a
    // block read from the wrong place shows up. The modulation words stay 0, which makes the
    // pixels show colour A.
    for (int index = 0; index < 8; ++index)
        PutLittleEndian32(data, index * 8 + 4, 0x8000u | static_cast<uint32_t>(4 * index + 1) << 10);
    const std::vector<uint8_t> out = DecodePVRTC(16, 8, false, data);
    for (int by = 0; by < 2; ++by)
    {
        for (int bx = 0; bx < 4; ++bx)
        {
            // Block (2, 1) has index 1 | 2 << 1 = 5 and red 4 * 5 + 1 = 21. Widened to 8 bits by
            // repeating its top bits, that is 168 + (168 >> 5) = 173.
            const int red5 = 4 * (by | bx << 1) + 1;
            const int expected = red5 * 8 + ((red5 * 8) >> 5);
            EXPECT_EQ(PixelOf(out, 16, 4 * bx + 2, 4 * by + 2)[0], expected) << "block " << bx << ", " << by;
        }
    }
}

// [SECTION] The level contract

namespace
{
    struct LevelCase
    {
        TextureFormat format;
        int width;
        int height;
    };
} // namespace

TEST(TextureDecompression, RefusesShortSourcesAndSmallDestinationsWithoutWriting)
{
    // Covers each format that has a decoder. The block formats mix sides that are and are not
    // multiples of 4; the PVRTC sides are powers of two, two of the levels being smaller than the
    // 2 x 2-block minimum.
    const LevelCase cases[] = {
        {TexFormat::DXT1, 6, 6},       {TexFormat::DXT3, 5, 9},       {TexFormat::DXT5, 4, 4},
        {TexFormat::ETC1RGB, 6, 6},    {TexFormat::ATCRGB, 3, 7},     {TexFormat::ATCRGBA, 8, 4},
        {TexFormat::PVRTC4RGB, 8, 8},  {TexFormat::PVRTC4RGBA, 2, 4}, {TexFormat::PVRTC2RGB, 16, 16},
        {TexFormat::PVRTC2RGBA, 4, 2},
    };
    for (const LevelCase& c : cases)
    {
        // Names the case in a failure message, since all cases fail on the same lines.
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " " << c.width << "x" << c.height);
        int destinationWidth = 0;
        int destinationHeight = 0;
        GetDecompressionDestinationSize(c.format, c.width, c.height, destinationWidth, destinationHeight);
        // Stops before a 0 x 0 answer for an unsupported format could make the buffers empty and
        // the checks below meaningless.
        ASSERT_GT(destinationWidth, 0);
        const size_t sourceBytes = GetCompressedLevelBytes(c.format, c.width, c.height);
        const std::vector<uint8_t> source(sourceBytes, 0x5A);
        const size_t destinationBytes = static_cast<size_t>(destinationWidth) * destinationHeight * 4;
        std::vector<uint8_t> destination(destinationBytes, 0xCD);
        const std::vector<uint8_t> untouched = destination;

        // Each refused call has exactly one size too small by one, so each check is exercised by
        // itself. A 6 x 6 DXT1 level, for instance, gets 31 of its 32 bytes.
        EXPECT_FALSE(DecompressTextureLevel(c.format, c.width, c.height, source.data(), sourceBytes - 1,
                                            destinationWidth, destinationHeight, destination.data()));
        EXPECT_FALSE(DecompressTextureLevel(c.format, c.width, c.height, source.data(), sourceBytes,
                                            destinationWidth - 1, destinationHeight, destination.data()));
        EXPECT_FALSE(DecompressTextureLevel(c.format, c.width, c.height, source.data(), sourceBytes, destinationWidth,
                                            destinationHeight - 1, destination.data()));
        EXPECT_EQ(destination, untouched) << "a refused call writes nothing";
        // The same buffers with the exact sizes must succeed, which shows that the refusals came
        // from the reduced sizes and not from the format or the data.
        EXPECT_TRUE(DecompressTextureLevel(c.format, c.width, c.height, source.data(), sourceBytes, destinationWidth,
                                           destinationHeight, destination.data()));
        EXPECT_NE(destination, untouched);
    }
}

TEST(TextureDecompression, BlockFormatsDecodeWholeBlocks)
{
    int width = 0;
    int height = 0;
    GetDecompressionDestinationSize(TexFormat::ETC1RGB, 6, 6, width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    GetDecompressionDestinationSize(TexFormat::PVRTC4RGB, 2, 2, width, height);
    EXPECT_EQ(width, 2) << "PVRTC writes the level's own pixels";

    // A 6 x 6 ETC1 level covers 2 x 2 blocks and fills all 8 x 8 pixels.
    const std::vector<uint8_t> source(GetCompressedLevelBytes(TexFormat::ETC1RGB, 6, 6), 0);
    ASSERT_EQ(source.size(), 32u);
    std::vector<uint8_t> destination(8 * 8 * 4, 0xCD);
    ASSERT_TRUE(
        DecompressTextureLevel(TexFormat::ETC1RGB, 6, 6, source.data(), source.size(), 8, 8, destination.data()));
    // Byte 3 of each pixel is its alpha. ETC1 stores none and decodes to 255, so a filler value of
    // 0xCD here would reveal a pixel that was skipped, including those outside the 6 x 6 area.
    for (size_t i = 3; i < destination.size(); i += 4)
        ASSERT_EQ(destination[i], 255) << "pixel " << i / 4;
}

TEST(TextureDecompression, PVRTCOrETCEntryLeavesOtherFormatsAlone)
{
    // 16 bytes are one whole DXT5 block and 64 bytes its 4 x 4 pixels, so the format is the only
    // ground for refusal.
    const std::vector<uint8_t> source(16, 0x33);
    std::vector<uint8_t> destination(64, 0xCD);
    EXPECT_FALSE(DecompressPVRTCOrETC(TexFormat::DXT5, 4, 4, source.data(), source.size(), 4, 4, destination.data()));
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 0xCD));
    EXPECT_TRUE(DecompressPVRTCOrETC(TexFormat::ETC1RGB, 4, 4, source.data(), 8, 4, 4, destination.data()));

    // A braced list needs a single element type, so the named constant is cast to match the plain
    // integers beside it.
    for (TextureFormat format : {TextureFormat(TexFormat::RGBA32), 13, 20, 0})
        EXPECT_FALSE(CanDecompressTextureFormat(format)) << format;
}

TEST(TextureDecompression, PVRTCSidesMustBePowersOfTwo)
{
    // 12 is the side that is not a power of two. The source is sized by GetPVRTCLevelBytes and the
    // destination holds the full 12 x 8 pixels.
    const std::vector<uint8_t> source(GetPVRTCLevelBytes(12, 8, false), 0);
    std::vector<uint8_t> destination(12 * 8 * 4, 0xCD);
    EXPECT_FALSE(DecompressPVRTC(12, 8, false, source.data(), source.size(), 12, 8, destination.data()));
    EXPECT_EQ(destination[0], 0xCD);
}

TEST(TextureDecompression, ShortETC1LevelsArePaddedToWholeBlocks)
{
    // A 6 x 4 level is stored in 12 bytes but covers two whole 8-byte blocks.
    const std::vector<uint8_t> stored(12, 0x77);
    std::vector<uint8_t> padding;
    size_t bytes = 0;
    // 6 x 4 pixels at 4 bits each are 12 bytes, but the two blocks across need 2 * 8 = 16. The
    // last block is therefore half stored, and its final 4 bytes must come back as zeros.
    const uint8_t* padded = PadCompressedLevel(TexFormat::ETC1RGB, 6, 4, stored.data(), stored.size(), padding, bytes);
    ASSERT_EQ(bytes, 16u);
    ASSERT_EQ(padded, padding.data());
    EXPECT_EQ(std::vector<uint8_t>(padded, padded + 12), stored);
    EXPECT_EQ(std::vector<uint8_t>(padded + 12, padded + 16), std::vector<uint8_t>(4, 0));

    const std::vector<uint8_t> whole(16, 0x11);
    // A level that is already whole comes back as the source pointer, even though padding still
    // holds 16 bytes from the call above.
    EXPECT_EQ(PadCompressedLevel(TexFormat::ETC1RGB, 8, 4, whole.data(), whole.size(), padding, bytes), whole.data());
    EXPECT_EQ(bytes, 16u);
}
