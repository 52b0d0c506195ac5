/*
 * Converts the preferences map to its text form and back. The writer escapes keys and strings so
 * that spaces and line breaks can serve as separators; the reader splits on those and undoes the
 * escapes. Parsing is strict: the first irregularity ends it through Fail with a line number.
 * Entries collect in a local map that reaches the caller only after the closing line has matched.
 */
#include "PlatformDependent/Linux/PlayerPrefsFormat.h"

#include "Runtime/Utilities/StringFormat.h"

#include <bit>

namespace
{
    constexpr std::string_view kHeaderLine = "FenraPlayerPrefs 1";
    constexpr std::string_view kEndWord = "end";
    const char kHexDigits[] = "0123456789ABCDEF";

    // The parameter is unsigned so that bytes from 0x80 up compare as large values and fall
    // outside the range. Writer and reader share this test, so what one leaves bare the other
    // accepts.
    bool IsPlainByte(unsigned char c)
    {
        return c >= '!' && c <= '~' && c != '%';
    }

    void AppendEscaped(std::string& out, std::string_view bytes)
    {
        for (unsigned char c : bytes)
        {
            if (IsPlainByte(c))
            {
                out.push_back(static_cast<char>(c));
            }
            else
            {
                out.push_back('%');
                // The high half comes first: a space is 0x20 and becomes "%20".
                out.push_back(kHexDigits[c >> 4]);
                out.push_back(kHexDigits[c & 15]);
            }
        }
    }

    // Gives -1 for anything that is not a hexadecimal digit, which callers must check before using
    // the value.
    int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reverses AppendEscaped but also accepts escapes the writer never produces: "%41" gives 4 *
    // 16 + 1 = 65, the letter A. A bare byte that should have been escaped is refused. After a
    // failure the output may hold a partial result.
    bool Unescape(std::string_view field, std::string& out)
    {
        out.clear();
        out.reserve(field.size());
        for (size_t i = 0; i < field.size(); ++i)
        {
            const unsigned char c = static_cast<unsigned char>(field[i]);
            if (c == '%')
            {
                // Both digits have to lie inside the field: "%4" has size 2 and fails at i = 0,
                // while "%41" has size 3 and passes.
                if (i + 2 >= field.size())
                    return false;
                const int high = HexValue(field[i + 1]);
                const int low = HexValue(field[i + 2]);
                if (high < 0 || low < 0)
                    return false;
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
            }
            else if (IsPlainByte(c))
            {
                out.push_back(static_cast<char>(c));
            }
            else
            {
                return false;
            }
        }
        return true;
    }

    // Accepts an optional minus and one to ten digits; a plus sign, blanks, an empty field and a
    // lone "-" are refused.
    bool ParseInt32(std::string_view field, int32_t& value)
    {
        size_t i = 0;
        const bool negative = !field.empty() && field[0] == '-';
        if (negative)
            i = 1;
        // Ten digits are enough for any 32-bit value and keep the magnitude at or below
        // 9999999999, so the 64-bit sum cannot overflow.
        if (i == field.size() || field.size() - i > 10)
            return false;
        int64_t magnitude = 0;
        for (; i < field.size(); ++i)
        {
            if (field[i] < '0' || field[i] > '9')
                return false;
            magnitude = magnitude * 10 + (field[i] - '0');
        }
        // The range is checked after the sign is applied, so -2147483648 passes although its
        // magnitude is above INT32_MAX.
        const int64_t result = negative ? -magnitude : magnitude;
        if (result < INT32_MIN || result > INT32_MAX)
            return false;
        value = static_cast<int32_t>(result);
        return true;
    }

    // Each digit shifts the earlier ones up by four bits, so eight digits fill the 32 bits
    // exactly: "3F400000" becomes 0.75. Since the bits are copied and not converted, no rounding
    // takes place.
    bool ParseFloatBits(std::string_view field, float& value)
    {
        if (field.size() != 8)
            return false;
        uint32_t bits = 0;
        for (char c : field)
        {
            const int digit = HexValue(c);
            if (digit < 0)
                return false;
            bits = (bits << 4) | static_cast<uint32_t>(digit);
        }
        value = std::bit_cast<float>(bits);
        return true;
    }

    // Splits "a b c" into exactly three fields at single spaces; fields never hold spaces themselves.
    bool SplitEntry(std::string_view line, std::string_view& kind, std::string_view& key, std::string_view& value)
    {
        const size_t first = line.find(' ');
        if (first == std::string_view::npos)
            return false;
        const size_t second = line.find(' ', first + 1);
        // A third space is an error. Two adjacent spaces are not: in "s  " they sit at 1 and 2,
        // which gives an empty key and an empty value.
        if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
            return false;
        kind = line.substr(0, first);
        key = line.substr(first + 1, second - first - 1);
        value = line.substr(second + 1);
        return true;
    }

