#pragma once
// The audio kit: the engine's own software mixer, with OpenAL Soft only as its output.
//
// One System mixes up to its channel count of voices (Channel) into channel groups (ChannelGroup) with effect
// units (DSP), on its own mixer thread, into blocks that the output plays. Sounds are decoded samples,
// compressed samples (each voice decodes its own copy) or streams (a worker decodes ahead into a ring).
//
// Rules that callers rely on:
// - Every call answers a Result; 0 is success. Channel, Sound, ChannelGroup and DSP are small value handles
//   with a generation: a null handle, or one whose object ended, was stopped, released or stolen for another
//   sound, answers kInvalidHandle and changes nothing.
// - The DSP clock counts output frames mixed so far (64 bits, handed out as high and low halves). Holding
//   LockDSP keeps the mixer between blocks, so every call made under it acts on one clock reading; SetDelay
//   starts a voice on exactly the frame it names, also in the middle of a block.
// - Callbacks (system, roll-off, file) run on kit threads. Stopping a channel or releasing a sound waits for a
//   callback in progress on them.
// - The loopback output renders exactly the frames a caller asks for, on the caller's thread (tests).

#include <cstdint>
#include <memory>

namespace AudioKit
{
    // [SECTION] Results, modes and records

    enum Result : int32_t
    {
        kOk = 0,
        kErrChannelAlloc = 11,
        kErrFileBad = 18,
        kErrFileCouldNotSeek = 20,
        kErrFileEof = 22,
        kErrFileNotFound = 23,
        kErrFormat = 25,
        kErrInitialization = 33,
        kErrInitialized = 34,
        kErrInvalidHandle = 36,
        kErrInvalidParam = 37,
        kErrMemory = 43,
        kErrNotReady = 56,
        kErrOutputInit = 60,
        kErrUnsupported = 63,
    };

    /// The kit's text for a result; codes outside its table share one unknown-error text.
    const char* ErrorString(int32_t result);

    namespace Mode
    {
        constexpr uint32_t kDefault = 0x0;
        constexpr uint32_t kLoopOff = 0x1;
        constexpr uint32_t kLoopNormal = 0x2;
        constexpr uint32_t k2D = 0x8;
        constexpr uint32_t k3D = 0x10;
        constexpr uint32_t kSoftware = 0x40;
        constexpr uint32_t kCreateStream = 0x80;
        constexpr uint32_t kCreateSample = 0x100;
        constexpr uint32_t kCreateCompressedSample = 0x200;
        constexpr uint32_t kOpenMemory = 0x800;
        constexpr uint32_t kOpenRaw = 0x1000;
        constexpr uint32_t kMpegSearch = 0x8000;
        constexpr uint32_t kIgnoreTags = 0x2000000;
        constexpr uint32_t k3DCustomRolloff = 0x4000000;
    } // namespace Mode

    /// Sound types as the engine stores them in clips.
    namespace SoundType
    {
        constexpr int32_t kUnknown = 0;
        constexpr int32_t kIT = 10;
        constexpr int32_t kMOD = 12;
        constexpr int32_t kMPEG = 13;
        constexpr int32_t kOggVorbis = 14;
        constexpr int32_t kRaw = 16;
        constexpr int32_t kS3M = 17;
        constexpr int32_t kWAV = 20;
        constexpr int32_t kXM = 21;
        /// Decoding by the platform: no such decoder exists here, so it answers kErrFormat.
        constexpr int32_t kPlatformDecoded = 24;
    } // namespace SoundType

    /// Sample formats of raw data and of what GetFormat reports.
    namespace SoundFormat
    {
        constexpr int32_t kNone = 0;
        constexpr int32_t kPCM8 = 1;
        constexpr int32_t kPCM16 = 2;
        constexpr int32_t kPCM24 = 3;
        constexpr int32_t kPCM32 = 4;
        constexpr int32_t kPCMFloat = 5;
    } // namespace SoundFormat

    namespace TimeUnit
    {
        constexpr uint32_t kMilliseconds = 1;
        constexpr uint32_t kPCM = 2;
        constexpr uint32_t kPCMBytes = 4;
        constexpr uint32_t kRawBytes = 8;
    } // namespace TimeUnit

