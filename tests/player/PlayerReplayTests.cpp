// Seeded runs, a chosen first scene and every kind of recorded input line, played by the real player executable,
// headless on the fixed clock, over a two-scene data folder whose scenes hold PlayerTestScripts/ReplayProbe.cs.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // Checks the player from the outside: scripts inside the played scenes print probe lines, and
    // the tests compare that text with expected frame numbers, seeds and pixel positions.
    // DataFolder writes the sources and builds them, Run turns the folder and an optional input
    // text into one player process, and the Replay helpers filter its output or calculate what it
    // should say. The picture size is shared state of a kind: Run passes it to the player and
    // ReplayPixelOf projects with it, so both must use the same constants. A data folder has to be
    // built before it is run, and sources, data and input file all live in the test's scratch
    // home.
    constexpr int kReplayWidth = 320;
    constexpr int kReplayHeight = 240;

    /// A scene with the main camera at (0, 1, -10) looking along +z (60 degrees of vertical field of view), an
    /// object "Target" at (2, 1, 0) and the probe with its fields.
    std::string ReplaySceneText(const std::string& probeFields)
    {
        // The fields land directly under m_Script, inside the MonoBehaviour entry, so they need
        // that entry's four-space indent. The second literal opens with a line break, which ends
        // the last field; with no fields it leaves just a blank line. The ids tie the text
        // together: each m_Component list and m_GameObject must keep matching, and
        // "Scripts.yaml:1" means id 1 of the file DataFolder writes. Moving the camera or changing
        // its view also means changing ReplayPixelOf.
        return R"(objects:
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
)" + probeFields +
               R"(
  - class: GameObject
    id: 4
    m_Name: "Main Camera"
    m_Component: [5, 6]
    m_Tag: 5
    m_IsActive: 1
  - class: Transform
    id: 5
    m_GameObject: 4
    m_LocalPosition: {x: 0, y: 1, z: -10}
  - class: Camera
    id: 6
    m_GameObject: 4
  - class: GameObject
    id: 7
    m_Name: "Target"
    m_Component: [8]
    m_IsActive: 1
  - class: Transform
    id: 8
    m_GameObject: 7
    m_LocalPosition: {x: 2, y: 1, z: 0}
)";
    }

    class PlayerReplayTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        /// Scenes "First" and "Second", in that order, each with the probe and the fields given (indented lines).
        std::string DataFolder(const std::string& probeFields = "")
        {
            // The order of the levels decides which scene opens when no --scene is given: the seed
            // test passes none and expects "awake First".
            WriteSource("ProjectSettings.yaml", R"(objects:
  - class: PlayerSettings
    id: 1
    defaultScreenOrientation: 3
  - class: BuildSettings
    id: 2
    levels: ["Scenes/First.yaml", "Scenes/Second.yaml"]
  - class: MonoManager
    id: 3
    m_AssemblyNames: ["FenraEngine.dll", "", "PlayerTestScripts.dll"]
)");
            WriteSource("Scripts.yaml", R"(objects:
  - class: MonoScript
    id: 1
    m_Name: "ReplayProbe"
    m_ClassName: "ReplayProbe"
    m_Namespace: "FenraPlayerTests"
    m_AssemblyName: "PlayerTestScripts.dll"
)");
            WriteSource("Scenes/First.yaml", ReplaySceneText(probeFields));
            WriteSource("Scenes/Second.yaml", ReplaySceneText(probeFields));
            const std::string folder = m_Home.Path() + "/Data";
            // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value. After a failed build the test therefore goes on and runs the
            // player on whatever is there.
            EXPECT_TRUE(PlayerTest::BuildDataFolder(folder, m_Home.Path() + "/Sources"));
            return folder;
        }

        // Plays the folder for a number of frames and returns the finished run. An empty input
        // means no --input option at all, not an empty input file.
        PlayerTest::PlayerRun Run(const std::string& data, int frames, const std::string& input = "",
                                  const std::vector<std::string>& options = {})
        {
            std::vector<std::string> arguments = {"--data",     data,
                                                  "--headless", "--fixed-clock",
                                                  "--frames",   std::to_string(frames),
                                                  "--width",    std::to_string(kReplayWidth),
                                                  "--height",   std::to_string(kReplayHeight)};
            if (!input.empty())
            {
                // The bare name is resolved in the scratch home, which RunPlayer gets as its last
                // argument. Each run with input overwrites the file of the one before.
                m_Home.Write("input.txt", std::vector<uint8_t>(input.begin(), input.end()));
                arguments.insert(arguments.end(), {"--input", "input.txt"});
            }
            arguments.insert(arguments.end(), options.begin(), options.end());
            return PlayerTest::RunPlayer(arguments, m_Home.Path());
        }
    };

    /// The probe's lines that start with the prefix.
    std::vector<std::string> ReplayLinesStarting(const std::string& output, const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : PlayerTest::ProbeLines(output))
        {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test that doesn't scan the rest of the line.
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    std::string ReplayJoined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    /// Where the point (x, y, z) shows in pixels with y up, through the scenes' camera moved by cameraX along x.
    void ReplayPixelOf(double x, double y, double z, double cameraX, double& px, double& py)
    {
        // Half of the 60-degree vertical view: at depth d the picture reaches d * tan(30°) above
        // and below the camera's axis.
        const double halfHeight = std::tan(30.0 * M_PI / 180.0);
        // Without the cast 320 / 240 would be an integer division giving 1 instead of 1.333, and x
        // would come out wrong.
        const double aspect = static_cast<double>(kReplayWidth) / kReplayHeight;
        const double depth = z + 10.0;
        // The camera stands at z = -10 and y = 1, hence the + 10 and the - 1. For Target at (2, 1,
        // 0) the depth is 10, so px = 160 + 2 / 10 / 0.7698 * 160 = 201.6, and py stays at the
        // middle, 120.
        px = kReplayWidth / 2.0 + (x - cameraX) / depth / (halfHeight * aspect) * (kReplayWidth / 2.0);
        py = kReplayHeight / 2.0 + (y - 1.0) / depth / halfHeight * (kReplayHeight / 2.0);
    }

    std::string ReplayTouchLine(const char* phase, double px, double py, int frame)
    {
        char text[96];
        // Must match the probe's own format character for character, since the lines are compared
        // as text. One decimal hides small differences between this double arithmetic and the
        // player's, except right at a rounding edge.
        std::snprintf(text, sizeof(text), "touch %s %.1f %.1f frame %d", phase, px, py, frame);
        return text;
    }
} // namespace

