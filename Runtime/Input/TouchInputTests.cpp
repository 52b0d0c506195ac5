/*
 * Checks the touch table from the outside: events go in through UpdateTouches, NextFrame publishes
 * them, and the tests read the visible touches, the input manager's mouse and the queued GUI
 * events. The fixture resets the table for each test, so slots fill from 0 and the frame counter
 * starts at 1. Content scale and the multiple-touch flag survive that reset, so the tests that
 * change them put them back.
 */
#include "Runtime/Input/TouchInputTestSupport.h"

#include "Runtime/Input/DeviceMotion.h"
#include "Runtime/Misc/SystemInfo.h"

#include "tests/LogRecorder.h"

#include <array>
#include <vector>

namespace
{
    PlatformTouch Event(uint64_t identity, TouchPhase phase, Vector2f location, Vector2f previous, double time = 0.0,
                        int32_t taps = 1)
    {
        PlatformTouch touch;
        touch.identity = identity;
        touch.phase = phase;
        touch.location = location;
        touch.previousLocation = previous;
        touch.timestamp = time;
        touch.tapCount = taps;
        return touch;
    }

    PlatformTouch Event(uint64_t identity, TouchPhase phase, Vector2f location)
    {
        return Event(identity, phase, location, location);
    }

    // One event of one touch, the only touch the source knows of (plus those listed).
    void Report(const PlatformTouch& touch, std::vector<uint64_t> others = {})
    {
        // The reported touch is listed as known, so it cannot go stale by its own event; a live
        // touch missing from others is cancelled.
        others.push_back(touch.identity);
        UpdateTouches(std::span<const PlatformTouch>(&touch, 1), others);
    }

    using Phase = TouchPhase;
} // namespace

using TouchTable = TouchInputTest;

// Both events fall at counter 1. The end is deferred behind Began, shows at counter 3 and is gone
// at counter 4, when the slot's stamp of 2 is too old.
TEST_F(TouchTable, TouchThatBeginsAndEndsWithinOneFrameShowsBeganThenEnded)
{
    Report(Event(7, Phase::Began, {100, 100}, {100, 100}, 1.0));
    Report(Event(7, Phase::Ended, {110, 100}, {100, 100}, 1.01));
    EXPECT_EQ(GetTouchCount(), 0) << "nothing is visible before the frame starts";

    NextFrame();
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, Phase::Began) << "the end waits a frame";
    EXPECT_EQ(GetActiveTouchCount(), 1);

    NextFrame();
    ASSERT_EQ(GetTouchCount(), 1);
    const Touch ended = TouchAt(0);
    EXPECT_EQ(ended.phase, Phase::Ended);
    EXPECT_EQ(ended.deltaPosition.x, 0.0f) << "no movement in the frame of the held-back end";
    EXPECT_EQ(ended.deltaPosition.y, 0.0f);
    EXPECT_EQ(GetActiveTouchCount(), 0);

    NextFrame();
    EXPECT_EQ(GetTouchCount(), 0);
}

TEST_F(TouchTable, TouchThatBeginsMovesAndStaysStill)
{
    Report(Event(1, Phase::Began, {10, 20}));
    NextFrame();
    EXPECT_EQ(TouchAt(0).phase, Phase::Began);

    // The two events add 5 and 3 to x. In points y goes from 20 down to 24, which is -4 on the
    // screen; time adds 0.1 and 0.05.
    Report(Event(1, Phase::Moved, {15, 20}, {10, 20}, 0.1));
    Report(Event(1, Phase::Moved, {18, 24}, {15, 20}, 0.15));
    NextFrame();
    const Touch moved = TouchAt(0);
    EXPECT_EQ(moved.phase, Phase::Moved);
    EXPECT_FLOAT_EQ(moved.deltaPosition.x, 8.0f) << "movement adds up over the frame";
    EXPECT_FLOAT_EQ(moved.deltaPosition.y, -4.0f) << "y grows upwards on the screen";
    EXPECT_FLOAT_EQ(moved.position.x, 18.0f);
    EXPECT_FLOAT_EQ(moved.position.y, kScreenHeight - 24.0f);
    EXPECT_NEAR(moved.deltaTime, 0.15f, 1e-5f) << "time since the previous event adds up too";

    NextFrame();
    const Touch still = TouchAt(0);
    EXPECT_EQ(still.phase, Phase::Stationary);
    EXPECT_EQ(still.deltaPosition.x, 0.0f);
    EXPECT_EQ(still.deltaPosition.y, 0.0f);
    EXPECT_NEAR(still.deltaTime, 0.15f, 1e-5f) << "a stationary touch keeps its delta time";
    EXPECT_EQ(still.fingerId, 0);
}

