// Texture uploads and image readback of the OpenGL ES 2.0 device.

#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESReadback.h"
#include "Runtime/GfxDevice/opengles/GLESTextureLevels.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

// Index of this file:
// [SECTION] Upload formats
// [SECTION] Preparing one level
// [SECTION] Uploads
// [SECTION] Readback

// [SECTION] Upload formats

namespace
{
    struct UploadFormatEntry
    {
        GLES20TextureUploadFormat api;
        bool hasApiFormat;
        /// Uploaded instead when the context cannot take the format; 0 means RGBA32.
        TextureFormat fallback;
    };

    const UploadFormatEntry* FindUploadFormatEntry(TextureFormat format)
    {
        static const UploadFormatEntry s_Entries[TexFormat::kCount] = {
            /* 0 */ {{}, false, 0},
            /* 1 Alpha8 */ {{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, false}, true, 0},
            /* 2 ARGB16 */ {{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false}, true, 0},
            /* 3 RGB24 */ {{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false}, true, 0},
            /* 4 RGBA32 */ {{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false}, true, 0},
            /* 5 ARGB32 */ {{}, false, TexFormat::RGBA32},
            /* 6 Float128 */ {{}, false, 0},
            /* 7 RGB16 */ {{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false}, true, 0},
            /* 8 RGB24Alias */ {{}, false, TexFormat::RGB24},
            /* 9 Alpha16 */ {{}, false, TexFormat::Alpha8},
            /* 10 DXT1 */ {{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, true}, true, TexFormat::RGBA32},
            /* 11 DXT3 */ {{GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true}, true, TexFormat::RGBA32},
            /* 12 DXT5 */ {{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true}, true, TexFormat::RGBA32},
            /* 13-20 */ {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            /* 21-29 */ {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            {{}, false, 0},
            /* 30 */ {{GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, true}, true, TexFormat::RGBA32},
            /* 31 */ {{GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, true}, true, TexFormat::RGBA32},
            /* 32 */ {{GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, true}, true, TexFormat::RGBA32},
            /* 33 */ {{GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, true}, true, TexFormat::RGBA32},
            /* 34 */ {{GL_ETC1_RGB8_OES, 0, 0, true}, true, TexFormat::RGBA32},
            /* 35 ATCRGB */ {{}, false, TexFormat::RGBA32},
            /* 36 ATCRGBA */ {{}, false, TexFormat::RGBA32},
        };
        if (!IsValidTextureFormat(format))
            return nullptr;
        return &s_Entries[format];
    }

    const char* DecompressionWarning(TextureFormat format)
    {
        switch (format)
        {
            case TexFormat::PVRTC2RGB:
            case TexFormat::PVRTC2RGBA:
            case TexFormat::PVRTC4RGB:
            case TexFormat::PVRTC4RGBA:
                return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
            case TexFormat::DXT1:
            case TexFormat::DXT3:
            case TexFormat::DXT5:
                return "WARNING: DXT texture format is not supported, decompressing texture\n";
            case TexFormat::ETC1RGB:
                return "WARNING: ETC texture format is not supported, decompressing texture\n";
            case TexFormat::ATCRGB:
            case TexFormat::ATCRGBA:
                return "WARNING: ATC texture format is not supported, decompressing texture\n";
            default:
                return nullptr;
        }
    }
} // namespace

bool GetGLES20TextureUploadFormat(TextureFormat format, GLES20TextureUploadFormat& out)
{
    const UploadFormatEntry* entry = FindUploadFormatEntry(format);
    if (entry == nullptr || !entry->hasApiFormat)
        return false;
    out = entry->api;
    return true;
}

TextureUploadChoice ChooseUploadFormatGLES20(TextureFormat format)
{
    TextureUploadChoice choice;
    const UploadFormatEntry* entry = FindUploadFormatEntry(format);
    if (entry == nullptr)
    {
        choice.uploadFormat = format;
        return choice;
    }
    if (entry->hasApiFormat && gGraphicsCaps.textureFormatSupported[format])
    {
        choice.uploadFormat = format;
        return choice;
    }
    if (IsCompressedTextureFormat(format))
    {
        choice.decompress = true;
        if (const char* warning = DecompressionWarning(format))
            PrintConsole("%s", warning);
    }
    choice.uploadFormat = entry->fallback != 0 ? entry->fallback : TexFormat::RGBA32;
    return choice;
}

// [SECTION] Preparing one level

namespace
{
    /// Sends one prepared level to the bound texture's target.
    void UploadLevel(GLenum target, int level, const GLES20TextureUploadFormat& api, int width, int height,
                     const uint8_t* data, size_t bytes)
    {
        if (api.compressed)
        {
            FENRA_GL_CHK(gGLES2.CompressedTexImage2D(target, level, api.internalFormat, width, height, 0,
                                                     static_cast<GLsizei>(bytes), data));
        }
        else
        {
            FENRA_GL_CHK(gGLES2.TexImage2D(target, level, static_cast<GLint>(api.internalFormat), width, height, 0,
                                           api.format, api.type, data));
        }
    }

    /// Finds the API description of a format the context takes as it is; logs and answers false for any other
    /// (TextureUploadPixels.h decodes those first). Otherwise binds the texture on unit 0 and sets the unpack
    /// alignment every upload uses.
    bool BeginUpload(GfxDeviceGLES20& device, TextureID texture, TextureDimension dimension, TextureFormat format,
                     GLES20TextureUploadFormat& api)
    {
        const UploadFormatEntry* entry = FindUploadFormatEntry(format);
        // Uncompressed formats with an API description are always taken (the fallbacks among them); compressed
        // ones only when the context samples them.
        const bool takenAsStored = entry != nullptr && entry->hasApiFormat &&
                                   (!IsCompressedTextureFormat(format) || gGraphicsCaps.textureFormatSupported[format]);
        if (!takenAsStored || !GetGLES20TextureUploadFormat(format, api))
        {
            FENRA_ERROR(FormatString("Format not supported: %u!", static_cast<unsigned>(format)));
            return false;
        }
        device.SetTexture(0, texture, dimension);
        FENRA_GL_CHK(gGLES2.PixelStorei(GL_UNPACK_ALIGNMENT, 1));
        return true;
    }
} // namespace

// [SECTION] Uploads

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width,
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
    if (!BeginUpload(*this, texture, TextureDimension::Tex2D, format, api))
        return;
    const int maxSize = gGraphicsCaps.maxTextureSize;
    const GLESTextureLevelPlan plan = MakeGLESTextureLevelPlan(width, height, mipCount, skipMipLevels, maxSize);
    const int uploadedLevels = CountSentGLESTextureLevels(plan);
    if (uploadedLevels == 0)
        return;
    if (gGraphicsCaps.hasMipMaxLevel)
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, uploadedLevels - 1));

    // Levels left out are never numbered: the first one uploaded is API level 0, so the texture is complete.
    ForEachSentGLESTextureLevel(plan, data, format,
                                [&api](int level, int width, int height, const uint8_t* upload, size_t bytes)
                                { UploadLevel(GL_TEXTURE_2D, level, api, width, height, upload, bytes); });
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                                        TextureFormat format, int mipCount)
{
    if (!gGraphicsCaps.hasCubemaps || data == nullptr || size <= 0 || mipCount <= 0)
        return;
    GLES20TextureUploadFormat api;
    if (!BeginUpload(*this, texture, TextureDimension::Cube, format, api))
        return;
    GLESTextureLevelPreparer preparer(format);
    // +X, -X, +Y, -Y, +Z, -Z: the API's face targets are consecutive in that order.
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* levelData = data + static_cast<ptrdiff_t>(face) * faceDataSize;
        for (int level = 0; level < mipCount; ++level)
        {
            const int side = GetGLESTextureLevelSide(size, level);
            const uint8_t* upload = nullptr;
            size_t bytes = 0;
            preparer.Prepare(levelData, side, side, upload, bytes);
            UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, api, side, side, upload, bytes);
            levelData += CalculateImageSize(side, side, format);
        }
    }
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                             int width, int height, TextureFormat format)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return;
    if (IsCompressedTextureFormat(format))
    {
        // Neither the decoders nor the API's compressed sub-images cover arbitrary rectangles of every format.
        FENRA_ERROR(
            FormatString("Compressed texture data (format %d) can not be uploaded into part of a texture", format));
        return;
    }
    GLES20TextureUploadFormat api;
    if (!BeginUpload(*this, texture, TextureDimension::Tex2D, format, api))
        return;
    GLESTextureLevelPreparer preparer(format);
    const uint8_t* upload = nullptr;
    size_t bytes = 0;
    preparer.Prepare(data, width, height, upload, bytes);
    FENRA_GL_CHK(gGLES2.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, api.format, api.type, upload));
}

