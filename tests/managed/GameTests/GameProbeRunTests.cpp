// The probe build end to end: fenra_build --probe puts the game probe (Probe/GameProbe.cs) into every scene, and
// the player prints its lines. The game tests' probe data folder is built by the tree; the small trees here are
// built in a child process as the player tests build theirs.

#include "PlatformDependent/Linux/PlayerPrefsFormat.h"
#include "Tools/ContentBuilder/LevelSource.h"
#include "Tools/LevelReplay/LevelReplay.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
    /// A scene with a camera and nothing else of the game's.
    constexpr const char* kGameProbeScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Main Camera"
    m_Component: [2, 3]
    m_Tag: "MainCamera"
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Camera
    id: 3
    m_GameObject: 1
)";

    class GameProbeRunTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// Builds the two-scene tree ("First", "Second") as a probe build with that probe assembly; false when
        /// the build failed, its messages in `messages`.
        bool BuildProbeTree(const std::string& probeAssembly, std::string& messages)
        {
            WriteTwoScenes();
            return BuildProbeData(probeAssembly, messages);
        }

        void WriteTwoScenes()
        {
            WriteSource("ProjectSettings.yaml", R"(objects:
  - class: PlayerSettings
    id: 1
    defaultScreenOrientation: 3
  - class: BuildSettings
    id: 2
    levels: ["Scenes/First.yaml", "Scenes/Second.yaml"]
  - class: MonoManager
    id: 3
    m_AssemblyNames: ["FenraEngine.dll", "", "Game.dll"]
)");
            WriteSource("Scenes/First.yaml", kGameProbeScene);
            WriteSource("Scenes/Second.yaml", kGameProbeScene);
        }

        /// Builds the tree under "Sources" as a probe build into "Data", with the built-in resources when asked.
        bool BuildProbeData(const std::string& probeAssembly, std::string& messages, bool withBuiltins = false)
        {
            const std::string messagesPath = m_Home / "build.txt";
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child == 0)
            {
                StartToolEngine();
                DataFolderOptions options;
                options.sourceRoot = m_Home / "Sources";
                options.dataFolder = m_Home / "Data";
                options.assemblies = {std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll",
                                      FENRA_GAME_ASSEMBLY};
                options.probeAssembly = probeAssembly;
                if (withBuiltins)
                    options.builtinFolder = std::string(FENRA_SOURCE_DIR) + "/BuiltinResources";
                ClassCatalog catalog;
                BuildDiagnostics diagnostics;
                CommitReport report;
                const bool built = ::BuildDataFolder(options, catalog, diagnostics, report);
                std::ofstream(messagesPath) << diagnostics.FormatAll();
                _exit(built ? 0 : 1);
            }
            int status = 0;
            const bool built =
                child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            messages = PlayerTest::ReadAll(messagesPath);
            return built;
        }

        std::string WriteInput(const std::string& text) { return m_Home.Write("input.txt", text); }

        PlayerTest::PlayerRun Play(const std::string& data, int frames, const std::vector<std::string>& extra = {})
        {
            std::vector<std::string> arguments = {"--data",        data,       "--headless",
                                                  "--fixed-clock", "--frames", std::to_string(frames)};
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            return PlayerTest::RunPlayer(arguments, m_Home.Path());
        }
    };
} // namespace

TEST_F(GameProbeRunTest, ASceneWithoutALevelMenuPrintsOnlyItsSceneLine)
{
    const PlayerTest::PlayerRun run = Play(FENRA_GAME_PROBE_DATA, 40);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(PlayerTest::ProbeLines(run.output), std::vector<std::string>{"scene PlayerRun frame 1"}) << run.output;
}

TEST_F(GameProbeRunTest, EverySceneOfAProbeBuildCarriesTheProbe)
{
    std::string messages;
    ASSERT_TRUE(BuildProbeTree(FENRA_GAME_PROBE_ASSEMBLY, messages)) << messages;
    const std::string data = m_Home / "Data";
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/Managed/GameProbe.dll"));
    const PlayerTest::PlayerRun first = Play(data, 3);
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    EXPECT_EQ(PlayerTest::ProbeLines(first.output), std::vector<std::string>{"scene First frame 1"}) << first.output;
    const PlayerTest::PlayerRun second = Play(data, 3, {"--scene", "Second"});
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    EXPECT_EQ(PlayerTest::ProbeLines(second.output), std::vector<std::string>{"scene Second frame 1"}) << second.output;
}

