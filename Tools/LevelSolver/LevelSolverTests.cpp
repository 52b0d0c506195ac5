// The level solver: a table of small boards with known answers and of boards it cannot win, the checks of a
// level, what --write stores, and the solver program's answers to a broken level and to a search past its budget.

#include "Tools/LevelSolver/LevelSolver.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
    const LevelPieceTable& ShippedPieceTable()
    {
        static const LevelPieceTable table = []
        {
            LevelPieceTable loaded;
            std::string messages;
            EXPECT_TRUE(LoadPieceTable(std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/Pieces.yaml", loaded, messages))
                << messages;
            return loaded;
        }();
        return table;
    }

    /// The model of a level's text, which must parse and be modelled.
    LevelModel ModelOf(const std::string& text)
    {
        LevelSource level;
        level.displayPath = "Board-1.level";
        BuildDiagnostics diagnostics;
        EXPECT_TRUE(ParseLevelSource(text, level, diagnostics)) << diagnostics.FormatAll();
        LevelModel model;
        std::string why;
        EXPECT_TRUE(model.Build(level, ShippedPieceTable(), why)) << why;
        return model;
    }

    std::string Placement(const std::vector<LevelArrow>& arrows)
    {
        std::string text;
        for (const LevelArrow& arrow : arrows)
            text += (text.empty() ? "" : ", ") + DescribeArrow(arrow);
        return text;
    }

    // Three walkers wait in the pen on (0, 0) behind the start gate on (1, 0), then walk east along row 0 and off
    // the board at (3, 0) unless turned; the goal on (3, 2) is reached only up column 3.
    const char* const kCorner = R"(grid: |
  + + + + +
         . 
  + + + + +
         . 
  +-+ + + +
  |. D . . 
  +-+ + + +
pieces:
  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 3}
  - {type: Goal, cell: [3, 2], id: goal}
  - {type: BonusChain, at: [0, 0, 3], goal: goal}
board: {showBoard: true}
)";

    // The bouncer on (3, 0) sends the walkers back west into their pen, which turns them east again, for ever. Up
    // column 2 they reach (2, 2) heading north with nothing beyond: only a second arrow there, turned west, takes
    // them along row 2 to the goal on (0, 2).
    const char* const kBouncerLoop = R"(grid: |
  + + + + +
   . . .   
  + + + + +
       .   
  +-+ + + +
  |. D . b 
  +-+ + + +
pieces:
  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 2}
  - {cell: [3, 0], yaw: 90}
  - {type: Goal, cell: [0, 2], id: goal}
  - {type: BonusChain, at: [0, 0, 4], goal: goal}
board: {showBoard: true}
)";

    // No pen: the walker heads east from (0, 0) to the reverser on (2, 0), which sends it back west and off the
    // board past (0, 0). It must turn north on (1, 0), on its way there or back, to the goal on (1, 2).
    const char* const kReverserTrap = R"(grid: |
  + + + +
     .   
  + + + +
     .   
  + + + +
   . . r 
  + + + +
pieces:
  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 1}
  - {type: Goal, cell: [1, 2], id: goal}
  - {type: BonusChain, at: [0, 0, 4], goal: goal}
board: {showBoard: true}
)";

    // A stage with one pad on (2, 1), above the walker's row: turned north on (2, 0) it is caught there, the stage
    // is done, the goal on (2, 2) drops in and the pad lets the walker go on up into it three seconds later.
    const char* const kStage = R"(grid: |
  + + + + +
       .   
  + + + + +
       .   
  + + + + +
   . . . . 
  + + + + +
pieces:
  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 1}
  - {type: Goal, cell: [2, 2], id: goal}
  - type: StageSequencer
    at: [0, 0, 4]
    goal: goal
    finalSeconds: 30
    stages:
      - {cells: [[2, 1]], seconds: 30}
board: {showBoard: true}
)";

    // A launcher on (5, 1) fires west along row 1 five times a second; its shots explode at the fence west of (3, 1).
    // Up column 3 the walkers would cross the line of fire; up column 2, behind the fence, they are safe, and the
    // fence north of (2, 2) turns them east to the goal on (3, 2).
    const char* const kLauncherLane = R"(grid: |
  + + +-+ + + +
       . .     
  + + + + + + +
       .|. . L 
  + + + + + + +
   . . . .     
  + + + + + + +
