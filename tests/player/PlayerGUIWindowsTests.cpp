// The real player executable, headless on its fixed clock, drawing the slider, the scroll view and the window of
// GUIWindowsTestAssets/ with the built-in game skin, while recorded touches drag the slider's thumb, the scroll
// view's vertical bar and the window's title and press the window's button. The log shows what the controls
// returned; the last frame's picture shows the window at its new place.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    constexpr int kGUIWindowsWidth = 560;
    constexpr int kGUIWindowsHeight = 320;

    std::array<int, 3> GUIWindowsPixel(const std::vector<uint8_t>& rgb, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kGUIWindowsWidth + static_cast<size_t>(x)) * 3u;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }

    /// The number after the last line that starts with the prefix; -1 when there is none.
    double GUIWindowsLastValue(const std::string& text, const std::string& prefix)
    {
        const size_t at = text.rfind(prefix);
        if (at == std::string::npos)
            return -1;
        return std::stod(text.substr(at + prefix.size()));
    }

    class PlayerGUIWindowsTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerGUIWindowsTest, DragsMoveTheSliderTheScrollViewAndTheWindowAndItsButtonClicks)
{
    const std::string data = m_Home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/GUIWindowsTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const std::string touches = m_Home.Path() + "/touches.txt";
    // The slider's thumb at its left end to the track's middle; the scroll view's vertical bar (x 205..220) down
    // from its thumb; the window's button; the window's title 100 points right.
    std::ofstream(touches) << "# frame phase x y\n"
                              "10 began 25 30\n11 moved 50 30\n12 moved 80 30\n13 moved 120 30\n14 ended 120 30\n"
                              "20 began 212 70\n21 moved 212 80\n22 moved 212 100\n23 moved 212 120\n"
                              "24 ended 212 120\n"
                              "30 began 340 115\n31 ended 340 115\n"
                              "40 began 300 70\n41 moved 320 70\n42 moved 340 70\n43 moved 360 70\n"
                              "44 moved 380 70\n45 moved 400 70\n46 ended 400 70\n";
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", data, "--headless", "--fixed-clock", "--frames", "90", "--input", touches, "--width",
         std::to_string(kGUIWindowsWidth), "--height", std::to_string(kGUIWindowsHeight), "--screenshot", "shot.png"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    const double slider = GUIWindowsLastValue(run.output, "windows: slider ");
    EXPECT_GT(slider, 40) << run.output;
    EXPECT_LT(slider, 60) << run.output;
    EXPECT_GT(GUIWindowsLastValue(run.output, "windows: scroll "), 0) << run.output;
    EXPECT_NE(run.output.find("windows: window button"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("windows: window at 340 60"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("windows: item"), std::string::npos) << "no touch reached the scroll view's buttons";
    EXPECT_EQ(run.output.find("Unable to find style"), std::string::npos) << run.output;

    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/GUIWindows.png", std::ios::binary) << png;
    const std::vector<uint8_t> rgb = PlayerTest::DecodeRgb(png);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kGUIWindowsWidth * kGUIWindowsHeight * 3));
    // The window's frame covers its new place; where it started, left of it, is the black background.
    const std::array<int, 3> moved = GUIWindowsPixel(rgb, 500, 150);
    const std::array<int, 3> left = GUIWindowsPixel(rgb, 260, 150);
    EXPECT_GT(moved[0] + moved[1] + moved[2], 60)
        << "the window at its new place: (" << moved[0] << ", " << moved[1] << ", " << moved[2] << ")";
    EXPECT_LT(left[0] + left[1] + left[2], 30)
        << "nothing where it was: (" << left[0] << ", " << left[1] << ", " << left[2] << ")";
}
