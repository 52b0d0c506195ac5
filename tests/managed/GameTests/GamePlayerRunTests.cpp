// The game's services end to end: the player plays the game tests' data folder (tests/managed/GameTests/Assets,
// over the game's own assets) headless on the fixed clock with a fresh configuration folder, and its screenshot and
// preferences file are read back. The scene's numbers are in its source, Scenes/PlayerRun.yaml.

#include "PlatformDependent/Linux/PlayerPrefsFormat.h"
#include "Tools/ContentBuilder/LevelBuilder.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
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

    /// The screenshot's pixels, 8-bit RGB, first row at the top; false when it is no readable PNG.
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
        return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    }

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

    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadShot(m_Home / "shot.png", rgb)) << "no PNG was written";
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

namespace
{
    void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
    }

    /// The game tests' sources (the game's assets under the tests' own) with the board level as the only scene
    /// and a probe piece placed in it, built in a child process with the game's and the tests' scripts.
    bool BuildBoardLevelData(const std::filesystem::path& sources, const std::filesystem::path& data)
    {
        const std::filesystem::path built = FENRA_GAME_TEST_DATA;
        std::error_code error;
        std::filesystem::copy(built.parent_path() / "Sources", sources, std::filesystem::copy_options::recursive,
                              error);
        if (error)
            return false;
        std::string settings = PlayerTest::ReadAll(sources / "ProjectSettings.yaml");
        const std::string levels =
            "levels: [\"Scenes/PlayerRun.yaml\", \"Levels/*.level\", \"Scenes/TouchCells.yaml\"]";
        const size_t at = settings.find(levels);
        if (at == std::string::npos)
            return false;
        settings.replace(at, levels.size(), "levels: [\"Levels/*.level\"]");
        WriteText(sources / "ProjectSettings.yaml", settings);
        WriteText(sources / "Levels/Pieces.yaml", PlayerTest::ReadAll(sources / "Levels/Pieces.yaml") +
                                                      "  Probe: {prefab: Prefabs/BoardProbe.yaml, floor: none}\n");
        WriteText(sources / "Prefabs/BoardProbe.yaml", R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Probe"
    m_Component: [2, 3]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: MonoBehaviour
    id: 3
    m_GameObject: 1
    m_Script: "TestScripts.yaml:5"
)");
        WriteText(sources / "Levels/Board-1.level",
                  PlayerTest::ReadAll(sources / "Levels/Board-1.level") + "groups:\n  probe:\n");
        // The probe stands off the board, in a group of its own.
        std::string level = PlayerTest::ReadAll(sources / "Levels/Board-1.level");
        const size_t spawner = level.find("  - {type: WalkerSpawner");
        if (spawner == std::string::npos)
            return false;
        level.insert(spawner, "  - {type: Probe, at: [0, 0, -5], group: probe}\n");
        WriteText(sources / "Levels/Board-1.level", level);

        std::vector<std::string> assemblies;
        for (const char* name : {"FenraEngine.dll", "GameTests.dll", "Game.dll"})
            assemblies.push_back((built / "Managed" / name).string());
        return PlayerTest::BuildDataFolder(data.string(), sources.string(), assemblies,
                                           std::string(FENRA_SOURCE_DIR) + "/BuiltinResources");
    }

    /// The output's lines that begin with "probe: ", without it.
    std::vector<std::string> ProbeLines(const std::string& output)
    {
        std::vector<std::string> lines;
        std::istringstream stream(output);
        std::string line;
        const std::string mark = "probe: ";
        while (std::getline(stream, line))
        {
            const size_t at = line.find(mark);
            if (at != std::string::npos)
                lines.push_back(line.substr(at + mark.size()));
        }
        return lines;
    }
} // namespace

TEST_F(GamePlayerRunTest, ThreeSpawnedWalkersFollowTheWallsOfTheBuiltLevelAndFallOffItsEnd)
{
    TemporaryFolder sources;
    TemporaryFolder data;
    ASSERT_TRUE(BuildBoardLevelData(sources.Path(), data.Path()));
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data.Path(), "--headless", "--fixed-clock", "--frames", "240", "--width",
                               std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
                              m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::vector<std::string> expected;
    for (int walker = 1; walker <= 3; walker++)
    {
        for (const char* cell : {"0,0", "1,0", "2,0", "2,1", "2,2"})
            expected.push_back("walker " + std::to_string(walker) + " at " + cell);
        expected.push_back("walker " + std::to_string(walker) + " fell at 2,2");
    }
    // Each walker's own lines in order: the walls at (2, 0) turn it left, then it walks off the board.
    std::vector<std::string> lines = ProbeLines(run.output);
    for (int walker = 1; walker <= 3; walker++)
    {
        const std::string prefix = "walker " + std::to_string(walker) + " ";
        std::vector<std::string> own;
        std::vector<std::string> wanted;
        for (const std::string& line : lines)
        {
            if (line.rfind(prefix, 0) == 0)
                own.push_back(line);
        }
        for (const std::string& line : expected)
        {
            if (line.rfind(prefix, 0) == 0)
                wanted.push_back(line);
        }
        EXPECT_EQ(own, wanted) << run.output;
    }
    int falls = 0;
    for (const std::string& line : lines)
        falls += line.find(" fell at ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(falls, 3) << "three falls";
    // The board as the level left it: its tiles drawn, nobody left on them, the hole beside them empty.
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadShot(m_Home / "shot.png", rgb)) << "no PNG was written";
    const LevelCamera camera = LevelCameraFor(3, 2);
    const LevelView view{kWidth, kHeight, 12.97};
    auto at = [&](double x, double z)
    {
        const double point[3] = {x, 0, z};
        double u = 0;
        double v = 0;
        EXPECT_TRUE(ProjectToLevelView(camera, view, point, u, v));
        const int px = std::clamp(static_cast<int>(u * kWidth), 0, kWidth - 1);
        const int row = std::clamp(kHeight - 1 - static_cast<int>(v * kHeight), 0, kHeight - 1);
        const size_t offset = (static_cast<size_t>(row) * kWidth + static_cast<size_t>(px)) * 3u;
        return Rgb{rgb[offset], rgb[offset + 1], rgb[offset + 2]};
    };
    const Rgb spawn = at(0, 0);
    const Rgb next = at(1, 0);
    const Rgb hole = at(0, 1);
    EXPECT_TRUE(std::abs(spawn.r - next.r) <= 4 && std::abs(spawn.g - next.g) <= 4 && std::abs(spawn.b - next.b) <= 4)
        << "the spawn cell shows its tile as the next one does: (" << spawn.r << ", " << spawn.g << ", " << spawn.b
        << ") and (" << next.r << ", " << next.g << ", " << next.b << ")";
    EXPECT_GT(std::abs(spawn.g - hole.g) + std::abs(spawn.r - hole.r) + std::abs(spawn.b - hole.b), 30)
        << "a tile is not the background";
}
