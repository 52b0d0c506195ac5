/*
 * Checks the parsing and writing of the cache's info files on text alone, without a disk. Tables
 * of cases cover what the readers take and refuse, with outputs set beforehand so that a refused
 * text can be seen to change nothing. The writers are checked against exact text and by reading
 * their result back, which ties each format to its reader.
 */
#include "Runtime/Misc/CacheInfoFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace
{
    using Names = std::vector<std::string>;

    // 2100-01-01: beyond what 32-bit seconds can hold.
    constexpr int64_t kYear2100 = 4102444800;
} // namespace

TEST(CacheInfoFile, FileNamesMustBeSinglePlainComponents)
{
    struct Case
    {
        std::string name;
        bool valid;
    };
    // Dots are refused only as the whole name, so ".hidden" and "a..b" pass. The name with a NUL
    // needs the s suffix: converted from a plain literal it would end at the NUL and become the
    // valid name "a".
    const Case cases[] = {
        {"PKG-main", true},
        {"sharedassets0.assets", true},
        {".hidden", true},
        {"a..b", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"a\\b", false},
        {"__info", false},
        {"__lock", false},
        {"a\0b"s, false},
        {"a\nb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCacheFileName(c.name), c.valid) << "\"" << c.name << "\"";
}

TEST(CacheInfoFile, ReadsEntryInfo)
{
    struct Case
    {
        const char* what;
        std::string text;
        int64_t lastUsed;
        Names names;
    };
    // A time that is no number reads as 0 and does not refuse the entry; a bad marker, count or
    // name does.
    const Case cases[] = {
        {"plain", "-1\n1700000000\n2\nPKG-a\nPKG-b\n", 1700000000, {"PKG-a", "PKG-b"}},
        {"empty lines dropped", "\n-1\n\n1700000000\n1\n\nPKG-a\n\n", 1700000000, {"PKG-a"}},
        {"no final line feed", "-1\n12\n1\nPKG-a", 12, {"PKG-a"}},
        {"any negative marker", "-7\n12\n1\nPKG-a\n", 12, {"PKG-a"}},
        {"time past 2038", "-1\n4102444800\n1\nPKG-a\n", kYear2100, {"PKG-a"}},
        {"time that is not a number", "-1\nsoon\n1\nPKG-a\n", 0, {"PKG-a"}},
    };
    for (const Case& c : cases)
    {
        CacheEntryInfo info;
        ASSERT_TRUE(ParseCacheEntryInfo(c.text, info)) << c.what;
        EXPECT_EQ(info.lastUsed, c.lastUsed) << c.what;
        EXPECT_EQ(info.fileNames, c.names) << c.what;
    }
}

TEST(CacheInfoFile, RefusesBrokenEntryInfo)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    // The count has to match the names exactly, in both directions. The huge count is merely
    // compared with the number of lines, so it costs no memory.
    const Case cases[] = {
        {"empty", ""},
        {"older layout", "5\n1700000000\n1\nPKG-a\n"},
        {"marker zero", "0\n1700000000\n1\nPKG-a\n"},
        {"no count", "-1\n1700000000\n"},
        {"no names", "-1\n1700000000\n0\n"},
        {"negative count", "-1\n1700000000\n-1\nPKG-a\n"},
        {"fewer names than announced", "-1\n1700000000\n3\nPKG-a\nPKG-b\n"},
        {"more names than announced", "-1\n1700000000\n1\nPKG-a\nPKG-b\n"},
        {"count far beyond the file", "-1\n1700000000\n2147483647\nPKG-a\n"},
        {"parent folder", "-1\n1700000000\n2\nPKG-a\n..\n"},
        {"path with folders", "-1\n1700000000\n1\n../../../.profile\n"},
        {"absolute path", "-1\n1700000000\n1\n/etc/passwd\n"},
        {"backslash", "-1\n1700000000\n1\n..\\x\n"},
        {"the entry's own info", "-1\n1700000000\n1\n__info\n"},
        {"a download's lock", "-1\n1700000000\n1\n__lock\n"},
        {"embedded NUL", "-1\n1700000000\n1\nPKG\0x\n"s},
    };
    for (const Case& c : cases)
    {
        CacheEntryInfo info;
        // Values that no case contains, so a write to info by a refused text would show.
        info.lastUsed = 99;
        info.fileNames = {"untouched"};
        EXPECT_FALSE(ParseCacheEntryInfo(c.text, info)) << c.what;
        EXPECT_EQ(info.lastUsed, 99) << c.what << ": nothing is filled in from a refused file";
        EXPECT_EQ(info.fileNames, Names{"untouched"}) << c.what;
    }
}

TEST(CacheInfoFile, WritesEntryInfoThatReadsBack)
{
    std::string text;
    ASSERT_TRUE(FormatCacheEntryInfo({"PKG-a", "PKG-a.resS"}, kYear2100, text));
    EXPECT_EQ(text, "-1\n4102444800\n2\nPKG-a\nPKG-a.resS\n");

    // Far more than one formatted line can hold.
    Names many;
    // The names take 16890 bytes with their line feeds, from "PKG-0" to "PKG-1999".
    for (int i = 0; i < 2000; ++i)
        many.push_back("PKG-" + std::to_string(i));
    ASSERT_TRUE(FormatCacheEntryInfo(many, 5, text));
    CacheEntryInfo info;
    ASSERT_TRUE(ParseCacheEntryInfo(text, info));
    EXPECT_EQ(info.fileNames, many);
    EXPECT_EQ(info.lastUsed, 5);
}

TEST(CacheInfoFile, DoesNotWriteEntriesThatCouldNotBeRead)
{
    // No names would give a count of 0, which the reader refuses. The name with a line feed would
    // be written with count 1 but read back as two names.
    const Names refused[] = {{}, {"PKG-a", "sub/PKG-b"}, {".."}, {"__info"}, {"two\nlines"}};
    for (const Names& names : refused)
    {
        std::string text = "kept";
        EXPECT_FALSE(FormatCacheEntryInfo(names, 1, text)) << names.size() << " names";
        EXPECT_EQ(text, "kept");
    }
}

TEST(CacheInfoFile, ReadsNamedCacheInfo)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
        int64_t expiration;
    };
    // What the reader settles on when the digits pass the 64-bit range.
    constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    // One line alone is enough, but a second line makes a third necessary, and the layout it holds
    // must be 1 or more.
    const Case cases[] = {
        {"three lines", "4102444800\n1\n1700000000\n", true, kYear2100},
        {"a later layout", "4102444800\n2\n0\n", true, kYear2100},
        {"expiration alone", "4102444800\n", true, kYear2100},
        {"beyond 64 bits", "99999999999999999999999\n1\n0\n", true, kNever},
        {"empty", "", false, 0},
        {"not a number", "tomorrow\n1\n0\n", false, 0},
        {"negative", "-5\n1\n0\n", false, 0},
        {"layout 0", "4102444800\n0\n0\n", false, 0},
        {"no third line", "4102444800\n1\n", false, 0},
    };
    for (const Case& c : cases)
    {
        // Accepted times are not negative, so -1 after the call means the value was not set.
        int64_t expiration = -1;
        EXPECT_EQ(ParseNamedCacheInfo(c.text, expiration), c.accepted) << c.what;
        EXPECT_EQ(expiration, c.accepted ? c.expiration : -1) << c.what;
    }
}

TEST(CacheInfoFile, WritesNamedCacheInfo)
{
    EXPECT_EQ(FormatNamedCacheInfo(kYear2100, 1700000000), "4102444800\n1\n1700000000\n");
    // A written "-3" would be refused on reading, since a minus sign is no digit.
    EXPECT_EQ(FormatNamedCacheInfo(-3, -1), "0\n1\n0\n") << "no time before 1970";
    int64_t expiration = 0;
    ASSERT_TRUE(ParseNamedCacheInfo(FormatNamedCacheInfo(kYear2100, 0), expiration));
    EXPECT_EQ(expiration, kYear2100);
}
