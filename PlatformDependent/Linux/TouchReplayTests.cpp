/*
 * Checks recorded input in two steps: ParseTouchReplay turns text into a list of events ordered by
 * frame, and TouchReplay hands that list out frame by frame. Playback tests deliver a frame's
 * events first and then start the touch frame, because the touch table shows them only from there
 * on. World points, taps, keys and texts go through the callbacks of a TouchReplayScene, which the
 * scene fixture answers from members that a test may change between frames. Refused lines are
 * compared by their full message, so the wording is part of what is tested.
 */
#include "PlatformDependent/Linux/TouchReplay.h"

#include "Runtime/Input/TouchInputTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TouchReplayParse, ReadsEventsSkippingCommentsAndBlankLines)
{
    // The sample mixes what a hand-edited file may hold: a comment, an empty line, a CRLF ending,
    // leading and trailing blanks, a tab between fields and a last line without a newline. The
    // number 1e2 must read as 100.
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
    // Frames may repeat, as 3 and 9 do here; they just may not go down.
    const int32_t frames[] = {3, 3, 7, 9, 9};
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].phase, phases[i]) << i;
        EXPECT_EQ(events[i].frame, frames[i]) << i;
    }
    EXPECT_FLOAT_EQ(events[0].location.x, 10.5f);
    EXPECT_FLOAT_EQ(events[1].location.y, -4.0f) << "a drag may leave the window";
    EXPECT_FLOAT_EQ(events[4].location.x, 100.0f);

    // The list still holds five events from the parse above, so this shows that a parse replaces
    // the list and does not append to it. An empty text is valid and plays nothing.
    ASSERT_TRUE(ParseTouchReplay("", events, error));
    EXPECT_TRUE(events.empty());
}

