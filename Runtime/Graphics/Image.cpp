#include "Runtime/Graphics/Image.h"

#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
    enum Channel
    {
        kRed = 0,
        kGreen = 1,
        kBlue = 2,
        kAlpha = 3,
        kChannelCount = 4,
    };

    // A pixel read as one little-endian integer of bytesPerPixel bytes; each channel a bit range of it.
    struct PixelLayout
    {
        int bytesPerPixel;
        bool floatingPoint;
        int shift[kChannelCount];
        /// 0 when the format has no such channel.
        int bits[kChannelCount];
    };

    //                                        bytes  float   shift r, g, b, a     bits r, g, b, a
    constexpr PixelLayout kAlpha8Layout = {1, false, {0, 0, 0, 0}, {0, 0, 0, 8}};
    constexpr PixelLayout kARGB16Layout = {2, false, {8, 4, 0, 12}, {4, 4, 4, 4}};
    constexpr PixelLayout kRGB24Layout = {3, false, {0, 8, 16, 0}, {8, 8, 8, 0}};
    constexpr PixelLayout kRGBA32Layout = {4, false, {0, 8, 16, 24}, {8, 8, 8, 8}};
    constexpr PixelLayout kARGB32Layout = {4, false, {8, 16, 24, 0}, {8, 8, 8, 8}};
    constexpr PixelLayout kFloat128Layout = {16, true, {0, 0, 0, 0}, {0, 0, 0, 0}};
    constexpr PixelLayout kRGB16Layout = {2, false, {11, 5, 0, 0}, {5, 6, 5, 0}};

    const PixelLayout* GetPixelLayout(TextureFormat format)
    {
        switch (format)
        {
            case TexFormat::Alpha8:
                return &kAlpha8Layout;
            case TexFormat::ARGB16:
                return &kARGB16Layout;
            case TexFormat::RGB24:
            case TexFormat::RGB24Alias:
                return &kRGB24Layout;
            case TexFormat::RGBA32:
                return &kRGBA32Layout;
            case TexFormat::ARGB32:
                return &kARGB32Layout;
            case TexFormat::Float128:
                return &kFloat128Layout;
            case TexFormat::RGB16:
                return &kRGB16Layout;
            default:
                return nullptr;
        }
    }

    uint32_t ReadPixel(const uint8_t* pixel, int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint32_t>(pixel[i]) << (8 * i);
        return value;
    }

    void WritePixel(uint8_t* pixel, int bytes, uint32_t value)
    {
        for (int i = 0; i < bytes; ++i)
            pixel[i] = static_cast<uint8_t>(value >> (8 * i));
    }

    // Per destination channel, the source value mapped to the destination's width: a table over every source
    // value, or a constant when the source lacks the channel.
    struct ChannelMapping
    {
        bool fromSource = false;
        uint32_t constant = 0;
        uint32_t table[256] = {};
    };

    void BuildMapping(const PixelLayout& source, const PixelLayout& destination, int channel, ChannelMapping& out)
    {
        const int destinationBits = destination.bits[channel];
        const uint32_t destinationMax = (1u << destinationBits) - 1u;
        const int sourceBits = source.bits[channel];
        if (sourceBits == 0)
        {
            out.fromSource = false;
            out.constant = destinationMax;
            return;
        }
        out.fromSource = true;
        const uint32_t sourceMax = (1u << sourceBits) - 1u;
        for (uint32_t value = 0; value <= sourceMax; ++value)
            out.table[value] = (value * destinationMax + sourceMax / 2) / sourceMax;
    }

    void ConvertRows(const ImageReference& source, const PixelLayout& sourceLayout, const ImageReference& destination,
                     const PixelLayout& destinationLayout, int width, int height)
    {
        ChannelMapping mappings[kChannelCount];
        for (int channel = 0; channel < kChannelCount; ++channel)
        {
            if (destinationLayout.bits[channel] != 0)
                BuildMapping(sourceLayout, destinationLayout, channel, mappings[channel]);
        }

        const int sourceBytes = sourceLayout.bytesPerPixel;
        const int destinationBytes = destinationLayout.bytesPerPixel;
        for (int row = 0; row < height; ++row)
        {
            const uint8_t* in = source.GetImageData() + static_cast<ptrdiff_t>(row) * source.GetRowBytes();
            uint8_t* out = destination.GetImageData() + static_cast<ptrdiff_t>(row) * destination.GetRowBytes();
            for (int x = 0; x < width; ++x, in += sourceBytes, out += destinationBytes)
            {
                const uint32_t pixel = ReadPixel(in, sourceBytes);
                uint32_t converted = 0;
                for (int channel = 0; channel < kChannelCount; ++channel)
                {
                    const int bits = destinationLayout.bits[channel];
                    if (bits == 0)
                        continue;
                    const ChannelMapping& mapping = mappings[channel];
                    uint32_t value = mapping.constant;
                    if (mapping.fromSource)
                    {
                        const uint32_t mask = (1u << sourceLayout.bits[channel]) - 1u;
                        value = mapping.table[(pixel >> sourceLayout.shift[channel]) & mask];
                    }
                    converted |= value << destinationLayout.shift[channel];
                }
                WritePixel(out, destinationBytes, converted);
            }
        }
    }
} // namespace

bool IsImageReferenceFormat(TextureFormat format)
{
    return format >= TexFormat::Alpha8 && format <= TexFormat::RGB24Alias;
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Data(static_cast<uint8_t*>(data))
{
    if (width <= 0 || height <= 0 || !IsImageReferenceFormat(format))
        m_Data = nullptr;
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageReference(0, 0, m_RowBytes, m_Format, nullptr);
    const int left = std::clamp(x, 0, m_Width);
    const int bottom = std::clamp(y, 0, m_Height);
    // 64-bit sums: a caller's huge width must not wrap around.
    const int clippedWidth = static_cast<int>(
        std::max<int64_t>(std::min<int64_t>(static_cast<int64_t>(left) + std::max(width, 0), m_Width) - left, 0));
    const int clippedHeight = static_cast<int>(
        std::max<int64_t>(std::min<int64_t>(static_cast<int64_t>(bottom) + std::max(height, 0), m_Height) - bottom, 0));
    uint8_t* start = m_Data + static_cast<ptrdiff_t>(bottom) * m_RowBytes +
                     static_cast<ptrdiff_t>(left) * GetBytesFromTextureFormat(m_Format);
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format, start);
}

void ImageReference::BlitImage(const ImageReference& source, ImageBlitMode mode)
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    const PixelLayout* sourceLayout = GetPixelLayout(source.m_Format);
    const PixelLayout* destinationLayout = GetPixelLayout(m_Format);
    if (sourceLayout == nullptr || destinationLayout == nullptr)
        return;
    if (sourceLayout->floatingPoint || destinationLayout->floatingPoint)
    {
        FENRA_ERROR("Float blitting is not supported in the standalone player");
        return;
    }

    const int width = std::min(m_Width, source.m_Width);
    const int height = std::min(m_Height, source.m_Height);
    if (sourceLayout == destinationLayout)
    {
        const size_t rowBytes = static_cast<size_t>(width) * sourceLayout->bytesPerPixel;
        for (int row = 0; row < height; ++row)
        {
            std::memmove(m_Data + static_cast<ptrdiff_t>(row) * m_RowBytes,
                         source.m_Data + static_cast<ptrdiff_t>(row) * source.m_RowBytes, rowBytes);
        }
        return;
    }
    ConvertRows(source, *sourceLayout, *this, *destinationLayout, width, height);
}
