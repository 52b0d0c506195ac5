/*
 * Takes mixed stereo blocks from a MixFunction and brings them to a sound device, to nowhere, or
 * to a caller who asks for them. The silent and the device output call the mix from an
 * OutputThread of their own, whose step answers how long to sleep; the loopback output calls it
 * inside Render. Device and loopback both feed a StreamingSource, an OpenAL context with a queue
 * of buffers. That context is made current and cleared again under s_ContextMutex. A device whose
 * context cannot be made falls back to SilentPace, so the mix keeps moving.
 */
#include "Runtime/Audio/AudioKit/AudioOutput.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

namespace AudioKit
{
    namespace
    {
        /// A thread that runs `step` until stopped; step answers how long to wait before the next round.
        class OutputThread
        {
        public:
            /// A thread the system refuses is logged; the output then stays silent.
            void Start(std::function<std::chrono::microseconds()> step)
            {
                // Stored before the thread runs, because Loop calls it without taking the lock.
                m_Step = std::move(step);
                m_Thread.Run(&OutputThread::Entry, this);
            }
            // Returns after the thread has ended, so a step in progress finishes first. The owner
            // calls this before anything the step uses goes away. Calling it from the step would
            // make the thread wait for itself.
            void Stop()
            {
                {
                    // Setting the flag under the mutex closes the gap between the loop's test of
                    // it and its wait; otherwise the wake-up could fall in between and be lost
                    // until the wait ran out.
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Stop = true;
                }
                m_Wake.notify_all();
                m_Thread.WaitForExit(false);
            }

        private:
            // Static, since the thread takes a plain function and one pointer; the pointer carries
            // the object.
            static void* Entry(void* self)
            {
                static_cast<OutputThread*>(self)->Loop();
                return nullptr;
            }
            void Loop()
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                while (!m_Stop)
                {
                    // The step runs unlocked, so Stop can set its flag while a block is being
                    // mixed.
                    lock.unlock();
                    const std::chrono::microseconds wait = m_Step();
                    lock.lock();
                    // The predicate is tested before sleeping, so a stop requested during the step
                    // ends the loop at once. A wait of zero goes straight on to the next round.
                    m_Wake.wait_for(lock, wait, [this] { return m_Stop; });
                }
            }

            Thread m_Thread;
            std::function<std::chrono::microseconds()> m_Step;
            std::mutex m_Mutex;
            std::condition_variable m_Wake;
            // Guarded by m_Mutex and not reset, so an OutputThread serves for one Start and one
            // Stop.
            bool m_Stop = false;
        };

        /// Mixes into nowhere at the pace of a real device: one block per block duration, catching up after a stall.
        class SilentPace
        {
        public:
            void Start(std::chrono::microseconds period)
            {
                m_Period = period;
                // The first block is due at once.
                m_Next = std::chrono::steady_clock::now();
            }
            /// Mixes the blocks that are due; answers how long until the next one.
            std::chrono::microseconds MixDue(const MixFunction& mix, std::vector<float>& block, uint32_t frames)
            {
                // Read once: time spent mixing below does not add rounds to this call but shows up
                // in the next.
                const auto now = std::chrono::steady_clock::now();
                int rounds = 0;
                // With a period of 10 ms and m_Next 35 ms behind, four blocks are mixed, m_Next
                // ends 5 ms ahead and the answer is 5 ms. The limit of 8 keeps a long stall from
                // holding the thread in one call.
                while (m_Next <= now && rounds++ < 8)
                {
                    mix(block.data(), frames);
                    m_Next += m_Period;
                }
                // Still behind after 8 blocks: the rest of the debt is dropped. At 100 ms behind
                // and 10 ms a block, 80 ms are caught up and 20 forgotten; the answer is then 0.
                // This also keeps the returned wait from being negative.
                if (m_Next < now)
                    m_Next = now;
                return std::chrono::duration_cast<std::chrono::microseconds>(m_Next - now);
            }

        private:
            std::chrono::microseconds m_Period{0};
            std::chrono::steady_clock::time_point m_Next;
        };

