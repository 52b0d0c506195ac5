// The level linter: one table of bad levels, each refused by the build with its file, line, column and words
// (nothing written), and the linter reporting every problem of every level it is given.

#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/LevelLint.h"
#include "Tools/ContentBuilder/LevelTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using LevelTest::LevelProject;

    /// Three cells in a row with a hole in the middle.
    const std::string kGrid = "grid: |\n  + + + +\n   .   . \n  + + + +\n";

    // One row of the table: a level's text, where the first message must point, and a part of its
    // wording. A new row must break a single rule first, because the test looks at the first
    // message alone.
    struct BadLevelCase
    {
        // Shown by PrintTo when a case is printed. The suite is instantiated without a name
        // generator, so GoogleTest numbers the cases and this text is what tells a reader which
        // row failed.
        const char* name;
        // The whole text of the level file, so the positions in `where` are counted from its first
        // character and move when text is put in front.
        std::string level;
        /// "line:column: error: context" of the first message, after the level's path.
        const char* where;
        // Searched for anywhere in the first message, so it may be a fragment; where a row gives
        // just "expected", the rest of the wording is left open.
        const char* words;
        // Last, with a default, so that a row can leave it out. A row sets it when the fault lies
        // in the file's name and not in its text, as NameWithALeadingZero does.
        const char* file = "Levels/Board-1.level";
    };

    // GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the
    // namespace of BadLevelCase. Without it the parameter would be printed as raw bytes.
    void PrintTo(const BadLevelCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Binds the parameter type to the suite and holds no state: every case makes its own project,
    // so no level file is left over for the next one.
    class BadLevelTest : public ::testing::TestWithParam<BadLevelCase>
    {
    };

    // Runs the full build, not the linter, on a project with one bad level. It pins the failed
    // result, the start of the first message, a part of its words, and the absence of any output.
    TEST_P(BadLevelTest, StopsTheBuildWithFileLineColumnAndWordsAndNothingIsWritten)
    {
        const BadLevelCase& c = GetParam();
        LevelProject project;
        project.Write(c.file, c.level);
        BuildDiagnostics diagnostics;
        EXPECT_FALSE(project.Build(diagnostics));
        // An assertion that ends the test, because front() below must not be called on an empty
        // list of entries.
        ASSERT_TRUE(diagnostics.HasErrors());
        // Later messages are not looked at, so a fault that leads to others passes as long as it
        // is reported first.
        const std::string message = diagnostics.Entries().front().Format();
        // Written with forward slashes on every platform, the form in which messages name the
        // file.
        const std::string path = (std::filesystem::path(project.Sources().Path()) / c.file).generic_string();
        // rfind with position 0 can match at the very start only, so this is a "starts with" test.
        // For a message without a line and column, `where` is " error: ", which follows the path's
        // colon directly.
        EXPECT_EQ(message.rfind(path + ":" + c.where, 0), 0u) << message;
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
        EXPECT_TRUE(project.DataFiles().empty()) << "a bad level writes nothing";
    }

    INSTANTIATE_TEST_SUITE_P(
        Levels, BadLevelTest,
        ::testing::Values(
            BadLevelCase{"WallAtACell", "grid: |\n  + +\n   | \n  + +\n", "3:4: error: grid",
                         "wall character '|' at a cell position"},
            BadLevelCase{"GlyphBetweenCells", "grid: |\n  + + +\n   ..  \n  + + +\n", "3:5: error: grid",
                         "'.' between cells"},
            BadLevelCase{"UnknownGlyph", "grid: |\n  + + +\n   . X \n  + + +\n", "3:6: error: grid",
                         "unknown glyph 'X' at cell (1, 0)"},
            BadLevelCase{"RaggedLines", "grid: |\n  + + +\n   . .\n  + + +\n", "3:7: error: grid", "ragged line"},
            BadLevelCase{"PieceOutsideTheGrid", kGrid + "pieces:\n  - {type: Arrow, cell: [3, 0]}\n",
                         "6:25: error: pieces[0], cell", "cell (3, 0) is outside the 3 x 1 grid"},
            BadLevelCase{"UnknownType", kGrid + "pieces:\n  - {type: Catapult, cell: [0, 0]}\n",
                         "6:12: error: pieces[0], type", "unknown piece type 'Catapult'"},
            BadLevelCase{"UnknownField", kGrid + "pieces:\n  - {type: Arrow, cell: [0, 0], speed: 2}\n",
                         "6:33: error: pieces[0], speed", "unknown field 'speed' of Arrow"},
            BadLevelCase{"ValueOfTheWrongKind", kGrid + "pieces:\n  - {type: Arrow, cell: [0, 0], whole: many}\n",
                         "6:33: error: pieces[0], whole", "expected"},
            BadLevelCase{"UnknownID", kGrid + "pieces:\n  - {type: Arrow, cell: [0, 0], target: nobody}\n",
                         "6:33: error: pieces[0], target", "unknown id 'nobody'"},
            BadLevelCase{
                "DuplicateID",
                kGrid + "pieces:\n  - {type: Arrow, cell: [0, 0], id: a}\n  - {type: Arrow, cell: [2, 0], id: a}\n",
                "7:5: error: pieces[1]", "duplicate id 'a'"},
            BadLevelCase{"ReferenceOfTheWrongClass",
                         "grid: |\n  + + +\n   . # \n  + + +\npieces:\n  - {cell: [1, 0], id: block}\n"
                         "  - {type: Arrow, cell: [0, 0], sibling: block}\n",
                         "7:33: error: pieces[1], sibling", "the piece 'block' (Block) has no EveryKind"},
            BadLevelCase{"TwoPiecesRegisterOnOneCell",
                         kGrid + "pieces:\n  - {type: Arrow, cell: [0, 0]}\n  - {type: Arrow, cell: [0, 0]}\n",
                         "7:5: error: pieces[1]", "two pieces register on cell (0, 0)"},
            BadLevelCase{"NeedsFloorOnAHole", kGrid + "pieces:\n  - {type: Arrow, cell: [1, 0]}\n",
                         "6:25: error: pieces[0], cell", "Arrow needs floor, and cell (1, 0) is a hole"},
            BadLevelCase{"SolutionCellNotFloor", kGrid + "solution: [[0, 0], [1, 0]]\n", "5:20: error: solution[1]",
                         "cell (1, 0) of the solution is not floor"},
            BadLevelCase{"SolutionMoveNotFloor", kGrid + "solution:\n  - {t: 0, key: 27}\n  - {t: 1, tap: [1, 0]}\n",
                         "7:5: error: solution[1]", "cell (1, 0) of the solution is not floor"},
            BadLevelCase{"StarsOutOfRange", kGrid + "stars: 5\n", "5:8: error: stars", "from 1 to 3"},
            BadLevelCase{"GroupNotInTheLevel", kGrid + "pieces:\n  - {type: Arrow, cell: [0, 0], group: late}\n",
                         "6:5: error: pieces[0], group", "group 'late' names no group of this level"},
            BadLevelCase{"NothingRegistersThePiece", kGrid + "pieces:\n  - {type: Beacon, cell: [0, 0]}\n",
                         "6:5: error: pieces[0]",
                         "nothing in the level would register the Beacon: it needs one of "
                         "Flyer, Block"},
            BadLevelCase{"UnknownClockField", kGrid + "clock: {hours: 2}\n", "5:9: error: clock, hours",
                         "unknown field 'hours' of the level clock"},
            BadLevelCase{"WalkerNotUnderASpawner", kGrid + "pieces:\n  - {type: Walker, cell: [0, 0]}\n",
                         "6:5: error: pieces[0]", "the walker Walker is not under a spawner"},
            BadLevelCase{"WalkerUnderAnotherKindOfPiece",
                         kGrid + "pieces:\n  - {type: Chain, cell: [0, 0], walkers: [{}]}\n",
                         "6:43: error: pieces[0], walkers[0]", "the walker Walker is not under a spawner"},
            BadLevelCase{"SpawnerNotUnderAnIntro",
                         kGrid + "pieces:\n  - {type: Chain, cell: [0, 0], spawners: [{whole: 1}]}\n",
                         "6:44: error: pieces[0], spawners[0]", "the spawner Spawner is not under a board intro"},
            BadLevelCase{"MarkerOutsideTheGrid",
                         kGrid + "pieces:\n  - {type: Chain, cell: [0, 0], items: [{cells: [[5, 0]]}]}\n",
                         "6:50: error: pieces[0], items[0], cells", "cell (5, 0) is outside the 3 x 1 grid"},
            BadLevelCase{"UnknownFieldOfAMember",
                         kGrid + "pieces:\n  - {type: Chain, cell: [0, 0], items: [{speed: 2}]}\n",
                         "6:42: error: pieces[0], items[0], speed", "unknown field 'speed' of Item"},
            BadLevelCase{"ChildListNotAList", kGrid + "pieces:\n  - {type: Chain, cell: [0, 0], items: 3}\n",
                         "6:33: error: pieces[0], items", "a child list is a list"},
            BadLevelCase{"NameWithALeadingZero", kGrid, " error: ", "named 'Board-' and its number",
                         "Levels/Board-01.level"},
            BadLevelCase{"TooFewMembers", kGrid + "pieces:\n  - {type: Gateway, cell: [0, 0], targets: [{}]}\n",
                         "6:35: error: pieces[0], targets",
                         "a Gateway needs at least 2 members in 'targets', and this one has 1"},
            BadLevelCase{"MembersLeftOut", kGrid + "pieces:\n  - {type: Gateway, cell: [0, 0]}\n",
                         "6:5: error: pieces[0]",
                         "a Gateway needs at least 2 members in 'targets', and none are given"},
            BadLevelCase{"MemberCellOutsideTheGrid",
                         kGrid + "pieces:\n  - {type: Gateway, cell: [0, 0], targets: [{cell: [4, 0]}, {}]}\n",
                         "6:52: error: pieces[0], targets[0], cell", "cell (4, 0) is outside the 3 x 1 grid"},
            BadLevelCase{"AllZeroVector",
                         kGrid +
                             "pieces:\n  - {type: Gateway, cell: [0, 0], v3: {x: 0, y: 0, z: 0}, targets: [{}, {}]}\n",
                         "6:35: error: pieces[0], v3", "Gateway's v3 of all zeros means none"},
            BadLevelCase{"NotAboveZero", kGrid + "pieces:\n  - {type: Turret, cell: [0, 0], real: 0}\n",
                         "6:34: error: pieces[0], real", "Turret's real must be above 0"},
            BadLevelCase{"NoQuarterTurn", kGrid + "pieces:\n  - {type: Turret, cell: [0, 0], precise: 45}\n",
                         "6:34: error: pieces[0], precise", "Turret's precise must be 0, 90, 180 or 270 degrees"},
            BadLevelCase{"QuarterTurnPastTheLast", kGrid + "pieces:\n  - {type: Turret, cell: [0, 0], precise: 360}\n",
                         "6:34: error: pieces[0], precise", "must be 0, 90, 180 or 270"},
            BadLevelCase{"QuarterTurnBelowZero", kGrid + "pieces:\n  - {type: Turret, cell: [0, 0], precise: -90}\n",
                         "6:34: error: pieces[0], precise", "must be 0, 90, 180 or 270"},
            BadLevelCase{"QuarterTurnThatIsNoNumber",
                         kGrid + "pieces:\n  - {type: Turret, cell: [0, 0], precise: 90deg}\n",
                         "6:34: error: pieces[0], precise", "expected"},
            BadLevelCase{"RequiredReferenceLeftOut",
                         kGrid + "pieces:\n  - {type: Arrow, cell: [0, 0], id: a}\n"
                                 "  - {type: Hunter, at: [0, 1, 0], target: a}\n",
                         "7:5: error: pieces[1]", "the Hunter sets no 'sibling'; every Hunter needs one"},
            BadLevelCase{"MemberThatNeedsFloorOnAHole",
                         kGrid + "pieces:\n  - {type: Portal, cell: [0, 0], exit: [{cell: [1, 0]}]}\n",
                         "6:41: error: pieces[0], exit[0]",
                         "the Landing of the Portal needs floor, and cell (1, 0) is a hole"},
            BadLevelCase{"TwoMembersForAFieldOfOne",
                         kGrid + "pieces:\n  - {type: Portal, cell: [0, 0], exit: [{cell: [2, 0]}, {cell: [2, 0]}]}\n",
                         "6:5: error: pieces[0]", "a Portal takes one member in 'exit', and this one has 2"},
            BadLevelCase{"ExitWithStars", kGrid + "exit: Intro\nstars: 3\n", "5:7: error: exit",
                         "a level that leads out to another scene ends without stars"},
            BadLevelCase{"ExitThatIsNoSceneName", kGrid + "exit: [Intro]\n", "5:7: error: exit",
                         "the exit is the name of the scene"}));

    // The accepting side of the Turret rows above: those refuse `real: 0` and the turns 45, 360
    // and -90, and this one keeps the checks from refusing too much.
    TEST(LevelLintTest, QuarterTurnFieldsTakeTheFourQuarterTurnsAndPositiveFieldsAnythingAboveZero)
    {
        // All four turns appear once, one of them as 180.0, so a turn written with a decimal point
        // must be accepted too. The value 0.01 lies just above the excluded 0.
        for (const char* fields :
             {"precise: 0, real: 0.01", "precise: 90, real: 1.5", "precise: 180.0, real: 3", "precise: 270, real: 100"})
        {
            // A new project for each line of fields, so that a failure belongs to the one value
            // pair named in the message.
            LevelProject project;
            project.Write("Levels/Board-1.level",
                          kGrid + "pieces:\n  - {type: Turret, cell: [0, 0], " + fields + "}\n");
            BuildDiagnostics diagnostics;
            EXPECT_TRUE(project.Build(diagnostics)) << fields << ": " << diagnostics.FormatAll();
        }
    }

    // Lints a folder with two faults in one level, one in another and none in the third, then a
    // single clean file, then a path that does not exist.
    TEST(LevelLintTest, ReportsEveryProblemOfEveryLevelGiven)
    {
        LevelProject project;
        project.Write("Levels/Board-1.level", kGrid + "stars: 0\npieces:\n  - {type: Catapult, cell: [0, 0]}\n");
        project.Write("Levels/Board-2.level", "grid: |\n  + +\n   Q \n  + +\n");
        project.Write("Levels/Board-3.level", kGrid);
        BuildDiagnostics diagnostics;
        // Given a folder, the linter collects the ".level" files below it in sorted order and goes
        // on after a bad one. The tree it checks them against is the folder above "Levels".
        EXPECT_FALSE(LintLevels({(std::filesystem::path(project.Sources().Path()) / "Levels").string()},
                                project.Catalog(), diagnostics));
        const std::string messages = diagnostics.FormatAll();
        // Two from Board-1, one from Board-2 and none from Board-3. The exact count also catches a
        // problem reported twice, which the searches below would not notice.
        EXPECT_EQ(diagnostics.ErrorCount(), 3u) << messages;
        EXPECT_NE(messages.find("Board-1.level:5:8: error: stars"), std::string::npos) << messages;
        EXPECT_NE(messages.find("Board-1.level:7:12: error: pieces[0], type"), std::string::npos) << messages;
        EXPECT_NE(messages.find("Board-2.level:3:4: error: grid: unknown glyph 'Q'"), std::string::npos) << messages;

        BuildDiagnostics clean;
        // Board-3 lies beside the two bad levels, yet it must pass: a file given by itself brings
        // no other level of its folder into the check. The separate diagnostics keep the earlier
        // three errors out of the printed messages.
        EXPECT_TRUE(
            LintLevels({(std::filesystem::path(project.Sources().Path()) / "Levels" / "Board-3.level").string()},
                       project.Catalog(), clean))
            << clean.FormatAll();
        // Board-9 was never written, so the path is neither a folder nor a regular file and is
        // reported before any level is read.
        BuildDiagnostics missing;
        EXPECT_FALSE(
            LintLevels({(std::filesystem::path(project.Sources().Path()) / "Levels" / "Board-9.level").string()},
                       project.Catalog(), missing));
        EXPECT_NE(missing.FormatAll().find("names neither a level nor a folder"), std::string::npos);
    }

    // Covers the rules LintModel applies after a level has built: the one value of the key, what a
    // level marked with it must carry, and which levels need it.
    TEST(LevelLintTest, TheModelKeyIsNoneOnALevelWithAnAuthoredSolutionAndOnEveryLevelThatMovesOffTheGrid)
    {
        // Has no stars and no model key; each creature row adds the keys it is about after the
        // piece list.
        const std::string creature = kGrid + "pieces:\n  - {type: WanderingCreature, at: [0, 0, 0]}\n";
        struct Case
        {
            const char* name;
            std::string level;
            /// Empty: clean.
            const char* words;
        };
        const Case cases[] = {
            {"NoKey", kGrid + "stars: 1\n", nullptr},
            {"NoneWithItsSolution", kGrid + "model: none\nsolution:\n  - {t: 1, tap: [0, 0]}\nstars: 2\n", nullptr},
            {"UnknownValue", kGrid + "model: grid\n", "Board-1.level:5:8: error: model: unknown model 'grid'"},
            {"NoneWithoutASolution", kGrid + "model: none\nstars: 2\n",
             "Board-1.level:5:8: error: model: a level that says model: none carries its authored solution"},
            {"CreatureWithNone", creature + "model: none\nsolution:\n  - {t: 1, tap: [0, 0]}\nstars: 3\n", nullptr},
            {"CreatureWithoutNone", creature + "stars: 3\n",
             "error: model: the level places WanderingCreature, which moves off the grid: it says model: none"},
            {"CreatureWithoutStars", creature, nullptr},
        };
        for (const Case& c : cases)
        {
            LevelProject project;
            project.Write("Levels/Board-1.level", c.level);
            BuildDiagnostics diagnostics;
            const bool clean =
                LintLevels({(std::filesystem::path(project.Sources().Path()) / "Levels" / "Board-1.level").string()},
                           project.Catalog(), diagnostics);
            const std::string messages = diagnostics.FormatAll();
            // A null pointer marks a clean row. The loop has to go on to the next row here,
            // because searching for a null string below would be undefined behaviour.
            if (c.words == nullptr)
            {
                EXPECT_TRUE(clean) << c.name << ": " << messages;
                continue;
            }
            EXPECT_FALSE(clean) << c.name;
            // One error exactly: the level itself builds, and LintModel stops at the first rule
            // that is broken.
            EXPECT_EQ(diagnostics.ErrorCount(), 1u) << c.name << ": " << messages;
            EXPECT_NE(messages.find(c.words), std::string::npos) << c.name << ": " << messages;
        }
    }

    /// fenra_build --lint over one hand-written scene of the game's (with the game's script list beside it): its
    /// exit status and messages.
    PlayerTest::PlayerRun LintGameScene(const std::string& scene)
    {
        TemporaryFolder tree;
        std::map<std::string, std::string> files;
        // The scene lies one folder below the root because the linter takes the folder above the
        // scene's own as the source tree. The ".yaml" ending is what sends the file to the scene
        // checks instead of the level build.
        files["Scenes/Scene.yaml"] = scene;
        ContentTest::WriteTree(tree, files);
        std::vector<std::string> arguments = {"--lint",
                                              (std::filesystem::path(tree.Path()) / "Scenes/Scene.yaml").string()};
        // Every assembly is passed as its own "--assembly" and path pair. These are the game's
        // assemblies, since the scene checks look for scripts such as Stage and BonusItem by class
        // name.
        for (const std::string& assembly : LevelTest::GameAssemblies())
        {
            arguments.push_back("--assembly");
            arguments.push_back(assembly);
        }
        TemporaryFolder scratch;
        return PlayerTest::RunProgram(FENRA_BUILD_EXECUTABLE, arguments, scratch.Path());
    }

    // Counts messages by the ": error: " that stands before each one's context. Both colons belong
    // to the mark, so the bare word "error" inside a message's text does not add to the count.
    size_t ErrorCount(const std::string& messages)
    {
        size_t errors = 0;
        // The search resumes one character past the last hit, which is enough to leave that hit
        // behind and end at npos.
        for (size_t at = messages.find(": error: "); at != std::string::npos; at = messages.find(": error: ", at + 1))
            errors++;
        return errors;
    }

    /// A hand-written scene of the game's with stage objects of these names, each holding the game's stage script.
    std::string StageScene(const std::vector<std::string>& names)
    {
        std::string text = "objects:\n";
        // IDs start at 1 because the linter reads 0 as "no object".
        int32_t id = 1;
        for (const std::string& name : names)
        {
            // The name is quoted so that "0" stays text and the leading space of " 2" is kept; the
            // cases depend on both.
            text += "  - class: GameObject\n    id: " + std::to_string(id) + "\n    m_Name: \"" + name +
                    "\"\n    m_IsActive: 1\n    components:\n      - class: Transform\n      - class: MonoBehaviour\n" +
                    "        script: Stage\n";
            id += 10;
        }
        return text;
    }

    // Stages have no owner class, so all those of a scene form one sequence. The test checks that
    // sequence and the names that cannot be part of it.
    TEST(LevelLintTest, AHandWrittenScenesStagesAreNumberedZeroOneTwoWithoutAGap)
    {
        struct Case
        {
            std::vector<std::string> names;
            // The messages expected, one entry for each; an empty list means the scene is clean
            // and the exit status is 0.
            std::vector<std::string> errors;
        };
        // The numbers go into an ordered set, so "1", "0" passes in any file order. A name with a
        // sign, a space or a letter is reported and left out, so "0", "-1", " 2" leaves {0} and
        // gives two errors without a third for a gap. For "0", "2" the count expects 1 and meets
        // 2, so 1 is missing; for "1" it expects 0 at once. Only the first gap is reported.
        const Case cases[] = {
            {{"0", "1", "2"}, {}},
            {{"1", "0"}, {}},
            {{"0", "x"}, {"the stage object 'x' is named by no decimal number"}},
            {{"0", "-1", " 2"},
             {"the stage object '-1' is named by no decimal number", "the stage object ' 2' is named by no decimal"}},
            {{"0", "2"}, {"the stages' numbers run 0, 1, 2... without a gap, and 1 is missing"}},
            {{"1"}, {"and 0 is missing"}},
        };
        // Through fenra_build, a process of its own for each case: the script runtime a process starts keeps the
        // assemblies it started over, and other tests here start it over the managed tests' assemblies.
        for (const Case& c : cases)
        {
            const PlayerTest::PlayerRun run = LintGameScene(StageScene(c.names));
            const std::string label = ::testing::PrintToString(c.names) + "\n" + run.errors;
            EXPECT_EQ(run.exitStatus, c.errors.empty() ? 0 : 1) << label;
            // Together with the search for each text below, the equal count means that nothing
            // beyond the listed errors was reported.
            EXPECT_EQ(ErrorCount(run.errors), c.errors.size()) << label;
            for (const std::string& words : c.errors)
                EXPECT_NE(run.errors.find(words), std::string::npos) << label;
        }
    }

    /// A game object of the scene with a transform (under the transform `father` when not 0) and the game's script
    /// of that class (none when empty); `id` is the object's, `id + 1` its transform's.
    std::string SceneObject(int32_t id, const std::string& name, int32_t father, const std::string& script)
    {
        // The transform gets an ID of its own so that a child can name it: parents are linked from
        // transform to transform, and `father` is therefore a transform's ID, not a game object's.
        std::string text =
            "  - class: GameObject\n    id: " + std::to_string(id) + "\n    m_Name: \"" + name +
            "\"\n    m_IsActive: 1\n    components:\n      - class: Transform\n        id: " + std::to_string(id + 1) +
            "\n";
        // A root leaves the field out, and the linter then records no parent for the object.
        if (father != 0)
            text += "        m_Father: " + std::to_string(father) + "\n";
        if (!script.empty())
            text += "      - class: MonoBehaviour\n        script: " + script + "\n";
        return text;
    }

    // Items are grouped by the nearest object at or above them that carries the chain script, and
    // each group must run from 0 by itself. Items under no chain form one group of their own.
    TEST(LevelLintTest, AHandWrittenScenesBonusItemsAreNumberedZeroOneTwoWithoutAGapUnderEachChain)
    {
        // These must equal the class names the linter looks for in a script's class chain; with
        // another spelling the objects would be passed over and the clean rows would still
        // succeed.
        const std::string kChainScript = "BonusChain";
        const std::string kItemScript = "BonusItem";
        const std::string kStageScript = "Stage";
        struct Chain
        {
            /// Empty: the items stand at the scene's root, under no chain.
            std::string name;
            std::vector<std::string> items;
        };
        struct Case
        {
            std::vector<Chain> chains;
            std::vector<std::string> errors;
            /// Stage objects of the same scene, numbered apart from the items.
            std::vector<std::string> stages = {};
        };
        // North with 0, 1 and South with 1, 2 shows the grouping: taken together they would be 0,
        // 1, 2 without a gap, but South by itself lacks 0. The row with an empty chain name puts
        // its items at the root, and its message then has no "under" part. In the last row the
        // stage 0 must not fill the gap of the chain's lone item 1, and the stage 'x' is reported
        // by the stages' check alone.
        const Case cases[] = {
            {{{"Chain", {"0", "1", "2"}}}, {}},
            {{{"Chain", {"2", "0", "1"}}}, {}},
            {{{"Chain", {}}}, {}},
            {{{"Chain", {"0", "one"}}},
             {"the bonus item 'one' is named by no decimal number; bonus items are named by their numbers 0, 1, 2..."}},
            {{{"Chain", {"-1", "0", "1.5"}}},
             {"the bonus item '-1' is named by no decimal", "the bonus item '1.5' is named by no decimal"}},
            {{{"Chain", {"0", "2"}}},
             {"the bonus items' numbers under 'Chain' run 0, 1, 2... without a gap, and 1 is missing"}},
            {{{"Chain", {"1"}}}, {"under 'Chain' run 0, 1, 2... without a gap, and 0 is missing"}},
            // Each chain numbers its own items.
            {{{"North", {"0", "1"}}, {"South", {"0"}}}, {}},
            {{{"North", {"0", "1"}}, {"South", {"1", "2"}}},
             {"the bonus items' numbers under 'South' run 0, 1, 2... without a gap, and 0 is missing"}},
            {{{"", {"0", "2"}}}, {"the bonus items' numbers run 0, 1, 2... without a gap, and 1 is missing"}},
            // Stages and items are numbered apart: stages 0, 1 and items 0, 1 agree, and each check finds its own.
            {{{"Chain", {"0", "1"}}}, {}, {"0", "1"}},
            {{{"Chain", {"1"}}},
             {"under 'Chain' run 0, 1, 2... without a gap, and 0 is missing",
              "the stage object 'x' is named by no decimal number"},
             {"0", "x"}},
        };
        // Through fenra_build, a process of its own for each case (see the stages' test above).
        for (const Case& c : cases)
        {
            std::string scene = "objects:\n";
            // Steps of 10 leave room for the IDs derived from each one: `id + 1` for the object's
            // transform, `id + 5` for an item's piece and `id + 6` for that piece's transform. A
            // first chain is 10 and 11, its first item 20 and 21, and the item's piece 25 and 26.
            int32_t id = 10;
            for (const Chain& chain : c.chains)
            {
                // Stays 0 when the chain has no name, which puts the items at the scene's root.
                int32_t father = 0;
                if (!chain.name.empty())
                {
                    scene += SceneObject(id, chain.name, 0, kChainScript);
                    // The chain's transform, taken before `id` moves on to the first item.
                    father = id + 1;
                    id += 10;
                }
                for (const std::string& item : chain.items)
                {
                    // The item carries the script and the number. The piece below it has neither,
                    // and its name "Piece" must raise no error, because the check looks only at
                    // objects that carry the item script.
                    scene += SceneObject(id, item, father, kItemScript);
                    // A piece of the item, below it.
                    scene += SceneObject(id + 5, "Piece", id + 1, "");
                    id += 10;
                }
            }
            for (const std::string& stage : c.stages)
            {
                // Stages stand at the root, outside every chain, in the same file as the items.
                scene += SceneObject(id, stage, 0, kStageScript);
                id += 10;
            }
            const PlayerTest::PlayerRun run = LintGameScene(scene);
            const std::string label = scene + "\n" + run.errors;
            EXPECT_EQ(run.exitStatus, c.errors.empty() ? 0 : 1) << label;
            EXPECT_EQ(ErrorCount(run.errors), c.errors.size()) << label;
            for (const std::string& words : c.errors)
                EXPECT_NE(run.errors.find(words), std::string::npos) << words << "\n" << label;
        }
    }

    // The linter counts the entries of the creature's list and how many of them refer to nothing;
    // a creature passes with exactly four entries and no empty one.
    TEST(LevelLintTest, AHandWrittenScenesWanderingCreatureHoldsFourIndicators)
    {
        struct Case
        {
            /// The indicators' list as written, or empty to leave the field out.
            std::string indicators;
            std::string error;
        };
        // The number in the message is the entries given less the missing ones: [12, 22, 0, 42]
        // has four entries and one empty, so 3, the same as the list that is one short. Five
        // entries are refused as well, and the repeated 12 counts like any other. With the field
        // left out there is nothing to count, so 0.
        const Case cases[] = {
            {"[12, 22, 32, 42]", ""},
            {"[12, 22, 32]", "the wandering creature 'Creature' has 3 of its four indicators"},
            {"[12, 22, 0, 42]", "has 3 of its four indicators"},
            {"[12, 22, 32, 42, 12]", "has 5 of its four indicators"},
            {"", "has 0 of its four indicators"},
        };
        for (const Case& c : cases)
        {
            std::string scene = "objects:\n";
            for (int32_t lamp = 0; lamp < 4; lamp++)
            {
                // The lamps are 10, 20, 30 and 40, and their lights, at `id + 2`, are 12, 22, 32
                // and 42. The lists above refer to these light components, so the two must change
                // together.
                const int32_t id = 10 * (lamp + 1);
                scene += "  - class: GameObject\n    id: " + std::to_string(id) + "\n    m_Name: \"Lamp\"\n" +
                         "    m_IsActive: 1\n    components:\n      - class: Transform\n" +
                         "      - class: Light\n        id: " + std::to_string(id + 2) + "\n";
            }
            // ID 100 lies clear of the lamps' range, and the name is the one the expected message
            // quotes.
            scene += "  - class: GameObject\n    id: 100\n    m_Name: \"Creature\"\n    m_IsActive: 1\n"
                     "    components:\n      - class: Transform\n      - class: MonoBehaviour\n"
                     "        script: WanderingCreature\n";
            if (!c.indicators.empty())
                scene += "        indicators: " + c.indicators + "\n";
            const PlayerTest::PlayerRun run = LintGameScene(scene);
            const std::string label = c.indicators + "\n" + run.errors;
            EXPECT_EQ(run.exitStatus, c.error.empty() ? 0 : 1) << label;
            EXPECT_EQ(ErrorCount(run.errors), c.error.empty() ? 0u : 1u) << label;
            if (!c.error.empty())
            {
                EXPECT_NE(run.errors.find(c.error), std::string::npos) << label;
            }
        }
    }

    // A floor passes when the object itself or one at any height above it carries the intro
    // script; an intro elsewhere in the scene does not help.
    TEST(LevelLintTest, AHandWrittenScenesCrumblingFloorsStandUnderABoardIntro)
    {
        struct Case
        {
            const char* name;
            std::string scene;
            size_t errors;
        };
        // SceneObject gives the transform `id + 1`, so father 11 is object 10 and father 21 is
        // object 20. In the deeper case the search climbs from 30 to 20 to 10 and finds the intro
        // there. At the root it starts at 20, finds no parent and ends, although an intro stands
        // beside it. Under the plain Row it climbs from 20 to 10 and ends without one.
        const Case cases[] = {
            {"under an intro",
             SceneObject(10, "Board", 0, "BoardIntro") + SceneObject(20, "Floor", 11, "CrumblingFloor"), 0},
            {"deeper under one",
             SceneObject(10, "Board", 0, "BoardIntro") + SceneObject(20, "Row", 11, "") +
                 SceneObject(30, "Floor", 21, "CrumblingFloor"),
             0},
            {"at the root", SceneObject(10, "Board", 0, "BoardIntro") + SceneObject(20, "Floor", 0, "CrumblingFloor"),
             1},
            {"under another object", SceneObject(10, "Row", 0, "") + SceneObject(20, "Floor", 11, "CrumblingFloor"), 1},
        };
        // Through fenra_build, a process of its own for each case (see the stages' test above).
        for (const Case& c : cases)
        {
            // SceneObject writes list entries alone, so the key that opens the list is added here.
            const PlayerTest::PlayerRun run = LintGameScene("objects:\n" + c.scene);
            const std::string label = std::string(c.name) + "\n" + run.errors;
            EXPECT_EQ(run.exitStatus, c.errors == 0 ? 0 : 1) << label;
            EXPECT_EQ(ErrorCount(run.errors), c.errors) << label;
            if (c.errors != 0)
            {
                EXPECT_NE(run.errors.find("the crumbling floor 'Floor' is under no board intro"), std::string::npos)
                    << label;
            }
        }
    }

    /// fenra_build --lint run on paths below the fixture project; its messages are on standard error.
    PlayerTest::PlayerRun LintRun(const std::vector<std::string>& paths)
    {
        std::vector<std::string> arguments = {"--lint"};
        // With no paths, "--lint" is followed directly by the assembly options, which is the
        // misuse the last case of the test below runs.
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        // The test assemblies here, not the game's: the levels of this run use piece types of the
        // fixture project, such as Arrow.
        for (const std::string& assembly : LevelTest::TestAssemblies())
        {
            arguments.push_back("--assembly");
            arguments.push_back(assembly);
        }
        TemporaryFolder scratch;
        return PlayerTest::RunProgram(FENRA_BUILD_EXECUTABLE, arguments, scratch.Path());
    }

    // Pins the exit status a calling script would rely on: 0 for clean, 1 for a problem in what
    // was given, 2 for a wrong command line.
    TEST(LevelLintTest, TheBuildersLintModeExitsZeroWhenCleanOneOnAnyProblemAndTwoWhenMisused)
    {
        LevelProject project;
        const std::filesystem::path levels = std::filesystem::path(project.Sources().Path()) / "Levels";
        // The accepted counterpart of the row ValueOfTheWrongKind: the same field with a whole
        // number.
        project.Write("Levels/Board-1.level", kGrid + "pieces:\n  - {type: Arrow, cell: [0, 0], whole: 4}\n");
        project.Write("Levels/Board-2.level", kGrid);

        const PlayerTest::PlayerRun clean = LintRun({levels.string()});
        EXPECT_EQ(clean.exitStatus, 0) << clean.errors;
        // A clean run must not so much as mention an error, whatever its exit status.
        EXPECT_EQ(clean.errors.find("error"), std::string::npos) << clean.errors;

        // The two bad levels join the two clean ones in the same folder, so the second run differs
        // from the first by these files alone.
        project.Write("Levels/Board-3.level", kGrid + "stars: 4\n");
        project.Write("Levels/Board-4.level", "grid: |\n  + +\n   Q \n  + +\n");
        const PlayerTest::PlayerRun bad = LintRun({levels.string()});
        EXPECT_EQ(bad.exitStatus, 1) << bad.errors;
        EXPECT_NE(bad.errors.find("Board-3.level:5:8: error: stars"), std::string::npos) << bad.errors;
        EXPECT_NE(bad.errors.find("Board-4.level:3:4: error: grid: unknown glyph 'Q'"), std::string::npos)
            << "every file's problems, not the first file's alone: " << bad.errors;

        // Still clean with bad levels beside it, since only the file named is checked.
        const PlayerTest::PlayerRun oneFile = LintRun({(levels / "Board-2.level").string()});
        EXPECT_EQ(oneFile.exitStatus, 0) << "a clean file given alone: " << oneFile.errors;
        const PlayerTest::PlayerRun missing = LintRun({(levels / "Board-9.level").string()});
        // A path that does not exist counts as a problem found, status 1, and not as misuse,
        // status 2.
        EXPECT_EQ(missing.exitStatus, 1) << missing.errors;
        EXPECT_NE(missing.errors.find("names neither a level nor a folder"), std::string::npos) << missing.errors;

        const PlayerTest::PlayerRun nothing = LintRun({});
        EXPECT_EQ(nothing.exitStatus, 2) << "--lint without a path is a usage error: " << nothing.errors;
    }
} // namespace