// [SECTION] Readback

namespace
{
    /// The format and type glReadPixels takes for an image format read without conversion; false when the image
    /// is read as RGBA and converted.
    bool FindDirectReadFormat(TextureFormat format, GLenum& outFormat)
    {
        if (format == TexFormat::RGBA32)
        {
            outFormat = GL_RGBA;
            return true;
        }
        GLenum own = 0;
        if (format == TexFormat::Alpha8)
            own = GL_ALPHA;
        else if (format == TexFormat::RGB24)
            own = GL_RGB;
        else
            return false; // ARGB32 has no API order of its own.
        GLint preferredFormat = 0;
        GLint preferredType = 0;
        FENRA_GL_CHK(gGLES2.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &preferredFormat));
        FENRA_GL_CHK(gGLES2.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &preferredType));
        if (static_cast<GLenum>(preferredFormat) != own || preferredType != GL_UNSIGNED_BYTE)
            return false;
        outFormat = own;
        return true;
    }

} // namespace

bool GfxDeviceGLES20::ReadbackImage(const GfxPixelRows& image, int left, int bottom, int width, int height, int destX,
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
    GLESReadbackRect rect{left, bottom, width, height, destX, destY};
    if (!ClipGLESReadback(rect, knowsTarget, targetWidth, targetHeight, image.width, image.height))
        return true;
    left = rect.left;
    bottom = rect.bottom;
    width = rect.width;
    height = rect.height;
    destX = rect.destX;
    destY = rect.destY;

    // A multisampled screen cannot be read as it is: its resolved pixels are.
    const ScopedResolvedScreenRead resolvedScreen;
    FENRA_GL_CHK(gGLES2.PixelStorei(GL_PACK_ALIGNMENT, 1));
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    uint8_t* destination = image.data + static_cast<ptrdiff_t>(destY) * image.rowBytes + destX * bytesPerPixel;
    GLenum directFormat = 0;
    // Without a pack row length the API writes rows back to back, so only an image whose rows are exactly the
    // rectangle's width (or a single row) can take the pixels directly.
    const bool rowsContiguous = height == 1 || image.rowBytes == width * bytesPerPixel;
    if (rowsContiguous && FindDirectReadFormat(format, directFormat))
    {
        FENRA_GL_CHK(gGLES2.ReadPixels(left, bottom, width, height, directFormat, GL_UNSIGNED_BYTE, destination));
        return true;
    }

    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    FENRA_GL_CHK(gGLES2.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()));
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* source = rgba.data() + static_cast<size_t>(row) * width * 4;
        uint8_t* target = destination + static_cast<ptrdiff_t>(row) * image.rowBytes;
        for (int x = 0; x < width; ++x, source += 4, target += bytesPerPixel)
            StoreGLESReadPixel(format, source, target);
    }
    return true;
}