    namespace OutputType
    {
        constexpr int32_t kAutoDetect = 0;
        constexpr int32_t kNoSound = 2;
        /// Renders only when asked (System::RenderLoopback), through OpenAL Soft's loopback device.
        constexpr int32_t kLoopback = 3;
    } // namespace OutputType

    namespace SpeakerMode
    {
        constexpr int32_t kRaw = 0;
        constexpr int32_t kMono = 1;
        constexpr int32_t kStereo = 2;
        constexpr int32_t kQuad = 3;
        constexpr int32_t kSurround = 4;
        constexpr int32_t k5Point1 = 5;
        constexpr int32_t k7Point1 = 6;
        constexpr int32_t kPrologic = 7;
    } // namespace SpeakerMode

    /// Delay types of Channel::SetDelay.
    namespace DelayType
    {
        constexpr int32_t kDSPClockStart = 1;
    }

    struct Vector
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    class Channel;
    class System;

    // File callbacks for sounds fed by the engine. name is what CreateSound received.
    using FileOpenCallback = Result (*)(const char* name, int unicode, uint32_t* fileSize, void** handle,
                                        void** userData);
    using FileCloseCallback = Result (*)(void* handle, void* userData);
    using FileReadCallback = Result (*)(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead,
                                        void* userData);
    using FileSeekCallback = Result (*)(void* handle, uint32_t position, void* userData);
    /// The system callback; type 0 tells that the list of output devices changed.
    using SystemCallback = Result (*)(System* system, int32_t type, void* data1, void* data2);
    /// Distance to volume for voices with k3DCustomRolloff.
    using RolloffCallback = float (*)(Channel channel, float distance);

    struct CreateSoundExInfo
    {
        int32_t cbsize = sizeof(CreateSoundExInfo);
        /// Bytes of data (memory) or of the file part to read (from fileOffset); 0 for the whole file.
        uint32_t length = 0;
        uint32_t fileOffset = 0;
        int32_t numChannels = 0;
        int32_t defaultFrequency = 0;
        int32_t format = 0;
        uint32_t decodeBufferSize = 0;
        int32_t suggestedSoundType = 0;
        FileOpenCallback userOpen = nullptr;
        FileCloseCallback userClose = nullptr;
        FileReadCallback userRead = nullptr;
        FileSeekCallback userSeek = nullptr;
        void* userData = nullptr;
        /// A platform-decoder hint (1: decode in software). Nothing here reads it.
        int32_t* platformHint = nullptr;
    };

    // [SECTION] Handles

    class SystemCore;

    /// What every handle holds: its system, its slot and the slot's generation when the handle was made.
    struct HandleData
    {
        std::weak_ptr<SystemCore> core;
        uint32_t index = 0;
        uint32_t generation = 0;
    };

    class Sound
    {
    public:
        Sound() = default;
        bool IsNull() const { return m_Handle.generation == 0; }
        Result Release();
        Result GetLength(uint32_t* length, uint32_t unit) const;
        Result GetFormat(int32_t* type, int32_t* format, int32_t* channels, int32_t* bits) const;
        Result GetDefaults(float* frequency, float* volume, float* pan, int32_t* priority) const;
        Result SetDefaults(float frequency, float volume, float pan, int32_t priority);
        Result SetMode(uint32_t mode);
        Result GetMode(uint32_t* mode) const;
        bool operator==(const Sound& other) const { return SameAs(other.m_Handle); }

        HandleData m_Handle;

    private:
        bool SameAs(const HandleData& other) const;
    };

    class ChannelGroup;
    class DSP;

    /// A cone Channel::Set3DConeSettings takes: angles 0..360 with the inside not above the outside, a volume
    /// 0..1 (written as acceptance tests, so that NaN fails them).
    inline bool IsValidCone(float insideAngle, float outsideAngle, float outsideVolume)
    {
        return insideAngle >= 0.0f && insideAngle <= outsideAngle && outsideAngle <= 360.0f && outsideVolume >= 0.0f &&
               outsideVolume <= 1.0f;
    }

