// The kit's sounds: their length, format, defaults and mode, and their release.

#include "Runtime/Audio/AudioKit/AudioKitHandles.h"

#include <algorithm>
#include <cmath>

namespace AudioKit
{
    // Two handles match when slot index, generation and core all agree. The weak core references
    // are compared through lock(), so two empty handles match as well, and a match does not prove
    // that the sound still exists.
    bool Sound::SameAs(const HandleData& other) const
    {
        return m_Handle.index == other.index && m_Handle.generation == other.generation &&
               m_Handle.core.lock() == other.core.lock();
    }

    // The handle is cleared whether or not the lookup succeeded, so this object no longer names
    // the sound even after an error. Copies of this Sound keep their own handle values.
    Result Sound::Release()
    {
        const Result result = WithSound(m_Handle,
                                        [&](SystemCore& core, SoundSlot&, Lock& lock)
                                        {
                                            // ReleaseSound gets the lock that WithSound passed in,
                                            // so the slot is found and released under the same
                                            // Lock object.
                                            core.ReleaseSound(m_Handle.index, lock);
                                            return kOk;
                                        });
        m_Handle = HandleData();
        return result;
    }

    Result Sound::GetLength(uint32_t* length, uint32_t unit) const
    {
        // Checked before the handle is looked up, so a null pointer gives kErrInvalidParam even
        // when the handle is stale.
        if (length == nullptr)
            return kErrInvalidParam;
        return WithSound(
            m_Handle,
            [&](SystemCore&, SoundSlot& sound, Lock&)
            {
                // For a fully decoded sample this is the number of frames CreateSound really read;
                // for a stream or compressed sample it is what the decoder reported.
                const uint64_t frames = sound.format.lengthFrames;
                switch (unit)
                {
                    // Multiplying before dividing keeps the fraction of a second: 66150 frames at
                    // 44100 Hz give 1500 ms. CreateSound refuses a sample rate of zero or less, so
                    // the divisor is positive.
                    case TimeUnit::kMilliseconds:
                        *length = static_cast<uint32_t>(frames * 1000 / static_cast<uint64_t>(sound.format.sampleRate));
                        return kOk;
                    case TimeUnit::kPCM:
                        *length = static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX));
                        return kOk;
                    // Sized by the bit depth of the source format, not by the floats a decoded
                    // sample is held in: 1000 frames of 16-bit stereo give 4000 bytes. Values
                    // above UINT32_MAX are capped instead of wrapping.
                    case TimeUnit::kPCMBytes:
                        *length = static_cast<uint32_t>(std::min<uint64_t>(
                            frames * sound.format.channels * static_cast<uint64_t>(sound.format.bits / 8), UINT32_MAX));
                        return kOk;
                    // An unknown unit leaves *length untouched.
                    default:
                        return kErrInvalidParam;
                }
            });
    }

    // Each output is optional: a null pointer skips that value, so a caller can ask for the
    // channel count alone.
    Result Sound::GetFormat(int32_t* type, int32_t* format, int32_t* channels, int32_t* bits) const
    {
        return WithSound(m_Handle,
                         [&](SystemCore&, SoundSlot& sound, Lock&)
                         {
                             if (type != nullptr)
                                 *type = sound.format.type;
                             if (format != nullptr)
                                 *format = sound.format.format;
                             if (channels != nullptr)
                                 *channels = sound.format.channels;
                             if (bits != nullptr)
                                 *bits = sound.format.bits;
                             return kOk;
                         });
    }

    // These are the values PlaySound copies into a new voice. Null outputs are skipped.
    Result Sound::GetDefaults(float* frequency, float* volume, float* pan, int32_t* priority) const
    {
        return WithSound(m_Handle,
                         [&](SystemCore&, SoundSlot& sound, Lock&)
                         {
                             if (frequency != nullptr)
                                 *frequency = sound.defaultFrequency;
                             if (volume != nullptr)
                                 *volume = sound.defaultVolume;
                             if (pan != nullptr)
                                 *pan = sound.defaultPan;
                             if (priority != nullptr)
                                 *priority = sound.defaultPriority;
                             return kOk;
                         });
    }

    Result Sound::SetDefaults(float frequency, float volume, float pan, int32_t priority)
    {
        // A non-finite frequency or a priority outside 0 to 256 refuses the whole call before
        // anything is stored, while volume and pan are pulled into range below: a volume of 1.5 is
        // stored as 1.0.
        if (!std::isfinite(frequency) || priority < 0 || priority > 256)
            return kErrInvalidParam;
        return WithSound(m_Handle,
                         [&](SystemCore&, SoundSlot& sound, Lock&)
                         {
                             // Only the sound slot is written. A voice took its own copies in
                             // PlaySound, so the new defaults count for later plays.
                             sound.defaultFrequency = frequency;
                             sound.defaultVolume = std::clamp(volume, 0.0f, 1.0f);
                             sound.defaultPan = std::clamp(pan, -1.0f, 1.0f);
                             sound.defaultPriority = priority;
                             return kOk;
                         });
    }

    Result Sound::SetMode(uint32_t mode)
    {
        return WithSound(m_Handle,
                         [&](SystemCore&, SoundSlot& sound, Lock&)
                         {
                             // Only the loop and 2D/3D bits change after creation.
                             constexpr uint32_t kChangeable =
                                 Mode::kLoopOff | Mode::kLoopNormal | Mode::k2D | Mode::k3D;
                             // Each pair of bits is cleared only if the caller names one of that
                             // pair. A sound with kLoopOff and k3D given kLoopNormal ends with
                             // kLoopNormal and k3D; a mode of 0 changes nothing.
                             uint32_t next = sound.mode;
                             if (mode & (Mode::kLoopOff | Mode::kLoopNormal))
                                 next &= ~(Mode::kLoopOff | Mode::kLoopNormal);
                             if (mode & (Mode::k2D | Mode::k3D))
                                 next &= ~(Mode::k2D | Mode::k3D);
                             sound.mode = next | (mode & kChangeable);
                             return kOk;
                         });
    }

    // Returns the flags given at creation, with the loop and 2D/3D bits as SetMode last left them.
    Result Sound::GetMode(uint32_t* mode) const
    {
        if (mode == nullptr)
            return kErrInvalidParam;
        return WithSound(m_Handle,
                         [&](SystemCore&, SoundSlot& sound, Lock&)
                         {
                             *mode = sound.mode;
                             return kOk;
                         });
    }

} // namespace AudioKit