pieces:
  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 3}
  - {cell: [5, 1], yaw: 0, fixedHeading: true, startDelay: 0.1, interval: 0.2}
  - {type: Goal, cell: [3, 2], id: goal}
  - {type: BonusChain, at: [0, 0, 4], goal: goal}
board: {showBoard: true}
)";

    // The goal on (1, 2) lies beyond a row of holes.
    const char* const kIsland = R"(grid: |
  + + + +
     .   
  + + + +
         
  + + + +
   . . . 
  + + + +
pieces:
  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 1}
  - {type: Goal, cell: [1, 2], id: goal}
  - {type: BonusChain, at: [0, 0, 4], goal: goal}
board: {showBoard: true}
)";

    // The goal on (2, 1) is fenced in on every side.
    const char* const kFencedGoal = R"(grid: |
  + + + +
   . . . 
  + + +-+
   . .|.|
  + + +-+
   . . . 
  + + + +
pieces:
  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 2}
  - {type: Goal, cell: [2, 1], id: goal}
  - {type: BonusChain, at: [0, 0, 4], goal: goal}
board: {showBoard: true}
)";

    struct SolvedBoardCase
    {
        const char* name;
        const char* level;
        /// Empty: no win within five arrows.
        std::vector<LevelArrow> arrows;
        int32_t stars;
        int64_t score;
    };

    void PrintTo(const SolvedBoardCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class SolvedBoardTest : public ::testing::TestWithParam<SolvedBoardCase>
    {
    };

    TEST_P(SolvedBoardTest, FindsTheKnownAnswerOrNoneWithinFiveArrows)
    {
        const SolvedBoardCase& c = GetParam();
        const LevelModel model = ModelOf(c.level);
        LevelSearchOptions options;
        options.nodeBudget = 20000;
        const LevelSearchResult result = SolveLevel(model, options);
        if (c.arrows.empty())
        {
            EXPECT_EQ(result.status, LevelSearchStatus::None)
                << Placement(result.arrows) << ": " << DescribeOutcome(result.outcome);
            return;
        }
        ASSERT_EQ(result.status, LevelSearchStatus::Found) << result.nodes << " placements played";
        EXPECT_EQ(Placement(result.arrows), Placement(c.arrows));
        EXPECT_EQ(result.outcome.end, LevelModelEnd::Won);
        EXPECT_EQ(result.outcome.stars, c.stars) << DescribeOutcome(result.outcome);
        EXPECT_EQ(result.outcome.score, c.score) << DescribeOutcome(result.outcome);
        // None of the answers wins without its arrows.
        EXPECT_NE(model.Run({}, LevelModelLimits()).end, LevelModelEnd::Won);
    }

    INSTANTIATE_TEST_SUITE_P(
        Boards, SolvedBoardTest,
        ::testing::Values(SolvedBoardCase{"OneArrowAtACorner", kCorner, {{{3, 0}, 2}}, 3, 15000},
                          SolvedBoardCase{"BouncerLoopNeedsTwo", kBouncerLoop, {{{2, 0}, 2}, {{2, 2}, 1}}, 3, 10000},
                          SolvedBoardCase{"ReverserTrap", kReverserTrap, {{{1, 0}, 2}}, 3, 5000},
                          SolvedBoardCase{"StageBoard", kStage, {{{2, 0}, 2}}, 3, 6000},
                          SolvedBoardCase{"LauncherLane", kLauncherLane, {{{2, 0}, 2}}, 3, 15000},
                          SolvedBoardCase{"GoalBeyondHoles", kIsland, {}, 0, 0},
                          SolvedBoardCase{"FencedInGoal", kFencedGoal, {}, 0, 0}),
        [](const ::testing::TestParamInfo<SolvedBoardCase>& info) { return std::string(info.param.name); });

    TEST(LevelSolverTest, UpTheLineOfFireTheLaunchersShotsTakeWalkers)
    {
        const LevelModel model = ModelOf(kLauncherLane);
        const LevelModelOutcome exposed = model.Run(LevelModel::LayMoves({{{3, 0}, 2}}), LevelModelLimits());
        EXPECT_GT(exposed.lost, 0) << DescribeOutcome(exposed);
        EXPECT_LT(exposed.stars, 3) << DescribeOutcome(exposed);
    }

    TEST(LevelSolverTest, ASearchPastItsBudgetSaysSoInsteadOfAnAnswer)
    {
        const LevelModel model = ModelOf(kIsland);
        LevelSearchOptions options;
        options.nodeBudget = 3;
        const LevelSearchResult result = SolveLevel(model, options);
        EXPECT_EQ(result.status, LevelSearchStatus::BudgetExceeded);
        EXPECT_LE(result.nodes, 3);
    }

    TEST(LevelSolverTest, WithSolutionReplacesTheSolutionStarsAndScoreAndKeepsTheRest)
    {
        const std::string text = std::string(kCorner) + "seed: 1\nsolution:\n  - {t: 3, lay: [2, 0], dir: -z}\n" +
                                 "  - {t: 4, tap: [2, 0]}\n# the end\nstars: 1\n";
        const std::string written = WithSolution(text, {{{3, 0}, 2}, {{2, 0}, 3}}, 3, 15000);
        EXPECT_NE(written.find("solution:\n  - {t: 0.2, lay: [3, 0], dir: +z}\n  - {t: 0.4, lay: [2, 0], dir: +x}\n"
                               "# the end\nstars: 3\nscore: 15000\n"),
                  std::string::npos)
            << written;
        EXPECT_EQ(written.find("tap"), std::string::npos) << written;
        EXPECT_EQ(written.rfind(kCorner, 0), 0u) << "the board is kept";
        LevelSource level;
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(ParseLevelSource(written, level, diagnostics)) << diagnostics.FormatAll();
        ASSERT_EQ(level.solutionSteps.size(), 2u);
        EXPECT_EQ(level.score, 15000);
        EXPECT_EQ(WithSolution(kCorner, {}, 1, 0).find("solution: []\nstars: 1\nscore: 0\n"),
                  std::string(kCorner).size());
    }

    TEST(LevelSolverTest, TheModelAgreesWithAReplayOnItsCountsAndItsResultWithinAFrame)
    {
        LevelModelOutcome model;
        model.end = LevelModelEnd::Won;
        model.saved = 2;
        model.walkerTotal = 3;
        model.lost = 1;
        model.bonusCollected = 1;
        model.bonusTotal = 2;
        model.resultFrame = 140;
        const auto probe = [](int32_t frame, const char* counts)
        {
            return "probe: scene Board-9 frame 1\nprobe: result complete frame " + std::to_string(frame) +
                   "\nprobe: pace 1\nprobe: saved " + counts + "\nprobe: stars 2 score 11000\n";
        };
        // The probe prints the result in the frame the menu opens its panel.
        EXPECT_EQ(CompareWithReplay(model, probe(140, "2/3 bonus 1/2")), "");
        EXPECT_EQ(CompareWithReplay(model, probe(141, "2/3 bonus 1/2")), "");
        EXPECT_EQ(CompareWithReplay(model, probe(139, "2/3 bonus 1/2")), "");
        EXPECT_EQ(CompareWithReplay(model, probe(142, "2/3 bonus 1/2")),
                  "the replay's result comes in frame 142, the model's in frame 140");
        EXPECT_EQ(CompareWithReplay(model, probe(140, "3/3 bonus 2/2")),
                  "the replay saved 3/3, the model 2/3; the replay collected bonus 2/2, the model 1/2");
        EXPECT_EQ(CompareWithReplay(model, "probe: scene Board-9 frame 1\n"), "the replay printed no result");
        model.end = LevelModelEnd::Lost;
        EXPECT_EQ(CompareWithReplay(model, probe(140, "2/3 bonus 1/2")),
                  "the replay's result is complete, the model's failed");
    }

    /// Writes the level into a folder of its own beside a copy of the shipped piece table.
    std::string WriteLevel(const TemporaryFolder& folder, const std::string& name, const std::string& text)
    {
        std::filesystem::copy_file(std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/Pieces.yaml",
                                   std::filesystem::path(folder.Path()) / "Pieces.yaml",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string path = (std::filesystem::path(folder.Path()) / name).string();
        std::ofstream(path) << text;
        return path;
    }

    TEST(LevelSolverTest, TheChecksPassAStoredThreeStarSolutionAndNameWhatFails)
    {
        TemporaryFolder folder;
        const std::string good = WriteLevel(folder, "Board-1.level",
                                            std::string(kBouncerLoop) + "solution:\n  - {t: 1, lay: [2, 0], dir: +z}\n"
                                                                        "  - {t: 1.5, lay: [2, 2], dir: -x}\n"
                                                                        "stars: 3\nscore: 10000\n");
        LevelCheckResult check = CheckLevel(good, ShippedPieceTable(), 20000);
        EXPECT_TRUE(check.passed) << check.message;

        // The same board with a third arrow that changes nothing: three stars with fewer arrows exist.
        const std::string wasteful =
            WriteLevel(folder, "Board-2.level",
                       std::string(kBouncerLoop) + "solution:\n  - {t: 1, lay: [2, 0], dir: +z}\n"
                                                   "  - {t: 1.5, lay: [2, 2], dir: -x}\n"
                                                   "  - {t: 2, lay: [1, 2], dir: -x}\nstars: 3\nscore: 10000\n");
        check = CheckLevel(wasteful, ShippedPieceTable(), 20000);
        EXPECT_FALSE(check.passed);
        EXPECT_NE(check.message.find("three stars with 2 arrows ((2, 0) +z, (2, 2) -x), fewer than the solution's 3"),
                  std::string::npos)
            << check.message;

        const std::string wrongScore = WriteLevel(folder, "Board-3.level",
                                                  std::string(kCorner) + "solution:\n  - {t: 1, lay: [3, 0], dir: +z}\n"
                                                                         "stars: 3\nscore: 14000\n");
        check = CheckLevel(wrongScore, ShippedPieceTable(), 20000);
        EXPECT_FALSE(check.passed);
        EXPECT_NE(check.message.find("Board-3.level: the stored solution gives saved 3/3 bonus 0/0, won, 3 stars, "
                                     "score 15000"),
                  std::string::npos)
            << check.message;

        // Won by just watching: the walker walks out of its pen into the goal.
        const std::string watched = WriteLevel(folder, "Board-4.level", R"(grid: |
  +-+ + + +
  |. D . . 
  +-+ + + +
pieces:
  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 1}
  - {type: Goal, cell: [3, 0], id: goal}
  - {type: BonusChain, at: [0, 0, 1], goal: goal}
board: {showBoard: true}
solution: []
stars: 3
score: 5000
)");
        check = CheckLevel(watched, ShippedPieceTable(), 20000);
        EXPECT_FALSE(check.passed);
        EXPECT_NE(check.message.find("Board-4.level: won with no arrow at all"), std::string::npos) << check.message;
    }

    TEST(LevelSolverTest, TheProgramGivesTheBuildersMessageForABrokenLevelAndNamesALevelPastItsBudget)
    {
        TemporaryFolder folder;
        const std::string broken = WriteLevel(folder, "Board-5.level", "grid: |\n  + +\n   | \n  + +\n");
        TemporaryFolder scratch;
        PlayerTest::PlayerRun run = PlayerTest::RunProgram(FENRA_LEVEL_SOLVE_EXECUTABLE, {broken}, scratch.Path());
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.errors.find(broken + ":3:4: error: grid"), std::string::npos) << run.errors;

        const std::string island = WriteLevel(folder, "Board-6.level", kIsland);
        run = PlayerTest::RunProgram(FENRA_LEVEL_SOLVE_EXECUTABLE, {island, "--budget", "5"}, scratch.Path());
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.output.find(island + ": the search stopped at its node budget of 5 placements"),
                  std::string::npos)
            << run.output;

        run = PlayerTest::RunProgram(FENRA_LEVEL_SOLVE_EXECUTABLE, {island, "--arrows", "9"}, scratch.Path());
        EXPECT_EQ(run.exitStatus, 2);
    }

    TEST(LevelSolverTest, WriteStoresTheSolutionThatTheChecksThenPass)
    {
        TemporaryFolder folder;
        const std::string path = WriteLevel(folder, "Board-7.level", std::string(kCorner) + "seed: 1\n");
        TemporaryFolder scratch;
        PlayerTest::PlayerRun run =
            PlayerTest::RunProgram(FENRA_LEVEL_SOLVE_EXECUTABLE, {path, "--write"}, scratch.Path());
        EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
        EXPECT_NE(run.output.find("3 stars, score 15000"), std::string::npos) << run.output;
        LevelSource level;
        std::string messages;
        ASSERT_TRUE(LoadLevel(path, level, messages)) << messages;
        ASSERT_EQ(level.solutionSteps.size(), 1u);
        EXPECT_EQ(level.solutionSteps[0].cell, (LevelCell{3, 0}));
        EXPECT_EQ(level.stars, 3);
        EXPECT_EQ(level.score, 15000);
        run = PlayerTest::RunProgram(FENRA_LEVEL_SOLVE_EXECUTABLE, {path, "--check"}, scratch.Path());
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("1 passed, 0 failed, 0 skipped"), std::string::npos) << run.output;
    }
} // namespace
