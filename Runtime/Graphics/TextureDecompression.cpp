/*
 * Decodes one compressed level along one of two paths: formats made of independent 4 x 4 blocks
 * share a row-major loop around a per-block function, while PVRTC levels go whole to
 * DecompressPVRTC. The size queries and the decoding consult the same format lookup, so they agree
 * on what is supported. A caller sizes its destination first, pads data that may be short, then
 * decodes. Nothing is kept between calls; the padding buffer belongs to the caller.
 */
#include "Runtime/Graphics/TextureDecompression.h"

#include "Runtime/Graphics/ATCDecompression.h"
#include "Runtime/Graphics/CompressedImageBlocks.h"
#include "Runtime/Graphics/DXTDecompression.h"
#include "Runtime/Graphics/ETCDecompression.h"
#include "Runtime/Graphics/PVRTCDecompression.h"

#include <algorithm>
#include <cstring>

namespace
{
    using BlockDecoder = void (*)(const uint8_t* block, uint8_t* rgba, size_t rowBytes);

    struct BlockFormat
    {
        BlockDecoder decoder;
        // Sets both the step through the source and the least source size, so it must match what
        // the decoder reads.
        int blockBytes;
    };

    // On false, out is left unset, so callers must test the result before using it.
    bool FindBlockFormat(TextureFormat format, BlockFormat& out)
    {
        switch (format)
        {
            case TexFormat::DXT1:
                out = {DecodeDXT1Block, kDXT1BlockBytes};
                return true;
            case TexFormat::DXT3:
                // A DXT3 block is 16 bytes like a DXT5 one, 8 of alpha and 8 of colour, so they
                // share the constant.
                out = {DecodeDXT3Block, kDXT5BlockBytes};
                return true;
            case TexFormat::DXT5:
                out = {DecodeDXT5Block, kDXT5BlockBytes};
                return true;
            case TexFormat::ETC1RGB:
                out = {DecodeETC1Block, kETC1BlockBytes};
                return true;
            case TexFormat::ATCRGB:
                out = {DecodeATCRGBBlock, kATCRGBBlockBytes};
                return true;
            case TexFormat::ATCRGBA:
                out = {DecodeATCRGBABlock, kATCRGBABlockBytes};
                return true;
            default:
                return false;
        }
    }

    // Relies on the four PVRTC values being contiguous: a format numbered between them would be
    // sent to the PVRTC decoder.
    bool IsPVRTC(TextureFormat format)
    {
        return format >= TexFormat::PVRTC2RGB && format <= TexFormat::PVRTC4RGBA;
    }

    bool IsTwoBitsPerPixel(TextureFormat format)
    {
        return format == TexFormat::PVRTC2RGB || format == TexFormat::PVRTC2RGBA;
    }

    // Sides are capped so that every product below fits comfortably in 64 bits.
    constexpr int kMaxSide = 1 << 16;

    // Both size checks come before the first write, which is what keeps a refused destination
    // unchanged. The sides must already have passed IsUsableLevel.
    bool DecompressBlocks(const BlockFormat& format, int width, int height, const uint8_t* source, size_t sourceBytes,
                          int destinationWidth, int destinationHeight, uint8_t* destination)
    {
        // Rounds up, so a partly covered block counts: 6 gives 9 / 4 = 2, and 8 gives 11 / 4 = 2.
        const int blocksX = (width + 3) / 4;
        const int blocksY = (height + 3) / 4;
        // The division drops a trailing partial block: a 6 x 6 DXT1 level needs 4 blocks, and 31
        // bytes hold only 31 / 8 = 3.
        if (sourceBytes / static_cast<size_t>(format.blockBytes) < static_cast<size_t>(blocksX) * blocksY)
            return false;
        if (destinationWidth < blocksX * 4 || destinationHeight < blocksY * 4)
            return false;

        // The stride follows the destination, not the level, so extra columns in a wider
        // destination are skipped.
        const size_t rowBytes = static_cast<size_t>(destinationWidth) * 4;
        const uint8_t* block = source;
        for (int by = 0; by < blocksY; ++by)
        {
            uint8_t* row = destination + static_cast<size_t>(by) * 4 * rowBytes;
            // The source pointer runs on across rows because blocks are stored without gaps; 16 is
            // the bytes of four RGBA pixels.
            for (int bx = 0; bx < blocksX; ++bx, block += format.blockBytes)
                format.decoder(block, row + static_cast<size_t>(bx) * 16, rowBytes);
        }
        return true;
    }

