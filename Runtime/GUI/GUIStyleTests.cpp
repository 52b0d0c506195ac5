#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Misc/FontTestSupport.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
    /// Letters of advance 10 (quads as wide, 10 high), a space of 4, and the given line spacing.
    Font* StylePixelFont(FontTest::Objects& objects, float lineSpacing = 12.0f)
    {
        std::vector<int32_t> codes;
        for (int32_t c = 'A'; c <= 'Z'; ++c)
            codes.push_back(c);
        Font* font = objects.RecordFont(codes, 10.0f);
        // RecordFont is given the capital letters only, so the space is added by hand; it sets no
        // more than an index and an advance.
        CharacterInfo blank;
        blank.index = ' ';
        blank.width = 4.0f;
        font->m_CharacterRects.push_back(blank);
        font->m_LineSpacing = lineSpacing;
        // Called last, once the extra glyph and the line spacing are in place.
        font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        return font;
    }

    class GUIStyleTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            TextMeshGenerator2::Flush();
            SetGameManager(ManagerSlot::kTimeManager, m_Objects.Make<TimeManager>(TimeManager::kClassID));
            GUIStyle::SetEnabled(true);
            // The default font is static; null here makes the lookup start from the same state
            // whichever test ran before.
            GUIStyle::SetDefaultFont(nullptr);
            m_Font = StylePixelFont(m_Objects);
            m_Style.font = m_Font;
        }
        // Runs before the members are destroyed, so the cache is emptied while the fonts in
        // m_Objects are still alive.
        void TearDown() override
        {
            TextMeshGenerator2::Flush();
            GUIStyle::SetEnabled(true);
            SetGameManager(ManagerSlot::kTimeManager, nullptr);
        }

        Texture2D* Image(int width, int height)
        {
            Texture2D* texture = m_Objects.Make<Texture2D>(Texture2D::kClassID);
            // A non-fatal check, because gtest's fatal assertions need a function returning void.
            EXPECT_TRUE(texture->InitTexture(width, height, TexFormat::RGBA32, 0, 1));
            return texture;
        }

        // The content holds only a pointer to its text, so the fixture keeps both the units and
        // the string until the test ends. Each char becomes one UTF-16 unit, which suits the ASCII
        // texts used here. Later calls leave earlier contents valid: growing the outer vectors
        // moves the inner vectors and unique_ptrs, not the memory they point to.
        GUIContent Content(const std::string& text, Texture* image = nullptr)
        {
            m_Units.emplace_back(text.begin(), text.end());
            m_Texts.push_back(
                std::make_unique<UTF16String>(m_Units.back().data(), static_cast<int32_t>(m_Units.back().size())));
            return GUIContent{m_Texts.back().get(), image};
        }

        // Declared first and so destroyed last, after the style and the texts. Likewise m_Units
        // outlives the strings in m_Texts made from it.
        FontTest::Objects m_Objects;
        Font* m_Font = nullptr;
        GUIStyle m_Style;
        std::vector<std::vector<uint16_t>> m_Units;
        std::vector<std::unique_ptr<UTF16String>> m_Texts;
    };
} // namespace

TEST_F(GUIStyleTest, StateForDrawUsesOnlyStatesWithABackground)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> withBackground;
        bool isHover, isActive, on, focus, enabled;
        int32_t expected;
    };
    // Focus wins over hover, but shows the hover look when there is no focused one. Active counts
    // only together with hover. A disabled control ignores hover, active and focus, and keeps only
    // the on-normal look if that has a background. When nothing qualifies the result is kNormal,
    // even if that has no background itself.
    const Case cases[] = {
        {"hover without a background", {GUIStyle::kNormal}, true, false, false, false, true, GUIStyle::kNormal},
        {"hover", {GUIStyle::kNormal, GUIStyle::kHover}, true, false, false, false, true, GUIStyle::kHover},
        {"focus without a focused look shows hover",
         {GUIStyle::kHover},
         false,
         false,
         false,
         true,
         true,
         GUIStyle::kHover},
        {"focus", {GUIStyle::kHover, GUIStyle::kFocused}, false, false, false, true, true, GUIStyle::kFocused},
        {"active needs hover", {GUIStyle::kActive}, false, true, false, false, true, GUIStyle::kNormal},
        {"active", {GUIStyle::kHover, GUIStyle::kActive}, true, true, false, false, true, GUIStyle::kActive},
        {"on hover", {GUIStyle::kOnHover}, true, false, true, false, true, GUIStyle::kOnHover},
        {"on without on looks", {GUIStyle::kNormal}, true, false, true, false, true, GUIStyle::kNormal},
        {"disabled on with on-normal",
         {GUIStyle::kOnNormal, GUIStyle::kOnHover},
         true,
         false,
         true,
         false,
         false,
         GUIStyle::kOnNormal},
        {"disabled on without on-normal", {GUIStyle::kOnHover}, true, false, true, false, false, GUIStyle::kNormal},
        {"disabled hides hover", {GUIStyle::kHover}, true, false, false, false, false, GUIStyle::kNormal},
    };
    Texture2D* background = Image(4, 4);
    for (const Case& c : cases)
    {
        GUIStyle style;
        // Hover always gets a text colour of its own, which shows in the first case that a colour
        // without a background does not make a state usable.
        style.states[GUIStyle::kHover].textColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
        for (const int32_t state : c.withBackground)
            style.states[state].background = background;
        GUIStyle::SetEnabled(c.enabled);
        EXPECT_EQ(style.GetStateForDraw(c.isHover, c.isActive, c.on, c.focus), c.expected) << c.name;
    }
}

