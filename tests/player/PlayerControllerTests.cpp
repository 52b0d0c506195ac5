// The real player executable, headless on its fixed clock, playing ControllerTestAssets/: a capsule walker moved by
// SimpleMove climbs a 0.25 step and stops at a wall, a second one stops at the foot of a 60 degree ramp, their
// scripts hear each shape they touch, and the last frame shows the walker at the wall.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    struct ControllerLine
    {
        int frame = 0;
        int flags = -1;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    /// The named walker's "controller:" lines in order.
    std::vector<ControllerLine> ControllerLines(const std::string& output, const std::string& name)
    {
        std::vector<ControllerLine> lines;
        std::istringstream in(output);
        std::string line;
        const std::string prefix = "controller: " + name + " ";
        while (std::getline(in, line))
        {
            if (line.rfind(prefix, 0) != 0)
                continue;
            std::istringstream fields(line.substr(prefix.size()));
            fields.imbue(std::locale::classic());
            ControllerLine parsed;
            if (fields >> parsed.frame >> parsed.flags >> parsed.x >> parsed.y >> parsed.z)
                lines.push_back(parsed);
        }
        return lines;
    }

    class PlayerControllerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setenv("XDG_CONFIG_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Home.Path().c_str(), 1);
        }

        TemporaryFolder m_Home;
    };
} // namespace

TEST_F(PlayerControllerTest, AWalkerClimbsTheStepStopsAtTheWallAndIsSeenThere)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/ControllerTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "120", "--width",
                               std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
                              m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    // For a person reading a failure.
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Controller.txt") << run.output;

    // On the step (its top at 0.25, the capsule's foot a skin width above it), against the wall's face at x 5.
    const std::vector<ControllerLine> walker = ControllerLines(run.output, "Walker");
    ASSERT_GE(walker.size(), 100u) << run.output;
    const ControllerLine& last = walker.back();
    EXPECT_EQ(last.flags, 5) << "sides and below";
    EXPECT_NEAR(last.y, 0.25f + 0.08f + 1.0f, 0.01f);
    EXPECT_GT(last.x, 5.0f - 0.3f - 0.09f);
    EXPECT_LT(last.x, 5.0f - 0.3f);
    EXPECT_NE(run.output.find("controller hit: Walker Wall\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("controller hit: Walker Step\n"), std::string::npos);

    // The ramp is too steep: the climber stays on the floor at its foot (x 2).
    const std::vector<ControllerLine> climber = ControllerLines(run.output, "Climber");
    ASSERT_FALSE(climber.empty());
    EXPECT_EQ(climber.back().flags, 5);
    EXPECT_NEAR(climber.back().y, 0.08f + 1.0f, 0.01f);
    EXPECT_GT(climber.back().x, 1.0f);
    EXPECT_LT(climber.back().x, 2.0f);
    EXPECT_NE(run.output.find("controller hit: Climber Ramp\n"), std::string::npos);

    // The red walker's right edge meets the blue wall's left edge in the picture, a few pixels apart at most (the
    // wall's front face is nearer the camera than the walker).
    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    // Kept in the test tree for a person to look at.
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Controller.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));
    int redPixels = 0, redRight = -1, blueLeft = kWidth;
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column)
        {
            const uint8_t* p = &rgb[static_cast<size_t>((row * kWidth + column) * 3)];
            if (p[0] > 60 && p[1] * 3 < p[0] && p[2] * 3 < p[0])
            {
                ++redPixels;
                redRight = std::max(redRight, column);
            }
            if (p[2] > 60 && p[0] * 3 < p[2] && p[1] * 3 < p[2])
                blueLeft = std::min(blueLeft, column);
        }
    EXPECT_GT(redPixels, 40);
    ASSERT_LT(blueLeft, kWidth) << "the wall is in the picture";
    EXPECT_LE(redRight, blueLeft + 1);
    EXPECT_GE(redRight, blueLeft - 12) << "red right edge " << redRight << ", blue left edge " << blueLeft;
}
