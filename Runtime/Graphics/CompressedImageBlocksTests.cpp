#include "Runtime/Graphics/CompressedImageBlocks.h"

#include "Runtime/Graphics/TextureDecompression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    std::vector<uint8_t> Numbered(size_t bytes, uint8_t first)
    {
        std::vector<uint8_t> out(bytes);
        for (size_t i = 0; i < bytes; ++i)
            out[i] = static_cast<uint8_t>(first + i);
        return out;
    }

    // A DXT1 block in its four-colour mode (colour 0 above colour 1), so every pixel is opaque in DXT1 too.
    std::vector<uint8_t> FourColourDXT1Block(uint16_t colour0, uint16_t colour1, uint32_t indices)
    {
        std::vector<uint8_t> block(8);
        std::memcpy(block.data(), &colour0, 2);
        std::memcpy(block.data() + 2, &colour1, 2);
        std::memcpy(block.data() + 4, &indices, 4);
        return block;
    }
} // namespace

TEST(CompressedImageBlocks, BlockGeometryOfEachKindOfCode)
{
    struct GeometryCase
    {
        TextureFormat format;
        int width, height, bytes;
    };
    const GeometryCase cases[] = {
        {TexFormat::DXT1, 4, 4, 8},
        {TexFormat::ETC1RGB, 4, 4, 8},
        {TexFormat::ATCRGB, 4, 4, 8},
        {TexFormat::DXT5, 4, 4, 16},
        {TexFormat::ATCRGBA, 4, 4, 16},
        {13, 8, 8, 32},
        {14, 8, 4, 32},
        {19, 4, 4, 64},
    };
    for (const GeometryCase& c : cases)
    {
        int width = 0;
        int height = 0;
        int bytes = 0;
        ASSERT_TRUE(GetCompressedBlockGeometry(c.format, width, height, bytes)) << c.format;
        EXPECT_EQ(width, c.width) << c.format;
        EXPECT_EQ(height, c.height) << c.format;
        EXPECT_EQ(bytes, c.bytes) << c.format;
    }
    int width = 0;
    int height = 0;
    int bytes = 0;
    EXPECT_FALSE(GetCompressedBlockGeometry(TexFormat::RGBA32, width, height, bytes));
    EXPECT_FALSE(GetCompressedBlockGeometry(25, width, height, bytes));
}

TEST(CompressedImageBlocks, CopyToPaddedCopiesRowsOfBlocksAndClearsTheRest)
{
    // 6 x 6 DXT1 is 2 x 2 blocks of 8 bytes; 8 x 8 holds exactly as many, so the copy is the whole level.
    const std::vector<uint8_t> source = Numbered(32, 1);
    std::vector<uint8_t> same(32, 0xEE);
    ASSERT_TRUE(
        CopyCompressedImageToPadded(TexFormat::DXT1, source.data(), source.size(), 6, 6, same.data(), 8, 8, true));
    EXPECT_EQ(same, source);

    // Into 16 x 12 (4 x 3 blocks, rows of 32 bytes): each source row of 16 bytes at the start of its row.
    std::vector<uint8_t> cleared(96, 0xEE);
    ASSERT_TRUE(
        CopyCompressedImageToPadded(TexFormat::DXT1, source.data(), source.size(), 6, 6, cleared.data(), 16, 12, true));
    std::vector<uint8_t> expected(96, 0);
    std::memcpy(expected.data(), source.data(), 16);
    std::memcpy(expected.data() + 32, source.data() + 16, 16);
    EXPECT_EQ(cleared, expected) << "with clear, the rest of each row and the rows below are zero";

    std::vector<uint8_t> kept(96, 0xEE);
    ASSERT_TRUE(
        CopyCompressedImageToPadded(TexFormat::DXT1, source.data(), source.size(), 6, 6, kept.data(), 16, 12, false));
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const bool copied = i < 16 || (i >= 32 && i < 48);
        EXPECT_EQ(kept[i], copied ? expected[i] : 0xEE) << "byte " << i;
    }

    // Code 13 has 8 x 8 blocks of 32 bytes: one block of 8 x 8 lands at the start of a 16 x 16 level's first row.
    const std::vector<uint8_t> reserved = Numbered(32, 100);
    std::vector<uint8_t> padded(128, 0xEE);
    ASSERT_TRUE(CopyCompressedImageToPadded(13, reserved.data(), reserved.size(), 8, 8, padded.data(), 16, 16, true));
    std::vector<uint8_t> reservedExpected(128, 0);
    std::memcpy(reservedExpected.data(), reserved.data(), 32);
    EXPECT_EQ(padded, reservedExpected);
}

