#pragma once
// The one harness behind the software decoders' fuzzers. An input is
//   byte 0      which of the decoder's formats
//   bytes 1, 2  width - 1, little-endian, taken below 128 (small levels keep the runs fast)
//   bytes 3, 4  height - 1, the same
//   byte 5      destination slack: low nibble - 4 added to the width, high nibble - 4 to the height
//   the rest    the level's block bytes, exactly as many as the input holds
// The destination is exactly as large as its size says, so any write past it, or any read past the blocks, is
// caught by the address sanitizer. A refused call must leave the destination as it was; an accepted one must have
// had the sizes the contract asks for.

#include "Runtime/Graphics/TextureDecompression.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline int FuzzTextureDecompression(const TextureFormat* formats, int formatCount, const uint8_t* data, size_t size)
{
    constexpr size_t kHeaderBytes = 6;
    if (size < kHeaderBytes)
        return 0;
    const TextureFormat format = formats[data[0] % formatCount];
    const int width = 1 + ((data[1] | data[2] << 8) % 128);
    const int height = 1 + ((data[3] | data[4] << 8) % 128);
    int neededWidth = 0;
    int neededHeight = 0;
    GetDecompressionDestinationSize(format, width, height, neededWidth, neededHeight);
    const int destinationWidth = neededWidth + (data[5] & 0x0F) - 4;
    const int destinationHeight = neededHeight + (data[5] >> 4) - 4;
    if (destinationWidth <= 0 || destinationHeight <= 0)
        return 0;

    // The blocks get a buffer of their own, exactly their length.
    const std::vector<uint8_t> source(data + kHeaderBytes, data + size);
    std::vector<uint8_t> destination(static_cast<size_t>(destinationWidth) * destinationHeight * 4, 0xA5);
    const bool decoded = DecompressTextureLevel(format, width, height, source.data(), source.size(), destinationWidth,
                                                destinationHeight, destination.data());
    if (decoded)
    {
        if (destinationWidth < neededWidth || destinationHeight < neededHeight ||
            source.size() < GetCompressedLevelBytes(format, width, height))
            __builtin_trap();
        return 0;
    }
    // Every byte as it was: the first, and each equal to the next (one library compare, not a checked loop).
    if (destination[0] != 0xA5 || std::memcmp(destination.data(), destination.data() + 1, destination.size() - 1) != 0)
        __builtin_trap();
    return 0;
}
