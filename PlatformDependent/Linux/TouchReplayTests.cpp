#include "PlatformDependent/Linux/TouchReplay.h"

#include "Runtime/Input/TouchInputTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TouchReplayParse, ReadsEventsSkippingCommentsAndBlankLines)
{
    const std::string text = "# frame phase x y\n"
                             "\n"
                             "3 began 10.5 20\r\n"
                             "  3\tmoved  12 -4  \n"
                             "7 ended 12 22\n"
                             "9 began 0 0\n"
                             "9 canceled 1e2 0";
    std::vector<TouchReplayEvent> events;
    std::string error;
    ASSERT_TRUE(ParseTouchReplay(text, events, error)) << error;
    ASSERT_EQ(events.size(), 5u);
    const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Began,
                                 TouchPhase::Canceled};
    const int32_t frames[] = {3, 3, 7, 9, 9};
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].phase, phases[i]) << i;
        EXPECT_EQ(events[i].frame, frames[i]) << i;
    }
    EXPECT_FLOAT_EQ(events[0].location.x, 10.5f);
    EXPECT_FLOAT_EQ(events[1].location.y, -4.0f) << "a drag may leave the window";
    EXPECT_FLOAT_EQ(events[4].location.x, 100.0f);

    ASSERT_TRUE(ParseTouchReplay("", events, error));
    EXPECT_TRUE(events.empty());
}

TEST(TouchReplayParse, BadLinesAreNamedAndNothingIsKept)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"1 began 0", "line 1: expected four fields: frame, phase, x, y"},
        {"1 began 0 0 0", "line 1: expected four fields: frame, phase, x, y"},
        {"0 began 0 0", "line 1: the frame must be a whole number above 0"},
        {"-2 began 0 0", "line 1: the frame must be a whole number above 0"},
        {"x began 0 0", "line 1: the frame must be a whole number above 0"},
        {"99999999999 began 0 0", "line 1: the frame must be a whole number above 0"},
        {"4 began 0 0\n3 ended 0 0", "line 2: frame 3 comes after frame 4"},
        {"1 Began 0 0", "line 1: the phase must be began, moved, ended or canceled"},
        {"1 stationary 0 0", "line 1: the phase must be began, moved, ended or canceled"},
        {"1 began nan 0", "line 1: x and y must be finite numbers"},
        {"1 began 0 inf", "line 1: x and y must be finite numbers"},
        {"1 began 0 1e40", "line 1: x and y must be finite numbers"},
        {"1 began 0x10 0", "line 1: x and y must be finite numbers"},
        {"1 began 0 0\n2 began 0 0", "line 2: a touch begins while another is down"},
        {"#\n1 moved 0 0", "line 2: no touch is down"},
        {"1 began 0 0\n1 ended 0 0\n2 ended 0 0", "line 3: no touch is down"},
    };
    for (const Case& c : cases)
    {
        std::vector<TouchReplayEvent> events = {TouchReplayEvent()};
        std::string error;
        EXPECT_FALSE(ParseTouchReplay(c.text, events, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(events.empty()) << c.text;
    }
}

TEST(TouchReplayLoad, NamesTheFileItCannotUse)
{
    TemporaryFolder folder;
    TouchReplay replay;
    std::string error;
    EXPECT_FALSE(replay.Load(folder / "missing.txt", error));
    EXPECT_EQ(error, "--input: cannot read " + (folder / "missing.txt"));

    const std::string bad = "2 moved 1 1\n";
    const std::string path = folder.Write("bad.txt", std::vector<uint8_t>(bad.begin(), bad.end()));
    EXPECT_FALSE(replay.Load(path, error));
    EXPECT_EQ(error, "--input: " + path + ", line 1: no touch is down");
    EXPECT_TRUE(replay.IsDone()) << "a refused file plays nothing";

    const std::string good = "2 began 1 1\n";
    EXPECT_TRUE(replay.Load(folder.Write("good.txt", std::vector<uint8_t>(good.begin(), good.end())), error));
    EXPECT_FALSE(replay.IsDone());
}

using TouchReplayPlayback = TouchInputTest;

TEST_F(TouchReplayPlayback, EachEventArrivesInTheFrameItNames)
{
    std::vector<TouchReplayEvent> events;
    std::string error;
    ASSERT_TRUE(ParseTouchReplay("2 began 100 50\n3 moved 110 60\n5 ended 120 70\n", events, error)) << error;
    TouchReplay replay;
    replay.SetEvents(events);

    struct Expected
    {
        int32_t touches;
        TouchPhase phase;
        float x;
        float y;
    };
    const Expected frames[] = {
        {0, TouchPhase::Began, 0, 0},
        {1, TouchPhase::Began, 100, kScreenHeight - 50.0f},
        {1, TouchPhase::Moved, 110, kScreenHeight - 60.0f},
        {1, TouchPhase::Stationary, 110, kScreenHeight - 60.0f},
        {1, TouchPhase::Ended, 120, kScreenHeight - 70.0f},
        {0, TouchPhase::Began, 0, 0},
    };
    for (int32_t frame = 1; frame <= 6; ++frame)
    {
        replay.DeliverFrame(frame, frame / 30.0);
        NextFrame();
        const Expected& expected = frames[frame - 1];
        ASSERT_EQ(GetTouchCount(), expected.touches) << "frame " << frame;
        if (expected.touches == 0)
            continue;
        const Touch touch = TouchAt(0);
        EXPECT_EQ(touch.phase, expected.phase) << "frame " << frame;
        EXPECT_FLOAT_EQ(touch.position.x, expected.x) << "frame " << frame;
        EXPECT_FLOAT_EQ(touch.position.y, expected.y) << "frame " << frame;
    }
    EXPECT_TRUE(replay.IsDone());
}

TEST_F(TouchReplayPlayback, ATapWithinOneFrameShowsItsBeginningThenItsEndAndFramesSkippedCatchUp)
{
    std::vector<TouchReplayEvent> events;
    std::string error;
    ASSERT_TRUE(ParseTouchReplay("1 began 5 5\n1 ended 5 5\n2 began 9 9\n3 ended 9 9\n", events, error)) << error;
    TouchReplay replay;
    replay.SetEvents(events);

    replay.DeliverFrame(1, 0.0);
    NextFrame();
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Began) << "the end is held back a frame";
    // Frames 2 and 3 delivered at once: the second touch is a new one that begins and ends.
    replay.DeliverFrame(3, 0.1);
    NextFrame();
    ASSERT_GE(GetTouchCount(), 1);
    bool sawSecond = false;
    for (int32_t i = 0; i < GetTouchCount(); ++i)
    {
        const Touch touch = TouchAt(i);
        if (touch.position.x == 9.0f)
        {
            sawSecond = true;
            EXPECT_EQ(touch.phase, TouchPhase::Began);
        }
    }
    EXPECT_TRUE(sawSecond);
    EXPECT_TRUE(replay.IsDone());
}
