/*
 * Starts, drives and shuts down the kit's sound system, and keeps the lists of sources, listeners
 * and reverb zones that take part in it. AfterLoad brings the system up through InitAudioSystem
 * and InitOutput and then applies volume and 3D settings; a changed speaker mode goes through
 * ReloadAudioSystem, which closes the kit, starts it again and rebuilds what clips, listeners and
 * zones had in it. Each frame Update starts the scheduled sources, updates the list members and
 * finally the kit. The lists link nodes owned by the components, so a node must leave its list
 * before its owner dies. m_System and m_MasterGroup together tell whether the kit is usable.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Log.h"

#include <cstring>
#include <vector>

namespace
{
    constexpr const char* kManagerSource = "Runtime/Audio/AudioManager";
    constexpr const char* kCallbackSource = "Runtime/Audio/AudioManager.Callbacks";
    constexpr int32_t kMaxChannels = 100;
    constexpr uint32_t kStreamBufferBytes = 64000;
    constexpr int32_t kRigidbodyClassID = 54;

    /// The platform start data the kit receives with init: an audio-session category, then two bytes.
    struct PlatformStartData
    {
        // The kit receives a bare pointer to this struct, so the order and size of the fields must
        // stay as they are.
        int32_t sessionCategory;
        uint8_t reserved;
        uint8_t mixWithOthers;
    };

    /// Every loaded component of class T lets go of what it holds in the kit (the kit is closing).
    template <class T> void CleanupAllLoaded()
    {
        std::vector<Object*> components;
        Object::FindAllDerivedObjectPointers(T::kClassID, components);
        // The lookup by T::kClassID yields T and classes derived from it, which makes the cast
        // valid; T has to provide Cleanup().
        for (Object* component : components)
            static_cast<T*>(component)->Cleanup();
    }
} // namespace

FENRA_IMPLEMENT_CLASS(AudioManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

AudioManager::AudioManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

AudioManager::~AudioManager()
{
    // Closing comes before Release because the clean-up of components, groups and clips still
    // needs a living system.
    CloseAudioSystem();
    if (m_System != nullptr)
    {
        m_System->Release();
        m_System = nullptr;
    }
    m_PlayingSources.clear();
    m_PausedSources.clear();
    m_ScheduledSources.clear();
    m_Listeners.clear();
    m_ReverbZones.clear();
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetGameManager(ManagerSlot::kAudioManager));
}

// Dereferences without a check, so call it only where the manager is known to exist;
// GetAudioManagerPtr is the form to test for null.
AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}

// Returns false in every case so that a start-up step can record the error, log it and leave with
// a single return statement.
bool AudioManager::Fail(AudioKit::Result result, const char* prefix)
{
    m_LastError = result;
    m_LastErrorString = AudioKit::ErrorString(result);
    const std::string message = std::string(prefix) + " " + m_LastErrorString;
    FENRA_LOG_AT(LogMode::Error, kManagerSource, __LINE__, message, 0);
    return false;
}

// [SECTION] Start-up and shutdown

bool AudioManager::InitAudioSystem()
{
    AudioKit::Debug_SetLevel(0);
    AudioKit::Result result = AudioKit::kOk;
    // After CloseAudioSystem the system object still exists, so a restart skips creation and only
    // initializes it again.
    if (m_System == nullptr)
    {
        result = AudioKit::System::Create(&m_System);
        if (result != AudioKit::kOk)
        {
            m_System = nullptr;
            return Fail(result, "FMOD failed to initialize ...");
        }
    }
    // InitOutput has already logged its own failure, so nothing is reported a second time here.
    if (!InitOutput())
        return false;
    result = m_System->SetStreamBufferSize(kStreamBufferBytes, AudioKit::TimeUnit::kRawBytes);
    if (result != AudioKit::kOk)
        return Fail(result, "FMOD failed to initialize ...");
    result = m_System->SetCallback(&AudioSystemCallback);
    if (result != AudioKit::kOk)
        return Fail(result, "FMOD failed to setup system callbacks ...");
    result = m_System->Set3DRolloffCallback(&AudioSource::RolloffCallback);
    if (result != AudioKit::kOk)
        return Fail(result, "FMOD failed to setup channel callbacks ...");
    // The master group is fetched after output and callbacks are set up; a null m_MasterGroup
    // therefore tells AfterLoad that a start broke off before this point, even though m_System is
    // set.
    result = m_System->GetMasterChannelGroup(&m_MasterGroup);
    if (result != AudioKit::kOk)
        return Fail(result, "FMOD failed to setup channel groups ...");
    result = m_System->CreateChannelGroup(nullptr, &m_SecondGroup);
    if (result != AudioKit::kOk)
        return Fail(result, "FMOD failed to setup channel groups ...");
    m_SecondGroup.SetVolume(1.0f);
    // Records the configured mode, even where InitOutput lowered the one given to the driver, so a
    // later comparison with an unchanged setting finds no difference and starts no reload.
    m_ActiveSpeakerMode = m_SpeakerMode;
    ++m_StartCount;
    return true;
}

// Chooses the output, speaker mode and buffer size and then calls Init. The order matters, because
// these settings have to be in place when the kit initializes.
bool AudioManager::InitOutput()
{
    int32_t drivers = 0;
    AudioKit::Result result = m_System->GetNumDrivers(&drivers);
    // A machine without a sound driver gets the silent output, so the kit can still start and
    // sources keep working without being heard.
    if (result == AudioKit::kOk && drivers == 0)
    {
        result = m_System->SetOutput(AudioKit::OutputType::kNoSound);
        if (result != AudioKit::kOk)
            return Fail(result, "FMOD failed to initialize nosound device...");
    }

    int32_t driver = 0;
    m_System->GetDriver(&driver);
    result = m_System->GetDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &m_DriverSpeakerMode);
    if (result != AudioKit::kOk)
        return Fail(result, "FMOD failed to get driver capabilities ...");

    // A configured mode the driver cannot give is lowered to the driver's, except 7, which is never lowered.
    m_ActiveSpeakerMode = m_SpeakerMode;
    if (m_DriverSpeakerMode < m_SpeakerMode && m_SpeakerMode != AudioKit::SpeakerMode::kPrologic)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    result = m_System->SetSpeakerMode(m_ActiveSpeakerMode);
    if (result != AudioKit::kOk)
    {
        // A refused speaker mode is only a warning: the error is stored, but start-up goes on,
        // unlike the other failures in this method.
        m_LastError = result;
        m_LastErrorString = AudioKit::ErrorString(result);
        const std::string message = std::string("FMOD failed to set speaker mode ... ") + m_LastErrorString;
        FENRA_LOG_AT(LogMode::Warning, kManagerSource, __LINE__, message, 0);
    }

    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool overrideOtherAudio = settings != nullptr && settings->GetOverrideIPodMusic();
    // Overriding other audio gives {2, 0, 0}; otherwise, and also when there are no player
    // settings, it is {1, 0, 1}.
    PlatformStartData startData = {overrideOtherAudio ? 2 : 1, 0, static_cast<uint8_t>(overrideOtherAudio ? 0 : 1)};

    // A size of 0 leaves the kit's own buffer setting untouched.
    if (m_DSPBufferSize != 0)
    {
        result = m_System->SetDSPBufferSize(static_cast<uint32_t>(m_DSPBufferSize), 4);
        if (result != AudioKit::kOk)
            return Fail(result, "FMOD failed to set DSP Buffer size ...");
    }
    result = m_System->Init(kMaxChannels, 0, &startData);
    if (result != AudioKit::kOk)
        return Fail(result, "FMOD failed to initialize ...");
    return true;
}

// Acts on type 0 alone and ignores other notifications. If at least one driver exists it selects
// driver 0; with none it reports success and leaves the output as it is. A failed selection is
// logged and its result handed back to the kit.
AudioKit::Result AudioSystemCallback(AudioKit::System* system, int32_t type, void* data1, void* data2)
{
    (void)data1;
    (void)data2;
    if (type != 0 || system == nullptr)
        return AudioKit::kOk;
    int32_t drivers = 0;
    const AudioKit::Result count = system->GetNumDrivers(&drivers);
    if (count != AudioKit::kOk)
        return count;
    if (drivers == 0)
        return AudioKit::kOk;
    const AudioKit::Result result = system->SetDriver(0);
    if (result != AudioKit::kOk)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "FMOD failed to initialize default device...(%s)",
                      AudioKit::ErrorString(result));
        FENRA_LOG_AT(LogMode::Error, kCallbackSource, __LINE__, message, 0);
    }
    return result;
}

// Takes the kit down from the users inward: components first, then the channel groups, then the
// clips' sounds, and the system last. Does nothing without a system. The system object itself is
// kept for a restart and is released by the destructor.
void AudioManager::CloseAudioSystem()
{
    if (m_System == nullptr)
        return;
    CleanupAllLoaded<AudioSource>();
    CleanupAllLoaded<AudioListener>();
    CleanupAllLoaded<AudioReverbZone>();
    m_SecondGroup.Release();
    // An empty handle replaces the released one, so nothing can reach the old group; for
    // m_MasterGroup below it also makes IsNull() report that the kit is closed.
    m_SecondGroup = AudioKit::ChannelGroup();
    m_MasterGroup.Release();
    m_MasterGroup = AudioKit::ChannelGroup();
    for (AudioClip* clip : AudioClip::GetLoadedClips())
        clip->Cleanup();
    m_System->Close();
}

// The steps depend on each other: clips need the restarted system for their sounds, and the
// filters need the new master group, because their former place went away with the old one.
void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitAudioSystem();
    for (AudioClip* clip : AudioClip::GetLoadedClips())
    {
        // A clip whose data went away after decoding reads its object from the file again first.
        if (clip->GetAudioData().empty() && !clip->IsExternal())
        {
            if (PersistentManager* persistent = GetPersistentManagerPtr())
                persistent->ReloadFromDisk(clip);
        }
        clip->Reload();
    }
    for (ListNode<AudioListener>& node : m_Listeners)
        node.GetData()->ApplyFilters();
    for (ListNode<AudioReverbZone>& node : m_ReverbZones)
        node.GetData()->Activate();
}

// Can run more than once: the system is started only if it or its master group is missing, and
// reloaded only if the configured speaker mode differs from the active one. Volume and 3D settings
// are applied on every run that gets past the checks.
void AudioManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_System == nullptr || m_MasterGroup.IsNull())
    {
        InitAudioSystem();
        m_IsPaused = false;
        if (m_System == nullptr || m_MasterGroup.IsNull())
            return;
    }
    if (m_ActiveSpeakerMode != m_SpeakerMode)
    {
        ReloadAudioSystem();
        // The close inside the reload emptied m_MasterGroup, so it is null here if the restart
        // failed before fetching a new one.
        if (m_System == nullptr || m_MasterGroup.IsNull())
            return;
    }
    m_ListenerVolume = m_Volume;
    AudioKit::ChannelGroup master;
    if (m_System->GetMasterChannelGroup(&master) == AudioKit::kOk)
        master.SetVolume(m_ListenerVolume);
    m_System->Set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

// The mode is stored before the comparison because the reload reads m_SpeakerMode when it sets up
// the output.
void AudioManager::SetSpeakerMode(int32_t mode)
{
    m_SpeakerMode = mode;
    if (mode != m_ActiveSpeakerMode)
        ReloadAudioSystem();
}

// Returns 0 when there is no system, so a caller that divides by the rate has to check it.
int32_t AudioManager::GetOutputSampleRate() const
{
    int32_t rate = 0;
    if (m_System != nullptr)
        m_System->GetSoftwareFormat(&rate, nullptr, nullptr);
    return rate;
}

// [SECTION] Per frame

void AddDelayToDSPClock(uint32_t& high, uint32_t& low, uint64_t delay)
{
    // Joining the halves lets a carry pass from low to high: high 1, low 0xFFFFFFFF and delay 1
    // give high 2, low 0.
    const uint64_t sum = ((static_cast<uint64_t>(high) << 32) | low) + delay;
    high = static_cast<uint32_t>(sum >> 32);
    low = static_cast<uint32_t>(sum);
}

// Scheduled sources join the playing list first and are therefore updated in this same call. The
// kit's update comes last, so it works with the listener, source and zone values written just
// before.
void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    // Under the mixer lock every start of this frame counts from the same clock reading.
    m_System->LockDSP();
    uint32_t high = 0;
    uint32_t low = 0;
    m_System->GetDSPClock(&high, &low);
    for (auto it = m_ScheduledSources.begin(); it != m_ScheduledSources.end();)
    {
        // ScheduleSource queues complete AudioScheduleNode objects, which makes this downcast
        // valid.
        AudioScheduleNode& node = static_cast<AudioScheduleNode&>(*it);
        ++it;
        AudioSource* source = node.GetData();
        AudioKit::Channel channel = source->GetMainChannel();
        // A delay of 0 sets no start time; otherwise the channel starts at the common clock
        // reading plus its own delay, so two sources with equal delays start together.
        if (node.delay != 0)
        {
            uint32_t startHigh = high;
            uint32_t startLow = low;
            AddDelayToDSPClock(startHigh, startLow, node.delay);
            channel.SetDelay(AudioKit::DelayType::kDSPClockStart, startHigh, startLow);
        }
        // The start itself: the channel takes over the source's own pause flag, so a source paused
        // after being scheduled stays silent.
        channel.SetPaused(source->GetPauseFlag());
        if (node.mainNode != nullptr)
            m_PlayingSources.push_back(*node.mainNode);
    }
    m_System->UnlockDSP();
    // The loop leaves the schedule nodes linked; unlinking them here keeps the next frame from
    // starting the same sources again.
    m_ScheduledSources.clear();

    for (ListNode<AudioListener>& node : m_Listeners)
        node.GetData()->Update();
    for (auto it = m_PlayingSources.begin(); it != m_PlayingSources.end();)
    {
        AudioSource* source = it->GetData();
        ++it; // a source may leave the list while it updates
        source->Update();
    }
    for (ListNode<AudioReverbZone>& node : m_ReverbZones)
        node.GetData()->Update();
    m_System->Update();
}

// Same walk as in Update for listeners and playing sources, but without starting scheduled sources
// or updating zones and the kit, which happens once per frame.
void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    for (ListNode<AudioListener>& node : m_Listeners)
        node.GetData()->FixedUpdate();
    for (auto it = m_PlayingSources.begin(); it != m_PlayingSources.end();)
    {
        AudioSource* source = it->GetData();
        ++it;
        source->FixedUpdate();
    }
}

// Pausing moves the sources that are playing to m_PausedSources, and resuming plays exactly that
// list. A source that was already paused on its own is not moved, so lifting the global pause does
// not start it.
void AudioManager::SetPause(bool pause)
{
    m_IsPaused = pause;
    if (pause)
    {
        for (auto it = m_PlayingSources.begin(); it != m_PlayingSources.end();)
        {
            ListNode<AudioSource>& node = *it;
            // The iterator moves on first, because push_back below links this same node into the
            // other list.
            ++it;
            AudioSource* source = node.GetData();
            if (source->IsPlaying())
            {
                source->Pause();
                m_PausedSources.push_back(node);
            }
        }
    }
    else
    {
        for (auto it = m_PausedSources.begin(); it != m_PausedSources.end();)
        {
            AudioSource* source = it->GetData();
            ++it; // playing again moves the source to another list
            source->Play(0);
        }
    }
}

// Without a system the call changes nothing, not even m_ListenerVolume; AfterLoad later sets that
// field from m_Volume.
void AudioManager::SetListenerVolume(float volume)
{
    if (m_System == nullptr)
        return;
    m_ListenerVolume = volume;
    m_MasterGroup.SetVolume(volume);
}

void AudioManager::SetListenerAttributes(const AudioKit::Vector& position, const AudioKit::Vector& velocity,
                                         const AudioKit::Vector& up, const AudioKit::Vector& forward)
{
    // The kit expects forward before up, the reverse of this method's parameter order. Index 0 is
    // fixed, so several listeners overwrite one another and the last call counts.
    if (m_System != nullptr)
        m_System->Set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

// [SECTION] Lists

void AudioManager::ScheduleSource(AudioSource* source, AudioScheduleNode& scheduleNode, ListNode<AudioSource>& mainNode,
                                  uint64_t delay)
{
    // While it waits, the source is in no update list; the schedule node remembers the main node,
    // and Update links it into the playing list when the channel starts.
    mainNode.RemoveFromList();
    scheduleNode.SetData(source);
    scheduleNode.mainNode = &mainNode;
    scheduleNode.delay = delay;
    m_ScheduledSources.push_back(scheduleNode);
}

void AudioManager::AddPlayingSource(ListNode<AudioSource>& mainNode)
{
    m_PlayingSources.push_back(mainNode);
}

// Unlinks both nodes because a source may be waiting, playing or paused, and a schedule node left
// behind would still point to it.
void AudioManager::RemoveSource(AudioScheduleNode& scheduleNode, ListNode<AudioSource>& mainNode)
{
    scheduleNode.RemoveFromList();
    mainNode.RemoveFromList();
}

AudioListener* AudioManager::GetFirstListener()
{
    return m_Listeners.empty() ? nullptr : m_Listeners.begin()->GetData();
}

// Walks from the object up through its parents: a Rigidbody on the object or an ancestor gives 1,
// for movement in fixed steps, and otherwise the result is 2, for per-frame updates. A null object
// also gives 2.
int32_t AudioManager::GetAutomaticUpdateMode(Fenra::GameObject* gameObject)
{
    for (Fenra::GameObject* current = gameObject; current != nullptr;)
    {
        if (current->FindComponentByClassID(kRigidbodyClassID) != nullptr)
            return 1;
        Transform* transform = current->GetComponent<Transform>();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObject() : nullptr;
    }
    return 2;
}

// [SECTION] Sounds and channels

AudioKit::Sound AudioManager::CreateSound(const char* nameOrData, AudioKit::CreateSoundExInfo info, uint32_t mode,
                                          bool hardwareDecoding)
{
    AudioKit::Sound sound;
    if (m_System == nullptr)
        return sound;
    // info holds a pointer to this local, so it has to stay in scope until both creation attempts
    // are done.
    int32_t softwareHint = hardwareDecoding ? 0 : 1;
    if ((mode & AudioKit::Mode::kCreateStream) && info.suggestedSoundType == AudioKit::SoundType::kMPEG)
    {
        info.suggestedSoundType = AudioKit::SoundType::kPlatformDecoded;
        info.platformHint = &softwareHint;
    }
    AudioKit::Result result = m_System->CreateSound(nameOrData, mode, &info, &sound);
    if (result == AudioKit::kErrFormat)
    {
        // No platform decoder here: the kit's own MPEG decoder takes it.
        info.suggestedSoundType = AudioKit::SoundType::kMPEG;
        result = m_System->CreateSound(nameOrData, mode, &info, &sound);
    }
    if (result != AudioKit::kOk)
    {
        m_LastError = result;
        m_LastErrorString = AudioKit::ErrorString(result);
        return AudioKit::Sound();
    }
    sound.SetMode(AudioKit::Mode::kLoopOff);
    return sound;
}

// Opens a stream whose bytes come from the download through AudioClip's callbacks. The pointer
// goes in both as the name and as the user data, and this method takes no ownership of it.
AudioKit::Sound AudioManager::CreateWebStream(WWW* download, bool is3D, int32_t soundType, int32_t soundFormat,
                                              int32_t frequency, int32_t channels)
{
    AudioKit::Sound sound;
    if (m_System == nullptr || download == nullptr)
        return sound;
    AudioKit::CreateSoundExInfo info;
    info.decodeBufferSize = 16384;
    info.format = soundFormat;
    info.defaultFrequency = frequency;
    info.numChannels = channels;
    info.suggestedSoundType = soundType;
    info.userData = download;
    info.userOpen = &AudioClip::WebStreamOpen;
    info.userClose = &AudioClip::WebStreamClose;
    info.userRead = &AudioClip::WebStreamRead;
    info.userSeek = &AudioClip::WebStreamSeek;
    uint32_t mode = AudioKit::Mode::kLoopNormal | AudioKit::Mode::kSoftware | AudioKit::Mode::kCreateStream |
                    (is3D ? AudioKit::Mode::k3D : AudioKit::Mode::k2D) | AudioKit::Mode::k3DCustomRolloff;
    // MPEG data is searched for its frames, while other types skip the tag scan. Raw data has no
    // header and also gets kOpenRaw, so the format, frequency and channel count in info must
    // describe it correctly.
    if (soundType == AudioKit::SoundType::kMPEG)
        mode |= AudioKit::Mode::kMpegSearch;
    else
        mode |= AudioKit::Mode::kIgnoreTags;
    if (soundType == AudioKit::SoundType::kRaw)
        mode |= AudioKit::Mode::kOpenRaw;
    const AudioKit::Result result = m_System->CreateSound(reinterpret_cast<const char*>(download), mode, &info, &sound);
    if (result != AudioKit::kOk)
    {
        m_LastError = result;
        m_LastErrorString = AudioKit::ErrorString(result);
        return AudioKit::Sound();
    }
    sound.SetMode(AudioKit::Mode::kLoopOff);
    return sound;
}

// Passing paused as true gives the caller a channel that it can set up before it sounds, as Update
// does for scheduled sources. An empty channel means no system or a failure, with the error kept
// in m_LastError.
AudioKit::Channel AudioManager::PlaySound(const AudioKit::Sound& sound, bool paused)
{
    AudioKit::Channel channel;
    if (m_System == nullptr)
        return channel;
    const AudioKit::Result result = m_System->PlaySound(-1, sound, paused, &channel);
    if (result != AudioKit::kOk)
    {
        m_LastError = result;
        m_LastErrorString = AudioKit::ErrorString(result);
        return AudioKit::Channel();
    }
    return channel;
}