TEST_F(GameProbeRunTest, AProbeAssemblyWithoutTheProbeIsABuildError)
{
    std::string messages;
    EXPECT_FALSE(BuildProbeTree(FENRA_GAME_ASSEMBLY, messages));
    EXPECT_NE(messages.find("Game.dll: error: the probe assembly has no script class GameProbe"), std::string::npos)
        << messages;
    EXPECT_FALSE(std::filesystem::exists(m_Home / "Data")) << "nothing is written";

    // The assembly's name becomes text of the probe's script source: a name that could be more than a name is
    // refused.
    const std::string oddName = m_Home / "Game\"Probe.dll";
    std::filesystem::copy_file(FENRA_GAME_PROBE_ASSEMBLY, oddName);
    EXPECT_FALSE(BuildProbeTree(oddName, messages));
    EXPECT_NE(messages.find("the probe assembly's file name may hold only letters, digits"), std::string::npos)
        << messages;
}

TEST_F(GameProbeRunTest, TheReplayRunnerPlaysALevelsSolutionAndNamesTheFirstProbeLineThatDiffers)
{
    // The content builder's player fixture: one 4 x 3 level in a frame of its own, with no level menu, so its probe
    // prints the scene and no result.
    std::filesystem::copy(std::string(FENRA_SOURCE_DIR) + "/Tools/ContentBuilder/LevelFixtures/Player",
                          m_Home / "Sources", std::filesystem::copy_options::recursive);
    WriteSource("ProjectSettings.yaml", R"(objects:
  - class: PlayerSettings
    id: 3
    defaultScreenOrientation: 3
  - class: BuildSettings
    id: 1
    levels: ["Levels/*.level"]
  - class: TagManager
    id: 2
    tags: ["Tabletop", ""]
  - class: MonoManager
    id: 4
    m_AssemblyNames: ["FenraEngine.dll", "", "Game.dll"]
)");
    const std::string level = PlayerTest::ReadAll(m_Home / "Sources/Levels/Board-1.level") +
                              "seed: 9\nsolution:\n  - {t: 0.5, lay: [1, 2], dir: +x}\n  - {t: 1, tap: [3, 0]}\n"
                              "stars: 3\nscore: 0\n";
    WriteSource("Levels/Board-1.level", level);
    std::string messages;
    ASSERT_TRUE(BuildProbeData(FENRA_GAME_PROBE_ASSEMBLY, messages)) << messages;

    LevelReplayOptions options;
    options.player = FENRA_PLAYER_EXECUTABLE;
    options.probeData = m_Home / "Data";
    options.frames = 60;
    options.scratchFolder = m_Home / "runs";
    const std::string levelPath = m_Home / "Sources/Levels/Board-1.level";
    const std::vector<LevelReplayResult> results = ReplayLevels({levelPath}, options);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].passed);
    EXPECT_EQ(results[0].message, levelPath + ": the probe printed nothing where \"result complete\" was expected")
        << "the scene line matched";
    const std::string run = m_Home / "runs/0-Board-1";
    EXPECT_EQ(PlayerTest::ReadAll(run + "/input.txt"), "16 world began 1 0 2\n19 world moved 2 0 2\n"
                                                       "20 world ended 2 0 2\n31 world began 3 0 0\n"
                                                       "32 world ended 3 0 0\n");
    EXPECT_EQ(PlayerTest::ProbeLines(PlayerTest::ReadAll(run + "/player.out")),
              std::vector<std::string>{"scene Board-1 frame 1"});
    EXPECT_EQ(PlayerTest::ReadAll(run + "/player.err").find("--input line"), std::string::npos)
        << "every world point was placed through the level's camera";
}

// The level-end run (LevelRunAssets/: in the scene's 30th frame its script counts three of three walkers saved and
// calls Win) on a probe build of its sources: the probe tells the scene, the result panel, the time scale the level
// ran at, the director's counts at that moment and the stars the panel counted, nothing else and in that order; a
// second run from fresh preferences prints the same lines in the same frames.
TEST_F(GameProbeRunTest, TheLevelEndRunPrintsItsSceneResultCountsAndStarsInOrderTheSameOnEveryRun)
{
    std::vector<std::vector<std::string>> printed;
    for (const char* home : {"first", "second"})
    {
        const std::string folder = m_Home / home;
        std::filesystem::create_directories(folder);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(variable, folder.c_str(), 1);
        const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
            {"--data", FENRA_LEVEL_RUN_PROBE_DATA, "--headless", "--fixed-clock", "--frames", "150", "--seed", "1"},
            folder);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_NE(run.output.find("level won in frame 30"), std::string::npos) << run.output;
        printed.push_back(PlayerTest::ProbeLines(run.output));
    }
    std::vector<std::string> withoutFrames;
    for (const std::string& line : printed[0])
        withoutFrames.push_back(line.substr(0, line.find(" frame ")));
    const std::vector<std::string> expected = {"scene Board-1", "result complete", "pace 1", "saved 3/3 bonus 0/0",
                                               "stars 3 score 0"};
    EXPECT_EQ(withoutFrames, expected) << ::testing::PrintToString(printed[0]);
    EXPECT_EQ(printed[1], printed[0]) << "the second run, frame for frame";
}

