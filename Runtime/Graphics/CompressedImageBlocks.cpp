/*
 * Turns pixel sizes of compressed levels into grids of whole blocks and moves blocks between grids
 * without decoding them. Everything rests on one geometry lookup per format; the grid built from
 * it gives the level's byte count and the row strides of both copy routines. The routines check
 * their arguments and compare the two grids before the first write, so a refused call leaves the
 * destination as it was. The caller owns both buffers and must size the destination, whose length
 * is not passed in.
 */
#include "Runtime/Graphics/CompressedImageBlocks.h"

#include <algorithm>
#include <cstring>

namespace
{
    struct BlockGrid
    {
        size_t blocksX;
        size_t blocksY;
        size_t blockBytes;

        size_t RowBytes() const { return blocksX * blockBytes; }
    };

    // On false, `out` is left unset, so callers must not read it. Sides round up: 6 pixels in
    // 4-wide blocks are (6 + 3) / 4 = 2 blocks.
    bool GetBlockGrid(TextureFormat format, int width, int height, BlockGrid& out)
    {
        int blockWidth = 0;
        int blockHeight = 0;
        int blockBytes = 0;
        if (width <= 0 || height <= 0 || !GetCompressedBlockGeometry(format, blockWidth, blockHeight, blockBytes))
            return false;
        // 64-bit sums: a side near the int limit must not wrap.
        out.blocksX = static_cast<size_t>((static_cast<int64_t>(width) + blockWidth - 1) / blockWidth);
        out.blocksY = static_cast<size_t>((static_cast<int64_t>(height) + blockHeight - 1) / blockHeight);
        out.blockBytes = static_cast<size_t>(blockBytes);
        return true;
    }
} // namespace

bool GetCompressedBlockGeometry(TextureFormat format, int& blockWidth, int& blockHeight, int& blockBytes)
{
    // Must come first, because the last lines of this function give a 4 x 4 block to whatever code
    // reaches them.
    if (!IsCompressedTextureFormat(format))
        return false;
    if (const int bitsPerPixel = GetBlockFormatBitsPerPixel(format); bitsPerPixel != 0)
    {
        // A reserved code: rounding 1 x 1 up to whole blocks gives the block's sides.
        blockWidth = 1;
        blockHeight = 1;
        RoundToBlockFormatSize(format, blockWidth, blockHeight);
        // Bits to bytes: an 8 x 8 block at 4 bits per pixel is 8 x 8 x 4 / 8 = 32 bytes.
        blockBytes = blockWidth * blockHeight * bitsPerPixel / 8;
        return true;
    }
    blockWidth = 4;
    blockHeight = 4;
    const bool eightBytes = format == TexFormat::DXT1 || format == TexFormat::ETC1RGB || format == TexFormat::ATCRGB;
    blockBytes = eightBytes ? 8 : 16;
    return true;
}

size_t GetCompressedBlockLevelBytes(TextureFormat format, int width, int height)
{
    BlockGrid grid;
    if (!GetBlockGrid(format, width, height, grid))
        return 0;
    return grid.blocksX * grid.blocksY * grid.blockBytes;
}

bool CopyCompressedImageToPadded(TextureFormat format, const uint8_t* source, size_t sourceBytes, int sourceWidth,
                                 int sourceHeight, uint8_t* destination, int destinationWidth, int destinationHeight,
                                 bool clear)
{
    BlockGrid from;
    BlockGrid to;
    if (destination == nullptr || !GetBlockGrid(format, sourceWidth, sourceHeight, from) ||
        !GetBlockGrid(format, destinationWidth, destinationHeight, to))
        return false;
    // Compared in blocks, not pixels: a 6-wide level fits a 5-wide destination when both take two
    // 4-wide blocks.
    if (to.blocksX < from.blocksX || to.blocksY < from.blocksY)
        return false;
    // A null source counts as an empty level, so its blocks are written as zeros and the call
    // still succeeds.
    if (source == nullptr)
        sourceBytes = 0;

    const size_t sourceRowBytes = from.RowBytes();
    const size_t destinationRowBytes = to.RowBytes();
    for (size_t row = 0; row < from.blocksY; ++row)
    {
        uint8_t* out = destination + row * destinationRowBytes;
        // Bounded by what the level holds; the bytes it lacks are zero.
        const size_t offset = row * sourceRowBytes;
        // The offset is tested first because the unsigned subtraction would wrap once a row starts
        // past the stored bytes. With 12 bytes stored for a 16-byte row, 12 are copied and 4
        // zeroed.
        const size_t available = offset < sourceBytes ? std::min(sourceRowBytes, sourceBytes - offset) : 0;
        if (available > 0)
            std::memcpy(out, source + offset, available);
        std::memset(out + available, 0, sourceRowBytes - available);
        if (clear)
            std::memset(out + sourceRowBytes, 0, destinationRowBytes - sourceRowBytes);
    }
    if (clear)
    {
        for (size_t row = from.blocksY; row < to.blocksY; ++row)
            std::memset(destination + row * destinationRowBytes, 0, destinationRowBytes);
    }
    return true;
}

bool ExpandDXT1ToDXT5Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth)
{
    BlockGrid from;
    BlockGrid to;
    // Both grids use the same height and both formats have 4-high blocks, so only the widths need
    // comparing.
    if (source == nullptr || destination == nullptr || !GetBlockGrid(TexFormat::DXT1, width, height, from) ||
        !GetBlockGrid(TexFormat::DXT5, destinationWidth, height, to) || to.blocksX < from.blocksX)
        return false;
    const size_t destinationRowBytes = to.RowBytes();
    const uint8_t* block = source;
    for (size_t row = 0; row < from.blocksY; ++row)
    {
        uint8_t* out = destination + row * destinationRowBytes;
        // `block` runs on across rows because source rows are packed, while `out` restarts at each
        // row's stride. Destination blocks beyond the source width are not touched.
        for (size_t x = 0; x < from.blocksX; ++x, block += 8, out += 16)
        {
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, block, 8);
        }
    }
    return true;
}
