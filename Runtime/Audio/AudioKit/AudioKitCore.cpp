// Inside the kit's system: the slot tables behind the handles and the stream worker that decodes ahead.

#include "Runtime/Audio/AudioKit/AudioKitHandles.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace AudioKit
{
    // Keeps sounds, voices, groups and effects in slot tables reached by handles of an index and a
    // generation, so a handle to a reused slot stops matching. Init builds the voice table and the
    // master group, starts the output and then the stream worker; Close takes them down in the
    // order output, worker, slots. The worker runs FillStreams, which decodes chunks into the
    // streams' rings with m_Lock let go and marks a sound busy meanwhile. Off the mixer thread,
    // ReleaseSound waits for that mark to clear before it destroys the decoder.
    SystemCore::SystemCore()
    {
        // Two floats per stereo frame, 2 * 16384 = 32768 in all, zeroed so that the history reads
        // as silence before the first block.
        m_History.assign(2 * kHistoryFrames, 0.0f);
    }
    SystemCore::~SystemCore()
    {
        Close();
    }

    // The handle gets only a weak reference to the system, so it does not keep the system alive;
    // WithSlot answers kErrInvalidHandle once the system is gone.
    HandleData SystemCore::MakeHandle(uint32_t index, uint32_t generation) const
    {
        HandleData handle;
        handle.core = m_Self;
        handle.index = index;
        handle.generation = generation;
        return handle;
    }

    // The index is tested first because the later tests read the slot. The handle's system is not
    // compared here, so the caller must know that the handle belongs to this core. Use the pointer
    // only while m_Lock is held.
    SoundSlot* SystemCore::FindSound(const HandleData& handle)
    {
        if (handle.index >= m_Sounds.size() || !m_Sounds[handle.index].used ||
            m_Sounds[handle.index].generation != handle.generation)
            return nullptr;
        return &m_Sounds[handle.index];
    }
    VoiceSlot* SystemCore::FindVoice(const HandleData& handle)
    {
        if (handle.index >= m_Voices.size() || !m_Voices[handle.index].active ||
            m_Voices[handle.index].generation != handle.generation)
            return nullptr;
        return &m_Voices[handle.index];
    }
    // The pointer goes into a vector that NewGroup may grow, so do not keep it across a call that
    // adds a group.
    GroupSlot* SystemCore::FindGroup(const HandleData& handle)
    {
        if (handle.index >= m_Groups.size() || !m_Groups[handle.index].used ||
            m_Groups[handle.index].generation != handle.generation)
            return nullptr;
        return &m_Groups[handle.index];
    }
    DSPSlot* SystemCore::FindDSP(const HandleData& handle)
    {
        if (handle.index >= m_DSPs.size() || !m_DSPs[handle.index].used ||
            m_DSPs[handle.index].generation != handle.generation)
            return nullptr;
        return &m_DSPs[handle.index];
    }

    // Call with m_Lock held. A voice that has already ended is left alone, so its generation is
    // not stepped twice.
    void SystemCore::EndVoice(uint32_t index)
    {
        VoiceSlot& voice = m_Voices[index];
        if (!voice.active)
            return;
        SoundSlot& sound = m_Sounds[voice.sound];
        // Only the voice that holds the stream gives it up; ending another voice of the same sound
        // must not free it.
        if (sound.used && sound.streamVoice == index)
            sound.streamVoice = UINT32_MAX;
        voice.active = false;
        voice.generation = NextGeneration(voice.generation);
        voice.decoder.reset();
        voice.window = FrameWindow();
        voice.userData = nullptr;
    }

    void SystemCore::WaitForCallbacks(Lock& lock, const SoundSlot* sound)
    {
        (void)lock; // held throughout: the mixer runs its callbacks under it, so none of its is in progress
        if (sound == nullptr || std::this_thread::get_id() == m_MixerThread)
            return;
        // The stream worker decodes, and calls the file callbacks, without the kit lock.
        std::unique_lock<std::mutex> idle(m_IdleMutex);
        // m_Lock stays held during this wait. That cannot block the worker, because it clears
        // streamBusy under m_IdleMutex alone, before it asks for m_Lock again.
        m_IdleChanged.wait(idle, [&] { return !sound->streamBusy; });
    }

    void SystemCore::ReleaseSound(uint32_t index, Lock& lock)
    {
        SoundSlot& sound = m_Sounds[index];
        // Voices end first, while the slot is intact, because EndVoice looks up the sound's
        // streamVoice.
        for (uint32_t v = 0; v < m_Voices.size(); ++v)
            if (m_Voices[v].active && m_Voices[v].sound == index)
                EndVoice(v);
        WaitForCallbacks(lock, &sound);
        // The decoder is moved out so that it is destroyed only after the slot is empty and has
        // its new generation. Resetting the slot also wipes the generation, so that is saved and
        // stepped by hand; otherwise old handles could match the next sound here.
        std::unique_ptr<Decoder> stream = std::move(sound.stream);
        const uint32_t generation = sound.generation;
        sound = SoundSlot();
        sound.generation = NextGeneration(generation);
        // The decoder may close a file callback; that runs outside no lock of ours but the kit's, like all.
        stream.reset();
    }

    // Takes the lowest free slot or adds one. A new slot goes from generation 0 to 1; if it is
    // released (2) and taken again it has 3, so handles made with 1 stay stale. The group starts
    // without a parent.
    uint32_t SystemCore::NewGroup()
    {
        uint32_t index = 0;
        while (index < m_Groups.size() && m_Groups[index].used)
            ++index;
        if (index == m_Groups.size())
            m_Groups.emplace_back();
        GroupSlot& group = m_Groups[index];
        const uint32_t generation = NextGeneration(group.generation);
        group = GroupSlot();
        group.generation = generation;
        group.used = true;
        return index;
    }

    Result SystemCore::Init(int32_t maxChannels)
    {
        m_Voices.clear();
        // At least one voice and at most 4093: a request for 0 gives 1, and 5000 gives 4093.
        m_Voices.resize(static_cast<size_t>(std::clamp(maxChannels, 1, 4093)));
        // Generation 0 belongs to the null handle and WithSlot refuses it, so fresh voices start
        // at 1.
        for (VoiceSlot& voice : m_Voices)
            voice.generation = 1;
        m_Groups.clear();
        // The table was just cleared, so this gets index 0. Voices start in group 0, and a
        // released group's voices go back to it.
        NewGroup(); // 0: the master group
        m_Clock = 0;

        // The function holds a bare pointer to this core, so the output must be gone before the
        // core is; the destructor sees to that through Close.
        MixFunction mix = [this](float* out, uint32_t frames) { Mix(out, frames); };
        Result result = kOk;
        m_SynchronousStreams = m_OutputType == OutputType::kLoopback;
        if (m_OutputType == OutputType::kNoSound)
        {
            m_Output = StartNoSoundOutput(mix, m_BlockFrames, m_SampleRate, &result);
        }
        else if (m_OutputType == OutputType::kLoopback)
        {
            m_Output = StartLoopbackOutput(mix, m_BlockFrames, m_SampleRate, &result);
        }
        else
        {
            const std::vector<std::string> devices = EnumerateOutputDevices();
            // The driver number is checked against the list just read, so with two devices only 0
            // and 1 index it.
            const std::string device =
                m_Driver >= 0 && m_Driver < static_cast<int32_t>(devices.size()) ? devices[m_Driver] : std::string();
            m_Output = StartDeviceOutput(device, mix, m_BlockFrames, m_BlockCount, m_SampleRate, &result);
        }
        // A failed output returns before the worker is started and before m_Initialized is set.
        if (result != kOk)
            return result;
        // Close leaves this true; without clearing it, the worker of a second Init would quit at
        // once.
        m_WorkerStop = false;
        // Without its worker (the thread's refusal is logged) streams are filled as they are mixed.
        if (!m_SynchronousStreams && !m_Worker.Run(&SystemCore::WorkerEntry, this))
            m_SynchronousStreams = true;
        m_Initialized = true;
        return kOk;
    }

    void SystemCore::Close()
    {
        // The output's thread mixes under m_Lock; stop it before taking anything down.
        m_Output.reset();
        {
            // The flag changes under the lock the worker holds when it tests it. The lock is
            // dropped again before WaitForExit, since the worker needs it to wake up and leave its
            // loop.
            Lock lock(m_Lock);
            m_WorkerStop = true;
        }
        m_WorkerWake.notify_all();
        m_Worker.WaitForExit(false);
        Lock lock(m_Lock);
        for (uint32_t i = 0; i < m_Sounds.size(); ++i)
            if (m_Sounds[i].used)
                ReleaseSound(i, lock);
        for (VoiceSlot& voice : m_Voices)
            if (voice.active)
            {
                voice.active = false;
                voice.generation = NextGeneration(voice.generation);
            }
        // Only used slots are touched, here and in the loops around it, so running Close again
        // from the destructor does not step a generation twice.
        for (GroupSlot& group : m_Groups)
            if (group.used)
            {
                group.used = false;
                group.generation = NextGeneration(group.generation);
            }
        for (ReverbSlot& reverb : m_Reverbs)
            if (reverb.used)
            {
                reverb.used = false;
                reverb.generation = NextGeneration(reverb.generation);
            }
        m_ReverbBus.reset();
        m_BusReverb = kNoGroup;
        for (DSPSlot& dsp : m_DSPs)
            if (dsp.used)
            {
                dsp.used = false;
                dsp.unit.reset();
                dsp.generation = NextGeneration(dsp.generation);
            }
        m_Initialized = false;
    }

    // The lock is held on entry and on return but let go around the decoder's Read and the
    // requested Seek. With oneRound each stream gets at most one chunk; without it, rounds repeat
    // until no stream takes another.
    void SystemCore::FillStreams(Lock& lock, bool oneRound)
    {
        constexpr uint32_t kChunkFrames = 1024;
        auto setBusy = [this](SoundSlot& sound, bool busy)
        {
            {
                std::lock_guard<std::mutex> idle(m_IdleMutex);
                sound.streamBusy = busy;
            }
            if (!busy)
                m_IdleChanged.notify_all();
        };
        bool again = true;
        while (again)
        {
            again = false;
            // The size is read anew each time, because sounds may be added while the lock is let
            // go.
            for (size_t index = 0; index < m_Sounds.size(); ++index)
            {
                SoundSlot& sound = m_Sounds[index];
                if (!sound.used || sound.stream == nullptr || sound.streamEnded)
                    continue;
                const uint32_t generation = sound.generation;
                const int32_t channels = sound.format.channels;
                Decoder* decoder = sound.stream.get();
                if (sound.seekRequest >= 0)
                {
                    const uint64_t target = static_cast<uint64_t>(sound.seekRequest);
                    // Cleared before unlocking, so a request made during the Seek is kept and not
                    // overwritten.
                    sound.seekRequest = -1;
                    // Set while m_Lock is still held, so whoever takes the lock next and releases
                    // the sound finds the mark and waits.
                    setBusy(sound, true);
                    lock.unlock();
                    const Result seek = decoder->Seek(target);
                    // This must come before lock.lock(): a release holds m_Lock while it waits for
                    // the mark, and the other order would deadlock.
                    setBusy(sound, false);
                    lock.lock();
                    // A release while we were out waited for us and emptied the slot.
                    if (!sound.used || sound.generation != generation)
                        continue;
                    if (seek == kOk)
                    {
                        // The ring restarts at the target within the current pass: with loopStart
                        // 50000 and target 1000 it begins at absolute frame 51000. A failed seek
                        // leaves ring and count as they were.
                        sound.ring.first = sound.loopStart + target;
                        sound.ring.count = 0;
                        sound.decodedFrames = sound.ring.first;
                    }
                }
                // Only whole chunks are asked for: with a capacity of 4096, a ring holding 3072
                // frames takes one more and a ring holding 3073 is skipped.
                if (sound.ring.count + kChunkFrames > sound.ringCapacity)
                    continue;
                // Decoding goes to a local buffer because the ring may only be touched under
                // m_Lock, which is not held during Read.
                std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * channels);
                setBusy(sound, true);
                lock.unlock();
                uint32_t got = 0;
                const Result read = decoder->Read(chunk.data(), kChunkFrames, &got);
                setBusy(sound, false);
                lock.lock();
                // A seek requested during the Read makes this chunk stale, so it is dropped and
                // the seek is served in a later round.
                if (!sound.used || sound.generation != generation || sound.seekRequest >= 0)
                    continue;
                if (sound.ring.frames.size() < static_cast<size_t>(sound.ringCapacity) * channels)
                    sound.ring.frames.resize(static_cast<size_t>(sound.ringCapacity) * channels);
                std::memcpy(sound.ring.frames.data() + static_cast<size_t>(sound.ring.count) * channels, chunk.data(),
                            sizeof(float) * channels * got);
                sound.ring.count += got;
                sound.decodedFrames += got;
                if (read == kErrNotReady)
                    continue; // plays silence until the bytes come
                if (read != kOk)
                {
                    const bool loop = (sound.mode & Mode::kLoopNormal) && read == kErrFileEof;
                    // A pass must have given at least one frame before it may loop; otherwise an
                    // empty sound would rewind forever.
                    if (loop && sound.decodedFrames > sound.loopStart && sound.stream->Seek(0) == kOk)
                    {
                        if (sound.format.lengthFrames == 0)
                            sound.format.lengthFrames = sound.decodedFrames - sound.loopStart;
                        // Absolute frames run on across loops. If the first pass gave 50000
                        // frames, the length becomes 50000 and the second pass starts there, so
                        // frame 50010 is frame 10 of the sound.
                        sound.loopStart = sound.decodedFrames;
                    }
                    else
                    {
                        if (sound.format.lengthFrames == 0)
                            sound.format.lengthFrames = sound.decodedFrames - sound.loopStart;
                        sound.streamEnded = true;
                    }
                }
                // Reached only when a chunk was handled, so full, ended or not-ready streams do
                // not keep the outer loop going.
                again = !oneRound;
            }
        }
    }

    void* SystemCore::WorkerEntry(void* core)
    {
        static_cast<SystemCore*>(core)->WorkerLoop();
        return nullptr;
    }

    void SystemCore::WorkerLoop()
    {
        Lock lock(m_Lock);
        while (!m_WorkerStop)
        {
            // One round per wake-up shares the work between streams. A chunk lasts about 23 ms at
            // 44100 Hz, well over the 5 ms wait, which also lets go of m_Lock for other threads.
            FillStreams(lock, true);
            // Waiting with a time-out: a stream answering "not ready" is asked again without any wake-up.
            m_WorkerWake.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

} // namespace AudioKit