TEST_F(PlayerReplayTest, SeededRunsDrawTheSameNumbersAndTheFirstAwakeReadsTheSeed)
{
    const std::string data = DataFolder("    draws: 10\n");
    const PlayerTest::PlayerRun first = Run(data, 3, "", {"--seed", "7"});
    const PlayerTest::PlayerRun second = Run(data, 3, "", {"--seed", "7"});
    const PlayerTest::PlayerRun other = Run(data, 3, "", {"--seed", "8"});
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    const std::vector<std::string> lines = PlayerTest::ProbeLines(first.output);
    ASSERT_GE(lines.size(), 2u) << first.output << first.errors;
    EXPECT_EQ(lines[0], "awake First seed 7");
    const std::vector<std::string> draws = ReplayLinesStarting(first.output, "draws ");
    ASSERT_EQ(draws.size(), 1u) << ReplayJoined(lines);
    // Skips the six characters of "draws ". Reading ends at the first thing that isn't a number,
    // so a malformed value shows up as a count other than 10.
    std::istringstream values(draws[0].substr(6));
    std::vector<double> numbers;
    for (double value = 0; values >> value;)
        numbers.push_back(value);
    EXPECT_EQ(numbers.size(), 10u) << draws[0];
    EXPECT_EQ(ReplayLinesStarting(second.output, "draws "), draws) << "the same seed draws the same numbers";
    EXPECT_NE(ReplayLinesStarting(other.output, "draws "), draws) << "another seed draws others";
    // at() throws when the run printed nothing, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(PlayerTest::ProbeLines(other.output).at(0), "awake First seed 8");
}

