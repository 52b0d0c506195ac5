#pragma once
// Software decoding of PVRTC (2 and 4 bits per pixel) into RGBA32 pixels (bytes r, g, b, a).
//
// The data is a grid of 8-byte blocks in twiddled (Morton) order, each covering 4 x 4 texels at 4 bpp and 8 x 4 at
// 2 bpp: word 0 the modulation bits, word 1 colour A in its low half and colour B in its high half, bit 0 the
// block's modulation mode. Every pixel blends the colours of the 2 x 2 blocks around it, so a level always holds
// at least 2 x 2 blocks: levels smaller than 8 x 8 (16 x 8 at 2 bpp) are stored, and decoded, at that size and
// the pixels of the level are its top-left corner. Only power-of-two sides can be addressed.

#include <cstddef>
#include <cstdint>

/// Bytes a level takes: the 2 x 2-block minimum above, 8 bytes per block.
size_t GetPVRTCLevelBytes(int width, int height, bool twoBitsPerPixel);

/// Writes the width x height pixels of the level into destination, rows destinationWidth pixels apart. False,
/// with nothing written, when a side is not positive or its stored size is not a power of two, when
/// sourceBytes is below GetPVRTCLevelBytes, or when the destination is smaller than width x height.
bool DecompressPVRTC(int width, int height, bool twoBitsPerPixel, const uint8_t* source, size_t sourceBytes,
                     int destinationWidth, int destinationHeight, uint8_t* destination);
