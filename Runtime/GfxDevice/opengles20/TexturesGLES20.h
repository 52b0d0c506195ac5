#pragma once
// Texture uploads and image readback of the OpenGL ES 2.0 device. GfxDeviceGLES20's upload and readback
// operations live in TexturesGLES20.cpp; these are the format rules they follow.
//
// A TextureFormat is uploaded as stored when it has an API description and the context samples it
// (GraphicsCaps::textureFormatSupported). Otherwise a compressed format is decoded in software into RGBA32 and an
// uncompressed one converted into its fallback, before the pixels reach the device (TextureUploadPixels.h); the
// device refuses any other. Levels below 4 x 4 keep their true size, and levels larger than the maximum texture
// size are left out and the rest numbered from 0.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

/// The API side of a format: glCompressedTexImage2D takes the internal format alone, glTexImage2D all three.
struct GLES20TextureUploadFormat
{
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
};

/// False for formats the API has no description of (ARGB32, RGB24Alias, Alpha16, Float128, ATC, the reserved
/// block codes and invalid codes).
bool GetGLES20TextureUploadFormat(TextureFormat format, GLES20TextureUploadFormat& out);

/// What a texture of the format is uploaded as on this context. Prints the "decompressing texture" warning when
/// the choice decodes in software.
TextureUploadChoice ChooseUploadFormatGLES20(TextureFormat format);
