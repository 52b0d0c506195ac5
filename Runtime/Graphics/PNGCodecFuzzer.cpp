// PNG bytes into a texture through LoadImage (the JPEG decoder refuses them first), and every decoded picture
// through the encoder and back. The input layout is ImageFileFuzzing.h's.

#include "Runtime/Graphics/ImageFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ImageFileFuzzing::LoadImage(data, size, true);
}