TEST_F(GameProbeRunTest, AWorldPointTouchesItsCellAndATapClicksTheButtonOnce)
{
    // Scenes/TouchCells.yaml: the camera looks straight down at the board, the button stands over cell (4, 0).
    const PlayerTest::PlayerRun run = Play(FENRA_GAME_PROBE_DATA, 20,
                                           {"--scene", "TouchCells", "--input",
                                            WriteInput("5 world began 2 0 3\n"
                                                       "6 world ended 2 0 3\n"
                                                       "8 world began -1 0 5\n"
                                                       "8 world ended -1 0 5\n"
                                                       "12 tap TestButton\n")});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(PlayerTest::ProbeLines(run.output).at(0), "scene TouchCells frame 1");
    std::vector<std::string> logged;
    std::istringstream stream(run.output);
    for (std::string line; std::getline(stream, line);)
    {
        if (line.rfind("touch cell ", 0) == 0 || line.rfind("click ", 0) == 0)
            logged.push_back(line);
    }
    // The tap's touch hits the button's top over cell (4, 0): one click, in the frame of its press.
    const std::vector<std::string> expected = {"touch cell 2 3 frame 5", "touch cell -1 5 frame 8", "click frame 12",
                                               "touch cell 4 0 frame 12"};
    EXPECT_EQ(logged, expected) << run.output << run.errors;
}

TEST_F(GameProbeRunTest, TheBackKeyOpensTheLevelsPausePanel)
{
    // Key 27 is the back key: a level's menu answers it with the pause panel, in the frame the key goes down.
    const PlayerTest::PlayerRun run =
        Play(FENRA_GAME_PROBE_DATA, 45, {"--scene", "Board-1", "--input", WriteInput("30 key 27\n")});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> expected = {"scene Board-1 frame 1", "panel pause frame 30"};
    EXPECT_EQ(PlayerTest::ProbeLines(run.output), expected) << run.output << run.errors;
}

