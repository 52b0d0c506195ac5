// The grid model: what it plays and what it says it does not, and the rules whose timing and counts the stars
// depend on (the start countdown, a fall, a hostile walker's touch, the arrow stock).

#include "Tools/LevelSolver/LevelSolver.h"

#include <gtest/gtest.h>

namespace
{
    const LevelPieceTable& PieceTableForModel()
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

    /// Builds the model of the text; `why` says why it is not modelled.
    bool BuildModel(const std::string& text, LevelModel& model, std::string& why)
    {
        LevelSource level;
        level.displayPath = "Board-1.level";
        BuildDiagnostics diagnostics;
        EXPECT_TRUE(ParseLevelSource(text, level, diagnostics)) << diagnostics.FormatAll();
        return model.Build(level, PieceTableForModel(), why);
    }

    // Walkers penned on (0, 0) behind the start gate on (1, 0), then east along row 0 to the goal on (3, 0).
    std::string GatedRow(int32_t walkers, const std::string& extra)
    {
        return "grid: |\n  +-+ + + +\n  |. D . . \n  +-+ + + +\npieces:\n"
               "  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: " +
               std::to_string(walkers) +
               "}\n  - {type: Goal, cell: [3, 0], id: goal}\n  - {type: BonusChain, at: [0, 0, 1], goal: goal}\n" +
               "board: {showBoard: true}\n" + extra;
    }