TEST_F(GUIStyleTest, DrawSnapsEdgesAndTextFieldsRoundEachField)
{
    // The right edge is 0.4 + 10.2 = 10.6 and rounds to 11, so the width grows to 11. Rounding the
    // fields separately turns 10.2 into 10.
    EXPECT_EQ(m_Style.SnapForDraw(Rectf(0.4f, 0.4f, 10.2f, 10.2f)), Rectf(0.0f, 0.0f, 11.0f, 11.0f));
    EXPECT_EQ(m_Style.SnapForTextSelection(Rectf(0.4f, 0.4f, 10.2f, 10.2f)), Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    m_Style.fixedWidth = 30.0f;
    // The fixed width replaces the 10: the left edge 1.6 rounds to 2, the right edge 31.6 to 32,
    // and 30 remains.
    EXPECT_EQ(m_Style.SnapForDraw(Rectf(1.6f, 2.0f, 10.0f, 5.0f)), Rectf(2.0f, 2.0f, 30.0f, 5.0f));
}

TEST_F(GUIStyleTest, RectanglesWithANonFiniteComponentAreNotDrawn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Negative, huge and zero values are all finite and pass. The four cases after it each spoil a
    // different component.
    EXPECT_TRUE(GUIStyle::IsDrawableRect(Rectf(-5.0f, 1e30f, 0.0f, 10.0f)));
    EXPECT_FALSE(GUIStyle::IsDrawableRect(Rectf(nan, 0.0f, 10.0f, 10.0f)));
    EXPECT_FALSE(GUIStyle::IsDrawableRect(Rectf(0.0f, inf, 10.0f, 10.0f)));
    EXPECT_FALSE(GUIStyle::IsDrawableRect(Rectf(0.0f, 0.0f, -inf, 10.0f)));
    EXPECT_FALSE(GUIStyle::IsDrawableRect(Rectf(0.0f, 0.0f, 10.0f, nan)));
}

TEST_F(GUIStyleTest, ImageLeftOfTextScalesToTheSpaceTheTextLeaves)
{
    m_Style.padding = RectOffset{2, 2, 1, 1};
    // The text alone is wider than the content area: the image scales to nothing and the text keeps no gap.
    GUIStyle::ContentLayout narrow =
        m_Style.LayoutContent(Rectf(0.0f, 0.0f, 24.0f, 22.0f), Content("ABC", Image(20, 20)));
    // The padding leaves 24 - 4 = 20 pixels and the text needs 30, so no width remains for the
    // image and the text starts right at the padding.
    EXPECT_EQ(narrow.image.width, 0.0f);
    EXPECT_EQ(narrow.text.x, 2.0f);
    EXPECT_EQ(narrow.text.width, 30.0f);

    GUIStyle::ContentLayout wide =
        m_Style.LayoutContent(Rectf(0.0f, 0.0f, 100.0f, 22.0f), Content("ABC", Image(20, 20)));
    // The content area is 96 x 20, so the image keeps its full size and the text follows at 2 + 20
    // + 1 = 23.
    EXPECT_EQ(wide.image, Rectf(2.0f, 1.0f, 20.0f, 20.0f));
    EXPECT_EQ(wide.text.x, 23.0f) << "one pixel right of the image";
    // Image 20 plus text 30; the one-pixel gap is not part of the size.
    EXPECT_EQ(wide.size.x, 50.0f);
}

TEST_F(GUIStyleTest, ImageAboveTextVanishesWhenTheTextTakesTheHeight)
{
    m_Style.imagePosition = GUIStyle::kImageAbove;
    const GUIStyle::ContentLayout layout =
        m_Style.LayoutContent(Rectf(0.0f, 0.0f, 100.0f, 10.0f), Content("AB", Image(16, 16)));
    // One line needs 12 pixels and the rectangle has 10, so the image gets no height and the text
    // starts at the top.
    EXPECT_EQ(layout.image.width, 0.0f);
    EXPECT_EQ(layout.text.y, 0.0f);
}

TEST_F(GUIStyleTest, AlignmentPlacesTheContentInsideThePadding)
{
    m_Style.imagePosition = GUIStyle::kTextOnly;
    m_Style.alignment = 8;
    m_Style.contentOffset = Vector2f(1.0f, 0.0f);
    const GUIStyle::ContentLayout layout = m_Style.LayoutContent(Rectf(0.0f, 0.0f, 100.0f, 40.0f), Content("AB"));
    // Alignment 8 is the lower right: 100 - 20 = 80, then the content offset adds 1.
    EXPECT_EQ(layout.text.x, 81.0f);
    EXPECT_EQ(layout.text.y, 40.0f - layout.text.height);
}

TEST_F(GUIStyleTest, AlignmentFactorsPlaceTheBlockAndValuesPastTheTableActLikeUpperLeft)
{
    struct AlignmentCase
    {
        int32_t alignment;
        float horizontal;
        float vertical;
    };
    // Values 0 to 8 run row by row through a 3 x 3 grid: 4 is column 1, row 1 and gives the
    // factors 0.5 and 0.5, while 6 is column 0, row 2.
    const AlignmentCase cases[] = {{0, 0.0f, 0.0f}, {2, 1.0f, 0.0f}, {4, 0.5f, 0.5f},  {6, 0.0f, 1.0f},
                                   {8, 1.0f, 1.0f}, {9, 0.0f, 0.0f}, {-1, 0.0f, 0.0f}, {40, 0.0f, 0.0f}};
    m_Style.imagePosition = GUIStyle::kTextOnly;
    m_Style.padding = RectOffset{2, 4, 3, 5};
    // The odd sizes leave an inner width of 95, so centring 20 pixels of text lands on 12 + 37.5 =
    // 49.5 and the rounding to 50 is tested too.
    const Rectf rect(10.0f, 20.0f, 101.0f, 41.0f);
    const Rectf inner = RemoveRectInsets(rect, m_Style.padding);
    for (const AlignmentCase& c : cases)
    {
        m_Style.alignment = c.alignment;
        const GUIStyle::ContentLayout layout = m_Style.LayoutContent(rect, Content("AB"));
        EXPECT_EQ(layout.text.x, std::floor(inner.x + c.horizontal * (inner.width - layout.size.x) + 0.5f))
            << "alignment " << c.alignment;
        EXPECT_EQ(layout.text.y, std::floor(inner.y + c.vertical * (inner.height - layout.size.y) + 0.5f))
            << "alignment " << c.alignment;
    }
}

TEST_F(GUIStyleTest, CalcSizeOfEmptyTextIsOneLineInsideThePadding)
{
    m_Style.padding = RectOffset{3, 4, 5, 6};
    // Width 3 + 4 = 7 and height 12 + 5 + 6 = 23: an empty text still takes up a line.
    EXPECT_EQ(m_Style.CalcSize(Content("")), Vector2f(7.0f, 12.0f + 11.0f));
    const Vector2f text = m_Style.CalcSize(Content("ABCD"));
    EXPECT_EQ(text.x, 47.0f);
    m_Style.fixedWidth = 5.0f;
    m_Style.fixedHeight = 6.0f;
    // Fixed sizes replace the measured ones entirely, with no padding added.
    EXPECT_EQ(m_Style.CalcSize(Content("ABCD")), Vector2f(5.0f, 6.0f));
}

TEST_F(GUIStyleTest, CalcMinMaxWidthOfWrappedTextStartsAtThirtyTwo)
{
    // Twenty letters of 10 make a single word 200 wide with no place to break.
    const GUIContent twentyLetters = Content("ABCDEFGHIJKLMNOPQRST");
    float minWidth = 0.0f;
    float maxWidth = 0.0f;
    m_Style.wordWrap = true;
    m_Style.CalcMinMaxWidth(twentyLetters, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 32.0f);
    EXPECT_EQ(maxWidth, 200.0f);
    m_Style.padding = RectOffset{3, 4, 0, 0};
    m_Style.CalcMinMaxWidth(twentyLetters, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 39.0f) << "32 plus the padding";
    EXPECT_EQ(maxWidth, 207.0f) << "the text's width plus the padding";
    m_Style.fixedWidth = 50.0f;
    m_Style.CalcMinMaxWidth(twentyLetters, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 50.0f) << "a fixed width, whatever the padding";
    EXPECT_EQ(maxWidth, 50.0f);
    m_Style.fixedWidth = 0.0f;

    m_Style.wordWrap = false;
    m_Style.padding = RectOffset{1, 2, 0, 0};
    m_Style.CalcMinMaxWidth(Content("AB", Image(7, 7)), minWidth, maxWidth);
    // Text 20 + image 7 + padding 3 = 30. Without word wrap the minimum and the maximum are the
    // same.
    EXPECT_EQ(minWidth, 30.0f) << "image left adds its width, then the padding";
    EXPECT_EQ(maxWidth, 30.0f);
}

TEST_F(GUIStyleTest, CursorAtTheRightEdgeMovesOnePixelLeft)
{
    const GUIContent content = Content("ABC");
    const std::vector<Rectf> atEnd = m_Style.CursorOrSelectionBars(Rectf(0.0f, 0.0f, 30.0f, 12.0f), content, 3, 3);
    ASSERT_EQ(atEnd.size(), 1u);
    // After three letters the cursor belongs at x = 30, just past the last visible column of a
    // rectangle 30 wide, so it is pulled back to 29.
    EXPECT_EQ(atEnd[0].x, 29.0f);
    EXPECT_EQ(atEnd[0].width, 1.0f);
    EXPECT_EQ(atEnd[0].height, 12.0f);
    const std::vector<Rectf> inside = m_Style.CursorOrSelectionBars(Rectf(0.0f, 0.0f, 30.0f, 12.0f), content, 1, 1);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].x, 10.0f);
}

