#pragma once
// AudioSource: plays audio clips. It owns one main channel for its clip and any number of one-shot channels for
// clips fired and forgotten; both reach the kit's mix through two groups of its own, a dry one without effects and
// a wet one that carries the effect units of the audio filters on its game object. Every frame it places its
// channels at its transform and drives pan level and spread from its distance to the first listener through
// curves; the kit asks it for its distance roll-off. A play may start after a delay in output samples, which the
// audio manager arms on the mixer clock at its next update.
//
// Everything runs on the main thread except RolloffCallback, which the mixer calls under the kit lock: it reads a
// copy of the roll-off settings that its own mutex guards.

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <mutex>
#include <vector>

class AudioClip;

class AudioSource : public AudioBehaviour
{
    FENRA_OBJECT(AudioSource, AudioBehaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// Roll-off modes: inverse distance, linear, the custom curve.
    static constexpr int32_t kRolloffLogarithmic = 0;
    static constexpr int32_t kRolloffLinear = 1;
    static constexpr int32_t kRolloffCustom = 2;

    AudioSource(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Stops, releases the groups and leaves the manager's lists.
    ~AudioSource() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_AudioClip, "m_audioClip", 2);
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 2048);
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Transfer(m_Mute, "Mute");
        transfer.Align();
        transfer.Transfer(m_Priority, "Priority");
        transfer.Transfer(m_DopplerLevel, "DopplerLevel");
        transfer.Transfer(m_MinDistance, "MinDistance");
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(m_Pan, "Pan2D");
        transfer.Transfer(m_RolloffMode, "rolloffMode");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Align();
        transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
        transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    }

    void Reset() override;
    /// The table's clamps; an empty pan-level or spread curve becomes the constant 1, a one-key one is clamped.
    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;
    /// Any deactivation but that of a loading scene stops the source.
    void Deactivate(DeactivateMode mode) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // [SECTION] Playback

    /// Starts the clip after `delay` output samples, or resumes a paused source at once.
    void Play(uint64_t delay = 0);
    /// Fires the clip on a channel of its own at the source's volume times `volumeScale`.
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void Stop();
    void Pause();
    bool IsPlaying();
    /// Releases channels, the filters' effect units and the groups (the kit is closing).
    void Cleanup();

    AudioClip* GetAudioClip() const;
    /// A different clip stops the source first.
    void SetAudioClip(AudioClip* clip);

    // [SECTION] Settings: stored, then given to the main channel and every one-shot

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    int32_t GetPriority() const { return m_Priority; }
    void SetPriority(int32_t priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPan() const { return m_Pan; }
    void SetPan(float pan);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    int32_t GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int32_t mode);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    /// The pan-level curve's first key (the curve is constant when scripts set it).
    float GetPanLevel() const;
    /// The pan-level curve becomes constant at the value clamped to 0..1.
    void SetPanLevel(float level);
    /// Degrees: the spread curve's first key times 360.
    float GetSpread() const;
    void SetSpread(float degrees);
    /// The cone the channels sound into (the kit's, about world +z): degrees and a volume; 360, 360 and 1 is
    /// none. A value the kit refuses leaves the cone as it was.
    float GetConeInsideAngle() const { return m_ConeInsideAngle; }
    void SetConeInsideAngle(float degrees);
    float GetConeOutsideAngle() const { return m_ConeOutsideAngle; }
    void SetConeOutsideAngle(float degrees);
    float GetConeOutsideVolume() const { return m_ConeOutsideVolume; }
    void SetConeOutsideVolume(float volume);
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int32_t mode) { m_VelocityUpdateMode = mode; }

    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    /// After the roll-off curve was edited in place: the roll-off function sees the new keys.
    void RolloffCurveChanged();
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }

    // [SECTION] Position and analysis

    float GetSecPosition();
    void SetSecPosition(float seconds);
    uint32_t GetSamplePosition();
    void SetSamplePosition(uint32_t samples);
    void GetSpectrumData(float* out, int32_t count, int32_t channel, int32_t window);
    void GetOutputData(float* out, int32_t count, int32_t channel);

    const AudioKit::Channel& GetMainChannel() const { return m_Channel; }
    bool GetPauseFlag() const { return m_Paused; }
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    const AudioKit::ChannelGroup& GetDryGroup() const { return m_DryGroup; }
    const AudioKit::ChannelGroup& GetWetGroup() const { return m_WetGroup; }

    /// Puts the effect units of the game object's filters into the wet group (also on "OnDidAddComponent").
    void ApplyFilters();
    /// The cutoff of a low-pass filter beside the source from its distance curve, when that has keys.
    void ApplyDistanceLowPass(float distance);

    /// The kit's roll-off function: the volume at a distance for the channel's source.
    static float RolloffCallback(AudioKit::Channel channel, float distance);
    /// A curve of one key at time 0.
    static void SetConstantCurve(AnimationCurve& curve, float value);
    /// Class set-up: registers the "OnDidAddComponent" handler.
    static void InitializeAudioSourceClass();

private:
    struct OneShot
    {
        AudioKit::Channel channel;
        AudioClip* clip = nullptr;
        float volumeScale = 1.0f;
        AudioSource* source = nullptr;
    };

    /// What the roll-off function reads on the mixer thread.
    struct RolloffSettings
    {
        float minDistance = 1.0f;
        float maxDistance = 500.0f;
        int32_t mode = kRolloffLogarithmic;
        AnimationCurve curve;
    };

    bool SetupGroups(AudioKit::Channel& channel);
    void ApplyParameters();
    bool UpdateChannel3D(AudioKit::Channel& channel);
    void DoUpdate();
    void StopOneShots();
    void ReleaseGroups();
    void PublishRolloffSettings();
    void ApplyMinMaxDistance();
    /// The triple to the main and one-shot channels; the main channel's (when there is one) is kept.
    void ApplyCone(float insideAngle, float outsideAngle, float outsideVolume);
    Vector3f GetWorldPosition() const;
    float CurveAtListener(AnimationCurve& curve, float distance);
    static void PlayOnAwakeCall(Object* object, void* userData);
    void ResolveVelocityUpdateMode();

    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan = 0.0f;
    int32_t m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;

    AudioKit::Channel m_Channel;
    std::vector<OneShot*> m_OneShots;
    AudioKit::ChannelGroup m_DryGroup;
    AudioKit::ChannelGroup m_WetGroup;
    bool m_IgnoreListenerVolume = false;
    ListNode<AudioSource> m_Node;
    AudioScheduleNode m_ScheduleNode;
    bool m_Paused = true;
    uint32_t m_StartPosition = 0;
    int32_t m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);

    mutable std::mutex m_RolloffMutex;
    RolloffSettings m_Rolloff;
};

/// How the sources' and listeners' game objects give their filters' effect units: the filter components' own
/// units unless a test installs a stand-in (null puts the filters' own back).
using AudioFilterDSPFunction = AudioKit::DSP (*)(Fenra::Component& filter);
void SetAudioFilterDSPFunction(AudioFilterDSPFunction function);
AudioFilterDSPFunction GetAudioFilterDSPFunction();
