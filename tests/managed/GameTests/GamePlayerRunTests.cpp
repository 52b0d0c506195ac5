// The game's services end to end: the player plays the game tests' data folder (tests/managed/GameTests/Assets,
// over the game's own assets) headless on the fixed clock with a fresh configuration folder, and its screenshot and
// preferences file are read back. The scene's numbers are in its source, Scenes/PlayerRun.yaml.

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
} // namespace

TEST_F(GamePlayerRunTest, TheSecondsShowAsDigitSegmentsUnderTheFadeAndOnlyTheSettingsAreSaved)
{
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", FENRA_GAME_TEST_DATA, "--headless", "--fixed-clock", "--frames", "90", "--width",
         std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("sound on: True"), std::string::npos) << "the script read the sound setting";

    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    const std::string png = PlayerTest::ReadAll(m_Home / "shot.png");
    ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << "no PNG was written";
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));
    // Screen coordinates with y up; the file's first row is the top of the picture.
    auto pixel = [&](int x, int y)
    {
        const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 3u;
        return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
    };

    // Everything lies under the fade: the background shows dimmed by twice the fade's alpha.
    const Rgb corner = pixel(4, 4);
    const double dimmed = 1.0 - 2.0 * kFadeAlpha;
    EXPECT_NEAR(corner.r, kBackground[0] * dimmed, 3);
    EXPECT_NEAR(corner.g, kBackground[1] * dimmed, 3);
    EXPECT_NEAR(corner.b, kBackground[2] * dimmed, 3);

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
