#pragma once
// Inside the audio kit: how the handle classes reach their slots under their system's lock, the wave data and
// spectra of an output history, and the failures tests inject into calls. Only the kit's own files include this.

#include "Runtime/Audio/AudioKit/AudioKitCore.h"

#include <memory>
#include <mutex>
#include <vector>

namespace AudioKit
{
    /// kOk, or the failure a test injected for this call (taken once).
    Result Injected(const char* call);

#define AUDIOKIT_INJECTABLE(name)                                                                                      \
    if (const Result injected = Injected(name); injected != kOk)                                                       \
    return injected

    using Lock = std::unique_lock<std::recursive_mutex>;

    /// Locks a handle's system and finds its slot; the function runs only for a live handle.
    template <class Find, class Function> Result WithSlot(const HandleData& handle, Find find, Function function)
    {
        std::shared_ptr<SystemCore> core = handle.core.lock();
        if (core == nullptr || handle.generation == 0)
            return kErrInvalidHandle;
        Lock lock(core->m_Lock);
        auto* slot = find(*core, handle);
        if (slot == nullptr)
            return kErrInvalidHandle;
        return function(*core, *slot, lock);
    }

    template <class Function> Result WithVoice(const HandleData& handle, Function function)
    {
        return WithSlot(
            handle, [](SystemCore& core, const HandleData& h) { return core.FindVoice(h); },
            [&](SystemCore& core, VoiceSlot& voice, Lock& lock) { return function(core, voice, lock); });
    }
    template <class Function> Result WithSound(const HandleData& handle, Function function)
    {
        return WithSlot(
            handle, [](SystemCore& core, const HandleData& h) { return core.FindSound(h); },
            [&](SystemCore& core, SoundSlot& sound, Lock& lock) { return function(core, sound, lock); });
    }
    template <class Function> Result WithGroup(const HandleData& handle, Function function)
    {
        return WithSlot(
            handle, [](SystemCore& core, const HandleData& h) { return core.FindGroup(h); },
            [&](SystemCore& core, GroupSlot& group, Lock& lock) { return function(core, group, lock); });
    }
    template <class Function> Result WithDSP(const HandleData& handle, Function function)
    {
        return WithSlot(
            handle, [](SystemCore& core, const HandleData& h) { return core.FindDSP(h); },
            [&](SystemCore& core, DSPSlot& dsp, Lock& lock) { return function(core, dsp, lock); });
    }

    /// Spectrum of the last `count` frames of a stereo history ring (Hann-windowed, magnitudes 0..1).
    Result SpectrumOf(const std::vector<float>& history, uint32_t write, float* data, int32_t count,
                      int32_t channelOffset);
    /// The last `count` frames of one channel of a stereo history ring, oldest first.
    Result WaveOf(const std::vector<float>& history, uint32_t write, float* data, int32_t count, int32_t channelOffset);
} // namespace AudioKit
