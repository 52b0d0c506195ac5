// The game's first board, played by the real player executable, headless on the fixed clock, over the first board's
// data folder (tests/player/FirstBoardTestAssets over Assets/): the walker's way over the board,
// touches placing arrows, its fall and the log of the whole run.

#include "tests/player/FirstSceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using FirstScene::FirstSceneTest;

namespace
{
    /// 600 fixed steps of 0.02 s are 12 s: 360 frames at 30 a second. Two more seconds see the fall through.
    constexpr int32_t kFramesOfSixHundredSteps = 360;
    constexpr int32_t kFramesWithTheFall = kFramesOfSixHundredSteps + 60;

    float SecondsIn(const std::string& message, const char* format)
    {
        float seconds = -1.0f;
        return std::sscanf(message.c_str(), format, &seconds) == 1 ? seconds : -1.0f;
    }
} // namespace

TEST_F(FirstSceneTest, WalkerStepsACellASecondTurnsAtTheFenceAndTheRunRepeatsExactly)
{
    const PlayerTest::PlayerRun run = Play(kFramesOfSixHundredSteps);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<FirstScene::LogEntry> entries = FirstScene::LogEntries(run.output);
    // From (0, 0) towards +Z up to the fence on the far edge, right along it, and off the board past (4, 4):
    // 8 cells in 8 s, and clear of the edge 0.8 s later.
    const std::vector<std::string> expected = {
        "walker cell 0 1", "walker cell 0 2", "walker cell 0 3", "walker cell 0 4",
        "walker cell 1 4", "walker cell 2 4", "walker cell 3 4", "walker cell 4 4",
    };
    EXPECT_EQ(FirstScene::Messages(entries, "walker cell "), expected) << run.output;
    EXPECT_EQ(FirstScene::Messages(entries, "walker left the board at "),
              std::vector<std::string>{"walker left the board at 8.80 s"});

    const PlayerTest::PlayerRun again = Play(kFramesOfSixHundredSteps);
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_EQ(FirstScene::Messages(FirstScene::LogEntries(again.output), "walker "),
              FirstScene::Messages(entries, "walker "))
        << "a second run on the fixed clock walks and falls the same way";
}

TEST_F(FirstSceneTest, WalkerOffTheBoardFallsAndIsGoneWithNothingLoggedAsAnError)
{
    const PlayerTest::PlayerRun run = Play(kFramesWithTheFall);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<FirstScene::LogEntry> entries = FirstScene::LogEntries(run.output);
    for (const FirstScene::LogEntry& entry : entries)
        EXPECT_TRUE(FirstScene::IsPlainScriptLog(entry)) << "not a plain script log:\n" << entry.text;
    ASSERT_FALSE(entries.empty()) << run.output;

    const std::vector<std::string> left = FirstScene::Messages(entries, "walker left the board at ");
    const std::vector<std::string> below = FirstScene::Messages(entries, "walker below -1 after ");
    const std::vector<std::string> gone = FirstScene::Messages(entries, "walker gone after ");
    ASSERT_EQ(left.size(), 1u) << run.output;
    ASSERT_EQ(below.size(), 1u) << "the walker never fell below -1\n" << run.output;
    ASSERT_EQ(gone.size(), 1u) << "the walker was never destroyed\n" << run.output;
    const float belowAfter = SecondsIn(below[0], "walker below -1 after %f s");
    const float goneAfter = SecondsIn(gone[0], "walker gone after %f s");
    EXPECT_GT(belowAfter, 0.0f);
    EXPECT_LE(belowAfter, 1.5f);
    EXPECT_GE(goneAfter, 1.0f) << "it falls for a second before it goes";
    EXPECT_LE(goneAfter, 2.0f);
    // Nothing of the walker is heard of after it is gone.
    EXPECT_EQ(entries.back().message, gone[0]);
}