        class NoSoundOutput : public Output
        {
        public:
            NoSoundOutput(MixFunction mix, uint32_t blockFrames, int32_t sampleRate)
                : m_Mix(std::move(mix)), m_Block(2 * blockFrames)
            {
                // Block length in microseconds, rounded down: 1024 frames at 44100 give 23219. The
                // LL keeps the product in 64 bits, as 8192 frames would already pass 32. The rate
                // must not be zero.
                m_Pace.Start(std::chrono::microseconds(1000000LL * blockFrames / sampleRate));
                // Comes last because the thread may use the mix, the block and the pace right
                // away. The step holds this object's address, so the output must stay where it was
                // made.
                m_Thread.Start([this, blockFrames]() { return m_Pace.MixDue(m_Mix, m_Block, blockFrames); });
            }
            // Ends the thread before the members its step works on are destroyed.
            ~NoSoundOutput() override { m_Thread.Stop(); }

        private:
            MixFunction m_Mix;
            std::vector<float> m_Block;
            SilentPace m_Pace;
            OutputThread m_Thread;
        };

        /// One streaming source fed with our blocks, on a device and context of its own. The kit mixes its own
        /// effects, so the context asks for no auxiliary sends: OpenAL Soft makes room for every send of every one
        /// of its voices when the context is made.
        class StreamingSource
        {
        public:
            // The caller holds s_ContextMutex and clears the current context afterwards, since it
            // stays bound on return. On false a context may still exist; Destroy cleans it up.
            bool Create(ALCdevice* device, const ALCint* attributes, int32_t blockCount)
            {
                m_Device = device;
                m_Context = alcCreateContext(device, attributes);
                if (m_Context == nullptr)
                    return false;
                // The context is current only around our own calls; see Bind().
                Bind();
                alGenSources(1, &m_Source);
                m_Buffers.resize(static_cast<size_t>(blockCount));
                alGenBuffers(blockCount, m_Buffers.data());
                // Where the extension exists, left and right go straight to the matching output
                // channels, without virtual speaker processing.
                if (alIsExtensionPresent("AL_SOFT_direct_channels"))
                    alSourcei(m_Source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
                alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
                // Nothing is queued yet, so the whole set is free.
                m_Free = m_Buffers;
                // OpenAL keeps the first error until it is asked, so this one check covers the
                // calls since the context was made.
                return alGetError() == AL_NO_ERROR;
            }
            // Needs s_ContextMutex, and must run before the owner closes the device, which cannot
            // be closed while it has a context. Does nothing if no context was made or it is
            // already gone.
            void Destroy()
            {
                if (m_Context != nullptr)
                {
                    Bind();
                    // The order matters: OpenAL refuses to delete a buffer that is still attached
                    // to a source, so the source is stopped and emptied first.
                    alSourceStop(m_Source);
                    alSourcei(m_Source, AL_BUFFER, 0);
                    alDeleteSources(1, &m_Source);
                    alDeleteBuffers(static_cast<ALsizei>(m_Buffers.size()), m_Buffers.data());
                    // A context must not be current when it is destroyed.
                    alcMakeContextCurrent(nullptr);
                    alcDestroyContext(m_Context);
                    m_Context = nullptr;
                }
            }
            // Changes the current context for the whole process, so it belongs under
            // s_ContextMutex.
            void Bind() { alcMakeContextCurrent(m_Context); }
            /// Takes back the buffers the source has played.
            void Reclaim()
            {
                // Unqueuing a buffer that has not been played is an error, so the count is read
                // first and exactly that many are taken.
                ALint processed = 0;
                alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
                while (processed-- > 0)
                {
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(m_Source, 1, &buffer);
                    m_Free.push_back(buffer);
                }
            }
            bool HasFree() const { return !m_Free.empty(); }
            // Needs a free buffer, so callers ask HasFree first: back() on an empty list is
            // undefined. OpenAL copies the samples in alBufferData, which lets the caller reuse
            // its block at once.
            void Queue(const float* stereo, uint32_t frames, int32_t sampleRate, bool asFloat)
            {
                const ALuint buffer = m_Free.back();
                m_Free.pop_back();
                if (asFloat)
                {
                    alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, stereo,
                                 static_cast<ALsizei>(frames * 2 * sizeof(float)), sampleRate);
                }
                else
                {
                    // A member, so its memory is reused from block to block.
                    m_Pcm.resize(2 * frames);
                    // The clamp comes before the cast, as a value beyond 16 bits would not convert
                    // properly. With 32767 as the scale, 1 becomes 32767, -1 becomes -32767 and
                    // 0.5 becomes 16383. The float path passes louder samples on as they are.
                    for (uint32_t i = 0; i < 2 * frames; ++i)
                        m_Pcm[i] = static_cast<int16_t>(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f);
                    alBufferData(buffer, AL_FORMAT_STEREO16, m_Pcm.data(),
                                 static_cast<ALsizei>(frames * 2 * sizeof(int16_t)), sampleRate);
                }
                alSourceQueueBuffers(m_Source, 1, &buffer);
                // The source is not playing before the first block, and it stops by itself when
                // its queue runs dry. Playing it again begins at the head of the queue, which is
                // why Reclaim goes first: played blocks still queued would be heard twice.
                ALint state = 0;
                alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
                if (state != AL_PLAYING)
                    alSourcePlay(m_Source);
            }