TEST_F(PlayerReplayTest, TheChosenSceneIsLoadedFirstAndAnUnknownOneStopsThePlayer)
{
    const std::string data = DataFolder();
    const PlayerTest::PlayerRun run = Run(data, 3, "", {"--scene", "Second"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = PlayerTest::ProbeLines(run.output);
    ASSERT_GE(lines.size(), 2u) << run.output << run.errors;
    // Only the prefix is compared, as no --seed was given and the test fixes no value for it.
    EXPECT_EQ(lines[0].rfind("awake Second seed ", 0), 0u) << ReplayJoined(lines);
    EXPECT_EQ(lines[1], "start Second frame 1") << ReplayJoined(lines);
    EXPECT_TRUE(ReplayLinesStarting(run.output, "awake First").empty()) << ReplayJoined(lines);

    const PlayerTest::PlayerRun first = Run(data, 3, "", {"--scene", "First"});
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    EXPECT_EQ(PlayerTest::ProbeLines(first.output).at(1), "start First frame 1");

    // The blanks and the semicolon show that the name reaches the player as one argument: the
    // message has to quote it whole.
    const PlayerTest::PlayerRun missing = Run(data, 3, "", {"--scene", "Board-1; rm -rf x"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.errors.find(
                  "StartPlayer: the build holds no scene \"Board-1; rm -rf x\"\n   engine intialization failed\n"),
              std::string::npos)
        << missing.errors;
    // No probe line at all means that the player did not fall back to the first level.
    EXPECT_TRUE(PlayerTest::ProbeLines(missing.output).empty()) << "no scene woke:\n" << missing.output;
    EXPECT_EQ(missing.output.find("graphics device"), std::string::npos) << "it stopped before the window\n"
                                                                         << missing.output;
}

TEST_F(PlayerReplayTest, AKeyGoesDownInItsFrameAndUpInTheNext)
{
    const std::string data = DataFolder();
    const PlayerTest::PlayerRun run = Run(data, 12, "# the back key\n5 key 27\n");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::vector<std::string> keys;
    for (const std::string& line : PlayerTest::ProbeLines(run.output))
    {
        // Matches "key" anywhere in the line, because the "any key down" line doesn't start with
        // it. The whole list is compared, so a key still held in frame 6 or a second press would
        // fail too.
        if (line.find("key") != std::string::npos)
            keys.push_back(line);
    }
    const std::vector<std::string> expected = {"key down 27 frame 5", "key held 27 frame 5", "any key down frame 5",
                                               "key up 27 frame 6"};
    EXPECT_EQ(keys, expected) << run.output;
}

TEST_F(PlayerReplayTest, ACloseQuitsAfterItsFrameUnlessAScriptWithdrawsIt)
{
    const PlayerTest::PlayerRun run = Run(DataFolder(), 100, "40 close\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> quits = ReplayLinesStarting(run.output, "application quit");
    EXPECT_EQ(quits, std::vector<std::string>{"application quit frame 40"}) << run.output;

    // Rebuilds the same Sources and Data folders with other fields, which is possible here because
    // the first run has already ended.
    const PlayerTest::PlayerRun withdrawn = Run(DataFolder("    cancelQuit: 1\n"), 60, "40 close\n");
    EXPECT_EQ(withdrawn.exitStatus, 0) << withdrawn.errors;
    const std::vector<std::string> lines = PlayerTest::ProbeLines(withdrawn.output);
    const std::vector<std::string> heard = ReplayLinesStarting(withdrawn.output, "application quit");
    EXPECT_EQ(heard, (std::vector<std::string>{"application quit frame 40", "application quit frame 60"}))
        << "the close is withdrawn; the run goes on to --frames, whose quit no script withdraws\n"
        << ReplayJoined(lines);
}

TEST_F(PlayerReplayTest, AWorldPointTouchesWhereTheCameraOfItsFrameShowsIt)
{
    // The camera moves one unit along x in frame 7: the same world point shows one unit's pixels further left.
    const std::string data = DataFolder("    moveCameraInFrame: 7\n");
    // Frame 7 has no input line on purpose. The touch keeps its pixel position while the camera
    // moves, so the probe reports it as stationary at the old place; only the line of frame 8
    // projects the point again.
    const PlayerTest::PlayerRun run =
        Run(data, 12, "5 world began 0.5 2 4\n6 world moved 0.5 2 4\n8 world ended 0.5 2 4\n");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    double x = 0, y = 0, movedX = 0, movedY = 0;
    ReplayPixelOf(0.5, 2, 4, 0, x, y);
    // At depth 14 one unit is 14.8 pixels wide: the point goes from x = 167.4 to 152.6, while y
    // stays at 134.8.
    ReplayPixelOf(0.5, 2, 4, 1, movedX, movedY);
    const std::vector<std::string> expected = {ReplayTouchLine("Began", x, y, 5), ReplayTouchLine("Moved", x, y, 6),
                                               ReplayTouchLine("Stationary", x, y, 7),
                                               ReplayTouchLine("Ended", movedX, movedY, 8)};
    EXPECT_EQ(ReplayLinesStarting(run.output, "touch "), expected) << run.output;
    EXPECT_EQ(run.errors.find("--input line"), std::string::npos) << run.errors;
}

TEST_F(PlayerReplayTest, ATapPressesAndReleasesOnItsObjectAndAMissingOneIsReportedOnce)
{
    const std::string data = DataFolder();
    // One tap line yields two touch lines, Began in frame 4 and Ended in frame 5. The taps on a
    // missing object add no touch, and the run still exits with 0.
    const PlayerTest::PlayerRun run = Run(data, 12, "4 tap Target\n7 tap Nowhere\n9 tap Nowhere\n");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    double x = 0, y = 0;
    ReplayPixelOf(2, 1, 0, 0, x, y);
    const std::vector<std::string> expected = {ReplayTouchLine("Began", x, y, 4), ReplayTouchLine("Ended", x, y, 5)};
    EXPECT_EQ(ReplayLinesStarting(run.output, "touch "), expected) << run.output;
    EXPECT_NE(run.errors.find("--input line 2: no active object is called \"Nowhere\"; the tap is skipped\n"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("--input line 3: no active object is called \"Nowhere\""), std::string::npos)
        << "each line is reported once\n"
        << run.errors;
}

TEST_F(PlayerReplayTest, ABadInputLineStopsThePlayerNamingIt)
{
    const PlayerTest::PlayerRun run = Run(DataFolder(), 3, "1 key 27\n2 tap Two Words\n");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("input.txt, line 2: an object's name has no blanks"), std::string::npos) << run.errors;
}
