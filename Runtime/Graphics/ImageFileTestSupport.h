#pragma once
// Test support for image files: PNG files of any colour type, bit depth and interlace written with libpng's own
// writer, JPEG files written and read back with libjpeg's own compressor and decompressor, so that the engine's
// codecs are compared with what the libraries themselves make of the same bytes.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace ImageFileTest
{
    struct PNGFile
    {
        int width = 1;
        int height = 1;
        int bitDepth = 8;
        int colorType = PNG_COLOR_TYPE_RGB;
        bool interlaced = false;
        /// Samples per pixel in file order, each 0 .. 2^bitDepth - 1; rows top-down.
        std::vector<uint16_t> samples;
        std::vector<png_color> palette;
        /// Alpha of the first palette entries.
        std::vector<uint8_t> paletteAlpha;
        /// The file gamma of a gAMA chunk; 0 writes none.
        double gamma = 0.0;
    };

    inline int ChannelsOf(int colorType)
    {
        switch (colorType)
        {
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_PALETTE:
                return 1;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                return 2;
            case PNG_COLOR_TYPE_RGB:
                return 3;
            default:
                return 4;
        }
    }

    namespace Detail
    {
        inline void Append(png_structp png, png_bytep data, png_size_t count)
        {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
            out->insert(out->end(), data, data + count);
        }
        inline void NoFlush(png_structp) {}

        /// Rows packed as the file stores them: sub-byte samples most significant bits first, 16-bit big-endian.
        inline std::vector<std::vector<uint8_t>> PackRows(const PNGFile& file)
        {
            const int channels = ChannelsOf(file.colorType);
            std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(file.height));
            const size_t samplesPerRow = static_cast<size_t>(file.width) * channels;
            for (int y = 0; y < file.height; ++y)
            {
                std::vector<uint8_t>& row = rows[static_cast<size_t>(y)];
                row.assign((samplesPerRow * file.bitDepth + 7) / 8, 0);
                for (size_t i = 0; i < samplesPerRow; ++i)
                {
                    const uint16_t value = file.samples[y * samplesPerRow + i];
                    if (file.bitDepth == 16)
                    {
                        row[i * 2] = static_cast<uint8_t>(value >> 8);
                        row[i * 2 + 1] = static_cast<uint8_t>(value);
                    }
                    else if (file.bitDepth == 8)
                    {
                        row[i] = static_cast<uint8_t>(value);
                    }
                    else
                    {
                        const size_t bit = i * file.bitDepth;
                        row[bit / 8] |= static_cast<uint8_t>(value << (8 - file.bitDepth - bit % 8));
                    }
                }
            }
            return rows;
        }

        // Only plain data lives in this frame: libpng may jump back into it.
        inline bool Write(png_structp png, png_infop info, const PNGFile& file, png_bytepp rows)
        {
            if (setjmp(png_jmpbuf(png)))
                return false;
            png_set_IHDR(png, info, static_cast<png_uint_32>(file.width), static_cast<png_uint_32>(file.height),
                         file.bitDepth, file.colorType, file.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (!file.palette.empty())
                png_set_PLTE(png, info, file.palette.data(), static_cast<int>(file.palette.size()));
            if (!file.paletteAlpha.empty())
                png_set_tRNS(png, info, file.paletteAlpha.data(), static_cast<int>(file.paletteAlpha.size()), nullptr);
            if (file.gamma > 0.0)
                png_set_gAMA(png, info, file.gamma);
            png_set_rows(png, info, rows);
            png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
            return true;
        }
    } // namespace Detail

    /// The file's bytes, or nothing when libpng refuses the description.
    inline std::vector<uint8_t> WritePNG(const PNGFile& file)
    {
        std::vector<std::vector<uint8_t>> rows = Detail::PackRows(file);
        std::vector<png_bytep> rowPointers;
        for (std::vector<uint8_t>& row : rows)
            rowPointers.push_back(row.data());
        std::vector<uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, Detail::Append, Detail::NoFlush);
        const bool written = Detail::Write(png, info, file, rowPointers.data());
        png_destroy_write_struct(&png, &info);
        return written ? out : std::vector<uint8_t>();
    }

    /// What libpng's simplified reader makes of a file as ARGB, rows top-down; empty when it refuses it.
    inline std::vector<uint8_t> ReadPNGAsARGB(const std::vector<uint8_t>& bytes, int& width, int& height)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
            return {};
        image.format = PNG_FORMAT_ARGB;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
            return {};
        width = static_cast<int>(image.width);
        height = static_cast<int>(image.height);
        return pixels;
    }

    /// A JPEG of width x height pixels of 1 (grey), 3 (RGB) or 4 (CMYK) components, rows top-down.
    inline std::vector<uint8_t> WriteJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels,
                                          int quality = 90, bool progressive = false)
    {
        jpeg_compress_struct compressor;
        jpeg_error_mgr errors;
        compressor.err = jpeg_std_error(&errors);
        jpeg_create_compress(&compressor);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&compressor, &buffer, &size);
        compressor.image_width = static_cast<JDIMENSION>(width);
        compressor.image_height = static_cast<JDIMENSION>(height);
        compressor.input_components = components;
        compressor.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 3 ? JCS_RGB : JCS_CMYK);
        jpeg_set_defaults(&compressor);
        jpeg_set_quality(&compressor, quality, TRUE);
        if (progressive)
            jpeg_simple_progression(&compressor);
        jpeg_start_compress(&compressor, TRUE);
        while (compressor.next_scanline < compressor.image_height)
        {
            JSAMPROW row =
                const_cast<JSAMPROW>(&pixels[static_cast<size_t>(compressor.next_scanline) * width * components]);
            jpeg_write_scanlines(&compressor, &row, 1);
        }
        jpeg_finish_compress(&compressor);
        std::vector<uint8_t> out(buffer, buffer + size);
        jpeg_destroy_compress(&compressor);
        std::free(buffer);
        return out;
    }

    /// libjpeg's own decode as RGB (grey spread to three channels), rows top-down.
    inline std::vector<uint8_t> ReadJPEGAsRGB(const std::vector<uint8_t>& bytes, int& width, int& height)
    {
        jpeg_decompress_struct decompressor;
        jpeg_error_mgr errors;
        decompressor.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decompressor);
        jpeg_mem_src(&decompressor, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&decompressor, TRUE);
        jpeg_start_decompress(&decompressor);
        width = static_cast<int>(decompressor.output_width);
        height = static_cast<int>(decompressor.output_height);
        const int components = decompressor.output_components;
        std::vector<uint8_t> row(static_cast<size_t>(width) * components);
        std::vector<uint8_t> rgb;
        while (decompressor.output_scanline < decompressor.output_height)
        {
            JSAMPROW rowPointer = row.data();
            jpeg_read_scanlines(&decompressor, &rowPointer, 1);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb.push_back(row[static_cast<size_t>(x) * components + (components == 3 ? c : 0)]);
        }
        jpeg_finish_decompress(&decompressor);
        jpeg_destroy_decompress(&decompressor);
        return rgb;
    }

    /// A smooth test picture: channel c of pixel (x, y), rows top-down.
    inline std::vector<uint8_t> Gradient(int width, int height, int components)
    {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < components; ++c)
                    pixels.push_back(static_cast<uint8_t>((x * 255 / std::max(width - 1, 1) + c * 80 + y * 3) & 255));
        return pixels;
    }
} // namespace ImageFileTest
