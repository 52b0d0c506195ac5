#pragma once
// Block-level operations on compressed texture levels that need no decoding: copying a level's blocks into a
// larger level (padding a texture whose sides are not powers of two) and widening DXT1 blocks to the 16-byte blocks
// of DXT3 and DXT5.
//
// Block geometry: the reserved block codes 13 to 20 use their own block sides and bits per pixel (TextureFormat.h);
// every other compressed code is taken as 4 x 4 blocks of 8 bytes (DXT1, ETC1, ATC without alpha) or 16 bytes (the
// rest). The copy is row-major; PVRTC data, stored in its own twiddled order, is never padded by the engine (its
// textures are powers of two), and a row-major copy of it means nothing.

#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstddef>
#include <cstdint>

/// Block width, height and bytes of a compressed code; false for uncompressed and invalid codes.
bool GetCompressedBlockGeometry(TextureFormat format, int& blockWidth, int& blockHeight, int& blockBytes);

/// Bytes of a level of that size counted in whole blocks of GetCompressedBlockGeometry; 0 when the format has none
/// or a side is not positive.
size_t GetCompressedBlockLevelBytes(TextureFormat format, int width, int height);

/// Copies each row of source blocks to the start of the same row of destination blocks. The source holds
/// sourceBytes: stored levels may be shorter than their whole blocks (ETC1 levels whose sides are not multiples of
/// 4), and every byte past sourceBytes reads as zero. With clear set, the rest of each destination row and the
/// rows below the copied ones are zeroed; without it they are left as they were. The destination must hold
/// GetCompressedBlockLevelBytes of its size. False, with nothing written, for a format without blocks, a side that
/// is not positive, or a destination narrower or lower than the source in blocks.
bool CopyCompressedImageToPadded(TextureFormat format, const uint8_t* source, size_t sourceBytes, int sourceWidth,
                                 int sourceHeight, uint8_t* destination, int destinationWidth, int destinationHeight,
                                 bool clear);

/// Writes each 8-byte DXT1 block of a width x height level as 8 bytes of 0xFF (opaque alpha in both DXT3 and DXT5)
/// followed by the block; destination rows of blocks are (destinationWidth + 3) / 4 x 16 bytes apart. The source
/// must hold the level's whole blocks, the destination (destinationWidth + 3) / 4 x 16 bytes per row of blocks.
/// False, with nothing written, when a side is not positive or the destination is narrower than the source.
bool ExpandDXT1ToDXT5Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth);
