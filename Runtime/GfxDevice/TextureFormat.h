#pragma once
// Pixel-format codes of textures and render textures. The codes are stored in asset files and passed to the
// graphics device, so their numbers never change. The size rules of one image level live here too; conversions
// belong to the image layer (Image.h) and the software decoders (TextureDecompression.h).

// Texture sides round up with NextPowerOfTwo.
#include "Runtime/Math/PowerOfTwo.h"

#include <cstdint>

/// A 32-bit signed code wherever it is stored or passed; valid codes are 1 to 20 and 30 to 36.
using TextureFormat = int32_t;

namespace TexFormat
{
    enum : TextureFormat
    {
        Alpha8 = 1,
        ARGB16 = 2,
        RGB24 = 3,
        RGBA32 = 4,
        ARGB32 = 5,
        Float128 = 6,
        RGB16 = 7,
        RGB24Alias = 8,
        Alpha16 = 9,
        DXT1 = 10,
        DXT3 = 11,
        DXT5 = 12,
        PVRTC2RGB = 30,
        PVRTC2RGBA = 31,
        PVRTC4RGB = 32,
        PVRTC4RGBA = 33,
        ETC1RGB = 34,
        ATCRGB = 35,
        ATCRGBA = 36,
    };
    /// One past the highest code: the size of per-format tables.
    constexpr int kCount = 37;
} // namespace TexFormat

/// Codes 1 to 20 and 30 to 36.
bool IsValidTextureFormat(TextureFormat format);
/// Codes 10 to 20 and 30 to 36.
bool IsCompressedTextureFormat(TextureFormat format);
/// Bytes per pixel of an uncompressed code; 0 for compressed and invalid codes.
int GetBytesFromTextureFormat(TextureFormat format);
/// width x bytes per pixel.
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
/// Bytes of one image level of that size as it is stored. Compressed codes count their blocks; ETC1 levels whose
/// sides are not multiples of 4 are stored shorter than their whole blocks (a 6 x 4 level takes 12 bytes).
int64_t CalculateImageSize(int width, int height, TextureFormat format);
/// The least width and height the software decoders work on: 4 for DXT, ETC1 and ATC, 16 for PVRTC 2 bpp, 8 for
/// PVRTC 4 bpp, 1 otherwise.
int GetDecompressionBlockSize(TextureFormat format);
/// Raises width and height to whole blocks of a reserved block code (13 to 20); other codes keep them.
void RoundToBlockFormatSize(TextureFormat format, int& width, int& height);
/// Bits per pixel of a reserved block code; 0 for other codes.
int GetBlockFormatBitsPerPixel(TextureFormat format);

/// Levels of a full chain down to 1 x 1 x 1: one more than the highest set bit of the largest side; at least 1.
int CalculateMipMapCount(int width, int height, int depth);
/// Bytes before mip `level` inside one image: the sizes of levels 0 to level - 1, where level i is
/// max(width >> i, 1) x max(height >> i, 1). 0 for level 0 and for a width or height of 0.
int64_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
/// Bytes of one image with its full chain.
int64_t CalculateImageMipMapSize(int width, int height, TextureFormat format);

/// Render-texture colour formats 0 to 6; 7 stands for the device's default format.
using RenderTextureFormat = int32_t;

namespace RenderTexFormat
{
    enum : RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7,
    };
    constexpr int kCount = 8;
} // namespace RenderTexFormat

/// Formats 1 and 3 hold depth only.
inline bool IsDepthRenderTextureFormat(RenderTextureFormat format)
{
    return format == 1 || format == 3;
}
