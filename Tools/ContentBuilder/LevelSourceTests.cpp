// The level description's reader: grids into cells and fences, the pieces list, and every malformed text refused
// with its file, line and column.

#include "Tools/ContentBuilder/LevelSource.h"

#include <gtest/gtest.h>

namespace
{
    // Drops the parser's answer, so a caller learns of a failure only through the diagnostics, and
    // the level it gets back may then be incomplete. The display path is set before parsing
    // because messages begin with it, and the refusal tests match that prefix.
    LevelSource Read(const std::string& text, BuildDiagnostics& diagnostics)
    {
        LevelSource level;
        level.displayPath = "Levels/Board-1.level";
        ParseLevelSource(text, level, diagnostics);
        return level;
    }

    // Flattens a grid into one line, "columns x rows; glyphs; fences", so that a case can state
    // its whole result as a string: two open cells with a fence between them give "2x1; .(0,0)
    // .(1,0); f90(1,0)". Entries keep the order of their vectors, so a comparison checks the
    // reader's order too. With no fences the text ends at the second semicolon.
    std::string Describe(const LevelGrid& grid)
    {
        std::string text = std::to_string(grid.columns) + "x" + std::to_string(grid.rows) + ";";
        // The leading std::string makes each + a concatenation; a bare literal plus the char glyph
        // would be pointer arithmetic.
        for (const LevelGlyph& glyph : grid.glyphs)
            text += std::string(" ") + glyph.glyph + "(" + std::to_string(glyph.cell.x) + "," +
                    std::to_string(glyph.cell.z) + ")";
        text += ";";
        for (const LevelFence& fence : grid.fences)
            text += " f" + std::to_string(fence.yaw) + "(" + std::to_string(fence.cell.x) + "," +
                    std::to_string(fence.cell.z) + ")";
        return text;
    }

    // The grid is the body of a YAML block: each line carries two spaces of indentation that are
    // not part of the grid, and ends with a newline.
    struct SourceGridCase
    {
        const char* name;
        const char* grid;
        const char* expected;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // the struct. Without it a failing case would be printed as raw bytes.
    void PrintTo(const SourceGridCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class LevelGridTest : public ::testing::TestWithParam<SourceGridCase>
    {
    };

    TEST_P(LevelGridTest, GivesItsCellsAndFences)
    {
        BuildDiagnostics diagnostics;
        // The first grid line sets the block's indentation. In "   . " two spaces are therefore
        // indentation and the third is the grid's own column 0, which puts the glyph at column 1,
        // the place of cell x = 0.
        const LevelSource level = Read(std::string("grid: |\n") + GetParam().grid, diagnostics);
        ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.FormatAll();
        EXPECT_EQ(Describe(level.grid), GetParam().expected);
    }

    // Lines run from high z to low. In FenceUnderTheUpperCell five lines give (5 - 1) / 2 = 2
    // rows, the first glyph is at z = 1, and the '-' below it is that cell's fence, f0(0,1).
    // Fences on the top and right edges sit on cells outside the grid, for which
    // LevelGrid::Contains is false.
    INSTANTIATE_TEST_SUITE_P(
        Grids, LevelGridTest,
        ::testing::Values(SourceGridCase{"OneCellNoWalls", "  + +\n   . \n  + +\n", "1x1; .(0,0);"},
                          // Top edge: fences on (x, rows); right edge: on (columns, z).
                          SourceGridCase{"OneCellWalledAround", "  +-+\n  |.|\n  +-+\n",
                                         "1x1; .(0,0); f0(0,1) f90(0,0) f90(1,0) f0(0,0)"},
                          SourceGridCase{"InnerFenceBetweenSideBySide", "  + + +\n   .|. \n  + + +\n",
                                         "2x1; .(0,0) .(1,0); f90(1,0)"},
                          SourceGridCase{"FenceUnderTheUpperCell", "  + +\n   . \n  +-+\n   . \n  + +\n",
                                         "1x2; .(0,1) .(0,0); f0(0,1)"},
                          // A hole is a cell without a glyph; the cell count still follows the lines.
                          SourceGridCase{"HoleInTheMiddle", "  + + + +\n   . . . \n  + + + +\n   .   . \n  + + + +\n",
                                         "3x2; .(0,1) .(1,1) .(2,1) .(0,0) .(2,0);"},
                          SourceGridCase{"OtherGlyphsAreKept", "  + + +\n   T # \n  + + +\n", "2x1; T(0,0) #(1,0);"}));

    TEST(LevelSourceTest, ReadsPiecesWithTheirCellsYawsIdsAndFields)
    {
        BuildDiagnostics diagnostics;
        // The blank at the end of the cell line is part of the grid: it brings the line to the
        // five characters of the corner lines. An editor that strips trailing blanks would turn
        // this into a ragged line, which the reader refuses.
        const LevelSource level = Read(R"(grid: |
  + + +
   . . 
  + + +
pieces:
  - {type: Arrow, cell: [1, 0], yaw: -90, id: first, speed: 2.5, tags: [1, 2]}
  - {cell: [0, 0], count: 3}
  - {type: Walker, at: [0.5, 0, 1], group: late}
clock: {seconds: 60}
seed: 7
solution: [[0, 0], [1, 0]]
stars: 2
score: 1500
dives: 1
)",
                                       diagnostics);
        ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.FormatAll();
        // The sizes are asserted, not just expected, so that a short list ends the test before it
        // is indexed.
        ASSERT_EQ(level.pieces.size(), 3u);
        const LevelPiece& arrow = level.pieces[0];
        EXPECT_EQ(arrow.type, "Arrow");
        EXPECT_TRUE(arrow.onCell);
        EXPECT_EQ(arrow.cell, (LevelCell{1, 0}));
        EXPECT_EQ(arrow.yaw, 270) << "yaws are kept in 0..359";
        EXPECT_EQ(arrow.id, "first");
        // Keys with a member of their own, such as type, cell, yaw and id, do not appear here; the
        // remaining ones, speed and tags, are kept in text order.
        ASSERT_EQ(arrow.fields.size(), 2u);
        EXPECT_EQ(arrow.fields[0].name, "speed");
        // A field's value stays a YAML node, so a scalar and a list pass through alike and the
        // type is chosen on access. 2.5 has an exact binary form, which makes the plain comparison
        // sound.
        EXPECT_EQ(arrow.fields[0].value.as<double>(), 2.5);
        EXPECT_EQ(arrow.fields[1].value.size(), 2u);
        EXPECT_EQ(arrow.fields[0].mark.line, 6);
        EXPECT_TRUE(level.pieces[1].type.empty()) << "an entry adding fields to a glyph's piece";
        EXPECT_TRUE(level.pieces[2].offGrid);
        EXPECT_EQ(level.pieces[2].at[0], 0.5);
        EXPECT_EQ(level.pieces[2].group, "late");
        ASSERT_EQ(level.clock.size(), 1u);
        EXPECT_EQ(level.clock[0].name, "seconds");
        EXPECT_EQ(level.seed, 7);
        // These are bare cells without a time, listed in the order written.
        EXPECT_EQ(level.solution, (std::vector<LevelCell>{{0, 0}, {1, 0}}));
        EXPECT_EQ(level.stars, 2);
        EXPECT_EQ(level.score, 1500);
        // Accepted because the level also has stars; the DivesWithoutStars case shows the refusal.
        EXPECT_EQ(level.dives, 1);
    }

