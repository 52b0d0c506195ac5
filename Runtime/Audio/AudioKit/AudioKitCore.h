#pragma once
// Inside the audio kit: the slot tables behind the handles, the mixer and the stream worker. Only the kit's
// own files include this.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKit/AudioKitUnits.h"
#include "Runtime/Audio/AudioKit/AudioOutput.h"
#include "Runtime/Threads/Thread.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace AudioKit
{
    constexpr int32_t kDefaultSampleRate = 44100;
    constexpr uint32_t kDefaultBlockFrames = 1024;
    constexpr int32_t kDefaultBlockCount = 4;
    constexpr int32_t kDefaultPriority = 128;
    /// Frames of output kept for wave data and spectra.
    constexpr uint32_t kHistoryFrames = 16384;
    constexpr uint32_t kNoGroup = UINT32_MAX;

    /// Frames around a read position: the decoded window of a compressed voice or the ring of a stream.
    struct FrameWindow
    {
        std::vector<float> frames; // interleaved
        uint64_t first = 0;        // absolute frame of frames[0]
        uint32_t count = 0;        // frames held
    };

    struct SoundSlot
    {
        uint32_t generation = 0;
        bool used = false;
        uint32_t mode = 0;
        DecodedFormat format;
        float defaultFrequency = 0.0f;
        float defaultVolume = 1.0f;
        float defaultPan = 0.0f;
        int32_t defaultPriority = kDefaultPriority;
        /// Decoded samples (interleaved).
        std::vector<float> pcm;
        /// Compressed samples: the encoded bytes each voice decodes on its own.
        std::shared_ptr<const std::vector<uint8_t>> encoded;
        bool encodedRaw = false;
        CreateSoundExInfo rawInfo;

        // Streams: one decoder, decoded ahead by the worker into the ring.
        std::unique_ptr<Decoder> stream;
        FrameWindow ring;
        uint32_t ringCapacity = 0;
        uint64_t decodedFrames = 0; // absolute frames decoded so far (across loops)
        uint64_t loopStart = 0;     // absolute frame where the current pass through the sound began
        bool streamEnded = false;
        bool streamBusy = false; // the worker is inside the decoder (and maybe a file callback); m_IdleMutex
        int64_t seekRequest = -1;
        uint32_t streamVoice = UINT32_MAX;
    };

    struct VoiceSlot
    {
        uint32_t generation = 0;
        bool active = false;
        uint32_t sound = 0;
        uint32_t soundGeneration = 0;
        std::unique_ptr<Decoder> decoder; // compressed samples
        FrameWindow window;
        double position = 0.0; // frames into the sound (absolute for streams)
        float frequency = 0.0f;
        float volume = 1.0f;
        float pan = 0.0f;
        bool mute = false;
        bool paused = false;
        int32_t priority = kDefaultPriority;
        uint32_t mode = 0;
        int32_t loopCount = -1;
        uint64_t startClock = 0;
        void* userData = nullptr;
        uint32_t group = 0;
        Vector position3D;
        Vector velocity3D;
        float minDistance = 1.0f;
        float maxDistance = 10000.0f;
        float panLevel = 1.0f;
        float spread = 0.0f;
        float dopplerLevel = 1.0f;
        float coneInsideAngle = 360.0f;
        float coneOutsideAngle = 360.0f;
        float coneOutsideVolume = 1.0f;
        std::vector<float> history; // last output, stereo
        uint32_t historyWrite = 0;
    };

    struct DSPSlot
    {
        uint32_t generation = 0;
        bool used = false;
        int32_t type = 0;
        bool bypass = false;
        std::unique_ptr<EffectUnit> unit;
        uint32_t group = kNoGroup;
    };

    struct ReverbSlot
    {
        uint32_t generation = 0;
        bool used = false;
        bool active = true;
        Vector position;
        float minDistance = 1.0f;
        float maxDistance = 10.0f;
        ReverbProperties properties;
        /// Bumped by every change, so the bus reloads its parameters only when they changed.
        uint64_t version = 0;
    };

    struct GroupSlot
    {
        uint32_t generation = 0;
        bool used = false;
        float volume = 1.0f;
        bool mute = false;
        bool paused = false;
        uint32_t parent = kNoGroup;
        std::vector<uint32_t> dsps;
        std::vector<float> buffer;
    };

    class SystemCore
    {
    public:
        SystemCore();
        ~SystemCore();

        // Everything below is guarded by m_Lock, recursive so that calls made under LockDSP nest.
        mutable std::recursive_mutex m_Lock;

        System* m_Owner = nullptr;
        bool m_Initialized = false;
        int32_t m_OutputType = OutputType::kAutoDetect;
        int32_t m_Driver = 0;
        int32_t m_SpeakerMode = SpeakerMode::kStereo;
        uint32_t m_BlockFrames = kDefaultBlockFrames;
        int32_t m_BlockCount = kDefaultBlockCount;
        uint32_t m_StreamBufferBytes = 16384;
        int32_t m_SampleRate = kDefaultSampleRate;
        SystemCallback m_Callback = nullptr;
        RolloffCallback m_Rolloff = nullptr;
        LoopbackDevice m_Loopback;
        bool m_DeviceListChanged = false;

        float m_DopplerScale = 1.0f;
        float m_DistanceFactor = 1.0f;
        float m_RolloffScale = 1.0f;
        Vector m_ListenerPosition;
        Vector m_ListenerVelocity;
        Vector m_ListenerForward{0.0f, 0.0f, 1.0f};
        Vector m_ListenerUp{0.0f, 1.0f, 0.0f};

        uint64_t m_Clock = 0;
        /// A deque: the stream worker keeps a reference to its slot while it decodes without the lock.
        std::deque<SoundSlot> m_Sounds;
        std::vector<VoiceSlot> m_Voices;
        std::vector<GroupSlot> m_Groups;
        std::vector<DSPSlot> m_DSPs;
        std::vector<ReverbSlot> m_Reverbs;
        // The reverb bus: what 3D voices sent this block, the unit it goes through and whose properties it has.
        std::vector<float> m_ReverbSend;
        std::unique_ptr<EffectUnit> m_ReverbBus;
        uint32_t m_BusReverb = kNoGroup;
        uint64_t m_BusVersion = 0;
        std::vector<float> m_History; // stereo ring of the last output
        uint32_t m_HistoryWrite = 0;

        std::unique_ptr<Output> m_Output;
        std::weak_ptr<SystemCore> m_Self;

        // The stream worker.
        Thread m_Worker;
        std::condition_variable_any m_WorkerWake;
        bool m_WorkerStop = false;
        /// Guards the sounds' streamBusy flags, so a release can wait for the worker without it needing m_Lock.
        std::mutex m_IdleMutex;
        std::condition_variable m_IdleChanged;
        /// With the loopback output streams are filled on the rendering thread, so renders are repeatable.
        bool m_SynchronousStreams = false;
        /// The mixer runs its callbacks under m_Lock, so a stop from another thread waits for them by locking.
        std::thread::id m_MixerThread;
        // The mix's working buffers, kept from block to block so that the mixer thread allocates nothing once the
        // voices and groups stop growing.
        std::vector<float> m_MixScratch;
        std::vector<int> m_MixPendingChildren;
        std::vector<uint8_t> m_MixFolded;

        Result Init(int32_t maxChannels);
        void Close();
        void Mix(float* out, uint32_t frames);
        void FillStreams(std::unique_lock<std::recursive_mutex>& lock, bool oneRound);
        void WorkerLoop();
        static void* WorkerEntry(void* core);

        // Slot access; null for a stale or null handle.
        SoundSlot* FindSound(const HandleData& handle);
        VoiceSlot* FindVoice(const HandleData& handle);
        GroupSlot* FindGroup(const HandleData& handle);
        DSPSlot* FindDSP(const HandleData& handle);
        ReverbSlot* FindReverb(const HandleData& handle);
        /// Runs the send of this block through the bus at the listener's weight and adds it to out.
        void MixReverbBus(float* out, uint32_t frames);

        void EndVoice(uint32_t index);
        /// Waits (off the mixer thread) until the stream worker is out of the sound's decoder and file callbacks.
        void WaitForCallbacks(std::unique_lock<std::recursive_mutex>& lock, const SoundSlot* sound);
        void ReleaseSound(uint32_t index, std::unique_lock<std::recursive_mutex>& lock);
        uint32_t NewGroup();
        HandleData MakeHandle(uint32_t index, uint32_t generation) const;
        /// Reads the frame at an absolute position of a voice's sound into out[0..channels); false when the
        /// frame is not available (stream underrun or the end of the sound).
        bool FetchFrame(VoiceSlot& voice, SoundSlot& sound, int64_t frame, float* out);
        void MixVoice(uint32_t index, uint32_t frames, std::vector<float>& scratch);
        float GroupGain(uint32_t group) const;
        bool GroupPaused(uint32_t group) const;
    };

    /// Bumps a generation, skipping 0 (the null handle's).
    inline uint32_t NextGeneration(uint32_t generation)
    {
        return generation + 1 == 0 ? 1 : generation + 1;
    }
} // namespace AudioKit
