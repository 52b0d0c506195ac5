// The kit's system object: set-up, outputs, sound creation, voices, and the stream worker.

#include "Runtime/Audio/AudioKitCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include <kiss_fftr.h>

namespace AudioKit
{
    // [SECTION] Texts, test support

    const char* ErrorString(int32_t result)
    {
        // Takes a plain int32_t so that codes outside Result get a text too. The strings are
        // literals: the caller may keep the pointer and must not free it.
        switch (result)
        {
            case kOk:
                return "No errors.";
            case kErrChannelAlloc:
                return "Error trying to allocate a channel.";
            case kErrFileBad:
                return "Error loading file.";
            case kErrFileCouldNotSeek:
                return "Couldn't perform seek operation.";
            case kErrFileEof:
                return "End of file unexpectedly reached while trying to read essential data (truncated data?).";
            case kErrFileNotFound:
                return "File not found.";
            case kErrFormat:
                return "Unsupported file or audio format.";
            case kErrInitialization:
                return "The audio system was not correctly initialized.";
            case kErrInitialized:
                return "Cannot call this command after the audio system has been initialized.";
            case kErrInvalidHandle:
                return "An invalid object handle was used.";
            case kErrInvalidParam:
                return "An invalid parameter was passed to this function.";
            case kErrMemory:
                return "Not enough memory or resources.";
            case kErrNotReady:
                return "The data is not ready yet.";
            case kErrOutputInit:
                return "Error initializing the output device.";
            case kErrUnsupported:
                return "The call is not supported by this output or object.";
            default:
                return "Unknown error.";
        }
    }

    namespace
    {
        // Guards the three test settings below, which are shared by the systems of the process.
        // Inside a call it is released before the system's own lock is taken, so the two are not
        // nested in opposite orders.
        std::mutex s_TestMutex;
        // At most one pending failure per call name; injecting a second one for the same name
        // replaces the first.
        std::map<std::string, Result> s_InjectedFailures;
        // Copied into a system by its constructor, like s_DefaultOutput, so a change reaches the
        // systems created afterwards.
        LoopbackDevice s_LoopbackDevice;
        int32_t s_DefaultOutput = OutputType::kAutoDetect;

        /// kOk, or the failure a test injected for this call (taken once).
        Result Injected(const char* call)
        {
            std::lock_guard<std::mutex> lock(s_TestMutex);
            if (s_InjectedFailures.empty())
                return kOk;
            auto it = s_InjectedFailures.find(call);
            if (it == s_InjectedFailures.end())
                return kOk;
            // The entry is erased before the result goes back, so the next call of that name runs
            // normally. A name that matches no AUDIOKIT_INJECTABLE stays in the map until
            // ClearInjectedFailures.
            const Result result = it->second;
            s_InjectedFailures.erase(it);
            return result;
        }

// Returns from the function it stands in, so that function must return Result. The name has to
// equal the string given to InjectFailure, as the map is searched by text.
#define AUDIOKIT_INJECTABLE(name)                                                                                      \
    if (const Result injected = Injected(name); injected != kOk)                                                       \
    return injected

        using Lock = std::unique_lock<std::recursive_mutex>;

        /// Locks a handle's system and finds its slot; the function runs only for a live handle.
        template <class Find, class Function> Result WithSlot(const HandleData& handle, Find find, Function function)
        {
            // Handles hold the core weakly; the shared pointer taken here keeps it alive for the
            // length of the call. It is declared before the lock, so the lock is released before
            // the core can be destroyed.
            std::shared_ptr<SystemCore> core = handle.core.lock();
            if (core == nullptr || handle.generation == 0)
                return kErrInvalidHandle;
            // The mutex is recursive: a thread that holds it through lockDSP, or the mixer in a
            // callback, can come through here again without blocking itself.
            Lock lock(core->m_Lock);
            auto* slot = find(*core, handle);
            if (slot == nullptr)
                return kErrInvalidHandle;
            // The slot may be used while the lock is held and no longer. The lock is passed along
            // for functions such as ReleaseSound that ask for it.
            return function(*core, *slot, lock);
        }

        // The four wrappers differ in the finder they pass. FindVoice wants an active voice, so
        // once a voice has ended or been stolen, calls on its Channel return kErrInvalidHandle and
        // their function does not run.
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
                          int32_t channelOffset)
        {
            // The bit test admits powers of two: 1024 & 1023 is 0, while 1000 & 999 leaves 992 and
            // is refused.
            if (data == nullptr || count < 64 || count > 8192 || (count & (count - 1)) != 0 || channelOffset < 0 ||
                channelOffset > 1)
                return kErrInvalidParam;
            // A real transform of n samples gives n / 2 + 1 bins. For count 1024 it takes 2048
            // samples and yields 1025 bins, of which the last, at half the sample rate, is not
            // returned. The largest count needs 16384 frames of history.
            const int32_t n = 2 * count;
            std::vector<float> samples(static_cast<size_t>(n), 0.0f);
            if (!history.empty())
                for (int32_t i = 0; i < n; ++i)
                {
                    // write is the slot filled next, so i = 0 is the oldest frame wanted and i = n
                    // - 1 the newest, at write - 1. kHistoryFrames is added before the subtraction
                    // to keep the unsigned sum from going below zero: write 100 with n 128 starts
                    // 28 frames before the ring's end.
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
            // With n 2048 a full-scale sine on one bin has magnitude 512, and 4 / 2048 brings that
            // to 1.0; anything louder is cut at 1.0.
            for (int32_t i = 0; i < count; ++i)
                data[i] = std::min(1.0f, std::hypot(bins[i].r, bins[i].i) * scale);
            return kOk;
        }

        // Copies the newest samples of one channel, oldest first, without window or scaling. The
        // count need not be a power of two; an empty history gives zeros rather than an error.
        Result WaveOf(const std::vector<float>& history, uint32_t write, float* data, int32_t count,
                      int32_t channelOffset)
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
    } // namespace