TEST_F(TouchTable, EventsWithinOneFrameMergeTheirPhases)
{
    // Two events of one interval and the phase scripts then see. The pairs cover both orders of
    // Moved and Stationary, an end after either, and a Began that overrides what came before it.
    struct Case
    {
        Phase first;
        Phase second;
        Phase seen;
    };
    const Case cases[] = {
        {Phase::Moved, Phase::Stationary, Phase::Moved},           {Phase::Stationary, Phase::Moved, Phase::Moved},
        {Phase::Stationary, Phase::Stationary, Phase::Stationary}, {Phase::Moved, Phase::Ended, Phase::Ended},
        {Phase::Stationary, Phase::Canceled, Phase::Canceled},     {Phase::Moved, Phase::Began, Phase::Began},
    };
    uint64_t identity = 100;
    for (const Case& c : cases)
    {
        // Without a fresh table the previous case's touch, if still live, would be cancelled as
        // stale and log an error.
        InitializeTouchInput();
        ++identity;
        // Began gets a frame of its own, since within one interval it would mask a move and hold
        // back an end.
        Report(Event(identity, Phase::Began, {50, 50}));
        NextFrame();
        Report(Event(identity, c.first, {50, 50}));
        Report(Event(identity, c.second, {50, 50}));
        NextFrame();
        ASSERT_EQ(GetTouchCount(), 1);
        EXPECT_EQ(TouchAt(0).phase, c.seen) << static_cast<int>(c.first) << " then " << static_cast<int>(c.second);
    }
}

// Slots are claimed lowest first, so touch i lands in slot i - 1 and touch 17 finds none. A lifted
// touch keeps its slot until the first UpdateTouches after the frame start that publishes its end.
TEST_F(TouchTable, SeventeenthTouchIsIgnoredUntilASlotFrees)
{
    std::vector<uint64_t> all;
    for (uint64_t i = 1; i <= 17; ++i)
    {
        all.push_back(i);
        const PlatformTouch touch = Event(i, Phase::Began, {static_cast<float>(i), 0});
        UpdateTouches(std::span<const PlatformTouch>(&touch, 1), all);
    }
    NextFrame();
    ASSERT_EQ(GetTouchCount(), kTouchSlotCount);
    for (int32_t slot = 0; slot < kTouchSlotCount; ++slot)
    {
        const Touch touch = TouchAt(slot);
        EXPECT_EQ(touch.fingerId, slot);
        EXPECT_FLOAT_EQ(touch.position.x, static_cast<float>(slot + 1)) << "touch 17 took no slot";
    }
    Touch none;
    EXPECT_FALSE(GetTouch(kTouchSlotCount, none));
    EXPECT_FALSE(GetTouch(-1, none));

    // Touch 3 ends; a frame later its slot is free for a new touch.
    const PlatformTouch end = Event(3, Phase::Ended, {3, 0});
    UpdateTouches(std::span<const PlatformTouch>(&end, 1), all);
    NextFrame();
    const PlatformTouch fresh = Event(18, Phase::Began, {500, 0});
    all.push_back(18);
    // This call frees slot 2 before it handles the new touch. That the list still names 3 and 17
    // has no effect, because neither holds a live slot.
    UpdateTouches(std::span<const PlatformTouch>(&fresh, 1), all);
    NextFrame();
    EXPECT_EQ(GetTouchCount(), kTouchSlotCount);
    EXPECT_FLOAT_EQ(TouchAt(2).position.x, 500.0f) << "the new touch reuses slot 2";
    EXPECT_EQ(TouchAt(2).phase, Phase::Began);
}

