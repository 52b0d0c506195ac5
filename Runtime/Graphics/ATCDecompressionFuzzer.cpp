// The software decoder of ATC levels with and without alpha, fed sizes and block bytes as texture files hand them over.

#include "Runtime/Graphics/TextureDecompressionFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextureFormat s_Formats[] = {TexFormat::ATCRGB, TexFormat::ATCRGBA};
    return FuzzTextureDecompression(s_Formats, sizeof(s_Formats) / sizeof(s_Formats[0]), data, size);
}
