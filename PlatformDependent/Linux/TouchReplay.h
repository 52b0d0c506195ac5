#pragma once
// Recorded touches played back into the touch table, for repeatable headless runs and replays (the player's
// --input FILE). One touch at a time; a line per event, fields separated by blanks:
//
//     # frame  phase  x    y
//     30       began  512  300
//     31       moved  520  300
//     32       ended  520  300
//
// frame: the player-loop frame, counted from 1, in whose input the event arrives (as the window's mouse would
// report it between the frames before it); frames never go back. phase: began, moved, ended or canceled (the
// table makes the stationary frames itself). x, y: view points, origin at the top left, as the window's mouse
// reports them. Blank lines and lines starting with '#' are skipped. A touch begins only while none is down and
// moves or ends only while one is. Main thread only.

#include "Runtime/Input/TouchInput.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TouchReplayEvent
{
    int32_t frame = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2f location;
};

/// False with a message naming the first bad line ("line 3: ...").
bool ParseTouchReplay(std::string_view text, std::vector<TouchReplayEvent>& events, std::string& error);

class TouchReplay
{
public:
    /// The largest input file read: a replay is a few lines a touch, so anything bigger is not one.
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

    /// Reads and parses the file; false with a message naming the file, and no events, when it cannot.
    bool Load(const std::string& path, std::string& error);
    void SetEvents(std::vector<TouchReplayEvent> events);
    /// Reports every event of the frames up to this one that has not been reported, stamped with timestamp
    /// (seconds). Call before the frame's touch frame begins.
    void DeliverFrame(int32_t frame, double timestamp);
    bool IsDone() const { return m_Next >= m_Events.size(); }

private:
    std::vector<TouchReplayEvent> m_Events;
    size_t m_Next = 0;
    uint64_t m_Identity = 0;
};
