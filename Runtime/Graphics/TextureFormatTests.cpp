/*
 * Checks the arithmetic of texture format codes without any device: which codes are valid or
 * compressed, how many bytes an image takes and how sizes round to blocks. Expected values are
 * written out as numbers, and whole mip chains are added up from the single-level size function,
 * so a wrong minimum for tiny levels shows in the totals as well.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    struct SizeCase
    {
        int width;
        int height;
        TextureFormat format;
        int64_t bytes;
    };

    // Each side halves on its own and stops at 1, and the 1 x 1 level is counted before returning.
    // For 100 x 50 the levels hold 5000, 1250, 300, 72, 18, 3 and 1 pixels, 6644 in all, or 26576
    // bytes at 4 each.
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
    // These lie just outside the two valid ranges, 1 to 20 and 30 to 36.
    for (TextureFormat format : {0, 21, 29, 37, -1})
        EXPECT_FALSE(IsValidTextureFormat(format)) << format;
    for (TextureFormat format = 1; format <= 9; ++format)
    {
        EXPECT_TRUE(IsValidTextureFormat(format)) << format;
        EXPECT_FALSE(IsCompressedTextureFormat(format)) << format;
    }
    // Codes 13 and 20 have no name in TexFormat but still count as valid and compressed.
    for (TextureFormat format : {10, 12, 13, 20, 30, 34, 36})
    {
        EXPECT_TRUE(IsValidTextureFormat(format)) << format;
        EXPECT_TRUE(IsCompressedTextureFormat(format)) << format;
        // Compressed formats have no whole number of bytes per pixel, so 0 is the answer and sizes
        // must come from CalculateImageSize.
        EXPECT_EQ(GetBytesFromTextureFormat(format), 0) << format;
    }
}

TEST(TextureFormat, ImageSizeOfOneLevel)
{
    // A 6 x 6 DXT1 image needs 2 x 2 whole blocks, 32 bytes, while 6 x 4 in ETC1 is 12, half a
    // byte per pixel. Format 13 charges 9 x 9 as much as 16 x 16.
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
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::Alpha8), 87381);
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::RGB24), 262143);
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::DXT1), 43704);
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::ETC1RGB), 43704);
    // Larger than DXT1 by 72 because the 4, 2 and 1 pixel levels take 32 bytes each instead of 8.
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::PVRTC4RGB), 43776);
    EXPECT_EQ(FullChainSize(256, 256, TexFormat::PVRTC2RGB), 21952);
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
    // Both sides are changed in place and rounded up, never down: 9 becomes 16 and 5 becomes 8.
    RoundToBlockFormatSize(14, width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(GetBlockFormatBitsPerPixel(19), 32);
    // DXT1 is compressed yet gives 0 here, so this function does not serve every compressed
    // format.
    EXPECT_EQ(GetBlockFormatBitsPerPixel(TexFormat::DXT1), 0);
}
