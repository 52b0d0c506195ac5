/*
 * Turns touch events into per-frame snapshots in a fixed slot table. UpdateTouches frees slots
 * that ended earlier, merges each event into its touch's slot and stamps that slot with the frame
 * counter. AdvanceTouchFrame restamps live slots that had no event, then raises the counter; a
 * slot is visible while its stamp is one behind, so the raise publishes the whole interval at
 * once. The mouse is derived after that. InitializeTouchInput must run first, since the merging
 * relies on a counter above the reset stamp of 0.
 */
#include "Runtime/Input/TouchInput.h"

#include "Runtime/Input/DeviceMotion.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <array>

namespace
{
    // Scripts match the stale-touch entry by this source.
    constexpr const char* kLogSource = "PlatformDependent/iPhonePlayer/iPhoneInputImpl";

    struct TouchSlot
    {
        Touch touch;
        bool holdsTouch = false;
        uint64_t identity = 0;
        uint32_t frameStamp = 0;
        float timestamp = 0.0f;
        /// Began stays visible for a frame; an end arriving in that frame waits here (Ended or Canceled).
        bool hasDeferredEnd = false;
        TouchPhase deferredEnd = TouchPhase::Ended;
    };

    struct MouseEmulation
    {
        int32_t lastActiveCount = 0;
        Vector2f lastAverage;
    };

    std::array<TouchSlot, kTouchSlotCount> s_Slots;
    uint32_t s_FrameCounter = 0;
    float s_ContentScale = 1.0f;
    bool s_MultiTouchEnabled = true;
    MouseEmulation s_Mouse;
    TouchMouseListener s_MouseListener = nullptr;

    bool IsOver(TouchPhase phase)
    {
        return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    }

    bool IsActive(const TouchSlot& slot)
    {
        return slot.holdsTouch && !IsOver(slot.touch.phase);
    }

    bool IsVisible(const TouchSlot& slot)
    {
        // A slot stamped 5 shows while the counter is 6. After a reset, stamp 0 also fits counter
        // 1, so holdsTouch is what hides free slots.
        return slot.holdsTouch && slot.frameStamp + 1 == s_FrameCounter;
    }

    float ScreenHeight()
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    }

    Vector2f ConvertTouchPosition(const Vector2f& location)
    {
        return Vector2f(location.x * s_ContentScale, ScreenHeight() - location.y * s_ContentScale);
    }

    TouchSlot* FindSlotFor(const PlatformTouch& touch)
    {
        for (TouchSlot& slot : s_Slots)
        {
            // An ended touch no longer matches, even if its end is only deferred, so a new touch
            // that reuses the identity within the frame gets a slot of its own and leaves the
            // earlier one's phase intact.
            if (slot.holdsTouch && slot.identity == touch.identity && !slot.hasDeferredEnd &&
                (slot.frameStamp < s_FrameCounter || !IsOver(slot.touch.phase)))
                return &slot;
        }
        for (TouchSlot& slot : s_Slots)
        {
            if (!slot.holdsTouch)
            {
                slot.holdsTouch = true;
                slot.identity = touch.identity;
                return &slot;
            }
        }
        return nullptr;
    }

    // Must run before ApplyTouch restamps the slot, because an old stamp marks the first event of
    // the frame. That event, or a Began, overwrites the phase and clears the sums. Later events
    // only merge: Moved replaces Stationary, and an end replaces Moved or Stationary but waits
    // behind Began.
    void MergePhase(TouchSlot& slot, const PlatformTouch& touch)
    {
        const TouchPhase phase = touch.phase;
        // Rebasing the clock on Began makes ApplyTouch add zero time instead of the gap since the
        // slot's previous touch.
        if (phase == TouchPhase::Began)
            slot.timestamp = static_cast<float>(std::max(0.0, touch.timestamp));
        if (slot.frameStamp < s_FrameCounter || phase == TouchPhase::Began)
        {
            slot.touch.deltaPosition = Vector2f();
            slot.touch.tapCount = 0;
            slot.touch.deltaTime = 0.0f;
            slot.touch.phase = phase;
            slot.hasDeferredEnd = false;
            return;
        }
        if (IsOver(phase))
        {
            if (slot.touch.phase == TouchPhase::Began)
            {
                slot.hasDeferredEnd = true;
                slot.deferredEnd = phase;
            }
            else
            {
                slot.touch.phase = phase;
            }
        }
        else if (phase == TouchPhase::Moved && slot.touch.phase == TouchPhase::Stationary)
        {
            slot.touch.phase = TouchPhase::Moved;
        }
    }

    void ApplyTouch(TouchSlot& slot, const PlatformTouch& touch)
    {
        MergePhase(slot, touch);
        const Vector2f location = ConvertTouchPosition(touch.location);
        const Vector2f previous = ConvertTouchPosition(touch.previousLocation);
        slot.touch.position = location;
        slot.touch.deltaPosition += location - previous;
        slot.touch.tapCount = touch.tapCount;
        const float timestamp = static_cast<float>(std::max(0.0, touch.timestamp));
        slot.touch.deltaTime += std::max(0.0f, timestamp - slot.timestamp);
        slot.timestamp = timestamp;
        slot.frameStamp = s_FrameCounter;
    }

    void CancelStaleTouches(std::span<const uint64_t> allTouches)
    {
        for (TouchSlot& slot : s_Slots)
        {
            // A slot with a deferred end still counts as active but needs no cancelling: the
            // source may already have dropped that touch.
            if (!IsActive(slot) || slot.hasDeferredEnd)
                continue;
            if (std::find(allTouches.begin(), allTouches.end(), slot.identity) != allTouches.end())
                continue;
            // The stamp stays as it is, so a slot without an event in this interval disappears
            // without showing Canceled.
            slot.touch.phase = TouchPhase::Canceled;
            FENRA_LOG_AT(LogMode::Error, kLogSource, __LINE__, "Stale touch detected!", 0);
        }
    }

    void UpdateMouseFromTouches()
    {
        InputManager* input = GetInputManagerPtr();
        if (input == nullptr)
            return;

        // The first touches hold mouse buttons 0, 1 and 2; a button is released once its touch is gone.
        const int32_t active = GetActiveTouchCount();
        for (int32_t button = 0; button < 3; ++button)
        {
            // Going from two active touches to one releases button 1 and keeps button 0 held.
            if (button < active)
                input->SetKeyState(KeyCode::Mouse0 + button, true);
            else if (button < s_Mouse.lastActiveCount)
                input->SetKeyState(KeyCode::Mouse0 + button, false);
        }
        s_Mouse.lastActiveCount = active;

        const int32_t count = GetTouchCount();
        // Counts visible touches, not active ones, so a lifted touch still places the mouse for
        // its last frame. With none visible the position stays and a division by zero is avoided.
        if (count > 0)
        {
            Vector2f sum;
            for (const TouchSlot& slot : s_Slots)
            {
                if (IsVisible(slot))
                    sum += slot.touch.position;
            }
            const Vector2f average = sum / static_cast<float>(count);
            input->SetMousePosition(average);
            const Vector2f delta = average - s_Mouse.lastAverage;
            input->SetMouseDelta(Vector3f(delta.x, delta.y, 0.0f));
            s_Mouse.lastAverage = average;
        }
        if (s_MouseListener != nullptr)
            s_MouseListener(*input);
    }
} // namespace

