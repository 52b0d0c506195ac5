// The tracker-module decoder over arbitrary bytes.

#include "Runtime/Audio/AudioKit/AudioDecoderFuzzing.h"

namespace
{
    AudioKit::Result OpenModule(std::unique_ptr<AudioKit::ByteSource> source,
                                std::unique_ptr<AudioKit::Decoder>* decoder)
    {
        return AudioKit::OpenModuleDecoder(std::move(source), AudioKit::SoundType::kMOD, decoder);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzAudioDecoder(&OpenModule, data, size);
}