// The first level on the fixed-function device (every camera there takes the vertex-lit loop) looks as it does on
// OpenGL ES 2.0: its lit tiles and the walker, within the two devices' rounding, with a tile's top (turned to the
// light) brighter than its front side (lit at a slant).
TEST_F(GameProbeRunTest, TheFirstLevelLooksTheSameOnTheFixedFunctionDevice)
{
    constexpr int kWidth = 240;
    constexpr int kHeight = 160;
    auto shot = [&](bool gles1, const std::string& name)
    {
        std::vector<std::string> extra = {
            "--scene",      "Board-1", "--width", std::to_string(kWidth), "--height", std::to_string(kHeight),
            "--screenshot", name};
        if (gles1)
            extra.push_back("--gles1");
        const PlayerTest::PlayerRun run = Play(FENRA_GAME_PROBE_DATA, 30, extra);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(run.output.find("Creating OpenGLES1.x graphics device") != std::string::npos, gles1) << run.output;
        return PlayerTest::DecodeRgb(PlayerTest::ReadAll(m_Home / name));
    };
    const std::vector<uint8_t> programmable = shot(false, "gles2.png");
    const std::vector<uint8_t> fixedFunction = shot(true, "gles1.png");
    ASSERT_EQ(programmable.size(), static_cast<size_t>(kWidth * kHeight * 3));
    ASSERT_EQ(fixedFunction.size(), programmable.size());
    int close = 0;
    int background = 0;
    const int pixels = kWidth * kHeight;
    for (size_t i = 0; i + 2 < programmable.size(); i += 3)
    {
        bool same = true;
        for (size_t c = 0; c < 3; ++c)
            same = same && std::abs(programmable[i + c] - fixedFunction[i + c]) <= 12;
        close += same ? 1 : 0;
        background += programmable[i] == programmable[0] && programmable[i + 1] == programmable[1] &&
                              programmable[i + 2] == programmable[2]
                          ? 1
                          : 0;
    }
    EXPECT_LT(background, pixels * 3 / 4) << "the board covers much of the picture";
    EXPECT_GT(close, pixels * 97 / 100) << "pixels within the devices' rounding of each other";

    // At 240 x 160, top row first: the top of the board's near left tile has its centre at (50, 109) and its front
    // side lies below at (50, 135); the walker's top is at (105, 91).
    const auto pixel = [&](const std::vector<uint8_t>& rgb, int x, int y)
    {
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3u;
        return std::array<int, 3>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    const std::array<int, 3> clear = pixel(programmable, 0, 0);
    for (const auto& [x, y, what] : {std::tuple<int, int, const char*>{50, 109, "the tile centre"},
                                     std::tuple<int, int, const char*>{105, 91, "the walker"}})
    {
        const std::array<int, 3> onES2 = pixel(programmable, x, y);
        const std::array<int, 3> onES1 = pixel(fixedFunction, x, y);
        EXPECT_NE(onES2, clear) << what << " is drawn";
        for (size_t c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(onES1[c] - onES2[c]), 8) << "channel " << c << " of " << what;
    }
    const std::array<int, 3> walker = pixel(fixedFunction, 105, 91);
    EXPECT_GT(walker[2], std::max(walker[0], walker[1])) << "the walker is blue";
    const std::array<int, 3> tile = pixel(fixedFunction, 50, 109);
    const std::array<int, 3> side = pixel(fixedFunction, 50, 135);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_GT(tile[c], side[c]) << "channel " << c << ": the tile's top outshines its side";
}

namespace
{
    // The game from its splash screen to its exit, on a probe build of the shipped sources in the scratch folder's
    // "Data" (the folder the game reads its slides from), with a fake of the desktop's opener first on the path
    // that records the address it is given.
    class GameFlowRunTest : public GameProbeRunTest
    {
    protected:
        void SetUp() override
        {
            GameProbeRunTest::SetUp();
            const char* path = std::getenv("PATH");
            m_Path = path != nullptr ? path : "";
            const std::string bin = m_Home / "bin";
            std::filesystem::create_directories(bin);
            m_Home.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (m_Home / "opened.txt") + "'\n");
            std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
            setenv("PATH", (bin + ":" + m_Path).c_str(), 1);
        }

        void TearDown() override { setenv("PATH", m_Path.c_str(), 1); }

        bool BuildShippedProbe(std::string& messages)
        {
            std::filesystem::copy(std::string(FENRA_SOURCE_DIR) + "/Assets", m_Home / "Sources",
                                  std::filesystem::copy_options::recursive);
            return BuildProbeData(FENRA_GAME_PROBE_ASSEMBLY, messages, true);
        }

        PlayerTest::PlayerRun PlayInput(const std::string& input, int frames)
        {
            // A small window of the game's shape: the same views at a fraction of the drawing.
            return Play(m_Home / "Data", frames,
                        {"--seed", "1", "--width", "320", "--height", "240", "--input", WriteInput(input)});
        }

        /// The frame of the probe's scene line for the scene, -1 when it printed none.
        static int SceneFrame(const std::string& output, const std::string& scene)
        {
            for (const std::string& line : PlayerTest::ProbeLines(output))
            {
                const std::string mark = "scene " + scene + " frame ";
                if (line.rfind(mark, 0) == 0)
                    return std::stoi(line.substr(mark.size()));
            }
            return -1;
        }

        /// The scene names of the probe's scene lines, in order.
        static std::vector<std::string> Scenes(const std::string& output)
        {
            std::vector<std::string> scenes;
            for (const std::string& line : PlayerTest::ProbeLines(output))
            {
                if (line.rfind("scene ", 0) == 0)
                    scenes.push_back(line.substr(6, line.find(" frame ") - 6));
            }
            return scenes;
        }

        /// The preferences file the player keeps under the scratch home; empty while there is none.
        std::string PrefsFile()
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Home.Path()))
            {
                if (entry.path().filename() == "playerprefs")
                    return entry.path().string();
            }
            return std::string();
        }

        std::string Stored(const std::string& key)
        {
            PlayerPrefMap stored;
            std::string error;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Home.Path()))
            {
                if (entry.path().filename() == "playerprefs")
                    ParsePlayerPrefs(PlayerTest::ReadAll(entry.path().string()), stored, error);
            }
            const auto found = stored.find(key);
            return found != stored.end() && std::holds_alternative<std::string>(found->second)
                       ? std::get<std::string>(found->second)
                       : std::string();
        }

        /// The numbered screenshots the Documents folder holds.
        std::vector<int> Screenshots()
        {
            std::vector<int> numbers;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Home.Path()))
            {
                const std::string name = entry.path().filename().string();
                if (name.rfind("PuzzleScreen", 0) == 0 && name.ends_with(".png"))
                    numbers.push_back(std::stoi(name.substr(12)));
            }
            std::sort(numbers.begin(), numbers.end());
            return numbers;
        }

        std::string m_Path;
    };

    // The menus' part of the run: play from the main menu, the centre cell of the select (level 1), and a touch
    // once the story's first three seconds have passed. Each line comes well after its scene has faded in.
    constexpr const char* kToTheLevel = "300 tap PlayButton\n"
                                        "370 tap Cell0\n"
                                        "560 began 512 384\n"
                                        "561 ended 512 384\n";

    /// The input lines with every frame moved on by `shift`.
    std::string Shifted(const std::string& lines, int shift)
    {
        std::istringstream in(lines);
        std::string shifted;
        for (std::string line; std::getline(in, line);)
        {
            const size_t blank = line.find(' ');
            shifted += std::to_string(std::stoi(line.substr(0, blank)) + shift) + line.substr(blank) + "\n";
        }
        return shifted;
    }
} // namespace

