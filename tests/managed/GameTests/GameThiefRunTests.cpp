// The arrow thief's level (Levels/Board-15.level of the game tests) in the player, played by its solution's input on
// the probe build: by 47 seconds the thief's first raid is over, in which it spun the arrow laid on (7, 3) and let it
// go, and the screenshot shows that arrow lying at the yaw of one new direction, nothing in between.

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/LevelSource.h"
#include "Tools/LevelReplay/LevelReplay.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    // The level's grid, and the cell of the arrow the thief visits.
    constexpr int kColumns = 9;
    constexpr int kRows = 4;
    constexpr double kArrowX = 7.0;
    constexpr double kArrowZ = 3.0;
    // The frame of the screenshot: 47 s in, after the first raid (the thief is back in its nest) and before any
    // walker is out.
    constexpr int kShotFrame = 1411;

    struct Rgb
    {
        int r = 0;
        int g = 0;
        int b = 0;
    };

    class GameThiefRunTest : public PlayerTest::ScratchHomeTest
    {
    };

    /// A player arrow's lit yellow: bright red and green over little blue, unlike the floor's duller green (122,
    /// 158, 90), the white digits and the thief's purples.
    bool IsArrowYellow(const Rgb& c)
    {
        return c.r > 150 && c.g > 120 && c.b < 100;
    }
} // namespace

TEST_F(GameThiefRunTest, AfterItsFirstRaidTheSpunArrowLiesAtTheYawOfItsNewDirection)
{
    const std::string levelPath =
        std::string(FENRA_SOURCE_DIR) + "/tests/managed/GameTests/Assets/Levels/Board-15.level";
    LevelSource level;
    BuildDiagnostics diagnostics;
    ASSERT_TRUE(ParseLevelSource(PlayerTest::ReadAll(levelPath), level, diagnostics)) << diagnostics.FormatAll();
    std::string input;
    std::string error;
    ASSERT_TRUE(LevelReplayInput(level, input, error)) << error;
    const std::string inputPath = m_Home.Write("input.txt", input);
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", FENRA_GAME_PROBE_DATA, "--scene", "Board-15", "--seed", std::to_string(level.seed), "--headless",
         "--fixed-clock", "--frames", std::to_string(kShotFrame), "--width", std::to_string(kWidth), "--height",
         std::to_string(kHeight), "--input", inputPath, "--screenshot", "shot.png"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home / "shot.png"));
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3)) << "no PNG was written";

    const LevelCamera camera = LevelCameraFor(kColumns, kRows);
    const LevelView view{kWidth, kHeight, 12.97};
    auto at = [&](double x, double z)
    {
        const double point[3] = {x, 0.02, z};
        double u = 0;
        double v = 0;
        EXPECT_TRUE(ProjectToLevelView(camera, view, point, u, v));
        const int px = std::clamp(static_cast<int>(u * kWidth), 0, kWidth - 1);
        const int row = std::clamp(kHeight - 1 - static_cast<int>(v * kHeight), 0, kHeight - 1);
        const size_t offset = (static_cast<size_t>(row) * kWidth + static_cast<size_t>(px)) * 3u;
        return Rgb{rgb[offset], rgb[offset + 1], rgb[offset + 2]};
    };
    // An arrow's model points along -Z at yaw 0, and direction d shows at yaw 90 d: toward (-sin, -cos) of the yaw.
    // Lying that way, its head covers a point 0.22 out along it and two points 0.1 out and 0.18 to either side;
    // pointing back, the narrow shaft misses the side points, and across, the tip point falls beside it.
    std::vector<int> shown;
    std::string seen;
    for (int d = 0; d < 4; d++)
    {
        const double yaw = d * M_PI / 2.0;
        const double ux = -std::sin(yaw);
        const double uz = -std::cos(yaw);
        const double sx = -uz;
        const double sz = ux;
        const Rgb tip = at(kArrowX + 0.22 * ux, kArrowZ + 0.22 * uz);
        const Rgb left = at(kArrowX + 0.1 * ux + 0.18 * sx, kArrowZ + 0.1 * uz + 0.18 * sz);
        const Rgb right = at(kArrowX + 0.1 * ux - 0.18 * sx, kArrowZ + 0.1 * uz - 0.18 * sz);
        for (const Rgb& c : {tip, left, right})
            seen += "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ") ";
        seen += "| ";
        if (IsArrowYellow(tip) && IsArrowYellow(left) && IsArrowYellow(right))
            shown.push_back(d);
    }
    ASSERT_EQ(shown.size(), 1u) << "the arrow lies along exactly one direction: " << seen;
    EXPECT_NE(shown[0], 0) << "the thief let it go pointing another way than it was laid (-Z): " << seen;
    const Rgb middle = at(kArrowX, kArrowZ);
    EXPECT_TRUE(IsArrowYellow(middle)) << "the arrow is on its cell";
    const Rgb floor = at(kArrowX - 0.4, kArrowZ - 0.4);
    EXPECT_FALSE(IsArrowYellow(floor)) << "its cell's corner shows the floor";
}
