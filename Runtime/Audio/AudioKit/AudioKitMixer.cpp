// The kit's mixer: one block at a time, under the kit lock, voices into their groups, groups through their
// effect chains into their parents, and parentless groups (the master among them) side by side into the output;
// and the wave data and spectra read from an output history.

#include "Runtime/Audio/AudioKit/AudioKitHandles.h"
#include "Runtime/Audio/AudioKit/AudioKitResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <kiss_fftr.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace AudioKit
{
    namespace
    {
        constexpr float kSpeedOfSound = 340.0f;

        float Dot(const Vector& a, const Vector& b)
        {
            return a.x * b.x + a.y * b.y + a.z * b.z;
        }
        Vector Sub(const Vector& a, const Vector& b)
        {
            return {a.x - b.x, a.y - b.y, a.z - b.z};
        }
        Vector Cross(const Vector& a, const Vector& b)
        {
            return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }
        float Length(const Vector& v)
        {
            return std::sqrt(Dot(v, v));
        }

        /// The roll-off callback's answer applied to a voice: a volume in 0..1, NaN as silence.
        float ClampVolume(float v)
        {
            return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        }

        /// The voice's cone (about world +z) at the listener, toVoice being the listener-to-voice vector: 1
        /// within half the inside angle, the outside volume beyond half the outside angle, linear in the angle
        /// between. A listener on the voice is inside.
        float ConeGain(const VoiceSlot& voice, const Vector& toVoice)
        {
            if (voice.coneInsideAngle >= 360.0f || voice.coneOutsideVolume == 1.0f)
                return 1.0f;
            const float distance = Length(toVoice);
            if (!(distance > 1e-6f))
                return 1.0f;
            // The angle between +z and the direction from the voice to the listener.
            const float cosine = std::clamp(-toVoice.z / distance, -1.0f, 1.0f);
            const float angle = std::acos(cosine) * (180.0f / 3.14159265358979f);
            const float inside = 0.5f * voice.coneInsideAngle;
            const float outside = 0.5f * voice.coneOutsideAngle;
            if (angle <= inside)
                return 1.0f;
            if (angle >= outside)
                return voice.coneOutsideVolume;
            const float t = (angle - inside) / (outside - inside);
            return 1.0f + t * (voice.coneOutsideVolume - 1.0f);
        }

        /// to[i] += from[i], four at a time where SSE is there: the same single additions either way.
        void AddSamples(float* __restrict to, const float* __restrict from, size_t count)
        {
            size_t i = 0;
#if defined(__SSE__)
            for (; i + 4 <= count; i += 4)
                _mm_storeu_ps(to + i, _mm_add_ps(_mm_loadu_ps(to + i), _mm_loadu_ps(from + i)));
#endif
            for (; i < count; ++i)
                to[i] += from[i];
        }

        /// Copies floats with streaming stores where SSE is there: the history rings (128 KB a voice) are read
        /// only when asked, and written through the cache they would push the mix's own buffers out of it.
        void StreamFloats(float* to, const float* from, size_t count)
        {
            size_t i = 0;
#if defined(__SSE__)
            for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0; ++i)
                to[i] = from[i];
            for (; i + 4 <= count; i += 4)
                _mm_stream_ps(to + i, _mm_loadu_ps(from + i));
#endif
            for (; i < count; ++i)
                to[i] = from[i];
        }

        /// Appends stereo frames to a ring of kHistoryFrames frames; of a block longer than the ring only its last
        /// frames stay, where frame by frame they would have been written last.
        void WriteHistory(std::vector<float>& ring, uint32_t& write, const float* stereo, uint32_t frames)
        {
            if (frames > kHistoryFrames)
            {
                stereo += 2 * static_cast<size_t>(frames - kHistoryFrames);
                write = (write + (frames - kHistoryFrames)) % kHistoryFrames;
                frames = kHistoryFrames;
            }
            const uint32_t first = std::min(frames, kHistoryFrames - write);
            StreamFloats(ring.data() + 2 * static_cast<size_t>(write), stereo, 2 * static_cast<size_t>(first));
            StreamFloats(ring.data(), stereo + 2 * static_cast<size_t>(first), 2 * static_cast<size_t>(frames - first));
            write = (write + frames) % kHistoryFrames;
#if defined(__SSE__)
            // Streaming stores are weakly ordered: they must be done before the kit lock is released, which is
            // what makes the history visible to the thread that reads it.
            _mm_sfence();
#endif
        }
    } // namespace

    bool SystemCore::FetchFrame(VoiceSlot& voice, SoundSlot& sound, int64_t frame, float* out)
    {
        const int32_t channels = sound.format.channels;
        if (frame < 0)
            return false;
        const uint64_t f = static_cast<uint64_t>(frame);
        if (!sound.pcm.empty() || (sound.stream == nullptr && voice.decoder == nullptr))
        {
            if (f >= sound.format.lengthFrames)
                return false;
            std::memcpy(out, sound.pcm.data() + f * channels, sizeof(float) * channels);
            return true;
        }
        FrameWindow& window = sound.stream != nullptr ? sound.ring : voice.window;
        if (f >= window.first && f < window.first + window.count)
        {
            std::memcpy(out, window.frames.data() + (f - window.first) * channels, sizeof(float) * channels);
            return true;
        }
        if (sound.stream != nullptr || voice.decoder == nullptr)
            return false;

        // A compressed voice decodes its next window itself; a jump (a seek, playing backwards) seeks first.
        if (f >= sound.format.lengthFrames)
            return false;
        const uint32_t windowFrames = 1024;
        const bool next = f == window.first + window.count;
        if (!next && voice.decoder->Seek(f) != kOk)
            return false;
        window.frames.resize(static_cast<size_t>(windowFrames) * channels);
        uint32_t got = 0;
        voice.decoder->Read(window.frames.data(), windowFrames, &got);
        window.first = f;
        window.count = got;
        if (got == 0)
            return false;
        std::memcpy(out, window.frames.data(), sizeof(float) * channels);
        return true;
    }

    float SystemCore::GroupGain(uint32_t group) const
    {
        float gain = 1.0f;
        for (int depth = 0; group != kNoGroup && depth < 64; ++depth)
        {
            const GroupSlot& slot = m_Groups[group];
            gain *= slot.mute ? 0.0f : slot.volume;
            group = slot.parent;
        }
        return gain;
    }

    bool SystemCore::GroupPaused(uint32_t group) const
    {
        for (int depth = 0; group != kNoGroup && depth < 64; ++depth)
        {
            if (m_Groups[group].paused)
                return true;
            group = m_Groups[group].parent;
        }
        return false;
    }

    void SystemCore::MixVoice(uint32_t index, uint32_t frames, std::vector<float>& scratch)
    {
        VoiceSlot& voice = m_Voices[index];
        SoundSlot& sound = m_Sounds[voice.sound];
        if (voice.paused || GroupPaused(voice.group))
            return;
        // A voice armed on the DSP clock starts on exactly that frame of the block, or waits for a later one.
        if (voice.startClock >= m_Clock + frames)
            return;
        const uint32_t offset = voice.startClock > m_Clock ? static_cast<uint32_t>(voice.startClock - m_Clock) : 0;

        float volume = voice.mute ? 0.0f : voice.volume;
        float pan = voice.pan;
        float pitch = 1.0f;
        if (voice.mode & Mode::k3D)
        {
            const Vector toVoice = Sub(voice.position3D, m_ListenerPosition);
            const float distance = Length(toVoice) * m_DistanceFactor;
            float attenuation;
            if ((voice.mode & Mode::k3DCustomRolloff) && m_Rolloff != nullptr)
            {
                Channel channel;
                channel.m_Handle = MakeHandle(index, voice.generation);
                attenuation = ClampVolume(m_Rolloff(channel, distance));
                if (!m_Voices[index].active) // the callback may not stop voices; be safe anyway
                    return;
            }
            else
            {
                const float minimum = std::max(voice.minDistance, 1e-6f);
                const float d = std::clamp(distance, minimum, std::max(voice.maxDistance, minimum));
                attenuation = ClampVolume(minimum / (minimum + m_RolloffScale * (d - minimum)));
            }
            volume *= attenuation * ConeGain(voice, toVoice);

            float pan3D = 0.0f;
            if (distance > 1e-6f)
            {
                const Vector right = Cross(m_ListenerUp, m_ListenerForward);
                const float rightLength = Length(right);
                if (rightLength > 1e-6f)
                    pan3D = std::clamp(Dot(toVoice, right) / (rightLength * Length(toVoice)), -1.0f, 1.0f);
                const Vector direction = {toVoice.x / Length(toVoice), toVoice.y / Length(toVoice),
                                          toVoice.z / Length(toVoice)};
                const float scale = m_DopplerScale * voice.dopplerLevel;
                const float listenerTowards = Dot(m_ListenerVelocity, direction) * scale;
                const float voiceAway = Dot(voice.velocity3D, direction) * scale;
                const float denominator = std::max(kSpeedOfSound + voiceAway, kSpeedOfSound * 0.1f);
                pitch = std::clamp((kSpeedOfSound + listenerTowards) / denominator, 0.1f, 10.0f);
            }
            pan3D *= 1.0f - std::clamp(voice.spread, 0.0f, 360.0f) / 360.0f;
            const float level = std::clamp(voice.panLevel, 0.0f, 1.0f);
            pan = pan * (1.0f - level) + pan3D * level;
        }
        volume *= GroupGain(voice.group);
        const float clampedPan = std::clamp(pan, -1.0f, 1.0f);
        const float leftGain = volume * std::min(1.0f, 1.0f - clampedPan);
        const float rightGain = volume * std::min(1.0f, 1.0f + clampedPan);

        const double step = static_cast<double>(voice.frequency) * pitch / m_SampleRate;
        const int32_t channels = sound.format.channels;
        const uint64_t length = sound.format.lengthFrames;
        const bool loop = (voice.mode & Mode::kLoopNormal) && voice.loopCount != 0 && length > 0;
        const bool isStream = sound.stream != nullptr;
        float* groupBuffer = m_Groups[voice.group].buffer.data();
        float a[8];
        float b[8];
        scratch.resize(2 * static_cast<size_t>(frames));
        bool ended = false;

        // Decoded samples, the common case, read their frames directly.
        const bool direct = !sound.pcm.empty() && (channels == 1 || channels == 2);
        if (direct)
        {
            const ResampleSource source{sound.pcm.data(), channels, length, loop};
            const uint32_t end =
                Resample(source, step, {leftGain, rightGain}, voice.position, scratch.data(), offset, frames, &ended);
            std::fill(scratch.begin(), scratch.begin() + 2 * offset, 0.0f);
            std::fill(scratch.begin() + 2 * end, scratch.end(), 0.0f);
        }
        else
        {
            std::fill(scratch.begin(), scratch.end(), 0.0f);
        }
        // Compressed samples and streams fetch frame by frame: through a decoded window or the stream's ring.
        for (uint32_t i = offset; !direct && i < frames; ++i)
        {
            double position = voice.position;
            if (!isStream && loop)
            {
                // Sample voices wrap in both directions; streams wrap in the worker.
                position = std::fmod(position, static_cast<double>(length));
                if (position < 0.0)
                    position += static_cast<double>(length);
                voice.position = position;
            }
            const int64_t whole = static_cast<int64_t>(std::floor(position));
            const float fraction = static_cast<float>(position - static_cast<double>(whole));
            if (!FetchFrame(voice, sound, whole, a))
            {
                if (isStream && !sound.streamEnded)
                    break; // underrun: silence until the worker has data
                ended = true;
                break;
            }
            // Linear interpolation between this frame and the next one in the sound (wrapping when looping).
            int64_t next = whole + 1;
            if (!isStream && loop && next >= static_cast<int64_t>(length))
                next = 0;
            if (fraction == 0.0f || !FetchFrame(voice, sound, next, b))
                std::memcpy(b, a, sizeof(float) * channels);
            float left;
            float right;
            if (channels == 1)
            {
                left = right = a[0] + (b[0] - a[0]) * fraction;
            }
            else
            {
                left = a[0] + (b[0] - a[0]) * fraction;
                right = a[1] + (b[1] - a[1]) * fraction;
            }
            scratch[2 * i] = left * leftGain;
            scratch[2 * i + 1] = right * rightGain;
            voice.position += step;
            if (!isStream && !loop && (voice.position >= static_cast<double>(length) || voice.position < 0.0))
            {
                ended = true;
                break;
            }
        }

        AddSamples(groupBuffer, scratch.data(), 2 * frames);
        // 3D voices also feed the reverb bus, at the level they play (their group's chain is not on that path).
        if ((voice.mode & Mode::k3D) && !m_ReverbSend.empty())
            AddSamples(m_ReverbSend.data(), scratch.data(), 2 * frames);
        if (voice.history.size() != 2 * kHistoryFrames)
            voice.history.assign(2 * kHistoryFrames, 0.0f);
        WriteHistory(voice.history, voice.historyWrite, scratch.data(), frames);

        if (isStream && sound.ring.count > 0)
        {
            // Frames behind the read position are done with: the worker may refill their room.
            const uint64_t keep = static_cast<uint64_t>(std::max(0.0, std::floor(voice.position)));
            if (keep > sound.ring.first)
            {
                const uint64_t drop = std::min<uint64_t>(keep - sound.ring.first, sound.ring.count);
                std::memmove(sound.ring.frames.data(), sound.ring.frames.data() + drop * channels,
                             sizeof(float) * channels * (sound.ring.count - drop));
                sound.ring.first += drop;
                sound.ring.count -= static_cast<uint32_t>(drop);
                m_WorkerWake.notify_all();
            }
        }
        if (ended)
            EndVoice(index);
    }

    void SystemCore::Mix(float* out, uint32_t frames)
    {
        std::unique_lock<std::recursive_mutex> lock(m_Lock);
        m_MixerThread = std::this_thread::get_id();
        if (m_SynchronousStreams)
            FillStreams(lock, false);

        for (GroupSlot& group : m_Groups)
            if (group.used)
                group.buffer.assign(2 * static_cast<size_t>(frames), 0.0f);
        // The bus only listens while some reverb exists.
        const bool anyReverb =
            std::any_of(m_Reverbs.begin(), m_Reverbs.end(), [](const ReverbSlot& r) { return r.used && r.active; });
        if (anyReverb)
            m_ReverbSend.assign(2 * static_cast<size_t>(frames), 0.0f);
        else
            m_ReverbSend.clear();
        for (uint32_t i = 0; i < m_Voices.size(); ++i)
            if (m_Voices[i].active)
                MixVoice(i, frames, m_MixScratch);

        // Children before parents: repeatedly fold groups whose children are all folded.
        std::vector<int>& pendingChildren = m_MixPendingChildren;
        pendingChildren.assign(m_Groups.size(), 0);
        for (const GroupSlot& group : m_Groups)
            if (group.used && group.parent != kNoGroup)
                ++pendingChildren[group.parent];
        std::vector<uint8_t>& done = m_MixFolded;
        done.assign(m_Groups.size(), 0);
        std::memset(out, 0, sizeof(float) * 2 * frames);
        bool progress = true;
        while (progress)
        {
            progress = false;
            for (uint32_t g = 0; g < m_Groups.size(); ++g)
            {
                GroupSlot& group = m_Groups[g];
                if (!group.used || done[g] || pendingChildren[g] > 0)
                    continue;
                for (uint32_t unit : group.dsps)
                {
                    const DSPSlot& dsp = m_DSPs[unit];
                    if (!dsp.bypass && dsp.unit != nullptr)
                        dsp.unit->Process(group.buffer.data(), frames, m_SampleRate);
                }
                float* target = group.parent != kNoGroup ? m_Groups[group.parent].buffer.data() : out;
                AddSamples(target, group.buffer.data(), 2 * frames);
                if (group.parent != kNoGroup)
                    --pendingChildren[group.parent];
                done[g] = 1;
                progress = true;
            }
        }

        MixReverbBus(out, frames);

        WriteHistory(m_History, m_HistoryWrite, out, frames);
        m_Clock += frames;
    }

    /// Spectrum of the last `count` frames of a stereo history ring (Hann-windowed, magnitudes 0..1).
    Result SpectrumOf(const std::vector<float>& history, uint32_t write, float* data, int32_t count,
                      int32_t channelOffset)
    {
        if (data == nullptr || count < 64 || count > 8192 || (count & (count - 1)) != 0 || channelOffset < 0 ||
            channelOffset > 1)
            return kErrInvalidParam;
        const int32_t n = 2 * count;
        std::vector<float> samples(static_cast<size_t>(n), 0.0f);
        if (!history.empty())
            for (int32_t i = 0; i < n; ++i)
            {
                const uint32_t frame = (write + kHistoryFrames - n + i) % kHistoryFrames;
                const float window = 0.5f - 0.5f * std::cos(2.0f * 3.14159265f * i / (n - 1));
                samples[i] = history[2 * frame + channelOffset] * window;
            }
        kiss_fftr_cfg config = kiss_fftr_alloc(n, 0, nullptr, nullptr);
        if (config == nullptr)
            return kErrMemory;
        std::vector<kiss_fft_cpx> bins(static_cast<size_t>(count) + 1);
        kiss_fftr(config, samples.data(), bins.data());
        kiss_fftr_free(config);
        // A full-scale sine on one bin reads about 1.0: the Hann window halves the amplitude.
        const float scale = 4.0f / n;
        for (int32_t i = 0; i < count; ++i)
            data[i] = std::min(1.0f, std::hypot(bins[i].r, bins[i].i) * scale);
        return kOk;
    }

    Result WaveOf(const std::vector<float>& history, uint32_t write, float* data, int32_t count, int32_t channelOffset)
    {
        if (data == nullptr || count <= 0 || count > static_cast<int32_t>(kHistoryFrames) || channelOffset < 0 ||
            channelOffset > 1)
            return kErrInvalidParam;
        for (int32_t i = 0; i < count; ++i)
        {
            const uint32_t frame = (write + kHistoryFrames - count + i) % kHistoryFrames;
            data[i] = history.empty() ? 0.0f : history[2 * frame + channelOffset];
        }
        return kOk;
    }
} // namespace AudioKit
