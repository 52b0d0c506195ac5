#pragma once
// Which texture formats an OpenGL ES context samples as stored: the same rule on ES 1.1 and ES 2.0. Every
// uncompressed code but the three without an API format; compressed codes only with their extension.

#include "Runtime/GfxDevice/TextureFormat.h"

/// has(name) answers whether the context offers the extension.
template <typename HasExtension> void FillGLESTextureFormatSupport(bool* formats, HasExtension&& has)
{
    formats[TexFormat::ARGB32] = false;
    formats[TexFormat::RGB24Alias] = false;
    formats[TexFormat::Alpha16] = false;
    const bool s3tc = has("GL_EXT_texture_compression_s3tc");
    formats[TexFormat::DXT1] = s3tc || has("GL_EXT_texture_compression_dxt1");
    formats[TexFormat::DXT3] = s3tc;
    formats[TexFormat::DXT5] = s3tc;
    const bool pvrtc = has("GL_IMG_texture_compression_pvrtc");
    for (TextureFormat format = TexFormat::PVRTC2RGB; format <= TexFormat::PVRTC4RGBA; ++format)
        formats[format] = pvrtc;
    formats[TexFormat::ETC1RGB] = has("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = has("GL_AMD_compressed_ATC_texture") || has("GL_ATI_texture_compression_atitc");
    formats[TexFormat::ATCRGB] = atc;
    formats[TexFormat::ATCRGBA] = atc;
}
