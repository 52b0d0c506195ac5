// JPEG bytes into a texture through LoadImage, over the engine's memory source (cut-short files end in a marker).
// The input layout is ImageFileFuzzing.h's.

#include "Runtime/Graphics/ImageFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ImageFileFuzzing::LoadImage(data, size, false);
}
