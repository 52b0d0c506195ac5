// Splitting a program text into its two stages.

#include "Runtime/GfxDevice/opengles20/GlslProgramText.h"

#include <gtest/gtest.h>

// The shared line after the vertex block moves ahead of that block's lines, so the expected line
// numbers do not ascend.
TEST(GlslProgramTextTest, BlocksAreCutOutAndTheRestIsShared)
{
    const std::string text = "uniform vec4 shared;\n"     // 1
                             "#ifdef VERTEX\n"            // 2
                             "#if defined(SKIN)\n"        // 3
                             "attribute vec4 bones;\n"    // 4
                             "#endif\n"                   // 5
                             "void main() {}\n"           // 6
                             "#endif\n"                   // 7
                             "// between\n"               // 8
                             "#ifdef FRAGMENT\n"          // 9
                             "void main() { discard; }\n" // 10
                             "#endif\n";                  // 11
    const GlslProgramText split = SplitGlslProgramText(text);
    EXPECT_EQ(split.vertex, "uniform vec4 shared;\n// between\n#if defined(SKIN)\nattribute vec4 bones;\n#endif\n"
                            "void main() {}\n")
        << "the nested #if keeps the vertex block open until its own #endif";
    EXPECT_EQ(split.fragment, "uniform vec4 shared;\n// between\nvoid main() { discard; }\n");
    EXPECT_EQ(split.vertexLines, (std::vector<int>{1, 8, 3, 4, 5, 6}));
    EXPECT_EQ(split.fragmentLines, (std::vector<int>{1, 8, 10}));
}

// Both sources are compared in each case, so a block that slipped into the other stage would show
// as well.
TEST(GlslProgramTextTest, MissingAndUnclosedBlocks)
{
    struct Case
    {
        const char* text;
        const char* vertex;
        const char* fragment;
    };
    const Case cases[] = {
        // No fragment block: the fragment source is the shared part alone.
        {"precision lowp float;\n#ifdef VERTEX\nv\n#endif\n", "precision lowp float;\nv\n", "precision lowp float;\n"},
        // A block never closed runs to the end; a last line without a line break gets one.
        {"s\n#ifdef FRAGMENT\nf1\nf2", "s\n", "s\nf1\nf2\n"},
        // Only whole words open a block.
        {"#ifdef VERTEX_LIGHTS\nx\n#endif\n", "#ifdef VERTEX_LIGHTS\nx\n#endif\n", "#ifdef VERTEX_LIGHTS\nx\n#endif\n"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const GlslProgramText split = SplitGlslProgramText(c.text);
        EXPECT_EQ(split.vertex, c.vertex);
        EXPECT_EQ(split.fragment, c.fragment);
    }
}

TEST(GlslProgramTextTest, CompilerLocationsMapToProgramTextLines)
{
    const std::vector<int> lines = {1, 8, 10};
    struct Case
    {
        const char* log;
        int linesBefore;
        int expected;
    };
    const Case cases[] = {
        {"0:6(12): error: `x' undeclared\n", 3, 10}, {"ERROR: 0:5: 'x' : undeclared identifier\n", 3, 8},
        {"0:2(1): error: in the prefix\n", 3, 0},    {"0:99(1): error: past the end\n", 3, 0},
        {"warning: nothing located\n", 0, 0},        {"10:4(1): string 10 is not ours; 0:4(2): error\n", 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.log);
        EXPECT_EQ(FindProgramTextLine(c.log, lines, c.linesBefore), c.expected);
    }
}