    void System::InjectFailure(const char* call, Result result)
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        s_InjectedFailures[call] = result;
    }
    void System::ClearInjectedFailures()
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        s_InjectedFailures.clear();
    }
    void System::SetLoopbackDevice(const LoopbackDevice& device)
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        s_LoopbackDevice = device;
    }
    void System::SetDefaultOutput(int32_t output)
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        s_DefaultOutput = output;
    }

    Result Debug_SetLevel(uint32_t level)
    {
        (void)level;
        return kOk;
    }

    // [SECTION] Core

    SystemCore::SystemCore()
    {
        m_History.assign(2 * kHistoryFrames, 0.0f);
    }
    SystemCore::~SystemCore()
    {
        Close();
    }

    HandleData SystemCore::MakeHandle(uint32_t index, uint32_t generation) const
    {
        // The reference to the core in a handle is weak, so handles kept by callers do not hold
        // the core alive; after it is gone their calls fail in WithSlot.
        HandleData handle;
        handle.core = m_Self;
        handle.index = index;
        handle.generation = generation;
        return handle;
    }

    // A handle is live while its slot is in use and still has the generation the handle was made
    // with. If slot 3 was at generation 5 and is released and filled again, the old handle still
    // says 5 while the slot has moved on, so it does not reach the new sound. The other finders
    // follow the same rule.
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

    // Moving the generation turns the Channel handles of this voice stale at once. A stream's
    // decoder belongs to the sound and survives; what goes is the voice's own decoder, made for a
    // compressed sample.
    void SystemCore::EndVoice(uint32_t index)
    {
        VoiceSlot& voice = m_Voices[index];
        if (!voice.active)
            return;
        // The stream is marked free if this voice was the one it feeds, so that playSound does not
        // later end a voice that is no longer the stream's own.
        SoundSlot& sound = m_Sounds[voice.sound];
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
        // The caller keeps the kit lock during this wait. That works because FillStreams clears
        // streamBusy before it takes the kit lock back; in the other order both threads would wait
        // for each other.
        m_IdleChanged.wait(idle, [&] { return !sound->streamBusy; });
    }

    // Frees a sound slot in a fixed order: end the voices that read it, wait until the worker is
    // out of its decoder, empty the slot, and destroy the decoder last. The caller holds the kit
    // lock.
    void SystemCore::ReleaseSound(uint32_t index, Lock& lock)
    {
        SoundSlot& sound = m_Sounds[index];
        for (uint32_t v = 0; v < m_Voices.size(); ++v)
            if (m_Voices[v].active && m_Voices[v].sound == index)
                EndVoice(v);
        // Must come before the decoder is moved out, because the worker uses it through a raw
        // pointer while the kit lock is open.
        WaitForCallbacks(lock, &sound);
        std::unique_ptr<Decoder> stream = std::move(sound.stream);
        // Assigning a fresh SoundSlot also wipes the generation, so it is saved first and put back
        // one step further; otherwise old handles could match the slot's next sound.
        const uint32_t generation = sound.generation;
        sound = SoundSlot();
        sound.generation = NextGeneration(generation);
        // The decoder may close a file callback; that runs outside no lock of ours but the kit's, like all.
        stream.reset();
    }

    // Takes the first unused slot or appends one, so indices of released groups come back into
    // use. The generation, carried over the wipe and moved on, tells the old group from the new.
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
        // A request outside 1 to 4093 is brought into range without an error: 5000 gives 4093
        // voices.
        m_Voices.resize(static_cast<size_t>(std::clamp(maxChannels, 1, 4093)));
        // WithSlot refuses generation 0, so a voice must not start there.
        for (VoiceSlot& voice : m_Voices)
            voice.generation = 1;
        m_Groups.clear();
        // Has to be the first group after the clear: index 0 is taken for the master group by
        // getMasterChannelGroup, by new voices and by ChannelGroup::release.
        NewGroup(); // 0: the master group
        m_Clock = 0;

        // The output keeps this function and may call it from a thread of its own, so the core
        // must outlive the output; Close drops m_Output before anything else.
        MixFunction mix = [this](float* out, uint32_t frames) { Mix(out, frames); };
        Result result = kOk;
        // The loopback renders when it is asked to, so it gets no worker, and its streams are
        // filled as they are mixed.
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
            // setDriver accepts an index without knowing the devices, so it is checked against the
            // list here, and an index past the end does not read outside the vector.
            const std::string device =
                m_Driver >= 0 && m_Driver < static_cast<int32_t>(devices.size()) ? devices[m_Driver] : std::string();
            m_Output = StartDeviceOutput(device, mix, m_BlockFrames, m_BlockCount, m_SampleRate, &result);
        }
        // Leaves before the worker starts and before m_Initialized is set; System::init then calls
        // Close to undo the rest.
        if (result != kOk)
            return result;
        // Close sets this flag, so without the reset the worker of a second Init would leave its
        // loop at once.
        m_WorkerStop = false;
        // Without its worker (the thread's refusal is logged) streams are filled as they are mixed.
        if (!m_SynchronousStreams && !m_Worker.Run(&SystemCore::WorkerEntry, this))
            m_SynchronousStreams = true;
        // Set last, since createSound, playSound and the group calls take it as the sign that
        // voices, groups and output exist.
        m_Initialized = true;
        return kOk;
    }

    void SystemCore::Close()
    {
        // The output's thread mixes under m_Lock; stop it before taking anything down.
        m_Output.reset();
        {
            // The flag is set under the lock because the worker tests it under the lock. The lock
            // is given back before WaitForExit: the worker needs it to wake from its wait and
            // leave, so holding it here would block both for good.
            Lock lock(m_Lock);
            m_WorkerStop = true;
        }
        m_WorkerWake.notify_all();
        m_Worker.WaitForExit(false);
        Lock lock(m_Lock);
        // ReleaseSound also ends the voices that play the sound. By now neither the output nor the
        // worker can be inside a decoder.
        for (uint32_t i = 0; i < m_Sounds.size(); ++i)
            if (m_Sounds[i].used)
                ReleaseSound(i, lock);
        for (VoiceSlot& voice : m_Voices)
            if (voice.active)
            {
                voice.active = false;
                voice.generation = NextGeneration(voice.generation);
            }
        for (GroupSlot& group : m_Groups)
            if (group.used)
            {
                group.used = false;
                group.generation = NextGeneration(group.generation);
            }
        for (DSPSlot& dsp : m_DSPs)
            if (dsp.used)
            {
                dsp.used = false;
                dsp.generation = NextGeneration(dsp.generation);
            }
        m_Initialized = false;
    }

    // Tops up the rings of the streams, at most one chunk per sound and pass. The lock is held on
    // entry and on return but opened around reads and requested seeks, so that slow file access
    // does not stop the mixer; afterwards the slot has to be checked again. With oneRound false
    // the passes repeat until one finds no ring to add to.
    void SystemCore::FillStreams(Lock& lock, bool oneRound)
    {
        constexpr uint32_t kChunkFrames = 1024;
        // streamBusy has a mutex of its own because WaitForCallbacks waits for it while holding
        // the kit lock. The flag is raised with the kit lock still held, so a release cannot slip
        // in between the check of the slot and the decoder call.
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
            for (size_t index = 0; index < m_Sounds.size(); ++index)
            {
                SoundSlot& sound = m_Sounds[index];
                // An ended stream is passed over until setPosition or playSound clears
                // streamEnded.
                if (!sound.used || sound.stream == nullptr || sound.streamEnded)
                    continue;
                // Remembered to tell, once the lock is back, whether the slot still holds the same
                // sound.
                const uint32_t generation = sound.generation;
                const int32_t channels = sound.format.channels;
                Decoder* decoder = sound.stream.get();
                if (sound.seekRequest >= 0)
                {
                    const uint64_t target = static_cast<uint64_t>(sound.seekRequest);
                    // Cleared before the lock opens, so that a setPosition made during the seek
                    // leaves a new request behind instead of being wiped.
                    sound.seekRequest = -1;
                    setBusy(sound, true);
                    lock.unlock();
                    const Result seek = decoder->Seek(target);
                    setBusy(sound, false);
                    lock.lock();
                    // A release while we were out waited for us and emptied the slot.
                    if (!sound.used || sound.generation != generation)
                        continue;
                    if (seek == kOk)
                    {
                        // ring.first counts frames on a timeline that runs on through the loops,
                        // with loopStart as the start of the current pass. With loopStart 100000
                        // and target 500 the next decoded frame is 100500, the place setPosition
                        // has already given the voice.
                        sound.ring.first = sound.loopStart + target;
                        sound.ring.count = 0;
                        sound.decodedFrames = sound.ring.first;
                    }
                }
                // A chunk is decoded when it fits whole: a ring of 4096 frames takes one at count
                // 3072 and not at 3073. Frames have to be used up before the stream goes on.
                if (sound.ring.count + kChunkFrames > sound.ringCapacity)
                    continue;
                // Decodes into a buffer of its own, as the ring may be read by the mixer while the
                // lock is open.
                std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * channels);
                setBusy(sound, true);
                lock.unlock();
                uint32_t got = 0;
                const Result read = decoder->Read(chunk.data(), kChunkFrames, &got);
                setBusy(sound, false);
                lock.lock();
                // The sound may have been released or sent elsewhere during the read; either way
                // the chunk belongs to the old state and is thrown away.
                if (!sound.used || sound.generation != generation || sound.seekRequest >= 0)
                    continue;
                // The ring gets its full size when a chunk arrives and finds it too small, which
                // is also the case after playSound has replaced the window.
                if (sound.ring.frames.size() < static_cast<size_t>(sound.ringCapacity) * channels)
                    sound.ring.frames.resize(static_cast<size_t>(sound.ringCapacity) * channels);
                // Index 0 of the ring's storage is the frame ring.first, so new frames go in at
                // ring.count without wrapping; the capacity test above left room for a full chunk.
                std::memcpy(sound.ring.frames.data() + static_cast<size_t>(sound.ring.count) * channels, chunk.data(),
                            sizeof(float) * channels * got);
                sound.ring.count += got;
                sound.decodedFrames += got;
                if (read == kErrNotReady)
                    continue; // plays silence until the bytes come
                if (read != kOk)
                {
                    // The end of the data can loop; a decoding error ends the stream even in loop
                    // mode.
                    const bool loop = (sound.mode & Mode::kLoopNormal) && read == kErrFileEof;
                    // The comparison asks that this pass gave at least one frame. An empty stream
                    // would otherwise be rewound again and again without progress.
                    if (loop && sound.decodedFrames > sound.loopStart && sound.stream->Seek(0) == kOk)
                    {
                        // Fills in a length the decoder did not know. If the first pass ends with
                        // decodedFrames at 44100, the length becomes 44100 and loopStart too, so
                        // frame 0 of the second pass is 44100 on the timeline.
                        if (sound.format.lengthFrames == 0)
                            sound.format.lengthFrames = sound.decodedFrames - sound.loopStart;
                        sound.loopStart = sound.decodedFrames;
                    }
                    else
                    {
                        if (sound.format.lengthFrames == 0)
                            sound.format.lengthFrames = sound.decodedFrames - sound.loopStart;
                        sound.streamEnded = true;
                    }
                }
                // Asks for another pass when the caller wants the rings filled up. A stream that
                // was not ready does not get here and so cannot keep the loop spinning.
                again = !oneRound;
            }
        }
    }

    // Static because the thread takes a plain function and a pointer. Init passes the core as that
    // pointer, and Close waits for the exit before the core goes.
    void* SystemCore::WorkerEntry(void* core)
    {
        static_cast<SystemCore*>(core)->WorkerLoop();
        return nullptr;
    }

    void SystemCore::WorkerLoop()
    {
        // The lock is held except while a decoder works or the wait below sleeps. It is a
        // recursive mutex and both places give back one level, so it must be held just once here.
        // One round per turn lets m_WorkerStop be seen between chunks.
        Lock lock(m_Lock);
        while (!m_WorkerStop)
        {
            FillStreams(lock, true);
            // Waiting with a time-out: a stream answering "not ready" is asked again without any wake-up.
            m_WorkerWake.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

    // [SECTION] System

    System::System() : m_Core(std::make_shared<SystemCore>())
    {
        // A core cannot get a reference to its own shared pointer in its constructor, so m_Self is
        // set here, before a handle can be made.
        m_Core->m_Self = m_Core;
        m_Core->m_Owner = this;
        std::lock_guard<std::mutex> lock(s_TestMutex);
        m_Core->m_Loopback = s_LoopbackDevice;
        m_Core->m_OutputType = s_DefaultOutput;
    }
    System::~System()
    {
        // Closes explicitly rather than leaving it to the core's destructor: a handle call on
        // another thread may hold the core for a moment, and output and worker have to be stopped
        // by the time this object, to which m_Owner points, is gone.
        m_Core->Close();
    }

    Result System::Create(System** system)
    {
        if (system == nullptr)
            return kErrInvalidParam;
        // On an injected failure *system is not written. Otherwise the caller owns the new object
        // until it calls release.
        AUDIOKIT_INJECTABLE("Create");
        *system = new System();
        return kOk;
    }

    Result System::release()
    {
        // Pairs with the new in Create. The pointer must not be used after this, and a System that
        // was not made with new must not be released this way.
        delete this;
        return kOk;
    }

    Result System::setOutput(int32_t output)
    {
        AUDIOKIT_INJECTABLE("setOutput");
        Lock lock(m_Core->m_Lock);
        // Init passes output type, block size and sample rate to the output once, so their setters
        // are refused from then until close.
        if (m_Core->m_Initialized)
            return kErrInitialized;
        if (output != OutputType::kAutoDetect && output != OutputType::kNoSound && output != OutputType::kLoopback)
            return kErrInvalidParam;
        // A test's loopback stays in place: the no-sound fallback would take away the frames it renders.
        if (m_Core->m_OutputType != OutputType::kLoopback)
            m_Core->m_OutputType = output;
        return kOk;
    }

    Result System::getOutput(int32_t* output) const
    {
        if (output == nullptr)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        *output = m_Core->m_OutputType;
        return kOk;
    }

    Result System::getNumDrivers(int32_t* count)
    {
        if (count == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("getNumDrivers");
        Lock lock(m_Core->m_Lock);
        // The loopback answers with the number of drivers a test has set and the no-sound output
        // with 0; the remaining case counts the real devices.
        if (m_Core->m_OutputType == OutputType::kLoopback)
            *count = m_Core->m_Loopback.drivers;
        else if (m_Core->m_OutputType == OutputType::kNoSound)
            *count = 0;
        else
            *count = static_cast<int32_t>(EnumerateOutputDevices().size());
        return kOk;
    }

    Result System::getDriver(int32_t* driver) const
    {
        if (driver == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("getDriver");
        Lock lock(m_Core->m_Lock);
        *driver = m_Core->m_Driver;
        return kOk;
    }

    Result System::setDriver(int32_t driver)
    {
        AUDIOKIT_INJECTABLE("setDriver");
        Lock lock(m_Core->m_Lock);
        // There is no upper check and no refusal after init: the index is read by the next Init,
        // which compares it with the devices present then.
        if (driver < 0)
            return kErrInvalidParam;
        m_Core->m_Driver = driver;
        return kOk;
    }

    Result System::getDriverInfo(int32_t driver, char* name, int32_t nameLength) const
    {
        if (name == nullptr || nameLength <= 0)
            return kErrInvalidParam;
        std::string text = "Loopback";
        if (m_Core->m_OutputType != OutputType::kLoopback)
        {
            const std::vector<std::string> devices = EnumerateOutputDevices();
            if (driver < 0 || driver >= static_cast<int32_t>(devices.size()))
                return kErrInvalidParam;
            text = devices[driver];
        }
        // snprintf cuts a name that does not fit and still ends it with a zero: Loopback in a
        // buffer of 8 becomes Loopbac.
        std::snprintf(name, static_cast<size_t>(nameLength), "%s", text.c_str());
        return kOk;
    }

    Result System::getDriverCaps(int32_t driver, uint32_t* caps, int32_t* minFrequency, int32_t* maxFrequency,
                                 int32_t* speakerMode)
    {
        AUDIOKIT_INJECTABLE("getDriverCaps");
        Lock lock(m_Core->m_Lock);
        if (driver < 0)
            return kErrInvalidParam;
        if (caps != nullptr)
            *caps = 0;
        // The limits are constants, not asked from the device, and are the same as the ones
        // setSoftwareFormat accepts. A null pointer skips its value.
        if (minFrequency != nullptr)
            *minFrequency = 8000;
        if (maxFrequency != nullptr)
            *maxFrequency = 192000;
        if (speakerMode != nullptr)
            *speakerMode = m_Core->m_OutputType == OutputType::kLoopback ? m_Core->m_Loopback.driverSpeakerMode
                                                                         : SpeakerMode::kStereo;
        return kOk;
    }

    Result System::setSpeakerMode(int32_t mode)
    {
        AUDIOKIT_INJECTABLE("setSpeakerMode");
        Lock lock(m_Core->m_Lock);
        if (m_Core->m_Initialized)
            return kErrInitialized;
        if (mode < SpeakerMode::kRaw || mode > SpeakerMode::kPrologic)
            return kErrInvalidParam;
        m_Core->m_SpeakerMode = mode;
        return kOk;
    }

    Result System::getSpeakerMode(int32_t* mode) const
    {
        if (mode == nullptr)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        *mode = m_Core->m_SpeakerMode;
        return kOk;
    }

    Result System::setDSPBufferSize(uint32_t length, int32_t count)
    {
        AUDIOKIT_INJECTABLE("setDSPBufferSize");
        Lock lock(m_Core->m_Lock);
        if (m_Core->m_Initialized)
            return kErrInitialized;
        // Length times count is what a device output has to queue: 1024 frames by 4 blocks are
        // 4096 frames, about 85 ms at 48000 Hz. Init gives the count to the device output alone;
        // the other two take just the block length.
        if (length < 16 || length > 65536 || count < 2 || count > 64)
            return kErrInvalidParam;
        m_Core->m_BlockFrames = length;
        m_Core->m_BlockCount = count;
        return kOk;
    }

    Result System::getDSPBufferSize(uint32_t* length, int32_t* count) const
    {
        Lock lock(m_Core->m_Lock);
        if (length != nullptr)
            *length = m_Core->m_BlockFrames;
        if (count != nullptr)
            *count = m_Core->m_BlockCount;
        return kOk;
    }

    Result System::setStreamBufferSize(uint32_t size, uint32_t unit)
    {
        AUDIOKIT_INJECTABLE("setStreamBufferSize");
        // The size may change at run time. It is read when createSound works out a ring's
        // capacity, so existing streams keep theirs.
        if (unit != TimeUnit::kRawBytes || size < 1024)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        m_Core->m_StreamBufferBytes = size;
        return kOk;
    }

    Result System::getStreamBufferSize(uint32_t* size, uint32_t* unit) const
    {
        Lock lock(m_Core->m_Lock);
        if (size != nullptr)
            *size = m_Core->m_StreamBufferBytes;
        if (unit != nullptr)
            *unit = TimeUnit::kRawBytes;
        return kOk;
    }

    Result System::setSoftwareFormat(int32_t sampleRate)
    {
        Lock lock(m_Core->m_Lock);
        if (m_Core->m_Initialized)
            return kErrInitialized;
        if (sampleRate < 8000 || sampleRate > 192000)
            return kErrInvalidParam;
        m_Core->m_SampleRate = sampleRate;
        return kOk;
    }

    Result System::getSoftwareFormat(int32_t* sampleRate, int32_t* format, int32_t* outputChannels) const
    {
        AUDIOKIT_INJECTABLE("getSoftwareFormat");
        Lock lock(m_Core->m_Lock);
        if (sampleRate != nullptr)
            *sampleRate = m_Core->m_SampleRate;
        if (format != nullptr)
            *format = SoundFormat::kPCMFloat;
        if (outputChannels != nullptr)
            *outputChannels = 2;
        return kOk;
    }

    Result System::setCallback(SystemCallback callback)
    {
        AUDIOKIT_INJECTABLE("setCallback");
        Lock lock(m_Core->m_Lock);
        m_Core->m_Callback = callback;
        return kOk;
    }

    Result System::set3DRolloffCallback(RolloffCallback callback)
    {
        AUDIOKIT_INJECTABLE("set3DRolloffCallback");
        Lock lock(m_Core->m_Lock);
        m_Core->m_Rolloff = callback;
        return kOk;
    }

    Result System::init(int32_t maxChannels, uint32_t flags, void* extraDriverData)
    {
        (void)flags;
        (void)extraDriverData; // the platform start data: nothing on this platform reads it
        AUDIOKIT_INJECTABLE("init");
        if (maxChannels < 1)
            return kErrInvalidParam;
        {
            Lock lock(m_Core->m_Lock);
            if (m_Core->m_Initialized)
                return kErrInitialized;
        }
        const Result result = m_Core->Init(maxChannels);
        // A failed Init can leave voices, groups and an output behind; Close takes them down, so
        // init may be tried again.
        if (result != kOk)
            m_Core->Close();
        return result;
    }

    Result System::close()
    {
        m_Core->Close();
        return kOk;
    }

    Result System::update()
    {
        AUDIOKIT_INJECTABLE("update");
        SystemCallback callback = nullptr;
        {
            Lock lock(m_Core->m_Lock);
            // The flag is cleared and the callback copied under the lock, but the callback runs
            // after it is released, on the thread that calls update. Several device changes
            // between two updates lead to one call.
            if (m_Core->m_DeviceListChanged)
            {
                m_Core->m_DeviceListChanged = false;
                callback = m_Core->m_Callback;
            }
        }
        if (callback != nullptr)
            callback(this, 0, nullptr, nullptr);
        return kOk;
    }

    Result System::getMasterChannelGroup(ChannelGroup* group)
    {
        if (group == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("getMasterChannelGroup");
        Lock lock(m_Core->m_Lock);
        // Init makes group 0, so before it there may be no slot to read the generation from.
        if (!m_Core->m_Initialized)
            return kErrInitialization;
        group->m_Handle = m_Core->MakeHandle(0, m_Core->m_Groups[0].generation);
        return kOk;
    }

    Result System::createChannelGroup(const char* name, ChannelGroup* group)
    {
        (void)name;
        if (group == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("createChannelGroup");
        Lock lock(m_Core->m_Lock);
        if (!m_Core->m_Initialized)
            return kErrInitialization;
        // A new group has no parent: it mixes beside the master group until added to one.
        const uint32_t index = m_Core->NewGroup();
        group->m_Handle = m_Core->MakeHandle(index, m_Core->m_Groups[index].generation);
        return kOk;
    }

    Result System::createDSPByType(int32_t type, DSP* unit)
    {
        // Gain is the one type accepted. Unlike a group, a unit can be made before init, as it
        // needs just a slot.
        if (unit == nullptr || type != DSPType::kGain)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        uint32_t index = 0;
        while (index < m_Core->m_DSPs.size() && m_Core->m_DSPs[index].used)
            ++index;
        if (index == m_Core->m_DSPs.size())
            m_Core->m_DSPs.emplace_back();
        DSPSlot& slot = m_Core->m_DSPs[index];
        const uint32_t generation = NextGeneration(slot.generation);
        slot = DSPSlot();
        slot.generation = generation;
        slot.used = true;
        slot.type = type;
        unit->m_Handle = m_Core->MakeHandle(index, generation);
        return kOk;
    }

    Result System::createStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, Sound* sound)
    {
        // createSound looks at the stream bit first, so it wins when the caller also asks for a
        // compressed sample.
        return createSound(nameOrData, mode | Mode::kCreateStream, info, sound);
    }

    // Opens the bytes, picks a decoder and then builds one of three kinds of sound: a stream keeps
    // the decoder, a compressed sample keeps the encoded bytes, a plain sample keeps the decoded
    // frames. The slot is built up in a local variable and moved into m_Sounds at the end, so a
    // failure on the way leaves the table untouched. The caller's Sound is emptied first and
    // filled last.
    Result System::createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, Sound* sound)
    {
        if (sound == nullptr)
            return kErrInvalidParam;
        *sound = Sound();
        AUDIOKIT_INJECTABLE("createSound");
        if (nameOrData == nullptr)
            return kErrInvalidParam;
        const bool fromMemory = (mode & Mode::kOpenMemory) != 0;
        // In memory mode nameOrData is a bare pointer, so the length has to come from info.
        if (fromMemory && (info == nullptr || info->length == 0))
            return kErrInvalidParam;
        {
            // The lock is open again during opening and decoding, which can take long; the mixer
            // can keep running meanwhile.
            Lock lock(m_Core->m_Lock);
            if (!m_Core->m_Initialized)
                return kErrInitialization;
        }
        const bool stream = (mode & Mode::kCreateStream) != 0;
        const bool compressed = !stream && (mode & Mode::kCreateCompressedSample) != 0;
        const bool raw = (mode & Mode::kOpenRaw) != 0;
        const int32_t suggested = info != nullptr ? info->suggestedSoundType : 0;

        // Where the bytes come from: memory (copied when the sound outlives the call), the engine's file
        // callbacks, or a file part.
        std::shared_ptr<const std::vector<uint8_t>> encoded;
        std::unique_ptr<ByteSource> source;
        Result result = kOk;
        if (fromMemory)
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(nameOrData);
            if (stream || compressed)
            {
                // Streams and compressed samples read these bytes after the call has returned, so
                // they get a shared copy and the caller may free its buffer.
                encoded = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + info->length);
                source = MakeOwnedMemorySource(encoded);
            }
            else
            {
                // A plain sample is decoded before this call returns, so it can read the caller's
                // memory directly.
                source = MakeMemorySource(bytes, info->length);
            }
        }
        else if (info != nullptr && info->userOpen != nullptr)
        {
            source = MakeCallbackSource(nameOrData, *info, &result);
        }
        else
        {
            source = MakeFileSource(nameOrData, info != nullptr ? info->fileOffset : 0,
                                    info != nullptr ? info->length : 0, &result);
        }
        if (source == nullptr)
            return result != kOk ? result : kErrFileBad;
        if (compressed && !fromMemory)
        {
            // A compressed sample keeps its encoded bytes: read the file part into memory once.
            auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(source->Size()));
            uint32_t got = 0;
            source->Read(bytes->data(), static_cast<uint32_t>(bytes->size()), &got);
            // Keeps just the bytes that arrived, so that a short read does not leave a tail of
            // zeros for the decoder.
            bytes->resize(got);
            encoded = bytes;
            source = MakeOwnedMemorySource(encoded);
        }

        std::unique_ptr<Decoder> decoder;
        result = OpenDecoder(std::move(source), suggested, raw, info, &decoder);
        if (result != kOk)
            return result;
        const DecodedFormat format = decoder->Format();
        // Checked here for whatever decoder was chosen: lengths and positions are later divided by
        // the channel count and the rate.
        if (format.channels < 1 || format.channels > 8 || format.sampleRate <= 0)
            return kErrFormat;

        SoundSlot slot;
        slot.mode = mode;
        slot.format = format;
        slot.defaultFrequency = static_cast<float>(format.sampleRate);
        slot.encodedRaw = raw;
        if (info != nullptr)
            slot.rawInfo = *info;
        slot.rawInfo.userOpen = nullptr; // a compressed voice reopens from memory only
        if (stream)
        {
            slot.stream = std::move(decoder);
        }
        else if (compressed)
        {
            // A compressed sample must have a known length. The decoder opened here is dropped,
            // and playSound opens a new one for each voice.
            if (format.lengthFrames == 0)
                return kErrFormat;
            slot.encoded = encoded;
        }
        else
        {
            // A decoded sample: read it all now.
            const uint64_t expected = format.lengthFrames;
            // That is 86,400,000 frames, in stereo float about 691 MB. The length from the header
            // is tested first, and the loop tests again because that length may be 0 or too small.
            constexpr uint64_t kMaximumFrames = 48000ull * 60 * 30; // half an hour is more than any clip
            if (expected > kMaximumFrames)
                return kErrMemory;
            std::vector<float> pcm;
            std::vector<float> chunk(4096 * static_cast<size_t>(format.channels));
            for (;;)
            {
                uint32_t got = 0;
                const Result read = decoder->Read(chunk.data(), 4096, &got);
                // The last read may fill the chunk in part, so just the frames it reports are
                // appended, and that before its result is looked at.
                pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(got) * format.channels);
                if (pcm.size() / format.channels > kMaximumFrames)
                    return kErrMemory;
                // A kOk with no frames also ends the loop, which might otherwise not stop. A
                // result that is neither of these fails the whole sound, and no part of it is
                // kept.
                if (read == kErrFileEof || (read == kOk && got == 0))
                    break;
                if (read != kOk)
                    return read;
            }
            if (pcm.empty())
                return kErrFileEof;
            // The counted frames replace the length from the header, so that lengths and position
            // checks agree with the samples that exist.
            slot.format.lengthFrames = pcm.size() / format.channels;
            slot.pcm = std::move(pcm);
        }

        Lock lock(m_Core->m_Lock);
        uint32_t index = 0;
        while (index < m_Core->m_Sounds.size() && m_Core->m_Sounds[index].used)
            ++index;
        if (index == m_Core->m_Sounds.size())
            m_Core->m_Sounds.emplace_back();
        SoundSlot& target = m_Core->m_Sounds[index];
        // The generation continues from the slot, not from the new data, so handles to the sound
        // that was here before stay stale.
        slot.generation = NextGeneration(target.generation);
        slot.used = true;
        if (slot.stream != nullptr)
        {
            // The ring holds the stream buffer's raw bytes worth of decoded frames, at least two chunks.
            const uint32_t frameBytes = static_cast<uint32_t>(std::max(1, format.bits / 8) * format.channels);
            // 16-bit stereo has 4 bytes per frame: a buffer of 65536 bytes gives 16384 frames, one
            // of 8192 gives 2048, which is raised to 4096, or four chunks of FillStreams. A sample
            // counts as at least 1 byte, since the frame size is a divisor.
            slot.ringCapacity = std::max<uint32_t>(m_Core->m_StreamBufferBytes / frameBytes, 4096);
        }
        target = std::move(slot);
        sound->m_Handle = m_Core->MakeHandle(index, target.generation);
        // Lets the worker start on a new stream's ring right away instead of at its next time-out.
        m_Core->m_WorkerWake.notify_all();
        return kOk;
    }

    // Picks a voice, ends whatever it played, and sets it up from the sound's defaults. The
    // channel is emptied first and gets its handle last, so after a failed start the caller holds
    // an empty one.
    Result System::playSound(int32_t channelIndex, const Sound& sound, bool paused, Channel* channel)
    {
        if (channel == nullptr)
            return kErrInvalidParam;
        *channel = Channel();
        AUDIOKIT_INJECTABLE("playSound");
        Lock lock(m_Core->m_Lock);
        if (!m_Core->m_Initialized)
            return kErrInitialization;
        SoundSlot* slot = m_Core->FindSound(sound.m_Handle);
        // FindSound compares index and generation, which a sound of another system could share by
        // chance; hence the check of the core.
        if (slot == nullptr || sound.m_Handle.core.lock() != m_Core)
            return kErrInvalidHandle;
        const uint32_t soundIndex = sound.m_Handle.index;
        std::vector<VoiceSlot>& voices = m_Core->m_Voices;

        uint32_t index = UINT32_MAX;
        if (channelIndex >= 0)
        {
            if (channelIndex >= static_cast<int32_t>(voices.size()))
                return kErrInvalidParam;
            // A voice asked for by number is taken even if it is playing, without looking at
            // priorities.
            index = static_cast<uint32_t>(channelIndex);
        }
        else
        {
            for (uint32_t i = 0; i < voices.size() && index == UINT32_MAX; ++i)
                if (!voices[i].active)
                    index = i;
            if (index == UINT32_MAX)
            {
                // Steal the least important voice, and only for a sound at least as important.
                int32_t worst = -1;
                // A larger number means less important, and among equals the last one is taken.
                // With voices at 128, 200 and 200, a sound of priority 200 or less takes the third
                // voice; one of 201 gets kErrChannelAlloc.
                for (uint32_t i = 0; i < voices.size(); ++i)
                    if (voices[i].priority >= worst)
                    {
                        worst = voices[i].priority;
                        index = i;
                    }
                if (worst < slot->defaultPriority)
                    return kErrChannelAlloc;
            }
        }
        // A stream feeds one voice: playing it again takes it from the voice that had it.
        if (slot->stream != nullptr && slot->streamVoice != UINT32_MAX)
            m_Core->EndVoice(slot->streamVoice);
        // The stream's former voice may be this very one; then it has ended already and the test
        // is false.
        if (voices[index].active)
            m_Core->EndVoice(index);

        VoiceSlot& voice = voices[index];
        // EndVoice has moved the generation on already; it is carried over the wipe so that old
        // handles to this voice stay stale.
        const uint32_t generation = voice.generation;
        voice = VoiceSlot();
        voice.generation = generation;
        voice.active = true;
        voice.sound = soundIndex;
        voice.soundGeneration = slot->generation;
        // The values are copied, so a later Sound::setDefaults changes the next plays and not this
        // voice.
        voice.frequency = slot->defaultFrequency;
        voice.volume = slot->defaultVolume;
        voice.pan = slot->defaultPan;
        voice.priority = slot->defaultPriority;
        voice.mode = slot->mode;
        voice.paused = paused;
        voice.group = 0;
        if (slot->encoded != nullptr)
        {
            std::unique_ptr<Decoder> decoder;
            // Each voice of a compressed sample decodes for itself from the shared bytes, so
            // several can play at different places. The type found at creation goes in as the
            // suggestion.
            const Result opened = OpenDecoder(MakeOwnedMemorySource(slot->encoded), slot->format.type, slot->encodedRaw,
                                              &slot->rawInfo, &decoder);
            if (opened != kOk)
            {
                // No handle was given out yet, so the generation can stay as it is.
                voice.active = false;
                return opened;
            }
            voice.decoder = std::move(decoder);
        }
        if (slot->stream != nullptr)
        {
            slot->streamVoice = index;
            // A stream that played before starts over from its beginning.
            if (slot->decodedFrames > 0 || slot->streamEnded)
            {
                // The decoder is not moved here: seekRequest 0 makes FillStreams send it back to
                // the first frame, and the empty ring with loopStart 0 restarts the timeline.
                slot->streamEnded = false;
                slot->loopStart = 0;
                slot->seekRequest = 0;
                slot->ring = FrameWindow();
                slot->decodedFrames = 0;
            }
            // A stream voice counts on the ring's timeline, so it has to start where the ring
            // does.
            voice.position = static_cast<double>(slot->ring.first);
            m_Core->m_WorkerWake.notify_all();
        }
        channel->m_Handle = m_Core->MakeHandle(index, voice.generation);
        return kOk;
    }

    Result System::getChannelsPlaying(int32_t* count) const
    {
        if (count == nullptr)
            return kErrInvalidParam;
        // Paused voices count as well, since they are active.
        Lock lock(m_Core->m_Lock);
        *count = static_cast<int32_t>(std::count_if(m_Core->m_Voices.begin(), m_Core->m_Voices.end(),
                                                    [](const VoiceSlot& v) { return v.active; }));
        return kOk;
    }

    Result System::lockDSP()
    {
        // Holds up mixing until unlockDSP, so that several changes can take effect together. The
        // mutex is recursive: the calling thread can go on using the kit and may nest the pairs,
        // and the same thread has to unlock.
        m_Core->m_Lock.lock();
        return kOk;
    }

    Result System::unlockDSP()
    {
        m_Core->m_Lock.unlock();
        return kOk;
    }

    Result System::getDSPClock(uint32_t* high, uint32_t* low) const
    {
        if (high == nullptr || low == nullptr)
            return kErrInvalidParam;
        // Both halves are read under one lock, so they belong to the same moment. A clock of
        // 4294967301 gives high 1 and low 5, the form setDelay takes.
        Lock lock(m_Core->m_Lock);
        *high = static_cast<uint32_t>(m_Core->m_Clock >> 32);
        *low = static_cast<uint32_t>(m_Core->m_Clock);
        return kOk;
    }

    Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
    {
        // The comparisons are negated so that NaN, for which they are false, is refused as well.
        if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        m_Core->m_DopplerScale = dopplerScale;
        m_Core->m_DistanceFactor = distanceFactor;
        m_Core->m_RolloffScale = rolloffScale;
        return kOk;
    }

    Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
    {
        Lock lock(m_Core->m_Lock);
        if (dopplerScale != nullptr)
            *dopplerScale = m_Core->m_DopplerScale;
        if (distanceFactor != nullptr)
            *distanceFactor = m_Core->m_DistanceFactor;
        if (rolloffScale != nullptr)
            *rolloffScale = m_Core->m_RolloffScale;
        return kOk;
    }

    Result System::set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity,
                                           const Vector* forward, const Vector* up)
    {
        // There is one listener, number 0. A null pointer leaves its vector as it was.
        if (listener != 0)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        if (position != nullptr)
            m_Core->m_ListenerPosition = *position;
        if (velocity != nullptr)
            m_Core->m_ListenerVelocity = *velocity;
        if (forward != nullptr)
            m_Core->m_ListenerForward = *forward;
        if (up != nullptr)
            m_Core->m_ListenerUp = *up;
        return kOk;
    }

    Result System::get3DListenerAttributes(int32_t listener, Vector* position, Vector* velocity, Vector* forward,
                                           Vector* up) const
    {
        if (listener != 0)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        if (position != nullptr)
            *position = m_Core->m_ListenerPosition;
        if (velocity != nullptr)
            *velocity = m_Core->m_ListenerVelocity;
        if (forward != nullptr)
            *forward = m_Core->m_ListenerForward;
        if (up != nullptr)
            *up = m_Core->m_ListenerUp;
        return kOk;
    }

    Result System::getWaveData(float* data, int32_t count, int32_t channelOffset) const
    {
        Lock lock(m_Core->m_Lock);
        return WaveOf(m_Core->m_History, m_Core->m_HistoryWrite, data, count, channelOffset);
    }

    Result System::getSpectrum(float* data, int32_t count, int32_t channelOffset, int32_t window) const
    {
        (void)window;
        Lock lock(m_Core->m_Lock);
        return SpectrumOf(m_Core->m_History, m_Core->m_HistoryWrite, data, count, channelOffset);
    }

    Result System::renderLoopback(float* out, uint32_t frames)
    {
        if (out == nullptr)
            return kErrInvalidParam;
        if (m_Core->m_Output == nullptr)
            return kErrInitialization;
        return m_Core->m_Output->Render(out, frames);
    }

    // [SECTION] Sound

    bool Sound::SameAs(const HandleData& other) const
    {
        // The core is compared too, as sounds of two systems can have the same index and
        // generation.
        return m_Handle.index == other.index && m_Handle.generation == other.generation &&
               m_Handle.core.lock() == other.core.lock();
    }

    Result Sound::release()
    {
        const Result result = WithSound(m_Handle,
                                        [&](SystemCore& core, SoundSlot&, Lock& lock)
                                        {
                                            core.ReleaseSound(m_Handle.index, lock);
                                            return kOk;
                                        });
        // The handle is emptied even if the sound was gone already. Copies of it held elsewhere go
        // stale through the generation that ReleaseSound moves.
        m_Handle = HandleData();
        return result;
    }

    Result Sound::getLength(uint32_t* length, uint32_t unit) const
    {
        if (length == nullptr)
            return kErrInvalidParam;
        return WithSound(
            m_Handle,
            [&](SystemCore&, SoundSlot& sound, Lock&)
            {
                // This is 0 for a stream whose decoder gave no length, until the stream has
                // reached its end once.
                const uint64_t frames = sound.format.lengthFrames;
                // Milliseconds are rounded down: 66150 frames at 44100 Hz give 1500. Bytes are
                // those of the reported source format, not of the floats the kit mixes: one second
                // of 16-bit stereo at that rate gives 176400. Frame and byte counts stop at
                // UINT32_MAX.
                switch (unit)
                {
                    case TimeUnit::kMilliseconds:
                        *length = static_cast<uint32_t>(frames * 1000 / static_cast<uint64_t>(sound.format.sampleRate));
                        return kOk;
                    case TimeUnit::kPCM:
                        *length = static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX));
                        return kOk;
                    case TimeUnit::kPCMBytes:
                        *length = static_cast<uint32_t>(std::min<uint64_t>(
                            frames * sound.format.channels * static_cast<uint64_t>(sound.format.bits / 8), UINT32_MAX));
                        return kOk;
                    default:
                        return kErrInvalidParam;
                }
            });
    }

    Result Sound::getFormat(int32_t* type, int32_t* format, int32_t* channels, int32_t* bits) const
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

    Result Sound::getDefaults(float* frequency, float* volume, float* pan, int32_t* priority) const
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

    Result Sound::setDefaults(float frequency, float volume, float pan, int32_t priority)
    {
        // Priority runs from 0, the last to be stolen, to 256, the first. The values are for later
        // plays; voices already playing have their own copies.
        if (!std::isfinite(frequency) || priority < 0 || priority > 256)
            return kErrInvalidParam;
        return WithSound(m_Handle,
                         [&](SystemCore&, SoundSlot& sound, Lock&)
                         {
                             sound.defaultFrequency = frequency;
                             sound.defaultVolume = std::clamp(volume, 0.0f, 1.0f);
                             sound.defaultPan = std::clamp(pan, -1.0f, 1.0f);
                             sound.defaultPriority = priority;
                             return kOk;
                         });
    }

    Result Sound::setMode(uint32_t mode)
    {
        return WithSound(m_Handle,
                         [&](SystemCore&, SoundSlot& sound, Lock&)
                         {
                             // Only the loop and 2D/3D bits change after creation.
                             constexpr uint32_t kChangeable =
                                 Mode::kLoopOff | Mode::kLoopNormal | Mode::k2D | Mode::k3D;
                             uint32_t next = sound.mode;
                             // The two loop bits form a pair, and so do 2D and 3D. Naming one bit
                             // of a pair replaces the pair; a pair not mentioned stays. A sound
                             // with k2D and kLoopOff given kLoopNormal ends with k2D and
                             // kLoopNormal.
                             if (mode & (Mode::kLoopOff | Mode::kLoopNormal))
                                 next &= ~(Mode::kLoopOff | Mode::kLoopNormal);
                             if (mode & (Mode::k2D | Mode::k3D))
                                 next &= ~(Mode::k2D | Mode::k3D);
                             // For a stream the loop bit counts at its next end, as FillStreams
                             // reads it there.
                             sound.mode = next | (mode & kChangeable);
                             return kOk;
                         });
    }

    Result Sound::getMode(uint32_t* mode) const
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

    // [SECTION] Channel

    bool Channel::operator==(const Channel& other) const
    {
        return m_Handle.index == other.m_Handle.index && m_Handle.generation == other.m_Handle.generation &&
               m_Handle.core.lock() == other.m_Handle.core.lock();
    }

    Result Channel::stop()
    {
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot&, Lock&)
                         {
                             // Holding the kit lock, no mixer callback of this voice is in progress.
                             core.EndVoice(m_Handle.index);
                             return kOk;
                         });
    }

    Result Channel::setPaused(bool paused)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.paused = paused;
                             return kOk;
                         });
    }

    Result Channel::getPaused(bool* paused) const
    {
        if (paused == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *paused = voice.paused;
                             return kOk;
                         });
    }

    Result Channel::isPlaying(bool* playing) const
    {
        if (playing == nullptr)
            return kErrInvalidParam;
        *playing = false;
        // For a voice that has ended the function does not run: *playing stays false and the
        // result is kErrInvalidHandle. A paused voice counts as playing.
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot&, Lock&)
                         {
                             *playing = true;
                             return kOk;
                         });
    }

    Result Channel::setVolume(float volume)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // NaN is tested apart because the comparisons in clamp would let it
                             // through into the voice.
                             voice.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
                             return kOk;
                         });
    }

    Result Channel::getVolume(float* volume) const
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

    Result Channel::setFrequency(float frequency)
    {
        // NaN and infinity are refused here rather than clamped, so the voice keeps its former
        // frequency.
        if (!std::isfinite(frequency))
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot& voice, Lock&)
                         {
                             // Streams play forwards only: their worker decodes ahead, never back.
                             if (core.m_Sounds[voice.sound].stream != nullptr && frequency < 0.0f)
                                 frequency = 0.0f;
                             voice.frequency = std::clamp(frequency, -1.0e6f, 1.0e6f);
                             return kOk;
                         });
    }

    Result Channel::getFrequency(float* frequency) const
    {
        if (frequency == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *frequency = voice.frequency;
                             return kOk;
                         });
    }

    Result Channel::setPan(float pan)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
                             return kOk;
                         });
    }

    Result Channel::setMute(bool mute)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.mute = mute;
                             return kOk;
                         });
    }

    Result Channel::getMute(bool* mute) const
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

    Result Channel::setPriority(int32_t priority)
    {
        if (priority < 0 || priority > 256)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.priority = priority;
                             return kOk;
                         });
    }

    Result Channel::getPriority(int32_t* priority) const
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
            // The product is formed in 64 bits, so it does not overflow: 1500 ms at 44100 Hz are
            // 66150 frames. For 16-bit stereo, byte 1000 is frame 250; the divisor is kept at 1 or
            // more in case the format gives less than 8 bits per frame.
            switch (unit)
            {
                case TimeUnit::kMilliseconds:
                    *frames = static_cast<uint64_t>(position) * static_cast<uint64_t>(sound.format.sampleRate) / 1000;
                    return true;
                case TimeUnit::kPCM:
                    *frames = position;
                    return true;
                case TimeUnit::kPCMBytes:
                    *frames =
                        position / static_cast<uint64_t>(std::max(1, sound.format.channels * sound.format.bits / 8));
                    return true;
                default:
                    return false;
            }
        }
    } // namespace

    Result Channel::setPosition(uint32_t position, uint32_t unit)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot& voice, Lock&)
                         {
                             SoundSlot& sound = core.m_Sounds[voice.sound];
                             uint64_t frames = 0;
                             if (!ToFrames(sound, position, unit, &frames))
                                 return kErrInvalidParam;
                             // A length of 0 means unknown; the target cannot be tested then and
                             // is accepted.
                             if (sound.format.lengthFrames > 0 && frames >= sound.format.lengthFrames)
                                 return kErrInvalidParam;
                             if (sound.stream != nullptr)
                             {
                                 // The worker seeks; until it has, the voice plays silence from the new place.
                                 sound.seekRequest = static_cast<int64_t>(frames);
                                 // The stream may have played out; without this FillStreams would
                                 // pass over the sound and the request would stay undone.
                                 sound.streamEnded = false;
                                 // Places the target in the current pass of the loop, with the
                                 // same sum FillStreams makes after its seek. The voice is set to
                                 // the same frame, so that the two agree when the data comes.
                                 sound.ring.first = sound.loopStart + frames;
                                 sound.ring.count = 0;
                                 voice.position = static_cast<double>(sound.ring.first);
                                 core.m_WorkerWake.notify_all();
                             }
                             else
                             {
                                 voice.position = static_cast<double>(frames);
                             }
                             return kOk;
                         });
    }

    Result Channel::getPosition(uint32_t* position, uint32_t unit) const
    {
        if (position == nullptr)
            return kErrInvalidParam;
        return WithVoice(
            m_Handle,
            [&](SystemCore& core, VoiceSlot& voice, Lock&)
            {
                const SoundSlot& sound = core.m_Sounds[voice.sound];
                uint64_t frames = static_cast<uint64_t>(std::max(0.0, std::floor(voice.position)));
                // A looping stream's position runs on through the passes, and the remainder is the
                // place in the sound. With length 44100, position 100000 is frame 11800.
                if (sound.format.lengthFrames > 0)
                    frames %= sound.format.lengthFrames;
                switch (unit)
                {
                    case TimeUnit::kMilliseconds:
                        *position =
                            static_cast<uint32_t>(frames * 1000 / static_cast<uint64_t>(sound.format.sampleRate));
                        return kOk;
                    case TimeUnit::kPCM:
                        *position = static_cast<uint32_t>(frames);
                        return kOk;
                    case TimeUnit::kPCMBytes:
                        *position = static_cast<uint32_t>(frames * sound.format.channels * (sound.format.bits / 8));
                        return kOk;
                    default:
                        return kErrInvalidParam;
                }
            });
    }

    Result Channel::setDelay(int32_t type, uint32_t high, uint32_t low)
    {
        // The start time is an absolute reading of the DSP clock, split as getDSPClock returns it:
        // high 1 and low 0 mean 4294967296.
        if (type != DelayType::kDSPClockStart)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.startClock = (static_cast<uint64_t>(high) << 32) | low;
                             return kOk;
                         });
    }

    Result Channel::getDelay(int32_t type, uint32_t* high, uint32_t* low) const
    {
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

    Result Channel::setMode(uint32_t mode)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // Handles the bit pairs as Sound::setMode does, but for this voice;
                             // the mode of the sound and of its other voices is not touched.
                             uint32_t next = voice.mode;
                             if (mode & (Mode::kLoopOff | Mode::kLoopNormal))
                                 next &= ~(Mode::kLoopOff | Mode::kLoopNormal);
                             if (mode & (Mode::k2D | Mode::k3D))
                                 next &= ~(Mode::k2D | Mode::k3D);
                             voice.mode = next | (mode & (Mode::kLoopOff | Mode::kLoopNormal | Mode::k2D | Mode::k3D |
                                                          Mode::k3DCustomRolloff));
                             return kOk;
                         });
    }

    Result Channel::getMode(uint32_t* mode) const
    {
        if (mode == nullptr)
            return kErrInvalidParam;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *mode = voice.mode;
                             return kOk;
                         });
    }

    Result Channel::setLoopCount(int32_t count)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.loopCount = count;
                             return kOk;
                         });
    }

    Result Channel::setUserData(void* data)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             // The pointer is stored and not owned; EndVoice sets it back to null.
                             voice.userData = data;
                             return kOk;
                         });
    }

    Result Channel::getUserData(void** data) const
    {
        if (data == nullptr)
            return kErrInvalidParam;
        *data = nullptr;
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             *data = voice.userData;
                             return kOk;
                         });
    }

    Result Channel::setChannelGroup(const ChannelGroup& group)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot& voice, Lock&)
                         {
                             // The voice stores a bare index, which means something in this core
                             // alone, so a group of another system is refused.
                             if (group.m_Handle.core.lock().get() != &core || core.FindGroup(group.m_Handle) == nullptr)
                                 return kErrInvalidHandle;
                             voice.group = group.m_Handle.index;
                             return kOk;
                         });
    }

    Result Channel::getCurrentSound(Sound* sound) const
    {
        if (sound == nullptr)
            return kErrInvalidParam;
        *sound = Sound();
        return WithVoice(m_Handle,
                         [&](SystemCore& core, VoiceSlot& voice, Lock&)
                         {
                             // Makes the handle from the generation noted at playSound, so it
                             // names the sound the voice was started with.
                             sound->m_Handle = core.MakeHandle(voice.sound, voice.soundGeneration);
                             return kOk;
                         });
    }

    Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             if (position != nullptr)
                                 voice.position3D = *position;
                             if (velocity != nullptr)
                                 voice.velocity3D = *velocity;
                             return kOk;
                         });
    }

    Result Channel::get3DAttributes(Vector* position, Vector* velocity) const
    {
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

    Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
    {
        // Written as negations so that NaN fails too; equal distances are allowed.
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

    Result Channel::set3DPanLevel(float level)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.panLevel = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
                             return kOk;
                         });
    }

    Result Channel::set3DSpread(float angle)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.spread = std::isnan(angle) ? 0.0f : std::clamp(angle, 0.0f, 360.0f);
                             return kOk;
                         });
    }

    Result Channel::get3DPanLevel(float* level) const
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

    Result Channel::get3DSpread(float* angle) const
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

    Result Channel::set3DDopplerLevel(float level)
    {
        return WithVoice(m_Handle,
                         [&](SystemCore&, VoiceSlot& voice, Lock&)
                         {
                             voice.dopplerLevel = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 5.0f);
                             return kOk;
                         });
    }

    Result Channel::getWaveData(float* data, int32_t count, int32_t channelOffset) const
    {
        // A voice without a recorded history gives zeros, as WaveOf treats an empty buffer as
        // silence.
        return WithVoice(m_Handle, [&](SystemCore&, VoiceSlot& voice, Lock&)
                         { return WaveOf(voice.history, voice.historyWrite, data, count, channelOffset); });
    }

    Result Channel::getSpectrum(float* data, int32_t count, int32_t channelOffset, int32_t window) const
    {
        (void)window;
        return WithVoice(m_Handle, [&](SystemCore&, VoiceSlot& voice, Lock&)
                         { return SpectrumOf(voice.history, voice.historyWrite, data, count, channelOffset); });
    }

    // [SECTION] ChannelGroup

    Result ChannelGroup::release()
    {
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot& group, Lock&)
                         {
                             // Group 0 has to stay, since new voices and the voices of released
                             // groups go to it.
                             if (m_Handle.index == 0)
                                 return kErrInvalidParam;
                             const uint32_t index = m_Handle.index;
                             const uint32_t parent = group.parent;
                             // The voices play on in the master group, not in the parent, while
                             // child groups move up to the parent. If group 3 lies in 2 and 2 in
                             // 1, releasing 2 leaves 3 in 1 and puts the voices of 2 in 0.
                             for (VoiceSlot& voice : core.m_Voices)
                                 if (voice.active && voice.group == index)
                                     voice.group = 0;
                             for (GroupSlot& other : core.m_Groups)
                                 if (other.used && other.parent == index)
                                     other.parent = parent;
                             // The units stay alive and can be added elsewhere. Forgetting the
                             // group keeps addDSP and DSP::remove from editing the chain of a slot
                             // that has since been given to another group.
                             for (uint32_t unit : group.dsps)
                                 core.m_DSPs[unit].group = kNoGroup;
                             group.used = false;
                             group.generation = NextGeneration(group.generation);
                             group.dsps.clear();
                             return kOk;
                         });
    }

    Result ChannelGroup::setVolume(float volume)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore&, GroupSlot& group, Lock&)
                         {
                             group.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
                             return kOk;
                         });
    }

    Result ChannelGroup::getVolume(float* volume) const
    {
        if (volume == nullptr)
            return kErrInvalidParam;
        return WithGroup(m_Handle,
                         [&](SystemCore&, GroupSlot& group, Lock&)
                         {
                             *volume = group.volume;
                             return kOk;
                         });
    }

    Result ChannelGroup::setMute(bool mute)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore&, GroupSlot& group, Lock&)
                         {
                             group.mute = mute;
                             return kOk;
                         });
    }

    Result ChannelGroup::setPaused(bool paused)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore&, GroupSlot& group, Lock&)
                         {
                             group.paused = paused;
                             return kOk;
                         });
    }

    Result ChannelGroup::addGroup(const ChannelGroup& child)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot&, Lock&)
                         {
                             if (child.m_Handle.core.lock().get() != &core || core.FindGroup(child.m_Handle) == nullptr)
                                 return kErrInvalidHandle;
                             const uint32_t childIndex = child.m_Handle.index;
                             // No cycles: the new parent must not lie below the child (nor be the master's child chain
                             // end).
                             for (uint32_t g = m_Handle.index; g != kNoGroup; g = core.m_Groups[g].parent)
                                 if (g == childIndex)
                                     return kErrInvalidParam;
                             // A group stores just its parent, so this also takes it out of the
                             // group it was in. If 3 lies under 2, adding 2 to 3 walks from 3 up
                             // to 2, finds the child and is refused above; so is adding a group to
                             // itself.
                             core.m_Groups[childIndex].parent = m_Handle.index;
                             return kOk;
                         });
    }

    Result ChannelGroup::getParentGroup(ChannelGroup* parent) const
    {
        if (parent == nullptr)
            return kErrInvalidParam;
        *parent = ChannelGroup();
        // kOk with an empty handle means that the group has no parent.
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot& group, Lock&)
                         {
                             if (group.parent != kNoGroup)
                                 parent->m_Handle =
                                     core.MakeHandle(group.parent, core.m_Groups[group.parent].generation);
                             return kOk;
                         });
    }

    Result ChannelGroup::addDSP(const DSP& unit)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot& group, Lock&)
                         {
                             // Looks the unit up only if it belongs to this system, as its index
                             // could point to a different unit here.
                             DSPSlot* dsp =
                                 unit.m_Handle.core.lock().get() == &core ? core.FindDSP(unit.m_Handle) : nullptr;
                             if (dsp == nullptr)
                                 return kErrInvalidHandle;
                             // A unit sits in one chain at a time, so it leaves its former one
                             // first. Adding it again to the same group moves it to the end of the
                             // chain and does not enter it twice.
                             if (dsp->group != kNoGroup)
                             {
                                 std::vector<uint32_t>& chain = core.m_Groups[dsp->group].dsps;
                                 chain.erase(std::remove(chain.begin(), chain.end(), unit.m_Handle.index), chain.end());
                             }
                             group.dsps.push_back(unit.m_Handle.index);
                             dsp->group = m_Handle.index;
                             return kOk;
                         });
    }

    Result ChannelGroup::stop()
    {
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot&, Lock&)
                         {
                             // Voices placed directly in this group end; those in child groups
                             // play on.
                             for (uint32_t v = 0; v < core.m_Voices.size(); ++v)
                                 if (core.m_Voices[v].active && core.m_Voices[v].group == m_Handle.index)
                                     core.EndVoice(v);
                             return kOk;
                         });
    }

    // [SECTION] DSP

    Result DSP::remove()
    {
        return WithDSP(m_Handle,
                       [&](SystemCore& core, DSPSlot& dsp, Lock&)
                       {
                           // Takes the unit out of its chain but keeps it alive, with its gain and
                           // bypass, for another addDSP. A unit in no group gives kOk as well.
                           if (dsp.group != kNoGroup)
                           {
                               std::vector<uint32_t>& chain = core.m_Groups[dsp.group].dsps;
                               chain.erase(std::remove(chain.begin(), chain.end(), m_Handle.index), chain.end());
                               dsp.group = kNoGroup;
                           }
                           return kOk;
                       });
    }

    Result DSP::release()
    {
        // Goes first, so that no chain keeps the index of a slot that createDSPByType may give to
        // a new unit. A stale handle fails here too, and the call below reports it.
        remove();
        const Result result = WithDSP(m_Handle,
                                      [&](SystemCore&, DSPSlot& dsp, Lock&)
                                      {
                                          dsp.used = false;
                                          dsp.generation = NextGeneration(dsp.generation);
                                          return kOk;
                                      });
        m_Handle = HandleData();
        return result;
    }

    Result DSP::setBypass(bool bypass)
    {
        return WithDSP(m_Handle,
                       [&](SystemCore&, DSPSlot& dsp, Lock&)
                       {
                           dsp.bypass = bypass;
                           return kOk;
                       });
    }

    Result DSP::getBypass(bool* bypass) const
    {
        if (bypass == nullptr)
            return kErrInvalidParam;
        return WithDSP(m_Handle,
                       [&](SystemCore&, DSPSlot& dsp, Lock&)
                       {
                           *bypass = dsp.bypass;
                           return kOk;
                       });
    }

    Result DSP::setParameter(int32_t index, float value)
    {
        return WithDSP(m_Handle,
                       [&](SystemCore&, DSPSlot& dsp, Lock&)
                       {
                           // Gain has the single parameter 0. The test is inside the function, so
                           // a stale handle is reported before a wrong index.
                           if (index != 0 || !std::isfinite(value))
                               return kErrInvalidParam;
                           // Values outside 0 to 16 are brought to the nearest limit: 20 becomes
                           // 16.
                           dsp.gain = std::clamp(value, 0.0f, 16.0f);
                           return kOk;
                       });
    }

    Result DSP::getParameter(int32_t index, float* value) const
    {
        if (value == nullptr || index != 0)
            return kErrInvalidParam;
        return WithDSP(m_Handle,
                       [&](SystemCore&, DSPSlot& dsp, Lock&)
                       {
                           *value = dsp.gain;
                           return kOk;
                       });
    }
} // namespace AudioKit
