#pragma once
// AnimationState: one clip playing on an animation component: its unwrapped and wrapped time, speed, weight,
// layer, wrap and blend modes, fades, and the transforms it may drive.
//
// The component owns its states and keeps them sorted with CompareAnimationStateOrder, highest layer first.
// Each frame it advances every enabled state (Update): the time moves by speed times the frame's step and is
// wrapped into the clip's range by the wrap mode, then the current fade moves the weight. For each curve the
// component binds, a state records the curve of its clip that drives it, or null; a queued clone shares the
// array of the state it was cloned from.

#include "Runtime/Animation/AnimationCurve.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Animation;
class AnimationClip;
class Transform;

/// How a state mixes in; only Blend states take part in the normalised blend.
enum class AnimationBlendMode : int32_t
{
    Blend = 0,
    Additive = 1,
};

/// The time mapped into [start, end] by a wrap mode; only times before start or from end on change. Loop
/// repeats, ping-pong bounces, once and clamp-forever hold an end; default and unknown modes leave the time.
/// A range without length gives its start, never a division by zero.
float WrapTime(float time, float start, float end, int32_t wrapMode);

class AnimationState
{
public:
    enum Flags : uint8_t
    {
        kFading = 1,
        kEnabled = 2,
        kStopWhenFaded = 4,
        kDestroyWhenStopped = 8,
        kOwnsCurves = 16,
        kAutoFade = 32,
        kDestroyNow = 64,
        kHasEvents = 128,
    };
    /// Where the event search stands (bits 1 and 2 of the event flags).
    enum EventCursor : uint8_t
    {
        kCursorValid = 0,
        kCursorSearchAgain = 2,
        kCursorExhausted = 4,
        kCursorHeldAtEvent = 6,
    };
    /// What the component must redo before the next sample.
    enum ChangeFlags : int32_t
    {
        kRebindCurves = 1,
        kRebuildActiveStates = 2,
    };

    AnimationState() = default;
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    /// Sets the state up to play the clip from time 0 with weight 0, linked into the clip's list of states.
    void Init(const std::string& name, AnimationClip* clip, double now, int32_t wrapMode, bool isClone);

    /// Advances by the time since the last update; true when a fade stopped the state in this update. With an
    /// owner, the events the time passed fire on the owner's scripts; a handler may delete the state, which
    /// Update then notices and returns false without touching it again.
    bool Update(double now, Animation* owner = nullptr);
    /// Fires the events from the cursor up to x in one direction; cycleStart and rangeStart map an event back to
    /// the unwrapped time (subtracted on a reverse ping-pong leg). False when a handler redirected playback or
    /// deleted the state.
    bool FireEvents(float x, bool forward, double cycleStart, float rangeStart, bool reverseLeg, Animation& owner);