// Touch 1 was last stamped at counter 1 and is cancelled at counter 2 without a new stamp, so at
// counter 3 only touch 2 shows, in slot 1 with finger id 1.
TEST_F(TouchTable, TouchTheSourceNoLongerReportsIsCancelledAsStale)
{
    ScopedLogRecorder log;
    Report(Event(1, Phase::Began, {10, 10}));
    Report(Event(2, Phase::Began, {20, 20}), {1});
    NextFrame();
    // Touch 1 vanished without an end: the next event, of touch 2 alone, shows it.
    Report(Event(2, Phase::Moved, {25, 20}, {20, 20}));
    Report(Event(2, Phase::Moved, {30, 20}, {25, 20}));
    EXPECT_EQ(GetActiveTouchCount(), 1) << "touch 1 is cancelled at once";
    NextFrame();
    ASSERT_EQ(GetTouchCount(), 1) << "the cancelled slot had no event of its own this frame";
    EXPECT_EQ(TouchAt(0).fingerId, 1);
    EXPECT_EQ(TouchAt(0).phase, Phase::Moved);

    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u) << "logged once, not on every later event";
    EXPECT_EQ(entries[0].message, "Stale touch detected!");
    EXPECT_EQ(entries[0].file, "PlatformDependent/iPhonePlayer/iPhoneInputImpl");
    EXPECT_EQ(LogModeToLogType(entries[0].mode), LogType::Error);
}

TEST_F(TouchTable, PositionsAreScaledToPixelsAndFlippedToTheBottomLeft)
{
    SetTouchContentScale(2.0f);
    // Both the start time and the event time are clamped to 0, so their difference is 0; x is 100
    // * 2 and y is 768 - 50 * 2 = 668.
    Report(Event(1, Phase::Began, {100, 50}, {100, 50}, -3.0));
    NextFrame();
    const Touch touch = TouchAt(0);
    EXPECT_FLOAT_EQ(touch.position.x, 200.0f);
    EXPECT_FLOAT_EQ(touch.position.y, kScreenHeight - 100.0f);
    EXPECT_EQ(touch.deltaTime, 0.0f) << "a negative timestamp counts as 0";
    // The scale outlives the fixture's reset, so leaving 2 would double positions in later tests.
    SetTouchContentScale(1.0f);
}

// The touches sit at (100, 668) and (300, 568) in screen pixels, which averages to (200, 618);
// measured from the top, that is y 150.
TEST_F(TouchTable, TwoTouchesHoldMouseButtonsZeroAndOne)
{
    Report(Event(1, Phase::Began, {100, 100}));
    Report(Event(2, Phase::Began, {300, 200}), {1});
    NextFrame();
    EXPECT_TRUE(m_Input.GetMouseButton(0));
    EXPECT_TRUE(m_Input.GetMouseButton(1));
    EXPECT_FALSE(m_Input.GetMouseButton(2));
    EXPECT_FLOAT_EQ(m_Input.GetMousePosition().x, 200.0f) << "the mouse sits at the touches' average";
    EXPECT_FLOAT_EQ(m_Input.GetMousePosition().y, kScreenHeight - 150.0f);

    const std::vector<InputEvent> pressed = TakeGUIEvents();
    ASSERT_EQ(pressed.size(), 3u);
    EXPECT_EQ(pressed[0].type, InputEventType::MouseDrag) << "the mouse jumped there with a button held";
    EXPECT_EQ(pressed[0].button, 1);
    EXPECT_EQ(pressed[1].type, InputEventType::MouseDown);
    EXPECT_EQ(pressed[1].button, 0);
    EXPECT_EQ(pressed[2].type, InputEventType::MouseDown);
    EXPECT_EQ(pressed[2].button, 1);
    EXPECT_FLOAT_EQ(pressed[1].mousePosition.y, 150.0f) << "GUI events measure y from the top";
    EXPECT_EQ(pressed[1].pressure, 1.0f);

    // Lifting one touch releases button 1 only.
    Report(Event(2, Phase::Ended, {300, 200}), {1});
    // The active count drops from 2 to 1, so button 1 goes up, while the ended touch still counts
    // in the average.
    NextFrame();
    EXPECT_TRUE(m_Input.GetMouseButton(0));
    EXPECT_FALSE(m_Input.GetMouseButton(1));
    EXPECT_TRUE(m_Input.GetMouseButtonUp(1));
    const std::vector<InputEvent> lifted = TakeGUIEvents();
    ASSERT_EQ(lifted.size(), 1u) << "both touches are still visible, so the mouse does not move";
    EXPECT_EQ(lifted[0].type, InputEventType::MouseUp);
    EXPECT_EQ(lifted[0].button, 1);
}

