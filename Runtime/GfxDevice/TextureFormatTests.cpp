/*
 * Checks the size rules of the format codes with literal byte counts and with a separately written
 * chain sum. CalculateImageSize is tested first on single levels, then through FullChainSize,
 * which walks a chain down to 1 x 1; CalculateImageMipMapSize must agree with both. Sizes cluster
 * where the rules bend: sides below a block, sides that are no multiple of 4, and codes at the
 * ends of the valid ranges. The tests share only the case struct and that helper.
 */
#include "Runtime/GfxDevice/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace
{
    struct SizeCase
    {
        int width;
        int height;
        TextureFormat format;
        int64_t bytes;
    };

    // Finds the end by reaching 1 x 1 instead of calling CalculateMipMapCount, so an error in the
    // level count shows up as a difference. The 1 x 1 level is added before the return.
    int64_t FullChainSize(int width, int height, TextureFormat format)
    {
        int64_t total = 0;
        for (int level = 0;; ++level)
        {
            const int w = std::max(width >> level, 1);
            const int h = std::max(height >> level, 1);
            total += CalculateImageSize(w, h, format);
            if (w == 1 && h == 1)
                return total;
        }
    }
} // namespace

TEST(TextureFormat, ValidAndCompressedCodes)
{
    // The neighbours just outside the two valid ranges, 1 to 20 and 30 to 36, and a negative code.
    for (TextureFormat format : {0, 21, 29, 37, -1})
        EXPECT_FALSE(IsValidTextureFormat(format)) << format;
    for (TextureFormat format = 1; format <= 9; ++format)
    {
        EXPECT_TRUE(IsValidTextureFormat(format)) << format;
        EXPECT_FALSE(IsCompressedTextureFormat(format)) << format;
    }
    for (TextureFormat format : {10, 12, 13, 20, 30, 34, 36})
    {
        EXPECT_TRUE(IsValidTextureFormat(format)) << format;
        EXPECT_TRUE(IsCompressedTextureFormat(format)) << format;
        EXPECT_EQ(GetBytesFromTextureFormat(format), 0) << format;
    }
}

TEST(TextureFormat, ImageSizeOfOneLevel)
{
    // The 1 x 1 rows pin the smallest stored unit of each code. ETC1 at 6 x 4 is 96 bits = 12
    // bytes, where two whole blocks would be 16; code 19 at 4 x 4 is 16 pixels x 32 bits = 64
    // bytes.
    const SizeCase cases[] = {
        {1, 1, TexFormat::DXT1, 8},
        {1, 1, TexFormat::ETC1RGB, 8},
        {1, 1, TexFormat::ATCRGB, 8},
        {1, 1, TexFormat::DXT3, 16},
        {1, 1, TexFormat::DXT5, 16},
        {1, 1, TexFormat::ATCRGBA, 16},
        {1, 1, TexFormat::PVRTC2RGB, 32},
        {1, 1, TexFormat::PVRTC2RGBA, 32},
        {1, 1, TexFormat::PVRTC4RGB, 32},
        {1, 1, TexFormat::PVRTC4RGBA, 32},
        {2, 2, TexFormat::PVRTC4RGB, 32},
        {6, 4, TexFormat::ETC1RGB, 12},
        {6, 6, TexFormat::DXT1, 32},
        {5, 3, TexFormat::RGB24, 45},
        {3, 2, TexFormat::Float128, 96},
        {16, 16, 13, 128},
        {9, 9, 13, 128},
        {4, 4, 19, 64},
    };
    for (const SizeCase& c : cases)
    {
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << "x" << c.height << " format " << c.format;
    }
}

TEST(TextureFormat, ImageSizeOfWholeChains)
{
    // Powers of four from 4^0 to 4^8, one byte per pixel.
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::Alpha8), 87381);
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::RGB24), 262143);
    // The levels from 256 down to 4 take 43688 bytes; 2 x 2 and 1 x 1 still need a block of 8
    // each, which gives 43704.
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::DXT1), 43704);
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::ETC1RGB), 43704);
    // The levels from 256 down to 8 take 43680 bytes; the three smaller ones are clamped to 32
    // each, which adds 96.
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::PVRTC4RGB), 43776);
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::PVRTC2RGB), 21952);
    // Odd sides round down when halved: 100 x 50, 50 x 25, 25 x 12, 12 x 6, 6 x 3, 3 x 1, 1 x 1
    // make 6644 pixels of 4 bytes.
    EXPECT_EQ(FullChainSize(100, 50, TexFormat::ARGB32), 26576);
}

