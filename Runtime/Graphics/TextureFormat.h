#pragma once
// Pixel-format codes of textures and render textures. The codes are stored in asset files and passed to the
// graphics device, so their numbers never change. The size rules and conversions live with the texture code.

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