TEST_F(TouchTable, MouseEventsFollowTheFirstTouch)
{
    Report(Event(1, Phase::Began, {100, 100}, {100, 100}, 0.0, 2));
    NextFrame();
    std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, InputEventType::MouseDown);
    EXPECT_EQ(events[1].clickCount, 2) << "the click count is the touch's tap count";

    // In screen pixels the mouse goes from (100, 668) to (120, 678), so the delta is (20, 10) with
    // y upwards.
    Report(Event(1, Phase::Moved, {120, 90}, {100, 100}));
    NextFrame();
    events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEventType::MouseDrag);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_FLOAT_EQ(m_Input.GetMouseDelta().x, 20.0f);
    EXPECT_FLOAT_EQ(m_Input.GetMouseDelta().y, 10.0f);
    EXPECT_FLOAT_EQ(events[0].mousePosition.x, 120.0f);
    EXPECT_FLOAT_EQ(events[0].mousePosition.y, 90.0f);

    NextFrame();
    EXPECT_TRUE(TakeGUIEvents().empty()) << "a touch that stays still sends nothing";

    Report(Event(1, Phase::Ended, {120, 90}, {120, 90}, 0.0, 0));
    NextFrame();
    events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEventType::MouseUp);
    EXPECT_EQ(events[0].clickCount, 1) << "at least one click";
    EXPECT_FALSE(m_Input.GetMouseButton(0));
}

TEST_F(TouchTable, InitializeAndShutdownEmptyTheTableAndTheAccelerometerQueue)
{
    Report(Event(1, Phase::Began, {10, 10}));
    iPhoneDidAccelerate(0.0f, 0.0f, -1.0f, 1.0);
    EXPECT_EQ(GetAccelerationEventCount(), 1);
    const uint32_t counter = GetTouchFrameCounter();
    NextFrame();
    EXPECT_EQ(GetTouchFrameCounter(), counter + 1);

    // Shutdown empties the table and the sample queue but leaves the frame counter; initializing
    // sets it back to 1.
    ShutdownPlatformInput();
    EXPECT_EQ(GetTouchCount(), 0);
    EXPECT_EQ(GetActiveTouchCount(), 0);
    EXPECT_EQ(GetAccelerationEventCount(), 0);

    InitializeTouchInput();
    EXPECT_EQ(GetTouchFrameCounter(), 1u);
}

TEST(TouchInputView, MultipleTouchFlagNeedsAView)
{
    // Without a view the setter returns without storing, and the getter answers false whatever is
    // stored.
    SetMultiTouchEnabled(true);
    EXPECT_FALSE(IsMultiTouchEnabled()) << "no view, no flag";

    // The touch code only compares the view with null, so the address of a plain int is enough.
    static int s_View = 0;
    PlatformView* view = reinterpret_cast<PlatformView*>(&s_View);
    SetMainView(view, [](PlatformView* main) { return main; });
    EXPECT_TRUE(IsMultiTouchEnabled()) << "the view starts with multiple touch on";
    SetMultiTouchEnabled(false);
    EXPECT_FALSE(IsMultiTouchEnabled());
    // Restored while the view still exists, because the setter does nothing once it is gone.
    SetMultiTouchEnabled(true);
    EXPECT_TRUE(IsMultiTouchEnabled());
    SetMainView(nullptr, nullptr);
}
