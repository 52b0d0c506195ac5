// The real player executable, headless on its fixed clock, playing WheelTestAssets/: a box car on four wheel
// colliders drives forward under its script, steers from frame 30 and brakes from frame 60; every wheel stays on
// the ground, the wheels' rpm rises and falls back to 0, and the last frame shows the car away from its start.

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
    struct CarLine
    {
        int frame = 0;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float rpm = 0.0f;
        int grounded = -1;
    };

    std::vector<CarLine> CarLines(const std::string& output)
    {
        std::vector<CarLine> lines;
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line))
        {
            if (line.rfind("car: ", 0) != 0)
                continue;
            std::istringstream fields(line.substr(5));
            fields.imbue(std::locale::classic());
            CarLine parsed;
            if (fields >> parsed.frame >> parsed.x >> parsed.y >> parsed.z >> parsed.rpm >> parsed.grounded)
                lines.push_back(parsed);
        }
        return lines;
    }

    class PlayerWheelTest : public ::testing::Test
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

TEST_F(PlayerWheelTest, ACarDrivesTurnsAndBrakesOnItsWheelsThroughThePlayer)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/WheelTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "120", "--width",
                               std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
                              m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    // For a person reading a failure.
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Wheels.txt") << run.output;

    const std::vector<CarLine> car = CarLines(run.output);
    ASSERT_EQ(car.size(), 120u) << run.output;
    // Each wheel rests on the floor from the first step on.
    for (const CarLine& line : car)
        EXPECT_TRUE(line.frame == 1 || line.grounded == 4) << "frame " << line.frame << ": " << line.grounded;
    // Forward along +z, turned towards +x by the steering.
    const CarLine& last = car.back();
    EXPECT_GT(last.z, 5.0f);
    EXPECT_GT(last.x, 0.5f);
    EXPECT_LT(car[29].x, 0.05f) << "straight until the steering starts";
    // The rpm rises while the motor pushes, then the brake brings the wheels to rest.
    float fastest = 0.0f;
    for (const CarLine& line : car)
        fastest = std::max(fastest, line.rpm);
    EXPECT_GT(car[30].rpm, car[10].rpm);
    EXPECT_GT(fastest, 100.0f);
    EXPECT_NEAR(last.rpm, 0.0f, 1.0f);
    EXPECT_NEAR(car[110].z, last.z, 0.01f) << "stopped";

    // The red shell in the picture: the camera looks straight down from (0, 30, 8) with +z up the picture and a
    // 60 degree view, so a point at the shell's top (y 1.28) lands where its world x and z say.
    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Wheels.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));
    const float distance = 30.0f - 1.28f;
    const float halfHeight = std::tan(30.0f * 3.14159265f / 180.0f) * distance;
    const float halfWidth = halfHeight * static_cast<float>(kWidth) / static_cast<float>(kHeight);
    int red = 0;
    float sumX = 0.0f, sumZ = 0.0f;
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column)
        {
            const uint8_t* p = &rgb[static_cast<size_t>((row * kWidth + column) * 3)];
            if (p[0] > 60 && p[1] * 3 < p[0] && p[2] * 3 < p[0])
            {
                ++red;
                sumX += ((2.0f * (static_cast<float>(column) + 0.5f) / kWidth) - 1.0f) * halfWidth;
                sumZ += 8.0f + (1.0f - 2.0f * (static_cast<float>(row) + 0.5f) / kHeight) * halfHeight;
            }
        }
    ASSERT_GT(red, 10) << "the car is in the picture";
    EXPECT_NEAR(sumZ / static_cast<float>(red), last.z, 1.0f) << "the shell is drawn where the car ended";
    EXPECT_NEAR(sumX / static_cast<float>(red), last.x, 1.0f);
    EXPECT_GT(sumZ / static_cast<float>(red), 4.0f) << "away from its start";
}