        private:
            ALCdevice* m_Device = nullptr;
            ALCcontext* m_Context = nullptr;
            ALuint m_Source = 0;
            std::vector<ALuint> m_Buffers;
            // The buffers that are not in the source's queue, a subset of m_Buffers. Queue takes
            // from the end and Reclaim puts back there.
            std::vector<ALuint> m_Free;
            std::vector<int16_t> m_Pcm;
        };

        // OpenAL's current context is process-wide; our outputs share it under one lock.
        std::mutex s_ContextMutex;

        // Plays on a real device. Open merely opens it and starts the thread; the first step makes
        // the context, later ones refill the queue. A context that fails therefore comes too late
        // for Open's answer: it is logged, and the mix runs on unheard.
        class DeviceOutput : public Output
        {
        public:
            bool Open(const std::string& name, MixFunction mix, uint32_t blockFrames, int32_t blockCount,
                      int32_t sampleRate)
            {
                m_Mix = std::move(mix);
                m_BlockFrames = blockFrames;
                // At least two, so that one block can play while the next is mixed.
                m_BlockCount = std::max(blockCount, 2);
                m_SampleRate = sampleRate;
                m_Block.resize(2 * blockFrames);
                // A null name asks OpenAL for the default device.
                m_Device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
                if (m_Device == nullptr)
                    return false;
                // Making the context is most of what starting OpenAL Soft costs (it prepares every one of its
                // voices, megabytes written at once), and only this output's thread ever uses it: the thread makes
                // it before its first block while the engine's start-up goes on.
                const auto period = std::chrono::microseconds(1000000LL * blockFrames / sampleRate);
                // Started after the other fields are filled, because the step reads them without a
                // lock of their own.
                m_Thread.Start([this, period]() { return Step(period); });
                m_Running = true;
                return true;
            }
            ~DeviceOutput() override
            {
                // Stop is called without s_ContextMutex: the step takes that lock, so holding it
                // here would leave both threads waiting for each other. Once the thread is gone,
                // the context goes, and the device last.
                if (m_Running)
                    m_Thread.Stop();
                {
                    std::lock_guard<std::mutex> lock(s_ContextMutex);
                    m_Source.Destroy();
                }
                if (m_Device != nullptr)
                    alcCloseDevice(m_Device);
            }

