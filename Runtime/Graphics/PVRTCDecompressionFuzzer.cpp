// The software decoder of PVRTC levels at 2 and 4 bits per pixel, fed sizes and block bytes as texture files hand them
// over.

#include "Runtime/Graphics/TextureDecompressionFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextureFormat s_Formats[] = {TexFormat::PVRTC2RGB, TexFormat::PVRTC2RGBA, TexFormat::PVRTC4RGB,
                                              TexFormat::PVRTC4RGBA};
    return FuzzTextureDecompression(s_Formats, sizeof(s_Formats) / sizeof(s_Formats[0]), data, size);
}
