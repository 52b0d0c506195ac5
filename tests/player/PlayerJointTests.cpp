// The real player executable, headless on its fixed clock, playing the joint scene of JointTestAssets/: a motor
// turns a door on its hinge until the limit stops it, a spring holds a weight within its range, a chain of
// character joints hangs at its swing limit, and a pushed box breaks its fixed joint once; the last frame shows
// the door turned.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    /// The numbers after "<prefix> " on each line that starts with it, in order.
    std::vector<std::vector<float>> JointSceneLines(const std::string& output, const std::string& prefix)
    {
        std::vector<std::vector<float>> found;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind(prefix + " ", 0) != 0)
                continue;
            std::istringstream fields(line.substr(prefix.size() + 1));
            fields.imbue(std::locale::classic());
            std::vector<float> numbers;
            float number = 0.0f;
            while (fields >> number)
                numbers.push_back(number);
            found.push_back(numbers);
        }
        return found;
    }

    /// The pixel where a point of the camera's space lands (60 degrees of view, looking along +z); y from the
    /// bottom.
    std::array<int, 3> JointScenePixel(const std::vector<uint8_t>& rgb, int width, int height, float x, float y,
                                       float z)
    {
        const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        const int column = static_cast<int>((x / z / (tanHalf * aspect) + 1.0f) * 0.5f * static_cast<float>(width));
        const int row = static_cast<int>((y / z / tanHalf + 1.0f) * 0.5f * static_cast<float>(height));
        const size_t at =
            (static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width) + static_cast<size_t>(column)) * 3u;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }

    class PlayerJointTest : public ::testing::Test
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

TEST_F(PlayerJointTest, JointsOfEveryKindPlayThroughThePlayer)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/JointTestAssets"));
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "90", "--width",
                               std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
                              m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;

    // The motor turns the door at 90 degrees a second until the limit stops it at 60.
    const std::vector<std::vector<float>> hinge = JointSceneLines(run.output, "hinge:");
    ASSERT_GE(hinge.size(), 60u) << run.output;
    float largest = 0.0f;
    for (const std::vector<float>& step : hinge)
    {
        ASSERT_EQ(step.size(), 2u);
        largest = std::max(largest, step[1]);
    }
    EXPECT_GT(hinge[10][1], 5.0f) << "turning";
    EXPECT_LT(largest, 63.0f) << "the limit holds";
    EXPECT_NEAR(hinge.back()[1], 60.0f, 3.0f) << "at the limit";

    // The weight hangs from its world point, no further than the spring's range.
    const std::vector<std::vector<float>> weight = JointSceneLines(run.output, "weight:");
    ASSERT_FALSE(weight.empty()) << run.output;
    for (const std::vector<float>& step : weight)
        EXPECT_GT(step[2], -1.05f) << "step " << step[0];
    EXPECT_LT(weight.back()[2], -0.9f) << "it fell to the range's end";

    // The chain hangs from the world at its swing limits instead of falling.
    const std::vector<std::vector<float>> lower = JointSceneLines(run.output, "lower:");
    ASSERT_FALSE(lower.empty()) << run.output;
    EXPECT_LT(lower.back()[2], -0.3f);
    EXPECT_GT(lower.back()[2], -1.5f);

    // The push breaks the box's joint once: the joint takes the step's push (5000 N for 0.02 s) and leaves; the
    // box then falls free.
    const std::vector<std::vector<float>> broken = JointSceneLines(run.output, "OnJointBreak:");
    ASSERT_EQ(broken.size(), 1u) << run.output;
    EXPECT_NEAR(broken[0][0], 100.0f, 5.0f);
    const std::vector<std::vector<float>> box = JointSceneLines(run.output, "box:");
    ASSERT_GE(box.size(), 40u);
    EXPECT_EQ(box[28][2], 0.0f) << "held before the push";
    EXPECT_LT(box.back()[2], -1.0f) << "fallen after the break";

    // Turned by 60 degrees about its left edge (x -0.5), the door covers only x -0.5 .. 0 of its old width.
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/shot.png"));
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));
    const std::array<int, 3> door = JointScenePixel(rgb, kWidth, kHeight, -0.35f, 0.0f, 5.0f);
    EXPECT_GT(door[0], 40) << "the door's near half";
    EXPECT_EQ(JointScenePixel(rgb, kWidth, kHeight, 0.3f, 0.0f, 5.0f), (std::array<int, 3>{0, 0, 0}))
        << "where the unturned door's far half was";
}
