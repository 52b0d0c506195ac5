// The game's services end to end: the player plays the game tests' data folder (tests/managed/GameTests/Assets,
// over the game's own assets) headless on the fixed clock with a fresh configuration folder, and its screenshot and
// preferences file are read back. The scene's numbers are in its source, Scenes/PlayerRun.yaml. The level-end runs
// play level 1 of the folder with LevelRunAssets/ laid over it: the game's level frame and a script that wins.

#include "PlatformDependent/Linux/PlayerPrefsFormat.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    // The camera looks along +z from the origin with a vertical field of view of 60 degrees; the seconds display's
    // template sits on the axis 10 units out and triples the digits.
    constexpr double kFieldOfView = 60.0;
    constexpr double kDistance = 10.0;
    constexpr double kDigitScale = 3.0;
    // The camera's background (0.2, 0.4, 0.6) in 8 bits a channel.
    constexpr int kBackground[3] = {51, 102, 153};
    // The screen fade's target; the tinted look doubles its tint, alpha included.
    constexpr double kFadeAlpha = 0.25;

    struct Segment
    {
        const char* name;
        double x;
        double y;
        bool litInThree;
    };

    // The centres of a digit's segments in the digit prefabs' cell (Assets/Prefabs/Digit*.yaml).
    constexpr Segment kSegments[] = {
        {"top", 0.0, 0.43, true},
        {"upper right", 0.25, 0.215, true},
        {"lower right", 0.25, -0.215, true},
        {"bottom", 0.0, -0.43, true},
        {"middle", 0.0, 0.0, true},
        {"upper left", -0.25, 0.215, false},
        {"lower left", -0.25, -0.215, false},
    };

    struct Rgb
    {
        int r = 0;
        int g = 0;
        int b = 0;
    };

    class GamePlayerRunTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setenv("XDG_CONFIG_HOME", (m_Home / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Home.Path().c_str(), 1);
        }

        TemporaryFolder m_Home;
    };

    std::string FindFile(const std::string& folder, const std::string& name)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        {
            if (entry.is_regular_file() && entry.path().filename() == name)
                return entry.path().string();
        }
        return {};
    }

    /// The screenshot's pixels, kWidth x kHeight in RGB; false when there is no such picture.
    bool ReadShot(const std::string& path, std::vector<uint8_t>& rgb)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        const std::string png = PlayerTest::ReadAll(path);
        if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
            return false;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
            return false;
        return rgb.size() == static_cast<size_t>(kWidth * kHeight * 3);
    }

    /// Screen coordinates with y up; the file's first row is the top of the picture.
    Rgb PixelAt(const std::vector<uint8_t>& rgb, int x, int y)
    {
        const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 3u;
        return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
    }

    /// Each channel of the pixel near the colour's channel times the scale.
    void ExpectColour(const Rgb& seen, const int (&colour)[3], double scale, int tolerance, const std::string& what)
    {
        EXPECT_NEAR(seen.r, colour[0] * scale, tolerance) << what;
        EXPECT_NEAR(seen.g, colour[1] * scale, tolerance) << what;
        EXPECT_NEAR(seen.b, colour[2] * scale, tolerance) << what;
    }

    /// The stored preferences of a run, without the engine's own screen-manager keys.
    PlayerPrefMap StoredPrefs(const std::string& configFolder)
    {
        PlayerPrefMap entries;
        const std::string prefsPath = FindFile(configFolder, "playerprefs");
        PlayerPrefMap stored;
        std::string error;
        if (prefsPath.empty() || !ParsePlayerPrefs(PlayerTest::ReadAll(prefsPath), stored, error))
            return entries;
        for (const auto& [key, value] : stored)
        {
            if (key.rfind("Screenmanager ", 0) != 0)
                entries.emplace(key, value);
        }
        return entries;
    }

} // namespace