    TEST(LevelModelTest, SaysWhichLevelsItDoesNotPlay)
    {
        struct Case
        {
            const char* name;
            std::string level;
            const char* why;
        };
        const Case cases[] = {
            {"ModelNone", GatedRow(1, "model: none\n"), "the level says model: none"},
            {"Creature",
             "grid: |\n  + +\n   . \n  + +\npieces:\n  - {type: FlyingCreature, at: [3, 0, 9]}\n"
             "board: {showBoard: true}\n",
             "pieces the model lacks: FlyingCreature"},
            {"AnotherWalker",
             "grid: |\n  + +\n   . \n  + +\npieces:\n  - {type: WalkerSpawner, cell: [0, 0], count: 1, prefab: "
             "\"Prefabs/PreyScout.yaml:1\"}\nboard: {showBoard: true}\n",
             "walkers of Prefabs/PreyScout.yaml:1"},
            {"HiddenBoard", "grid: |\n  + +\n   . \n  + +\n", "a board that is not shown from the start"},
            {"Groups", GatedRow(1, "groups:\n  late: {zoomAmount: 2}\n"), "groups of pieces"},
        };
        for (const Case& c : cases)
        {
            LevelModel model;
            std::string why;
            EXPECT_FALSE(BuildModel(c.level, model, why)) << c.name;
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }

    TEST(LevelModelTest, TheStartGateHoldsTheWalkersForItsCountdown)
    {
        LevelModel early;
        LevelModel late;
        std::string why;
        ASSERT_TRUE(BuildModel(GatedRow(2, "clock: {startCountdown: 5}\n"), early, why)) << why;
        ASSERT_TRUE(BuildModel(GatedRow(2, "clock: {startCountdown: 8}\n"), late, why)) << why;
        const LevelModelOutcome first = early.Run({}, LevelModelLimits());
        const LevelModelOutcome second = late.Run({}, LevelModelLimits());
        ASSERT_EQ(first.end, LevelModelEnd::Won) << DescribeOutcome(first);
        ASSERT_EQ(second.end, LevelModelEnd::Won) << DescribeOutcome(second);
        EXPECT_EQ(first.score, 10000);
        EXPECT_EQ(first.stars, 3);
        // Three more seconds of countdown are 90 frames, give or take the frame the rounded count reaches 0 in.
        EXPECT_GE(second.endFrame - first.endFrame, 89);
        EXPECT_LE(second.endFrame - first.endFrame, 91);
        // The gate opens when the countdown rounds to 0, half a second before it runs out: 4.5 s of 30 frames,
        // then two cells at 1.8 cells a second; the last walker half a second later still.
        EXPECT_GT(first.endFrame, 30 * 4.5 + 30 * 2 / 1.8);
        // The menu counts the 0.8 s from the frame of the win on, the first the win's own: 24 frames of the replay's
        // clock fall a hair short of it, so the panel opens in the 25th.
        EXPECT_EQ(first.resultFrame - first.endFrame, 24);
    }

    TEST(LevelModelTest, AWalkerOffTheBoardFallsAndIsLostASecondLater)
    {
        LevelModel model;
        std::string why;
        // The goal is on the row above, out of the way.
        ASSERT_TRUE(BuildModel("grid: |\n  + + +\n     . \n  + + +\n   . . \n  + + +\npieces:\n"
                               "  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 1, firstDelay: 0.1}\n"
                               "  - {type: Goal, cell: [1, 1], id: goal}\n"
                               "  - {type: BonusChain, at: [0, 0, 3], goal: goal}\nboard: {showBoard: true}\n",
                               model, why))
            << why;
        const LevelModelOutcome outcome = model.Run({}, LevelModelLimits());
        EXPECT_EQ(outcome.end, LevelModelEnd::Lost) << DescribeOutcome(outcome);
        EXPECT_EQ(outcome.lost, 1);
        EXPECT_EQ(outcome.stars, 0);
        // Out at about 0.15 s, over the edge of (1, 0) once it has walked a cell and a half, then the fall's second:
        // about 2 s, 100 steps.
        EXPECT_GT(outcome.endStep, 90);
        EXPECT_LT(outcome.endStep, 110);
        // Turned north on (1, 0) it is saved instead, and the cells it stood on to decide are the arrow's candidates.
        const LevelModelOutcome saved = model.Run(LevelModel::LayMoves({{{1, 0}, 2}}), LevelModelLimits());
        EXPECT_EQ(saved.end, LevelModelEnd::Won) << DescribeOutcome(saved);
        ASSERT_EQ(outcome.reached.size(), 2u);
        EXPECT_EQ(outcome.reached[0], (LevelCell{0, 0}));
        EXPECT_EQ(outcome.reached[1], (LevelCell{1, 0}));
    }

    TEST(LevelModelTest, AHostileWalkerTouchingARescueWalkerDestroysIt)
    {
        LevelModel model;
        std::string why;
        // A slow walker heads west from (3, 0) into the rescue walker heading east from (0, 0).
        ASSERT_TRUE(BuildModel("grid: |\n  + + + + +\n   . . . . \n  + + + + +\npieces:\n"
                               "  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 1}\n"
                               "  - {type: WalkerSpawner, cell: [3, 0], yaw: 270, count: 1, prefab: "
                               "\"Prefabs/SlowWalker.yaml:1\"}\nboard: {showBoard: true}\n",
                               model, why))
            << why;
        const LevelModelOutcome outcome = model.Run({}, LevelModelLimits());
        EXPECT_EQ(outcome.end, LevelModelEnd::Lost) << DescribeOutcome(outcome);
        EXPECT_EQ(outcome.walkerTotal, 1) << "hostile walkers are not counted";
        // They meet in the middle within a second and a half, well before the slow walker walks off (which would
        // score 150).
        EXPECT_LT(outcome.endStep, 100);
        EXPECT_EQ(outcome.score, 0);
    }

    TEST(LevelModelTest, TheStockLaysFiveArrowsAndRefusesTheSixth)
    {
        LevelModel model;
        std::string why;
        // Walkers along row 0 of a long strip: each arrow turning them north would send them off the board.
        ASSERT_TRUE(BuildModel("grid: |\n  + + + + + + + + +\n   . . . . . . . . \n  + + + + + + + + +\npieces:\n"
                               "  - {type: WalkerSpawner, cell: [0, 0], yaw: 90, count: 1, firstDelay: 3}\n"
                               "  - {type: Goal, cell: [7, 0], id: goal}\n"
                               "  - {type: BonusChain, at: [0, 0, 3], goal: goal}\nboard: {showBoard: true}\n",
                               model, why))
            << why;
        // Five arrows pointing east change nothing; a sixth on (6, 0) pointing north would lose the walker.
        std::vector<LevelArrow> arrows;
        for (int32_t x = 1; x <= 5; x++)
            arrows.push_back({{x, 0}, 3});
        arrows.push_back({{6, 0}, 2});
        const LevelModelOutcome outcome = model.Run(LevelModel::LayMoves(arrows), LevelModelLimits());
        EXPECT_EQ(outcome.end, LevelModelEnd::Won) << DescribeOutcome(outcome);
        arrows.erase(arrows.begin());
        const LevelModelOutcome five = model.Run(LevelModel::LayMoves(arrows), LevelModelLimits());
        EXPECT_EQ(five.end, LevelModelEnd::Lost) << DescribeOutcome(five);
    }
} // namespace
