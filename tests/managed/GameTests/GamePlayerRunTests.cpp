// The game's services end to end: the player plays the game tests' data folder (tests/managed/GameTests/Assets,
// over the game's own assets) headless on the fixed clock with a fresh configuration folder, and its screenshot and
// preferences file are read back. The scene's numbers are in its source, Scenes/PlayerRun.yaml. The level-end runs
// play level 1 of the folder with LevelRunAssets/ laid over it: the game's level frame and a script that wins.

#include "PlatformDependent/Linux/PlayerPrefsFormat.h"
#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/LevelSource.h"
#include "Tools/LevelReplay/LevelReplay.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
        rgb = PlayerTest::DecodeRgb(PlayerTest::ReadAll(path));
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
        // The tests' scene list, whatever it holds, becomes the levels alone.
        const size_t at = settings.find("levels: [");
        const size_t end = at == std::string::npos ? at : settings.find(']', at);
        if (end == std::string::npos)
            return false;
        settings.replace(at, end + 1 - at, "levels: [\"Levels/*.level\"]");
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

TEST_F(GamePlayerRunTest, ThreeSpawnedWalkersFollowTheWallsOfTheBuiltLevelFallOffItsEndAndTheLevelIsLost)
{
    TemporaryFolder sources;
    TemporaryFolder data;
    ASSERT_TRUE(BuildBoardLevelData(sources.Path(), data.Path()));
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data.Path(), "--headless", "--fixed-clock", "--frames", "420", "--width",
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
    // The level lost: the failed panel at rest in the middle of the view, over the board as the level left it
    // (its tiles drawn, nobody left on them, the hole beside them empty), dimmed with the rest of the level.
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
    int px = 0;
    int py = 0;
    ProjectLevelPoint(0.0, 0.0, kPanelDistance + 0.05, px, py);
    ExpectColour(PixelAt(rgb, px, py), kPanelColour, 1.0, 4, "the failed panel's backing");
    ExpectColour(PixelAt(rgb, 4, kHeight - 5), kLevelBackground, 1.0 - 2.0 * kFadeAlpha, 3, "the dimmed background");
}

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

// The shipped data's level 1, played by the touches of its solution as the replay runner records them.
TEST_F(GamePlayerRunTest, TheFirstShippedLevelIsWonFromRecordedTouchesWithThreeStarsShownAndSaved)
{
    const std::string levelPath = std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/Board-1.level";
    LevelSource level;
    BuildDiagnostics diagnostics;
    ASSERT_TRUE(ParseLevelSource(PlayerTest::ReadAll(levelPath), level, diagnostics)) << levelPath;
    std::string lines;
    std::string error;
    ASSERT_TRUE(LevelReplayInput(level, lines, error)) << error;
    {
        std::ofstream input(m_Home / "input.txt");
        input << lines;
    }
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", FENRA_SHIPPED_DATA, "--headless", "--fixed-clock", "--seed", std::to_string(level.seed), "--scene",
         "Board-1", "--input", m_Home / "input.txt", "--frames", "900", "--width", std::to_string(kWidth), "--height",
         std::to_string(kHeight), "--screenshot", "shot.png"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadShot(m_Home / "shot.png", rgb));
    for (const double x : {-0.35, 0.0, 0.35})
    {
        int px = 0;
        int py = 0;
        ProjectLevelPoint(x, 0.3, kPanelDistance - 0.1, px, py);
        ExpectColour(PixelAt(rgb, px, py), kStarColour, 1.0, 4, "the star at x " + std::to_string(x));
    }
    const PlayerPrefMap entries = StoredPrefs(m_Home / "config");
    ASSERT_EQ(entries.count("0_LevelStars1"), 1u) << "no stars were saved";
    EXPECT_EQ(std::get<std::string>(entries.at("0_LevelStars1")).substr(0, 1), "3");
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

namespace
{
    /// Scenes/SceneRun.yaml: the camera 10 units above (2, 0, 2) looks straight down with its up along +z and a
    /// vertical field of view of 60 degrees. The window point (origin top left) of a world point below it.
    void SceneRunWindowPoint(double x, double y, double z, int& windowX, int& windowY)
    {
        const double depth = 10.0 - y;
        const double tanHalf = std::tan(kFieldOfView * M_PI / 360.0);
        const double aspect = static_cast<double>(kWidth) / kHeight;
        windowX = static_cast<int>(std::lround(kWidth / 2.0 + (x - 2.0) / (depth * tanHalf * aspect) * kWidth / 2.0));
        const double up = kHeight / 2.0 + (z - 2.0) / (depth * tanHalf) * kHeight / 2.0;
        windowY = static_cast<int>(std::lround(kHeight - up));
    }

    std::vector<std::string> LinesStartingWith(const std::string& output, const std::vector<std::string>& marks)
    {
        std::vector<std::string> lines;
        std::istringstream stream(output);
        for (std::string line; std::getline(stream, line);)
        {
            for (const std::string& mark : marks)
            {
                if (line.rfind(mark, 0) == 0)
                    lines.push_back(line);
            }
        }
        return lines;
    }

    int FrameOf(const std::string& line)
    {
        const size_t at = line.rfind(" frame ");
        return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
    }
} // namespace