        private:
            std::chrono::microseconds Step(std::chrono::microseconds period)
            {
                // Held for the whole step, the mix included. The mutex is not recursive, so the
                // mix function must not render from or destroy an OpenAL output.
                std::lock_guard<std::mutex> contextLock(s_ContextMutex);
                if (!m_SourceTried)
                    MakeSource(period);
                // Nothing to play into: the mix keeps the device's pace, as without sound.
                if (!m_SourceMade)
                    return m_Silent.MixDue(m_Mix, m_Block, m_BlockFrames);
                // Cleared at the end of the previous step, so it is bound anew each time.
                m_Source.Bind();
                m_Source.Reclaim();
                // The first round fills the entire queue, later ones just what has been played.
                // Four blocks of 1024 frames at 44100 put a new block about 93 ms ahead of the
                // speaker.
                while (m_Source.HasFree())
                {
                    m_Mix(m_Block.data(), m_BlockFrames);
                    m_Source.Queue(m_Block.data(), m_BlockFrames, m_SampleRate, m_Float);
                }
                alcMakeContextCurrent(nullptr);
                // Looking twice per block means a played buffer waits about half a block, some
                // 11.6 ms for 1024 frames at 44100, before it is filled again.
                return period / 2;
            }
            /// Under the context lock, on the output's thread.
            void MakeSource(std::chrono::microseconds period)
            {
                // Set before trying, so a failure is not repeated, and logged again, at each step.
                m_SourceTried = true;
                // Pairs of name and value, ended by a single zero: the first 0 is the number of
                // sends, the second ends the list.
                const ALCint attributes[] = {ALC_FREQUENCY, m_SampleRate, ALC_MAX_AUXILIARY_SENDS, 0, 0};
                m_SourceMade = m_Source.Create(m_Device, attributes, m_BlockCount);
                if (m_SourceMade)
                {
                    // The query needs a current context, which Create has left bound. Without the
                    // extension, Queue converts to 16 bits.
                    m_Float = alIsExtensionPresent("AL_EXT_float32");
                }
                else
                {
                    FENRA_ERROR("Could not start playing on the audio device: its output stays silent");
                    // The pace starts here and not in Open, so the time spent on the failed
                    // attempt does not count as blocks to catch up on.
                    m_Silent.Start(period);
                }
                alcMakeContextCurrent(nullptr);
            }

            MixFunction m_Mix;
            uint32_t m_BlockFrames = 0;
            int32_t m_BlockCount = 0;
            int32_t m_SampleRate = 0;
            std::vector<float> m_Block;
            ALCdevice* m_Device = nullptr;
            StreamingSource m_Source;
            SilentPace m_Silent;
            bool m_SourceTried = false;
            bool m_SourceMade = false;
            bool m_Float = false;
            // Stays false when the device could not be opened; the destructor then has no thread
            // to stop.
            bool m_Running = false;
            OutputThread m_Thread;
        };

        // Has no thread: the mix advances by what Render is asked for, on the caller's thread, and
        // not with the clock.
        class LoopbackOutput : public Output
        {
        public:
            // On false the object may already hold a device or a context; its destructor releases
            // them.
            bool Open(MixFunction mix, uint32_t blockFrames, int32_t sampleRate)
            {
                m_Mix = std::move(mix);
                m_BlockFrames = blockFrames;
                m_SampleRate = sampleRate;
                m_Block.resize(2 * blockFrames);
                if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
                    return false;
                // The loopback functions belong to an extension, so their addresses are asked for
                // at run time.
                auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                    alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
                m_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
                if (openLoopback == nullptr || m_Render == nullptr)
                    return false;
                m_Device = openLoopback(nullptr);
                if (m_Device == nullptr)
                    return false;
                // Stereo float is the layout Render writes into the caller's buffer. The rate
                // equals that of the queued blocks, so no resampling changes the frames.
                const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                             ALC_STEREO_SOFT,
                                             ALC_FORMAT_TYPE_SOFT,
                                             ALC_FLOAT_SOFT,
                                             ALC_FREQUENCY,
                                             sampleRate,
                                             ALC_MAX_AUXILIARY_SENDS,
                                             0,
                                             0};
                std::lock_guard<std::mutex> lock(s_ContextMutex);
                // Enough buffers that a whole render request fits in the queue.
                const bool created = m_Source.Create(m_Device, attributes, 64);
                alcMakeContextCurrent(nullptr);
                return created;
            }
            ~LoopbackOutput() override
            {
                {
                    std::lock_guard<std::mutex> lock(s_ContextMutex);
                    m_Source.Destroy();
                }
                if (m_Device != nullptr)
                    alcCloseDevice(m_Device);
            }