TEST_F(GUIStyleTest, SelectionOverThreeLinesDrawsThreeBarsOrTwoAtTheLeftEdge)
{
    // Both line breaks count as characters: B is index 1, C is 3, E is 6 and F is 7.
    const GUIContent content = Content("AB\nCD\nEF");
    const Rectf rect(0.0f, 0.0f, 100.0f, 40.0f);
    const std::vector<Rectf> three = m_Style.CursorOrSelectionBars(rect, content, 1, 7);
    ASSERT_EQ(three.size(), 3u);
    // The first bar runs from B to the right edge, the middle one spans the full width, and the
    // last ends one pixel past the left edge of F: 10 + 1 = 11.
    EXPECT_EQ(three[0], Rectf(10.0f, 0.0f, 90.0f, 12.0f));
    EXPECT_EQ(three[1], Rectf(0.0f, 12.0f, 100.0f, 12.0f));
    EXPECT_EQ(three[2], Rectf(0.0f, 24.0f, 11.0f, 12.0f));
    // The indices are passed in reverse and still give the same kind of selection. Index 6 is the
    // left edge of the third line, so nothing is selected there and its bar is dropped.
    EXPECT_EQ(m_Style.CursorOrSelectionBars(rect, content, 6, 1).size(), 2u) << "ends at the start of the last line";
    const std::vector<Rectf> sameLine = m_Style.CursorOrSelectionBars(rect, content, 0, 2);
    ASSERT_EQ(sameLine.size(), 1u);
    EXPECT_EQ(sameLine[0], Rectf(0.0f, 0.0f, 21.0f, 12.0f));
}

