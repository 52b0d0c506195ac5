// The kit's channels: one playing voice each, its state, its place in time, its 3D settings and its output.

#include "Runtime/Audio/AudioKit/AudioKitHandles.h"

#include <algorithm>
#include <cmath>

namespace AudioKit
{
    // Index and generation together name one use of a voice slot, so a handle to an earlier voice
    // in the same slot differs. The cores are compared through lock(): once a system is gone its
    // handles lock to null, and two such handles are equal if index and generation match.
    bool Channel::operator==(const Channel& other) const
    {
        return m_Handle.index == other.m_Handle.index && m_Handle.generation == other.m_Handle.generation &&
               m_Handle.core.lock() == other.m_Handle.core.lock();
    }

    Result Channel::Stop()
    {
        // The pattern of nearly every method here: WithVoice resolves the handle and runs the
        // lambda with the kit lock held, so the lambda can touch the slot directly. Argument
        // checks that need no voice come before it, outside the lock.
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot&, Lock&)
                         {
                             // Holding the kit lock, no mixer callback of this voice is in progress.
                             core.EndVoice(m_Handle.index);
                             return kOk;
                         });
    }

    Result Channel::SetPaused(bool paused)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // Only the flag changes; the voice keeps its slot, its position and
                             // its start clock.
                             voice.paused = paused;
                             return kOk;
                         });
    }

    Result Channel::GetPaused(bool* paused) const
    {
        // As in the other plain getters, a null pointer is refused before the voice is looked up,
        // and the caller's variable is written only inside the lambda. If the handle no longer
        // resolves, it keeps its old value.
        if (paused == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *paused = voice.paused;
                             return kOk;
                         });
    }

    Result Channel::IsPlaying(bool* playing) const
    {
        if (playing == nullptr)
            return kErrInvalidParam;
        *playing = false;
        // The answer is whether the lambda ran at all: false was stored beforehand and becomes
        // true only for a voice that still resolves. The paused flag is not consulted, so a paused
        // voice counts as playing.
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot&, Lock&)
                         {
                             *playing = true;
                             return kOk;
                         });
    }

    Result Channel::SetVolume(float volume)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // NaN is tested first because std::clamp would let it through: every
                             // comparison with it is false. So 1.5 becomes 1, -0.2 becomes 0 and
                             // NaN becomes 0, all with kOk.
                             voice.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
                             return kOk;
                         });
    }

    Result Channel::GetVolume(float* volume) const
    {
        if (volume == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *volume = voice.volume;
                             return kOk;
                         });
    }

    Result Channel::SetFrequency(float frequency)
    {
        // Unlike volume and pan, NaN and infinity are errors here and leave the old frequency in
        // place.
        if (!std::isfinite(frequency))
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot& voice, Lock&)
                         {
                             // Streams play forwards only: their worker decodes ahead, never back.
                             if (core.m_Sounds[voice.sound].stream != nullptr && frequency < 0.0f)
                                 frequency = 0.0f;
                             // The sign survives for sounds that are not streams, where a negative
                             // value plays backwards. Asked for -44100, a loaded sound stores
                             // -44100 and a stream stores 0; 2000000 is cut to 1000000 for both.
                             voice.frequency = std::clamp(frequency, -1.0e6f, 1.0e6f);
                             return kOk;
                         });
    }

    Result Channel::GetFrequency(float* frequency) const
    {
        if (frequency == nullptr)
            return kErrInvalidParam;
        // Returns the stored value, which after clamping may differ from the one passed to
        // SetFrequency.
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *frequency = voice.frequency;
                             return kOk;
                         });
    }

    Result Channel::SetPan(float pan)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // NaN falls back to 0, the middle of the range; anything beyond -1 or
                             // 1 is cut to that end.
                             voice.pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
                             return kOk;
                         });
    }

    Result Channel::SetMute(bool mute)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // Kept apart from the volume, so unmuting brings back the old level
                             // and GetVolume is not affected by muting.
                             voice.mute = mute;
                             return kOk;
                         });
    }

    Result Channel::GetMute(bool* mute) const
    {
        if (mute == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *mute = voice.mute;
                             return kOk;
                         });
    }

    Result Channel::SetPriority(int32_t priority)
    {
        // Both ends are allowed, 0 and 256. A value outside is refused, not clamped, and the voice
        // keeps its priority.
        if (priority < 0 || priority > 256)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.priority = priority;
                             return kOk;
                         });
    }

    Result Channel::GetPriority(int32_t* priority) const
    {
        if (priority == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *priority = voice.priority;
                             return kOk;
                         });
    }

    namespace
    {
        /// A position in a time unit as frames of the sound; false for a unit the kit does not take.
        bool ToFrames(const SoundSlot& sound, uint32_t position, uint32_t unit, uint64_t* frames)
        {
            switch (unit)
            {
                // Widened to 64 bits before multiplying: at 44100 Hz a 32-bit product would
                // overflow after about 97 seconds. The division rounds down, so 1 ms becomes 44
                // frames.
                case TimeUnit::kMilliseconds:
                    *frames = static_cast<uint64_t>(position) * static_cast<uint64_t>(sound.format.sampleRate) / 1000;
                    return true;
                case TimeUnit::kPCM:
                    *frames = position;
                    return true;
                // Divides by the size of one frame and drops any part of a frame: in 16-bit
                // stereo, byte 1003 falls in frame 250. The minimum of 1 prevents division by zero
                // for a format whose frame size works out as 0.
                case TimeUnit::kPCMBytes:
                    *frames =
                        position / static_cast<uint64_t>(std::max(1, sound.format.channels * sound.format.bits / 8));
                    return true;
                // Leaves frames unwritten; SetPosition turns the false into kErrInvalidParam.
                default:
                    return false;
            }
        }
    } // namespace

    Result Channel::SetPosition(uint32_t position, uint32_t unit)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot& voice, Lock&)
                         {
                             SoundSlot& sound = core.m_Sounds[voice.sound];
                             uint64_t frames = 0;
                             if (!ToFrames(sound, position, unit, &frames))
                                 return kErrInvalidParam;
                             // A length of 0 means there is nothing to check against, so any
                             // position passes. Otherwise the length itself is already out of
                             // range: a sound of 44100 frames takes 0 to 44099.
                             if (sound.format.lengthFrames > 0 && frames >= sound.format.lengthFrames)
                                 return kErrInvalidParam;
                             // A stream's place lives in its sound slot as well as in the voice,
                             // and the two must move together under the lock. The seek request
                             // counts from the start of the sound, while ring.first and
                             // voice.position count from loopStart onwards.
                             if (sound.stream != nullptr)
                             {
                                 // The worker seeks; until it has, the voice plays silence from the new place.
                                 sound.seekRequest = static_cast<int64_t>(frames);
                                 // A stream that had reached its end has data to deliver again
                                 // after the seek, so the mark is taken back.
                                 sound.streamEnded = false;
                                 // With loopStart at 88200, a seek to frame 1000 requests 1000 but
                                 // puts the ring at 89200. For a sound of 44100 frames GetPosition
                                 // brings that back to 1000 with its modulo.
                                 sound.ring.first = sound.loopStart + frames;
                                 // Drops the frames decoded from the old place; otherwise they
                                 // would be taken for frames of the new one.
                                 sound.ring.count = 0;
                                 voice.position = static_cast<double>(sound.ring.first);
                                 // Comes last, when the request and the emptied ring are both in
                                 // place for the worker to find.
                                 core.m_WorkerWake.notify_all();
                             }
                             else
                             {
                                 // All the data of such a sound is at hand, so moving the voice is
                                 // enough and takes effect at once.
                                 voice.position = static_cast<double>(frames);
                             }
                             return kOk;
                         });
    }

    Result Channel::GetPosition(uint32_t* position, uint32_t unit) const
    {
        if (position == nullptr)
            return kErrInvalidParam;
        return WithVoice(
            m_Handle,
            [&](SystemCore& core, VoiceSlot& voice, Lock&)
            {
                const SoundSlot& sound = core.m_Sounds[voice.sound];
                // The position has a fraction, and it is floored to the frame being played. The
                // lower bound of 0 matters because converting a negative double to an unsigned
                // integer is undefined.
                uint64_t frames = static_cast<uint64_t>(std::max(0.0, std::floor(voice.position)));
                // The running position can pass the length, as it does for a stream past its first
                // round, so it is folded back into one pass of the sound. The test also keeps a
                // length of 0 out of the modulo.
                if (sound.format.lengthFrames > 0)
                    frames %= sound.format.lengthFrames;
                switch (unit)
                {
                    // Rounds down, as ToFrames does, so a round trip can lose a millisecond: 1 ms
                    // is set as 44 frames at 44100 Hz, and 44 frames read back as 0 ms.
                    case TimeUnit::kMilliseconds:
                        *position =
                            static_cast<uint32_t>(frames * 1000 / static_cast<uint64_t>(sound.format.sampleRate));
                        return kOk;
                    case TimeUnit::kPCM:
                        *position = static_cast<uint32_t>(frames);
                        return kOk;
                    // Always the first byte of a frame: frame 250 in 16-bit stereo gives 1000,
                    // even if the position was set with byte 1003.
                    case TimeUnit::kPCMBytes:
                        *position = static_cast<uint32_t>(frames * sound.format.channels * (sound.format.bits / 8));
                        return kOk;
                    default:
                        return kErrInvalidParam;
                }
            });
    }

    Result Channel::SetDelay(int32_t type, uint32_t high, uint32_t low)
    {
        // The start clock is the one delay the kit takes; any other type is refused before the
        // voice is looked up.
        if (type != DelayType::kDSPClockStart)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // Joins the halves of a 64-bit clock: high 1 and low 5 make
                             // 4294967301. The cast has to come before the shift, since shifting a
                             // 32-bit value by 32 bits is undefined.
                             voice.startClock = (static_cast<uint64_t>(high) << 32) | low;
                             return kOk;
                         });
    }

    Result Channel::GetDelay(int32_t type, uint32_t* high, uint32_t* low) const
    {
        // Both halves are required, because either one alone does not tell the clock value.
        if (type != DelayType::kDSPClockStart || high == nullptr || low == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *high = static_cast<uint32_t>(voice.startClock >> 32);
                             *low = static_cast<uint32_t>(voice.startClock);
                             return kOk;
                         });
    }

    Result Channel::SetMode(uint32_t mode)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // Loop and dimension flags form two groups. A group is cleared only
                             // if the caller names one of its flags, so the other group keeps its
                             // setting: a voice with kLoopNormal and k3D given kLoopOff ends up
                             // with kLoopOff and k3D.
                             uint32_t next = voice.mode;
                             if (mode & (Mode::kLoopOff | Mode::kLoopNormal))
                                 next &= ~(Mode::kLoopOff | Mode::kLoopNormal);
                             if (mode & (Mode::k2D | Mode::k3D))
                                 next &= ~(Mode::k2D | Mode::k3D);
                             // Flags outside this mask are ignored. k3DCustomRolloff belongs to
                             // neither group, so it can be added here, but a later call without it
                             // leaves it set.
                             voice.mode = next | (mode & (Mode::kLoopOff | Mode::kLoopNormal | Mode::k2D | Mode::k3D |
                                                          Mode::k3DCustomRolloff));
                             return kOk;
                         });
    }

    Result Channel::GetMode(uint32_t* mode) const
    {
        if (mode == nullptr)
            return kErrInvalidParam;
        // Gives back the whole word, including flags that SetMode never changes.
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *mode = voice.mode;
                             return kOk;
                         });
    }

    Result Channel::SetLoopCount(int32_t count)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // Stored as given, negative values included, with no range check.
                             voice.loopCount = count;
                             return kOk;
                         });
    }

    Result Channel::SetUserData(void* data)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // Only the pointer is kept; the data behind it stays the caller's to
                             // keep alive and to free.
                             voice.userData = data;
                             return kOk;
                         });
    }

    Result Channel::GetUserData(void** data) const
    {
        if (data == nullptr)
            return kErrInvalidParam;
        *data = nullptr;
        // The result was set to null beforehand, so a handle that no longer resolves yields null
        // and not a stale pointer.
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *data = voice.userData;
                             return kOk;
                         });
    }

    Result Channel::SetChannelGroup(const ChannelGroup& group)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot& voice, Lock&)
                         {
                             // A group index means something only within its own system, so the
                             // cores are compared first, and only then is the group looked up in
                             // this one.
                             if (group.m_Handle.core.lock().get() != &core || core.FindGroup(group.m_Handle) == nullptr)
                                 return kErrInvalidHandle;
                             // The voice remembers the slot number alone, without the generation
                             // of the group's handle.
                             voice.group = group.m_Handle.index;
                             return kOk;
                         });
    }

    Result Channel::GetCurrentSound(Sound* sound) const
    {
        if (sound == nullptr)
            return kErrInvalidParam;
        *sound = Sound();
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot& voice, Lock&)
                         {
                             // Uses the generation the voice recorded, not the one its sound slot
                             // has now. If the slot had been reused, the handle would still name
                             // the old sound and not the newcomer. On a failed lookup the caller
                             // is left with the empty Sound stored above.
                             sound->m_Handle = core.MakeHandle(voice.sound, voice.soundGeneration);
                             return kOk;
                         });
    }

    Result Channel::Set3DAttributes(const Vector* position, const Vector* velocity)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // A null pointer means leave that value alone, so position and
                             // velocity can be set separately. Given together, they change under
                             // one lock, and the mixer can't see one without the other.
                             if (position != nullptr)
                                 voice.position3D = *position;
                             if (velocity != nullptr)
                                 voice.velocity3D = *velocity;
                             return kOk;
                         });
    }

    Result Channel::Get3DAttributes(Vector* position, Vector* velocity) const
    {
        // Either pointer may be null if that value isn't wanted.
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             if (position != nullptr)
                                 *position = voice.position3D;
                             if (velocity != nullptr)
                                 *velocity = voice.velocity3D;
                             return kOk;
                         });
    }

    Result Channel::Set3DMinMaxDistance(float minDistance, float maxDistance)
    {
        // Written as negated comparisons so that NaN fails too: NaN >= 0 is false, and its
        // negation refuses it. Equal distances are allowed, such as 1 and 1, and so is a minimum
        // of 0.
        if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.minDistance = minDistance;
                             voice.maxDistance = maxDistance;
                             return kOk;
                         });
    }

    Result Channel::Set3DPanLevel(float level)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // NaN becomes 0 and other values are held between 0 and 1.
                             voice.panLevel = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
                             return kOk;
                         });
    }

    Result Channel::Set3DSpread(float angle)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // Clamped and not wrapped: 400 becomes 360, not 40.
                             voice.spread = std::isnan(angle) ? 0.0f : std::clamp(angle, 0.0f, 360.0f);
                             return kOk;
                         });
    }

    Result Channel::Get3DPanLevel(float* level) const
    {
        if (level == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *level = voice.panLevel;
                             return kOk;
                         });
    }

    Result Channel::Get3DSpread(float* angle) const
    {
        if (angle == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *angle = voice.spread;
                             return kOk;
                         });
    }

    Result Channel::Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
    {
        // The three values are judged as a set before the lock is taken, so a bad one leaves the
        // whole cone as it was.
        if (!IsValidCone(insideAngle, outsideAngle, outsideVolume))
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.coneInsideAngle = insideAngle;
                             voice.coneOutsideAngle = outsideAngle;
                             voice.coneOutsideVolume = outsideVolume;
                             return kOk;
                         });
    }

    Result Channel::Get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume) const
    {
        // Each output is optional; those passed as null are skipped, and the rest come from one
        // consistent state of the voice.
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             if (insideAngle != nullptr)
                                 *insideAngle = voice.coneInsideAngle;
                             if (outsideAngle != nullptr)
                                 *outsideAngle = voice.coneOutsideAngle;
                             if (outsideVolume != nullptr)
                                 *outsideVolume = voice.coneOutsideVolume;
                             return kOk;
                         });
    }

    Result Channel::Set3DDopplerLevel(float level)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // The upper limit is 5, not 1 as for the pan level; NaN becomes 0.
                             voice.dopplerLevel = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 5.0f);
                             return kOk;
                         });
    }

    Result Channel::GetWaveData(float* data, int32_t count, int32_t channelOffset) const
    {
        // The history and its write index are read under the kit lock, so they belong together
        // while WaveOf copies. Its result is passed on as the result of the call.
        return WithVoice(m_Handle, [&](SystemCore&, VoiceSlot& voice, Lock&)
                         { return WaveOf(voice.history, voice.historyWrite, data, count, channelOffset); });
    }

    Result Channel::GetSpectrum(float* data, int32_t count, int32_t channelOffset, int32_t window) const
    {
        (void)window;
        // Works on the same history as GetWaveData. The window argument is accepted but not used,
        // so every value of it gives the same spectrum.
        return WithVoice(m_Handle, [&](SystemCore&, VoiceSlot& voice, Lock&)
                         { return SpectrumOf(voice.history, voice.historyWrite, data, count, channelOffset); });
    }

} // namespace AudioKit
