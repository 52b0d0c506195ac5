/*
 * Runs the string helpers over small tables of inputs and exact results, with the weight on the
 * edges: bytes outside ASCII, empty strings, the ends of the integer range and start positions
 * past the end of the text. The expected values include the size of a StrICmp difference, not just
 * its sign, so a comparison that merely orders strings correctly would still fail here.
 */
#include "Runtime/Utilities/StringUtility.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

TEST(StringUtility, CaseConversionTouchesAsciiLettersOnly)
{
    // Holds each byte value from 1 to 255 once, so index i holds the byte i + 1.
    const std::string all = []
    {
        std::string s;
        for (int c = 1; c < 256; ++c)
            s += static_cast<char>(c);
        return s;
    }();
    const std::string lower = ToLower(all);
    const std::string upper = ToUpper(all);
    ASSERT_EQ(lower.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(all[i]);
        const bool isUpper = c >= 'A' && c <= 'Z';
        const bool isLower = c >= 'a' && c <= 'z';
        // The cast keeps bytes from 128 on positive; where char is signed they would otherwise
        // never equal the int on the right.
        EXPECT_EQ(static_cast<unsigned char>(lower[i]), isUpper ? c + 32 : c) << "byte " << int(c);
        EXPECT_EQ(static_cast<unsigned char>(upper[i]), isLower ? c - 32 : c) << "byte " << int(c);
        // The single-character functions must agree with the whole-string versions for the same
        // byte.
        EXPECT_EQ(ToLowerChar(all[i]), lower[i]);
        EXPECT_EQ(ToUpperChar(all[i]), upper[i]);
    }

    // '`' and '{' sit just outside 'a' to 'z', so a bound that is off by one would change them.
    // The hex escape ends at 'p', which is no hex digit.
    std::string text = "Mixed Case, \xC4pfel & z@[`{";
    ToUpperInPlace(text);
    EXPECT_EQ(text, "MIXED CASE, \xC4PFEL & Z@[`{");
}

TEST(StringUtility, StrICmpReturnsTheFirstSignedDifference)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // "Z" against "[" gives 122 - 91 = 31; without lowering it would be 90 - 91 = -1, the opposite
    // order. Byte 0x80 against 0x7F gives -128 - 127 = -255, the furthest down a difference can
    // go.
    const Case cases[] = {
        {"Hello World", "hELLO wORLD", 0},
        {"", "", 0},
        {"abc", "abd", -1},
        {"abd", "ABC", 1},
        {"a", "", 'a'},
        {"", "A", -'a'},
        {"Z", "[", 'z' - '['},       // letters compare lowered
        {"\xC4", "\xE4", -60 - -28}, // bytes of 128 and above are not folded and count as negative
        {"\x80", "\x7F", -128 - 127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrICmp(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(StringUtility, EqualsIgnoringCaseFoldsAsciiOnlyAndComparesWholeViews)
{
    using namespace std::string_literals;
    EXPECT_TRUE(EqualsIgnoringCase("Level1", "lEVEL1"));
    EXPECT_TRUE(EqualsIgnoringCase("", ""));
    EXPECT_FALSE(EqualsIgnoringCase("abc", "abcd")) << "a prefix is not equal";
    EXPECT_FALSE(EqualsIgnoringCase("\xC4", "\xE4")) << "bytes of 128 and above are not folded";
    EXPECT_FALSE(EqualsIgnoringCase("a\0b"s, "a\0c"s)) << "characters after a NUL still count";
}

// An empty prefix matches, while a prefix longer than the text does not, even when the text
// matches as far as it goes.
TEST(StringUtility, BeginsWithIsCaseSensitive)
{
    EXPECT_TRUE(BeginsWith("Runtime/Utilities", "Runtime/"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_TRUE(BeginsWith("abc", "abc"));
    EXPECT_FALSE(BeginsWith("abc", "abcd"));
    EXPECT_FALSE(BeginsWith("abc", "ABC"));
    EXPECT_FALSE(BeginsWith("", "a"));
    EXPECT_EQ(ConcatCStrings("level", "12"), "level12");
    EXPECT_EQ(ConcatCStrings("", ""), "");
}

TEST(StringUtility, StringToIntFollowsTheCLibrary)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    };
    // "0x10" gives 0 because base 10 stops at the 'x'. "2147483648" fits a 64-bit long and is
    // brought back by the clamp alone; the last row overflows even that, so strtol saturates first
    // and the clamp then narrows the result.
    const Case cases[] = {
        {"42", 42},
        {"  \t\n-17xyz", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX}, // saturates instead of wrapping
        {"-2147483648", INT32_MIN},
        {"-99999999999", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringToInt(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(StringToInt(std::string(c.text)), c.expected) << '"' << c.text << '"';
    }
}

TEST(StringUtility, SplitStringLeavesOutEmptyPieces)
{
    using Pieces = std::vector<std::string>;
    struct Case
    {
        const char* text;
        Pieces expected;
    };
    // Leading, trailing and doubled separators add no piece, so text made of separators alone
    // gives the same empty list as empty text.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},     {"a,,b", {"a", "b"}}, {",a,b,", {"a", "b"}}, {",,,", {}}, {"", {}},
        {"whole text", {"whole text"}}, {"x", {"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, ','), c.expected) << '"' << c.text << '"';

    const char buffer[] = "one two three";
    // The view ends after "two", inside the buffer, so reading on to the NUL would add a third
    // piece.
    EXPECT_EQ(SplitString(std::string_view(buffer, 7), ' '), (Pieces{"one", "two"})) << "only the given length";
}

TEST(StringUtility, ReplaceStringContinuesAfterEachReplacement)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        size_t start;
        const char* expected;
    };
    // "ab" with "a" replaced by "ba" becomes "bab": the search resumes at index 2, behind the
    // inserted 'a'. Resuming only one character on would find that 'a' again and never finish.
    // Starts of 3 and 100 lie at and past the end of "XaX", and both find nothing.
    const Case cases[] = {
        {"aXbXc", "X", "YY", 0, "aYYbYYc"},
        {"aaa", "a", "aa", 0, "aaaaaa"}, // a replacement holding the find text is
                                         // not replaced again
        {"ab", "a", "ba", 0, "bab"},
        {"XaX", "X", "-", 1, "Xa-"},
        {"XaX", "X", "-", 3, "XaX"},
        {"XaX", "X", "-", 100, "XaX"},
        {"abc", "", "zz", 0, "abc"},
        {"abab", "ab", "", 0, ""},
        {"abcabc", "abcd", "x", 0, "abcabc"},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        ReplaceString(text, c.find, c.replacement, c.start);
        EXPECT_EQ(text, c.expected) << '"' << c.text << "\" replacing \"" << c.find << "\" from " << c.start;
    }
}
