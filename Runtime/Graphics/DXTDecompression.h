#pragma once
// Software decoding of S3TC DXT1, DXT3 and DXT5 blocks into RGBA32 pixels (bytes r, g, b, a). The graphics devices
// use it for hardware without the formats, and pixel reads of DXT textures use the same decoder.

#include <cstddef>
#include <cstdint>

constexpr int kDXT1BlockBytes = 8;
constexpr int kDXT5BlockBytes = 16;

/// Each decodes one 4 x 4 block into rgba; rowBytes is the distance between two output rows.
/// DXT1: the 8-byte colour block; a block whose first colour is not above the second has three colours and black.
/// DXT1 textures are sampled as RGB (the devices upload them so), so every decoded pixel is opaque.
void DecodeDXT1Block(const uint8_t* block, uint8_t* rgba, size_t rowBytes);
/// DXT3: 8 bytes of explicit 4-bit alpha, then a colour block that always has four colours.
void DecodeDXT3Block(const uint8_t* block, uint8_t* rgba, size_t rowBytes);
/// DXT5: two alpha end points with 3-bit indices, then a colour block that always has four colours.
void DecodeDXT5Block(const uint8_t* block, uint8_t* rgba, size_t rowBytes);

/// The colour half shared by every 4 x 4 block format of this family: the 8-byte block at `block` is decoded into
/// the colour bytes of rgba. Without alwaysFourColors (DXT1) alpha is written too, always 255; otherwise it is
/// left to the alpha half.
void DecodeDXTColorBlock(const uint8_t* block, uint8_t* rgba, size_t rowBytes, bool alwaysFourColors);
/// The alpha half of DXT5 (and of interpolated-alpha ATC): writes only the alpha bytes of rgba.
void DecodeDXT5AlphaBlock(const uint8_t* block, uint8_t* rgba, size_t rowBytes);

/// Writes the colour bytes of a 4 x 4 block: pixel (x, y) takes palette entry (indices >> 2 (x + 4 y)) & 3.
void WriteIndexedColors(const int palette[4][3], uint32_t indices, uint8_t* rgba, size_t rowBytes);