            // Writes 2 * frames floats. With blocks of 1024, a request for 1500 renders 1024
            // frames and then 476, mixing two blocks; the 548 frames left over open the next call.
            // The lock is taken per chunk, so other outputs get their turn in between.
            Result Render(float* out, uint32_t frames) override
            {
                while (frames > 0)
                {
                    // Render at most what is queued, and queue one block at a time: the source then plays our
                    // blocks back to back from frame 0, so rendered frame i is mixed frame i.
                    const uint32_t chunk = std::min(frames, m_BlockFrames);
                    {
                        std::lock_guard<std::mutex> lock(s_ContextMutex);
                        m_Source.Bind();
                        m_Source.Reclaim();
                        // Mixes just enough to cover the chunk. After each chunk less than one
                        // block is left, so few of the buffers are in use at a time.
                        while (m_Queued < chunk && m_Source.HasFree())
                        {
                            m_Mix(m_Block.data(), m_BlockFrames);
                            m_Source.Queue(m_Block.data(), m_BlockFrames, m_SampleRate, true);
                            m_Queued += m_BlockFrames;
                        }
                        m_Render(m_Device, out, static_cast<ALCsizei>(chunk));
                        alcMakeContextCurrent(nullptr);
                    }
                    m_Queued -= chunk;
                    out += 2 * chunk;
                    frames -= chunk;
                }
                return kOk;
            }

        private:
            MixFunction m_Mix;
            uint32_t m_BlockFrames = 0;
            int32_t m_SampleRate = 0;
            // Frames mixed and queued but not yet rendered, carried over from one Render to the
            // next.
            uint32_t m_Queued = 0;
            std::vector<float> m_Block;
            ALCdevice* m_Device = nullptr;
            LPALCRENDERSAMPLESSOFT m_Render = nullptr;
            StreamingSource m_Source;
        };
    } // namespace

    std::vector<std::string> EnumerateOutputDevices()
    {
        std::vector<std::string> names;
        // The wider list is used where the extension offers it. The default name must come from
        // the same kind of list, or it would not be found among the names below.
        const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT");
        const ALCchar* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
        const ALCchar* preferred =
            alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
        // The list is one run of zero-terminated names closed by an empty one, so each step jumps
        // over a name and its terminator. A null list gives no names.
        for (const ALCchar* p = list; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
            names.emplace_back(p);
        if (preferred != nullptr)
        {
            auto it = std::find(names.begin(), names.end(), std::string(preferred));
            // Brings the default device to the front and keeps the order of the others: A, B, C
            // with default C becomes C, A, B. A default that is not listed leaves the order alone.
            if (it != names.end())
                std::rotate(names.begin(), it, it + 1);
        }
        return names;
    }

    // Opens no device, so it reports kOk without a check. The mix function may be called from the
    // new thread before this returns.
    std::unique_ptr<Output> StartNoSoundOutput(MixFunction mix, uint32_t blockFrames, int32_t sampleRate,
                                               Result* result)
    {
        *result = kOk;
        return std::make_unique<NoSoundOutput>(std::move(mix), blockFrames, sampleRate);
    }

    // Here kOk means that the device opened and its thread was started. A context that fails later
    // is logged and not reported through result.
    std::unique_ptr<Output> StartDeviceOutput(const std::string& device, MixFunction mix, uint32_t blockFrames,
                                              int32_t blockCount, int32_t sampleRate, Result* result)
    {
        auto output = std::make_unique<DeviceOutput>();
        if (!output->Open(device, std::move(mix), blockFrames, blockCount, sampleRate))
        {
            *result = kErrOutputInit;
            // Leaving here destroys the half-opened output, which closes what it had opened.
            return nullptr;
        }
        *result = kOk;
        return output;
    }

    // Open makes the context itself, so unlike the device output a failure there does reach the
    // caller as kErrOutputInit.
    std::unique_ptr<Output> StartLoopbackOutput(MixFunction mix, uint32_t blockFrames, int32_t sampleRate,
                                                Result* result)
    {
        auto output = std::make_unique<LoopbackOutput>();
        if (!output->Open(std::move(mix), blockFrames, sampleRate))
        {
            *result = kErrOutputInit;
            return nullptr;
        }
        *result = kOk;
        return output;
    }
} // namespace AudioKit