TEST_F(GameFlowRunTest, FromTheSplashThroughTheMenusAStoryAndLevelOneToTheExitScreen)
{
    std::string messages;
    ASSERT_TRUE(BuildShippedProbe(messages)) << messages;
    ASSERT_TRUE(std::filesystem::is_regular_file(m_Home / "Data/Slide/pic_2.png")) << "the slides are copied";

    // Where the level begins: the level's solution is shifted to that frame.
    const PlayerTest::PlayerRun toLevel = PlayInput(kToTheLevel, 660);
    ASSERT_EQ(toLevel.exitStatus, 0) << toLevel.errors;
    const int levelFrame = SceneFrame(toLevel.output, "Board-1");
    ASSERT_GT(levelFrame, 561) << toLevel.output;
    const std::vector<std::string> toLevelScenes = {"Splash",  "Loading",  "MainMenu", "Select",
                                                    "Loading", "Chapter1", "Loading",  "Board-1"};
    EXPECT_EQ(Scenes(toLevel.output), toLevelScenes) << toLevel.output;

    LevelSource level;
    BuildDiagnostics diagnostics;
    const std::string levelPath = std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/Board-1.level";
    ASSERT_TRUE(ParseLevelSource(PlayerTest::ReadAll(levelPath), level, diagnostics)) << levelPath;
    std::string solution;
    std::string error;
    ASSERT_TRUE(LevelReplayInput(level, solution, error)) << error;
    // The level is won some 11 s in, after its 8 s start countdown; its panel has shown the stars 4 s later.
    const int after = levelFrame + 120;
    const std::string input = std::string(kToTheLevel) + Shifted(solution, levelFrame - 1) + //
                              std::to_string(after + 420) + " tap LevelsButton\n" +          //
                              std::to_string(after + 500) + " tap BackButton\n" +            //
                              std::to_string(after + 560) + " key 292\n" +                   //
                              std::to_string(after + 565) + " key 292\n" +                   //
                              std::to_string(after + 580) + " close\n" +                     //
                              std::to_string(after + 660) + " tap ContinueButton\n";
    const PlayerTest::PlayerRun run = PlayInput(input, after + 900);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_LT(SceneFrame(run.output, "Goodbye"), after + 660) << "continue quit before the last frame";
    const std::vector<std::string> scenes = {"Splash",  "Loading", "MainMenu", "Select", "Loading",  "Chapter1",
                                             "Loading", "Board-1", "Loading",  "Select", "MainMenu", "Goodbye"};
    EXPECT_EQ(Scenes(run.output), scenes) << run.output;
    const std::vector<std::string> lines = PlayerTest::ProbeLines(run.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "stars 3 score 15000"), lines.end()) << run.output;
    std::vector<std::string> selections;
    for (const std::string& line : lines)
    {
        if (line.rfind("select ", 0) == 0)
            selections.push_back(line.substr(0, line.find(" frame ")));
    }
    EXPECT_EQ(selections, (std::vector<std::string>{"select 1", "select 2"})) << "a new profile, then level 2";
    EXPECT_EQ(Stored("0_LevelStars1").substr(0, 1), "3") << "level 1's stars";
    EXPECT_EQ(Stored("0_LevelOpen1").substr(1, 1), "1") << "level 2 opened";
    EXPECT_EQ(Screenshots(), (std::vector<int>{0, 1})) << run.output;
    EXPECT_FALSE(std::filesystem::exists(m_Home / "opened.txt")) << "no page opened";

    // A second run on the same folders: two more screenshots after the first two, then the exit screen's link.
    const PlayerTest::PlayerRun linkRun = PlayInput("300 key 292\n305 key 292\n320 close\n400 tap LinkButton\n", 700);
    ASSERT_EQ(linkRun.exitStatus, 0) << linkRun.errors;
    EXPECT_EQ(Scenes(linkRun.output), (std::vector<std::string>{"Splash", "Loading", "MainMenu", "Goodbye"}))
        << linkRun.output;
    EXPECT_EQ(Screenshots(), (std::vector<int>{0, 1, 2, 3})) << linkRun.output;
    // The opener was started as the player quit; give it a moment to write.
    for (int wait = 0; wait < 50 && !std::filesystem::exists(m_Home / "opened.txt"); wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(PlayerTest::ReadAll(m_Home / "opened.txt"), "https://www.example.org/puzzle-walkers\n");
}

