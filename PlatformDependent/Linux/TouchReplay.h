#pragma once
// Recorded input played back into the player, for repeatable headless runs and replays (the player's --input
// FILE). A line per event, fields separated by blanks, the frame first:
//
//     # frame  kind                  what
//     30       began  512  300       a touch at a view point: began, moved, ended or canceled, x, y
//     31       ended  520  300
//     40       world  began 2 0 3    a touch at the view point of a world point through the frame's main camera
//     41       world  ended 2 0 3
//     50       tap    PauseButton    a press in frame 50 and a release in 51 on the first active object so named
//     60       key    27             the key of that engine key code goes down in frame 60 and up in 61
//     62       key    page down      the key of that engine key name, the same way
//     70       text   hello world    the rest of the line, from its first non-blank, typed as the window types
//     90       close                 after frame 90 the window is asked to close, as its close button does
//
// frame: the player-loop frame, counted from 1, in whose input the event arrives (as the window would report it
// between the frames before it); frames never go back. x, y: view points, origin at the top left, as the window's
// mouse reports them. One touch at a time, whatever made it: a touch begins only while none is down (a tap's
// touch is down from its frame to the next), and moves or ends only while one is. Blank lines and lines starting
// with '#' are skipped. Names are matched as written, never interpreted. A text is well-formed UTF-8 of 1 to 1024
// bytes. Main thread only.

#include "Runtime/Input/TouchInput.h"
#include "Runtime/Math/Vector3.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TouchReplayKind : uint8_t
{
    /// A touch at a view point (location).
    Touch,
    /// A touch at the view point of a world point (world), found when it is played.
    WorldTouch,
    /// A tap's press (phase Began) or release (phase Ended) on the object called name.
    Tap,
    /// The key of keyCode goes down (phase Began) or up (phase Ended).
    Key,
    /// The window is asked to close after the frame.
    Close,
    /// The UTF-8 text in name is typed.
    Text,
};

struct TouchReplayEvent
{
    int32_t frame = 0;
    TouchReplayKind kind = TouchReplayKind::Touch;
    TouchPhase phase = TouchPhase::Began;
    Vector2f location;
    Vector3f world;
    std::string name;
    int32_t keyCode = 0;
    /// The line of the file it came from, for the messages of a playback that cannot place it.
    int32_t line = 0;
};

/// The largest frame a line may name: a tap or a key also needs the frame after it.
constexpr int32_t kTouchReplayLastFrame = INT32_MAX - 1;

/// The longest text a text line may type, in bytes.
constexpr size_t kTouchReplayMaxText = 1024;

/// False with a message naming the first bad line ("line 3: ..."), and no events.
bool ParseTouchReplay(std::string_view text, std::vector<TouchReplayEvent>& events, std::string& error);

/// What playback asks of the running scene and the window. Any left empty finds nothing.
struct TouchReplayScene
{
    /// The view point (origin at the top left) of a world point through the main camera; false without one.
    std::function<bool(const Vector3f& world, Vector2f& view)> worldToView;
    /// The world position of the first active game object called name; false when there is none.
    std::function<bool(const std::string& name, Vector3f& world)> findObject;
    /// A key goes down or up, as the window's keyboard reports it.
    std::function<void(int32_t keyCode, bool down)> setKey;
    /// Text is typed, as the window's text input reports it.
    std::function<void(std::string_view text)> typeText;
    /// A message for standard error.
    std::function<void(const std::string& message)> report;
};

class TouchReplay
{
public:
    /// The largest input file read: a replay is a few lines a touch, so anything bigger is not one.
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

    /// Reads and parses the file; false with a message naming the file, and no events, when it cannot.
    bool Load(const std::string& path, std::string& error);
    void SetEvents(std::vector<TouchReplayEvent> events);
    void SetScene(TouchReplayScene scene) { m_Scene = std::move(scene); }
    /// Reports every event of the frames up to this one that has not been reported, stamped with timestamp
    /// (seconds). Call before the frame's touch frame begins.
    void DeliverFrame(int32_t frame, double timestamp);
    /// True once for each close among the events delivered so far: call after the frame has run.
    bool TakeClose();
    bool IsDone() const { return m_Next >= m_Events.size(); }

private:
    /// Where a world point or tap event touches, or false (reported once a line) when it touches nowhere.
    bool Locate(const TouchReplayEvent& event, Vector2f& location);
    void ReportTouch(TouchPhase phase, const Vector2f& location, double timestamp);

    std::vector<TouchReplayEvent> m_Events;
    TouchReplayScene m_Scene;
    size_t m_Next = 0;
    uint64_t m_Identity = 0;
    /// The replay's touch is down; while a beginning that could not be placed leaves it up, the moves and end
    /// of that touch are skipped with it.
    bool m_TouchDown = false;
    Vector2f m_LastLocation;
    int32_t m_PendingCloses = 0;
};
