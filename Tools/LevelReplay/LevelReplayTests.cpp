// The level replay's own steps: a solution's moves as input lines, the probe's lines against the level's stars and
// score, and a suite of runs against a stand-in player that prints what the test gives it.

#include "Tools/LevelReplay/LevelReplay.h"

#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    /// A two by two board with the moves given after "solution:".
    std::string ReplayLevelText(const std::string& solution, const std::string& rest = "stars: 3\nscore: 120\n")
    {
        return "grid: |\n  +-+-+\n  |. .|\n  + + +\n  |. .|\n  +-+-+\nseed: 5\nsolution:\n" + solution + rest;
    }

    // Parses the text as if it were Board-4's file and returns the parser's verdict. The messages
    // are filled on success too, so a failed assertion can print them.
    bool ReplayParse(const std::string& text, LevelSource& level, std::string& messages)
    {
        // Starts from an empty level, so nothing of an earlier parse into the same object remains.
        level = LevelSource();
        // No such file is opened: the path only serves as the prefix that the expected errors
        // begin with.
        level.displayPath = "Levels/Board-4.level";
        BuildDiagnostics diagnostics;
        const bool parsed = ParseLevelSource(text, level, diagnostics);
        messages = diagnostics.FormatAll();
        return parsed;
    }
} // namespace

// Checks the whole way from solution text through the parser to the input lines. LevelReplayInput
// also runs its result through ParseTouchReplay, so a true return means that the player's reader
// took these lines.
TEST(LevelReplayInput, EachMoveBecomesItsLinesAtItsFrame)
{
    struct Case
    {
        const char* moves;
        const char* lines;
    };
    const Case cases[] = {
        {"  - {t: 0, tap: [1, 0]}\n", "1 world began 1 0 0\n2 world ended 1 0 0\n"},
        {"  - {t: 2.5, lay: [0, 1], dir: +x}\n", "76 world began 0 0 1\n79 world moved 1 0 1\n80 world ended 1 0 1\n"},
        {"  - {t: 1, lay: [1, 1], dir: -z}\n", "31 world began 1 0 1\n34 world moved 1 0 0\n35 world ended 1 0 0\n"},
        {"  - {t: 1, lay: [0, 0], dir: -x}\n", "31 world began 0 0 0\n34 world moved -1 0 0\n35 world ended -1 0 0\n"},
        {"  - {t: 0.99, key: 27}\n  - {t: 4, close: true}\n", "31 key 27\n121 close\n"},
        // A key during a lay's swipe plays between its lines.
        {"  - {t: 1, lay: [0, 0], dir: +z}\n  - {t: 1.05, key: 292}\n",
         "31 world began 0 0 0\n33 key 292\n34 world moved 0 0 1\n35 world ended 0 0 1\n"},
        {"  - {t: 1, tap: [0, 0]}\n  - {t: 1.0334, tap: [1, 1]}\n",
         "31 world began 0 0 0\n32 world ended 0 0 0\n32 world began 1 0 1\n33 world ended 1 0 1\n"},
        {"  []\n", ""},
    };
    for (const Case& c : cases)
    {
        LevelSource level;
        std::string messages;
        // A text that does not parse ends the test at once, as there would be no solution to
        // convert; the expectations below let the remaining cases run.
        ASSERT_TRUE(ReplayParse(ReplayLevelText(c.moves), level, messages)) << c.moves << messages;
        std::string lines;
        std::string error;
        EXPECT_TRUE(LevelReplayInput(level, lines, error)) << c.moves << error;
        EXPECT_EQ(lines, c.lines) << c.moves;
    }
    EXPECT_EQ(LevelReplayFrameOfTime(0.0), 1);
    // 30 / 60 is 0.5, which lround takes to 1, giving frame 2. Rounding halves to even would give
    // frame 1.
    EXPECT_EQ(LevelReplayFrameOfTime(1.0 / 60.0), 2) << "halves round away from zero";
    EXPECT_EQ(LevelReplayFrameOfTime(10.0), 301);
}