void SetTouchMouseListener(TouchMouseListener listener)
{
    s_MouseListener = listener;
}

void InitializeTouchInput()
{
    s_FrameCounter = 1;
    s_Mouse = MouseEmulation();
    ResetTouchTable();
    ClearAccelerationEvents();
}

void ShutdownPlatformInput()
{
    ResetTouchTable();
    ClearAccelerationEvents();
    EndDeviceOrientationNotifications();
}

void ResetTouchTable()
{
    for (int32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = s_Slots[static_cast<size_t>(i)];
        slot = TouchSlot();
        // Events leave the finger id alone, so it is set here.
        slot.touch.fingerId = i;
        slot.touch.phase = TouchPhase::Canceled;
    }
}

void UpdateTouches(std::span<const PlatformTouch> changed, std::span<const uint64_t> allTouches)
{
    for (TouchSlot& slot : s_Slots)
    {
        // An end from the current interval keeps its slot, since it has yet to be shown.
        if (slot.frameStamp < s_FrameCounter && IsOver(slot.touch.phase))
            slot.holdsTouch = false;
    }
    for (const PlatformTouch& touch : changed)
    {
        // With every slot busy further touches are dropped.
        if (TouchSlot* slot = FindSlotFor(touch))
            ApplyTouch(*slot, touch);
    }
    // Runs after the events so that touches ending in this call are already over or deferred and
    // are not taken for stale.
    CancelStaleTouches(allTouches);
}

// A tap with both events at counter 5 is skipped here and shows Began at 6. The next call finds
// stamp 5 below 6, turns the phase into the deferred end and restamps, so the end shows at 7;
// after that it is no longer active and drops out of view.
void AdvanceTouchFrame()
{
    for (TouchSlot& slot : s_Slots)
    {
        if (!IsActive(slot) || slot.frameStamp >= s_FrameCounter)
            continue;
        if (slot.hasDeferredEnd)
        {
            slot.touch.phase = slot.deferredEnd;
            slot.hasDeferredEnd = false;
        }
        else
        {
            // Delta time and tap count stay as the last event left them.
            slot.touch.phase = TouchPhase::Stationary;
        }
        slot.frameStamp = s_FrameCounter;
        slot.touch.deltaPosition = Vector2f();
    }
    // The mouse update counts visible slots, so the counter must rise first.
    ++s_FrameCounter;
    UpdateMouseFromTouches();
}

int32_t GetTouchCount()
{
    return static_cast<int32_t>(std::count_if(s_Slots.begin(), s_Slots.end(), IsVisible));
}

bool GetTouch(int32_t index, Touch& touch)
{
    for (const TouchSlot& slot : s_Slots)
    {
        if (!IsVisible(slot))
            continue;
        // A negative index only moves further from 0, so it finds nothing.
        if (index == 0)
        {
            touch = slot.touch;
            return true;
        }
        --index;
    }
    return false;
}

int32_t GetActiveTouchCount()
{
    return static_cast<int32_t>(std::count_if(s_Slots.begin(), s_Slots.end(), IsActive));
}

uint32_t GetTouchFrameCounter()
{
    return s_FrameCounter;
}

void SetTouchContentScale(float scale)
{
    s_ContentScale = scale;
}

float GetTouchContentScale()
{
    return s_ContentScale;
}

void SetMultiTouchEnabled(bool enabled)
{
    if (FindRenderingView() != nullptr)
        s_MultiTouchEnabled = enabled;
}

bool IsMultiTouchEnabled()
{
    return FindRenderingView() != nullptr && s_MultiTouchEnabled;
}

void ResetInput() {}
