// Texture uploads and image readback of the OpenGL ES 1.1 device. The format rules are the ES 2.0 device's
// (TexturesGLES20.h): both APIs take the same formats, and what neither takes is decoded or converted before the
// pixels reach the device (TextureUploadPixels.h).

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESReadback.h"
#include "Runtime/GfxDevice/opengles/GLESTextureLevels.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace
{
    /// The API description of a format the context takes as it is; logs and answers false for any other.
    bool FindUploadFormatGLES11(TextureFormat format, GLES20TextureUploadFormat& api)
    {
        // Support for a compressed format varies by context, so it also needs its entry in the
        // capability table. An uncompressed format passes on the description alone.
        const bool taken = GetGLES20TextureUploadFormat(format, api) &&
                           (!IsCompressedTextureFormat(format) || gGraphicsCaps.textureFormatSupported[format]);
        if (!taken)
            FENRA_ERROR(FormatString("Format not supported: %d!", static_cast<int>(format)));
        return taken;
    }

    void SendLevelGLES11(int level, const GLES20TextureUploadFormat& api, int width, int height, const uint8_t* data,
                         size_t bytes)
    {
        if (api.compressed)
        {
            FENRA_GLES1_CHK(gGLES1.CompressedTexImage2D(GL_TEXTURE_2D, level, api.internalFormat, width, height, 0,
                                                        static_cast<GLsizei>(bytes), data));
        }
        else
        {
            FENRA_GLES1_CHK(gGLES1.TexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(api.internalFormat), width,
                                              height, 0, api.format, api.type, data));
        }
    }
} // namespace

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width,
                                    int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                    int skipMipLevels)
{
    if (dimension != TextureDimension::Tex2D)
    {
        FENRA_ERROR(FormatString("Incorrect texture dimension! (dimension = %d)", static_cast<int>(dimension)));
        return;
    }
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0)
        return;
    GLES20TextureUploadFormat api;
    if (!FindUploadFormatGLES11(format, api))
        return;
    SetTexture(0, texture, dimension);
    // The rows are tightly packed. At the API's default alignment of 4, a row of five RGB24
    // pixels, 15 bytes, would be read as 16 and each following row would start further off.
    FENRA_GLES1_CHK(gGLES1.PixelStorei(GL_UNPACK_ALIGNMENT, 1));

    const int maxSize = gGraphicsCaps.maxTextureSize;
    // The plan combines the caller's skip with the size limit. A 2048 square with 12 levels under
    // a limit of 1024 sends 11 levels, starting at 1024.
    const GLESTextureLevelPlan plan = MakeGLESTextureLevelPlan(width, height, mipCount, skipMipLevels, maxSize);
    const int sentLevels = CountSentGLESTextureLevels(plan);
    // This has to come before the maximum level is set, which would otherwise become -1.
    if (sentLevels == 0)
        return;
    // Levels above the maximum size are left out and the rest numbered from 0: a texture whose level 0 is missing
    // would sample black.
    if (gGraphicsCaps.hasMipMaxLevel)
        FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, sentLevels - 1));

    ForEachSentGLESTextureLevel(plan, data, format,
                                [&api](int level, int width, int height, const uint8_t* upload, size_t bytes)
                                { SendLevelGLES11(level, api, width, height, upload, bytes); });
}

// Replaces a rectangle of a level that already has storage. mipLevel goes to the API unchanged, so
// it counts from the first level UploadTexture2D sent and not from the first level of the source
// image.
void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                           int width, int height, TextureFormat format)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return;
    if (IsCompressedTextureFormat(format))
    {
        FENRA_ERROR(
            FormatString("Compressed texture data (format %d) can not be uploaded into part of a texture", format));
        return;
    }
    GLES20TextureUploadFormat api;
    if (!FindUploadFormatGLES11(format, api))
        return;
    SetTexture(0, texture, TextureDimension::Tex2D);
    FENRA_GLES1_CHK(gGLES1.PixelStorei(GL_UNPACK_ALIGNMENT, 1));
    // The pixels need the same conversion as whole levels, or a rectangle of ARGB16 would land in
    // another channel order than the texture around it. The byte count is not passed on, as the
    // format is never compressed at this point.
    GLESTextureLevelPreparer preparer(format);
    const uint8_t* upload = nullptr;
    size_t bytes = 0;
    preparer.Prepare(data, width, height, upload, bytes);
    FENRA_GLES1_CHK(gGLES1.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, api.format, api.type, upload));
}

// False means the request can't be served: no memory, an empty rectangle or a format other than
// the four below. A rectangle with nothing left after clipping is a success that writes nothing.
bool GfxDeviceGLES::ReadbackImage(const GfxPixelRows& image, int left, int bottom, int width, int height, int destX,
                                  int destY)
{
    const TextureFormat format = image.format;
    if (image.data == nullptr || width <= 0 || height <= 0)
        return false;
    if (format != TexFormat::RGBA32 && format != TexFormat::Alpha8 && format != TexFormat::RGB24 &&
        format != TexFormat::ARGB32)
        return false;
    int targetWidth = 0;
    int targetHeight = 0;
    const bool knowsTarget = GetCurrentTargetSize(targetWidth, targetHeight);
    // Clipping edits rect in place, so the code after it must use rect and not the parameters.
    // Reading 8 x 8 pixels to (2, 2) of a 4 x 4 image leaves 2 x 2.
    GLESReadbackRect rect{left, bottom, width, height, destX, destY};
    // A rectangle that reaches past the image writes only the part inside it.
    if (!ClipGLESReadback(rect, knowsTarget, targetWidth, targetHeight, image.width, image.height))
        return true;

    FENRA_GLES1_CHK(gGLES1.PixelStorei(GL_PACK_ALIGNMENT, 1));
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    uint8_t* destination =
        image.data + static_cast<ptrdiff_t>(rect.destY) * image.rowBytes + rect.destX * bytesPerPixel;
    // ES 1.1 has no row length setting for ReadPixels, so it writes rows back to back. A direct
    // read works only if the image has no gap between rows or a single row is read.
    const bool rowsContiguous = rect.height == 1 || image.rowBytes == rect.width * bytesPerPixel;
    if (format == TexFormat::RGBA32 && rowsContiguous)
    {
        FENRA_GLES1_CHK(
            gGLES1.ReadPixels(rect.left, rect.bottom, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, destination));
        return true;
    }
    // ES 1.1 accepts RGBA with unsigned bytes for every readback, so the other formats are read
    // that way and converted. RGBA32 images with gaps between rows take this path too.
    std::vector<uint8_t> rgba(static_cast<size_t>(rect.width) * rect.height * 4);
    FENRA_GLES1_CHK(
        gGLES1.ReadPixels(rect.left, rect.bottom, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()));
    for (int row = 0; row < rect.height; ++row)
    {
        const uint8_t* source = rgba.data() + static_cast<size_t>(row) * rect.width * 4;
        // Stepping by the image's own row size leaves the bytes beside the rectangle as they were.
        // Row 0 is the lowest row read.
        uint8_t* target = destination + static_cast<ptrdiff_t>(row) * image.rowBytes;
        for (int x = 0; x < rect.width; ++x, source += 4, target += bytesPerPixel)
            StoreGLESReadPixel(format, source, target);
    }
    return true;
}