    class Channel
    {
    public:
        Channel() = default;
        bool IsNull() const { return m_Handle.generation == 0; }
        Result Stop();
        Result SetPaused(bool paused);
        Result GetPaused(bool* paused) const;
        Result IsPlaying(bool* playing) const;
        Result SetVolume(float volume);
        Result GetVolume(float* volume) const;
        Result SetFrequency(float frequency);
        Result GetFrequency(float* frequency) const;
        Result SetPan(float pan);
        Result SetMute(bool mute);
        Result GetMute(bool* mute) const;
        /// 0 most important .. 256 least; a voice is only stolen for one at least as important.
        Result SetPriority(int32_t priority);
        Result GetPriority(int32_t* priority) const;
        Result SetPosition(uint32_t position, uint32_t unit);
        Result GetPosition(uint32_t* position, uint32_t unit) const;
        /// kDSPClockStart: the voice starts on DSP clock (high << 32 | low).
        Result SetDelay(int32_t type, uint32_t high, uint32_t low);
        Result GetDelay(int32_t type, uint32_t* high, uint32_t* low) const;
        Result SetMode(uint32_t mode);
        Result GetMode(uint32_t* mode) const;
        Result SetLoopCount(int32_t count);
        Result SetUserData(void* data);
        Result GetUserData(void** data) const;
        Result SetChannelGroup(const ChannelGroup& group);
        Result GetCurrentSound(Sound* sound) const;
        Result Set3DAttributes(const Vector* position, const Vector* velocity);
        Result Get3DAttributes(Vector* position, Vector* velocity) const;
        Result Set3DMinMaxDistance(float minDistance, float maxDistance);
        Result Set3DPanLevel(float level);
        Result Get3DPanLevel(float* level) const;
        /// Degrees 0..360 across which a 3D voice's two channels spread.
        Result Set3DSpread(float angle);
        Result Get3DSpread(float* angle) const;
        Result Set3DDopplerLevel(float level);
        /// The cone a 3D voice sounds into, about world +z: full volume within half the inside angle of it,
        /// the outside volume beyond half the outside angle, in between the two blended. Angles in degrees
        /// 0..360 with the inside not above the outside, the volume 0..1; 360, 360 and 1 (the default) is no
        /// cone at all. Anything else is refused and the cone kept.
        Result Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
        Result Get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume) const;
        /// The voice's last output, as for System::GetWaveData.
        Result GetWaveData(float* data, int32_t count, int32_t channelOffset) const;
        Result GetSpectrum(float* data, int32_t count, int32_t channelOffset, int32_t window) const;
        bool operator==(const Channel& other) const;