TEST_F(GamePlayerRunTest, TapsPressTheBoardAndTheButtonAndTheClickChangesSceneThroughTheLoadingScene)
{
    // The board's cell (2, 3) at y 0, and the top of the button's unit box over (4, 0).
    int cellX = 0;
    int cellY = 0;
    SceneRunWindowPoint(2.0, 0.0, 3.0, cellX, cellY);
    int buttonX = 0;
    int buttonY = 0;
    SceneRunWindowPoint(4.0, 1.0, 0.0, buttonX, buttonY);
    int otherX = 0;
    int otherY = 0;
    SceneRunWindowPoint(0.0, 0.0, 1.0, otherX, otherY);
    // The scene has faded in by frame 25. Between the taps a touch on cell (0, 1) is cancelled over the button:
    // it presses nothing.
    std::ostringstream input;
    input << "25 began " << cellX << " " << cellY << "\n26 ended " << cellX << " " << cellY << "\n"
          << "28 began " << otherX << " " << otherY << "\n29 canceled " << buttonX << " " << buttonY << "\n"
          << "31 began " << buttonX << " " << buttonY << "\n32 ended " << buttonX << " " << buttonY << "\n";
    const std::string path = m_Home.Write("taps.txt", input.str());
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", FENRA_GAME_TEST_DATA, "--scene", "SceneRun", "--headless", "--fixed-clock",
                               "--frames", "120", "--width", std::to_string(kWidth), "--height",
                               std::to_string(kHeight), "--input", path, "--screenshot", "shot.png"},
                              m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    // The cancelled touch neither moves nor ends, and the button it was cancelled over is not pressed.
    const std::vector<std::string> touches = LinesStartingWith(run.output, {"touch ", "click "});
    const std::vector<std::string> expected = {"touch cell 2 3 frame 25", "touch ended frame 26",
                                               "touch cell 0 1 frame 28", "click frame 31",
                                               "touch cell 4 0 frame 31", "touch ended frame 32"};
    EXPECT_EQ(touches, expected) << run.output << run.errors;

    const std::vector<std::string> scenes = LinesStartingWith(run.output, {"scene "});
    ASSERT_EQ(scenes.size(), 3u) << run.output << run.errors;
    EXPECT_EQ(scenes[0], "scene SceneRun frame 1");
    EXPECT_EQ(scenes[1].rfind("scene Loading frame ", 0), 0u) << scenes[1];
    EXPECT_EQ(scenes[2].rfind("scene SceneRunTarget frame ", 0), 0u) << scenes[2];
    // The click fades the screen out for about 0.63 s (19 frames at 30 a second) before the change.
    EXPECT_GE(FrameOf(scenes[1]), 31 + 18) << scenes[1];
    EXPECT_GT(FrameOf(scenes[2]), FrameOf(scenes[1])) << scenes[2];

    // In the target the log asks for a scene the build does not hold: the loader says so once, and the fade stays
    // black.
    const std::string all = run.output + run.errors;
    size_t mentions = 0;
    for (size_t at = all.find("'NoSuchScene'"); at != std::string::npos; at = all.find("'NoSuchScene'", at + 1))
        mentions++;
    EXPECT_EQ(mentions, 1u) << all;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadShot(m_Home / "shot.png", rgb));
    const Rgb centre = PixelAt(rgb, kWidth / 2, kHeight / 2);
    EXPECT_LE(std::max({centre.r, centre.g, centre.b}), 3) << centre.r << " " << centre.g << " " << centre.b;

    // Started on its own the target fades in to its camera's background: the black was the fader's.
    const PlayerTest::PlayerRun alone = PlayerTest::RunPlayer(
        {"--data", FENRA_GAME_TEST_DATA, "--scene", "SceneRunTarget", "--headless", "--fixed-clock", "--frames", "40",
         "--width", std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "alone.png"},
        m_Home.Path());
    ASSERT_EQ(alone.exitStatus, 0) << alone.errors;
    ASSERT_TRUE(ReadShot(m_Home / "alone.png", rgb));
    ExpectColour(PixelAt(rgb, kWidth / 2, kHeight / 2), kBackground, 1.0, 3, "the target faded in");
}

// The tutorial level (Levels/Board-9.level) a second and a half in: its first step, on (3, 0), shown from the first
// frame, has faded its highlight up to the tint's alpha of 0.5, which the tinted look doubles to opaque, so the cell's
// middle is the highlight's white; the next cell east of the gate is the floor's.
TEST_F(GamePlayerRunTest, TheTutorialsFirstHighlightHasFadedInOverItsCellAtFrame45)
{
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", FENRA_GAME_TEST_DATA, "--scene", "Board-9", "--headless", "--fixed-clock", "--frames", "45",
         "--width", std::to_string(kWidth), "--height", std::to_string(kHeight), "--screenshot", "shot.png"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadShot(m_Home / "shot.png", rgb)) << "no PNG was written";
    const LevelCamera camera = LevelCameraFor(4, 3);
    const LevelView view{kWidth, kHeight, 12.97};
    auto at = [&](double x, double z)
    {
        const double point[3] = {x, 0, z};
        double u = 0;
        double v = 0;
        EXPECT_TRUE(ProjectToLevelView(camera, view, point, u, v));
        return PixelAt(rgb, std::clamp(static_cast<int>(u * kWidth), 0, kWidth - 1),
                       std::clamp(static_cast<int>(v * kHeight), 0, kHeight - 1));
    };
    constexpr int kWhite[3] = {255, 255, 255};
    for (const double dx : {-0.3, 0.0, 0.3})
    {
        for (const double dz : {-0.3, 0.0, 0.3})
            ExpectColour(at(3 + dx, dz), kWhite, 1.0, 3, "the highlight over (3, 0)");
    }
    const Rgb floor = at(2, 0);
    EXPECT_LT(floor.r + floor.g + floor.b, 3 * 255 - 60) << "the floor beside it is not the highlight";
}