    TEST(LevelSourceTest, NumbersComeFromTheDigitsBeforeTheExtension)
    {
        EXPECT_EQ(LevelNumberOfName("Levels/Board-12.level"), 12);
        EXPECT_EQ(LevelNumberOfName("Board-2.level"), 2);
        EXPECT_EQ(LevelNumberOfName("Levels/Intro.level"), -1);
        // Eleven digits would fit the int64_t result but exceed the 32-bit range; such a name
        // counts as having no number.
        EXPECT_EQ(LevelNumberOfName("Levels/Board-99999999999.level"), -1);
    }

    struct BadLevelTextCase
    {
        const char* name;
        const char* text;
        /// The start of the first message: "file:line:column: error: context".
        const char* where;
        /// Words of its message.
        const char* words;
    };

    void PrintTo(const BadLevelTextCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class BadLevelTextTest : public ::testing::TestWithParam<BadLevelTextCase>
    {
    };

    // Checks the first reported message alone, so a text may cause further ones without failing
    // its case.
    TEST_P(BadLevelTextTest, IsRefusedAtItsLineAndColumn)
    {
        const BadLevelTextCase& c = GetParam();
        BuildDiagnostics diagnostics;
        Read(c.text, diagnostics);
        // Has to stop the test here, since front() on an empty list is undefined.
        ASSERT_TRUE(diagnostics.HasErrors());
        const std::string message = diagnostics.Entries().front().Format();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
    }

    // Columns include the block's indentation: in WallAtACell the '-' is at grid column 1, hence
    // text column 4. A ragged line is marked just past its end, six characters giving column 7. An
    // unknown key is marked at the key, a bad value at the value. BrokenYaml gives no line,
    // leaving the position to the YAML library.
    INSTANTIATE_TEST_SUITE_P(
        Texts, BadLevelTextTest,
        ::testing::Values(
            BadLevelTextCase{"WallAtACell", "grid: |\n  + +\n   - \n  + +\n", "Levels/Board-1.level:3:4: error: grid",
                             "wall character '-' at a cell position"},
            BadLevelTextCase{"GlyphBetweenCells", "grid: |\n  + + +\n   ... \n  + + +\n",
                             "Levels/Board-1.level:3:5: error: grid", "'.' between cells"},
            BadLevelTextCase{"GlyphAtACorner", "grid: |\n  . +\n   . \n  + +\n",
                             "Levels/Board-1.level:2:3: error: grid", "at a corner"},
            BadLevelTextCase{"RaggedLine", "grid: |\n  + + +\n   . .\n  + + +\n",
                             "Levels/Board-1.level:3:7: error: grid", "ragged line"},
            BadLevelTextCase{"EvenLineCount", "grid: |\n  + +\n   . \n", "Levels/Board-1.level:1:7: error: grid",
                             "odd number of lines"},
            BadLevelTextCase{"QuotedGrid", "grid: \"+ +\"\n", "Levels/Board-1.level:1:7: error: grid", "literal block"},
            BadLevelTextCase{"NoGrid", "pieces: []\n", "Levels/Board-1.level:1:1: error: grid", "needs a grid"},
            BadLevelTextCase{"UnknownKey", "grid: |\n  + +\n   . \n  + +\ntabletop: 1\n",
                             "Levels/Board-1.level:5:1: error: tabletop", "unknown key"},
            BadLevelTextCase{"BoardNotAMap", "grid: |\n  + +\n   . \n  + +\nboard: 1\n",
                             "Levels/Board-1.level:5:8: error: board", "map of fields"},
            BadLevelTextCase{"GroupsNotAMap", "grid: |\n  + +\n   . \n  + +\ngroups: [a]\n",
                             "Levels/Board-1.level:5:9: error: groups", "map of groups"},
            BadLevelTextCase{"GroupFieldsNotAMap", "grid: |\n  + +\n   . \n  + +\ngroups: {a: 3}\n",
                             "Levels/Board-1.level:5:13: error: groups, a", "map of fields"},
            BadLevelTextCase{"YawNotAQuarter",
                             "grid: |\n  + +\n   . \n  + +\npieces:\n  - {type: A, cell: [0, 0], yaw: 45}\n",
                             "Levels/Board-1.level:6:34: error: pieces[0], yaw", "multiple of 90"},
            BadLevelTextCase{"CellNotAPair", "grid: |\n  + +\n   . \n  + +\npieces:\n  - {type: A, cell: [0]}\n",
                             "Levels/Board-1.level:6:21: error: pieces[0], cell", "[x, z]"},
            BadLevelTextCase{"PieceWithoutAPlace", "grid: |\n  + +\n   . \n  + +\npieces:\n  - {type: A}\n",
                             "Levels/Board-1.level:6:5: error: pieces[0]", "needs its 'cell'"},
            BadLevelTextCase{"TooManyStars", "grid: |\n  + +\n   . \n  + +\nstars: 4\n",
                             "Levels/Board-1.level:5:8: error: stars", "from 1 to 3"},
            BadLevelTextCase{"NoStars", "grid: |\n  + +\n   . \n  + +\nstars: 0\n",
                             "Levels/Board-1.level:5:8: error: stars", "from 1 to 3"},
            BadLevelTextCase{"NegativeDives", "grid: |\n  + +\n   . \n  + +\nstars: 1\ndives: -1\n",
                             "Levels/Board-1.level:6:8: error: dives", "from 0 to 64, not -1"},
            BadLevelTextCase{"TooManyDives", "grid: |\n  + +\n   . \n  + +\nstars: 1\ndives: 65\n",
                             "Levels/Board-1.level:6:8: error: dives", "from 0 to 64, not 65"},
            BadLevelTextCase{"DivesThatAreNoNumber", "grid: |\n  + +\n   . \n  + +\nstars: 1\ndives: one\n",
                             "Levels/Board-1.level:6:8: error: dives", "whole number"},
            BadLevelTextCase{"DivesWithoutStars", "grid: |\n  + +\n   . \n  + +\ndives: 1\n",
                             "Levels/Board-1.level:5:8: error: dives", "ends with its stars"},
            BadLevelTextCase{"ModelNotAName", "grid: |\n  + +\n   . \n  + +\nmodel: [none]\n",
                             "Levels/Board-1.level:5:8: error: model", "plain name"},
            BadLevelTextCase{"BrokenYaml", "grid: [\n", "Levels/Board-1.level:", "unreadable YAML"}));

    TEST(LevelSourceTest, TheModelKeyIsOptionalAndReadAsItsName)
    {
        BuildDiagnostics diagnostics;
        // A missing key is no error and leaves the name empty, which stands for the solver's grid
        // model.
        EXPECT_EQ(Read("grid: |\n  + +\n   . \n  + +\n", diagnostics).model, "");
        const LevelSource level = Read("grid: |\n  + +\n   . \n  + +\nmodel: none\n", diagnostics);
        EXPECT_FALSE(diagnostics.HasErrors()) << diagnostics.FormatAll();
        EXPECT_EQ(level.model, "none");
        EXPECT_EQ(level.modelMark.line, 5);
        // The mark is that of the value, not the key: "model: " takes seven columns.
        EXPECT_EQ(level.modelMark.column, 8);
    }
} // namespace
