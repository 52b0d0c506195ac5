// The real player executable, headless on its fixed clock, playing GUIElementsTestAssets/: a script sets a GUI
// text's string and pixel offset, tints a GUI texture green, and sets a 3D text's string and size at its start, and
// asks the camera's GUI layer what lies under two points once it has drawn. The last frame's picture shows each.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    constexpr int kGUIElementsWidth = 160;
    constexpr int kGUIElementsHeight = 120;
    /// A channel above this is a glyph's on the black background.
    constexpr int kGlyphLevel = 96;

    struct Picture
    {
        std::vector<uint8_t> rgb;

        /// The pixel at a column and a row counted from the bottom, as the GUI's screen rectangles count.
        std::array<int, 3> At(int x, int y) const
        {
            const size_t i =
                (static_cast<size_t>(kGUIElementsHeight - 1 - y) * kGUIElementsWidth + static_cast<size_t>(x)) * 3u;
            return {rgb[i], rgb[i + 1], rgb[i + 2]};
        }

        bool IsGlyph(int x, int y) const
        {
            const std::array<int, 3> p = At(x, y);
            return p[0] > kGlyphLevel && p[1] > kGlyphLevel && p[2] > kGlyphLevel;
        }

        /// How many glyph pixels lie in the rectangle (inclusive bounds, clipped to the picture).
        int GlyphsIn(int x0, int y0, int x1, int y1) const
        {
            int count = 0;
            for (int y = std::max(y0, 0); y <= std::min(y1, kGUIElementsHeight - 1); ++y)
            {
                for (int x = std::max(x0, 0); x <= std::min(x1, kGUIElementsWidth - 1); ++x)
                    count += IsGlyph(x, y) ? 1 : 0;
            }
            return count;
        }

        /// The bounds of the glyph pixels between two rows; false when there are none.
        bool GlyphBounds(int y0, int y1, int& left, int& bottom, int& right, int& top) const
        {
            left = kGUIElementsWidth;
            bottom = kGUIElementsHeight;
            right = -1;
            top = -1;
            for (int y = y0; y <= y1; ++y)
            {
                for (int x = 0; x < kGUIElementsWidth; ++x)
                {
                    if (!IsGlyph(x, y))
                        continue;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::min(bottom, y);
                    top = std::max(top, y);
                }
            }
            return right >= 0;
        }
    };

    class PlayerGUIElementsTest : public PlayerTest::ScratchHomeTest
    {
    };
} // namespace

TEST_F(PlayerGUIElementsTest, AScriptSetsTheTextsTheTintAndTheSizeAndTheLayerFindsTheTexture)
{
    const std::string data = m_Home.Path() + "/Data";
    // The texts draw with the built-in font and the GUI texture with the built-in shader.
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/GUIElementsTestAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    const PlayerTest::PlayerRun run = PlayerTest::RunPlayer(
        {"--data", data, "--headless", "--fixed-clock", "--frames", "3", "--width", std::to_string(kGUIElementsWidth),
         "--height", std::to_string(kGUIElementsHeight), "--screenshot", "shot.png"},
        m_Home.Path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = PlayerTest::ProbeLines(run.output);
    ASSERT_EQ(lines.size(), 4u) << run.output;
    EXPECT_EQ(lines[0], "font Arial.ttf") << "a GUI text set to no font reads the built-in one";
    EXPECT_EQ(lines[1], "hit Badge") << "the texture's centre";
    EXPECT_EQ(lines[2], "hit null") << "an empty point";

    const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
    std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/GUIElements.png", std::ios::binary) << png;
    Picture picture{PlayerTest::DecodeRgb(png)};
    ASSERT_EQ(picture.rgb.size(), static_cast<size_t>(kGUIElementsWidth * kGUIElementsHeight * 3));

    // The text's rectangle as the script read it: its left edge at the viewport's 0.05 plus the 10-pixel offset.
    std::istringstream rect(lines[3].substr(5));
    rect.imbue(std::locale::classic());
    double x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(rect >> x >> y >> width >> height) << lines[3];
    EXPECT_NEAR(x, 0.05 * kGUIElementsWidth + 10, 1.0) << lines[3];
    EXPECT_GT(width, 40) << "eight characters";
    const int left = static_cast<int>(x);
    const int bottom = static_cast<int>(y);
    const int right = static_cast<int>(x + width);
    const int top = static_cast<int>(y + height);
    EXPECT_GT(picture.GlyphsIn(left, bottom, right, top), 30) << "\"SCORE 42\" is drawn inside its rectangle";
    EXPECT_EQ(picture.GlyphsIn(right + 2, bottom, std::min(right + 20, 118), top), 0)
        << "nothing to the right of where \"SCORE 42\" reaches";
    EXPECT_EQ(picture.GlyphsIn(0, bottom, left - 2, top), 0) << "nothing to its left";

    // The GUI texture: white tinted (0, 0.5, 0), drawn doubled: green.
    for (const std::array<int, 2> p : {std::array<int, 2>{124, 12}, {132, 20}, {141, 29}})
    {
        const std::array<int, 3> c = picture.At(p[0], p[1]);
        EXPECT_GT(c[1], 200) << p[0] << ", " << p[1];
        EXPECT_LT(c[0], 40) << p[0] << ", " << p[1];
        EXPECT_LT(c[2], 40) << p[0] << ", " << p[1];
    }

    // The 3D texts: "Scripted" above the middle, set to "HELLO" at size 2, twice the authored "HELLO" below it.
    int aLeft = 0, aBottom = 0, aRight = 0, aTop = 0;
    int sLeft = 0, sBottom = 0, sRight = 0, sTop = 0;
    ASSERT_TRUE(picture.GlyphBounds(top + 2, kGUIElementsHeight / 2 + 4, aLeft, aBottom, aRight, aTop))
        << "the authored text";
    ASSERT_TRUE(picture.GlyphBounds(kGUIElementsHeight / 2 + 6, kGUIElementsHeight - 1, sLeft, sBottom, sRight, sTop))
        << "the scripted text";
    const double widthRatio = static_cast<double>(sRight - sLeft + 1) / (aRight - aLeft + 1);
    const double heightRatio = static_cast<double>(sTop - sBottom + 1) / (aTop - aBottom + 1);
    EXPECT_NEAR(widthRatio, 2.0, 0.25) << "the same word at twice the size";
    EXPECT_NEAR(heightRatio, 2.0, 0.35);
}