TEST_F(GamePlayerRunTest, TheSecondsShowAsDigitSegmentsUnderTheFadeAndOnlyTheSettingsAreSaved)
{
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", FENRA_GAME_TEST_DATA, "--headless", "--fixed-clock", "--frames", "90", "--width",
         std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("sound on: True"), std::string::npos) << "the script read the sound setting";

    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadShot(m_Home / "shot.png", rgb));
    auto pixel = [&](int x, int y) { return PixelAt(rgb, x, y); };

    // Everything lies under the fade: the background shows dimmed by twice the fade's alpha.
    const Rgb corner = pixel(4, 4);
    const double dimmed = 1.0 - 2.0 * kFadeAlpha;
    ExpectColour(corner, kBackground, dimmed, 3, "the corner");

    // 90 frames at 30 a second: the display shows 3, centred on the template on the view's axis.
    const double pixelsPerUnit = (kHeight / 2.0) / std::tan(kFieldOfView * M_PI / 360.0) * kDigitScale / kDistance;
    for (const Segment& segment : kSegments)
    {
        const int x = static_cast<int>(std::lround(kWidth / 2.0 + segment.x * pixelsPerUnit));
        const int y = static_cast<int>(std::lround(kHeight / 2.0 + segment.y * pixelsPerUnit));
        const Rgb seen = pixel(x, y);
        if (segment.litInThree)
        {
            // The digit's white at the tinted look's normal tint, dimmed as the rest.
            EXPECT_NEAR(seen.r, 255 * dimmed, 4) << segment.name << " at " << x << ", " << y;
            EXPECT_NEAR(seen.g, 255 * dimmed, 4) << segment.name;
            EXPECT_NEAR(seen.b, 255 * dimmed, 4) << segment.name;
        }
        else
        {
            EXPECT_EQ(seen.r, corner.r) << segment.name << " is dark in a 3, at " << x << ", " << y;
            EXPECT_EQ(seen.g, corner.g) << segment.name;
            EXPECT_EQ(seen.b, corner.b) << segment.name;
        }
    }

    // The first settings read of a fresh store wrote the six settings, and the game saved nothing else. The
    // engine's screen manager keeps the landscape window's size beside them under keys of its own.
    const std::string prefsPath = FindFile(m_Home / "config", "playerprefs");
    ASSERT_FALSE(prefsPath.empty()) << "no preferences file below the configuration folder";
    PlayerPrefMap stored;
    std::string error;
    ASSERT_TRUE(ParsePlayerPrefs(PlayerTest::ReadAll(prefsPath), stored, error)) << error;
    PlayerPrefMap entries;
    for (const auto& [key, value] : stored)
    {
        if (key.rfind("Screenmanager ", 0) != 0)
            entries.emplace(key, value);
    }
    const PlayerPrefMap expected = {
        {"MusicVolume", 1.0f}, {"ScreenHeight", 768}, {"ScreenWidth", 1024},
        {"SoundOff", 0},       {"SoundVolume", 1.0f}, {"Windowed", 0},
    };
    EXPECT_EQ(entries, expected);
}

namespace
{
    // The level-end run (tests/managed/GameTests/LevelRunAssets): the level frame's camera at the origin looking
    // along +z, 12.97 degrees high; the level panels hang 10 units out at rest, the screen fade 11 out.
    constexpr double kLevelFieldOfView = 12.97;
    constexpr double kPanelDistance = 10.0;
    // The frame's clear colour (0.12, 0.16, 0.22) in 8 bits a channel.
    constexpr int kLevelBackground[3] = {31, 41, 56};
    // The star and panel looks: their tints doubled.
    constexpr int kStarColour[3] = {255, 214, 41};
    constexpr int kPanelColour[3] = {31, 46, 102};

    /// The pixel (x, y up) where a point at camera-local (x, y, depth) lands.
    void ProjectLevelPoint(double x, double y, double depth, int& px, int& py)
    {
        const double pixelsPerUnit = (kHeight / 2.0) / std::tan(kLevelFieldOfView * M_PI / 360.0) / depth;
        px = static_cast<int>(std::lround(kWidth / 2.0 + x * pixelsPerUnit));
        py = static_cast<int>(std::lround(kHeight / 2.0 + y * pixelsPerUnit));
    }