TEST(TextureFormat, DecompressionBlockSizes)
{
    EXPECT_EQ(GetDecompressionBlockSize(TexFormat::DXT5), 4);
    EXPECT_EQ(GetDecompressionBlockSize(TexFormat::ATCRGB), 4);
    EXPECT_EQ(GetDecompressionBlockSize(TexFormat::PVRTC2RGBA), 16);
    EXPECT_EQ(GetDecompressionBlockSize(TexFormat::PVRTC4RGB), 8);
    EXPECT_EQ(GetDecompressionBlockSize(TexFormat::RGBA32), 1);

    int width = 9;
    int height = 5;
    // Code 14 has 8 x 4 blocks, so the sides round separately: 9 to 16 and 5 to 8.
    RoundToBlockFormatSize(14, width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(GetBlockFormatBitsPerPixel(19), 32);
    EXPECT_EQ(GetBlockFormatBitsPerPixel(TexFormat::DXT1), 0);
}

TEST(TextureFormat, MipMapCountCoversTheLargestSide)
{
    struct CountCase
    {
        int width, height, depth, levels;
    };
    // The count is the highest set bit plus one: 100 has bit 6, so 7 levels. Depth counts like the
    // other sides, so 1 x 1 x 16 has 5, and 0 x 0 x 1 still has one.
    const CountCase cases[] = {
        {1, 1, 1, 1}, {256, 64, 1, 9}, {0, 0, 1, 1}, {100, 50, 1, 7}, {8, 2, 1, 4}, {1, 1, 16, 5}, {3, 1, 1, 2},
    };
    for (const CountCase& c : cases)
    {
        EXPECT_EQ(CalculateMipMapCount(c.width, c.height, c.depth), c.levels)
            << c.width << "x" << c.height << "x" << c.depth;
    }
}

TEST(TextureFormat, MipMapOffsetsSumTheLevelsBefore)
{
    // 8 x 2 halves to 4 x 1, then keeps halving the longer side: 2 x 1, 1 x 1.
    const int64_t levelBytes[] = {8 * 2 * 4, 4 * 1 * 4, 2 * 1 * 4, 1 * 1 * 4};
    int64_t offset = 0;
    for (int level = 0; level < 4; ++level)
    {
        // Compared before this level's bytes are added, because an offset covers only the levels
        // before it.
        EXPECT_EQ(CalculateMipMapOffset(8, 2, TexFormat::RGBA32, level), offset) << "level " << level;
        offset += levelBytes[level];
    }
    // After the loop the running offset is the whole chain: 64 + 16 + 8 + 4 = 92 bytes.
    EXPECT_EQ(CalculateImageMipMapSize(8, 2, TexFormat::RGBA32), offset);

    EXPECT_EQ(CalculateMipMapOffset(256, 256, TexFormat::DXT5, 0), 0);
    for (int level : {0, 1, 5})
        EXPECT_EQ(CalculateMipMapOffset(0, 17, TexFormat::RGB24, level), 0) << "width 0, level " << level;
    // Levels 0 to 30 of a 2^30 x 1 chain take 2^31 - 1 bytes; from level 31 on every shift counts as 31 and each
    // level is 1 x 1.
    EXPECT_EQ(CalculateMipMapOffset(1 << 30, 1, TexFormat::Alpha8, 40), (int64_t(1) << 31) - 1 + 9);
}

TEST(TextureFormat, ImageMipMapSizeIsTheWholeChain)
{
    // The two rows that use FullChainSize have odd small levels: 6 x 6 ETC1 gives 18 + 8 + 8 = 34
    // bytes, and 7 x 3 in code 13 gives 32 for each of its three levels, 96 in all.
    const SizeCase cases[] = {
        {256, 256, TexFormat::Alpha8, 87381},
        {256, 256, TexFormat::RGB24, 262143},
        {256, 256, TexFormat::DXT1, 43704},
        {256, 256, TexFormat::ETC1RGB, 43704},
        {256, 256, TexFormat::PVRTC4RGB, 43776},
        {256, 256, TexFormat::PVRTC2RGB, 21952},
        {100, 50, TexFormat::ARGB32, 26576},
        {6, 6, TexFormat::ETC1RGB, FullChainSize(6, 6, TexFormat::ETC1RGB)},
        {1, 1, TexFormat::DXT1, 8},
        {7, 3, 13, FullChainSize(7, 3, 13)},
    };
    for (const SizeCase& c : cases)
    {
        EXPECT_EQ(CalculateImageMipMapSize(c.width, c.height, c.format), c.bytes)
            << c.width << "x" << c.height << " format " << c.format;
        // Ties the literals to the level-by-level sum, so a wrong expected value is noticed too.
        EXPECT_EQ(c.bytes, FullChainSize(c.width, c.height, c.format));
    }
}

TEST(TextureFormat, NextPowerOfTwo)
{
    // Covers the edges: 0 stays 0, exact powers stay as they are, and 0x80000000 is the highest
    // power that fits in 32 bits.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1000, 1024}, {0x80000000u, 0x80000000u},
    };
    for (const auto& [value, power] : cases)
        EXPECT_EQ(NextPowerOfTwo(value), power) << value;
}