TEST(CompressedImageBlocks, CopyToPaddedReadsNoFurtherThanTheStoredLevel)
{
    // A 6 x 4 ETC1 level is stored in 12 bytes, short of its two blocks: the missing 4 bytes read as zero. The
    // source vector is exactly 12 bytes, so a read past it fails under the address sanitizer.
    const std::vector<uint8_t> stored = Numbered(12, 1);
    std::vector<uint8_t> destination(32, 0xEE);
    ASSERT_TRUE(CopyCompressedImageToPadded(TexFormat::ETC1RGB, stored.data(), stored.size(), 6, 4, destination.data(),
                                            16, 4, true));
    std::vector<uint8_t> expected(32, 0);
    std::memcpy(expected.data(), stored.data(), 12);
    EXPECT_EQ(destination, expected);

    // The padded copy the decoders take goes the same way.
    std::vector<uint8_t> padding;
    size_t bytes = 0;
    const uint8_t* whole = PadCompressedLevel(TexFormat::ETC1RGB, 6, 4, stored.data(), stored.size(), padding, bytes);
    ASSERT_EQ(bytes, 16u);
    EXPECT_EQ(std::vector<uint8_t>(whole, whole + 16), std::vector<uint8_t>(expected.begin(), expected.begin() + 16));
}

TEST(CompressedImageBlocks, CopyToPaddedRefusesWithoutWriting)
{
    const std::vector<uint8_t> source = Numbered(128, 1);
    struct RefusalCase
    {
        const char* name;
        TextureFormat format;
        int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    };
    const RefusalCase cases[] = {
        {"narrower in blocks", TexFormat::DXT5, 8, 8, 4, 8}, {"lower in blocks", TexFormat::DXT1, 8, 8, 8, 4},
        {"reserved code narrower", 13, 16, 8, 8, 8},         {"uncompressed format", TexFormat::RGBA32, 4, 4, 4, 4},
        {"empty source", TexFormat::DXT1, 0, 4, 4, 4},       {"empty destination", TexFormat::DXT1, 4, 4, 4, -4},
    };
    for (const RefusalCase& c : cases)
    {
        std::vector<uint8_t> destination(128, 0xEE);
        EXPECT_FALSE(CopyCompressedImageToPadded(c.format, source.data(), source.size(), c.sourceWidth, c.sourceHeight,
                                                 destination.data(), c.destinationWidth, c.destinationHeight, true))
            << c.name;
        EXPECT_EQ(destination, std::vector<uint8_t>(128, 0xEE)) << c.name << ": nothing written";
    }
}

TEST(CompressedImageBlocks, ExpandDXT1ToDXT5WritesOpaqueAlphaBeforeEachBlock)
{
    // An 8 x 8 level (2 x 2 blocks) into a destination 12 wide: rows of 3 blocks, 48 bytes apart.
    std::vector<uint8_t> dxt1;
    const uint16_t colours[4][2] = {{0xF800, 0x001F}, {0x07E0, 0x0000}, {0xFFFF, 0x8410}, {0x001F, 0x0010}};
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<uint8_t> block = FourColourDXT1Block(colours[i][0], colours[i][1], 0x1B1B1B1Bu * (i + 1));
        dxt1.insert(dxt1.end(), block.begin(), block.end());
    }
    std::vector<uint8_t> dxt5(2 * 48, 0xEE);
    ASSERT_TRUE(ExpandDXT1ToDXT5Blocks(dxt1.data(), 8, 8, dxt5.data(), 12));
    for (int row = 0; row < 2; ++row)
    {
        for (int x = 0; x < 2; ++x)
        {
            const uint8_t* out = dxt5.data() + row * 48 + x * 16;
            EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(8, 0xFF));
            EXPECT_EQ(std::vector<uint8_t>(out + 8, out + 16),
                      std::vector<uint8_t>(dxt1.begin() + (row * 2 + x) * 8, dxt1.begin() + (row * 2 + x + 1) * 8));
        }
        const uint8_t* spare = dxt5.data() + row * 48 + 32;
        EXPECT_EQ(std::vector<uint8_t>(spare, spare + 16), std::vector<uint8_t>(16, 0xEE))
            << "the third block of row " << row << " is not the level's";
    }

    // Decoded, the 16-byte blocks show the DXT1 colours, fully opaque. Repack the 8 x 8 part to read it as a level.
    std::vector<uint8_t> level;
    for (int row = 0; row < 2; ++row)
        level.insert(level.end(), dxt5.begin() + row * 48, dxt5.begin() + row * 48 + 32);
    std::vector<uint8_t> fromDXT1(8 * 8 * 4);
    std::vector<uint8_t> fromDXT5(8 * 8 * 4);
    ASSERT_TRUE(DecompressTextureLevel(TexFormat::DXT1, 8, 8, dxt1.data(), dxt1.size(), 8, 8, fromDXT1.data()));
    ASSERT_TRUE(DecompressTextureLevel(TexFormat::DXT5, 8, 8, level.data(), level.size(), 8, 8, fromDXT5.data()));
    for (size_t i = 0; i < fromDXT5.size(); i += 4)
    {
        EXPECT_EQ(fromDXT5[i + 3], 255) << "pixel " << i / 4;
        EXPECT_EQ(std::vector<uint8_t>(fromDXT5.begin() + i, fromDXT5.begin() + i + 3),
                  std::vector<uint8_t>(fromDXT1.begin() + i, fromDXT1.begin() + i + 3))
            << "pixel " << i / 4;
    }

    std::vector<uint8_t> narrow(32, 0xEE);
    EXPECT_FALSE(ExpandDXT1ToDXT5Blocks(dxt1.data(), 8, 8, narrow.data(), 4)) << "narrower than the level";
    EXPECT_EQ(narrow, std::vector<uint8_t>(32, 0xEE));
}
