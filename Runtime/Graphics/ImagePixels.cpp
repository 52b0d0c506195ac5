/*
 * Converts between the stored bytes of one image level and colours, for a single pixel, a bilinear
 * sample or a rectangle. The entry points that touch pixels test format and pointer first, because
 * ReadPixel, WritePixel and the DXT helpers do not. Reads then split: uncompressed formats are
 * addressed by pixel offset, DXT formats by block offset and a decode into a temporary RGBA
 * buffer. Single pixels wrap their coordinates, while rectangles must lie inside the level.
 * Functions taking a raw pointer assume rows packed without gaps; SetImagePixel instead uses the
 * row bytes of its ImageReference.
 */
#include "Runtime/Graphics/ImagePixels.h"

#include "Runtime/Graphics/DXTDecompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
    // Pixel messages are the image layer's, whichever file holds the code.
    constexpr const char* kSource = "Runtime/Graphics/Image";
    constexpr const char* kUnsupportedRead =
        "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
    // DXT is absent from this list because WritePixel stores single pixels and has no block
    // encoder.
    constexpr const char* kUnsupportedWrite =
        "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

    void Report(const std::string& message)
    {
        // The file name is kSource but __LINE__ is the line of this call, so all messages sent
        // through Report carry the same line and differ only in their text.
        FENRA_LOG_AT(::LogMode::Error, kSource, __LINE__, message, 0);
    }

    // Gates the writers as well as the readers. A format added here also needs its own case in
    // ReadPixel and WritePixel, whose default branch treats whatever is not listed as Alpha8.
    bool IsReadableUncompressed(TextureFormat format)
    {
        return format == TexFormat::ARGB32 || format == TexFormat::RGBA32 || format == TexFormat::RGB24 ||
               format == TexFormat::Alpha8;
    }

    bool IsDXT(TextureFormat format)
    {
        return format == TexFormat::DXT1 || format == TexFormat::DXT3 || format == TexFormat::DXT5;
    }

    ColorRGBA32 ReadPixel(const uint8_t* p, TextureFormat format)
    {
        switch (format)
        {
            case TexFormat::ARGB32:
                return ColorRGBA32(p[1], p[2], p[3], p[0]);
            case TexFormat::RGBA32:
                return ColorRGBA32(p[0], p[1], p[2], p[3]);
            case TexFormat::RGB24:
                return ColorRGBA32(p[0], p[1], p[2], 255);
            default:
                return ColorRGBA32(255, 255, 255, p[0]);
        }
    }

    // Conversion to ColorRGBA32 settles clamping and rounding, so the switch only orders bytes.
    // RGB24 drops the alpha, and Alpha8 drops everything else.
    void WritePixel(uint8_t* p, TextureFormat format, const ColorRGBAf& color)
    {
        const ColorRGBA32 c = ColorRGBA32::FromColorRGBAf(color);
        switch (format)
        {
            case TexFormat::ARGB32:
                p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b;
                break;
            case TexFormat::RGBA32:
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
                break;
            case TexFormat::RGB24:
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
                break;
            default:
                p[0] = c.a;
                break;
        }
    }

    // DXT3 falls into the second branch because its blocks are as large as those of DXT5.
    int DXTBlockBytes(TextureFormat format)
    {
        return format == TexFormat::DXT1 ? kDXT1BlockBytes : kDXT5BlockBytes;
    }

    /// Blocks in one row of a level: whole blocks, the last one partly used.
    int BlocksPerRow(int width)
    {
        // Rounds up, so a width of 6 gives (6 + 3) / 4 = 2 blocks. Plain division would give 1 and
        // misplace every block row after the first.
        return (width + 3) / 4;
    }

    /// Decodes `count` consecutive blocks of one block row into rgba, a row of count x 4 pixels and 4 rows.
    void DecodeBlockRun(TextureFormat format, const uint8_t* blocks, int count, uint8_t* rgba)
    {
        // The stride spans the whole run, 4 pixels of 4 bytes per block. Each block therefore
        // writes four separate 16-byte pieces, and its neighbour starts 16 bytes further along the
        // same rows.
        const size_t rowBytes = static_cast<size_t>(count) * 16;
        for (int b = 0; b < count; ++b)
        {
            const uint8_t* block = blocks + static_cast<size_t>(b) * DXTBlockBytes(format);
            uint8_t* out = rgba + static_cast<size_t>(b) * 16;
            if (format == TexFormat::DXT1)
                DecodeDXT1Block(block, out, rowBytes);
            else if (format == TexFormat::DXT3)
                DecodeDXT3Block(block, out, rowBytes);
            else
                DecodeDXT5Block(block, out, rowBytes);
        }
    }

    ColorRGBA32 ReadDXTPixel(const uint8_t* data, int width, TextureFormat format, int x, int y)
    {
        uint8_t rgba[4 * 4 * 4];
        // For pixel (5, 4) of a DXT1 level 6 wide, this is 1 * 2 + 1 = block 3, which starts at
        // byte 24. Inside the decoded block the pixel is column 1 of row 0, at byte 4.
        const size_t block = static_cast<size_t>(y / 4) * BlocksPerRow(width) + x / 4;
        DecodeBlockRun(format, data + block * DXTBlockBytes(format), 1, rgba);
        const uint8_t* p = rgba + ((y % 4) * 4 + x % 4) * 4;
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }

    /// The rectangle of a DXT level through a buffer of its covering blocks.
    void ReadDXTRect(const uint8_t* data, int width, TextureFormat format, int x, int y, int w, int h, ColorRGBAf* out)
    {
        const int firstColumn = x / 4;
        const int firstRow = y / 4;
        // The end is rounded up to a block edge and the start down. With x = 2 and w = 5 the
        // columns 2 to 6 touch blocks 0 and 1, so this gives 10 / 4 - 0 = 2.
        const int columns = (x + w + 3) / 4 - firstColumn;
        const int rows = (y + h + 3) / 4 - firstRow;
        const size_t bufferRowBytes = static_cast<size_t>(columns) * 16;
        const size_t bytes = bufferRowBytes * 4 * rows;
        // Small rectangles (a bilinear sample's 2 x 2) stay off the heap.
        constexpr size_t kStackBytes = 2000;
        // A decoded block takes 64 bytes, so up to 31 covering blocks fit here. A 2 x 2 sample
        // touches at most four blocks, or 256 bytes.
        uint8_t small[kStackBytes];
        std::vector<uint8_t> large;
        uint8_t* buffer = small;
        if (bytes > kStackBytes)
        {
            large.resize(bytes);
            buffer = large.data();
        }
        const int blocksPerRow = BlocksPerRow(width);
        for (int row = 0; row < rows; ++row)
        {
            // The source step uses the blocks of the full level width, not the columns being
            // decoded, because the level stores whole rows of blocks.
            const size_t block = static_cast<size_t>(firstRow + row) * blocksPerRow + firstColumn;
            DecodeBlockRun(format, data + block * DXTBlockBytes(format), columns, buffer + row * 4 * bufferRowBytes);
        }
        // Offset of the rectangle within the decoded blocks, 0 to 3 on each axis; the copy below
        // skips the decoded pixels around it.
        const int left = x - firstColumn * 4;
        const int bottom = y - firstRow * 4;
        for (int j = 0; j < h; ++j)
        {
            const uint8_t* p = buffer + (bottom + j) * bufferRowBytes + left * 4;
            for (int i = 0; i < w; ++i, p += 4)
                *out++ = ColorRGBAf(ColorRGBA32(p[0], p[1], p[2], p[3]));
        }
    }

    /// The checks' messages in their order; the last failing one is the one reported.
    bool CheckRectInside(int width, int height, int x, int y, int w, int h)
    {
        // Each failing check overwrites the message of the one before. For (-1, 1) with size 2 x 2
        // on a 4 x 2 image, the row overflow replaces the negative column.
        std::string message;
        if (x < 0)
            message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
        if (y < 0)
            message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
        // Widened to 64 bits so that a large x plus w cannot overflow int and appear to be inside.
        if (static_cast<int64_t>(x) + w > width)
            message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
        if (static_cast<int64_t>(y) + h > height)
            message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
        if (message.empty())
            return true;
        Report(message);
        return false;
    }

    // The same four conditions as CheckRectInside but silent, for callers that have their own
    // message or a fallback. It does not reject an empty or negative size, so callers check that
    // themselves.
    bool IsInside(int width, int height, int x, int y, int w, int h)
    {
        return x >= 0 && y >= 0 && static_cast<int64_t>(x) + w <= width && static_cast<int64_t>(y) + h <= height;
    }

    int WrapIfOutside(int coordinate, int size, int wrapMode)
    {
        return coordinate >= 0 && coordinate < size ? coordinate : WrapTextureCoordinate(coordinate, size, wrapMode);
    }
} // namespace

