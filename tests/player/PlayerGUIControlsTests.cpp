// The real player executable, headless on its fixed clock, drawing the basic GUI controls of GUIControlsTestAssets/
// with the built-in game skin, while recorded taps press the button, the toggle and the fifth cell of a selection
// grid. The log shows what the controls returned; the last frame's picture shows the skin's looks.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    constexpr int kGUIControlsSize = 320;

    /// The pixel at GUI coordinates (x right, y down from the top-left corner).
    std::array<int, 3> GUIControlsPixel(const std::vector<uint8_t>& rgb, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kGUIControlsSize + static_cast<size_t>(x)) * 3u;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }

    size_t GUIControlsCount(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++count;
        return count;
    }

    class PlayerGUIControlsTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerGUIControlsTest, TapsPressTheButtonToggleAndGridCellAndTheSkinDrawsTheirLooks)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/GUIControlsTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const std::string touches = m_Home.Path() + "/touches.txt";
    // The button's middle, the toggle's, then the first cell of the grid's third row (rows of 27 pixels from 150).
    std::ofstream(touches) << "# frame phase x y\n10 began 80 55\n12 ended 80 55\n20 began 80 90\n22 ended 80 90\n"
                              "30 began 80 226\n32 ended 80 226\n";
    const std::string size = std::to_string(kGUIControlsSize);
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "45", "--input", touches,
                               "--width", size, "--height", size, "--screenshot", "shot.png"},
                              m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    EXPECT_EQ(GUIControlsCount(run.output, "controls: skin GameSkin True True"), 1u)
        << "the pass starts with the game skin, its textures and its toolbar segments\n"
        << run.output;
    EXPECT_EQ(GUIControlsCount(run.output, "controls: clicked"), 1u) << run.output;
    EXPECT_EQ(GUIControlsCount(run.output, "controls: toggle True"), 1u);
    EXPECT_EQ(GUIControlsCount(run.output, "controls: toggle False"), 0u);
    EXPECT_EQ(GUIControlsCount(run.output, "controls: grid 4"), 1u);
    EXPECT_EQ(GUIControlsCount(run.output, "controls: toolbar"), 0u) << "no tap reached the toolbar";
    EXPECT_EQ(GUIControlsCount(run.output, "Unable to find style"), 0u);
    // The log comes in the order of the taps.
    EXPECT_LT(run.output.find("controls: clicked"), run.output.find("controls: toggle True"));
    EXPECT_LT(run.output.find("controls: toggle True"), run.output.find("controls: grid 4"));

    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    // Kept in the test tree for a person to look at.
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/GUIControls.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kGUIControlsSize * kGUIControlsSize * 3));

    struct Look
    {
        const char* what;
        int x;
        int y;
        bool (*matches)(const std::array<int, 3>&);
    };
    const auto grey = [](const std::array<int, 3>& p)
    { return p[0] > 100 && p[0] < 170 && std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8; };
    const auto blue = [](const std::array<int, 3>& p) { return p[2] > 170 && p[2] > p[0] + 80; };
    const auto green = [](const std::array<int, 3>& p) { return p[1] > 150 && p[1] > p[0] + 60 && p[1] > p[2] + 50; };
    const auto boxDark = [](const std::array<int, 3>& p) { return p[0] > 25 && p[0] < 80 && p[0] == p[2]; };
    const Look looks[] = {
        {"the button's normal look", 30, 45, grey},
        {"the toggle's on look (its mark)", 27, 90, green},
        {"the toolbar's selected first segment (the on look)", 30, 116, blue},
        {"the toolbar's second segment (normal)", 120, 116, grey},
        {"the grid's selected fifth cell (the on look)", 30, 220, blue},
        {"the grid's first cell (normal)", 30, 156, grey},
        {"the box behind the controls", 300, 280, boxDark},
    };
    for (const Look& look : looks)
    {
        const std::array<int, 3> p = GUIControlsPixel(rgb, look.x, look.y);
        EXPECT_TRUE(look.matches(p)) << look.what << " at (" << look.x << ", " << look.y << "): (" << p[0] << ", "
                                     << p[1] << ", " << p[2] << ")";
    }
}
