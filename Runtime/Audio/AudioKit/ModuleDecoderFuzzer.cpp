// Rate floor 100/s: every input loads a module with the library, which sets up a whole player for it.
// The tracker-module decoder over arbitrary bytes. A module is mixed frame by frame, so each input renders a
// twentieth of a second at its start, middle and end rather than the whole song.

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
    constexpr int kRoundsPerPass = 2;
    return FuzzAudioDecoder(&OpenModule, data, size, kRoundsPerPass);
}
