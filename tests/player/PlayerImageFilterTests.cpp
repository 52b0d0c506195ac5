// The real player executable, headless on its fixed clock, post-processing a camera's picture: two script filters
// on one camera (ImageFilterTestAssets/), each blitting through its material, run in the order they were added or,
// over the sky-frame test's six-sided sky, in their scripts' execution order; and a script rendering that sky into
// a cube map.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    constexpr int kShotSize = 32;

    /// The pixel at (x, y) of an RGB picture kShotSize on a side.
    std::array<int, 3> PixelAt(const std::vector<uint8_t>& picture, int x, int y)
    {
        const size_t i = (static_cast<size_t>(y) * kShotSize + static_cast<size_t>(x)) * 3;
        return {picture[i], picture[i + 1], picture[i + 2]};
    }

    class PlayerImageFilterTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerImageFilterTest, TheRedPictureIsTintedGreenAndThenInvertedToBlue)
{
    PlayerTest::PlayerRun run;
    std::string png;
    ASSERT_TRUE(PlaySceneWithScreenshot("ImageFilterTestAssets", "TwoFilters.yaml", 3, kShotSize, run, png));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    const std::vector<uint8_t> picture = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(picture.size(), static_cast<size_t>(kShotSize * kShotSize * 3));
    for (const std::array<int, 2> at : {std::array<int, 2>{1, 1}, {16, 16}, {30, 30}})
    {
        const size_t i = (static_cast<size_t>(at[1]) * kShotSize + static_cast<size_t>(at[0])) * 3;
        EXPECT_EQ((std::array<int, 3>{picture[i], picture[i + 1], picture[i + 2]}), (std::array<int, 3>{0, 0, 255}))
            << "red plus green is yellow, inverted blue (the other order would give cyan); at " << at[0] << ", "
            << at[1];
    }
}

TEST_F(PlayerImageFilterTest, TheSkyPassesTheLowerOrderFilterFirstAndRendersIntoEveryCubeFace)
{
    // The sky's shader comes from the sky-frame test; the filters' shaders and the scene from this one's folder.
    const std::string shaders = m_Home.Path() + "/Sources/Shaders";
    std::filesystem::create_directories(shaders);
    std::filesystem::copy_file(std::string(FENRA_SOURCE_DIR) + "/tests/player/SkyFrameTestAssets/Shaders/SixSky.shader",
                               shaders + "/SixSky.shader");
    PlayerTest::PlayerRun run;
    std::string png;
    ASSERT_TRUE(PlaySceneWithScreenshot("ImageFilterTestAssets", "SkyFilters.yaml", 3, kShotSize, run, png));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    const std::vector<uint8_t> picture = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(picture.size(), static_cast<size_t>(kShotSize * kShotSize * 3));
    for (const std::array<int, 2> at : {std::array<int, 2>{1, 1}, {16, 16}, {30, 30}})
        EXPECT_EQ(PixelAt(picture, at[0], at[1]), (std::array<int, 3>{255, 0, 0}))
            << "the blue face plus green is cyan, inverted red (in the order of addition it would be yellow); at "
            << at[0] << ", " << at[1];

    const struct
    {
        const char* face;
        const char* colour;
    } faces[] = {{"PositiveX", "0 0 255"},     {"NegativeX", "255 255 0"}, {"PositiveY", "0 255 255"},
                 {"NegativeY", "255 255 255"}, {"PositiveZ", "255 0 0"},   {"NegativeZ", "0 255 0"}};
    for (const auto& f : faces)
    {
        const std::string line = std::string("cube face ") + f.face + " " + f.colour;
        EXPECT_NE(run.output.find(line), std::string::npos) << line << " in\n" << run.output;
    }
}
