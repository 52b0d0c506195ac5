// The real player executable, headless on its fixed clock, playing FlareTestAssets/: a point light's halo left of
// the centre and a far lens flare whose four elements string from its screen point through the view's centre, over
// a black sky, and a projector casting a red square onto a grey floor. The last frame's picture shows all three.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;

    struct Picture
    {
        std::vector<uint8_t> rgb;

        /// The brightest channel of the pixel at a column and a row counted from the bottom.
        int At(int x, int y) const
        {
            const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 3u;
            return std::max({rgb[i], rgb[i + 1], rgb[i + 2]});
        }
        std::array<int, 3> Rgb(int x, int y) const
        {
            const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 3u;
            return {rgb[i], rgb[i + 1], rgb[i + 2]};
        }
    };

    class PlayerFlareTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerFlareTest, AHaloGlowsAroundTheLightAndTheFlareElementsRunThroughTheCentre)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/FlareTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "20", "--width",
                               std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
                              m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/Flares.png", std::ios::binary) << png;
    const Picture picture{PlayerTest::DecodeRgb(png)};
    ASSERT_EQ(picture.rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));

    // The lamp at (-2, 0, 10) lands at about (59, 60); its halo (1.5 units, 16 pixels) is brightest at the
    // centre and gone beyond its rim.
    const int centre = picture.At(59, 60);
    EXPECT_GT(centre, 150);
    EXPECT_LT(picture.At(51, 60), centre);
    EXPECT_GT(picture.At(51, 60), 20);
    EXPECT_LT(picture.At(38, 60), 8);

    // The far flare at (12, 8, 50) lands at about (105, 77); its elements at 0, 0.5, 1 and 1.5 of the way to the
    // centre and beyond.
    const std::array<std::array<int, 2>, 4> elements = {{{105, 77}, {92, 68}, {80, 60}, {67, 52}}};
    for (const std::array<int, 2>& p : elements)
        EXPECT_GT(picture.At(p[0], p[1]), 100) << p[0] << ", " << p[1];
    // Away from the line the sky stays black.
    for (const std::array<int, 2> p : {std::array<int, 2>{5, 60}, {150, 60}, {150, 110}, {20, 110}})
        EXPECT_LT(picture.At(p[0], p[1]), 8) << p[0] << ", " << p[1];

    // The projector above (3, -4, 12) casts its red square onto the grey floor, which stays grey around it.
    const std::array<int, 3> red = picture.Rgb(106, 25);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 40);
    EXPECT_LT(red[2], 40);
    for (const std::array<int, 2> p : {std::array<int, 2>{50, 22}, {80, 15}, {130, 20}})
    {
        const std::array<int, 3> grey = picture.Rgb(p[0], p[1]);
        EXPECT_NEAR(grey[0], 128, 12) << p[0] << ", " << p[1];
        EXPECT_NEAR(grey[1], 128, 12) << p[0] << ", " << p[1];
    }
}
