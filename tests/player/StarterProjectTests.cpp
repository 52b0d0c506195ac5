// The starter project (examples/Starter), written by hand in the short forms: built with its scripts the way its
// README section says, and played headless by the player executable with recorded touches.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(FENRA_STARTER_SCRIPTS) && defined(FENRA_MANAGED_TEST_DATA)

namespace
{
    constexpr int kStarterWidth = 160;
    constexpr int kStarterHeight = 120;

    /// The picture of a PNG file as 8-bit RGB rows, top row first; empty when it does not decode.
    std::vector<uint8_t> StarterDecodeRgb(const std::string& png)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
            return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
            return {};
        return rgb;
    }

    /// Builds the starter's sources with the engine's assembly and the starter's scripts, in a child process
    /// (building makes engine objects; the player under test makes its own).
    bool BuildStarter(const std::string& data)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            StartToolEngine();
            DataFolderOptions options;
            options.sourceRoot = std::string(FENRA_SOURCE_DIR) + "/examples/Starter/Assets";
            options.dataFolder = data;
            options.builtinFolder = std::string(FENRA_SOURCE_DIR) + "/BuiltinResources";
            options.assemblies = {std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll",
                                  FENRA_STARTER_SCRIPTS};
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            CommitReport report;
            const bool built = ::BuildDataFolder(options, catalog, diagnostics, report);
            std::fputs(diagnostics.FormatAll().c_str(), stderr);
            std::fflush(stderr);
            _exit(built && diagnostics.Entries().empty() ? 0 : 1);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    using StarterProjectTest = PlayerTest::ScratchHomeTest;

    TEST_F(StarterProjectTest, BuildsWithoutAMessageAndPlaysTheTouchesItLogs)
    {
        const std::string data = m_Home.Path() + "/Data";
        ASSERT_TRUE(BuildStarter(data)) << "the starter does not build without a message";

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

        const std::vector<uint8_t> rgb = StarterDecodeRgb(PlayerTest::ReadAll(m_Home.Path() + "/shot.png"));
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
