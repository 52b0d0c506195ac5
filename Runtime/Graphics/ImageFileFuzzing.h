#pragma once
// The one harness behind the image-file fuzzers: Texture2D::LoadImage over outside bytes, starting from a texture
// of any small size, format and mip flag. An input is
//   byte 0     the starting texture's width (below 16; 0 starts without data)
//   byte 1     its height (below 16)
//   byte 2     its format: RGB24, ARGB32, RGBA32, Alpha8 or DXT1
//   byte 3     bit 0: its mip flag
//   the rest   the file's bytes
// Files that declare more than kMaxDecodedPixels are skipped: decoding and mip-mapping a picture of up to 10000 x
// 10000 is correct but takes longer under the sanitizers than a fuzzer run allows; the side limits have unit tests.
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
    constexpr uint64_t kMaxDecodedPixels = 1 << 20;

    inline uint32_t ReadBigEndian16(const uint8_t* bytes)
    {
        return static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
    }

    inline uint32_t ReadBigEndian32(const uint8_t* bytes)
    {
        return ReadBigEndian16(bytes) << 16 | ReadBigEndian16(bytes + 2);
    }

    // The largest picture the bytes declare: a PNG's header, or any JPEG frame header among them (the decoder
    // skips bytes before a marker, so every candidate counts).
    inline uint64_t LargestDeclaredPixels(const uint8_t* data, size_t size)
    {
        uint64_t largest = 0;
        constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (size >= 24 && std::memcmp(data, kPNGSignature, sizeof(kPNGSignature)) == 0)
            largest = static_cast<uint64_t>(ReadBigEndian32(data + 16)) * ReadBigEndian32(data + 20);
        for (size_t i = 0; i + 9 <= size; ++i)
        {
            const uint8_t marker = data[i + 1];
            const bool frameHeader = data[i] == 0xff && marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 &&
                                     marker != 0xc8 && marker != 0xcc;
            if (frameHeader)
                largest = std::max(largest, static_cast<uint64_t>(ReadBigEndian16(data + i + 5)) *
                                                ReadBigEndian16(data + i + 7));
        }
        return largest;
    }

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
        if (size < kHeaderBytes || LargestDeclaredPixels(data + kHeaderBytes, size - kHeaderBytes) > kMaxDecodedPixels)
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
