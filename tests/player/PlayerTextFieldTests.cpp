// The real player executable, headless on its fixed clock, with the name and password fields of
// TextFieldTestAssets/: recorded touches press a field, recorded text types into the on-screen keyboard it opens
// and a recorded Return finishes it. A second run leaves the fields alone and shows a text that key strings
// selected, drawn by its editing state.

#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    constexpr int kTextFieldSize = 320;

    std::array<int, 3> TextFieldPixel(const std::vector<uint8_t>& rgb, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kTextFieldSize + static_cast<size_t>(x)) * 3u;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }

    size_t TextFieldCount(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++count;
        return count;
    }

    /// The runs of columns between x0 and x1 that hold a bright (glyph) pixel in rows y0..y1: one per glyph of
    /// text drawn apart.
    int TextFieldGlyphRuns(const std::vector<uint8_t>& rgb, int x0, int x1, int y0, int y1)
    {
        int runs = 0;
        bool inRun = false;
        for (int x = x0; x < x1; ++x)
        {
            bool ink = false;
            for (int y = y0; y < y1 && !ink; ++y)
            {
                const std::array<int, 3> p = TextFieldPixel(rgb, x, y);
                ink = p[0] > 170 && p[1] > 170 && p[2] > 170;
            }
            if (ink && !inRun)
                ++runs;
            inRun = ink;
        }
        return runs;
    }

    class PlayerTextFieldTest : public PlayerTest::ScratchHomeTest
    {
    protected:
        PlayerTest::PlayerRun Run(const std::string& input, std::vector<uint8_t>& rgb, const std::string& keep)
        {
            const std::string data = m_Home.Path() + "/Data";
            EXPECT_TRUE(PlayerTest::BuildDataFolder(data,
                                                    std::string(FENRA_SOURCE_DIR) + "/tests/player/TextFieldTestAssets",
                                                    std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
            const std::string inputPath = m_Home.Path() + "/input.txt";
            std::ofstream(inputPath) << input;
            const std::string size = std::to_string(kTextFieldSize);
            PlayerTest::PlayerRun run =
                PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "60", "--input",
                                       inputPath, "--width", size, "--height", size, "--screenshot", "shot.png"},
                                      m_Home.Path());
            const std::string png = PlayerTest::ReadAll(m_Home.Path() + "/shot.png");
            // Kept in the test tree for a person to look at.
            std::ofstream(std::string(FENRA_TEST_BINARY_DIR) + "/" + keep, std::ios::binary) << png;
            rgb = PlayerTest::DecodeRgb(png);
            return run;
        }
    };
} // namespace

TEST_F(PlayerTextFieldTest, TypedTextFillsTheNameFieldToItsLengthAndThePasswordFieldShowsOnlyItsMask)
{
    // The fields' middles: the name field at (20, 20, 200, 30), the password field at (20, 70, 200, 30).
    std::vector<uint8_t> rgb;
    const PlayerTest::PlayerRun run = Run("10 began 120 35\n11 ended 120 35\n12 text hello world\n14 key return\n"
                                          "20 began 120 85\n21 ended 120 85\n22 text abc\n24 key return\n",
                                          rgb, "TextFields.png");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(TextFieldCount(run.output, "text fields: name hello wo\n"), 1u) << run.output;
    EXPECT_EQ(TextFieldCount(run.output, "text fields: name "), 1u) << "one change of the name\n" << run.output;
    EXPECT_EQ(TextFieldCount(run.output, "text fields: pw abc\n"), 1u) << run.output;
    EXPECT_EQ(TextFieldCount(run.output, "text fields: pw "), 1u) << "the password changes when it is done\n"
                                                                  << run.output;
    EXPECT_LT(run.output.find("name hello wo"), run.output.find("pw abc"));

    ASSERT_EQ(rgb.size(), static_cast<size_t>(kTextFieldSize * kTextFieldSize * 3));
    EXPECT_GE(TextFieldGlyphRuns(rgb, 22, 218, 24, 46), 6) << "the name's glyphs";
    EXPECT_EQ(TextFieldGlyphRuns(rgb, 22, 218, 74, 96), 3) << "one mask glyph per character";
}

TEST_F(PlayerTextFieldTest, KeyStringsSelectTheLastWordAndTheEditorDrawsTheSelectionBehindIt)
{
    std::vector<uint8_t> rgb;
    const PlayerTest::PlayerRun run = Run("# no input\n", rgb, "TextEditor.png");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(TextFieldCount(run.output, "text editor: selected word 7 11\n"), 1u) << run.output;
    EXPECT_EQ(TextFieldCount(run.output, "text editor: unbound"), 0u) << run.output;
    // "one\ntwo" from caret 1: down lands on the second line, its visual end is the text's end, up returns to
    // the first line and its visual start is 0; every move ends without a selection.
    const size_t lines = run.output.find("text editor: lines ");
    ASSERT_NE(lines, std::string::npos) << run.output;
    int down = -1, downSelect = -1, end = -1, endSelect = -1, up = -1, upSelect = -1, start = -1, startSelect = -1;
    ASSERT_EQ(std::sscanf(run.output.c_str() + lines, "text editor: lines %d/%d %d/%d %d/%d %d/%d", &down, &downSelect,
                          &end, &endSelect, &up, &upSelect, &start, &startSelect),
              8)
        << run.output;
    EXPECT_TRUE(down >= 4 && down <= 7 && downSelect == down) << down << "/" << downSelect;
    EXPECT_TRUE(end == 7 && endSelect == 7) << end << "/" << endSelect;
    EXPECT_TRUE(up >= 0 && up <= 3 && upSelect == up) << up << "/" << upSelect;
    EXPECT_TRUE(start == 0 && startSelect == 0) << start << "/" << startSelect;

    ASSERT_EQ(rgb.size(), static_cast<size_t>(kTextFieldSize * kTextFieldSize * 3));
    // The skin's selection colour (0.5, 0.5, 1) behind the last word, and none behind the first.
    const auto selection = [](const std::array<int, 3>& p)
    { return p[2] > 200 && p[0] > 100 && p[0] < 150 && std::abs(p[0] - p[1]) < 10; };
    int selected = 0;
    int selectedLeft = 0;
    for (int x = 22; x < 258; ++x)
    {
        for (int y = 202; y < 228; ++y)
        {
            if (!selection(TextFieldPixel(rgb, x, y)))
                continue;
            ++selected;
            selectedLeft += x < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(selected, 60) << "the selection is drawn";
    EXPECT_EQ(selectedLeft, 0) << "only behind the selected word";
}
