// The software decoder of S3TC DXT1, DXT3 and DXT5 levels, fed sizes and block bytes as texture files hand them over.

#include "Runtime/Graphics/TextureDecompressionFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextureFormat s_Formats[] = {TexFormat::DXT1, TexFormat::DXT3, TexFormat::DXT5};
    return FuzzTextureDecompression(s_Formats, sizeof(s_Formats) / sizeof(s_Formats[0]), data, size);
}
