// The real player executable, headless on its fixed clock, with recorded touches standing for the mouse over the
// boxes of MouseMessageTestAssets/: the box the camera's ray finds gets the mouse messages frame by frame, the box
// on the layer that ignores rays gets none, and a screen GUI texture the camera's GUI layer finds gets its own.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
    /// One box's messages: per frame (in frame order) the messages of that frame, space separated.
    std::map<int, std::string> MouseMessagesByFrame(const std::string& output, const std::string& box)
    {
        std::map<int, std::string> frames;
        std::istringstream lines(output);
        std::string line;
        const std::string prefix = "mouse: " + box + " ";
        while (std::getline(lines, line))
        {
            if (line.rfind(prefix, 0) != 0)
                continue;
            std::istringstream fields(line.substr(prefix.size()));
            std::string message;
            int frame = 0;
            fields >> message >> frame;
            std::string& text = frames[frame];
            text += (text.empty() ? "" : " ") + message;
        }
        return frames;
    }

    /// Runs of consecutive frames with the same messages, as (messages, number of frames).
    std::vector<std::pair<std::string, int>> Runs(const std::map<int, std::string>& frames)
    {
        std::vector<std::pair<std::string, int>> runs;
        int last = -1;
        for (const auto& [frame, messages] : frames)
        {
            if (!runs.empty() && runs.back().first == messages && frame == last + 1)
                ++runs.back().second;
            else
                runs.emplace_back(messages, 1);
            last = frame;
        }
        return runs;
    }

    class PlayerMouseMessageTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerMouseMessageTest, TouchesOverABoxAndAGUITextureSendTheirMouseMessagesAndTheIgnoredLayerGetsNone)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data,
                                            std::string(FENRA_SOURCE_DIR) + "/tests/player/MouseMessageTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const std::string touches = m_Home.Path() + "/touches.txt";
    // Press on the front box in the middle of the 320-pixel window, hold it three frames and let go; later touch
    // the layer-2 box (2 m right of it at 5 m: x = 160 + 160 * 0.4 / tan 30 degrees); then tap the GUI texture.
    std::ofstream(touches) << "# frame phase x y\n10 began 160 160\n12 moved 160 160\n14 ended 160 160\n"
                              "20 began 271 160\n22 ended 271 160\n26 began 30 160\n27 ended 30 160\n";
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "30", "--input", touches,
                               "--width", "320", "--height", "320"},
                              m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    const std::vector<std::pair<std::string, int>> expected = {
        {"Down Enter Over", 1},    // the press arrives over the box
        {"Drag Over", 3},          // held
        {"UpAsButton Up Over", 1}, // let go over it
        {"Over", 5},               // the mouse stays where the touch left it
        {"Exit", 1},               // the next touch is elsewhere
    };
    EXPECT_EQ(Runs(MouseMessagesByFrame(run.output, "Front")), expected) << run.output;
    EXPECT_TRUE(MouseMessagesByFrame(run.output, "Ignored").empty()) << "layer 2 ignores rays\n" << run.output;

    // The GUI texture is found by the camera's GUI layer; what lies behind it in the world hits nothing.
    const std::vector<std::pair<std::string, int>> badge = Runs(MouseMessagesByFrame(run.output, "Badge"));
    ASSERT_GE(badge.size(), 3u) << run.output;
    EXPECT_EQ(badge[0], (std::pair<std::string, int>("Down Enter Over", 1))) << run.output;
    EXPECT_EQ(badge[1], (std::pair<std::string, int>("UpAsButton Up Over", 1))) << run.output;
    EXPECT_EQ(badge[2].first, "Over") << run.output;
    EXPECT_EQ(badge.size(), 3u) << "the mouse stays over the texture to the end\n" << run.output;
}
