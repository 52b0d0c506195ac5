#include "PlatformDependent/Linux/TouchReplay.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

namespace
{
    // Far above the window's own touches, which count up from 1: the two sources never share an identity.
    constexpr uint64_t kFirstReplayIdentity = uint64_t(1) << 48;

    bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r';
    }

    /// Splits a line at blanks; at most `limit` fields are kept, and more sets `tooMany`.
    size_t SplitFields(std::string_view line, std::string_view* fields, size_t limit, bool& tooMany)
    {
        size_t count = 0;
        size_t at = 0;
        tooMany = false;
        while (at < line.size())
        {
            while (at < line.size() && IsBlank(line[at]))
                ++at;
            if (at == line.size())
                break;
            const size_t start = at;
            while (at < line.size() && !IsBlank(line[at]))
                ++at;
            if (count == limit)
            {
                tooMany = true;
                break;
            }
            fields[count++] = line.substr(start, at - start);
        }
        return count;
    }

    bool ParseFrame(std::string_view text, int32_t& frame)
    {
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data(), end, frame);
        return result.ec == std::errc() && result.ptr == end && frame >= 1;
    }

    bool ParseCoordinate(std::string_view text, float& value)
    {
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data(), end, value);
        return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
    }

    bool ParsePhase(std::string_view text, TouchPhase& phase)
    {
        struct Name
        {
            std::string_view name;
            TouchPhase phase;
        };
        static constexpr Name kNames[] = {{"began", TouchPhase::Began},
                                          {"moved", TouchPhase::Moved},
                                          {"ended", TouchPhase::Ended},
                                          {"canceled", TouchPhase::Canceled}};
        for (const Name& name : kNames)
        {
            if (text == name.name)
            {
                phase = name.phase;
                return true;
            }
        }
        return false;
    }
} // namespace

bool ParseTouchReplay(std::string_view text, std::vector<TouchReplayEvent>& events, std::string& error)
{
    events.clear();
    bool touchDown = false;
    int32_t lastFrame = 1;
    size_t lineNumber = 0;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;

        std::string_view fields[4];
        bool tooMany = false;
        const size_t count = SplitFields(line, fields, 4, tooMany);
        if (count == 0 || fields[0].front() == '#')
            continue;

        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        TouchReplayEvent event;
        std::string problem;
        if (count != 4 || tooMany)
            problem = where + "expected four fields: frame, phase, x, y";
        else if (!ParseFrame(fields[0], event.frame))
            problem = where + "the frame must be a whole number above 0";
        else if (event.frame < lastFrame)
            problem =
                where + "frame " + std::to_string(event.frame) + " comes after frame " + std::to_string(lastFrame);
        else if (!ParsePhase(fields[1], event.phase))
            problem = where + "the phase must be began, moved, ended or canceled";
        else if (!ParseCoordinate(fields[2], event.location.x) || !ParseCoordinate(fields[3], event.location.y))
            problem = where + "x and y must be finite numbers";
        else if (event.phase == TouchPhase::Began && touchDown)
            problem = where + "a touch begins while another is down";
        else if (event.phase != TouchPhase::Began && !touchDown)
            problem = where + "no touch is down";
        if (!problem.empty())
        {
            error = problem;
            events.clear();
            return false;
        }
        touchDown = event.phase == TouchPhase::Began || event.phase == TouchPhase::Moved;
        lastFrame = event.frame;
        events.push_back(event);
    }
    return true;
}

bool TouchReplay::Load(const std::string& path, std::string& error)
{
    SetEvents({});
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "--input: cannot read " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0)
    {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        if (text.size() > kMaxFileSize)
        {
            error = "--input: " + path + " is larger than 16 MiB, which no touch recording is";
            return false;
        }
    }
    std::vector<TouchReplayEvent> events;
    if (!ParseTouchReplay(text, events, error))
    {
        error = "--input: " + path + ", " + error;
        return false;
    }
    SetEvents(std::move(events));
    return true;
}

void TouchReplay::SetEvents(std::vector<TouchReplayEvent> events)
{
    m_Events = std::move(events);
    m_Next = 0;
    m_Identity = kFirstReplayIdentity;
}

void TouchReplay::DeliverFrame(int32_t frame, double timestamp)
{
    for (; m_Next < m_Events.size() && m_Events[m_Next].frame <= frame; ++m_Next)
    {
        const TouchReplayEvent& event = m_Events[m_Next];
        PlatformTouch touch;
        if (event.phase == TouchPhase::Began)
            ++m_Identity;
        touch.identity = m_Identity;
        touch.phase = event.phase;
        touch.location = event.location;
        touch.previousLocation =
            m_Next > 0 && event.phase != TouchPhase::Began ? m_Events[m_Next - 1].location : event.location;
        touch.tapCount = 1;
        touch.timestamp = timestamp;
        // The replay's one touch is all it knows of, the ending one included.
        const uint64_t identity = m_Identity;
        UpdateTouches(std::span<const PlatformTouch>(&touch, 1), std::span<const uint64_t>(&identity, 1));
    }
}
