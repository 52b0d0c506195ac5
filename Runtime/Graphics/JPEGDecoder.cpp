// JPEG decoding into textures over libjpeg, with the engine's memory source.
//
// libjpeg's error exit prints the library's message and jumps back to the setjmp in DecodeRows, which holds only
// plain data; LoadJPEGIntoTexture destroys the decompressor on both paths.

#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/JPEGMemorySource.h"
#include "Runtime/Graphics/Texture2D.h"

#include <csetjmp>
#include <cstring>

namespace
{
    struct JumpingErrorManager
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    void PrintAndJumpBack(j_common_ptr info)
    {
        info->err->output_message(info);
        std::longjmp(reinterpret_cast<JumpingErrorManager*>(info->err)->jump, 1);
    }

    /// Colour rows are red, green, blue whatever the library's native order; grey rows are spread in place.
    bool DecodeRows(jpeg_decompress_struct& decompressor, JumpingErrorManager& errors, const uint8_t* data, size_t size,
                    Texture2D& texture)
    {
        if (setjmp(errors.jump))
            return false;
        jpeg_create_decompress(&decompressor);
        JPEGMemorySource::Install(&decompressor, data, size);
        jpeg_read_header(&decompressor, TRUE);
        if (decompressor.num_components == 3)
            decompressor.out_color_space = JCS_RGB;
        else if (decompressor.num_components == 1)
            decompressor.out_color_space = JCS_GRAYSCALE;
        else
            return false;
        // Sides no texture takes are refused before libjpeg allocates anything for them.
        if (decompressor.image_width > static_cast<JDIMENSION>(Texture2D::kMaxSide) ||
            decompressor.image_height > static_cast<JDIMENSION>(Texture2D::kMaxSide))
            return false;
        jpeg_start_decompress(&decompressor);
        const int components = decompressor.output_components;
        const int width = static_cast<int>(decompressor.output_width);
        const int height = static_cast<int>(decompressor.output_height);
        uint8_t* pixels = nullptr;
        int rowBytes = 0;
        if ((components != 3 && components != 1) ||
            !PrepareImageFileTarget(texture, width, height, TexFormat::RGB24, pixels, rowBytes))
            return false;
        while (decompressor.output_scanline < decompressor.output_height)
        {
            const int fileRow = static_cast<int>(decompressor.output_scanline);
            JSAMPROW row = pixels + static_cast<size_t>(height - 1 - fileRow) * rowBytes;
            if (jpeg_read_scanlines(&decompressor, &row, 1) != 1)
                return false;
            if (components == 1)
            {
                for (int x = width - 1; x >= 0; --x)
                    std::memset(row + x * 3, row[x], 3);
            }
        }
        jpeg_finish_decompress(&decompressor);
        return true;
    }
} // namespace

bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    // Zeroed, so that destroying it is safe even when creating it failed.
    jpeg_decompress_struct decompressor{};
    JumpingErrorManager errors;
    decompressor.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = PrintAndJumpBack;
    const bool decoded = DecodeRows(decompressor, errors, data, size, texture);
    jpeg_destroy_decompress(&decompressor);
    return decoded;
}
