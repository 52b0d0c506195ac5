// The software decoder of ETC1 levels, fed sizes and block bytes as texture files hand them over.

#include "Runtime/Graphics/TextureDecompressionFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextureFormat s_Formats[] = {TexFormat::ETC1RGB};
    return FuzzTextureDecompression(s_Formats, sizeof(s_Formats) / sizeof(s_Formats[0]), data, size);
}