TEST(TouchReplayParse, BadLinesAreNamedAndNothingIsKept)
{
    // One refused text and the exact message it must give.
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"1 began 0", "line 1: expected four fields: frame, phase, x, y"},
        {"1 began 0 0 0", "line 1: expected four fields: frame, phase, x, y"},
        {"0 began 0 0", "line 1: the frame must be a whole number from 1 to 2147483646"},
        {"-2 began 0 0", "line 1: the frame must be a whole number from 1 to 2147483646"},
        {"x began 0 0", "line 1: the frame must be a whole number from 1 to 2147483646"},
        {"99999999999 began 0 0", "line 1: the frame must be a whole number from 1 to 2147483646"},
        {"4 began 0 0\n3 ended 0 0", "line 2: frame 3 comes after frame 4"},
        {"2147483647 began 0 0", "line 1: the frame must be a whole number from 1 to 2147483646"},
        {"1 Began 0 0",
         "line 1: unknown kind \"Began\": expected began, moved, ended, canceled, world, tap, key, text or close"},
        {"1 stationary 0 0",
         "line 1: unknown kind \"stationary\": expected began, moved, ended, canceled, world, tap, key, text or close"},
        {"1 began nan 0", "line 1: x and y must be finite numbers"},
        {"1 began 0 inf", "line 1: x and y must be finite numbers"},
        {"1 began 0 1e40", "line 1: x and y must be finite numbers"},
        {"1 began 0x10 0", "line 1: x and y must be finite numbers"},
        {"1 began 0 0\n2 began 0 0", "line 2: a touch begins while another is down"},
        {"#\n1 moved 0 0", "line 2: no touch is down"},
        {"1 began 0 0\n1 ended 0 0\n2 ended 0 0", "line 3: no touch is down"},
        {"1 swipe 0 0",
         "line 1: unknown kind \"swipe\": expected began, moved, ended, canceled, world, tap, key, text or close"},
        {"1", "line 1: expected a kind after the frame: began, moved, ended, canceled, world, tap, key, text or close"},
        {"1 world began 0 0", "line 1: expected six fields: frame, world, phase, x, y, z"},
        {"1 world began 0 0 0 0", "line 1: expected six fields: frame, world, phase, x, y, z"},
        {"1 world pressed 0 0 0", "line 1: the phase must be began, moved, ended or canceled"},
        {"1 world began 0 nan 0", "line 1: x, y and z must be finite numbers"},
        {"1 world moved 0 0 0", "line 1: no touch is down"},
        {"1 tap", "line 1: a tap needs the name of an object"},
        {"1 tap Pause Button", "line 1: an object's name has no blanks"},
        {"1 began 0 0\n2 tap Pause", "line 2: a touch begins while another is down"},
        {"1 tap Pause\n1 began 0 0", "line 2: a tap's touch is down until frame 2"},
        {"1 tap Pause\n1 tap Pause", "line 2: a tap's touch is down until frame 2"},
        {"1 key", "line 1: a key needs a key code or a key name"},
        {"1 key   \t", "line 1: a key needs a key code or a key name"},
        {"1 key 27 28", "line 1: a key code has no fields after it"},
        {"1 key Escape", "line 1: \"Escape\" names no key (key names are lower case: return, page down, ...)"},
        {"1 key 2.5", "line 1: \"2.5\" names no key (key names are lower case: return, page down, ...)"},
        {"1 key 0", "line 1: the key code must be a whole number from 1 to 529"},
        {"1 key 530", "line 1: the key code must be a whole number from 1 to 529"},
        {"1 key 99999999999", "line 1: the key code must be a whole number from 1 to 529"},
        {"1 key page  sideways",
         "line 1: \"page sideways\" names no key (key names are lower case: return, page down, ...)"},
        {"1 key a b c d e", "line 1: a key name has at most four words"},
        {"1 key 27\n1 key 27", "line 2: key 27 is still down"},
        {"1 key 27\n1 key escape", "line 2: key 27 is still down"},
        {"1 text", "line 1: a text needs characters after its kind"},
        {"1 text ", "line 1: a text needs characters after its kind"},
        {"1 text \r", "line 1: a text needs characters after its kind"},
        {"1 text \xff", "line 1: a text must be UTF-8"},
        {"1 text ab\xc3", "line 1: a text must be UTF-8"},
        {"1 text \xed\xa0\x80", "line 1: a text must be UTF-8"},
        {"1 close now", "line 1: a close has no fields after its kind"},
        {"5 close\n4 key 27", "line 2: frame 4 comes after frame 5"},
        {"5 tap Pause\n4 began 0 0", "line 2: frame 4 comes after frame 5"},
    };
    for (const Case& c : cases)
    {
        // Starts with one stale event, so the emptiness check below fails if the parser leaves the
        // list alone on an error.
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
    // An unreadable file is named by its path alone; a file that does not parse also gets the
    // parser's own message, with its line number, after the path.
    EXPECT_EQ(error, "--input: cannot read " + (folder / "missing.txt"));

    const std::string bad = "2 moved 1 1\n";
    const std::string path = folder.Write("bad.txt", std::vector<uint8_t>(bad.begin(), bad.end()));
    EXPECT_FALSE(replay.Load(path, error));
    EXPECT_EQ(error, "--input: " + path + ", line 1: no touch is down");
    // This holds after two failed loads in a row, so neither left anything to play.
    EXPECT_TRUE(replay.IsDone()) << "a refused file plays nothing";

    const std::string good = "2 began 1 1\n";
    EXPECT_TRUE(replay.Load(folder.Write("good.txt", std::vector<uint8_t>(good.begin(), good.end())), error));
    // The same object takes a good file after refusing others. Its one event waits for frame 2, so
    // the replay is not done yet.
    EXPECT_FALSE(replay.IsDone());
}

using TouchReplayPlayback = TouchInputTest;

// Plays frames 1 to 6 and compares the touch table with one row per frame, including the frames
// for which the file has no line.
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
    // Row 0 is frame 1. The file measures y from the top and the touch table from the bottom, so y
    // = 50 becomes kScreenHeight - 50. Frame 4 has no event: the touch stays where it was and
    // turns Stationary. After the end in frame 5 the table is empty again in frame 6.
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
        // The delivery has to come before NextFrame; the other way round, each event would show up
        // one frame late.
        replay.DeliverFrame(frame, frame / 30.0);
        NextFrame();
        const Expected& expected = frames[frame - 1];
        ASSERT_EQ(GetTouchCount(), expected.touches) << "frame " << frame;
        // In rows without a touch, the phase and the position are mere fillers.
        if (expected.touches == 0)
            continue;
        const Touch touch = TouchAt(0);
        EXPECT_EQ(touch.phase, expected.phase) << "frame " << frame;
        EXPECT_FLOAT_EQ(touch.position.x, expected.x) << "frame " << frame;
        EXPECT_FLOAT_EQ(touch.position.y, expected.y) << "frame " << frame;
    }
    EXPECT_TRUE(replay.IsDone());
}