int WrapTextureCoordinate(int coordinate, int size, int wrapMode)
{
    if (wrapMode == kWrapRepeat)
    {
        // Must come before the remainder, which would otherwise divide by zero.
        if (size <= 0)
            return 0;
        // The remainder takes the sign of the coordinate in C++: -5 % 4 is -1, and adding the size
        // gives column 3.
        const int remainder = coordinate % size;
        return remainder < 0 ? remainder + size : remainder;
    }
    if (size <= 0 || coordinate < 0)
        return 0;
    return coordinate < size ? coordinate : size - 1;
}

ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, int x, int y)
{
    const bool dxt = IsDXT(format);
    // The size is tested here too, so wrapping below always has at least one pixel to land on.
    if (data == nullptr || width <= 0 || height <= 0 || (!dxt && !IsReadableUncompressed(format)))
    {
        Report(kUnsupportedRead);
        return ColorRGBA32(255, 255, 255, 255);
    }
    x = WrapIfOutside(x, width, wrapMode);
    y = WrapIfOutside(y, height, wrapMode);
    if (dxt)
        return ReadDXTPixel(data, width, format, x, y);
    const size_t bytesPerPixel = static_cast<size_t>(GetBytesFromTextureFormat(format));
    return ReadPixel(data + (static_cast<size_t>(y) * width + x) * bytesPerPixel, format);
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode,
                                 float u, float v)
{
    const bool dxt = IsDXT(format);
    if (data == nullptr || width <= 0 || height <= 0 || (!dxt && !IsReadableUncompressed(format)))
    {
        Report(kUnsupportedRead);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // There is no half-pixel shift, so with width 4, u = 0.125 gives x = 0.5 and weighs columns 0
    // and 1 equally.
    const float x = u * static_cast<float>(width);
    const float y = v * static_cast<float>(height);
    const float floorX = std::floor(x);
    const float floorY = std::floor(y);
    const float fx = x - floorX;
    const float fy = y - floorY;
    // Far outside (or not a number) the sample is no nearer one pixel than another; the integer casts must stay
    // defined.
    constexpr float kLimit = static_cast<float>(std::numeric_limits<int>::max() / 2);
    // A NaN fails the comparison and also becomes 0. The limit, half the int range, leaves room
    // for the + 1 added to reach the neighbouring pixels.
    const int ix = std::fabs(floorX) < kLimit ? static_cast<int>(floorX) : 0;
    const int iy = std::fabs(floorY) < kLimit ? static_cast<int>(floorY) : 0;

    ColorRGBAf samples[4];
    // One rectangle read decodes each covering block once, where four single reads would decode a
    // block per pixel. Samples crossing an edge need wrapping, which ReadDXTRect does not do.
    if (dxt && IsInside(width, height, ix, iy, 2, 2))
    {
        ReadDXTRect(data, width, format, ix, iy, 2, 2, samples);
    }
    else
    {
        // Bit 0 of i picks the column and bit 1 the row, the same order in which ReadDXTRect fills
        // the array, so the blend below serves both paths.
        for (int i = 0; i < 4; ++i)
            samples[i] = ColorRGBAf(GetImagePixel(data, width, height, format, wrapMode, ix + (i & 1), iy + (i >> 1)));
    }
    return (1.0f - fy) * ((1.0f - fx) * samples[0] + fx * samples[1]) +
           fy * ((1.0f - fx) * samples[2] + fx * samples[3]);
}

bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* out)
{
    // Tested before the bounds, because a zero or negative size could pass those checks.
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        Report("Width and height must be positive");
        return false;
    }
    if (!CheckRectInside(width, height, x, y, blockWidth, blockHeight))
        return false;
    // Null pointers make the call fail without a message of their own.
    if (data == nullptr || out == nullptr)
        return false;
    if (IsDXT(format))
    {
        ReadDXTRect(data, width, format, x, y, blockWidth, blockHeight, out);
        return true;
    }
    if (!IsReadableUncompressed(format))
    {
        Report(kUnsupportedRead);
        return false;
    }
    const size_t bytesPerPixel = static_cast<size_t>(GetBytesFromTextureFormat(format));
    for (int j = 0; j < blockHeight; ++j)
    {
        const uint8_t* p = data + (static_cast<size_t>(y + j) * width + x) * bytesPerPixel;
        for (int i = 0; i < blockWidth; ++i, p += bytesPerPixel)
            *out++ = ColorRGBAf(ReadPixel(p, format));
    }
    return true;
}

