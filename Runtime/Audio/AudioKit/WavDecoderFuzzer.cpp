// The WAV reader over arbitrary bytes.

#include "Runtime/Audio/AudioKit/AudioDecoderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzAudioDecoder(&AudioKit::OpenWavDecoder, data, size);
}
