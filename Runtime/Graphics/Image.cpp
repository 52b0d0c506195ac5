/*
 * Provides views of uncompressed pixels, images that own such pixels, and the padding and mip
 * chain work on them. A view that fails its checks holds a null data pointer, and the public
 * operations test that pointer before they touch memory. Conversion and resampling are handed to
 * BlitImagePixels and FillImagePixels once RefusesFloatPixels has turned Float128 away. Image adds
 * ownership of the buffer: Release frees it, a move hands it on, and ReformatImage builds a second
 * image and moves it in.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace
{
    bool RefusesFloatPixels(TextureFormat a, TextureFormat b)
    {
        if (a != TexFormat::Float128 && b != TexFormat::Float128)
            return false;
        FENRA_ERROR("Float blitting is not supported in the standalone player");
        return true;
    }

    uint8_t* RowOf(const ImageReference& image, int row)
    {
        // The row is widened before the multiplication, because 40000 rows of 65536 bytes would
        // already overflow an int.
        return image.GetImageData() + static_cast<ptrdiff_t>(row) * image.GetRowBytes();
    }
} // namespace

// [SECTION] ImageReference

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
    // A start beyond the far edge lands on the edge and leaves an empty part. In an image 100
    // wide, x = 90 with width 30 gives left 90 and a clipped width of min(120, 100) - 90 = 10.
    const int left = std::clamp(x, 0, m_Width);
    const int bottom = std::clamp(y, 0, m_Height);
    // 64-bit sums: a caller's huge width must not wrap around.
    const int clippedWidth = static_cast<int>(
        std::max<int64_t>(std::min<int64_t>(static_cast<int64_t>(left) + std::max(width, 0), m_Width) - left, 0));
    const int clippedHeight = static_cast<int>(
        std::max<int64_t>(std::min<int64_t>(static_cast<int64_t>(bottom) + std::max(height, 0), m_Height) - bottom, 0));
    uint8_t* start = m_Data + static_cast<ptrdiff_t>(bottom) * m_RowBytes +
                     static_cast<ptrdiff_t>(left) * GetBytesFromTextureFormat(m_Format);
    // The part keeps the parent's row bytes, so stepping a row skips the pixels outside it. It
    // shares the parent's memory and must not be used after that is freed.
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format, start);
}

void ImageReference::BlitImage(const ImageReference& source, ImageBlitMode mode)
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (RefusesFloatPixels(source.m_Format, m_Format))
        return;
    BlitImagePixels(*this, source, mode);
}

void ImageReference::FlipImageY()
{
    if (m_Data == nullptr)
        return;
    const size_t rowBytes = static_cast<size_t>(m_Width) * GetBytesFromTextureFormat(m_Format);
    // The indices meet in the middle, so the centre row of an odd height stays where it is.
    for (int top = 0, bottom = m_Height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = RowOf(*this, top);
        std::swap_ranges(a, a + rowBytes, RowOf(*this, bottom));
    }
}

void ImageReference::ClearImage(const ColorRGBA32& color)
{
    if (m_Data == nullptr || RefusesFloatPixels(m_Format, m_Format))
        return;
    const uint32_t argb = (static_cast<uint32_t>(color.a) << 24) | (static_cast<uint32_t>(color.r) << 16) |
                          (static_cast<uint32_t>(color.g) << 8) | color.b;
    FillImagePixels(*this, argb);
}

// [SECTION] Image

Image::Image(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    const int64_t bytesPerPixel = GetBytesFromTextureFormat(format);
    const int64_t rowBytes = static_cast<int64_t>(width) * bytesPerPixel;
    // The row size was computed in 64 bits so that it can be compared with INT_MAX before it is
    // narrowed. Returning here leaves m_Data null, which marks the image as empty.
    if (width <= 0 || height <= 0 || !IsImageReferenceFormat(format) || rowBytes > INT_MAX)
        return;
    m_RowBytes = static_cast<int>(rowBytes);
    // Zero-filled: texture code uploads and reads new images before every pixel has been written.
    const uint64_t bytes = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) + bytesPerPixel;
    if (bytes > static_cast<uint64_t>(PTRDIFF_MAX))
        return;
    m_Data = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]();
    if (m_Data == nullptr)
        FENRA_ERROR(FormatString("Could not allocate an image of %dx%d in format %d", width, height, format));
}

Image::~Image()
{
    Release();
}

Image::Image(Image&& other) noexcept : ImageReference(other)
{
    // The base copy took the pointer; clearing it here keeps two destructors from freeing one
    // buffer. The moved-from image still reports its old size and format.
    other.m_Data = nullptr;
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other)
    {
        // The old buffer has to go before the assignment below overwrites its pointer.
        Release();
        static_cast<ImageReference&>(*this) = other;
        other.m_Data = nullptr;
    }
    return *this;
}

void Image::Release()
{
    delete[] m_Data;
    m_Data = nullptr;
}

void Image::ReformatImage(int width, int height, TextureFormat format, ImageBlitMode mode)
{
    // The new image is built beside the old one, whose pixels are the source of the blit; the move
    // afterwards frees them.
    Image reformatted(width, height, format);
    reformatted.BlitImage(*this, mode);
    *this = std::move(reformatted);
}

void Image::ReformatIfNeeded(int width, int height, TextureFormat format, ImageBlitMode mode)
{
    if (IsDifferentFrom(width, height, format))
        ReformatImage(width, height, format, mode);
}

// [SECTION] Padding and mip chains

void PadImage(ImageReference& image, int usedWidth, int usedHeight)
{
    uint8_t* data = image.GetImageData();
    if (data == nullptr || usedWidth <= 0 || usedHeight <= 0)
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // A used rectangle larger than the image is cut to it. With 5 x 3 used of 8 x 4, columns 5 to
    // 7 repeat column 4 in rows 0 to 2, then row 3 copies row 2.
    usedWidth = std::min(usedWidth, width);
    usedHeight = std::min(usedHeight, height);
    const size_t bytes = static_cast<size_t>(GetBytesFromTextureFormat(image.GetFormat()));

    // Right of the used rectangle: each used row repeats its last used pixel.
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = RowOf(image, y);
        const uint8_t* edge = row + (usedWidth - 1) * bytes;
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + x * bytes, edge, bytes);
    }
    // Below it: the last used row, already padded to the full width, repeated.
    const uint8_t* lastUsedRow = RowOf(image, usedHeight - 1);
    for (int y = usedHeight; y < height; ++y)
        std::memcpy(RowOf(image, y), lastUsedRow, static_cast<size_t>(width) * bytes);
}

void CreateMipMaps(uint8_t* data, int width, int height, int bytesPerPixel, TextureFormat format)
{
    // The float check comes last, so its error is logged only for input that passed the other
    // checks.
    if (data == nullptr || width <= 0 || height <= 0 || !IsImageReferenceFormat(format) ||
        bytesPerPixel != GetBytesFromTextureFormat(format) || static_cast<int64_t>(width) * bytesPerPixel > INT_MAX ||
        RefusesFloatPixels(format, format))
        return;
    const int levels = CalculateMipMapCount(width, height, 1);
    uint8_t* level = data;
    for (int i = 1; i < levels; ++i)
    {
        // Both the view of the current level and the address of the next one need the full size,
        // so they are made before the sides are halved.
        const ImageReference current(width, height, width * bytesPerPixel, format, level);
        uint8_t* next = level + static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel;
        // A side that has reached 1 stays there while the other goes on halving. For 8 x 2 RGBA32,
        // level 1 is 4 x 1 at byte 64 and level 2 is 2 x 1 at byte 80.
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ImageReference smaller(width, height, width * bytesPerPixel, format, next);
        smaller.BlitImage(current, ImageBlitMode::Filtered);
        level = next;
    }
}
