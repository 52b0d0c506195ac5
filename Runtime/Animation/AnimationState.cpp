/*
 * Plays one clip for an Animation: it turns global time into clip time, fires events on the way
 * and moves the blend weight through fades. Init comes first, because wrapping and the stop time
 * depend on the range it reads from the clip. Update then advances the unwrapped time, wraps it,
 * fires events, and starts or continues a fade that may end in Stop. State and clip know each
 * other: Init links them, ReleaseClip unlinks them, and the two OnClip functions carry changes
 * back from the clip. Work for new curve bindings is only requested, through m_ChangeFlags.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Stops at the end as kOnce does, but WrapTime returns its time unchanged even outside the
    // range.
    constexpr int32_t kDefault = 0;
    constexpr int32_t kOnce = 1;
    constexpr int32_t kLoop = 2;
    constexpr int32_t kPingPong = 4;
    constexpr int32_t kClampForever = 8;

    int Sign(float value)
    {
        return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
    }

    /// The time since the start repeated over the range, in double so that long play times keep their fraction.
    float RepeatInRange(double time, float start, float end)
    {
        // With range 1 to 3 and time 6.5, t is 5.5, two whole lengths are removed and the result
        // is 2.5. Because floor rounds down, time 0.5 before the start also lands on 2.5.
        const double length = static_cast<double>(end) - static_cast<double>(start);
        if (!(length > 0.0))
            return start;
        const double t = time - static_cast<double>(start);
        return static_cast<float>(static_cast<double>(start) + (t - std::floor(t / length) * length));
    }

    float PingPongInRange(float time, float start, float end)
    {
        const float length = end - start;
        // Written as a negation so that a NaN length also returns the start.
        if (!(length > 0.0f))
            return start;
        return start + PingPong(time - start, length);
    }
} // namespace

float WrapTime(float time, float start, float end, int32_t wrapMode)
{
    // The end counts as outside: at exactly the end kLoop goes back to the start, while kOnce and
    // kClampForever return the end.
    if (!(time < start || time >= end))
        return time;
    switch (wrapMode)
    {
        case kLoop:
            return end - start > 0.0f ? start + Repeat(time - start, end - start) : start;
        case kOnce:
        case kClampForever:
            return time >= end ? end : start;
        case kPingPong:
            return PingPongInRange(time, start, end);
        default:
            return time;
    }
}

AnimationState::~AnimationState()
{
    // Tells an Update still running on this state that the object is gone.
    if (m_DeletionWatch != nullptr)
        *m_DeletionWatch = true;
    if (m_ManagedHandle != 0 && GetAnimationEventServices().releaseStateHandle != nullptr)
        GetAnimationEventServices().releaseStateHandle(m_ManagedHandle);
    ReleaseClip();
    m_MixingTransforms.clear();
}

// Unlinks only while m_Linked is set. OnClipDestroyed clears it, so a clip that is going away is
// not called from here.
void AnimationState::ReleaseClip()
{
    if (m_Clip != nullptr && m_Linked)
        m_Clip->UnlinkState(this);
    m_Clip = nullptr;
    m_Linked = false;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double now, int32_t wrapMode, bool isClone)
{
    // Must run before m_Clip is replaced, or the old clip would keep a link to this state.
    ReleaseClip();
    m_EventFlags = uint8_t(isClone ? 1 : 0);
    m_Clip = clip;
    const bool hasEvents = clip != nullptr && !clip->GetEvents().empty();
    if (clip != nullptr)
    {
        clip->LinkState(this);
        m_Linked = true;
        const std::pair<float, float> range = clip->GetRange();
        m_RangeStart = range.first;
        m_RangeEnd = range.second;
    }
    m_Name = name;
    m_EventIndex = -1;
    m_BlendMode = AnimationBlendMode::Blend;
    SetEventCursor(kCursorSearchAgain);
    m_Layer = 0;
    m_Time = 0.0;
    m_Weight = 0.0f;
    m_LastGlobalTime = now;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_Speed = 1.0f;
    m_SyncedSpeed = 1.0f;
    // Everything but curve ownership is dropped, so a state initialised again is disabled and not
    // fading.
    m_Flags = uint8_t(m_Flags & kOwnsCurves);
    SetFlag(kHasEvents, hasEvents);
    // Needs the range and speed set above, since it works out the wrapped time and the stop time
    // from them.
    SetWrapMode(wrapMode);
    SetTime(0.0);
    m_ChangeFlags = kRebindCurves | kRebuildActiveStates;
}

void AnimationState::SetTime(double time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(static_cast<float>(time), m_RangeStart, m_RangeEnd, m_WrapMode);
    // After a jump the stored event index no longer fits the time, so the next step has to search
    // for it.
    SetEventCursor(kCursorSearchAgain);
}

// For range 0 to 2 the stop time is 2 playing forwards and 0 playing backwards; speed 0 counts as
// forwards. Modes that never end get an infinity, which keeps Update's end test from passing.
void AnimationState::RecomputeStopTime()
{
    const bool forward = !(m_Speed < 0.0f);
    if (m_WrapMode != kDefault && m_WrapMode != kOnce)
        m_StopTime = forward ? kInfinity : -kInfinity;
    else
        m_StopTime = forward ? m_RangeEnd : m_RangeStart;
}

void AnimationState::SetSpeed(float speed)
{
    if (GetEventCursor() != kCursorHeldAtEvent)
    {
        if (Sign(m_Speed) != Sign(speed))
            SetEventCursor(kCursorSearchAgain);
    }
    else if (speed != 0.0f)
    {
        // The cursor rests on an event, so it moves on to the neighbour in the direction of play.
        // A speed of 0 leaves it held.
        int direction = Sign(speed);
        if (m_WrapMode == kPingPong)
        {
            const double length = static_cast<double>(m_RangeEnd) - m_RangeStart;
            const double pass = length > 0.0 ? std::floor((m_Time - m_RangeStart) / length) : 0.0;
            // Odd passes of a ping-pong run backwards. With range 0 to 2 and time 3 the pass is 1,
            // so a positive speed moves to the previous event. The absolute value is needed
            // because fmod keeps the sign of a negative pass.
            if (std::fmod(std::fabs(pass), 2.0) == 1.0)
                direction = -direction;
        }
        SetEventCursor(kCursorValid);
        m_EventIndex += direction > 0 ? 1 : -1;
    }
    m_Speed = speed;
    m_SyncedSpeed = speed;
    RecomputeStopTime();
}

void AnimationState::SetWrapMode(int32_t wrapMode)
{
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapTime(static_cast<float>(m_Time), m_RangeStart, m_RangeEnd, m_WrapMode);
    RecomputeStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    if (enabled && !GetEnabled())
    {
        // Restarts the clock, or the first Update would step over all the time spent disabled. A
        // state that is already enabled keeps its clock, so no time is lost.
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastGlobalTime = time->GetCurTime();
    }
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // Has to be tested before kEnabled is cleared: only a state that was playing gets marked for
    // destruction.
    if (GetEnabled() && (m_Flags & kDestroyWhenStopped) != 0)
        SetFlag(kDestroyNow, true);
    SetFlag(kEnabled, false);
    SetTime(0.0);
    SetFlag(kFading, false);
    SetFlag(kStopWhenFaded, false);
}

void AnimationState::Fade(float target, float length, bool stopWhenFaded)
{
    // Weight change per second: from 1 to 0 over 0.5 seconds is -2. Lengths up to 0.001 are
    // treated as a thousandth of a second.
    float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 1000.0f;
    // A second fade to the same target never slows the one under way.
    if (IsFading() && std::fabs(m_FadeTarget - target) < 0.0001f && std::fabs(m_FadeSpeed) > std::fabs(speed))
        speed = m_FadeSpeed;
    // A weight already at its target would give speed 0, and Update would never see the target
    // passed. The high speed lets the fade end, so a requested stop still happens.
    if (std::fabs(speed) < 0.0001f)
        speed = 1000.0f;
    m_FadeSpeed = speed;
    m_FadeTarget = target;
    SetFlag(kFading, true);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kAutoFade, false);
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    // Without this a running fade would go on changing the weight at the next Update.
    SetFlag(kFading, false);
    SetFlag(kAutoFade, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

// Returns true only when a finished fade has stopped the state. False is also the answer when an
// event handler deleted the state, so it does not promise that the object still exists.
bool AnimationState::Update(double now, Animation* owner)
{
    const float dt = static_cast<float>(now - m_LastGlobalTime);
    m_LastGlobalTime = now;
    const float oldWrapped = m_WrappedTime;

    const float step = m_SyncedSpeed * dt;
    if (step != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += step;
        float wrapped = oldWrapped + step;
        switch (m_WrapMode)
        {
            // Adds the step while inside the range and recomputes from m_Time only on leaving it.
            // With range 0 to 1, 0.9 plus 0.2 wraps to 0.1.
            case kLoop:
                if (wrapped >= m_RangeEnd || wrapped < m_RangeStart)
                    wrapped = RepeatInRange(m_Time, m_RangeStart, m_RangeEnd);
                break;
            case kOnce:
            case kClampForever:
                // The max keeps the upper bound from falling below the lower one, for which
                // std::clamp is undefined.
                wrapped = static_cast<float>(std::clamp(m_Time, static_cast<double>(m_RangeStart),
                                                        static_cast<double>(std::max(m_RangeStart, m_RangeEnd))));
                break;
            case kDefault:
                break;
            case kPingPong:
                wrapped = PingPongInRange(static_cast<float>(m_Time), m_RangeStart, m_RangeEnd);
                break;
            default:
                FENRA_ERROR("Unknown wrapMode");
                wrapped = oldWrapped;
                break;
        }
        if (owner != nullptr && (m_Flags & kHasEvents) != 0 && m_Clip != nullptr)
        {
            // A handler may delete this state, so the flag lives on the stack and outlasts the
            // object. If the handler updates the same state again, the inner call passes a
            // deletion on to the outer watch.
            bool deleted = false;
            bool* outerWatch = m_DeletionWatch;
            m_DeletionWatch = &deleted;
            FireEventsForStep(oldWrapped + step, wrapped, step, oldTime, *owner, deleted);
            if (deleted)
            {
                if (outerWatch != nullptr)
                    *outerWatch = true;
                // No member may be touched from here on.
                return false;
            }
            m_DeletionWatch = outerWatch;
        }
        // A handler that set the time wins over the step.
        if (m_WrappedTime == oldWrapped)
            m_WrappedTime = wrapped;
    }

    const bool stopsAtEnd = m_WrapMode == kDefault || m_WrapMode == kOnce;
    if ((m_Flags & kAutoFade) == 0 && stopsAtEnd)
    {
        const bool forward = !(m_Speed < 0.0f);
        // With a range end of 2 and a fade-out of 0.5, the fade starts once the time passes 1.5.
        // Playing backwards mirrors this at the range start.
        if ((forward && m_Time > m_StopTime - m_FadeOutLength) || (!forward && m_Time < m_StopTime + m_FadeOutLength))
        {
            // Reaching the end stops the state once the fade-out is over, however it was started.
            Fade(0.0f, m_FadeOutLength, true);
            // Set after Fade, which clears it. It keeps later updates from starting the same fade
            // again.
            SetFlag(kAutoFade, true);
        }
    }
    if (!IsFading())
        return false;

    // Uses elapsed time, not the playback step, so a state with speed 0 still fades.
    m_Weight += dt * m_FadeSpeed;
    if ((m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (!(m_FadeSpeed > 0.0f) && m_Weight < m_FadeTarget))
    {
        m_Weight = m_FadeTarget;
        SetFlag(kFading, false);
        SetFlag(kAutoFade, false);
        if ((m_Flags & kStopWhenFaded) != 0)
        {
            // Saved before Stop, which rewinds the time.
            m_SavedWrappedTime = m_WrappedTime;
            m_SavedWeight = m_Weight;
            Stop();
            return true;
        }
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // Stores the instance ID instead of a pointer, so the entry never dangles when the transform
    // is destroyed.
    m_MixingTransforms.insert({transform.GetInstanceID(), recursive});
    m_ChangeFlags |= kRebindCurves;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    if (m_MixingTransforms.erase(transform.GetInstanceID()) == 0)
    {
        FENRA_ERROR_OBJECT(std::string("RemoveMixingTransform couldn't find transform '") + transform.GetName() +
                               "' in a list of mixing transforms. You can only remove transforms that have been "
                               "added through AddMixingTransform",
                           transform.GetInstanceID());
    }
    m_ChangeFlags |= kRebindCurves;
}

// An empty list lets every transform through. Otherwise the transform must be listed itself or lie
// below an entry added as recursive.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& [instanceID, recursive] : m_MixingTransforms)
    {
        if (instanceID == transform.GetInstanceID())
            return true;
        if (!recursive)
            continue;
        Object* mixed = InstanceIDToObject(instanceID);
        // The kind is checked first because static_cast would accept an object of another class.
        if (Object::IsKindOf(mixed, Transform::kClassID) && transform.IsChildOf(static_cast<Transform*>(mixed)))
            return true;
    }
    return false;
}

void AnimationState::SetCurves(std::vector<const void*> curves)
{
    m_Curves = std::move(curves);
    m_SharedCurves = nullptr;
    SetFlag(kOwnsCurves, true);
}

void AnimationState::CopyCurvesFrom(const AnimationState& other)
{
    m_Curves.clear();
    // Only points at the other state's list, so that state must outlive this use of it.
    m_SharedCurves = &other.Curves();
    SetFlag(kOwnsCurves, false);
}

// Copies the clip's new range and event flag into each state and asks for a rebind, as the bound
// curves may be outdated.
void AnimationState::OnClipChanged(AnimationClip& clip, const std::vector<AnimationState*>& states)
{
    for (AnimationState* state : states)
    {
        const std::pair<float, float> range = clip.GetRange();
        state->m_RangeStart = range.first;
        state->m_RangeEnd = range.second;
        state->SetFlag(kHasEvents, !clip.GetEvents().empty());
        state->m_ChangeFlags |= kRebindCurves;
    }
}

void AnimationState::OnClipDestroyed(const std::vector<AnimationState*>& states)
{
    for (AnimationState* state : states)
    {
        // The states live on without a clip. Clearing both the pointer and the link keeps their
        // destructors from reaching for it.
        state->m_Clip = nullptr;
        state->m_Linked = false;
        state->SetFlag(kHasEvents, false);
        state->m_ChangeFlags |= kRebindCurves;
    }
}