        HandleData m_Handle;
    };

    class ChannelGroup
    {
    public:
        ChannelGroup() = default;
        bool IsNull() const { return m_Handle.generation == 0; }
        /// Voices of the group move to the master group; the master group itself cannot be released.
        Result Release();
        Result SetVolume(float volume);
        Result GetVolume(float* volume) const;
        Result SetMute(bool mute);
        Result SetPaused(bool paused);
        Result AddGroup(const ChannelGroup& child);
        Result GetParentGroup(ChannelGroup* parent) const;
        /// Appends a unit to the group's chain (applied in order, after the group's voices are mixed).
        Result AddDSP(const DSP& unit);
        Result Stop();

        HandleData m_Handle;
    };

    /// Effect unit types and their parameters (index: meaning, range, default). Out-of-range values are clamped;
    /// values that are not finite are refused.
    namespace DSPType
    {
        /// 0: linear gain, 0..16, 1.
        constexpr int32_t kGain = 1;
        /// Resonant low-pass biquad. 0: cutoff Hz, 10..22000, 5000; 1: resonance Q, 1..10, 1.
        constexpr int32_t kLowPass = 3;
        /// Resonant high-pass biquad, parameters as the low-pass.
        constexpr int32_t kHighPass = 5;
        /// Echo. 0: delay ms, 10..5000, 500; 1: decay per repeat, 0..1, 0.5; 2: unused; 3: dry, 0..1, 1;
        /// 4: wet, 0..1, 1. An impulse comes back after the delay at `decay` times its amplitude, and so on.
        constexpr int32_t kEcho = 6;
        /// Soft clipping. 0: level, 0..1, 0.5; 0 leaves the signal unchanged.
        constexpr int32_t kDistortion = 8;
        /// Chorus of three modulated taps. 0: dry, 0..1, 0.5; 1-3: each tap's wet, 0..1, 0.5; 4: delay ms,
        /// 0.1..100, 40; 5: rate Hz, 0..20, 0.8; 6: depth, 0..1, 0.03; 7: feedback, 0..1, 0.
        constexpr int32_t kChorus = 12;
        /// Room reverb (early reflections and a feedback delay network), levels in millibels. 0: dry level,
        /// -10000..0, 0; 1: room, -10000..0, 0; 2: room HF, -10000..0, 0; 3: room roll-off, 0..10, 10; 4: decay s,
        /// 0.1..20, 1; 5: decay HF ratio, 0.1..2, 0.5; 6: reflections, -10000..1000, -10000; 7: reflections delay s,
        /// 0..0.3, 0.02; 8: reverb, -10000..2000, 0; 9: reverb delay s, 0..0.1, 0.04; 10: diffusion %, 0..100, 100;
        /// 11: density %, 0..100, 100; 12: HF reference Hz, 20..20000, 5000; 13: room LF, -10000..0, 0;
        /// 14: LF reference Hz, 20..1000, 250.
        constexpr int32_t kReverb = 18;
    } // namespace DSPType

    class DSP
    {
    public:
        DSP() = default;
        bool IsNull() const { return m_Handle.generation == 0; }
        Result Release();
        /// Takes the unit out of the chain it is in.
        Result Remove();
        Result SetBypass(bool bypass);
        Result GetBypass(bool* bypass) const;
        Result SetParameter(int32_t index, float value);
        Result GetParameter(int32_t index, float* value) const;

        HandleData m_Handle;
    };

    /// A room's sound: the record of 31 32-bit words that reverbs take whole (levels in millibels, times in
    /// seconds). The reverb bus uses the room, decay, reflections, reverb, reference, roll-off, diffusion and
    /// density words; the rest travel along for those who read them back. The defaults are a generic room.
    struct ReverbProperties
    {
        int32_t instance = 0;
        int32_t environment = 0;
        float environmentSize = 7.5f;
        float environmentDiffusion = 1.0f;
        int32_t room = -1000;
        int32_t roomHF = -100;
        int32_t roomLF = 0;
        float decayTime = 1.49f;
        float decayHFRatio = 0.83f;
        float decayLFRatio = 1.0f;
        int32_t reflections = -2602;
        float reflectionsDelay = 0.007f;
        float reflectionsPan[3] = {0.0f, 0.0f, 0.0f};
        int32_t reverb = 200;
        float reverbDelay = 0.011f;
        float reverbPan[3] = {0.0f, 0.0f, 0.0f};
        float echoTime = 0.25f;
        float echoDepth = 0.0f;
        float modulationTime = 0.25f;
        float modulationDepth = 0.0f;
        float airAbsorptionHF = -5.0f;
        float hfReference = 5000.0f;
        float lfReference = 250.0f;
        float roomRolloffFactor = 0.0f;
        float diffusion = 100.0f;
        float density = 100.0f;
        uint32_t flags = 0x3f;
    };
    static_assert(sizeof(ReverbProperties) == 31 * 4, "the record is 31 words");

    /// A 3D reverb: a sphere with the full effect inside its minimum distance, fading linearly to nothing at its
    /// maximum. The listener's place among the active reverbs sets the level of the one reverb bus that every 3D
    /// voice sends to (the nearest reverb's properties, at its weight).
    class Reverb
    {
    public:
        Reverb() = default;
        bool IsNull() const { return m_Handle.generation == 0; }
        Result Release();
        Result Set3DAttributes(const Vector* position, float minDistance, float maxDistance);
        Result Get3DAttributes(Vector* position, float* minDistance, float* maxDistance) const;
        Result SetProperties(const ReverbProperties* properties);
        Result GetProperties(ReverbProperties* properties) const;
        Result SetActive(bool active);
        Result GetActive(bool* active) const;

        HandleData m_Handle;
    };

    // [SECTION] System

    /// What the loopback output pretends its device is; tests set it before a system starts.
    struct LoopbackDevice
    {
        int32_t drivers = 1;
        int32_t driverSpeakerMode = SpeakerMode::kStereo;
    };

    class System
    {
    public:
        /// The one way to make a system; Release() destroys it.
        static Result Create(System** system);
        Result Release();

        Result SetOutput(int32_t output);
        Result GetOutput(int32_t* output) const;
        Result GetNumDrivers(int32_t* count);
        Result GetDriver(int32_t* driver) const;
        Result SetDriver(int32_t driver);
        Result GetDriverInfo(int32_t driver, char* name, int32_t nameLength) const;
        Result GetDriverCaps(int32_t driver, uint32_t* caps, int32_t* minFrequency, int32_t* maxFrequency,
                             int32_t* speakerMode);
        Result SetSpeakerMode(int32_t mode);
        Result GetSpeakerMode(int32_t* mode) const;
        /// Frames per mixed block and the number of blocks the output queues.
        Result SetDSPBufferSize(uint32_t length, int32_t count);
        Result GetDSPBufferSize(uint32_t* length, int32_t* count) const;
        Result SetStreamBufferSize(uint32_t size, uint32_t unit);
        Result GetStreamBufferSize(uint32_t* size, uint32_t* unit) const;
        Result SetSoftwareFormat(int32_t sampleRate);
        Result GetSoftwareFormat(int32_t* sampleRate, int32_t* format, int32_t* outputChannels) const;
        Result SetCallback(SystemCallback callback);
        Result Set3DRolloffCallback(RolloffCallback callback);

        Result Init(int32_t maxChannels, uint32_t flags, void* extraDriverData);
        Result Close();
        /// Main-thread housekeeping: device changes reach the system callback here.
        Result Update();

        Result GetMasterChannelGroup(ChannelGroup* group);
        Result CreateChannelGroup(const char* name, ChannelGroup* group);
        Result CreateDSPByType(int32_t type, DSP* unit);
        /// A new reverb, active, at the origin with distances 1 and 10 and the default properties.
        Result CreateReverb(Reverb* reverb);
        Result CreateSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, Sound* sound);
        Result CreateStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, Sound* sound);
        /// channelIndex -1 takes a free voice (or steals the least important one).
        Result PlaySound(int32_t channelIndex, const Sound& sound, bool paused, Channel* channel);
        Result GetChannelsPlaying(int32_t* count) const;

        Result LockDSP();
        Result UnlockDSP();
        Result GetDSPClock(uint32_t* high, uint32_t* low) const;

        Result Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
        Result Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
        Result Set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up);
        Result Get3DListenerAttributes(int32_t listener, Vector* position, Vector* velocity, Vector* forward,
                                       Vector* up) const;

        /// The last mixed output frames of one output channel, oldest first.
        Result GetWaveData(float* data, int32_t count, int32_t channelOffset) const;
        /// Magnitudes of the last count*2... output frames' spectrum; count a power of two in 64..8192.
        Result GetSpectrum(float* data, int32_t count, int32_t channelOffset, int32_t window) const;

        /// Loopback output only: mixes and renders exactly `frames` stereo float frames into out.
        Result RenderLoopback(float* out, uint32_t frames);

        /// The loopback output's pretend device, read by the next SetOutput(kLoopback) system.
        static void SetLoopbackDevice(const LoopbackDevice& device);
        /// When set, every new system starts with the loopback output (tests).
        static void SetDefaultOutput(int32_t output);
        /// Test support: the next call of that name (e.g. "Init", "SetCallback") answers `result`.
        static void InjectFailure(const char* call, Result result);
        static void ClearInjectedFailures();

        const std::shared_ptr<SystemCore>& Core() const { return m_Core; }

    private:
        System();
        ~System();
        std::shared_ptr<SystemCore> m_Core;
    };

    /// Sets the kit's debug output level; 0 is silent. The kit writes no debug output at any level.
    Result Debug_SetLevel(uint32_t level);
} // namespace AudioKit
