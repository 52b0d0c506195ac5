#pragma once
// The touch table: 16 slots that scripts read once per frame, and the mouse emulated from them.
//
// The window layer reports touches between frames through UpdateTouches, the one entry for every touch source
// (the mouse is a touch too). AdvanceTouchFrame, at the start of each frame, closes the events of the interval
// before it: afterwards the visible slots are exactly those updated since the previous frame start, the live
// touches that had no event (now stationary) and ends held back from the frame of their beginning. It then
// drives the input manager's mouse buttons and mouse position from the touches and hands that mouse to the
// listener (the GUI, which queues the matching mouse events). Main thread only.

#include "Runtime/Math/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <span>

enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

/// One touch as scripts receive it; the managed FenraEngine.Touch has the same eight words.
struct Touch
{
    /// Slot i always reports finger id i.
    int32_t fingerId = 0;
    /// Screen pixels, origin at the bottom left.
    Vector2f position;
    /// Movement since the slot's first event of the frame.
    Vector2f deltaPosition;
    /// Seconds between the touch's events in the frame.
    float deltaTime = 0.0f;
    int32_t tapCount = 0;
    TouchPhase phase = TouchPhase::Canceled;
};
static_assert(sizeof(Touch) == 8 * 4, "scripts read a touch as eight 32-bit words");

/// One touch as a touch source reports it.
struct PlatformTouch
{
    /// Stays the same from the touch's beginning to its end.
    uint64_t identity = 0;
    TouchPhase phase = TouchPhase::Began;
    /// View points, origin at the top left.
    Vector2f location;
    Vector2f previousLocation;
    int32_t tapCount = 0;
    /// Seconds on any steady clock.
    double timestamp = 0.0;
};

constexpr int32_t kTouchSlotCount = 16;

/// Frame counter 1, every slot free, no acceleration samples.
void InitializeTouchInput();
/// Every slot free and no acceleration samples; device-orientation notifications off.
void ShutdownPlatformInput();
/// Every slot free, phase cancelled, frame stamp 0, no deferred end.
void ResetTouchTable();

/// changed: the touches this event reports. allTouches: every touch the source still knows of (the changed ones
/// included); a live slot whose touch is missing from it is cancelled as stale.
void UpdateTouches(std::span<const PlatformTouch> changed, std::span<const uint64_t> allTouches);
/// Frame start: see above.
void AdvanceTouchFrame();

class InputManager;
/// Receives the emulated mouse at the end of each frame start. A hook because the GUI that turns it into events
/// sits above input; the GUI manager installs its own while it exists.
using TouchMouseListener = void (*)(const InputManager& input);
void SetTouchMouseListener(TouchMouseListener listener);

int32_t GetTouchCount();
/// The index-th visible slot in slot order; false when there are not index + 1 of them.
bool GetTouch(int32_t index, Touch& touch);
/// Slots holding a touch that has neither ended nor been cancelled.
int32_t GetActiveTouchCount();
uint32_t GetTouchFrameCounter();

/// Surface pixels per view point (1 until the view surface sets it).
void SetTouchContentScale(float scale);
float GetTouchContentScale();

/// The view's multiple-touch flag: without a view nothing changes and the answer is false.
void SetMultiTouchEnabled(bool enabled);
bool IsMultiTouchEnabled();

/// Pending input need not be reset on this platform.
void ResetInput();
