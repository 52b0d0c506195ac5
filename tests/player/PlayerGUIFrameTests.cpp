// The real player executable, headless on its fixed clock, running the GUI passes of GUIFrameTestAssets/: two
// script components log each pass's event type, control IDs and clipped pointer, one leaves its pass through
// ExitGUI and one throws on its first press, while a recorded touch presses at (150, 80).

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // One logged GUI pass, its fields in the order the probes print them after the "gui: " prefix.
    // The -1 in type matches no type the test looks for, and only lines that parse in full are
    // kept, so the defaults never reach a check.
    struct GUIFrameLine
    {
        std::string label;
        int frame = 0;
        int type = -1;
        int ids[3] = {};
        float x = 0.0f;
        float y = 0.0f;
    };

    // Collects the passes in log order. A line without the prefix, or with a field missing or
    // unreadable, is dropped silently, so a broken log shows up as too few passes. For example
    // "gui: first 10 0 5 6 7 50 30" gives label "first", frame 10, type 0, IDs 5, 6 and 7, and
    // pointer (50, 30).
    std::vector<GUIFrameLine> GUIFrameLines(const std::string& output)
    {
        std::vector<GUIFrameLine> lines;
        std::istringstream text(output);
        std::string line;
        while (std::getline(text, line))
        {
            if (line.rfind("gui: ", 0) != 0)
                continue;
            std::istringstream fields(line.substr(5));
            // Keeps the dot as the decimal separator whatever the global locale is.
            fields.imbue(std::locale::classic());
            GUIFrameLine g;
            if (fields >> g.label >> g.frame >> g.type >> g.ids[0] >> g.ids[1] >> g.ids[2] >> g.x >> g.y)
                lines.push_back(g);
        }
        return lines;
    }

    // Counts matches that don't overlap, each search resuming past the last match. The sought text
    // must not be empty, or the search would never advance.
    size_t GUIFrameCount(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++count;
        return count;
    }

    class PlayerGUIFrameTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerGUIFrameTest, PassesKeepTheirIDsSeeThePressInTheClipAndSurviveAbortsAndThrows)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/GUIFrameTestAssets"));
    const std::string touches = m_Home.Path() + "/touches.txt";
    // The temporary stream closes at the end of this statement, so the touches are on disk before
    // the player starts.
    std::ofstream(touches) << "# frame phase x y\n10 began 150 80\n12 ended 150 80\n";
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", data, "--headless", "--fixed-clock", "--frames", "40", "--input", touches}, m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    const std::vector<GUIFrameLine> lines = GUIFrameLines(run.output);
    std::map<std::string, std::vector<GUIFrameLine>> byLabel;
    for (const GUIFrameLine& line : lines)
        byLabel[line.label].push_back(line);
    ASSERT_EQ(byLabel.size(), 2u) << run.output;

    for (const auto& [label, passes] : byLabel)
    {
        // Forty frames are run; layout and input passes may add to the count, so this is a lower
        // bound.
        ASSERT_GE(passes.size(), 40u) << label << ": a repaint a frame at least";
        const GUIFrameLine& first = passes.front();
        // The first pass sets the reference: three positive, distinct IDs that every later pass
        // under this label must repeat, whatever its event type.
        EXPECT_TRUE(first.ids[0] > 0 && first.ids[1] > 0 && first.ids[2] > 0) << label;
        EXPECT_TRUE(first.ids[0] != first.ids[1] && first.ids[1] != first.ids[2] && first.ids[0] != first.ids[2])
            << label;
        int presses = 0;
        for (const GUIFrameLine& pass : passes)
        {
            EXPECT_EQ(pass.ids[0], first.ids[0]) << label << " frame " << pass.frame << " type " << pass.type;
            EXPECT_EQ(pass.ids[1], first.ids[1]) << label << " frame " << pass.frame << " type " << pass.type;
            EXPECT_EQ(pass.ids[2], first.ids[2]) << label << " frame " << pass.frame << " type " << pass.type;
            if (pass.type != 0)
                continue;
            ++presses;
            EXPECT_EQ(pass.frame, 10) << label;
            // The touch at (150, 80) must arrive less the clip's origin of (100, 50), which gives
            // (50, 30).
            EXPECT_FLOAT_EQ(pass.x, 50.0f) << label << ": the press in the clip's coordinates";
            EXPECT_FLOAT_EQ(pass.y, 30.0f) << label;
        }
        EXPECT_EQ(presses, 1) << label << ": one press";
    }
    EXPECT_NE(byLabel["first"].front().ids[0], byLabel["second"].front().ids[0]) << "each list has its own IDs";
    // Only the layout user sees layout passes.
    bool firstLaidOut = false;
    for (const GUIFrameLine& pass : byLabel["first"])
        firstLaidOut = firstLaidOut || pass.type == 8;
    EXPECT_TRUE(firstLaidOut);
    for (const GUIFrameLine& pass : byLabel["second"])
        EXPECT_NE(pass.type, 8) << "frame " << pass.frame;

    // One "leaving" with no "still here" shows that the code after the exit call did not run.
    EXPECT_EQ(GUIFrameCount(run.output, "exit: leaving"), 1u) << run.output;
    EXPECT_EQ(GUIFrameCount(run.output, "exit: still here"), 0u);
    EXPECT_EQ(GUIFrameCount(run.output, "GUIAbortException"), 0u) << "the abort is no error";
    EXPECT_EQ(GUIFrameCount(run.output, "the GUI probe throws on its first press"), 1u) << run.output;
    EXPECT_EQ(GUIFrameCount(run.output, "GUIClips than you are"), 0u) << "no clip-balance error";
    // The frames after the throw dispatch as before.
    const size_t thrown = run.output.find("the GUI probe throws on its first press");
    // Must stop the test here, since substr throws when given npos.
    ASSERT_NE(thrown, std::string::npos);
    // The press comes at frame 10 of 40, leaving about 30 frames; asking for 20 allows some slack.
    EXPECT_GE(GUIFrameCount(run.output.substr(thrown), "throw: 7"), 20u);
}
