/*
 * Computes the storage size of texture levels and mip chains from a format code.
 * CalculateImageSize is the centre: it picks a rule by code, using block counts, clamped sides,
 * the reserved block table or plain bytes per pixel, and the mip functions add up its results
 * level by level. Byte sizes are 64-bit, since a large chain exceeds 32 bits. The functions keep
 * no state, and codes outside the valid ranges come out with a size of 0.
 */
#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>

namespace
{
    // Block sides in pixels and the storage density; an 8 x 8 block at 4 bits per pixel takes 32
    // bytes.
    struct ReservedBlockFormat
    {
        int width;
        int height;
        int bitsPerPixel;
    };

    // Codes 13 to 20: valid codes with size rules only; nothing creates or decodes them.
    constexpr ReservedBlockFormat s_ReservedBlockFormats[8] = {
        {8, 8, 4}, {8, 4, 8}, {8, 4, 8}, {4, 4, 16}, {4, 4, 16}, {4, 4, 16}, {4, 4, 32}, {8, 8, 4},
    };

    // Code 13 maps to entry 0 and code 20 to entry 7. Null means "not a reserved code", and the
    // callers use it as that test.
    const ReservedBlockFormat* FindReservedBlockFormat(TextureFormat format)
    {
        return format >= 13 && format <= 20 ? &s_ReservedBlockFormats[format - 13] : nullptr;
    }

    // The mask works only for a block that is a power of two, as the 4s and 8s of the table are.
    // With block 8, 9 gives (9 + 7) & ~7 = 16, and 8 stays 8.
    int64_t RoundUp(int64_t value, int64_t block)
    {
        return (value + block - 1) & ~(block - 1);
    }
} // namespace

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 20) || (format >= 30 && format <= 36);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= 10 && format <= 20) || (format >= 30 && format <= 36);
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case TexFormat::Alpha8:
            return 1;
        case TexFormat::ARGB16:
        case TexFormat::RGB16:
        case TexFormat::Alpha16:
            return 2;
        case TexFormat::RGB24:
        case TexFormat::RGB24Alias:
            return 3;
        case TexFormat::RGBA32:
        case TexFormat::ARGB32:
            return 4;
        case TexFormat::Float128:
            return 16;
        default:
            // Callers rely on this 0: it makes the row size of compressed and invalid codes 0 as
            // well.
            return 0;
    }
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return width * GetBytesFromTextureFormat(format);
}

int64_t CalculateImageSize(int width, int height, TextureFormat format)
{
    // Widened before any multiplication, so that the products below are computed in 64 bits.
    const int64_t w = width;
    const int64_t h = height;
    // Partial blocks count as whole ones: 6 x 6 gives 2 x 2 = 4 blocks, 32 bytes in DXT1.
    const int64_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
        case TexFormat::DXT1:
        case TexFormat::ATCRGB:
            return blocks * 8;
        case TexFormat::DXT3:
        case TexFormat::DXT5:
        case TexFormat::ATCRGBA:
            return blocks * 16;
        case TexFormat::PVRTC4RGB:
        case TexFormat::PVRTC4RGBA:
            // Small sides are raised to the minimum, not rounded to a multiple: 1 x 1 counts as 8
            // x 8, so 256 bits or 32 bytes. The + 7 rounds a partial byte up.
            return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8;
        case TexFormat::PVRTC2RGB:
        case TexFormat::PVRTC2RGBA:
            return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8;
        case TexFormat::ETC1RGB:
            // The stored layout: for sides that are not multiples of 4 this is less than the whole blocks.
            return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8;
        default:
            break;
    }
    // Must come before the fallback, which would give 0 for these codes. For code 13, 9 x 9 rounds
    // to 16 x 16, and 256 x 4 bits make 128 bytes.
    if (const ReservedBlockFormat* reserved = FindReservedBlockFormat(format))
        return (RoundUp(w, reserved->width) * RoundUp(h, reserved->height) * reserved->bitsPerPixel) >> 3;
    return static_cast<int64_t>(GetBytesFromTextureFormat(format)) * w * h;
}

int GetDecompressionBlockSize(TextureFormat format)
{
    switch (format)
    {
        case TexFormat::DXT1:
        case TexFormat::DXT3:
        case TexFormat::DXT5:
        case TexFormat::ETC1RGB:
        case TexFormat::ATCRGB:
        case TexFormat::ATCRGBA:
            return 4;
        case TexFormat::PVRTC2RGB:
        case TexFormat::PVRTC2RGBA:
            return 16;
        case TexFormat::PVRTC4RGB:
        case TexFormat::PVRTC4RGBA:
            return 8;
        // Includes the reserved codes 13 to 20, whose block sides come from RoundToBlockFormatSize
        // instead.
        default:
            return 1;
    }
}

void RoundToBlockFormatSize(TextureFormat format, int& width, int& height)
{
    if (const ReservedBlockFormat* reserved = FindReservedBlockFormat(format))
    {
        width = static_cast<int>(RoundUp(width, reserved->width));
        height = static_cast<int>(RoundUp(height, reserved->height));
    }
}

int GetBlockFormatBitsPerPixel(TextureFormat format)
{
    const ReservedBlockFormat* reserved = FindReservedBlockFormat(format);
    return reserved != nullptr ? reserved->bitsPerPixel : 0;
}

int CalculateMipMapCount(int width, int height, int depth)
{
    // Negative sides count as their bit patterns would; the callers never pass them.
    const int highest = std::max({HighestBit(static_cast<uint32_t>(width)), HighestBit(static_cast<uint32_t>(height)),
                                  HighestBit(static_cast<uint32_t>(depth))});
    // The outer max keeps at least one level even when every side is 0.
    return std::max(highest + 1, 1);
}

int64_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    // Without this, the max(..., 1) below would count a side of 0 as 1 and give the empty image a
    // size.
    if (width == 0 || height == 0)
        return 0;
    int64_t offset = 0;
    for (int i = 0; i < level; ++i)
    {
        // Shifting a 32-bit int by 32 or more is undefined, so deep levels all use 31, which
        // already brings any positive side to 0 and then to 1.
        const int shift = std::min(i, 31);
        const int levelWidth = std::max(width >> shift, 1);
        const int levelHeight = std::max(height >> shift, 1);
        if (levelWidth == 1 && levelHeight == 1)
        {
            // Every level from here on is 1 x 1: count the rest at once rather than one by one.
            return offset + static_cast<int64_t>(level - i) * CalculateImageSize(1, 1, format);
        }
        offset += CalculateImageSize(levelWidth, levelHeight, format);
    }
    return offset;
}

int64_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    // The offset of the level just past the last one is the sum of all levels. Depth 1 keeps the
    // count to what width and height need.
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount(width, height, 1));
}
