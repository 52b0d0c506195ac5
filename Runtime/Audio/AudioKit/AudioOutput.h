#pragma once
// Where the kit's mixed blocks go: nowhere at the pace of a sound card (no-sound), an OpenAL Soft playback
// device through one streaming source, or OpenAL Soft's loopback device, which renders only when asked.
// The mix function is called with the stereo float block to fill; threads of the outputs call it.

#include "Runtime/Audio/AudioKit/AudioKit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AudioKit
{
    using MixFunction = std::function<void(float* stereo, uint32_t frames)>;

    class Output
    {
    public:
        virtual ~Output() = default;
        /// Loopback only: mixes as many blocks as needed and renders exactly `frames` frames into out.
        virtual Result Render(float* out, uint32_t frames)
        {
            (void)out;
            (void)frames;
            return kErrUnsupported;
        }
    };

    /// The names of OpenAL's playback devices, the default first.
    std::vector<std::string> EnumerateOutputDevices();

    std::unique_ptr<Output> StartNoSoundOutput(MixFunction mix, uint32_t blockFrames, int32_t sampleRate,
                                               Result* result);
    std::unique_ptr<Output> StartDeviceOutput(const std::string& device, MixFunction mix, uint32_t blockFrames,
                                              int32_t blockCount, int32_t sampleRate, Result* result);
    std::unique_ptr<Output> StartLoopbackOutput(MixFunction mix, uint32_t blockFrames, int32_t sampleRate,
                                                Result* result);
} // namespace AudioKit