// The table shows one phase of a touch per frame, so a beginning and an end delivered together
// have to be spread over two frames.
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
    // The first touch's delayed end may share the table with the second touch, so the count can be
    // above one.
    ASSERT_GE(GetTouchCount(), 1);
    bool sawSecond = false;
    for (int32_t i = 0; i < GetTouchCount(); ++i)
    {
        const Touch touch = TouchAt(i);
        // The second touch has no fixed index. It is known by x = 9, since the first touch was at
        // x = 5.
        if (touch.position.x == 9.0f)
        {
            sawSecond = true;
            EXPECT_EQ(touch.phase, TouchPhase::Began);
        }
    }
    EXPECT_TRUE(sawSecond);
    // Done means that all events have been delivered. The second touch has only just begun in the
    // table, and its end is still to be shown.
    EXPECT_TRUE(replay.IsDone());
}

// [SECTION] World points, taps, keys and closes

namespace
{
    // A replay text and the events it must give, written out in DescribeReplayEvent's form.
    struct ReplayKindCase
    {
        const char* text;
        /// Each event as "frame kind phase what".
        std::vector<std::string> events;
    };

    // Writes an event as a short line so that whole lists can be compared and a failure can be
    // read. Only the fields that belong to the event's kind are written.
    std::string DescribeReplayEvent(const TouchReplayEvent& event)
    {
        // Both tables are indexed by the enum's value, so their order must match TouchReplayKind
        // and TouchPhase. A value added in the middle would shift the names after it.
        static const char* const kKinds[] = {"touch", "world", "tap", "key", "close", "text"};
        static const char* const kPhases[] = {"began", "moved", "stationary", "ended", "canceled"};
        std::string text = std::to_string(event.frame) + " " + kKinds[static_cast<int>(event.kind)];
        // A close and a text return before the phase is added, because neither has a press and a
        // release.
        if (event.kind == TouchReplayKind::Close)
            return text;
        if (event.kind == TouchReplayKind::Text)
            return text + " [" + event.name + "]";
        text += std::string(" ") + kPhases[static_cast<int>(event.phase)];
        // %g gives at most about a dozen characters for a float, so three of them with their
        // blanks fit easily.
        char numbers[96];
        switch (event.kind)
        {
            case TouchReplayKind::Touch:
                std::snprintf(numbers, sizeof(numbers), " %g %g", event.location.x, event.location.y);
                return text + numbers;
            case TouchReplayKind::WorldTouch:
                std::snprintf(numbers, sizeof(numbers), " %g %g %g", event.world.x, event.world.y, event.world.z);
                return text + numbers;
            case TouchReplayKind::Tap:
                return text + " " + event.name;
            // Only a key gets here: close and text have returned above, and the other kinds have
            // their own cases.
            default:
                return text + " " + std::to_string(event.keyCode);
        }
    }
} // namespace