// These solutions parse, and it is the conversion that refuses them. Bare cells are turned down
// before any line is made; the other two come back from ParseTouchReplay as a line number, which
// is mapped to the index of the move that produced the line.
TEST(LevelReplayInput, MovesThatCannotBePlayedAreNamed)
{
    struct Case
    {
        const char* moves;
        const char* error;
    };
    // In the second case the lay holds its touch from frame 31 to 35 and the tap begins in frame
    // 33. Sorted by frame, that touch is the second input line, and it came from step 1, hence
    // solution[1]. In the third, both keys fall in frame 31 and keep their order, so the second is
    // the one named.
    const Case cases[] = {
        {"  - [0, 0]\n",
         "Levels/Board-4.level: the solution lists cells without times; write its moves as {t: ..., lay: ...}"},
        {"  - {t: 1, lay: [0, 0], dir: +x}\n  - {t: 1.05, tap: [1, 1]}\n",
         "Levels/Board-4.level: solution[1] cannot be replayed: a touch begins while another is down"},
        {"  - {t: 1, key: 27}\n  - {t: 1, key: 27}\n",
         "Levels/Board-4.level: solution[1] cannot be replayed: key 27 is still down"},
    };
    for (const Case& c : cases)
    {
        LevelSource level;
        std::string messages;
        ASSERT_TRUE(ReplayParse(ReplayLevelText(c.moves), level, messages)) << c.moves << messages;
        // Filled beforehand to prove that a failure empties the lines instead of leaving old ones
        // for the caller.
        std::string lines = "stale";
        std::string error;
        EXPECT_FALSE(LevelReplayInput(level, lines, error)) << c.moves;
        EXPECT_EQ(error, c.error) << c.moves;
        EXPECT_TRUE(lines.empty()) << c.moves;
    }
}

// Covers the mistakes that ParseLevelSource itself reports, before any replay line is made.
TEST(LevelReplaySolution, BadMovesAreReportedWhereTheyAreWritten)
{
    struct Case
    {
        const char* moves;
        const char* message;
    };
    const Case cases[] = {
        {"  - {lay: [0, 0], dir: +x}\n", "9:5: error: solution[0]: a move needs its time 't' in seconds"},
        {"  - {t: -1, tap: [0, 0]}\n", "9:9: error: solution[0].t: a time is a number of seconds from 0 to 86400"},
        {"  - {t: soon, tap: [0, 0]}\n", "9:9: error: solution[0].t: a time is a number of seconds"},
        {"  - {t: 1}\n", "9:5: error: solution[0]: a move is one of lay, tap, key and close"},
        {"  - {t: 1, tap: [0, 0], key: 27}\n", "9:5: error: solution[0]: a move is one of lay, tap, key and close"},
        {"  - {t: 1, lay: [0, 0]}\n", "9:5: error: solution[0]: a lay needs its 'dir': +x, -x, +z or -z"},
        {"  - {t: 1, lay: [0, 0], dir: up}\n", "9:30: error: solution[0].dir: a direction is +x, -x, +z or -z"},
        {"  - {t: 1, tap: [0, 0], dir: +x}\n", "9:30: error: solution[0].dir: only a lay has a direction"},
        {"  - {t: 1, key: 530}\n", "9:17: error: solution[0].key: a key code runs from 1 to 529"},
        {"  - {t: 1, close: yes}\n", "9:19: error: solution[0].close: write 'close: true'"},
        {"  - {t: 1, swipe: [0, 0]}\n", "9:12: error: solution[0]: unknown field 'swipe' of a move"},
        {"  - {t: 2, tap: [0, 0]}\n  - {t: 1, tap: [1, 1]}\n",
         "10:5: error: solution[1]: the moves of a solution go in time order"},
    };
    for (const Case& c : cases)
    {
        LevelSource level;
        std::string messages;
        EXPECT_FALSE(ReplayParse(ReplayLevelText(c.moves), level, messages)) << c.moves;
        // A search and not an equality, so further text around the expected message does not
        // matter.
        EXPECT_NE(messages.find(std::string("Levels/Board-4.level:") + c.message), std::string::npos)
            << c.moves << messages;
    }
    LevelSource level;
    std::string messages;
    ASSERT_TRUE(
        ReplayParse(ReplayLevelText("  - {t: 1, lay: [1, 0], dir: +z}\n  - {t: 2, key: 27}\n"), level, messages))
        << messages;
    // The key adds no cell, and the lay adds only the one it starts on, not the neighbour it is
    // swiped towards.
    EXPECT_EQ(level.solution, (std::vector<LevelCell>{{1, 0}})) << "the linter checks the cells that moves touch";
    ASSERT_EQ(level.solutionSteps.size(), 2u);
    // The direction is a step in cells, so +z is x 0 and z 1, which LevelReplayInput adds to the
    // lay's cell.
    EXPECT_EQ(level.solutionSteps[0].direction, (LevelCell{0, 1}));
    EXPECT_EQ(level.solutionSteps[1].keyCode, 27);
}

