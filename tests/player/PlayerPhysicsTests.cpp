// The real player executable, headless on its fixed clock, playing the scenes of PhysicsTestAssets/: a ray cast as
// the first scene's first object wakes finds nothing wrong; in the second scene a fast ball with continuous
// collision detection stops at a thin wall, and a mesh collider gets its mesh from a script and a ray hits it.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    /// The ball's z after each fixed step, from its "ball:" lines in order.
    std::vector<float> BallPositions(const std::string& output)
    {
        std::vector<float> positions;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind("ball: ", 0) != 0)
                continue;
            std::istringstream fields(line.substr(6));
            fields.imbue(std::locale::classic());
            int step = 0;
            float z = 0.0f;
            if (fields >> step >> z)
                positions.push_back(z);
        }
        return positions;
    }

    /// The rest of the first line that starts with the prefix; empty when there is none.
    std::string LineAfter(const std::string& output, const std::string& prefix)
    {
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        return std::string();
    }

    class PlayerPhysicsTest : public ::testing::Test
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

TEST_F(PlayerPhysicsTest, AFastBallStopsAtAThinWallAndAScriptsMeshColliderIsHit)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/PhysicsTestAssets"));
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "120"}, m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;

    // Cast before any fixed step: it answers without complaint.
    EXPECT_FALSE(LineAfter(run.output, "awake ray: ").empty()) << run.output;

    const std::vector<float> ball = BallPositions(run.output);
    ASSERT_GE(ball.size(), 10u) << run.output;
    EXPECT_GT(ball[1], 3.0f) << "4 m a step (each line comes before its step)";
    float furthest = 0.0f;
    size_t stop = 0;
    for (size_t i = 0; i < ball.size(); ++i)
    {
        EXPECT_LT(ball[i], 4.975f) << "step " << i + 1 << ": the ball stays in front of the wall";
        if (ball[i] > furthest)
        {
            furthest = ball[i];
            stop = i;
        }
    }
    EXPECT_GT(furthest, 4.8f) << "it stopped at the wall, not before it\n" << run.output;
    // Stopped: what is left is the contact pushing it out of the wall, centimetres a second.
    for (size_t i = stop + 1; i < ball.size(); ++i)
        EXPECT_LT(std::fabs(ball[i] - ball[i - 1]), 0.02f) << "step " << i + 1;

    std::istringstream mesh(LineAfter(run.output, "mesh ray: "));
    mesh.imbue(std::locale::classic());
    int triangle = -1;
    float x = 0.0f, y = -1.0f, z = 0.0f;
    std::string name;
    ASSERT_TRUE(mesh >> triangle >> x >> y >> z >> name) << run.output;
    EXPECT_EQ(triangle, 1);
    EXPECT_NEAR(x, 10.5f, 1e-4f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
    EXPECT_NEAR(z, -0.5f, 1e-4f);
    EXPECT_EQ(name, "Ground");
}
