// The starter project (examples/Starter), written by hand in the short forms: built with its scripts the way its
// README section says, and played headless by the player executable with recorded touches.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(FENRA_STARTER_SCRIPTS) && defined(FENRA_MANAGED_TEST_DATA)

namespace
{
    constexpr int kStarterWidth = 160;
    constexpr int kStarterHeight = 120;

    using StarterProjectTest = PlayerTest::ScratchHomeTest;

    TEST_F(StarterProjectTest, BuildsWithoutAMessageAndPlaysTheTouchesItLogs)
    {
        const std::string data = m_Home.Path() + "/Data";
        // Built as the README says: with the engine's assembly, the starter's scripts and the built-in resources.
        ASSERT_TRUE(PlayerTest::BuildDataFolder(
            data, std::string(FENRA_SOURCE_DIR) + "/examples/Starter/Assets",
            {std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll", FENRA_STARTER_SCRIPTS},
            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources", true))
            << "the starter does not build without a message";

        // A tap on the window's middle (the cube), one near its bottom edge (the floor), one in its top corner
        // (the sky: nothing).
        const std::string touches = "# frame phase x y\n"
                                    "10 began 80 60\n11 ended 80 60\n"
                                    "20 began 80 115\n21 ended 80 115\n"
                                    "30 began 4 4\n31 ended 4 4\n";
        const std::string input = m_Home.Write("touches.txt", std::vector<uint8_t>(touches.begin(), touches.end()));
        const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
            {"--data", data, "--headless", "--fixed-clock", "--frames", "40", "--width", std::to_string(kStarterWidth),
             "--height", std::to_string(kStarterHeight), "--input", input, "--screenshot", "shot.png"},
            m_Home.Path());
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        const size_t cube = run.output.find("touch hit Cube\n");
        const size_t floor = run.output.find("touch hit Floor\n");
        const size_t nothing = run.output.find("touch hit nothing\n");
        ASSERT_NE(cube, std::string::npos) << run.output;
        ASSERT_NE(floor, std::string::npos) << run.output;
        ASSERT_NE(nothing, std::string::npos) << run.output;
        EXPECT_LT(cube, floor) << "in the order of the touches";
        EXPECT_LT(floor, nothing);

        const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/shot.png"));
        ASSERT_EQ(rgb.size(), size_t(kStarterWidth) * kStarterHeight * 3);
        auto pixel = [&](int x, int y) { return &rgb[(size_t(y) * kStarterWidth + x) * 3]; };
        // The camera clears in its background colour (0.2, 0.4, 0.6): the sky above the floor.
        const uint8_t sky[3] = {51, 102, 153};
        EXPECT_EQ(std::memcmp(pixel(4, 4), sky, 3), 0)
            << "(" << int(pixel(4, 4)[0]) << ", " << int(pixel(4, 4)[1]) << ", " << int(pixel(4, 4)[2]) << ")";
        // The floor is lit green; the cube, in the middle, shows its yellow and blue checker, neither green nor sky.
        const uint8_t* ground = pixel(kStarterWidth / 2, kStarterHeight - 5);
        EXPECT_TRUE(ground[1] > ground[0] && ground[1] > ground[2])
            << "(" << int(ground[0]) << ", " << int(ground[1]) << ", " << int(ground[2]) << ")";
        const uint8_t* middle = pixel(kStarterWidth / 2, kStarterHeight / 2);
        EXPECT_FALSE(middle[1] > middle[0] && middle[1] > middle[2])
            << "(" << int(middle[0]) << ", " << int(middle[1]) << ", " << int(middle[2]) << ")";
        EXPECT_NE(std::memcmp(middle, sky, 3), 0);
    }
} // namespace

#endif