    /// The level-end run for the frames, with the screenshot "shot.png" of its last frame.
    PlayerTest::PlayerRun PlayLevelRun(const TemporaryFolder& home, int frames, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments = {
            "--data",   FENRA_LEVEL_RUN_DATA,    "--headless",   "--fixed-clock",
            "--frames", std::to_string(frames),  "--width",      std::to_string(kWidth),
            "--height", std::to_string(kHeight), "--screenshot", "shot.png"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return PlayerTest::RunPlayer(arguments, home.Path());
    }
} // namespace

TEST_F(GamePlayerRunTest, AWonLevelShowsItsThreeStarsAtHomeAndSavesThemWithTheNextLevelOpen)
{
    const PlayerTest::PlayerRun run = PlayLevelRun(m_Home, 150, {});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("level won in frame 30"), std::string::npos) << run.output;

    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadShot(m_Home / "shot.png", rgb));
    // The stars' homes in the panel (Resources/Prefabs/LevelPanels/LevelCompletePanel.yaml): x -0.35, 0 and
    // 0.35, y 0.3, 0.1 in front of the panel.
    for (const double x : {-0.35, 0.0, 0.35})
    {
        int px = 0;
        int py = 0;
        ProjectLevelPoint(x, 0.3, kPanelDistance - 0.1, px, py);
        ExpectColour(PixelAt(rgb, px, py), kStarColour, 1.0, 4,
                     "the star at x " + std::to_string(x) + ", pixel " + std::to_string(px) + ", " +
                         std::to_string(py));
    }
    // Between the stars the panel's backing shows, and outside it the level, dimmed by twice the fade's alpha.
    int px = 0;
    int py = 0;
    ProjectLevelPoint(-0.175, 0.3, kPanelDistance + 0.05, px, py);
    ExpectColour(PixelAt(rgb, px, py), kPanelColour, 1.0, 4, "the backing between two stars");
    ExpectColour(PixelAt(rgb, 4, kHeight / 2), kLevelBackground, 1.0 - 2.0 * kFadeAlpha, 3, "the dimmed level");

    const PlayerPrefMap entries = StoredPrefs(m_Home / "config");
    ASSERT_EQ(entries.count("0_LevelStars1"), 1u) << "no stars were saved";
    EXPECT_EQ(std::get<std::string>(entries.at("0_LevelStars1")), "3" + std::string(60, '0'));
    ASSERT_EQ(entries.count("0_LevelOpen1"), 1u) << "no level flags were saved";
    EXPECT_EQ(std::get<std::string>(entries.at("0_LevelOpen1")), "11" + std::string(59, '0'));
}

TEST_F(GamePlayerRunTest, ThePauseButtonBringsThePausePanelUnderTheCameraOverTheDimmedLevel)
{
    // The pause button is anchored at (width / 14, height / 1.12) of the screen: window point (23, 26).
    const std::string input = "# frame phase x y\n40 began 23 26\n41 ended 23 26\n";
    const std::string path = m_Home.Write("touches.txt", input);
    const PlayerTest::PlayerRun run = PlayLevelRun(m_Home, 90, {"--input", path});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadShot(m_Home / "shot.png", rgb));
    // At rest the pause panel's backing (1.6 by 0.7, Resources/Prefabs/LevelPanels/PauseControls.yaml) is centred
    // on the view, its buttons across its middle; above and below it the level shows through the fade.
    int px = 0;
    int py = 0;
    ProjectLevelPoint(-0.3, 0.25, kPanelDistance + 0.05, px, py);
    ExpectColour(PixelAt(rgb, px, py), kPanelColour, 1.0, 4, "the backing above the buttons");
    ProjectLevelPoint(-0.3, -0.25, kPanelDistance + 0.05, px, py);
    ExpectColour(PixelAt(rgb, px, py), kPanelColour, 1.0, 4, "the backing below the buttons");
    for (const double y : {0.45, -0.45})
    {
        ProjectLevelPoint(0.0, y, kPanelDistance + 0.05, px, py);
        ExpectColour(PixelAt(rgb, px, py), kLevelBackground, 1.0 - 2.0 * kFadeAlpha, 3,
                     "the dimmed level at y " + std::to_string(y));
    }
}
