// The real player executable, headless on its fixed clock, post-processing a camera's picture: two script filters
// on one camera (ImageFilterTestAssets/), each blitting through its material, run in the order they were added.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
    constexpr int kShotSize = 32;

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
