#pragma once
// Texture pixels on their way to the device. The device takes only the formats it samples
// (GfxDevice::ChooseTextureUpload); a chain stored in any other is decoded (compressed formats, into RGBA32) or
// converted (the rest, into the device's fallback) here first, so every upload reaches the device as pixels it
// takes. Nothing uploaded is ever uninitialised: a level the decoder refuses becomes a placeholder of one colour,
// with an error logged. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>

class GfxDevice;

/// The opaque magenta that stands in for a level the software decoder refuses.
constexpr uint8_t kTexturePlaceholderColor[4] = {255, 0, 255, 255};

/// GfxDevice::UploadTexture2D with the chain in a format the device takes.
void UploadTexture2DPixels(GfxDevice& device, TextureID texture, TextureDimension dimension, const uint8_t* data,
                           int width, int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                           int skipMipLevels);
/// GfxDevice::UploadTextureCube with every face's chain in a format the device takes.
void UploadTextureCubePixels(GfxDevice& device, TextureID texture, const uint8_t* data, int faceDataSize, int size,
                             TextureFormat format, int mipCount);
/// GfxDevice::UploadTextureSubData2D with the rectangle in a format the device takes.
void UploadTextureSubData2DPixels(GfxDevice& device, TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                  int width, int height, TextureFormat format);