// One tap or key line gives two events, the press and a release one frame later. The parser has to
// merge these releases into the order of the lines that follow.
TEST(TouchReplayParse, EveryKindOfLineMixesInOneFileWithReleasesInTheFrameAfter)
{
    // A release goes before the lines of its own frame: with key 27 in frames 5 and 6, frame 6
    // first ends the old press and then begins the new one. A close in frame 5 therefore comes
    // before the releases of frame 6. Key names may have several words, such as "page down" for
    // 281. A text loses the blanks before it and the line's \r but keeps inner and trailing
    // blanks, and a # in it starts no comment. In the last case, a world line moves a touch that a
    // plain line began.
    const ReplayKindCase cases[] = {
        {"5 world began 2 0 3\n6 world moved 2.5 0 -3\n7 world ended 3 1e1 3",
         {"5 world began 2 0 3", "6 world moved 2.5 0 -3", "7 world ended 3 10 3"}},
        {"5 tap PauseButton", {"5 tap began PauseButton", "6 tap ended PauseButton"}},
        {"5 tap Pause\n6 began 1 2\n6 ended 1 2",
         {"5 tap began Pause", "6 tap ended Pause", "6 touch began 1 2", "6 touch ended 1 2"}},
        {"5 key 27", {"5 key began 27", "6 key ended 27"}},
        {"5 key 27\n5 key 292\n6 key 27\n9 close",
         {"5 key began 27", "5 key began 292", "6 key ended 27", "6 key ended 292", "6 key began 27", "7 key ended 27",
          "9 close"}},
        {"5 tap Name.With-Marks/(1)\n5 key 13\n5 close",
         {"5 tap began Name.With-Marks/(1)", "5 key began 13", "5 close", "6 tap ended Name.With-Marks/(1)",
          "6 key ended 13"}},
        {"5 key page down\n5 key escape\n6 key joystick 2 button 3",
         {"5 key began 281", "5 key began 27", "6 key ended 281", "6 key ended 27", "6 key began 373",
          "7 key ended 373"}},
        {"5 text hello world\n5 text \t two  blanks \r\n6 text \xc3\xa9\xe2\x82\xac\n7 text #",
         {"5 text [hello world]", "5 text [two  blanks ]", "6 text [\xc3\xa9\xe2\x82\xac]", "7 text [#]"}},
        {"1 began 10 10\n2 world moved 1 2 3\n3 ended 4 4",
         {"1 touch began 10 10", "2 world moved 1 2 3", "3 touch ended 4 4"}},
    };
    for (const ReplayKindCase& c : cases)
    {
        std::vector<TouchReplayEvent> events;
        std::string error;
        ASSERT_TRUE(ParseTouchReplay(c.text, events, error)) << c.text << ": " << error;
        std::vector<std::string> described;
        for (const TouchReplayEvent& event : events)
            described.push_back(DescribeReplayEvent(event));
        // Comparing the whole list catches a missing release, an extra event and a wrong order
        // alike.
        EXPECT_EQ(described, c.events) << c.text;
    }
}

// Lines with no kind word other than a phase must still give plain touch events at window
// positions, with nothing added.
TEST(TouchReplayParse, OldTouchFilesGiveTheEventsTheyAlwaysGave)
{
    std::vector<TouchReplayEvent> events;
    std::string error;
    ASSERT_TRUE(
        ParseTouchReplay("# frame phase x y\n30 began 512 300\n31 moved 520 300\n32 ended 520 300\n", events, error))
        << error;
    ASSERT_EQ(events.size(), 3u);
    for (const TouchReplayEvent& event : events)
        EXPECT_EQ(event.kind, TouchReplayKind::Touch);
    EXPECT_EQ(DescribeReplayEvent(events[0]), "30 touch began 512 300");
    EXPECT_EQ(DescribeReplayEvent(events[2]), "32 touch ended 520 300");
    EXPECT_EQ(events[1].line, 3) << "the comment counts as a line";
}

namespace
{
    /// A scene for playback: a camera that maps world (x, y, z) to the view point (x, z) while it is on, objects
    /// found in a table, and the keys and messages recorded.
    class TouchReplaySceneTest : public TouchInputTest
    {
    protected:
        // The callbacks capture this and read the members when they are called, so a test can turn
        // the camera off, shift it or move an object between two frames and the next delivery sees
        // the change.
        TouchReplaySceneTest()
        {
            TouchReplayScene scene;
            scene.worldToView = [this](const Vector3f& world, Vector2f& view)
            {
                view = Vector2f(world.x + m_CameraShift, world.z);
                // The view point is written even while the camera is off; the false result is what
                // tells the replay not to use it.
                return m_CameraOn;
            };
            scene.findObject = [this](const std::string& name, Vector3f& world)
            {
                for (const auto& [objectName, position] : m_Objects)
                {
                    if (objectName == name)
                    {
                        world = position;
                        // The first entry with the name wins if a name is in the table twice.
                        return true;
                    }
                }
                return false;
            };
            // The key goes into the real input state, so the key test can ask for down, held and
            // up as a game would.
            scene.setKey = [this](int32_t code, bool down) { m_Input.SetKeyState(code, down); };
            scene.typeText = [this](std::string_view text) { m_Typed.emplace_back(text); };
            scene.report = [this](const std::string& message) { m_Reports.push_back(message); };
            m_Replay.SetScene(std::move(scene));
        }

