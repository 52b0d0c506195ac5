#pragma once
// What both OpenGL ES devices do around reading pixels back into an image: the rectangle clipped to the part that
// exists in both the source target and the destination image, and RGBA pixels stored in the image's format.

#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

struct GLESReadbackRect
{
    int left = 0;
    int bottom = 0;
    int width = 0;
    int height = 0;
    int destX = 0;
    int destY = 0;
};

/// Source pixel (left + i, bottom + j) lands on image pixel (destX + i, destY + j); keeps the part where both
/// exist. Without a known target size only the image limits the rectangle. False when nothing is left.
inline bool ClipGLESReadback(GLESReadbackRect& rect, bool knowsTarget, int targetWidth, int targetHeight,
                             int imageWidth, int imageHeight)
{
    // Moves the near edge inside [0, limit) on one axis, shifting the other end with it.
    auto clipLow = [](int& position, int& other, int& size)
    {
        if (position < 0)
        {
            other -= position;
            size += position;
            position = 0;
        }
    };
    clipLow(rect.left, rect.destX, rect.width);
    clipLow(rect.bottom, rect.destY, rect.height);
    clipLow(rect.destX, rect.left, rect.width);
    clipLow(rect.destY, rect.bottom, rect.height);
    if (knowsTarget)
    {
        rect.width = static_cast<int>(std::min<int64_t>(rect.width, static_cast<int64_t>(targetWidth) - rect.left));
        rect.height =
            static_cast<int>(std::min<int64_t>(rect.height, static_cast<int64_t>(targetHeight) - rect.bottom));
    }
    rect.width = static_cast<int>(std::min<int64_t>(rect.width, static_cast<int64_t>(imageWidth) - rect.destX));
    rect.height = static_cast<int>(std::min<int64_t>(rect.height, static_cast<int64_t>(imageHeight) - rect.destY));
    return rect.width > 0 && rect.height > 0;
}

/// One RGBA pixel as read into a pixel of the image's format (Alpha8, RGB24, ARGB32 or RGBA32).
inline void StoreGLESReadPixel(TextureFormat format, const uint8_t* rgba, uint8_t* out)
{
    switch (format)
    {
        case TexFormat::Alpha8:
            out[0] = rgba[3];
            break;
        case TexFormat::RGB24:
            std::memcpy(out, rgba, 3);
            break;
        case TexFormat::ARGB32:
            out[0] = rgba[3];
            std::memcpy(out + 1, rgba, 3);
            break;
        default:
            std::memcpy(out, rgba, 4);
            break;
    }
}
