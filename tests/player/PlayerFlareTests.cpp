// The real player executable, headless on its fixed clock, playing FlareTestAssets/: a point light's halo left of
// the centre and a far lens flare whose four elements string from its screen point through the view's centre, over
// a black sky, and a projector casting a red square onto a grey floor. The last frame's picture shows all three;
// with a box moved between the camera and the flare, the flare fades out while the rest stays.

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

    /// Where the far flare's four elements land: 0, 0.5, 1 and 1.5 of the way from its screen point to the centre.
    constexpr std::array<std::array<int, 2>, 4> kElements = {{{105, 77}, {92, 68}, {80, 60}, {67, 52}}};

    class PlayerFlareTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// Builds the flare project, plays the frames of the scene (the first when empty) and reads the last
        /// frame's picture, also kept beside the tests under the name for a person reading a failure.
        bool Play(int frames, const std::string& scene, const std::string& keepAs, Picture& picture,
                  PlayerTest::PlayerRun& run)
        {
            const std::string data = m_Home.Path() + "/Data";
            if (!PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/FlareTestAssets",
                                             std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"))
                return false;
            std::vector<std::string> arguments = {"--data",       data,
                                                  "--headless",   "--fixed-clock",
                                                  "--frames",     std::to_string(frames),
                                                  "--width",      std::to_string(kWidth),
                                                  "--height",     std::to_string(kHeight),
                                                  "--screenshot", "shot.png"};
            if (!scene.empty())
                arguments.insert(arguments.end(), {"--scene", scene});
            run = PlayerTest::RunPlayer(arguments, m_Home.Path());
            if (run.exitStatus != 0)
                return false;
            const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/" + keepAs, std::ios::binary) << png;
            picture.rgb = PlayerTest::DecodeRgb(png);
            return picture.rgb.size() == static_cast<size_t>(kWidth * kHeight * 3);
        }
    };
} // namespace

TEST_F(PlayerFlareTest, AHaloGlowsAroundTheLightAndTheFlareElementsRunThroughTheCentre)
{
    Picture picture;
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(Play(20, "", "Flares.png", picture, run)) << run.errors;

    // The lamp at (-2, 0, 10) lands at about (59, 60); its halo (1.5 units, 16 pixels) is brightest at the
    // centre and gone beyond its rim.
    const int centre = picture.At(59, 60);
    EXPECT_GT(centre, 150);
    EXPECT_LT(picture.At(51, 60), centre);
    EXPECT_GT(picture.At(51, 60), 20);
    EXPECT_LT(picture.At(38, 60), 8);

    // The far flare at (12, 8, 50) lands at about (105, 77); its elements at 0, 0.5, 1 and 1.5 of the way to the
    // centre and beyond.
    for (const std::array<int, 2>& p : kElements)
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

TEST_F(PlayerFlareTest, ABoxMovedInFrontOfTheFlareByFrameTenLeavesItDarkByFrameThirty)
{
    Picture picture;
    PlayerTest::PlayerRun run;
    ASSERT_TRUE(Play(30, "FlaresCovered", "FlaresCovered.png", picture, run)) << run.errors;
    EXPECT_NE(run.output.find("flare cover: 10\n"), std::string::npos) << run.output;

    // The covered flare has faded out: where its elements were, the sky is black again. The last element's point
    // lies inside the halo's glow, which stays.
    for (size_t i = 0; i + 1 < kElements.size(); ++i)
        EXPECT_LT(picture.At(kElements[i][0], kElements[i][1]), 8) << kElements[i][0] << ", " << kElements[i][1];
    EXPECT_LT(picture.At(kElements[3][0], kElements[3][1]), 200) << "the halo's glow without the element";
    // The rest of the flare scene is there: the halo, which no collider dims, and the projected square.
    EXPECT_GT(picture.At(59, 60), 150);
    const std::array<int, 3> red = picture.Rgb(106, 25);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 40);
}