    // Always answers false, so a parsing step can set the message and return in one statement.
    bool Fail(std::string& error, size_t lineNumber, const char* what)
    {
        error = FormatString("line %zu: %s", lineNumber, what);
        return false;
    }
} // namespace

std::string WritePlayerPrefs(const PlayerPrefMap& entries)
{
    std::string out;
    // Only an estimate to save reallocations; longer keys and strings still make the text grow.
    out.reserve(32 + entries.size() * 32);
    out.append(kHeaderLine);
    out.push_back('\n');
    for (const auto& [key, value] : entries)
    {
        if (const int32_t* i = std::get_if<int32_t>(&value))
        {
            out.append("i ");
            AppendEscaped(out, key);
            out.push_back(' ');
            out.append(std::to_string(*i));
        }
        else if (const float* f = std::get_if<float>(&value))
        {
            out.append("f ");
            AppendEscaped(out, key);
            out.push_back(' ');
            // Padded with zeros because the reader insists on eight digits: 0.0 is written as
            // "00000000".
            out.append(FormatString("%08X", std::bit_cast<uint32_t>(*f)));
        }
        else
        {
            out.append("s ");
            AppendEscaped(out, key);
            out.push_back(' ');
            AppendEscaped(out, std::get<std::string>(value));
        }
        out.push_back('\n');
    }
    out.append(kEndWord);
    out.push_back(' ');
    // Lets the reader notice entries lost at a line boundary, where each remaining line still
    // looks complete.
    out.append(std::to_string(entries.size()));
    out.push_back('\n');
    return out;
}

bool ParsePlayerPrefs(std::string_view text, PlayerPrefMap& entries, std::string& error)
{
    // Filled in place of the caller's map, so an error on a late line does not leave half a store
    // behind.
    PlayerPrefMap parsed;
    size_t position = 0;
    size_t lineNumber = 0;
    bool sawHeader = false;
    std::string key;
    std::string stringValue;

    while (position < text.size())
    {
        const size_t lineEnd = text.find('\n', position);
        ++lineNumber;
        // The writer ends the last line with a line break too, so text without one was cut off or
        // is foreign.
        if (lineEnd == std::string_view::npos)
            return Fail(error, lineNumber, "the file ends inside a line (truncated)");
        const std::string_view line = text.substr(position, lineEnd - position);
        position = lineEnd + 1;

        if (!sawHeader)
        {
            if (line != kHeaderLine)
                return Fail(error, lineNumber, "not a player-preferences file of a known format");
            sawHeader = true;
            continue;
        }

        std::string_view kind, keyField, valueField;
        // Tested before SplitEntry, which would refuse "end 2" for having only one space. An entry
        // cannot be mistaken for it, since entries begin with their kind: a key named "end"
        // appears as "i end 3".
        if (line.size() > kEndWord.size() && line.substr(0, kEndWord.size() + 1) == "end ")
        {
            int32_t count = 0;
            // Negative counts are refused here so that the cast to size_t below cannot turn one
            // into a huge number.
            if (!ParseInt32(line.substr(kEndWord.size() + 1), count) || count < 0)
                return Fail(error, lineNumber, "bad entry count");
            if (static_cast<size_t>(count) != parsed.size())
                return Fail(error, lineNumber, "the entry count does not match the entries (truncated)");
            if (position != text.size())
                return Fail(error, lineNumber + 1, "data after the closing line");
            entries = std::move(parsed);
            return true;
        }
        if (!SplitEntry(line, kind, keyField, valueField))
            return Fail(error, lineNumber, "an entry needs a kind, a key and a value");
        if (!Unescape(keyField, key))
            return Fail(error, lineNumber, "bad byte or escape in the key");

        PlayerPrefValue value;
        if (kind == "i")
        {
            int32_t i = 0;
            if (!ParseInt32(valueField, i))
                return Fail(error, lineNumber, "bad integer value");
            value = i;
        }
        else if (kind == "f")
        {
            float f = 0.0f;
            if (!ParseFloatBits(valueField, f))
                return Fail(error, lineNumber, "bad float value");
            value = f;
        }
        else if (kind == "s")
        {
            if (!Unescape(valueField, stringValue))
                return Fail(error, lineNumber, "bad byte or escape in the string value");
            value = stringValue;
        }
        else
        {
            return Fail(error, lineNumber, "unknown value kind");
        }

        // emplace does not replace an existing key, so its flag reveals duplicates. Keys are
        // compared after unescaping: "A" and "%41" count as the same key.
        if (!parsed.emplace(key, std::move(value)).second)
            return Fail(error, lineNumber, "the key appears twice");
    }
    // Reached when the text runs out before a closing line. The number is that of the line that
    // should have followed: 1 for an empty text, 2 for a header alone.
    return Fail(error, lineNumber + 1, sawHeader ? "no closing line (truncated)" : "empty file");
}