    /// The unwrapped time; the wrapped time follows, and events are searched again.
    void SetTime(double time);
    double GetTime() const { return m_Time; }
    /// The time at which curves are sampled.
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    void SetWrapMode(int32_t wrapMode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    /// Enabling a disabled state restarts its clock at the time manager's current time, so a pause adds no time.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    /// Disables the state at time 0 and ends its fade; a queued clone is marked to be destroyed.
    void Stop();

    /// Moves the weight towards the target over length seconds (a length of 0.001 or less: 1/1000 s per unit).
    void Fade(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetFadeTarget() const { return m_FadeTarget; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    float GetStopTime() const { return m_StopTime; }
    float GetSavedWrappedTime() const { return m_SavedWrappedTime; }

    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer) { m_Layer = layer; }
    /// The layer as scripts set it: the component sorts its states again before the next sample.
    void SetLayerAndResort(int32_t layer)
    {
        m_Layer = layer;
        m_ChangeFlags |= kRebuildActiveStates;
    }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationBlendMode GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(AnimationBlendMode mode) { m_BlendMode = mode; }
    uint8_t GetFlags() const { return m_Flags; }
    void SetFlag(Flags flag, bool on) { m_Flags = on ? uint8_t(m_Flags | flag) : uint8_t(m_Flags & ~flag); }
    EventCursor GetEventCursor() const { return static_cast<EventCursor>(m_EventFlags & 6); }
    void SetEventCursor(EventCursor cursor) { m_EventFlags = uint8_t((m_EventFlags & ~6) | cursor); }
    bool IsClone() const { return (m_EventFlags & 1) != 0; }
    int32_t GetEventIndex() const { return m_EventIndex; }
    void SetEventIndex(int32_t index) { m_EventIndex = index; }

    /// Collected and cleared by the component.
    int32_t GetChangeFlags() const { return m_ChangeFlags; }
    void ClearChangeFlags() { m_ChangeFlags = 0; }

    AnimationClip* GetClip() const { return m_Clip; }
    /// Stands the state over a clip it does not link to, with the range (0, length): for code that only blends
    /// states and never changes their clips.
    void SetClip(AnimationClip* clip, float length)
    {
        m_Clip = clip;
        m_RangeStart = 0.0f;
        m_RangeEnd = length;
    }
    std::pair<float, float> GetRange() const { return {m_RangeStart, m_RangeEnd}; }
    /// The length as scripts see it: the end of the clip's range.
    float GetClipLength() const { return m_RangeEnd; }
    /// Speed in clip lengths per second.
    float GetNormalizedSpeed() const { return m_Speed / m_RangeEnd; }
    /// Time in clip lengths.
    float GetNormalizedTime() const { return static_cast<float>(m_Time / static_cast<double>(m_RangeEnd)); }

    /// Lets the state drive the transform, and with recursive its descendants too; a transform already added
    /// keeps how it was added.
    void AddMixingTransform(Transform& transform, bool recursive);
    /// Takes back a transform given to AddMixingTransform; logs when it was not.
    void RemoveMixingTransform(Transform& transform);
    /// True when the state may drive the transform: always while no transform was added.
    bool ShouldMixTransform(Transform& transform) const;
    const std::map<int32_t, bool>& GetMixingTransforms() const { return m_MixingTransforms; }

    /// The clip's curve that drives the component's curve curveIndex; null when the clip leaves it alone.
    const void* GetCurve(size_t curveIndex) const
    {
        const std::vector<const void*>& curves = Curves();
        return curveIndex < curves.size() ? curves[curveIndex] : nullptr;
    }
    bool DrivesCurve(size_t curveIndex) const { return GetCurve(curveIndex) != nullptr; }
    /// Gives the state an array of its own.
    void SetCurves(std::vector<const void*> curves);
    /// Shares the other state's array (queued clones), which must outlive this state's use of it.
    void CopyCurvesFrom(const AnimationState& other);

    /// Every state of the clip takes its new range and event flag and asks for new bindings.
    static void OnClipChanged(AnimationClip& clip, const std::vector<AnimationState*>& states);
    /// The clip is going away: its states drop it.
    static void OnClipDestroyed(const std::vector<AnimationState*>& states);

    /// The slot of the state's one managed handle (FenraEngine.AnimationState); the handle is told when the state
    /// dies, so that scripts holding it get a null-reference error instead of a dangling record.
    uint32_t& GetManagedHandleSlot() { return m_ManagedHandle; }

    /// Set by the owner around calls that may delete the state (event handlers): the state sets it when it dies.
    void SetDeletionWatch(bool* deleted) { m_DeletionWatch = deleted; }

    /// Sets the speed and synced speed without the stop-time and event bookkeeping of SetSpeed.
    void SetSpeedDirect(float speed)
    {
        m_Speed = speed;
        m_SyncedSpeed = speed;
    }
    /// Swaps the wrapped time and weight for those saved when the state stopped, and back: the last pose of a
    /// stopped state is sampled once more.
    void SwapSavedPose()
    {
        std::swap(m_WrappedTime, m_SavedWrappedTime);
        std::swap(m_Weight, m_SavedWeight);
    }

private:
    void FireEventsForStep(float candidate, float wrapped, float step, double oldTime, Animation& owner, bool& deleted);
    const std::vector<const void*>& Curves() const { return m_SharedCurves != nullptr ? *m_SharedCurves : m_Curves; }
    void RecomputeStopTime();
    void ReleaseClip();

    std::vector<const void*> m_Curves;
    const std::vector<const void*>* m_SharedCurves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint8_t m_Flags = 0;
    uint8_t m_EventFlags = kCursorSearchAgain;
    int32_t m_EventIndex = -1;
    int32_t m_ChangeFlags = kRebindCurves | kRebuildActiveStates;
    int32_t m_WrapMode = 0;
    AnimationBlendMode m_BlendMode = AnimationBlendMode::Blend;
    float m_FadeSpeed = 0.0f;
    float m_SavedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_RangeStart = 0.0f;
    float m_RangeEnd = 0.0f;
    AnimationClip* m_Clip = nullptr;
    /// Whether the state is in its clip's list (SetClip stands over a clip without joining it).
    bool m_Linked = false;
    bool* m_DeletionWatch = nullptr;
    uint32_t m_ManagedHandle = 0;
    /// The wrapped time before the update in progress, where a search for the next event starts.
    float m_EventSearchFrom = 0.0f;
    std::string m_Name;
    std::string m_ParentName;
    std::map<int32_t, bool> m_MixingTransforms;
};