// Level 20's star gate through the menus, on a store with levels 1 to 20 open and levels 1 to 19 won: with 54 stars
// the select, centred on level 20, shows the closed gate with its play button off, and presses on the gate's cell
// and on play start nothing; with 55 the gate is open and a press on its cell plays the level.
TEST_F(GameFlowRunTest, WithFiftyFourStarsTheGateOfLevelTwentyPlaysNothingAndWithFiftyFiveItPlays)
{
    std::string messages;
    ASSERT_TRUE(BuildShippedProbe(messages)) << messages;
    // A first run saves the settings where the player keeps its store; each case then writes the whole store.
    const PlayerTest::PlayerRun first = PlayInput("", 5);
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    const std::string prefs = PrefsFile();
    ASSERT_FALSE(prefs.empty()) << first.output;

    struct GateCase
    {
        int32_t totalStars;
        const char* input;
        const char* gateLine;
        std::vector<std::string> scenes;
    };
    const std::vector<std::string> toSelect = {"Splash", "Loading", "MainMenu", "Select"};
    std::vector<std::string> toLevel = toSelect;
    toLevel.insert(toLevel.end(), {"Loading", "Board-20"});
    const GateCase cases[] = {
        {54, "300 tap PlayButton\n370 tap Cell0\n400 tap PlayButton\n", "gate closed play off", toSelect},
        {55, "300 tap PlayButton\n370 tap Cell0\n", "gate open play on", toLevel},
    };
    for (const GateCase& gate : cases)
    {
        SCOPED_TRACE(gate.totalStars);
        // Level 20 is the first unfinished one; the 19 before it hold the stars, twos after the threes.
        const int32_t twos = 19 * 3 - gate.totalStars;
        const std::string stars = std::string(static_cast<size_t>(19 - twos), '3') +
                                  std::string(static_cast<size_t>(twos), '2') + std::string(42, '0');
        const PlayerPrefMap store = {{"Windowed", int32_t(0)},
                                     {"ScreenWidth", int32_t(1024)},
                                     {"ScreenHeight", int32_t(768)},
                                     {"MusicVolume", 1.0f},
                                     {"SoundVolume", 1.0f},
                                     {"SoundOff", int32_t(0)},
                                     {"CurrentProfile", int32_t(0)},
                                     {"0_ProfileName", std::string("Player")},
                                     {"0_TotalStars", gate.totalStars},
                                     {"0_SetStars1", gate.totalStars},
                                     {"0_LevelOpen1", std::string(20, '1') + std::string(41, '0')},
                                     {"0_LevelStars1", stars}};
        std::ofstream(prefs, std::ios::binary | std::ios::trunc) << WritePlayerPrefs(store);

        const PlayerTest::PlayerRun run = PlayInput(gate.input, 600);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(Scenes(run.output), gate.scenes) << run.output;
        std::vector<std::string> selections;
        for (const std::string& line : PlayerTest::ProbeLines(run.output))
        {
            if (line.rfind("select ", 0) == 0 || line.rfind("gate ", 0) == 0)
                selections.push_back(line.substr(0, line.find(" frame ")));
        }
        EXPECT_EQ(selections, (std::vector<std::string>{"select 20", gate.gateLine})) << run.output;
    }
}
