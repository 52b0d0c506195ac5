// The real player executable, headless on its fixed clock, post-processing a camera's picture: two script filters
// on one camera (ImageFilterTestAssets/), each blitting through its material, run in the order they were added or,
// over the sky-frame test's six-sided sky, in their scripts' execution order; every face of that sky through an
// inverting filter; and a script rendering the sky into a cube map, with and without the inverting filter.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <sstream>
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

    /// A cube face and the colour its probe logs ("r g b").
    struct LoggedFace
    {
        const char* face;
        const char* colour;
    };

    /// Every face's "cube face <face> <r g b>" line is in the player's output.
    void ExpectLoggedFaces(const PlayerTest::PlayerRun& run, std::initializer_list<LoggedFace> faces)
    {
        for (const LoggedFace& f : faces)
        {
            const std::string line = std::string("cube face ") + f.face + " " + f.colour;
            EXPECT_NE(run.output.find(line), std::string::npos) << line << " in\n" << run.output;
        }
    }

    class PlayerImageFilterTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// Lays the sky-frame test's sky shader among this run's sources.
        void CopySkyShader()
        {
            const std::string shaders = m_Home.Path() + "/Sources/Shaders";
            std::filesystem::create_directories(shaders);
            std::filesystem::copy_file(std::string(FENRA_SOURCE_DIR) +
                                           "/tests/player/SkyFrameTestAssets/Shaders/SixSky.shader",
                                       shaders + "/SixSky.shader");
        }
    };

    /// A face of the sky, the camera rotation that looks straight at it, and its colour inverted.
    struct SkyFaceView
    {
        const char* face;
        const char* rotation;
        std::array<int, 3> inverted;
    };
    const SkyFaceView kSkyFaceViews[] = {
        {"PositiveX", "{x: 0, y: 0.70710678, z: 0, w: 0.70710678}", {255, 255, 0}},
        {"NegativeX", "{x: 0, y: -0.70710678, z: 0, w: 0.70710678}", {0, 0, 255}},
        {"PositiveY", "{x: -0.70710678, y: 0, z: 0, w: 0.70710678}", {255, 0, 0}},
        {"NegativeY", "{x: 0.70710678, y: 0, z: 0, w: 0.70710678}", {0, 0, 0}},
        {"PositiveZ", "{x: 0, y: 0, z: 0, w: 1}", {0, 255, 255}},
        {"NegativeZ", "{x: 0, y: 1, z: 0, w: 0}", {255, 0, 255}},
    };

    /// The face's name in test listings, in place of the structure's bytes.
    void PrintTo(const SkyFaceView& view, std::ostream* out)
    {
        *out << view.face;
    }

    class PlayerSkyFaceFilterTest : public PlayerImageFilterTest, public ::testing::WithParamInterface<SkyFaceView>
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
    CopySkyShader();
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

    ExpectLoggedFaces(run, {{"PositiveX", "0 0 255"},
                            {"NegativeX", "255 255 0"},
                            {"PositiveY", "0 255 255"},
                            {"NegativeY", "255 255 255"},
                            {"PositiveZ", "255 0 0"},
                            {"NegativeZ", "0 255 0"}});
}

TEST_F(PlayerImageFilterTest, ACubeMapCameraWithTheInvertingFilterLogsEveryFaceInverted)
{
    CopySkyShader();
    PlayerTest::PlayerRun run;
    std::string png;
    ASSERT_TRUE(PlaySceneWithScreenshot("ImageFilterTestAssets", "SkyCubeFilter.yaml", 3, kShotSize, run, png));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    // A chain that filtered an empty texture instead of the face would log white for every face.
    ExpectLoggedFaces(run, {{"PositiveX", "255 255 0"},
                            {"NegativeX", "0 0 255"},
                            {"PositiveY", "255 0 0"},
                            {"NegativeY", "0 0 0"},
                            {"PositiveZ", "0 255 255"},
                            {"NegativeZ", "255 0 255"}});
}

TEST_P(PlayerSkyFaceFilterTest, TheFaceInViewShowsInItsInvertedColour)
{
    // The scene looks at the +x face; each run turns its camera to another face. The green filter stays out, so
    // that every face inverts to a colour of its own.
    std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/tests/player/ImageFilterTestAssets/Scenes/SkyFace.yaml");
    std::stringstream text;
    text << in.rdbuf();
    std::string scene = text.str();
    const std::string lookAtPositiveX = kSkyFaceViews[0].rotation;
    const size_t at = scene.find(lookAtPositiveX);
    ASSERT_NE(at, std::string::npos) << scene;
    scene.replace(at, lookAtPositiveX.size(), GetParam().rotation);

    CopySkyShader();
    PlayerTest::PlayerRun run;
    std::string png;
    ASSERT_TRUE(PlaySceneWithScreenshot("ImageFilterTestAssets", "SkyFace.yaml", 3, kShotSize, run, png, scene));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("rror"), std::string::npos) << run.errors;
    const std::vector<uint8_t> picture = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(picture.size(), static_cast<size_t>(kShotSize * kShotSize * 3));
    for (const std::array<int, 2> corner : {std::array<int, 2>{1, 1}, {16, 16}, {30, 1}, {1, 30}, {30, 30}})
        EXPECT_EQ(PixelAt(picture, corner[0], corner[1]), GetParam().inverted)
            << "at " << corner[0] << ", " << corner[1];
}

INSTANTIATE_TEST_SUITE_P(EverySkyFace, PlayerSkyFaceFilterTest, ::testing::ValuesIn(kSkyFaceViews),
                         [](const ::testing::TestParamInfo<SkyFaceView>& info)
                         { return std::string(info.param.face); });
