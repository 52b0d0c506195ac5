#pragma once
// The one harness behind the image-file fuzzers: Texture2D::LoadImage over outside bytes, starting from a texture
// of any small size, format and mip flag. An input is
//   byte 0     the starting texture's width (below 16; 0 starts without data)
//   byte 1     its height (below 16)
//   byte 2     its format: RGB24, ARGB32, RGBA32, Alpha8 or DXT1
//   byte 3     bit 0: its mip flag
//   the rest   the file's bytes
// Afterwards the texture must be a picture of the decoders' formats with the starting mip flag, or, when LoadImage
// says nothing decoded, exactly the fallback picture. With roundTrip, a decoded PNG must survive EncodePNG and a
// second decode unchanged.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ImageFileFuzzing
{
    constexpr size_t kMaxReadBackPixels = 1 << 16;

    inline void Check(bool condition)
    {
        if (!condition)
            __builtin_trap();
    }

    inline Texture2D* NewTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(Texture2D::kClassID));
        texture->Reset();
        return texture;
    }

    inline bool SameLevel(const Texture2D& a, const Texture2D& b)
    {
        const size_t bytes = static_cast<size_t>(a.GetDataWidth()) * a.GetDataHeight() * 4;
        return a.GetDataWidth() == b.GetDataWidth() && a.GetDataHeight() == b.GetDataHeight() &&
               a.GetTextureFormat() == b.GetTextureFormat() &&
               std::memcmp(a.GetRawImageData(), b.GetRawImageData(), bytes) == 0;
    }

    inline int LoadImage(const uint8_t* data, size_t size, bool roundTrip)
    {
        constexpr size_t kHeaderBytes = 4;
        if (size < kHeaderBytes)
            return 0;
        ObjectTest::StartClassRegistry();
        constexpr TextureFormat kFormats[] = {TexFormat::RGB24, TexFormat::ARGB32, TexFormat::RGBA32, TexFormat::Alpha8,
                                              TexFormat::DXT1};
        const int width = data[0] % 16;
        const int height = data[1] % 16;
        const bool mipMap = (data[3] & 1) != 0;
        Texture2D* texture = NewTexture();
        if (width > 0)
            texture->InitTexture(width, std::max(height, 1), kFormats[data[2] % 5], mipMap ? Texture2D::kMipMapFlag : 0,
                                 1);
        const bool startMipMap = texture->HasMipMap();

        const bool decoded = texture->LoadImage(data + kHeaderBytes, size - kHeaderBytes);
        Check(texture->GetRawImageData() != nullptr);
        if (decoded)
        {
            const TextureFormat format = texture->GetTextureFormat();
            Check(format == TexFormat::ARGB32 || format == TexFormat::RGB24);
            Check(texture->HasMipMap() == startMipMap);
            Check(texture->GetDataWidth() <= Texture2D::kMaxSide && texture->GetDataHeight() <= Texture2D::kMaxSide);
            if (roundTrip && format == TexFormat::ARGB32)
            {
                ImageReference level;
                Check(texture->GetImageReference(level, 0, 0));
                std::vector<uint8_t> png;
                Check(EncodePNG(level, png));
                Texture2D* again = NewTexture();
                Check(LoadPNGIntoTexture(*again, png.data(), png.size()));
                Check(SameLevel(*texture, *again));
                Object::DeleteWithAllocator(again);
            }
        }
        else
        {
            Check(texture->GetTextureFormat() == TexFormat::RGB24 && !texture->HasMipMap());
            Check(texture->GetDataWidth() == kFallbackImageSide && texture->GetDataHeight() == kFallbackImageSide);
            Check(std::memcmp(texture->GetRawImageData(), GetFallbackImagePixels(),
                              kFallbackImageSide * kFallbackImageSide * 3) == 0);
        }
        // The decoded pixels read back through the pixel access, every level of the chain (of pictures small
        // enough to keep the runs fast).
        const size_t pixels = static_cast<size_t>(texture->GetDataWidth()) * texture->GetDataHeight();
        if (pixels <= kMaxReadBackPixels)
        {
            std::vector<ColorRGBA32> colors(pixels);
            for (int level = 0; level < texture->GetMipmapCount(); ++level)
                Check(texture->GetPixels32(level, colors.data()));
        }
        Object::DeleteWithAllocator(texture);
        return 0;
    }
} // namespace ImageFileFuzzing
