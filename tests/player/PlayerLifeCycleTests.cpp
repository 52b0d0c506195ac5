// Quitting, pausing and restarting the real player executable, headless, on data folders that the content builder
// makes from a scene holding a script (PlayerTestScripts/LifeCycleProbe.cs), which prints what happens to it.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    /// The probe's fields as source lines, e.g. "quitInFrame: 3".
    using ProbeFields = std::vector<std::string>;

    // Each test gets its own fixture object, and so its own m_Home, which serves as the source
    // folder's parent, the player's XDG home and its working directory. A test calls DataFolder
    // once and then Run one or more times; runs within one test share m_Home, so what one run
    // saves is there for the next.
    class PlayerLifeCycleTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The last argument, 1, replaces values already set in the environment, so the tests
            // do not depend on or change the settings of the user who runs them.
            setenv("XDG_CONFIG_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Home.Path().c_str(), 1);
        }

        // The name may hold a subfolder, as in "Scenes/Probe.yaml", and an ofstream creates no
        // folders, so the parent folders are made first. The temporary stream closes at the end of
        // its statement, so the text is on disk before BuildDataFolder reads it.
        void WriteSource(const std::string& name, const std::string& text)
        {
            const std::filesystem::path path = std::filesystem::path(m_Home.Path()) / "Sources" / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << text;
        }

        /// A data folder whose one scene holds a game object with the probe.
        std::string DataFolder(const ProbeFields& fields, bool runInBackground = false)
        {
            // The raw strings keep their line breaks and indentation, which carry the YAML
            // structure, so their lines must stay at the left edge whatever the indentation of the
            // code around them.
            WriteSource("ProjectSettings.yaml", std::string(R"(objects:
  - class: PlayerSettings
    id: 1
    defaultScreenOrientation: 3
    runInBackground: )") + (runInBackground ? "true" : "false") +
                                                    R"(
  - class: BuildSettings
    id: 2
    levels: ["Scenes/Probe.yaml"]
  - class: MonoManager
    id: 3
    m_AssemblyNames: ["FenraEngine.dll", "", "PlayerTestScripts.dll"]
)");
            // The scene refers to this object as "Scripts.yaml:1", file name and id, so both must
            // change together with m_Script below.
            WriteSource("Scripts.yaml", R"(objects:
  - class: MonoScript
    id: 1
    m_Name: "LifeCycleProbe"
    m_ClassName: "LifeCycleProbe"
    m_Namespace: "FenraPlayerTests"
    m_AssemblyName: "PlayerTestScripts.dll"
)");
            // The MonoBehaviour has to stay the last object and end with a line break, because the
            // probe's fields are appended directly behind m_Script.
            std::string scene = R"(objects:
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
    m_Script: "Scripts.yaml:1"
)";
            // Four spaces put a field at the depth of m_Script, so "quitInFrame: 3" becomes one
            // more key of the MonoBehaviour.
            for (const std::string& field : fields)
                scene += "    " + field + "\n";
            WriteSource("Scenes/Probe.yaml", scene);
            const std::string folder = m_Home.Path() + "/Data";
            // ASSERT_TRUE needs a function returning void, so a failed build is only recorded here
            // and the test still goes on to run the player.
            EXPECT_TRUE(PlayerTest::BuildDataFolder(folder, m_Home.Path() + "/Sources"));
            return folder;
        }

        // Runs the player to its end on a folder made by DataFolder. The options follow the fixed
        // arguments; each test passes "--frames" among them, which bounds the run.
        PlayerTest::PlayerRun Run(const std::string& dataFolder, const std::vector<std::string>& options)
        {
            std::vector<std::string> arguments = {"--data", dataFolder, "--headless", "--fixed-clock"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            return PlayerTest::RunPlayer(arguments, m_Home.Path());
        }

        TemporaryFolder m_Home;
    };

    /// The probe's lines and the shell's life-cycle lines, in the order the player printed them.
    std::vector<std::string> EventLines(const std::string& output)
    {
        std::vector<std::string> lines;
        std::istringstream stream(output);
        std::string line;
        while (std::getline(stream, line))
        {
            // rfind with position 0 matches only at the start of the line. The prefix is cut off,
            // 7 characters for "probe: " and 3 for "-> ", so "probe: update 1" becomes "update 1".
            if (line.rfind("probe: ", 0) == 0)
                lines.push_back(line.substr(7));
            else if (line.rfind("-> applicationDidBecomeActive", 0) == 0 ||
                     line.rfind("-> applicationDidResignActive", 0) == 0)
                lines.push_back(line.substr(3));
        }
        return lines;
    }

    // Puts each event on its own line for the failure messages.
    std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    /// The lines from the first that starts with `first`, `count` of them.
    std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& first, size_t count)
    {
        for (size_t i = 0; i < lines.size(); ++i)
        {
            // The first match wins, so "update 3" finds frame 3 before a later "update 30", and
            // "late update 3" does not match it. The end is clipped to the list: with 10 lines, a
            // match at 8 and a count of 5, two lines come back, and the comparison fails instead
            // of reading past the end. Without a match the result is empty.
            if (lines[i].rfind(first, 0) == 0)
                return std::vector<std::string>(lines.begin() + i, lines.begin() + std::min(lines.size(), i + count));
        }
        return {};
    }
} // namespace