        // Parses the text and hands its events to the replay. A failed ASSERT leaves only this
        // helper: the test goes on, with the failure recorded and no new events set.
        void Play(const std::string& text)
        {
            std::vector<TouchReplayEvent> events;
            std::string error;
            ASSERT_TRUE(ParseTouchReplay(text, events, error)) << error;
            m_Replay.SetEvents(std::move(events));
        }

        /// Delivers the frame's events and starts its touch frame, as the shell and the player loop do.
        void PlayFrame(int32_t frame)
        {
            m_Replay.DeliverFrame(frame, frame / 30.0);
            NextFrame();
        }

        TouchReplay m_Replay;
        std::vector<std::string> m_Typed;
        bool m_CameraOn = true;
        // Added to the world x: with a shift of 20, the world point (100, 0, 50) shows at view
        // (120, 50).
        float m_CameraShift = 0.0f;
        // Names and world positions that taps are looked up in; a name that is absent counts as no
        // active object.
        std::vector<std::pair<std::string, Vector3f>> m_Objects;
        std::vector<std::string> m_Reports;
    };
} // namespace

TEST_F(TouchReplaySceneTest, AWorldPointTouchesWhereTheCameraOfItsFrameShowsIt)
{
    // The world point is the same in all three lines, so any movement of the touch has to come
    // from the camera.
    Play("1 world began 100 0 50\n2 world moved 100 0 50\n3 world ended 100 0 50\n");
    PlayFrame(1);
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_FLOAT_EQ(TouchAt(0).position.x, 100.0f);
    EXPECT_FLOAT_EQ(TouchAt(0).position.y, kScreenHeight - 50.0f);
    // The point is placed anew in each frame and not once at parse time, so x becomes 100 + 20 =
    // 120.
    m_CameraShift = 20.0f;
    PlayFrame(2);
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Moved) << "the camera moved under the same world point";
    EXPECT_FLOAT_EQ(TouchAt(0).position.x, 120.0f);
    PlayFrame(3);
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(m_Reports.empty());
}

// A touch whose beginning cannot be placed is dropped as a whole, while one that has already begun
// must still get its end, or it would stay down for good.
TEST_F(TouchReplaySceneTest, WithoutACameraAWorldLineIsReportedOnceAndSkippedWithItsTouch)
{
    Play("1 world began 1 0 1\n2 world moved 2 0 2\n3 world ended 3 0 3\n4 world began 4 0 4\n5 world ended 4 0 4\n");
    m_CameraOn = false;
    for (int32_t frame = 1; frame <= 3; ++frame)
    {
        PlayFrame(frame);
        EXPECT_EQ(GetTouchCount(), 0) << "frame " << frame;
    }
    ASSERT_EQ(m_Reports.size(), 1u) << "the skipped beginning takes its touch's other lines along, unreported";
    EXPECT_EQ(m_Reports[0], "--input line 1: no main camera to place the world point; the line is skipped");
    m_CameraOn = true;
    PlayFrame(4);
    ASSERT_EQ(GetTouchCount(), 1) << "the next touch plays";
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Began);
    // A camera gone before the end still ends the touch, where it last was.
    m_CameraOn = false;
    PlayFrame(5);
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Ended);
    // The end cannot be placed, so it reuses the last position, x = 4.
    EXPECT_FLOAT_EQ(TouchAt(0).position.x, 4.0f);
    EXPECT_EQ(m_Reports.size(), 2u);
}

