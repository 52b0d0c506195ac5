/*
 * Plays a clip on one main channel, plus overlapping one-shots on channels of their own, and keeps
 * them in step with the settings, the transform and the listener. Play and PlayOneShot make a
 * channel, route it through SetupGroups, apply the settings and hand the source to the audio
 * manager; DoUpdate moves the channels and frees finished one-shots, and Stop ends everything.
 * Setters store a value and pass it to the live channels. RolloffCallback reads a mutex-guarded
 * copy, so changed distances, mode or rolloff curve count only after PublishRolloffSettings.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstdint>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(AudioSource, &AudioSource::InitializeAudioSourceClass, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

namespace
{
    /// The time manager's inverse frame delta; 0 without one (no velocity).
    float InverseFrameTime()
    {
        const TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    }

    constexpr const char* kSourcePath = "Runtime/Audio/AudioSource";
    constexpr int32_t kAudioFilterClassID = 181;
    /// Channel user data of a one-shot: the record's address with its lowest bit set.
    constexpr uintptr_t kOneShotTag = 1;

    AudioFilterDSPFunction s_FilterDSP = nullptr;

    AudioKit::Vector ToKit(const Vector3f& v)
    {
        return AudioKit::Vector{v.x, v.y, v.z};
    }

    void LogKitError(AudioKit::Result result)
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, __LINE__, AudioKit::ErrorString(result), 0);
    }

    float ClampedCurveValue(AnimationCurve& curve, float distance)
    {
        // A single key means a constant, so its value is returned without evaluating the curve.
        if (curve.GetKeyCount() == 1)
            return curve.GetKey(0).value;
        const std::pair<float, float> range = curve.GetRange();
        // Holds the end values outside the keys: with keys from 0 to 500, a distance of 800 reads
        // the curve at 500. The std::max keeps the upper bound from falling below the lower one,
        // for which std::clamp is undefined.
        return curve.Evaluate(std::clamp(distance, range.first, std::max(range.first, range.second)));
    }

    // Places the filters again when a component joins the game object, so a filter added during
    // playback is heard. The cast relies on the handler being registered for AudioSource's class.
    void OnDidAddComponent(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<AudioSource*>(receiver)->ApplyFilters();
    }

    /// A time as the kit's unsigned position. A negative time wraps, as an unsigned position does, to one far
    /// beyond any sound, which the kit refuses; times beyond the range saturate and NaN reads as 0 (converting
    /// those directly is undefined).
    uint32_t ToKitPosition(double value)
    {
        // NaN is the one value that is not equal to itself.
        if (!(value == value))
            return 0;
        if (value >= 4294967295.0)
            return 0xFFFFFFFFu;
        if (value <= -2147483648.0)
            return 0x80000000u;
        // Going through a signed 64-bit integer makes the wrap well defined: -500 ms becomes
        // 4294966796, and 1500.7 is cut to 1500.
        return static_cast<uint32_t>(static_cast<int64_t>(value));
    }
} // namespace

void SetAudioFilterDSPFunction(AudioFilterDSPFunction function)
{
    s_FilterDSP = function;
}

AudioFilterDSPFunction GetAudioFilterDSPFunction()
{
    // Null stands for the built-in lookup, so passing null to the setter restores it.
    return s_FilterDSP != nullptr ? s_FilterDSP : &AudioFilter::DSPOf;
}

void AudioSource::InitializeAudioSourceClass()
{
    // Tests call this again for scenes of their own; the handler is registered once.
    static bool s_HandlerRegistered = false;
    if (!s_HandlerRegistered)
    {
        s_HandlerRegistered = true;
        MessageHandler::RegisterMessageHandler(kClassID, kDidAddComponent, &OnDidAddComponent,
                                               Fenra::Component::kClassID);
    }
}

AudioSource::AudioSource(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioBehaviour(allocator, mode), m_Node(this), m_ScheduleNode(this)
{
    // Gives both curves a key from the start: full pan level and a spread of 0, stored as a
    // fraction of 360 degrees.
    SetConstantCurve(m_PanLevelCustomCurve, 1.0f);
    SetConstantCurve(m_SpreadCustomCurve, 0.0f);
}

AudioSource::~AudioSource()
{
    // One-shot records are held by raw pointer and the channels carry pointers back to this
    // object, so both must end before the members are destroyed.
    Stop();
    ReleaseGroups();
    m_Node.RemoveFromList();
    m_ScheduleNode.RemoveFromList();
}

void AudioSource::SetConstantCurve(AnimationCurve& curve, float value)
{
    Keyframe key;
    key.time = 0.0f;
    key.value = value;
    curve.Assign(&key, &key + 1);
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Priority = 128;
    m_MaxDistance = 500.0f;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_Loop = false;
    m_Pan = 0.0f;
    m_ConeInsideAngle = 360.0f;
    m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_Mute = false;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = false;
    m_PlayOnAwake = true;
    SetConstantCurve(m_PanLevelCustomCurve, 1.0f);
    SetConstantCurve(m_SpreadCustomCurve, 0.0f);
    // Refreshes the callback's copy. Channels that are playing keep their old settings until
    // ApplyParameters runs.
    PublishRolloffSettings();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Must follow the correction of the minimum, since that is the lower limit here.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    for (AnimationCurve* curve : {&m_PanLevelCustomCurve, &m_SpreadCustomCurve})
    {
        // A single key is rebuilt at time 0 with its value held to 0..1. A curve with several keys
        // is left as it was set.
        if (curve->GetKeyCount() == 0)
            SetConstantCurve(*curve, 1.0f);
        else if (curve->GetKeyCount() == 1)
            SetConstantCurve(*curve, std::clamp(curve->GetKey(0).value, 0.0f, 1.0f));
    }
    PublishRolloffSettings();
}

void AudioSource::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    PublishRolloffSettings();
    ApplyParameters();
    const int32_t bits = static_cast<int32_t>(mode);
    // Starts the velocity measurement from the present position. Otherwise an object loaded at x =
    // 100 with a stored position of 0 would, at 60 frames per second, seem to move at 6000 units
    // per second in its first update.
    if (IsActive() && (bits & (1 | 4 | 8)) != 0)
        m_LastPosition = GetWorldPosition();
}

void AudioSource::Deactivate(DeactivateMode mode)
{
    // In this mode nothing at all is done, so the sound plays on.
    if (mode == DeactivateMode::KeepCoroutines)
        return;
    Super::Deactivate(mode);
    Stop();
}

void AudioSource::AddToUpdateLists()
{
    if (!m_PlayOnAwake || !IsApplicationPlaying())
        return;
    // The start is queued instead of made here; PlayOnAwakeCall then decides from the state the
    // source has when the call arrives.
    ScheduleDelayedCall(&AudioSource::PlayOnAwakeCall, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr, 6);
}

void AudioSource::RemoveFromUpdateLists()
{
    Stop();
}

void AudioSource::PlayOnAwakeCall(Object* object, void*)
{
    auto* source = static_cast<AudioSource*>(object);
    // Conditions are tested again because the source may have been started, disabled or changed
    // since the call was queued. A source that already plays is not restarted.
    if (!IsApplicationPlaying() || source->IsPlaying())
        return;
    if (source->IsActive() && source->m_PlayOnAwake)
        source->Play(0);
}

// [SECTION] Playback

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Compares instance IDs, with 0 for no clip, so assigning the current clip again does not
    // interrupt it. A different clip stops the main channel and the one-shots alike.
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    Stop();
    m_AudioClip = clip;
}

void AudioSource::Play(uint64_t delay)
{
    // Comes before the clip checks, so paused one-shots resume even on a source that has no clip
    // of its own.
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetPaused(false);
    AudioClip* clip = GetAudioClip();
    AudioManager* manager = GetAudioManagerPtr();
    if (clip == nullptr || manager == nullptr || !clip->ReadyToPlay())
        return;
    if (!m_Channel.IsNull())
    {
        bool paused = false;
        // A paused channel is resumed where it stood, and the delay is ignored. A channel that is
        // not paused falls through to Stop and begins again from m_StartPosition.
        if (m_Channel.GetPaused(&paused) == AudioKit::kOk && paused)
        {
            ApplyParameters();
            m_Channel.SetPaused(false);
            m_Paused = false;
            manager->AddPlayingSource(m_Node);
            return;
        }
        Stop();
    }
    m_Channel = clip->CreateChannel();
    if (m_Channel.IsNull())
        return;
    // The plain address, with its lowest bit clear, marks the main channel; RolloffCallback tells
    // it from a one-shot by that bit.
    m_Channel.SetUserData(this);
    if (!SetupGroups(m_Channel))
    {
        m_Channel = AudioKit::Channel();
        return;
    }
    ApplyParameters();
    // Position, pan level and spread are set before the source is scheduled, so the sound does not
    // begin with the channel's initial 3D values.
    UpdateChannel3D(m_Channel);
    m_Channel.SetPosition(m_StartPosition, AudioKit::TimeUnit::kPCM);
    // Unlike the resume path above, the new channel is not unpaused here: the manager is given the
    // delay and both list nodes and takes over the start.
    manager->ScheduleSource(this, m_ScheduleNode, m_Node, delay);
    m_Paused = false;
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (clip == nullptr || manager == nullptr || !clip->ReadyToPlay())
        return;
    // The record belongs to this source and is deleted when the sound ends, when it cannot be
    // routed to a group, or in StopOneShots. It keeps its own clip, since that may differ from the
    // source's.
    auto* oneShot = new OneShot{clip->CreateChannel(), clip, volumeScale, this};
    if (!oneShot->channel.IsNull() && !SetupGroups(oneShot->channel))
        oneShot->channel = AudioKit::Channel();
    if (oneShot->channel.IsNull())
    {
        delete oneShot;
        return;
    }
    // A heap-allocated record is aligned, so the lowest bit of its address is 0 and free to serve
    // as a mark: 0x1000 is stored as 0x1001.
    oneShot->channel.SetUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oneShot) | kOneShotTag));
    const AudioKit::Vector position = ToKit(GetWorldPosition());
    const AudioKit::Vector still{};
    oneShot->channel.Set3DAttributes(&position, &still);
    m_OneShots.push_back(oneShot);
    // Must follow the push_back, because the setters reach one-shots through m_OneShots, and must
    // precede the unpausing, so that the sound starts with the right volume and pitch.
    ApplyParameters();
    oneShot->channel.SetPaused(false);
    manager->AddPlayingSource(m_Node);
}

void AudioSource::StopOneShots()
{
    for (OneShot* oneShot : m_OneShots)
    {
        // The channel is stopped before its record is deleted, because its user data points at
        // that record and RolloffCallback would follow it.
        oneShot->channel.Stop();
        delete oneShot;
    }
    m_OneShots.clear();
}

void AudioSource::ReleaseGroups()
{
    m_WetGroup.Release();
    // Null handles make a repeated release harmless, as when Cleanup follows Stop with its own
    // call, and tell SetupGroups to create new groups for the next sound.
    m_WetGroup = AudioKit::ChannelGroup();
    m_DryGroup.Release();
    m_DryGroup = AudioKit::ChannelGroup();
}

void AudioSource::Stop()
{
    if (!m_Channel.IsNull())
        m_Channel.Stop();
    m_Channel = AudioKit::Channel();
    StopOneShots();
    ReleaseGroups();
    // The manager takes the source off its lists; without one, as at shutdown, the nodes are
    // unlinked directly so that no list keeps pointing here.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(m_ScheduleNode, m_Node);
    else
    {
        m_ScheduleNode.RemoveFromList();
        m_Node.RemoveFromList();
    }
}

void AudioSource::Pause()
{
    // Set even without a channel. IsPlaying uses it to tell a pause asked for by the caller from a
    // channel that is held for another reason.
    m_Paused = true;
    if (!m_Channel.IsNull())
        m_Channel.SetPaused(true);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetPaused(true);
}

bool AudioSource::IsPlaying()
{
    if (m_Channel.IsNull())
        return false;
    bool playing = false;
    m_Channel.IsPlaying(&playing);
    bool paused = false;
    if (m_Channel.GetPaused(&paused) != AudioKit::kOk)
        return false;
    // A channel that still answers and was not paused through Pause counts as playing even if the
    // kit reports it as paused, which covers a sound waiting for its scheduled start. The kit's
    // own flags decide only after Pause.
    if (!m_Paused)
        return true;
    return playing && !paused;
}

void AudioSource::Cleanup()
{
    Stop();
    ReleaseGroups();
}

// [SECTION] Groups and filters

bool AudioSource::SetupGroups(AudioKit::Channel& channel)
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioKit::System* system = manager != nullptr ? manager->GetSystem() : nullptr;
    if (system == nullptr)
        return false;
    if (m_DryGroup.IsNull())
    {
        const AudioKit::Result result = system->CreateChannelGroup("Dry Group", &m_DryGroup);
        if (result != AudioKit::kOk)
            LogKitError(result);
    }
    if (m_WetGroup.IsNull())
    {
        const AudioKit::Result result = system->CreateChannelGroup("Wet Group", &m_WetGroup);
        if (result != AudioKit::kOk)
            LogKitError(result);
        // Filters are placed when the wet group is new. Later additions arrive through
        // OnDidAddComponent.
        ApplyFilters();
    }
    // With a null channel the call just makes sure that the groups exist.
    if (channel.IsNull())
        return true;
    const AudioKit::ChannelGroup& parent =
        m_IgnoreListenerVolume ? manager->GetSecondGroup() : manager->GetMasterGroup();
    AudioKit::ChannelGroup parentGroup = parent;
    // Done on each call and not just for new groups, so that a changed m_IgnoreListenerVolume puts
    // existing groups under the other parent.
    for (const AudioKit::ChannelGroup* group : {&m_DryGroup, &m_WetGroup})
    {
        const AudioKit::Result result = parentGroup.AddGroup(*group);
        if (result != AudioKit::kOk)
            LogKitError(result);
    }
    // Filters go into the wet group alone, so bypassing them means routing to the dry one. On
    // false the callers give the channel up.
    return channel.SetChannelGroup(m_BypassEffects ? m_DryGroup : m_WetGroup) == AudioKit::kOk;
}

void AudioSource::ApplyFilters()
{
    Fenra::GameObject* gameObject = GetGameObject();
    const AudioFilterDSPFunction filterDSP = GetAudioFilterDSPFunction();
    if (m_WetGroup.IsNull() || gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Fenra::Component* component = gameObject->GetComponentAtIndex(i);
        if (component == nullptr || !Object::IsKindOf(component, kAudioFilterClassID))
            continue;
        AudioKit::DSP unit = filterDSP(*component);
        if (unit.IsNull())
            continue; // the kit could not make it: nothing to place
        // Taking the unit out before adding it lets this run again for a group that already holds
        // it, and adds the filters in component order each time.
        AudioKit::Result result = unit.Remove();
        if (result != AudioKit::kOk)
            LogKitError(result);
        result = m_WetGroup.AddDSP(unit);
        if (result != AudioKit::kOk)
            LogKitError(result);
    }
}

void AudioSource::ApplyDistanceLowPass(float distance)
{
    // A low-pass filter beside the source whose distance curve has keys (more than one) follows it: curve value 1
    // is a 10 Hz cutoff, 0 the open 22000 Hz.
    Fenra::GameObject* gameObject = GetGameObject();
    auto* lowPass =
        gameObject != nullptr
            ? static_cast<AudioLowPassFilter*>(gameObject->FindComponentByClassID(AudioLowPassFilter::kClassID))
            : nullptr;
    if (lowPass == nullptr || lowPass->m_LowpassLevelCustomCurve.GetKeyCount() <= 1)
        return;
    // A curve value of 0.5 gives 0.5 * -21990 + 22000 = 11005 Hz. The result is written into the
    // filter's own cutoff field, and Update then applies it.
    lowPass->m_CutoffFrequency = ClampedCurveValue(lowPass->m_LowpassLevelCustomCurve, distance) * -21990.0f + 22000.0f;
    lowPass->Update();
}

// [SECTION] Settings

void AudioSource::ApplyParameters()
{
    ApplyCone(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    SetPriority(m_Priority);
    SetDopplerLevel(m_DopplerLevel);
    // Set before the maximum, because SetMaxDistance raises its value to at least m_MinDistance.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetPitch(m_Pitch);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetBypassEffects(m_BypassEffects);
    AudioClip* clip = GetAudioClip();
    // The channel is tested after the setters because SetBypassEffects clears it when it cannot be
    // routed.
    if (clip != nullptr && !m_Channel.IsNull())
        m_Channel.SetMode(clip->Is3D() ? AudioKit::Mode::k3D : AudioKit::Mode::k2D);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    if (!m_Channel.IsNull())
        m_Channel.SetVolume(m_Volume);
    // The scale given to PlayOneShot multiplies the source's volume: 0.5 with a scale of 0.8 plays
    // at 0.4.
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetVolume(m_Volume * oneShot->volumeScale);
}

void AudioSource::SetPitch(float pitch)
{
    m_Pitch = pitch;
    AudioClip* clip = GetAudioClip();
    // Pitch is a factor on the clip's own rate, so 0.5 on a 44100 Hz clip plays at 22050 Hz.
    // One-shots below use the rate of their own clips.
    if (!m_Channel.IsNull() && clip != nullptr)
        m_Channel.SetFrequency(m_Pitch * static_cast<float>(clip->GetFrequency()));
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetFrequency(m_Pitch * static_cast<float>(oneShot->clip->GetFrequency()));
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (!m_Channel.IsNull())
        m_Channel.SetMode(m_Loop ? AudioKit::Mode::kLoopNormal : AudioKit::Mode::kLoopOff);
    // One-shots are kept from looping whatever the source does; a looping one would not finish,
    // and DoUpdate frees a record when its sound has ended.
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetMode(AudioKit::Mode::kLoopOff);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (!m_Channel.IsNull())
    {
        m_Channel.SetMute(mute);
        bool stored = mute;
        // The field takes what the channel reports, and the one-shots then follow the field
        // instead of the argument.
        if (m_Channel.GetMute(&stored) == AudioKit::kOk)
            m_Mute = stored;
    }
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetMute(m_Mute);
}

void AudioSource::SetPriority(int32_t priority)
{
    // When the channel accepts the value, the field is read back from it; with no channel or a
    // refusal, the value is clamped to 0..255 here.
    if (!m_Channel.IsNull() && m_Channel.SetPriority(priority) == AudioKit::kOk)
        m_Channel.GetPriority(&m_Priority);
    else
        m_Priority = std::clamp(priority, 0, 255);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetPriority(m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    // The kit keeps no readable doppler level: the clamped value is what the channel holds.
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    if (!m_Channel.IsNull())
        m_Channel.Set3DDopplerLevel(m_DopplerLevel);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.Set3DDopplerLevel(m_DopplerLevel);
}

void AudioSource::SetConeInsideAngle(float degrees)
{
    ApplyCone(degrees, m_ConeOutsideAngle, m_ConeOutsideVolume);
}

void AudioSource::SetConeOutsideAngle(float degrees)
{
    ApplyCone(m_ConeInsideAngle, degrees, m_ConeOutsideVolume);
}

void AudioSource::SetConeOutsideVolume(float volume)
{
    ApplyCone(m_ConeInsideAngle, m_ConeOutsideAngle, volume);
}

void AudioSource::ApplyCone(float insideAngle, float outsideAngle, float outsideVolume)
{
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.Set3DConeSettings(insideAngle, outsideAngle, outsideVolume);
    if (!m_Channel.IsNull())
    {
        m_Channel.Set3DConeSettings(insideAngle, outsideAngle, outsideVolume);
        // Reading back makes the fields show what the channel holds, even if it did not accept the
        // new cone. The three setters pass the two other stored values along, since the kit takes
        // the cone as a whole.
        m_Channel.Get3DConeSettings(&m_ConeInsideAngle, &m_ConeOutsideAngle, &m_ConeOutsideVolume);
        return;
    }
    // Without a channel the kit's rule decides what is kept.
    if (AudioKit::IsValidCone(insideAngle, outsideAngle, outsideVolume))
    {
        m_ConeInsideAngle = insideAngle;
        m_ConeOutsideAngle = outsideAngle;
        m_ConeOutsideVolume = outsideVolume;
    }
}

void AudioSource::SetPan(float pan)
{
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    if (!m_Channel.IsNull())
        m_Channel.SetPan(m_Pan);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetPan(m_Pan);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    ApplyMinMaxDistance();
}

void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = std::max(distance, m_MinDistance);
    ApplyMinMaxDistance();
}

void AudioSource::ApplyMinMaxDistance()
{
    if (!m_Channel.IsNull())
        m_Channel.Set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.Set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    PublishRolloffSettings();
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    // Running SetupGroups again moves the live channel to the group that matches the new flag; if
    // that fails, the handle is dropped.
    if (!m_Channel.IsNull() && !SetupGroups(m_Channel))
        m_Channel = AudioKit::Channel();
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        if (SetupGroups((*it)->channel))
        {
            ++it;
            continue;
        }
        (*it)->channel.Stop();
        delete *it;
        // erase returns the next element, which is why the iterator is advanced only in the branch
        // that keeps the one-shot.
        it = m_OneShots.erase(it);
    }
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    // Reuses the routing done for the bypass flag to bring the groups under the other parent. With
    // nothing playing, the next Play or PlayOneShot does it.
    SetBypassEffects(m_BypassEffects);
}

void AudioSource::SetRolloffMode(int32_t mode)
{
    m_RolloffMode = mode;
    PublishRolloffSettings();
}

void AudioSource::RolloffCurveChanged()
{
    // Call this after editing the custom rolloff curve in place, or RolloffCallback goes on using
    // the earlier copy.
    PublishRolloffSettings();
}

float AudioSource::GetPanLevel() const
{
    // Reads the first key, which is the whole story for a constant; a curve with several keys is
    // not summed up by this number.
    return m_PanLevelCustomCurve.GetKeyCount() > 0 ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetPanLevel(float level)
{
    SetConstantCurve(m_PanLevelCustomCurve, std::clamp(level, 0.0f, 1.0f));
}

float AudioSource::GetSpread() const
{
    return m_SpreadCustomCurve.GetKeyCount() > 0 ? m_SpreadCustomCurve.GetKey(0).value * 360.0f : 0.0f;
}

void AudioSource::SetSpread(float degrees)
{
    // Kept as a fraction of a full circle: 90 degrees is stored as 0.25, and GetSpread multiplies
    // it back to 90.
    SetConstantCurve(m_SpreadCustomCurve, std::clamp(degrees, 0.0f, 360.0f) / 360.0f);
}

void AudioSource::PublishRolloffSettings()
{
    // Copies the values and the curve under the lock, so the callback cannot meet a half-changed
    // set or a curve that is being edited.
    std::lock_guard<std::mutex> lock(m_RolloffMutex);
    m_Rolloff.minDistance = m_MinDistance;
    m_Rolloff.maxDistance = m_MaxDistance;
    m_Rolloff.mode = m_RolloffMode;
    m_Rolloff.curve = m_RolloffCustomCurve;
}

float AudioSource::RolloffCallback(AudioKit::Channel channel, float distance)
{
    void* data = nullptr;
    if (channel.GetUserData(&data) != AudioKit::kOk || data == nullptr)
        return 0.0f;
    const uintptr_t bits = reinterpret_cast<uintptr_t>(data);
    // A set lowest bit means a one-shot: clearing it restores the record's address, and the record
    // leads to its source. Otherwise the data is the source itself.
    AudioSource* source = (bits & kOneShotTag) != 0 ? reinterpret_cast<OneShot*>(bits & ~kOneShotTag)->source
                                                    : static_cast<AudioSource*>(data);
    AudioManager* manager = GetAudioManagerPtr();
    const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    // Held until the return, because settings is a reference to the shared copy and the curve is
    // evaluated through it.
    std::lock_guard<std::mutex> lock(source->m_RolloffMutex);
    RolloffSettings& settings = source->m_Rolloff;
    const float minimum = settings.minDistance;
    const float maximum = settings.maxDistance;
    switch (settings.mode)
    {
        case kRolloffLinear:
            // Equal distances would divide by zero below, so the sound stays at full level.
            if (maximum - minimum <= 0.0f)
                return 1.0f;
            // With distances 1 and 5, a listener 2 units away gets (5 - 2) / (5 - 1) = 0.75.
            return (maximum - distance) / (maximum - minimum);
        case kRolloffCustom:
        {
            const std::pair<float, float> range = settings.curve.GetRange();
            if (settings.curve.GetKeyCount() == 0)
                return 0.0f;
            return settings.curve.Evaluate(std::clamp(distance, range.first, std::max(range.first, range.second)));
        }
        case kRolloffLogarithmic:
            // The scale stretches just the part beyond the minimum. With a minimum of 1, a scale
            // of 2 and a distance of 4, the distance becomes 1 + 2 * 3 = 7 and the level 1 / 7.
            // The small floor in the return prevents a division by zero at distance 0.
            if (distance > minimum && scale != 1.0f)
                distance = minimum + scale * (distance - minimum);
            return minimum / std::max(distance, 0.000001f);
        default:
            return 1.0f;
    }
}

// [SECTION] Per frame

Vector3f AudioSource::GetWorldPosition() const
{
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

float AudioSource::CurveAtListener(AnimationCurve& curve, float distance)
{
    return ClampedCurveValue(curve, distance);
}

bool AudioSource::UpdateChannel3D(AudioKit::Channel& channel)
{
    bool playing = false;
    // A dead handle is the one case that answers false, and DoUpdate then frees the one-shot.
    if (channel.IsPlaying(&playing) == AudioKit::kErrInvalidHandle)
        return false;
    const Vector3f position = GetWorldPosition();
    Vector3f velocity = (position - m_LastPosition) * InverseFrameTime();
    if (Fenra::GameObject* gameObject = GetGameObject())
    {
        // A rigidbody's own velocity replaces the one derived from the change of position.
        if (auto* body = static_cast<Rigidbody*>(gameObject->FindComponentByClassID(Rigidbody::kClassID)))
            velocity = body->GetVelocity();
    }
    const AudioKit::Vector kitPosition = ToKit(position);
    const AudioKit::Vector kitVelocity = ToKit(velocity);
    channel.Set3DAttributes(&kitPosition, &kitVelocity);
    AudioManager* manager = GetAudioManagerPtr();
    if (AudioListener* listener = manager != nullptr ? manager->GetFirstListener() : nullptr)
    {
        // The pan level, spread and low-pass curves are read at the distance between source and
        // listener; without a listener these settings stay as they were.
        const float distance = Magnitude(position - listener->GetLastPosition());
        channel.Set3DPanLevel(CurveAtListener(m_PanLevelCustomCurve, distance));
        if (GetAudioClip() != nullptr)
            channel.Set3DSpread(CurveAtListener(m_SpreadCustomCurve, distance) * 360.0f);
        ApplyDistanceLowPass(distance);
    }
    m_LastPosition = position;
    return true;
}

void AudioSource::DoUpdate()
{
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        bool playing = false;
        // A finished or unreachable one-shot falls through to be stopped, deleted and erased, so
        // records do not pile up.
        if ((*it)->channel.IsPlaying(&playing) == AudioKit::kOk && playing && UpdateChannel3D((*it)->channel))
        {
            ++it;
            continue;
        }
        (*it)->channel.Stop();
        delete *it;
        it = m_OneShots.erase(it);
    }
    if (m_Channel.IsNull())
        return;
    bool paused = false;
    const AudioKit::Result result = m_Channel.GetPaused(&paused);
    // The channel no longer exists in the kit. Dropping the handle makes Play create a new one and
    // the position getters fall back to m_StartPosition.
    if (result == AudioKit::kErrInvalidHandle)
        m_Channel = AudioKit::Channel();
    else if (!paused)
        UpdateChannel3D(m_Channel);
}

void AudioSource::ResolveVelocityUpdateMode()
{
    // 0 means undecided. The choice is made once from the game object, in whichever of the two
    // update callbacks comes first, and then kept.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
}

void AudioSource::Update()
{
    ResolveVelocityUpdateMode();
    // 2 selects this callback and 1 selects FixedUpdate, so a source is updated by one of them and
    // not by both.
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioSource::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

// [SECTION] Position and analysis

float AudioSource::GetSecPosition()
{
    if (!m_Channel.IsNull())
    {
        uint32_t milliseconds = 0;
        m_Channel.GetPosition(&milliseconds, AudioKit::TimeUnit::kMilliseconds);
        return static_cast<float>(milliseconds) / 1000.0f;
    }
    AudioClip* clip = GetAudioClip();
    // Without a channel the stored start position is converted: 22050 samples at 44100 Hz read as
    // 0.5 seconds. A rate of 0 is ruled out before the division.
    if (clip != nullptr && clip->GetFrequency() != 0)
        return static_cast<float>(m_StartPosition) / static_cast<float>(clip->GetFrequency());
    return 0.0f;
}

void AudioSource::SetSecPosition(float seconds)
{
    if (!m_Channel.IsNull())
    {
        // Seeks the live channel and leaves m_StartPosition alone, so a later restart does not
        // begin at this point.
        m_Channel.SetPosition(ToKitPosition(static_cast<double>(seconds) * 1000.0), AudioKit::TimeUnit::kMilliseconds);
        return;
    }
    AudioClip* clip = GetAudioClip();
    // Stored in samples because Play hands it over as PCM: 0.5 seconds of a 44100 Hz clip is
    // 22050. Without a clip there is no rate to convert with, and the start becomes 0.
    m_StartPosition =
        clip != nullptr ? ToKitPosition(static_cast<double>(seconds) * static_cast<double>(clip->GetFrequency())) : 0;
}

uint32_t AudioSource::GetSamplePosition()
{
    uint32_t samples = m_StartPosition;
    if (!m_Channel.IsNull())
        m_Channel.GetPosition(&samples, AudioKit::TimeUnit::kPCM);
    return samples;
}

void AudioSource::SetSamplePosition(uint32_t samples)
{
    // As with seconds, a live channel is moved without changing where the next Play starts.
    if (!m_Channel.IsNull())
        m_Channel.SetPosition(samples, AudioKit::TimeUnit::kPCM);
    else
        m_StartPosition = samples;
}

void AudioSource::GetSpectrumData(float* out, int32_t count, int32_t channel, int32_t window)
{
    // Without a channel the buffer is not touched, so it keeps whatever the caller had in it.
    // GetOutputData behaves the same way.
    if (!m_Channel.IsNull())
        m_Channel.GetSpectrum(out, count, channel, window);
}

void AudioSource::GetOutputData(float* out, int32_t count, int32_t channel)
{
    if (!m_Channel.IsNull())
        m_Channel.GetWaveData(out, count, channel);
}
