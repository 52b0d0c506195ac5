// PNG decoding into textures and PNG encoding of images, over libpng's progressive-row interface.
//
// libpng reports errors by jumping back to the setjmp of the call that started it. The functions that call setjmp
// (DecodeRows, EncodeRows) hold nothing but plain data, and everything that owns memory (the libpng structures,
// the converted copy, the output vector) belongs to their callers, which release it whichever way they return.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace
{
    constexpr size_t kSignatureBytes = 8;
    constexpr size_t kReservedOutputBytes = 4096;
    constexpr int kCompressionLevel = 1;
    constexpr double kScreenGamma = 2.0;

    struct MemoryReader
    {
        const uint8_t* data;
        size_t size;
        size_t offset;
    };

    void Quiet(png_structp, png_const_charp) {}

    /// Errors end the decode or encode quietly; the callers say what failed.
    void JumpBack(png_structp png, png_const_charp)
    {
        png_longjmp(png, 1);
    }

    void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
    {
        MemoryReader& reader = *static_cast<MemoryReader*>(png_get_io_ptr(png));
        const size_t available = std::min(count, reader.size - reader.offset);
        std::memcpy(out, reader.data + reader.offset, available);
        reader.offset += available;
        // A file cut short must not leave libpng reading the rest of its buffer as if it had been filled.
        if (available < count)
            png_error(png, "Read Error");
    }

    void AppendToVector(png_structp png, png_bytep data, png_size_t count)
    {
        std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
        out.insert(out.end(), data, data + count);
    }

    void NoFlush(png_structp) {}

    /// Reads the header, asks for ARGB32 rows, and reads every pass of every row into the texture.
    bool DecodeRows(png_structp png, png_infop info, Texture2D& texture)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;

        png_read_info(png, info);
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int bitDepth = 0;
        int colorType = 0;
        int interlace = 0;
        png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

        const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        png_set_strip_16(png);
        png_set_packing(png);
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (hasTransparency)
            png_set_tRNS_to_alpha(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        png_set_swap_alpha(png);
        if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        double fileGamma = 0.0;
        if (png_get_gAMA(png, info, &fileGamma) != 0)
            png_set_gamma(png, kScreenGamma, fileGamma);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);

        uint8_t* pixels = nullptr;
        int rowBytes = 0;
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4 ||
            !PrepareImageFileTarget(texture, w, h, TexFormat::ARGB32, pixels, rowBytes))
            return false;
        // Later passes fill in the rows earlier ones left, so each row is read in place every pass.
        for (int pass = 0; pass < passes; ++pass)
        {
            for (int row = 0; row < h; ++row)
                png_read_row(png, pixels + static_cast<size_t>(h - 1 - row) * rowBytes, nullptr);
        }
        png_read_end(png, nullptr);
        return true;
    }

    /// Writes the header and the rows of `pixels`, the last row first.
    bool EncodeRows(png_structp png, png_infop info, const uint8_t* pixels, int width, int height, int rowBytes,
                    int colorType)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_set_compression_level(png, kCompressionLevel);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = height - 1; row >= 0; --row)
            png_write_row(png, pixels + static_cast<size_t>(row) * rowBytes);
        png_write_end(png, info);
        return true;
    }
} // namespace

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size)
{
    if (data == nullptr || size < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    bool decoded = false;
    if (info != nullptr)
    {
        MemoryReader reader{data, size, 0};
        png_set_read_fn(png, &reader, ReadFromMemory);
        // Sides the texture could never take are refused by libpng before anything is allocated for them.
        png_set_user_limits(png, Texture2D::kMaxSide, Texture2D::kMaxSide);
        decoded = DecodeRows(png, info, texture);
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return decoded;
}

bool EncodePNG(const ImageReference& image, std::vector<uint8_t>& out)
{
    out.clear();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (image.GetImageData() == nullptr || width <= 0 || height <= 0)
        return false;
    const bool opaque = image.GetFormat() == TexFormat::RGB24 || image.GetFormat() == TexFormat::RGB16;
    Image copy(width, height, opaque ? TexFormat::RGB24 : TexFormat::RGBA32);
    if (copy.GetImageData() == nullptr)
        return false;
    copy.BlitImage(image);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    bool encoded = false;
    if (info != nullptr)
    {
        out.reserve(kReservedOutputBytes);
        png_set_write_fn(png, &out, AppendToVector, NoFlush);
        encoded = EncodeRows(png, info, copy.GetImageData(), width, height, copy.GetRowBytes(),
                             opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!encoded)
        out.clear();
    return encoded && !out.empty();
}

bool EncodePNGToFile(const ImageReference& image, const std::string& path)
{
    std::vector<uint8_t> png;
    if (!EncodePNG(image, png))
        return false;
    // Quietly: the caller reports the failure in its own words.
    File file;
    if (!file.Open(path, FileMode::Write, FileOpenFlags::Silent))
        return false;
    const bool written = file.Write(png.data(), png.size());
    file.Close();
    return written;
}