void SetImagePixel(ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color)
{
    const TextureFormat format = image.GetFormat();
    if (!IsReadableUncompressed(format) || image.GetImageData() == nullptr)
    {
        Report(kUnsupportedWrite);
        return;
    }
    x = WrapIfOutside(x, image.GetWidth(), wrapMode);
    y = WrapIfOutside(y, image.GetHeight(), wrapMode);
    // Steps rows by the image's row bytes, which may exceed width times pixel size, so gaps
    // between rows are left alone.
    WritePixel(image.GetImageData() + static_cast<size_t>(y) * image.GetRowBytes() +
                   static_cast<size_t>(x) * GetBytesFromTextureFormat(format),
               format, color);
}

bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, int colorCount, const ColorRGBAf* colors)
{
    // Compressed formats are refused before the other arguments are examined; an uncompressed but
    // unsupported format is only refused after size, count and bounds have passed.
    if (IsCompressedTextureFormat(format))
    {
        Report(kUnsupportedWrite);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        Report("Width and height must be positive");
        return false;
    }
    // Computed in 64 bits: 65536 x 65536 is 2^32, which does not fit an int and must not pass as a
    // small count.
    const int64_t needed = static_cast<int64_t>(blockWidth) * blockHeight;
    if (needed > std::numeric_limits<int>::max() || colorCount < needed || colors == nullptr)
    {
        Report("Array size must be at least width*height");
        return false;
    }
    if (!IsInside(width, height, x, y, blockWidth, blockHeight))
    {
        Report("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsReadableUncompressed(format) || data == nullptr)
    {
        Report(kUnsupportedWrite);
        return false;
    }
    const size_t bytesPerPixel = static_cast<size_t>(GetBytesFromTextureFormat(format));
    for (int j = 0; j < blockHeight; ++j)
    {
        // All refusals lie above this loop, so a failed call has not written any pixel.
        uint8_t* p = data + (static_cast<size_t>(y + j) * width + x) * bytesPerPixel;
        for (int i = 0; i < blockWidth; ++i, p += bytesPerPixel)
            WritePixel(p, format, *colors++);
    }
    return true;
}
