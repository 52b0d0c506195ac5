// The real player executable, headless on its fixed clock, playing TerrainTestAssets/: a terrain imported from a
// 129 x 129 heightmap picture with its terrain collider; a ball dropped above the hill's slope lands, rolls down
// into the valley without sinking into the surface and comes to rest there, and a ray onto the summit hits it at
// the middle of the terrain's texture.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    struct TerrainBallLine
    {
        int frame = 0;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float below = 0.0f;
    };

    std::vector<TerrainBallLine> TerrainBallLines(const std::string& output)
    {
        std::vector<TerrainBallLine> lines;
        std::istringstream in(output);
        std::string line;
        const std::string prefix = "terrain ball: ";
        while (std::getline(in, line))
        {
            if (line.rfind(prefix, 0) != 0)
                continue;
            std::istringstream fields(line.substr(prefix.size()));
            fields.imbue(std::locale::classic());
            TerrainBallLine parsed;
            if (fields >> parsed.frame >> parsed.x >> parsed.y >> parsed.z >> parsed.below)
                lines.push_back(parsed);
        }
        return lines;
    }

    class PlayerTerrainTest : public ::testing::Test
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

TEST_F(PlayerTerrainTest, ABallRollsDownTheAuthoredHillIntoTheValleyOnTheSurface)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/TerrainTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", data, "--headless", "--fixed-clock", "--frames", "150", "--width", "64", "--height", "48"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    // For a person reading a failure.
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Terrain.txt") << run.output;

    // The summit: height 20 at the terrain's centre, texture coordinate (0.5, 0.5).
    float summit = 0.0f, u = 0.0f, v = 0.0f;
    const size_t at = run.output.find("terrain summit: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    std::istringstream summitLine(run.output.substr(at + 16));
    summitLine.imbue(std::locale::classic());
    ASSERT_TRUE(summitLine >> summit >> u >> v) << run.output.substr(at, 80);
    EXPECT_NEAR(summit, 20.0f, 1e-3f);
    EXPECT_NEAR(u, 0.5f, 1e-4f);
    EXPECT_NEAR(v, 0.5f, 1e-4f);

    const std::vector<TerrainBallLine> ball = TerrainBallLines(run.output);
    ASSERT_GE(ball.size(), 140u) << run.output;
    float lowestGap = 1e9f;
    bool landed = false;
    for (const TerrainBallLine& line : ball)
    {
        ASSERT_FALSE(std::isnan(line.below)) << "frame " << line.frame << ": the terrain is below the ball";
        const float gap = line.y - line.below;
        landed = landed || gap < 0.6f;
        lowestGap = std::min(lowestGap, gap);
        EXPECT_GE(gap, 0.5f - 0.01f) << "frame " << line.frame << ": no deeper than 0.01 into the surface";
    }
    EXPECT_TRUE(landed);
    // It started above the east slope (30 m from the summit) and rolled east, down into the valley ring 36 .. 44 m
    // out, where it comes to rest on the flat floor.
    const TerrainBallLine& last = ball.back();
    const float distance = std::hypot(last.x - 64.0f, last.z - 64.0f);
    EXPECT_GT(last.x, ball.front().x + 5.0f) << "rolled down the slope";
    EXPECT_GT(distance, 35.5f);
    EXPECT_LT(distance, 44.0f);
    EXPECT_NEAR(last.below, 0.0f, 0.01f) << "on the valley floor";
    EXPECT_NEAR(last.y, 0.5f, 0.01f);
    float fastest = 0.0f;
    for (size_t i = 10; i < ball.size(); ++i)
        fastest = std::max(fastest, std::hypot(ball[i].x - ball[i - 10].x, ball[i].z - ball[i - 10].z));
    const TerrainBallLine& earlier = ball[ball.size() - 11];
    const float lastTravel = std::hypot(last.x - earlier.x, last.z - earlier.z);
    EXPECT_LT(lastTravel, 0.15f) << "coming to rest";
    EXPECT_LT(lastTravel, fastest / 3.0f) << "fastest " << fastest;
}
