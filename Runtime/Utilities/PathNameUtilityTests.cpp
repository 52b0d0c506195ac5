/*
 * Checks the path functions against tables of literal inputs and expected results. Functions that
 * turn one string into another run through ExpectEach, while the joins and the yes-or-no tests
 * loop over tables of their own. The checks in the loops are EXPECT macros that print their input,
 * so one failing row is named and the remaining rows still run. The tests share no state and can
 * run in any order.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    struct TextCase
    {
        const char* input;
        const char* expected;
    };

    // The two inputs and the result of a join, for both append tests.
    struct PairCase
    {
        const char* first;
        const char* second;
        const char* expected;
    };

    // Each input becomes a temporary std::string for the call. The function returns a std::string,
    // so the comparison with the expected literal is by content, not by pointer.
    template <typename Function>
    void ExpectEach(const char* name, Function function, std::initializer_list<TextCase> cases)
    {
        for (const TextCase& c : cases)
            EXPECT_EQ(function(c.input), c.expected) << name << "(\"" << c.input << "\")";
    }
} // namespace

TEST(PathNameUtility, AppendPathComponentKeepsOneSlashAtTheSeam)
{
    // The rows take the four combinations of slash and no slash at the seam, then the empty sides.
    // In the "a//" row just one of the four slashes goes, because runs of slashes are not
    // collapsed.
    const PairCase cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},       {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},  {"", "b", "b"},          {"", "/b", "/b"},
        {"a/", "", "a/"},    {"a", "", "a"},          {"", "", ""},
        {"/", "/", "/"},     {"a//", "//b", "a///b"}, {"/data/Managed", "mscorlib.dll", "/data/Managed/mscorlib.dll"},
    };
    for (const PairCase& c : cases)
        EXPECT_EQ(AppendPathComponent(c.first, c.second), c.expected)
            << "\"" << c.first << "\" + \"" << c.second << "\"";
}

TEST(PathNameUtility, AppendPathNameExtension)
{
    // Only an empty extension is a special case: an empty name still gets its dot, giving ".txt".
    const PairCase cases[] = {
        {"level1", "assets", "level1.assets"},
        {"level1", "", "level1"},
        {"", "txt", ".txt"},
        {"archive.tar", "gz", "archive.tar.gz"},
    };
    for (const PairCase& c : cases)
        EXPECT_EQ(AppendPathNameExtension(c.first, c.second), c.expected) << c.first << " . " << c.second;
}

TEST(PathNameUtility, LastComponent)
{
    ExpectEach("GetLastPathNameComponent", GetLastPathNameComponent,
               {
                   {"a/b/c.txt", "c.txt"},
                   {"name", "name"},
                   {"folder/", ""},
                   {"/", ""},
                   {"", ""},
                   {"/top", "top"},
               });
    // "/top" and "name" both give an empty string, so the result does not tell a top-level
    // absolute path from a bare name.
    ExpectEach("DeleteLastPathNameComponent", DeleteLastPathNameComponent,
               {
                   {"a/b/c.txt", "a/b"},
                   {"name", ""},
                   {"folder/", "folder"},
                   {"/top", ""},
                   {"", ""},
               });
}

TEST(PathNameUtility, ExtensionBelongsToTheLastComponentOnly)
{
    // "name." and "plain" both give an empty extension. In ".hidden" the dot at 0 counts like any
    // other, so the rest of the name is the extension.
    ExpectEach("GetPathNameExtension", GetPathNameExtension,
               {
                   {"a/b/file.txt", "txt"},
                   {"folder.d/file", ""},
                   {"archive.tar.gz", "gz"},
                   {"name.", ""},
                   {".hidden", "hidden"},
                   {"plain", ""},
                   {"", ""},
               });
    // "name." loses its dot although its extension is empty, so deleting the extension and
    // appending it again gives "name", not the original.
    ExpectEach("DeletePathNameExtension", DeletePathNameExtension,
               {
                   {"a/b/file.txt", "a/b/file"},
                   {"folder.d/file", "folder.d/file"},
                   {"archive.tar.gz", "archive.tar"},
                   {"name.", "name"},
                   {"plain", "plain"},
                   {"", ""},
               });
}

TEST(PathNameUtility, Separators)
{
    // Each doubled backslash in the literal is one character, so the text keeps its length when
    // converted.
    std::string path = "C:\\data\\level1\\";
    ConvertSeparatorsToSlashes(path);
    EXPECT_EQ(path, "C:/data/level1/");
}

TEST(PathNameUtility, IsPathInFolder)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool expected;
    };
    // "texturesextra/wood" shares the prefix but has no "/" after it, and "tex" is shorter than
    // the folder; both must be refused.
    const Case cases[] = {
        {"textures/wood", "textures", true},
        {"Textures/Wood", "textures", true},
        {"textures", "TEXTURES", true},
        {"texturesextra/wood", "textures", false},
        {"tex", "textures", false},
        {"anything", "", true},
        {"", "", true},
        {"sounds/wood", "textures", false},
        {"textures/sub/deep", "textures/sub", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathInFolder(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
}

TEST(PathNameUtility, IsIgnoredFileName)
{
    struct Case
    {
        const char* name;
        bool ignored;
    };
    // The false rows are near misses: "cvs" must be the whole name, "tmp" and "atmp" lack the dot,
    // and "~" counts only at the end.
    const Case cases[] = {
        {"", true},         {".", true},       {".hidden", true},     {"cvs", true},         {"CVS", true},
        {"Cvs", true},      {"backup~", true}, {"scratch.tmp", true}, {"SCRATCH.TMP", true}, {".tmp", true},
        {"cvsroot", false}, {"tmp", false},    {"atmp", false},       {"file.txt", false},   {"~start", false},
        {"level1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIgnoredFileName(c.name, std::strlen(c.name)), c.ignored) << "\"" << c.name << "\"";

    // Only the given length counts.
    EXPECT_FALSE(IsIgnoredFileName("cvs.txt", 5)) << "\"cvs.t\"";
    EXPECT_TRUE(IsIgnoredFileName("cvs.txt", 3)) << "\"cvs\"";
    // A null name must be answered before its text is looked at.
    EXPECT_TRUE(IsIgnoredFileName(nullptr, 0));
}

TEST(PathNameUtility, IsAbsolutePath)
{
    EXPECT_TRUE(IsAbsolutePath("/"));
    EXPECT_TRUE(IsAbsolutePath("/data/mainData"));
    EXPECT_FALSE(IsAbsolutePath("data/mainData"));
    EXPECT_FALSE(IsAbsolutePath(""));
}