    // Destination sides get only an upper bound here. For block formats DecompressBlocks turns
    // away zero and negative ones, since it asks for at least 4.
    bool IsUsableLevel(int width, int height, const uint8_t* source, int destinationWidth, int destinationHeight,
                       const uint8_t* destination)
    {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && source != nullptr &&
               destination != nullptr && destinationWidth <= kMaxSide && destinationHeight <= kMaxSide;
    }
} // namespace

bool CanDecompressTextureFormat(TextureFormat format)
{
    BlockFormat block;
    return IsPVRTC(format) || FindBlockFormat(format, block);
}

void GetDecompressionDestinationSize(TextureFormat format, int width, int height, int& outWidth, int& outHeight)
{
    outWidth = 0;
    outHeight = 0;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !CanDecompressTextureFormat(format))
        return;
    if (IsPVRTC(format))
    {
        outWidth = width;
        outHeight = height;
        return;
    }
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 6 becomes 9, then 8.
    outWidth = (width + 3) & ~3;
    outHeight = (height + 3) & ~3;
}

size_t GetCompressedLevelBytes(TextureFormat format, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return 0;
    if (IsPVRTC(format))
        return GetPVRTCLevelBytes(width, height, IsTwoBitsPerPixel(format));
    BlockFormat block;
    if (!FindBlockFormat(format, block))
        return 0;
    // The factors are widened before multiplying, because 65536 x 65536 with 16-byte blocks is
    // 2^32 bytes, more than an int holds.
    return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) * block.blockBytes;
}

bool DecompressTextureLevel(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceBytes,
                            int destinationWidth, int destinationHeight, uint8_t* destination)
{
    if (!IsUsableLevel(width, height, source, destinationWidth, destinationHeight, destination))
        return false;
    // Must precede the block lookup, which does not know the PVRTC formats and would refuse them.
    if (IsPVRTC(format))
    {
        return DecompressPVRTC(width, height, IsTwoBitsPerPixel(format), source, sourceBytes, destinationWidth,
                               destinationHeight, destination);
    }
    BlockFormat block;
    if (!FindBlockFormat(format, block))
        return false;
    return DecompressBlocks(block, width, height, source, sourceBytes, destinationWidth, destinationHeight,
                            destination);
}

bool DecompressPVRTCOrETC(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceBytes,
                          int destinationWidth, int destinationHeight, uint8_t* destination)
{
    if (!IsPVRTC(format) && format != TexFormat::ETC1RGB)
        return false;
    return DecompressTextureLevel(format, width, height, source, sourceBytes, destinationWidth, destinationHeight,
                                  destination);
}

// The result points into source or padding, so it lasts only as long as that buffer, and a later
// resize of padding can invalidate it.
const uint8_t* PadCompressedLevel(TextureFormat format, int width, int height, const uint8_t* source,
                                  size_t storedBytes, std::vector<uint8_t>& padding, size_t& outBytes)
{
    const size_t wholeBytes = GetCompressedLevelBytes(format, width, height);
    if (storedBytes >= wholeBytes)
    {
        outBytes = storedBytes;
        return source;
    }
    // The buffer only grows, so one can serve many levels; its size may then exceed the level, and
    // outBytes is the length to use.
    if (padding.size() < wholeBytes)
        padding.resize(wholeBytes);
    outBytes = wholeBytes;
    if (!IsPVRTC(format))
    {
        // A block copy into a level of the same size: whole rows of blocks, the bytes the level lacks zero.
        CopyCompressedImageToPadded(format, source, storedBytes, width, height, padding.data(), width, height, true);
        return padding.data();
    }
    // PVRTC blocks are twiddled, not row-major: the level is one run of bytes, extended with zeros.
    if (storedBytes > 0)
        std::memcpy(padding.data(), source, storedBytes);
    // Needed even after a resize, since a reused buffer can still hold an earlier level's bytes.
    std::memset(padding.data() + storedBytes, 0, wholeBytes - storedBytes);
    return padding.data();
}
