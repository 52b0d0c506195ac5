#pragma once
// AudioManager: the global manager (slot 3, stored in "mainData") that owns the audio kit's system. It starts,
// restarts and closes the kit, holds the global audio settings, keeps the lists of playing, paused and
// scheduled sources, of listeners and of reverb zones, and drives them once per frame and once per fixed step.
// It is the one place where the engine creates sounds and channels. Main thread only; the kit mixes on its own
// thread and calls the roll-off and web-stream callbacks there.
//
// Sources, listeners and zones live beside the manager in this folder, so it calls them directly.

#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>

class AudioSource;
class AudioListener;
class AudioReverbZone;
class WWW;
namespace Fenra
{
    class GameObject;
}

/// A source's node on the scheduled list: the start delay (output frames) travels with it.
struct AudioScheduleNode : ListNode<AudioSource>
{
    explicit AudioScheduleNode(AudioSource* source = nullptr) : ListNode<AudioSource>(source) {}
    uint64_t delay = 0;
    /// The source's main node, which moves to the playing list once the start is armed.
    ListNode<AudioSource>* mainNode = nullptr;
};

class AudioManager : public GlobalGameManager
{
    FENRA_OBJECT(AudioManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AudioManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioManager() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Volume, "m_Volume", 2048);
        transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_RolloffScale, "Rolloff Scale");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    }

    /// Starts the kit when needed and applies the settings.
    void AfterLoad(AfterLoadMode mode) override;

    bool InitAudioSystem();
    void CloseAudioSystem();
    void ReloadAudioSystem();

    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    bool GetPause() const { return m_IsPaused; }

    void SetListenerVolume(float volume);
    float GetListenerVolume() const { return m_ListenerVolume; }
    void SetListenerAttributes(const AudioKit::Vector& position, const AudioKit::Vector& velocity,
                               const AudioKit::Vector& up, const AudioKit::Vector& forward);
    void SetSpeakerMode(int32_t mode);
    int32_t GetSpeakerMode() const { return m_SpeakerMode; }
    int32_t GetSpeakerModeCaps() const { return m_DriverSpeakerMode; }
    int32_t GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    /// The kit's output sample rate; 0 without a system.
    int32_t GetOutputSampleRate() const;

    /// Creates a sound; on failure stores the kit's error and answers a null sound. Nothing is logged.
    AudioKit::Sound CreateSound(const char* nameOrData, AudioKit::CreateSoundExInfo info, uint32_t mode,
                                bool hardwareDecoding);
    AudioKit::Sound CreateWebStream(WWW* download, bool is3D, int32_t soundType, int32_t soundFormat, int32_t frequency,
                                    int32_t channels);
    AudioKit::Channel PlaySound(const AudioKit::Sound& sound, bool paused);

    void ScheduleSource(AudioSource* source, AudioScheduleNode& scheduleNode, ListNode<AudioSource>& mainNode,
                        uint64_t delay);
    void AddPlayingSource(ListNode<AudioSource>& mainNode);
    void RemoveSource(AudioScheduleNode& scheduleNode, ListNode<AudioSource>& mainNode);
    void AddListener(ListNode<AudioListener>& node) { m_Listeners.push_back(node); }
    void RemoveListener(ListNode<AudioListener>& node) { node.RemoveFromList(); }
    void AddReverbZone(ListNode<AudioReverbZone>& node) { m_ReverbZones.push_back(node); }
    void RemoveReverbZone(ListNode<AudioReverbZone>& node) { node.RemoveFromList(); }
    AudioListener* GetFirstListener();
    /// 1 (fixed-step updates) when the game object or an ancestor has a rigid body, else 2.
    static int32_t GetAutomaticUpdateMode(Fenra::GameObject* gameObject);

    AudioKit::System* GetSystem() const { return m_System; }
    const AudioKit::ChannelGroup& GetMasterGroup() const { return m_MasterGroup; }
    const AudioKit::ChannelGroup& GetSecondGroup() const { return m_SecondGroup; }
    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    int32_t GetLastError() const { return m_LastError; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetRolloffScale() const { return m_RolloffScale; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int32_t frames) { m_DSPBufferSize = frames; }
    void SetDopplerFactor(float factor) { m_DopplerFactor = factor; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    void SetVolume(float volume) { m_Volume = volume; }
    /// How many times the kit was started (tests read restarts from it).
    int32_t GetStartCount() const { return m_StartCount; }

    List<AudioSource>& GetPlayingSources() { return m_PlayingSources; }
    List<AudioSource>& GetPausedSources() { return m_PausedSources; }
    List<AudioSource>& GetScheduledSources() { return m_ScheduledSources; }

private:
    bool InitOutput();
    /// Stores the kit's failure and logs prefix, a blank and the kit's text; false.
    bool Fail(AudioKit::Result result, const char* prefix);

    float m_Volume = 1.0f;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    int32_t m_SpeakerMode = AudioKit::SpeakerMode::kStereo;
    float m_RolloffScale = 1.0f;
    int32_t m_DSPBufferSize = 0;

    float m_ListenerVolume = 1.0f;
    bool m_IsPaused = false;
    List<AudioSource> m_PlayingSources;
    List<AudioSource> m_PausedSources;
    List<AudioSource> m_ScheduledSources;
    List<AudioListener> m_Listeners;
    List<AudioReverbZone> m_ReverbZones;

    AudioKit::System* m_System = nullptr;
    AudioKit::ChannelGroup m_MasterGroup;
    AudioKit::ChannelGroup m_SecondGroup;
    int32_t m_ActiveSpeakerMode = AudioKit::SpeakerMode::kStereo;
    uint32_t m_DriverCaps = 0;
    int32_t m_DriverSpeakerMode = AudioKit::SpeakerMode::kStereo;
    std::string m_LastErrorString;
    int32_t m_LastError = 0;
    int32_t m_StartCount = 0;
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

/// The kit's system callback: a changed device list moves the output to the first device.
AudioKit::Result AudioSystemCallback(AudioKit::System* system, int32_t type, void* data1, void* data2);

/// The DSP clock (high, low) plus a delay, with the carry from the low half into the high half.
void AddDelayToDSPClock(uint32_t& high, uint32_t& low, uint64_t delay);
