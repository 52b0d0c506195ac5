/*
 * Writes preference maps to text with WritePlayerPrefs and reads text back with ParsePlayerPrefs,
 * to pin the file format from both sides. One set of awkward keys and values feeds both the round
 * trip and the check on cut-short files, and SameEntries judges the round trip down to the bits of
 * each float. The other tests give the reader hand-written text, to settle what it accepts beyond
 * the writer's own output and which line and reason it names when it refuses.
 */
#include "PlatformDependent/Linux/PlayerPrefsFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace
{
    using namespace std::string_literals;

    // Floats compare by bit pattern, so NaN payloads and -0 count.
    bool SameEntries(const PlayerPrefMap& a, const PlayerPrefMap& b)
    {
        // The loop below tests only ia against its end, so equal sizes are what keep ib inside its
        // map.
        if (a.size() != b.size())
            return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        {
            // The index is the kind of value: an integer 3 and a float 3 differ here. It also
            // guarantees that the std::get<float> below finds a float and does not throw.
            if (ia->first != ib->first || ia->second.index() != ib->second.index())
                return false;
            if (const float* f = std::get_if<float>(&ia->second))
            {
                // With == a NaN would differ from itself, and -0.0f would pass for 0.0f.
                if (std::bit_cast<uint32_t>(*f) != std::bit_cast<uint32_t>(std::get<float>(ib->second)))
                    return false;
            }
            else if (ia->second != ib->second)
            {
                return false;
            }
        }
        return true;
    }

    PlayerPrefMap AwkwardEntries()
    {
        PlayerPrefMap entries;
        entries[""] = ""s;
        entries["plain"] = int32_t{42};
        entries["with space"] = "a value with  two spaces"s;
        entries["line\nbreak\r\n"] = "tab\there"s;
        entries["percent %41 sign"] = "100%"s;
        entries["\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"] = "\xf0\x9f\x8e\xae"s;
        // The s suffix keeps the full length, 10 bytes of key and 3 of value; a plain literal
        // would end at its first NUL.
        entries["nul\0inside"s] = "\0\0\xff"s;
        // This key reads like a closing line. Its space is escaped, so the entry is written as "i
        // end%203 3" and cannot be taken for one.
        entries["end 3"] = int32_t{3};
        entries["min"] = std::numeric_limits<int32_t>::min();
        entries["max"] = std::numeric_limits<int32_t>::max();
        entries["negative zero"] = -0.0f;
        entries["quiet nan payload"] = std::bit_cast<float>(0x7fc01234u);
        entries["infinity"] = -std::numeric_limits<float>::infinity();
        entries["denormal"] = std::numeric_limits<float>::denorm_min();
        entries["tenth"] = 0.1f;
        return entries;
    }
} // namespace

TEST(PlayerPrefsFormat, WritesTheDocumentedText)
{
    PlayerPrefMap entries;
    entries["Screenmanager Resolution Width"] = int32_t{-480};
    entries["volume"] = 2.5f;
    entries["name"] = "Ann 100%"s;

    // Entries come out in the map's key order, capital S before n before v, and not in the order
    // they were added. A float is written as the hex digits of its bits: 2.5 is 1.25 times 2, with
    // exponent field 128, which gives 40200000.
    EXPECT_EQ(WritePlayerPrefs(entries), "FenraPlayerPrefs 1\n"
                                         "i Screenmanager%20Resolution%20Width -480\n"
                                         "s name Ann%20100%25\n"
                                         "f volume 40200000\n"
                                         "end 3\n");
    EXPECT_EQ(WritePlayerPrefs({}), "FenraPlayerPrefs 1\nend 0\n");
}

TEST(PlayerPrefsFormat, EveryKeyAndValueRoundTripsExactly)
{
    const PlayerPrefMap entries = AwkwardEntries();
    const std::string text = WritePlayerPrefs(entries);

    PlayerPrefMap parsed;
    std::string error;
    ASSERT_TRUE(ParsePlayerPrefs(text, parsed, error)) << error;
    EXPECT_TRUE(SameEntries(parsed, entries));
    EXPECT_EQ(WritePlayerPrefs(parsed), text) << "the written form is canonical";
}

