/*
 * Turns the text of an input recording into a list of events in frame order, then plays that list
 * back as touches, key changes, typed text and close requests. Parsing checks grammar and order up
 * front and expands a tap or key line into a press and a release one frame later, so playback only
 * advances a cursor through the list. World points and object names are resolved at delivery,
 * through the scene's callbacks, because the answer depends on the running scene. Plain touches,
 * world touches and taps share one touch state: its identity, whether it is down and where it last
 * was.
 */
#include "PlatformDependent/Linux/TouchReplay.h"

#include "Runtime/Input/KeyNames.h"
#include "Runtime/Utilities/UTF8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <system_error>

namespace
{
    // Far above the window's own touches, which count up from 1: the two sources never share an identity.
    constexpr uint64_t kFirstReplayIdentity = uint64_t(1) << 48;

    // The carriage return counts as a blank so that the last field of a line from a CRLF file does
    // not end in one.
    bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r';
    }

    /// Splits a line at blanks; at most `limit` fields are kept, and more sets `tooMany`.
    size_t SplitFields(std::string_view line, std::string_view* fields, size_t limit, bool& tooMany)
    {
        // The fields are views into the line, so they are valid only as long as its text is.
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
            // Tested only once another field has been found, so blanks after the last allowed
            // field do not set tooMany. With a limit of 6, "40 world began 2 0 3" fills all six
            // fields and a seventh word sets the flag.
            if (count == limit)
            {
                tooMany = true;
                break;
            }
            fields[count++] = line.substr(start, at - start);
        }
        return count;
    }

    // The whole field must be the number: from_chars stops at the first character it cannot use,
    // so "30x" parses as 30 but fails the test against the end. A number too large for int32_t
    // fails through the error code.
    bool ParseFrame(std::string_view text, int32_t& frame)
    {
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data(), end, frame);
        return result.ec == std::errc() && result.ptr == end && frame >= 1 && frame <= kTouchReplayLastFrame;
    }

    bool ParseCoordinate(std::string_view text, float& value)
    {
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data(), end, value);
        // from_chars also accepts "inf" and "nan", which the last test keeps out of the touch
        // locations.
        return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
    }

    bool ParseKeyCode(std::string_view text, int32_t& code)
    {
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data(), end, code);
        return result.ec == std::errc() && result.ptr == end && code > KeyCode::None && code < KeyCode::Count;
    }

    /// Well-formed UTF-8 to its last byte: no illegal sequence and no sequence cut short.
    bool IsWholeUTF8(std::string_view text)
    {
        // One unit per byte is always enough: sequences of one to three bytes become one UTF-16
        // unit and a sequence of four bytes becomes two. The units are thrown away, only the
        // outcome of the decoding matters.
        std::vector<uint16_t> units(text.size());
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const uint8_t* source = bytes;
        uint16_t* target = units.data();
        return DecodeUTF8ToUTF16(&source, bytes + text.size(), &target, units.data() + units.size(), false) ==
                   UTF8ConversionResult::Converted &&
               source == bytes + text.size();
    }

    // Matches the exact lower-case word and leaves phase alone when there is no match, so the
    // caller can go on to report an unknown kind.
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

    /// The parse of one file: the lines' events in frame order, with the releases of taps and keys placed in the
    /// frame after their press, before whatever a later line puts in that frame.
    class TouchReplayParser
    {
    public:
        explicit TouchReplayParser(std::vector<TouchReplayEvent>& events) : m_Events(events) {}

        /// The problem of the line, empty when it is good.
        std::string ParseLine(std::string_view line, const std::string_view* fields, size_t count, bool tooMany,
                              int32_t lineNumber)
        {
            TouchReplayEvent event;
            event.line = lineNumber;
            if (!ParseFrame(fields[0], event.frame))
                return "the frame must be a whole number from 1 to " + std::to_string(kTouchReplayLastFrame);
            // Equal frames are allowed, and their events keep the order of the lines. Playback
            // depends on this order, since it stops at the first event of a later frame.
            if (event.frame < m_LastFrame)
                return "frame " + std::to_string(event.frame) + " comes after frame " + std::to_string(m_LastFrame);
            m_LastFrame = event.frame;
            // Has to run before the line's own event is added. After "50 tap A", the line "51
            // began 1 2" first gets the tap's release into frame 51, which both keeps the list in
            // order and frees the touch for the new beginning.
            ReleaseUpTo(event.frame);

            const std::string_view kind = count > 1 ? fields[1] : std::string_view();
            if (kind == "world")
                return ParseWorld(fields, count, tooMany, event);
            if (kind == "tap")
                return ParseTap(fields, count, tooMany, event);
            if (kind == "key")
                return ParseKey(fields, count, tooMany, event);
            // The text parser gets the line and the view of its kind rather than the split fields,
            // because splitting loses the exact blanks between words.
            if (kind == "text")
                return ParseText(line, fields[1], event);
            if (kind == "close")
            {
                if (count != 2 || tooMany)
                    return "a close has no fields after its kind";
                event.kind = TouchReplayKind::Close;
                m_Events.push_back(event);
                return {};
            }
            // A phase in the place of the kind means a touch at a view point. The event's kind is
            // already Touch by default, so only the phase and the location are filled in.
            if (ParsePhase(kind, event.phase))
            {
                if (count != 4 || tooMany)
                    return "expected four fields: frame, phase, x, y";
                if (!ParseCoordinate(fields[2], event.location.x) || !ParseCoordinate(fields[3], event.location.y))
                    return "x and y must be finite numbers";
                return AddTouch(event);
            }
            if (kind.empty())
                return "expected a kind after the frame: began, moved, ended, canceled, world, tap, key, text or close";
            return "unknown kind \"" + std::string(kind) +
                   "\": expected began, moved, ended, canceled, world, tap, key, text or close";
        }

        /// The releases still to come, after the last line.
        void Finish() { ReleaseUpTo(INT32_MAX); }

    private:
        // A key that is down: its code, the frame of its release and the line that pressed it.
        // Several different keys can be down at once, unlike touches.
        struct PendingKey
        {
            int32_t code;
            int32_t upFrame;
            int32_t line;
        };

        std::string ParseWorld(const std::string_view* fields, size_t count, bool tooMany, TouchReplayEvent& event)
        {
            if (count != 6 || tooMany)
                return "expected six fields: frame, world, phase, x, y, z";
            if (!ParsePhase(fields[2], event.phase))
                return "the phase must be began, moved, ended or canceled";
            if (!ParseCoordinate(fields[3], event.world.x) || !ParseCoordinate(fields[4], event.world.y) ||
                !ParseCoordinate(fields[5], event.world.z))
                return "x, y and z must be finite numbers";
            event.kind = TouchReplayKind::WorldTouch;
            return AddTouch(event);
        }

        std::string ParseTap(const std::string_view* fields, size_t count, bool tooMany, TouchReplayEvent& event)
        {
            if (count < 3)
                return "a tap needs the name of an object";
            if (count > 3 || tooMany)
                return "an object's name has no blanks";
            event.kind = TouchReplayKind::Tap;
            event.name = std::string(fields[2]);
            event.phase = TouchPhase::Began;
            const std::string problem = AddTouch(event);
            if (!problem.empty())
                return problem;
            // Set only after AddTouch has accepted the press, since AddTouch refuses any touch
            // while this is above 0. The sum cannot overflow, because ParseFrame stops at
            // INT32_MAX - 1.
            m_TapUpFrame = event.frame + 1;
            m_TapLine = event.line;
            m_TapName = event.name;
            return {};
        }

        std::string ParseKey(const std::string_view* fields, size_t count, bool tooMany, TouchReplayEvent& event)
        {
            if (count < 3)
                return "a key needs a key code or a key name";
            // Six fields less the frame and the kind leave four for the words of a name.
            if (tooMany)
                return "a key name has at most four words";
            const std::string_view first = fields[2];
            if (first.find_first_not_of("0123456789") == std::string_view::npos)
            {
                // Digits are always a code, as they were before key names: "0" is not the zero key.
                if (count != 3)
                    return "a key code has no fields after it";
                if (!ParseKeyCode(first, event.keyCode))
                    return "the key code must be a whole number from 1 to " + std::to_string(KeyCode::Count - 1);
            }
            else
            {
                // A name of blank-separated words ("page down") comes back together with single blanks.
                std::string name(first);
                for (size_t i = 3; i < count; ++i)
                    name.append(" ").append(fields[i]);
                InitializeKeyNames();
                event.keyCode = StringToKey(name);
                if (event.keyCode == KeyCode::None)
                    return "\"" + name + "\" names no key (key names are lower case: return, page down, ...)";
            }
            // Releases due by this frame have already been taken out of the list, so the same key
            // may be pressed again in the very next frame: 27 in frames 60 and 61 is accepted,
            // while twice in frame 60 is refused.
            for (const PendingKey& key : m_Keys)
            {
                if (key.code == event.keyCode)
                    return "key " + std::to_string(event.keyCode) + " is still down";
            }
            event.kind = TouchReplayKind::Key;
            event.phase = TouchPhase::Began;
            m_Events.push_back(event);
            m_Keys.push_back({event.keyCode, event.frame + 1, event.line});
            return {};
        }

        /// The text runs from the first character after the blanks that follow the kind to the end of the line,
        /// blanks included (a carriage return of a CRLF file is not part of it).
        std::string ParseText(std::string_view line, std::string_view kind, TouchReplayEvent& event)
        {
            // The kind is a view into the same line, so the distance between the two pointers is
            // its offset. In "70 text hello world" the kind starts at 3 and is 4 long, which gives
            // 7; skipping the blank gives 8, the "h" of the text.
            size_t start = static_cast<size_t>(kind.data() + kind.size() - line.data());
            while (start < line.size() && IsBlank(line[start]))
                ++start;
            std::string_view text = line.substr(start);
            // Only a carriage return at the very end is dropped. Other trailing blanks are part of
            // what is typed.
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            if (text.empty())
                return "a text needs characters after its kind";
            if (text.size() > kTouchReplayMaxText)
                return "a text is at most " + std::to_string(kTouchReplayMaxText) + " bytes";
            if (!IsWholeUTF8(text))
                return "a text must be UTF-8";
            event.kind = TouchReplayKind::Text;
            event.name = std::string(text);
            m_Events.push_back(event);
            return {};
        }

        // Keeps the rule of one touch at a time for all three sources of touches, and adds the
        // event only if it holds. The error texts it returns become the problem of the line.
        std::string AddTouch(const TouchReplayEvent& event)
        {
            const bool begins = event.phase == TouchPhase::Began;
            if (m_TapUpFrame != 0)
                return "a tap's touch is down until frame " + std::to_string(m_TapUpFrame);
            if (begins && m_TouchDown)
                return "a touch begins while another is down";
            if (!begins && !m_TouchDown)
                return "no touch is down";
            // A tap does not set this flag: m_TapUpFrame stands for its touch until the release is
            // added. For the others a beginning or a move leaves the touch down, and an end or a
            // cancel lifts it.
            if (event.kind != TouchReplayKind::Tap)
                m_TouchDown = begins || event.phase == TouchPhase::Moved;
            m_Events.push_back(event);
            return {};
        }

        /// Adds the releases due up to this frame, in the order of their frames.
        void ReleaseUpTo(int32_t frame)
        {
            // Each pass finds the earliest frame with a release and adds what is due in it, the
            // tap before the keys. A tap and a key of frame 10 followed by a line of frame 20 give
            // two releases in frame 11, both ahead of that line's event.
            while (true)
            {
                int32_t next = INT32_MAX;
                if (m_TapUpFrame != 0)
                    next = m_TapUpFrame;
                for (const PendingKey& key : m_Keys)
                    next = std::min(next, key.upFrame);
                if (next > frame || next == INT32_MAX)
                    return;
                // The release repeats the name and line of its press, so both halves of a tap can
                // be traced to the same line of the file.
                if (m_TapUpFrame == next)
                {
                    TouchReplayEvent release;
                    release.frame = next;
                    release.kind = TouchReplayKind::Tap;
                    release.phase = TouchPhase::Ended;
                    release.name = m_TapName;
                    release.line = m_TapLine;
                    m_Events.push_back(std::move(release));
                    m_TapUpFrame = 0;
                }
                for (size_t i = 0; i < m_Keys.size();)
                {
                    if (m_Keys[i].upFrame != next)
                    {
                        ++i;
                        continue;
                    }
                    TouchReplayEvent up;
                    up.frame = next;
                    up.kind = TouchReplayKind::Key;
                    up.phase = TouchPhase::Ended;
                    up.keyCode = m_Keys[i].code;
                    up.line = m_Keys[i].line;
                    m_Events.push_back(up);
                    // The index stays where it is, because erasing moves the next key into this
                    // place. Erasing in order also releases the keys in the order they were
                    // pressed.
                    m_Keys.erase(m_Keys.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
        }

        // The caller's vector, which must outlive the parser.
        std::vector<TouchReplayEvent>& m_Events;
        int32_t m_LastFrame = 1;
        bool m_TouchDown = false;
        /// Above 0 while a tap's touch is down: the frame of its release.
        int32_t m_TapUpFrame = 0;
        int32_t m_TapLine = 0;
        std::string m_TapName;
        std::vector<PendingKey> m_Keys;
    };
} // namespace

bool ParseTouchReplay(std::string_view text, std::vector<TouchReplayEvent>& events, std::string& error)
{
    // Cleared here and again on failure, so the caller never sees events of an earlier parse or of
    // a file that is only partly good.
    events.clear();
    TouchReplayParser parser(events);
    int32_t lineNumber = 0;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // When the last line has no newline this goes one past the size of the text, which ends
        // the loop. A final newline does not produce an extra empty line.
        at = end + 1;
        // Counted before blank lines and comments are skipped, so that messages name the line as
        // an editor shows it.
        ++lineNumber;

        std::string_view fields[6];
        bool tooMany = false;
        const size_t count = SplitFields(line, fields, 6, tooMany);
        // The count is tested first, as a blank line has no first field to look at. A comment may
        // be indented, since the test is on the first field and not on the first character of the
        // line.
        if (count == 0 || fields[0].front() == '#')
            continue;
        // A text's own blanks are not fields: it is read from the line itself.
        const bool isText = count > 1 && fields[1] == "text";
        const std::string problem = parser.ParseLine(line, fields, count, tooMany && !isText, lineNumber);
        if (!problem.empty())
        {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            events.clear();
            return false;
        }
    }
    parser.Finish();
    return true;
}

bool TouchReplay::Load(const std::string& path, std::string& error)
{
    // Drops the old recording before anything can fail, so a failed load leaves nothing to play.
    SetEvents({});
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "--input: cannot read " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    // The last read usually comes up short and reports failure although it delivered bytes, so
    // gcount decides whether there is still something to append. A file of 5000 bytes arrives as
    // 4096 and then 904.
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0)
    {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        // Checked after each block, so an oversized file is given up at most one block past the
        // limit instead of being read whole. A file of exactly the limit is accepted.
        if (text.size() > kMaxFileSize)
        {
            error = "--input: " + path + " is larger than 16 MiB, which no input recording is";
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

// Starts playback over from the first event with no touch down and no close pending. The events
// must already be in frame order; they are not sorted here. The scene's callbacks are kept.
void TouchReplay::SetEvents(std::vector<TouchReplayEvent> events)
{
    m_Events = std::move(events);
    m_Next = 0;
    m_Identity = kFirstReplayIdentity;
    m_TouchDown = false;
    m_PendingCloses = 0;
}

bool TouchReplay::Locate(const TouchReplayEvent& event, Vector2f& location)
{
    // Returns false so that a failure can be reported and returned in one statement. Without a
    // report callback the event is skipped silently.
    const auto report = [&](const std::string& problem)
    {
        if (m_Scene.report)
            m_Scene.report("--input line " + std::to_string(event.line) + ": " + problem);
        return false;
    };
    if (event.kind == TouchReplayKind::Tap)
    {
        Vector3f position;
        // An empty callback counts the same as one that finds nothing, so playback also works with
        // a scene that is only partly filled in. The location is meaningful only when the function
        // returns true.
        if (!m_Scene.findObject || !m_Scene.findObject(event.name, position))
            return report("no active object is called \"" + event.name + "\"; the tap is skipped");
        if (!m_Scene.worldToView || !m_Scene.worldToView(position, location))
            return report("no main camera shows \"" + event.name + "\"; the tap is skipped");
        return true;
    }
    if (!m_Scene.worldToView || !m_Scene.worldToView(event.world, location))
        return report("no main camera to place the world point; the line is skipped");
    return true;
}

// The single way out for all touches of the replay, which keeps the identity, the down flag and
// the last location in step with what was reported.
void TouchReplay::ReportTouch(TouchPhase phase, const Vector2f& location, double timestamp)
{
    PlatformTouch touch;
    // A new identity only at a beginning: the moves and the end that follow carry the same one,
    // which is what joins them into one touch.
    if (phase == TouchPhase::Began)
        ++m_Identity;
    touch.identity = m_Identity;
    touch.phase = phase;
    touch.location = location;
    // Must be read before m_LastLocation is overwritten below. A beginning has no earlier point,
    // so it uses its own location and shows no movement from where the touch before it ended.
    touch.previousLocation = phase != TouchPhase::Began ? m_LastLocation : location;
    touch.tapCount = 1;
    touch.timestamp = timestamp;
    m_TouchDown = phase == TouchPhase::Began || phase == TouchPhase::Moved;
    m_LastLocation = location;
    // The replay's one touch is all it knows of, the ending one included.
    const uint64_t identity = m_Identity;
    UpdateTouches(std::span<const PlatformTouch>(&touch, 1), std::span<const uint64_t>(&identity, 1));
}

void TouchReplay::DeliverFrame(int32_t frame, double timestamp)
{
    // Events of earlier frames are included, so if the caller jumps from frame 10 to 13, those of
    // 11 and 12 arrive late rather than being lost.
    for (; m_Next < m_Events.size() && m_Events[m_Next].frame <= frame; ++m_Next)
    {
        // A reference into m_Events that is still in use while callbacks run: a callback must not
        // call Load or SetEvents, which replace the vector.
        const TouchReplayEvent& event = m_Events[m_Next];
        switch (event.kind)
        {
            case TouchReplayKind::Touch:
                // A move or end whose touch never began (its beginning could not be placed) is skipped with it.
                if (event.phase == TouchPhase::Began || m_TouchDown)
                    ReportTouch(event.phase, event.location, timestamp);
                break;
            case TouchReplayKind::WorldTouch:
            {
                Vector2f location;
                // A beginning that cannot be placed is not reported and leaves m_TouchDown false,
                // so the rest of that touch falls through without effect. A move that cannot be
                // placed is dropped too, but the touch stays down at its last location.
                if (event.phase == TouchPhase::Began)
                {
                    if (Locate(event, location))
                        ReportTouch(TouchPhase::Began, location, timestamp);
                }
                else if (m_TouchDown)
                {
                    if (Locate(event, location))
                        ReportTouch(event.phase, location, timestamp);
                    else if (event.phase != TouchPhase::Moved)
                        // An end that cannot be placed still ends the touch, where it last was.
                        ReportTouch(event.phase, m_LastLocation, timestamp);
                }
                break;
            }
            case TouchReplayKind::Tap:
            {
                // Only the press looks for the object. If it was not found, the touch is not down
                // and the release in the next frame does nothing.
                if (event.phase == TouchPhase::Began)
                {
                    Vector2f location;
                    if (Locate(event, location))
                        ReportTouch(TouchPhase::Began, location, timestamp);
                }
                else if (m_TouchDown)
                    // Released where it was pressed: the object may have moved, the finger did not.
                    ReportTouch(TouchPhase::Ended, m_LastLocation, timestamp);
                break;
            }
            case TouchReplayKind::Key:
                if (m_Scene.setKey)
                    m_Scene.setKey(event.keyCode, event.phase == TouchPhase::Began);
                break;
            case TouchReplayKind::Close:
                // Only counted here; the caller collects it through TakeClose, so the close does
                // not interrupt the remaining events of the frame.
                ++m_PendingCloses;
                break;
            case TouchReplayKind::Text:
                if (m_Scene.typeText)
                    m_Scene.typeText(event.name);
                break;
        }
    }
}

// Takes one close per call, so two close lines delivered together answer true twice and then
// false.
bool TouchReplay::TakeClose()
{
    if (m_PendingCloses == 0)
        return false;
    --m_PendingCloses;
    return true;
}
