#include "Runtime/Graphics/ImageFileCodecs.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"

#include <cstring>

namespace
{
    constexpr uint8_t kWhite[3] = {255, 255, 255};
    constexpr uint8_t kRed[3] = {255, 0, 0};

    /// The red columns of each row of the fallback picture, bottom row first, as bit masks (bit c is column c).
    constexpr uint8_t kQuestionMarkRows[kFallbackImageSide] = {
        0x18, // 3, 4: the dot
        0x18, 0x00,
        0x18, // 3, 4
        0x30, // 4, 5
        0x66, // 1, 2, 5, 6
        0x66,
        0x3C, // 2, 3, 4, 5: the top of the hook
    };

    struct FallbackImage
    {
        uint8_t pixels[kFallbackImageSide * kFallbackImageSide * 3];

        FallbackImage()
        {
            for (int y = 0; y < kFallbackImageSide; ++y)
                for (int x = 0; x < kFallbackImageSide; ++x)
                    std::memcpy(&pixels[(y * kFallbackImageSide + x) * 3],
                                (kQuestionMarkRows[y] >> x & 1) != 0 ? kRed : kWhite, 3);
        }
    };
} // namespace

const uint8_t* GetFallbackImagePixels()
{
    static const FallbackImage s_Image;
    return s_Image.pixels;
}

bool PrepareImageFileTarget(Texture2D& texture, int width, int height, TextureFormat format, uint8_t*& pixels,
                            int& rowBytes)
{
    ImageReference level;
    const bool matches = texture.GetDataWidth() == width && texture.GetDataHeight() == height &&
                         texture.GetTextureFormat() == format && texture.GetImageReference(level, 0, 0);
    if (!matches)
    {
        const int flags = texture.HasMipMap() ? Texture2D::kMipMapFlag : 0;
        if (!texture.InitTexture(width, height, format, flags, 1) || !texture.GetImageReference(level, 0, 0))
            return false;
    }
    // A class whose InitTexture adjusts what it is given (a cube map's faces) must not be written as if it had not.
    if (level.IsDifferentFrom(width, height, format) ||
        level.GetRowBytes() != GetRowBytesFromWidthAndFormat(width, format))
        return false;
    pixels = level.GetImageData();
    rowBytes = level.GetRowBytes();
    return pixels != nullptr;
}

bool Texture2D::LoadImage(const uint8_t* data, size_t size, bool compress)
{
    // No device here compresses at run time, so the flag never changes what is made.
    (void)compress;
    const bool decoded = LoadJPEGIntoTexture(*this, data, size) || LoadPNGIntoTexture(*this, data, size);
    if (!decoded && InitTexture(kFallbackImageSide, kFallbackImageSide, TexFormat::RGB24, 0, 1))
        std::memcpy(GetRawImageData(), GetFallbackImagePixels(), kFallbackImageSide * kFallbackImageSide * 3);
    Apply();
    return decoded;
}