// The comparison walks both lists in step and stops at the first mismatch, so one message is
// enough for a case even where later lines would differ too.
TEST(LevelReplayCompare, TheFirstProbeLineThatDiffersIsNamed)
{
    const std::vector<std::string> expected = LevelReplayExpectedLines("Board-4", 0, 3, 120);
    // Pins the expected lines themselves, so that the cases below do not rest on an unchecked
    // list. With no dives there are four.
    EXPECT_EQ(expected, (std::vector<std::string>{"scene Board-4", "result complete", "pace 1", "stars 3 score 120"}));
    struct Case
    {
        const char* output;
        const char* difference;
    };
    // The saved and panel lines are of kinds that are not compared, so they may stand between the
    // others. The pace and stars lines carry no frame here and match as they are. A message quotes
    // the printed line with its frame but the expected one without. A missing line and a surplus
    // one have messages of their own, the surplus shown by a second scene that starts after the
    // stars.
    const Case cases[] = {
        {"probe: scene Board-4 frame 1\nnoise\nprobe: result complete frame 95\nprobe: pace 1\n"
         "probe: saved 3/3 bonus 0/0\nprobe: panel pause frame 96\nprobe: stars 3 score 120\n",
         ""},
        // Another thread's console line begun on the probe's line.
        {"Non platformprobe: scene Board-4 frame 1\nprobe: result complete frame 95\nprobe: pace 1\n"
         "probe: stars 3 score 120\n",
         ""},
        {"probe: scene Board-4 frame 1\nprobe: result complete frame 95\nprobe: pace 1\nprobe: stars 2 score 120\n",
         "the probe printed \"stars 2 score 120\" where \"stars 3 score 120\" was expected"},
        // A slow motion left running when the level was won.
        {"probe: scene Board-4 frame 1\nprobe: result complete frame 95\nprobe: pace 0.5\nprobe: stars 3 score 120\n",
         "the probe printed \"pace 0.5\" where \"pace 1\" was expected"},
        {"probe: scene Board-4 frame 1\nprobe: result failed frame 95\n",
         "the probe printed \"result failed frame 95\" where \"result complete\" was expected"},
        {"probe: scene Board-4 frame 1\n", "the probe printed nothing where \"result complete\" was expected"},
        {"probe: scene Board-2 frame 1\n",
         "the probe printed \"scene Board-2 frame 1\" where \"scene Board-4\" was expected"},
        {"probe: scene Board-4 frame 1\nprobe: result complete frame 9\nprobe: pace 1\nprobe: stars 3 score 120\n"
         "probe: scene Board-5 frame 200\n",
         "the probe printed \"scene Board-5 frame 200\" after the lines expected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelReplayCompare(expected, c.output), c.difference) << c.output;
}

// Dive lines are expected between the scene and the result, as many as the level's dive count, so
// both a missing dive and an additional one shift the comparison and are reported.
TEST(LevelReplayCompare, ADivingLevelExpectsEachDiveBegunAtHalfSpeedBeforeAResultAtFullSpeed)
{
    const std::vector<std::string> expected = LevelReplayExpectedLines("Board-14", 1, 3, 400);
    EXPECT_EQ(expected, (std::vector<std::string>{"scene Board-14", "dive pace 0.5", "result complete", "pace 1",
                                                  "stars 3 score 400"}));
    // One scene line, two dives and the three closing lines make six.
    EXPECT_EQ(LevelReplayExpectedLines("Board-14", 2, 3, 400).size(), 6u);
    struct Case
    {
        const char* output;
        const char* difference;
    };
    // A dive at the wrong pace is still a dive line, so it is compared and named rather than
    // passed over. In the last case the second dive stands where the result should be, since this
    // level expects just one.
    const Case cases[] = {
        {"probe: scene Board-14 frame 1\nprobe: dive pace 0.5 frame 300\nprobe: result complete frame 700\n"
         "probe: pace 1\nprobe: saved 3/3 bonus 0/0\nprobe: stars 3 score 400\n",
         ""},
        // Won without the dive: something else opened the goal.
        {"probe: scene Board-14 frame 1\nprobe: result complete frame 700\nprobe: pace 1\nprobe: stars 3 score 400\n",
         "the probe printed \"result complete frame 700\" where \"dive pace 0.5\" was expected"},
        {"probe: scene Board-14 frame 1\nprobe: dive pace 1 frame 300\nprobe: result complete frame 700\n"
         "probe: pace 1\nprobe: stars 3 score 400\n",
         "the probe printed \"dive pace 1 frame 300\" where \"dive pace 0.5\" was expected"},
        // The dive's slow motion still running at the result.
        {"probe: scene Board-14 frame 1\nprobe: dive pace 0.5 frame 300\nprobe: result complete frame 700\n"
         "probe: pace 0.5\nprobe: stars 3 score 400\n",
         "the probe printed \"pace 0.5\" where \"pace 1\" was expected"},
        {"probe: scene Board-14 frame 1\nprobe: dive pace 0.5 frame 300\nprobe: dive pace 0.5 frame 400\n"
         "probe: result complete frame 700\nprobe: pace 1\nprobe: stars 3 score 400\n",
         "the probe printed \"dive pace 0.5 frame 400\" where \"result complete\" was expected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelReplayCompare(expected, c.output), c.difference) << c.output;
    // The other direction: a level with a dive count of 0 has no place for a dive line, so the
    // result is what it is compared with.
    EXPECT_EQ(LevelReplayCompare(LevelReplayExpectedLines("Board-4", 0, 3, 120),
                                 "probe: scene Board-4 frame 1\nprobe: dive pace 0.5 frame 30\n"
                                 "probe: result complete frame 95\nprobe: pace 1\nprobe: stars 3 score 120\n"),
              "the probe printed \"dive pace 0.5 frame 30\" where \"result complete\" was expected")
        << "a dive the level does not expect";
}

// An exit level's list ends with the next scene, so a result line, won or lost, takes that scene's
// place and is reported.
TEST(LevelReplayCompare, AnExitLevelExpectsTheSceneItLeadsToAndNoResult)
{
    const std::vector<std::string> expected = LevelReplayExitLines("Board-7", "Intro");
    EXPECT_EQ(expected, (std::vector<std::string>{"scene Board-7", "scene Intro"}));
    EXPECT_EQ(LevelReplayCompare(expected, "probe: scene Board-7 frame 1\nprobe: scene Intro frame 230\n"), "");
    EXPECT_EQ(LevelReplayCompare(expected, "probe: scene Board-7 frame 1\nprobe: result failed frame 90\n"),
              "the probe printed \"result failed frame 90\" where \"scene Intro\" was expected");
    EXPECT_EQ(LevelReplayCompare(expected, "probe: scene Board-7 frame 1\nprobe: result complete frame 90\n"
                                           "probe: scene Intro frame 230\n"),
              "the probe printed \"result complete frame 90\" where \"scene Intro\" was expected")
        << "an exit level sets no result";
}

// Runs the whole path with real processes: the level files are listed and parsed, input files
// written, a shell script started as the player, and its output compared. The four levels cover a
// pass after a repeated run, a wrong star count, a missing dive and a level that is not run.
TEST(LevelReplayRuns, EachLevelIsPlayedOnItsOwnAndAContradictedStarCountFailsNamingTheLevel)
{
    TemporaryFolder folder;
    const std::string good = ReplayLevelText("  - {t: 0, tap: [1, 0]}\n", "stars: 3\nscore: 120\n");
    const std::string contradicted = ReplayLevelText("  - {t: 0, tap: [1, 0]}\n", "stars: 2\nscore: 120\n");
    // It expects a flying creature's dive, which the stand-in never prints.
    const std::string undived = ReplayLevelText("  - {t: 0, tap: [1, 0]}\n", "stars: 3\nscore: 120\ndives: 1\n");
    // With neither stars nor an exit scene the level is skipped before a process is started, so
    // its empty solution does not matter.
    const std::string unrated = ReplayLevelText("  []\n", "");
    const std::string levels[] = {
        folder.Write("Levels/Board-1.level", good), folder.Write("Levels/Board-2.level", contradicted),
        folder.Write("Levels/Board-3.level", undived), folder.Write("Levels/Board-10.level", unrated)};
    // Sorted as plain text, Board-10 would come before Board-2; the numbers put it last.
    EXPECT_EQ(LevelReplayFiles(folder / "Levels"),
              (std::vector<std::string>{levels[0], levels[1], levels[2], levels[3]}))
        << "in level-number order";

    // A stand-in for the player: it prints the probe lines of a three-star win of the scene it is given, and its
    // arguments and input, so the test sees what the runner asked of it; it runs in the run's own folder.
    const std::string player = "#!/bin/sh\n"
                               // The system's termination ends it as it ends the player: with status 0.
                               "trap 'kill $frames; touch terminated; exit 0' TERM\n"
                               "echo \"args: $*\"\n"
                               "while [ $# -gt 0 ]; do case $1 in --scene) scene=$2;; --input) input=$2;; esac; "
                               "shift; done\n"
                               "cat \"$input\"\n"
                               // The first run of Board-1 ends in the leak checker's tracer crash.
                               "if [ $scene = Board-1 ] && [ ! -e ../tracer-crashed ]; then touch ../tracer-crashed; "
                               "echo 'Tracer caught signal 11' >&2; "
                               "echo '==1==LeakSanitizer has encountered a fatal error.' >&2; exit 1; fi\n"
                               "echo \"probe: scene $scene frame 1\"\n"
                               "echo \"probe: result complete frame 40\"\n"
                               "echo \"probe: pace 1\"\n"
                               "echo \"probe: stars 3 score 120\"\n"
                               // Frames it would play on, which the runner does not wait for once the stars are out.
                               "sleep 60 & frames=$!; wait $frames\n";
    const std::string playerPath = folder.Write("player.sh", player);
    // The runner starts the path directly, not through a shell, so the script needs its execute
    // permission.
    ASSERT_EQ(chmod(playerPath.c_str(), 0755), 0);

    LevelReplayOptions options;
    options.player = playerPath;
    options.probeData = "/probe/Data";
    // The script only echoes this number and never counts frames, so it is here to be found among
    // the arguments below.
    options.frames = 600;
    // Three levels are played with two places, so one has to wait until a place is free.
    options.jobs = 2;
    // A run's folder lies directly below this one, named by index and scene, such as 0-Board-1.
    // The script's ../tracer-crashed therefore lands here, outside the run's folder, and tells the
    // second run of Board-1 not to crash again.
    options.scratchFolder = folder / "runs";
    // Without the early termination, a script that reached its wait would hold its place for the
    // full 60 seconds of its sleep.
    const std::vector<LevelReplayResult> results = ReplayLevels(LevelReplayFiles(folder / "Levels"), options);
    // The results keep the order and number of the paths given, with the skipped level included,
    // so the indexes below match those of levels.
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].passed) << "played again after the checker's crash: " << results[0].message;
    EXPECT_TRUE(std::filesystem::exists(folder / "runs/tracer-crashed"));
    // Written by the script's TERM trap. For Board-1 this comes from the second run, as the first
    // exits before it prints a probe line and so is never asked to end.
    EXPECT_TRUE(std::filesystem::exists(folder / "runs/0-Board-1/terminated")) << "ended once its stars were out";
    EXPECT_TRUE(std::filesystem::exists(folder / "runs/1-Board-2/terminated"));
    // The time is taken from the start of the last run, so the crashed attempt is not counted.
    EXPECT_GT(results[0].seconds, 0.0);
    EXPECT_FALSE(results[1].passed);
    // The star count alone differs, but the whole line is compared and quoted, score included.
    EXPECT_EQ(results[1].message, levels[1] + ": the probe printed \"stars 3 score 120\" where \"stars 2 score 120\" "
                                              "was expected");
    EXPECT_FALSE(results[2].passed);
    // The script's pace and stars would match, yet the comparison ends at the result line, which
    // stands where the dive was due.
    EXPECT_EQ(results[2].message, levels[2] +
                                      ": the probe printed \"result complete frame 40\" where \"dive pace 0.5\" "
                                      "was expected");
    // A skipped level has not passed either, so a caller that tells failures from skips must look
    // at this flag.
    EXPECT_TRUE(results[3].skipped) << "no stars: to check";

    // The run's standard output goes to this file, which is truncated at each start, so it holds
    // the second run of Board-1 only.
    std::ifstream file(folder / "runs/0-Board-1/player.out");
    const std::string output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The search stops before the input path, which depends on the temporary folder.
    EXPECT_NE(
        output.find(
            "args: --data /probe/Data --headless --fixed-clock --width 160 --height 120 --scene Board-1 --input "),
        std::string::npos)
        << output;
    // The seed is the one ReplayLevelText writes. The newline right after it shows that it is the
    // last argument, appended because the level has a seed.
    EXPECT_NE(output.find(" --frames 600 --seed 5\n"), std::string::npos) << output;
    // The script prints its input file, so these lines show that the tap at time 0 reached the
    // player: touched in frame 1, released in frame 2.
    EXPECT_NE(output.find("1 world began 1 0 0\n2 world ended 1 0 0\n"), std::string::npos) << output;
}
