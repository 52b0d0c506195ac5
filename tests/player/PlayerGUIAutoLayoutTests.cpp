// The real player executable, headless on its fixed clock, running the script of GUIAutoLayoutTestAssets/ that lays
// out a region of controls and a window with automatic layout only, while recorded touches tap the row's right
// button and the window's button. The log shows where the layout put the controls and what they returned; the last
// frame's picture shows the row's buttons at its two ends and the grid in three rows.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    constexpr int kLayoutWidth = 560;
    constexpr int kLayoutHeight = 320;

    struct LoggedRect
    {
        int x = -1;
        int y = -1;
        int width = -1;
        int height = -1;

        int XMax() const { return x + width; }
    };

    /// The last "layout: <name> at x y w h" line of the output; all -1 when there is none.
    LoggedRect LastLoggedRect(const std::string& text, const std::string& name)
    {
        LoggedRect rect;
        const std::string prefix = "layout: " + name + " at ";
        const size_t at = text.rfind(prefix);
        if (at != std::string::npos)
            std::istringstream(text.substr(at + prefix.size())) >> rect.x >> rect.y >> rect.width >> rect.height;
        return rect;
    }

    int Brightness(const std::vector<uint8_t>& rgb, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kLayoutWidth + static_cast<size_t>(x)) * 3u;
        return rgb[at] + rgb[at + 1] + rgb[at + 2];
    }

    class PlayerGUIAutoLayoutTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerGUIAutoLayoutTest, ControlsLandWhereTheLayoutPutsThemAndClickThere)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data,
                                            std::string(FENRA_SOURCE_DIR) + "/tests/player/GUIAutoLayoutTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const std::string touches = m_Home.Path() + "/touches.txt";
    // The right end of the row (its buttons 30 high below the 24-high label and a 4-point margin); the window's
    // button, 20 below the window's top inside its title padding.
    std::ofstream(touches) << "# frame phase x y\n"
                              "10 began 270 43\n11 ended 270 43\n"
                              "20 began 420 95\n21 ended 420 95\n";
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", data, "--headless", "--fixed-clock", "--frames", "40", "--input", touches, "--width",
         std::to_string(kLayoutWidth), "--height", std::to_string(kLayoutHeight), "--screenshot", "shot.png"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    EXPECT_NE(run.output.find("layout: right\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("layout: left\n"), std::string::npos) << "the tap reached only the right button";
    EXPECT_NE(run.output.find("layout: window button\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    const LoggedRect region = LastLoggedRect(run.output, "region");
    EXPECT_EQ(region.x, 0);
    EXPECT_EQ(region.width, kLayoutWidth / 2) << "the region over the left half";
    EXPECT_EQ(region.height, kLayoutHeight);
    const LoggedRect label = LastLoggedRect(run.output, "label");
    EXPECT_EQ(label.y, 0);
    EXPECT_EQ(label.height, 24);
    const LoggedRect left = LastLoggedRect(run.output, "left");
    const LoggedRect right = LastLoggedRect(run.output, "right");
    // The column keeps the skin's 4-point margins inside its edges, since its scroll view's style has none.
    EXPECT_EQ(left.x, 4) << "the left button at the row's start";
    EXPECT_EQ(right.XMax(), kLayoutWidth / 2 - 4) << "the right button at the row's end";
    EXPECT_EQ(left.y, 28) << "below the label and the collapsed margin";
    EXPECT_EQ(right.y, 28);
    EXPECT_EQ(left.height, 30);
    const LoggedRect grid = LastLoggedRect(run.output, "grid");
    EXPECT_EQ(grid.y, 62) << "below the row and one margin";
    EXPECT_EQ(grid.x, 4);
    EXPECT_EQ(grid.width, kLayoutWidth / 2 - 8) << "the grid spans the column inside its margins";
    const LoggedRect wrapped = LastLoggedRect(run.output, "wrapped");
    const LoggedRect line = LastLoggedRect(run.output, "line");
    EXPECT_EQ(wrapped.y, grid.y + grid.height + 4) << "the wrapped label below the grid";
    EXPECT_GT(line.height, 0);
    EXPECT_GE(wrapped.height, 2 * line.height - 6) << "its height follows the column's width: two lines or more";
    const LoggedRect scroll = LastLoggedRect(run.output, "scroll");
    EXPECT_GT(scroll.y, wrapped.y + wrapped.height) << "the scroll view below the label";
    EXPECT_LE(scroll.y + scroll.height, kLayoutHeight);
    const LoggedRect window = LastLoggedRect(run.output, "window");
    EXPECT_EQ(window.x, 320);
    EXPECT_EQ(window.y, 60);
    EXPECT_EQ(window.width, 200) << "the window's width option";
    EXPECT_EQ(window.height, 58) << "its height from its content: 20 + 30 + 8";
    const LoggedRect inWindow = LastLoggedRect(run.output, "window button");
    EXPECT_EQ(inWindow.x, 8);
    EXPECT_EQ(inWindow.y, 20);
    EXPECT_EQ(inWindow.width, 184);

    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/GUIAutoLayout.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kLayoutWidth * kLayoutHeight * 3));
    const int rowMiddle = left.y + left.height / 2;
    EXPECT_GT(Brightness(rgb, left.x + 5, rowMiddle), 60) << "the left button at the start";
    EXPECT_GT(Brightness(rgb, right.XMax() - 5, rowMiddle), 60) << "the right button at the end";
    EXPECT_LT(Brightness(rgb, kLayoutWidth / 4, rowMiddle), 30) << "the flexible space between them";

    // Three rows of cells 4 apart; the sixth place, right of the fifth cell, is empty.
    ASSERT_GT(grid.height, 8);
    EXPECT_EQ((grid.height - 8) % 3, 0) << "three rows of one height";
    const int cellHeight = (grid.height - 8) / 3;
    const int cellWidth = (grid.width - 4) / 2;
    for (int row = 0; row < 3; ++row)
    {
        const int y = grid.y + row * (cellHeight + 4) + cellHeight / 2;
        EXPECT_GT(Brightness(rgb, grid.x + cellWidth / 2, y), 60) << "a cell in row " << row;
        const int rightBrightness = Brightness(rgb, grid.x + cellWidth + 4 + cellWidth / 2, y);
        if (row < 2)
            EXPECT_GT(rightBrightness, 60) << "the second cell of row " << row;
        else
            EXPECT_LT(rightBrightness, 30) << "no sixth cell";
    }
}
