// The events a state's playback passes: which fire in one update, in which order, and how a handler that moves
// the state (a new time, a new direction, a stop) cuts the rest short.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/Animation/AnimationState.h"

#include <cmath>

namespace
{
    constexpr int32_t kOnce = 1;
    constexpr int32_t kLoop = 2;
    constexpr int32_t kPingPong = 4;
    constexpr int32_t kClampForever = 8;

    int Sign(float value)
    {
        return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
    }

    /// The next event after the time in the direction of play: -1 or the count when there is none.
    int32_t IndexPast(const AnimationClip::Events& events, float time, bool forward)
    {
        const int32_t count = static_cast<int32_t>(events.size());
        if (forward)
        {
            int32_t i = 0;
            while (i < count && events[size_t(i)].time <= time)
                ++i;
            return i;
        }
        int32_t i = count - 1;
        while (i >= 0 && events[size_t(i)].time >= time)
            --i;
        return i;
    }
} // namespace

bool AnimationState::FireEvents(float x, bool forward, double cycleStart, float rangeStart, bool reverseLeg,
                                Animation& owner)
{
    if (m_Clip == nullptr)
        return true;
    const int32_t step = forward ? 1 : -1;
    if (GetEventCursor() == kCursorSearchAgain)
    {
        // From where the state stood before this update: the first event at or after it going forward, the last
        // at or before it going backward.
        const AnimationClip::Events& events = m_Clip->GetEvents();
        const int32_t count = static_cast<int32_t>(events.size());
        int32_t index = -1;
        if (forward)
        {
            for (int32_t i = 0; i < count && index < 0; ++i)
                if (events[size_t(i)].time >= m_EventSearchFrom)
                    index = i;
        }
        else
        {
            for (int32_t i = count - 1; i >= 0 && index < 0; --i)
                if (events[size_t(i)].time <= m_EventSearchFrom)
                    index = i;
        }
        if (index < 0)
        {
            SetEventCursor(kCursorExhausted);
            return true;
        }
        m_EventIndex = index;
        SetEventCursor(kCursorValid);
    }
    if (GetEventCursor() != kCursorValid)
        return true;

    bool deleted = false;
    bool* outerWatch = m_DeletionWatch;
    m_DeletionWatch = &deleted;
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < static_cast<int32_t>(m_Clip->GetEvents().size()))
    {
        // The handler sees a copy: it may add events to the clip (moving its records) or remove the clip.
        AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        if (forward ? x < event.time : event.time < x)
            break;
        const int speedSign = Sign(m_SyncedSpeed);
        const float wrappedBefore = m_WrappedTime;
        const size_t countBefore = m_Clip->GetEvents().size();
        FireAnimationEvent(event, *this, owner);
        if (deleted)
        {
            if (outerWatch != nullptr)
                *outerWatch = true;
            return false;
        }
        if (GetEventCursor() == kCursorValid)
        {
            // A handler that added events to the clip moved the one just fired: go on after its time.
            if (m_Clip != nullptr && m_Clip->GetEvents().size() != countBefore)
                m_EventIndex = IndexPast(m_Clip->GetEvents(), event.time, forward);
            else
                m_EventIndex += step;
            continue;
        }
        m_DeletionWatch = outerWatch;
        if (GetEventCursor() != kCursorSearchAgain || Sign(m_SyncedSpeed) == speedSign ||
            m_WrappedTime != wrappedBefore)
            return false;
        // The handler turned or halted playback without moving it: the state stands exactly at the event.
        m_WrappedTime = event.time;
        const double offset = static_cast<double>(event.time) - rangeStart;
        m_Time = reverseLeg ? cycleStart - offset : cycleStart + offset;
        if (m_SyncedSpeed == 0.0f)
            SetEventCursor(kCursorHeldAtEvent);
        else
        {
            m_EventIndex -= step;
            SetEventCursor(kCursorValid);
        }
        return false;
    }
    m_DeletionWatch = outerWatch;
    return true;
}

void AnimationState::FireEventsForStep(float candidate, float wrapped, float step, double oldTime, Animation& owner,
                                       bool& deleted)
{
    m_EventSearchFrom = m_WrappedTime;
    const float start = m_RangeStart;
    const float end = m_RangeEnd;
    const double length = static_cast<double>(end) - start;
    const bool forward = step > 0.0f;
    const int32_t lastEvent = static_cast<int32_t>(m_Clip->GetEvents().size()) - 1;

    switch (m_WrapMode)
    {
        case kLoop:
        {
            const double newCycle = m_Time - (static_cast<double>(wrapped) - start);
            if (candidate >= end)
            {
                if (!FireEvents(end, true, newCycle - length, start, false, owner) || deleted)
                    return;
                m_EventIndex = 0;
                SetEventCursor(kCursorValid);
                FireEvents(wrapped, true, newCycle, start, false, owner);
            }
            else if (candidate < start)
            {
                if (!FireEvents(start, false, newCycle + length, start, false, owner) || deleted)
                    return;
                m_EventIndex = lastEvent;
                SetEventCursor(kCursorValid);
                FireEvents(wrapped, false, newCycle, start, false, owner);
            }
            else
                FireEvents(wrapped, forward, newCycle, start, false, owner);
            return;
        }
        case kOnce:
        case kClampForever:
            FireEvents(static_cast<float>(m_Time), forward, start, start, false, owner);
            return;
        case kPingPong:
        {
            // A range without length has one leg only.
            const double legBefore = length > 0.0 ? std::floor((oldTime - start) / length) : 0.0;
            const double legAfter = length > 0.0 ? std::floor((m_Time - start) / length) : 0.0;
            const bool oddAfter = std::fmod(std::fabs(legAfter), 2.0) == 1.0;
            const bool wrappedForward = forward != oddAfter;
            if (legBefore == legAfter)
            {
                const double legStart = start + legAfter * length;
                const double cycle = oddAfter ? legStart + length : legStart;
                FireEvents(wrapped, wrappedForward, cycle, start, oddAfter, owner);
                return;
            }
            // The time where the two legs meet; each leg maps wrapped times onto the unwrapped ones from it.
            const double turn = start + std::max(legBefore, legAfter) * length;
            const AnimationClip::Events& events = m_Clip->GetEvents();
            if (wrappedForward)
            {
                if (!FireEvents(start, false, turn, start, true, owner) || deleted)
                    return;
                m_EventIndex = !events.empty() && events.front().time == start ? 1 : 0;
                SetEventCursor(kCursorValid);
                FireEvents(wrapped, true, forward ? turn : turn - length, start, false, owner);
            }
            else
            {
                if (!FireEvents(end, true, turn - length, start, false, owner) || deleted)
                    return;
                m_EventIndex = !events.empty() && events.back().time == end ? lastEvent - 1 : lastEvent;
                SetEventCursor(kCursorValid);
                FireEvents(wrapped, false, forward ? turn + length : turn, start, true, owner);
            }
            return;
        }
        default:
            FireEvents(candidate, forward, start, start, false, owner);
            return;
    }
}