TEST_F(PlayerLifeCycleTest, AScriptsQuitEndsThePlayerAfterTheFrameEvenWhenOnApplicationQuitWithdrawsIt)
{
    // The quit is asked for in frame 3, far below the 40 frames of the command line, so the
    // script's quit is what ends this run.
    const std::string data = DataFolder({"quitInFrame: 3", "cancelOnApplicationQuit: 1"});
    const PlayerTest::PlayerRun run = Run(data, {"--frames", "40"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = EventLines(run.output);
    const std::vector<std::string> expected = {"update 1", "late update 1", "update 2",      "late update 2",
                                               "update 3", "quit",          "late update 3", "application quit"};
    // The whole list is compared, not a part of it, so another frame after the quit or a second
    // "application quit" would fail too.
    EXPECT_EQ(lines, expected) << "the frame ends, then the player quits:\n" << Joined(lines) << run.errors;
}

TEST_F(PlayerLifeCycleTest, AQuitWithdrawnInTheSameFrameKeepsThePlayerRunning)
{
    const std::string data = DataFolder({"quitInFrame: 2", "cancelInSameFrame: 1"});
    const PlayerTest::PlayerRun run = Run(data, {"--frames", "5"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = EventLines(run.output);
    const std::vector<std::string> expected = {"update 2", "quit",          "quit withdrawn", "late update 2",
                                               "update 3", "late update 3", "update 4"};
    // "late update 2" must follow the withdrawal and frame 3 must follow that, which shows that
    // the request left nothing behind for the end of its frame.
    EXPECT_EQ(LinesFrom(lines, "update 2", expected.size()), expected) << Joined(lines);
    // back() on an empty vector is undefined, so the test stops here if nothing was printed.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "application quit") << "the run ends only with the command line's quit";
    // The fifth frame completes, so the run used all the frames it was given.
    EXPECT_NE(run.output.find("probe: late update 5\n"), std::string::npos) << Joined(lines);
}

TEST_F(PlayerLifeCycleTest, SavedPreferencesSurviveARestartOfThePlayer)
{
    // The escaped quotes belong to the YAML value; the line written is runCountKey: "runs".
    const std::string data = DataFolder({"runCountKey: \"runs\""});
    // All three runs use the same data folder and the same home, so the count can only pass from
    // one process to the next through what the player saved.
    const PlayerTest::PlayerRun first = Run(data, {"--frames", "2"});
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    EXPECT_NE(first.output.find("probe: earlier runs 0, name <>\n"), std::string::npos) << first.output;

    const PlayerTest::PlayerRun second = Run(data, {"--frames", "2"});
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    // The name carries the number of the run that saved it, and its letters outside ASCII must
    // come back unchanged.
    EXPECT_NE(second.output.find("probe: earlier runs 1, name <Zoë ✓ 1>\n"), std::string::npos) << second.output;

    // A third run tells a count that is saved anew each time from one that stays at 1 after the
    // first save.
    const PlayerTest::PlayerRun third = Run(data, {"--frames", "2"});
    EXPECT_NE(third.output.find("probe: earlier runs 2, name <Zoë ✓ 2>\n"), std::string::npos) << third.output;
}

TEST_F(PlayerLifeCycleTest, LosingTheFocusPausesThePlayerUntilItReturns)
{
    // The focus goes after the third frame and comes back four display frames later.
    const std::string data = DataFolder({});
    const PlayerTest::PlayerRun run = Run(data, {"--frames", "5", "--lose-focus", "3:4"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = EventLines(run.output);
    const std::vector<std::string> expected = {"late update 3", "applicationDidResignActive()",
                                               "pause True",    "applicationDidBecomeActive()",
                                               "pause False",   "update 4"};
    // The lines must follow one another directly, so an update between "pause True" and "pause
    // False" would fail the test. Five frames leave room for frame 4 after the pause.
    EXPECT_EQ(LinesFrom(lines, "late update 3", expected.size()), expected) << Joined(lines);
}

TEST_F(PlayerLifeCycleTest, SwitchingRunInBackgroundOnResumesAPausedPlayer)
{
    // runInBackground goes from false to true while the player pauses: it runs on at once, focus or not.
    const std::string data = DataFolder({"runInBackgroundWhenPaused: 1"}, false);
    // The focus would stay away for 50 display frames, but the run is over after frame 6, so only
    // the script's change can have ended the pause.
    const PlayerTest::PlayerRun run = Run(data, {"--frames", "6", "--lose-focus", "3:50"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = EventLines(run.output);
    // "pause False" is expected before the script reports the change, so the resume message has to
    // arrive ahead of that line.
    const std::vector<std::string> expected = {"applicationDidResignActive()", "pause True", "pause False",
                                               "runInBackground on, resumed True", "update 4"};
    EXPECT_EQ(LinesFrom(lines, "applicationDidResignActive()", expected.size()), expected) << Joined(lines);
    EXPECT_NE(run.output.find("probe: late update 6\n"), std::string::npos) << Joined(lines);
    EXPECT_EQ(run.output.find("-> applicationDidBecomeActive()"), std::string::npos)
        << "the player ended before the focus came back";
}

TEST_F(PlayerLifeCycleTest, RunInBackgroundAlreadyOnDoesNotResumeAPausedPlayer)
{
    // With the setting already true in the project, the script's assignment changes nothing. The
    // player still pauses when the focus goes, and only the focus coming back, four display frames
    // later, resumes it.
    const std::string data = DataFolder({"runInBackgroundWhenPaused: 1"}, true);
    const PlayerTest::PlayerRun run = Run(data, {"--frames", "5", "--lose-focus", "3:4"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = EventLines(run.output);
    const std::vector<std::string> expected = {
        "applicationDidResignActive()", "pause True",  "runInBackground on, resumed False",
        "applicationDidBecomeActive()", "pause False", "update 4"};
    EXPECT_EQ(LinesFrom(lines, "applicationDidResignActive()", expected.size()), expected) << Joined(lines);
}

TEST_F(PlayerLifeCycleTest, AScriptsScreenshotIsWrittenIntoTheDocumentsFolderAfterItsFrame)
{
    const std::string data = DataFolder({"screenshotInFrame: 2"});
    const PlayerTest::PlayerRun run = Run(data, {"--frames", "4", "--width", "64", "--height", "48"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = EventLines(run.output);
    // The file must be missing both right after the request and at the end of that frame; the
    // first look that may find it is in frame 3.
    const std::vector<std::string> expected = {"update 2", "screenshot not written", "late update 2",
                                               "screenshot at the end of its frame not written", "update 3"};
    EXPECT_EQ(LinesFrom(lines, "update 2", expected.size()), expected) << Joined(lines);
    const std::vector<std::string> next = LinesFrom(lines, "update 3", 2);
    // Guards next[1] below, as LinesFrom returns fewer lines when the output ends early.
    ASSERT_EQ(next.size(), 2u) << Joined(lines);
    // Only the start is compared, since the rest of the line is not fixed here.
    EXPECT_EQ(next[1].rfind("screenshot written, ", 0), 0u) << Joined(lines);

    // The Documents folder is the data home's folder of the application.
    size_t files = 0;
    // The search covers the whole home, so the test does not depend on how the application's
    // folder below it is named.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Home.Path()))
    {
        if (entry.path().filename() == "s.png")
        {
            ++files;
            // A PNG file starts with the byte 0x89 followed by the letters "PNG", hence the three
            // characters from index 1.
            EXPECT_EQ(PlayerTest::ReadAll(entry.path().string()).substr(1, 3), "PNG") << entry.path();
            EXPECT_NE(entry.path().parent_path().string(), m_Home.Path()) << "not the working directory";
        }
    }
    // If no file were found, the checks in the loop would never run; this count is what fails
    // then, and also when a second copy exists.
    EXPECT_EQ(files, 1u);
}