TEST_F(FirstSceneTest, TouchesPlaceAndTurnArrowsThatTurnTheWalker)
{
    // An arrow on (2, 4), pointing towards -Z; one on (2, 1) turned once, towards -X; a touch on the background.
    const std::string input = "# cells by their world points, then a touch on the background\n" +
                              FirstScene::Tap(30, 2, 4) + FirstScene::Tap(60, 2, 1) + FirstScene::Tap(90, 2, 1) +
                              "120 began 4 4\n121 ended 4 4\n";
    const std::string path = WriteFile("touches.txt", input);
    const PlayerTest::PlayerRun run = Play(kFramesOfSixHundredSteps, {"--input", path});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<FirstScene::LogEntry> entries = FirstScene::LogEntries(run.output);
    EXPECT_EQ(FirstScene::Messages(entries, "arrow "),
              (std::vector<std::string>{"arrow placed at 2 4 pointing 0", "arrow placed at 2 1 pointing 0",
                                        "arrow at 2 1 turned to 1"}))
        << run.output;
    const std::vector<std::string> expected = {
        "walker cell 0 1", "walker cell 0 2", "walker cell 0 3", "walker cell 0 4",
        "walker cell 1 4", "walker cell 2 4", "walker cell 2 3", "walker cell 2 2",
        "walker cell 2 1", "walker cell 1 1", "walker cell 0 1",
    };
    EXPECT_EQ(FirstScene::Messages(entries, "walker cell "), expected) << run.output;
    EXPECT_EQ(FirstScene::Messages(entries, "walker left the board at "),
              std::vector<std::string>{"walker left the board at 11.80 s"});
    for (const FirstScene::LogEntry& entry : entries)
        EXPECT_TRUE(FirstScene::IsPlainScriptLog(entry)) << "not a plain script log:\n" << entry.text;
}

namespace
{
    /// Where a world point shows in a window of the given size, in pixels from the bottom left (see CellOnScreen).
    void PointOnScreen(double x, double y, double z, int width, int height, int& px, int& py)
    {
        const double pitch = 50.0 * 3.14159265358979 / 180.0;
        const double dx = x - 2.0, dy = y - 6.0, dz = z + 3.0;
        const double up = dy * std::cos(pitch) + dz * std::sin(pitch);
        const double forward = -dy * std::sin(pitch) + dz * std::cos(pitch);
        const double halfHeight = std::tan(30.0 * 3.14159265358979 / 180.0);
        const double aspect = static_cast<double>(width) / height;
        px = static_cast<int>(width / 2.0 + dx / forward / (halfHeight * aspect) * width / 2.0);
        py = static_cast<int>(height / 2.0 + up / forward / halfHeight * height / 2.0);
    }

    struct Rgb
    {
        int r = 0;
        int g = 0;
        int b = 0;
        int Sum() const { return r + g + b; }
    };
} // namespace

TEST_F(FirstSceneTest, TheBoardIsDrawnLitWithTheWalkerOnItsCellOverTheBackground)
{
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    // Two seconds in, the walker stands on cell (0, 2) and its bob is back at the bottom.
    const PlayerTest::PlayerRun run = Play(60, {"--width", "640", "--height", "480", "--screenshot", "shot.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/shot.png"));
    ASSERT_FALSE(rgb.empty()) << "no PNG was written";
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));
    auto pixel = [&](int x, int y)
    {
        // The file's first row is the top of the picture.
        const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 3u;
        return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    auto at = [&](double x, double y, double z)
    {
        int px = 0, py = 0;
        PointOnScreen(x, y, z, kWidth, kHeight, px, py);
        return pixel(px, py);
    };

    // The background colour (0.12, 0.16, 0.22) outside the board.
    const Rgb background = pixel(8, kHeight - 8);
    EXPECT_NEAR(background.r, 31, 2);
    EXPECT_NEAR(background.g, 41, 2);
    EXPECT_NEAR(background.b, 56, 2);

    // Every free tile's centre shows the floor picture's field (150, 200, 120), lit: green the strongest, then red,
    // then blue, in the field's proportions, and brighter than the background.
    for (int z = 0; z < 5; ++z)
    {
        for (int x = 0; x < 5; ++x)
        {
            if (x == 0 && z >= 1 && z <= 3)
                continue;
            const Rgb tile = at(x, 0, z);
            EXPECT_GT(tile.g, tile.r) << "tile " << x << " " << z;
            EXPECT_GT(tile.r, tile.b) << "tile " << x << " " << z;
            EXPECT_NEAR(tile.r * 200.0 / tile.g, 150.0, 15.0) << "tile " << x << " " << z;
            EXPECT_NEAR(tile.b * 200.0 / tile.g, 120.0, 15.0) << "tile " << x << " " << z;
            EXPECT_GT(tile.Sum(), background.Sum() * 2) << "tile " << x << " " << z;
        }
    }

    // The walker's near face takes the sun; its right face (+X), turned away from it, only the ambient light.
    const Rgb nearFace = at(0, 0.3, 1.75);
    const Rgb awayFace = at(0.25, 0.3, 2.05);
    EXPECT_GT(nearFace.r, nearFace.g + 40) << "the walker's orange";
    EXPECT_GT(nearFace.g, nearFace.b);
    EXPECT_GT(awayFace.r, awayFace.b);
    EXPECT_GT(nearFace.Sum(), awayFace.Sum() + 60) << "the lit face is brighter than the ambient-only one";
}