TEST(PlayerPrefsFormat, ReaderTakesLowercaseEscapesAndAnyOrder)
{
    PlayerPrefMap parsed;
    std::string error;
    // The text has b before a, an order the writer would not produce, and the escape %2a in
    // lowercase hex, which is the byte 0x2a, an asterisk. 3f800000 holds the bits of 1.0f.
    ASSERT_TRUE(ParsePlayerPrefs("FenraPlayerPrefs 1\nf b 3f800000\ns a x%2ay\nend 2\n", parsed, error)) << error;
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(std::get<std::string>(parsed.at("a")), "x*y");
    EXPECT_EQ(std::get<float>(parsed.at("b")), 1.0f);
}

TEST(PlayerPrefsFormat, EveryCutShortFileIsRejected)
{
    const std::string text = WritePlayerPrefs(AwkwardEntries());
    // The longest cut drops just the final newline, so even a closing line without its line end
    // has to be refused.
    for (size_t length = 0; length < text.size(); ++length)
    {
        PlayerPrefMap parsed;
        // An entry put in beforehand shows that a failed parse neither clears the caller's map nor
        // adds the entries read before the error.
        parsed["untouched"] = int32_t{1};
        std::string error;
        EXPECT_FALSE(ParsePlayerPrefs(std::string_view(text).substr(0, length), parsed, error))
            << "a file cut to " << length << " of " << text.size() << " bytes must not pass as complete";
        EXPECT_EQ(parsed.size(), 1u) << "a rejected file leaves the entries alone";
        EXPECT_FALSE(error.empty());
    }
}

TEST(PlayerPrefsFormat, RejectsDamagedFiles)
{
    struct Case
    {
        std::string text;
        const char* expectedError;
    };
    const std::string header = "FenraPlayerPrefs 1\n";
    const Case cases[] = {
        {"", "line 1: empty file"},
        {"FenraPlayerPrefs 2\nend 0\n", "line 1: not a player-preferences file"},
        {"FenraPlayerPrefs 1\r\nend 0\r\n", "line 1: not a player-preferences file"},
        {header, "line 2: no closing line"},
        {header + "i a 1\nend 2\n", "line 3: the entry count does not match"},
        {header + "end 0\nend 0\n", "line 3: data after the closing line"},
        {header + "end -1\n", "line 2: bad entry count"},
        {header + "end zero\n", "line 2: bad entry count"},
        {header + "i a 1\ni a 2\nend 2\n", "line 3: the key appears twice"},
        {header + "i a\nend 1\n", "line 2: an entry needs a kind, a key and a value"},
        {header + "s a b c\nend 1\n", "line 2: an entry needs a kind, a key and a value"},
        {header + "x a 1\nend 1\n", "line 2: unknown value kind"},
        {header + "i a%4 1\nend 1\n", "line 2: bad byte or escape in the key"},
        {header + "i a%G1 1\nend 1\n", "line 2: bad byte or escape in the key"},
        {header + "i a\tb 1\nend 1\n", "line 2: bad byte or escape in the key"},
        {header + "s a v\xc3\xa9\nend 1\n", "line 2: bad byte or escape in the string value"},
        {header + "i a 2147483648\nend 1\n", "line 2: bad integer value"},
        {header + "i a -2147483649\nend 1\n", "line 2: bad integer value"},
        {header + "i a +1\nend 1\n", "line 2: bad integer value"},
        {header + "i a -\nend 1\n", "line 2: bad integer value"},
        {header + "i a 99999999999\nend 1\n", "line 2: bad integer value"},
        {header + "f a 3f80000\nend 1\n", "line 2: bad float value"},
        {header + "f a 3f80000g\nend 1\n", "line 2: bad float value"},
        {header + "f a 1.5\nend 1\n", "line 2: bad float value"},
    };
    for (const Case& c : cases)
    {
        PlayerPrefMap parsed;
        std::string error;
        EXPECT_FALSE(ParsePlayerPrefs(c.text, parsed, error)) << c.text;
        // rfind with position 0 can match only at the start, so the message may carry more detail
        // after the expected part.
        EXPECT_EQ(error.rfind(c.expectedError, 0), 0u) << "for " << c.text << " got: " << error;
    }
}
