// The piece table: each type's prefab, glyph and rules, and the table's faults with their line and column.

#include "Tools/ContentBuilder/LevelPieceTable.h"

#include <gtest/gtest.h>

namespace
{
    // The path goes in before the parse, because each expected message of the bad tables starts
    // with it. A new test that called ParseLevelPieceTable directly would have to set it too.
    bool Read(const std::string& text, LevelPieceTable& table, BuildDiagnostics& diagnostics)
    {
        table.displayPath = "Levels/Pieces.yaml";
        return ParseLevelPieceTable(text, table, diagnostics);
    }

    // One table exercises the rules together: glyph and list placement, the three floor words,
    // both cell words, the wall flag and both roles. The glyph "#" is quoted in the text because
    // YAML would otherwise take it for the start of a comment.
    TEST(LevelPieceTableTest, ReadsEveryTypeWithItsRules)
    {
        LevelPieceTable table;
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(Read(R"(boardTag: Tabletop
levelPrefix: Board-
frame: Prefabs/LevelFrame.yaml
introScript: "Scripts.yaml:20"
pieces:
  FloorTile: {prefab: Prefabs/Tile.yaml, glyph: ".", floor: own}
  Fence: {prefab: Prefabs/Fence.yaml, wall: true}
  Block: {prefab: Prefabs/Block.yaml, glyph: "#", floor: none, cell: close}
  Arrow: {prefab: Prefabs/Arrow.yaml, floor: tile, cell: register, references: {target: Transform}}
  Spawner: {prefab: Prefabs/Spawner.yaml, role: spawner, children: {walkers: Walker}}
  Walker: {prefab: Prefabs/Walker.yaml, role: walker}
)",
                         table, diagnostics))
            << diagnostics.FormatAll();
        EXPECT_EQ(table.boardTag, "Tabletop");
        EXPECT_EQ(table.levelPrefix, "Board-");
        EXPECT_EQ(table.frame, "Prefabs/LevelFrame.yaml");
        EXPECT_EQ(table.introScript, "Scripts.yaml:20");
        // The lookups below are asserted against null before they are followed, so a type that
        // failed to parse stops the test with a message instead of a crash.
        ASSERT_EQ(table.types.size(), 6u);
        ASSERT_NE(table.Tile(), nullptr);
        EXPECT_EQ(table.Tile()->name, "FloorTile");
        EXPECT_EQ(table.Tile()->floor, LevelFloorRule::OwnFloor);
        ASSERT_NE(table.Wall(), nullptr);
        EXPECT_EQ(table.Wall()->name, "Fence");
        ASSERT_NE(table.FindGlyph('#'), nullptr);
        EXPECT_EQ(table.FindGlyph('#')->cell, LevelCellRule::Closes);
        const LevelPieceType* arrow = table.Find("Arrow");
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->glyph, 0) << "placed by the pieces list only";
        EXPECT_EQ(arrow->floor, LevelFloorRule::NeedsTile);
        EXPECT_EQ(arrow->cell, LevelCellRule::Registers);
        EXPECT_EQ(arrow->references.at("target"), "Transform");
        EXPECT_EQ(arrow->role, LevelPieceRole::None);
        EXPECT_TRUE(arrow->children.empty());
        const LevelPieceType* spawner = table.Find("Spawner");
        ASSERT_NE(spawner, nullptr);
        EXPECT_EQ(spawner->role, LevelPieceRole::Spawner);
        EXPECT_EQ(spawner->children, (std::map<std::string, std::string>{{"walkers", "Walker"}}));
        EXPECT_EQ(table.Find("Walker")->role, LevelPieceRole::Walker);
    }

    // One faulty table: its text, the start its first message must have (path, line, column and
    // context) and words to be found anywhere in that message.
    struct BadTableCase
    {
        const char* name;
        const char* text;
        const char* where;
        const char* words;
    };

    // GoogleTest finds this by argument-dependent lookup, so a failing case is shown by its name
    // rather than as the bytes of the struct.
    void PrintTo(const BadTableCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class BadPieceTableTest : public ::testing::TestWithParam<BadTableCase>
    {
    };

    // Only the first entry is looked at, so a table with several faults is tested for the one
    // reported first. HasErrors is asserted beforehand, since front() on an empty list is
    // undefined.
    TEST_P(BadPieceTableTest, IsRefusedAtItsLineAndColumn)
    {
        LevelPieceTable table;
        BuildDiagnostics diagnostics;
        EXPECT_FALSE(Read(GetParam().text, table, diagnostics));
        ASSERT_TRUE(diagnostics.HasErrors());
        const std::string message = diagnostics.Entries().front().Format();
        // A rfind from position 0 can match only at the very start, so the message must begin with
        // the expected text; finding it further in fails the test.
        EXPECT_EQ(message.rfind(GetParam().where, 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().words), std::string::npos) << message;
    }

    // Columns count from 1 and point at the faulty value: in '  A: {prefab: A.yaml, floor: water}'
    // the word 'water' starts at column 30. Faults of a whole entry, such as a missing prefab or a
    // second wall, point at its key instead, here column 3. Changing the spacing of a text means
    // recounting its column.
    INSTANTIATE_TEST_SUITE_P(
        Tables, BadPieceTableTest,
        ::testing::Values(
            BadTableCase{"NoFrame", "pieces: {}\n", "Levels/Pieces.yaml:1:1: error: frame", "level frame prefab"},
            BadTableCase{"WallGlyph", "frame: F.yaml\npieces:\n  A: {prefab: A.yaml, glyph: \"|\"}\n",
                         "Levels/Pieces.yaml:3:30: error: pieces, A, glyph", "one character"},
            BadTableCase{"GlyphTwice",
                         "frame: F.yaml\npieces:\n  A: {prefab: A.yaml, glyph: x}\n  B: {prefab: B.yaml, glyph: x}\n",
                         "Levels/Pieces.yaml:4:30: error: pieces, B, glyph", "belongs to another"},
            BadTableCase{"UnknownRule", "frame: F.yaml\npieces:\n  A: {prefab: A.yaml, floor: water}\n",
                         "Levels/Pieces.yaml:3:30: error: pieces, A, floor", "'tile', 'own' or 'none'"},
            BadTableCase{"NoPrefab", "frame: F.yaml\npieces:\n  A: {glyph: x}\n",
                         "Levels/Pieces.yaml:3:3: error: pieces, A", "names its prefab"},
            BadTableCase{
                "TwoWalls",
                "frame: F.yaml\npieces:\n  A: {prefab: A.yaml, wall: true}\n  B: {prefab: B.yaml, wall: true}\n",
                "Levels/Pieces.yaml:4:3: error: pieces, B", "only one piece type is the wall"},
            BadTableCase{"UnknownRole", "frame: F.yaml\npieces:\n  A: {prefab: A.yaml, role: hero}\n",
                         "Levels/Pieces.yaml:3:29: error: pieces, A, role", "'walker', 'spawner' or 'none'"},
            BadTableCase{"ChildListOfAnUnknownType",
                         "frame: F.yaml\npieces:\n  A: {prefab: A.yaml, children: {items: Ghost}}\n",
                         "Levels/Pieces.yaml:3:41: error: pieces, A, children, items",
                         "names piece type 'Ghost', which the table lacks"},
            BadTableCase{"ChildListsNotAMap", "frame: F.yaml\npieces:\n  A: {prefab: A.yaml, children: [B]}\n",
                         "Levels/Pieces.yaml:3:33: error: pieces, A, children", "expected a map of child lists"}));
} // namespace