TEST_F(TouchReplaySceneTest, ATapPressesOnItsObjectAndReleasesThereInTheNextFrame)
{
    // The camera keeps x and z, so "Pause" at (40, 5, 60) is tapped at view (40, 60) and its
    // height of 5 plays no part.
    m_Objects = {{"Retry", Vector3f(300, 0, 200)}, {"Pause", Vector3f(40, 5, 60)}};
    Play("2 tap Pause\n5 tap Missing\n8 tap Retry\n");
    PlayFrame(1);
    EXPECT_EQ(GetTouchCount(), 0);
    PlayFrame(2);
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(TouchAt(0).position.x, 40.0f);
    EXPECT_FLOAT_EQ(TouchAt(0).position.y, kScreenHeight - 60.0f);
    // Moves "Pause" between press and release. Looking it up again for the release would put the
    // touch at 500 and not at 40.
    m_Objects[1].second = Vector3f(500, 0, 500);
    PlayFrame(3);
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(TouchAt(0).position.x, 40.0f) << "released where it was pressed";
    // These frames cover the tap on "Missing" in frame 5 and its release in frame 6. Neither may
    // touch anything, and the single report below shows that the release is skipped in silence.
    for (int32_t frame = 4; frame <= 7; ++frame)
    {
        PlayFrame(frame);
        EXPECT_EQ(GetTouchCount(), 0) << "frame " << frame;
    }
    ASSERT_EQ(m_Reports.size(), 1u);
    EXPECT_EQ(m_Reports[0], "--input line 2: no active object is called \"Missing\"; the tap is skipped");
    PlayFrame(8);
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_FLOAT_EQ(TouchAt(0).position.x, 300.0f);
}

// The press comes from the key line and the release from the event the parser added for the next
// frame, so the key is held in frame 3 and goes up in frame 4.
TEST_F(TouchReplaySceneTest, AKeyIsDownForExactlyOneFrameAndAClosePendsUntilTaken)
{
    Play("3 key 27\n3 close\n");
    struct KeyFrame
    {
        bool down;
        bool held;
        bool up;
        bool any;
    };
    // Row 0 is frame 1. In frame 4 the key counts as up but no longer as held, and a release does
    // not count as a key pressed in that frame.
    const KeyFrame expected[] = {
        {false, false, false, false}, {false, false, false, false}, {true, true, false, true},
        {false, false, true, false},  {false, false, false, false},
    };
    for (int32_t frame = 1; frame <= 5; ++frame)
    {
        // The keys are read within the frame, before its end forgets what went down and up in it.
        m_Replay.DeliverFrame(frame, frame / 30.0);
        // Has to run after the delivery, which sets the key state, and before the queries that
        // read the result.
        m_Input.ProcessInput();
        const KeyFrame& key = expected[frame - 1];
        EXPECT_EQ(m_Input.GetKeyDown(27), key.down) << "frame " << frame;
        EXPECT_EQ(m_Input.GetKey(27), key.held) << "frame " << frame;
        EXPECT_EQ(m_Input.GetKeyUp(27), key.up) << "frame " << frame;
        EXPECT_EQ(m_Input.GetAnyKeyThisFrame(), key.any) << "frame " << frame;
        // Taking the close also clears it: it is there in frame 3 and gone in frame 4.
        EXPECT_EQ(m_Replay.TakeClose(), frame == 3) << "frame " << frame;
        NextFrame();
    }
    EXPECT_TRUE(m_Replay.IsDone());
}

TEST_F(TouchReplaySceneTest, ATextIsTypedOnceInTheFrameItNames)
{
    Play("2 text abc\n4 text x y\n");
    // The running total after each frame. It rises in frames 2 and 4 and stays put in 3 and 5, so
    // a text is neither early nor typed again.
    const size_t typedAfter[] = {0, 1, 1, 2, 2};
    for (int32_t frame = 1; frame <= 5; ++frame)
    {
        PlayFrame(frame);
        EXPECT_EQ(m_Typed.size(), typedAfter[frame - 1]) << "frame " << frame;
    }
    ASSERT_EQ(m_Typed.size(), 2u);
    EXPECT_EQ(m_Typed[0], "abc");
    EXPECT_EQ(m_Typed[1], "x y");
}
