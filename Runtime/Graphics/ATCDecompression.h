#pragma once
// Software decoding of ATC blocks into RGBA32 pixels (bytes r, g, b, a). No OpenGL ES context here samples ATC,
// so the devices always decode it.
//
// A colour block is 8 bytes: colour 0 as a little-endian word (bit 15 the block's method, then 5-5-5 RGB),
// colour 1 as 5-6-5 RGB, then 2-bit indices, pixel x + 4 y at bits 2 (x + 4 y). Method 0 spans colour 0 to
// colour 1 in thirds; method 1 gives black, colour 0 minus a quarter of colour 1, colour 0 and colour 1.
// RGBA blocks lead with 8 bytes of interpolated alpha laid out as in DXT5.

#include <cstddef>
#include <cstdint>

constexpr int kATCRGBBlockBytes = 8;
constexpr int kATCRGBABlockBytes = 16;

/// One 4 x 4 block into rgba; rowBytes is the distance between two output rows. RGB blocks are opaque.
void DecodeATCRGBBlock(const uint8_t* block, uint8_t* rgba, size_t rowBytes);
void DecodeATCRGBABlock(const uint8_t* block, uint8_t* rgba, size_t rowBytes);