TEST_F(GUIStyleTest, CompositionUnderlineThicknessAndLineStep)
{
    struct Case
    {
        float lineSpacing;
        float thickness;
    };
    // A fractional line height steps by whole pixels.
    for (const Case c : {Case{12.0f, 1.0f}, Case{12.5f, 1.0f}, Case{50.0f, 1.5f}})
    {
        // Each round brings a new font, so meshes laid out with the previous line spacing are
        // dropped first.
        TextMeshGenerator2::Flush();
        m_Style.font = StylePixelFont(m_Objects, c.lineSpacing);
        const std::vector<Rectf> bars =
            m_Style.CompositionUnderlineBars(Rectf(0.0f, 0.0f, 100.0f, 200.0f), Content("AB\nCD"), 1, 4);
        ASSERT_EQ(bars.size(), 2u) << c.lineSpacing;
        EXPECT_FLOAT_EQ(bars[0].height, c.thickness);
        // For a spacing of 12 the bar starts at 11.4 - 1 = 10.4.
        EXPECT_FLOAT_EQ(bars[0].y, 0.95f * c.lineSpacing - c.thickness);
        // With a spacing of 12.5 the second bar lies 13 below the first.
        EXPECT_FLOAT_EQ(bars[1].y - bars[0].y, std::ceil(c.lineSpacing));
        EXPECT_EQ(bars[0].x, 10.0f);
        EXPECT_EQ(bars[1].x, 0.0f);
        EXPECT_EQ(bars[1].width, 11.0f);
    }
}

TEST_F(GUIStyleTest, NoFontAnywhereIsLogged)
{
    // A fresh style is used because m_Style already has a font, which would be found before the
    // default is looked at.
    GUIStyle style;
    ScopedLogRecorder log;
    EXPECT_EQ(style.GetCurrentFont(), nullptr);
    EXPECT_EQ(log.Count("Couldn't load default font or font material!"), 1);

    GUIStyle::SetDefaultFont(m_Font);
    EXPECT_EQ(style.GetCurrentFont(), m_Font);
    // Put back here because TearDown does not do it, and m_Font is destroyed with the fixture.
    GUIStyle::SetDefaultFont(nullptr);
}
