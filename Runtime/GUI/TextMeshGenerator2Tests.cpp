/*
 * Pins down the layout and the cache of TextMeshGenerator2 with a made-up font whose metrics let
 * the expected pixels be worked out by hand. The fixture flushes the static cache around each test
 * and registers a time manager, from which the cache reads its frame count. Its tests go through
 * the fixture's Get, which fixes the tab size at 16 and the style at 0, and then compare entries,
 * cursors, vertices and rectangles. A separate test covers the ownership and comparison of
 * UTF16String.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/FontTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Player/PlayerServices.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // Widens each char to one code unit, which is correct for the plain ASCII texts used here.
    std::vector<uint16_t> Units(const std::string& text)
    {
        return std::vector<uint16_t>(text.begin(), text.end());
    }

    /// Letters of advance `advance` (quads as wide, 10 high below the pen), a space of `space`, line spacing 12.
    Font* PixelFont(FontTest::Objects& objects, float advance = 10.0f, float space = 4.0f)
    {
        std::vector<int32_t> codes;
        for (int32_t c = 'A'; c <= 'Z'; ++c)
            codes.push_back(c);
        Font* font = objects.RecordFont(codes, advance);
        // The space gets only a code and a width, since layout asks for its advance and never for
        // its quad.
        CharacterInfo blank;
        blank.index = ' ';
        blank.width = space;
        font->m_CharacterRects.push_back(blank);
        font->m_LineSpacing = 12.0f;
        font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        return font;
    }

    class TextMeshCache : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Entries left by another test would change the cache sizes counted here, so each test
            // starts from none.
            TextMeshGenerator2::Flush();
            m_Time = m_Objects.Make<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
        }
        void TearDown() override
        {
            // Flushes while the fixture's objects still exist, since members are destroyed only
            // after TearDown.
            TextMeshGenerator2::Flush();
            SetGameManager(ManagerSlot::kTimeManager, nullptr);
        }

        TextMeshGenerator2* Get(const std::string& text, Font* font, int32_t anchor = 0, float wrap = 0.0f,
                                int32_t size = 0)
        {
            // A list keeps its elements in place as it grows, so the units borrowed below do not
            // move when more texts are added.
            m_Texts.push_back(Units(text));
            const std::vector<uint16_t>& units = m_Texts.back();
            const UTF16String string(units.data(), static_cast<int32_t>(units.size()));
            return TextMeshGenerator2::Get(string, font, anchor, wrap, 16.0f, size, 0);
        }

        FontTest::Objects m_Objects;
        TimeManager* m_Time = nullptr;
        std::list<std::vector<uint16_t>> m_Texts;
    };
} // namespace

TEST(UTF16String, CopiesOwnAndCompareByLengthThenUnits)
{
    const std::vector<uint16_t> units = Units("AB");
    const UTF16String borrowed(units.data(), 2);
    EXPECT_FALSE(borrowed.owns);
    UTF16String copy;
    copy.CopyFrom(borrowed);
    EXPECT_TRUE(copy.owns);
    EXPECT_NE(copy.text, borrowed.text);
    EXPECT_TRUE(copy == borrowed);
    // Shares its pointer with the longer string, so only the length can tell them apart.
    const UTF16String shorter(units.data(), 1);
    EXPECT_FALSE(shorter == borrowed);
    UTF16String empty;
    empty.CopyFrom(UTF16String(units.data(), 0));
    EXPECT_EQ(empty.text, nullptr) << "an empty copy allocates nothing";
    EXPECT_FALSE(empty.owns);
}

TEST_F(TextMeshCache, AnyAnchorFindsAnEntryOfEveryAnchorAndAMissStoresTheFirst)
{
    Font* font = PixelFont(m_Objects);
    TextMeshGenerator2* centred = Get("AB", font, 4);
    EXPECT_EQ(Get("AB", font, TextMeshGenerator2::kAnyAnchor), centred);
    EXPECT_EQ(Get("AB", font, 4), centred);
    EXPECT_NE(Get("AB", font, 3), centred) << "another anchor is another entry";
    TextMeshGenerator2* any = Get("CD", font, TextMeshGenerator2::kAnyAnchor);
    EXPECT_EQ(any->GetAnchor(), 0);
    EXPECT_EQ(Get("CD", font, 0), any);
    // The three are "AB" with anchors 4 and 3, and "CD" with anchor 0; the any-anchor lookup of
    // "AB" added none.
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 3u);
}

TEST_F(TextMeshCache, TheOverrideWarningComesOnceWhenTheEntryIsMade)
{
    Font* font = PixelFont(m_Objects);
    ScopedLogRecorder log;
    TextMeshGenerator2* entry = Get("AB", font, 0, 0.0f, 12);
    EXPECT_EQ(Get("AB", font, 0, 0.0f, 12), entry);
    // Size 12 was reduced to 0 before the entry was stored, so asking for 0 outright finds it.
    // Only the first of the three calls missed, hence one warning.
    EXPECT_EQ(Get("AB", font, 0, 0.0f, 0), entry) << "the override is dropped: the entry is of size 0";
    ASSERT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
    EXPECT_TRUE(log.Entries()[0].file.ends_with("Runtime/GUI/TextMeshGenerator2")) << log.Entries()[0].file;
}

TEST_F(TextMeshCache, AnEntryLivesSixFramesAfterItsLastUse)
{
    Font* font = PixelFont(m_Objects);
    m_Time->Update();
    const int32_t used = m_Time->GetFrameCount();
    TextMeshGenerator2* entry = Get("AB", font);
    Get("AB", font);
    EXPECT_EQ(entry->GetLastUsedFrame(), used);
    // Taken now because the entry pointer is no longer valid after the collection that destroys
    // it.
    const int32_t meshID = entry->GetMesh()->GetInstanceID();
    // The ages run from 1 to 5, all below kFramesToLive; the update after the loop makes it 6.
    for (int frame = 1; frame <= 5; ++frame)
    {
        m_Time->Update();
        TextMeshGenerator2::GarbageCollect();
    }
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u) << "alive in frame F + 5";
    m_Time->Update();
    TextMeshGenerator2::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u) << "collected in frame F + 6";
    EXPECT_EQ(InstanceIDToObject(meshID), nullptr) << "its mesh goes with it";
}

TEST_F(TextMeshCache, ALevelLoadFlushes)
{
    InstallPlayerServices();
    EXPECT_EQ(GetLoadingServices().flushTextMeshCache, &TextMeshGenerator2::Flush);
    Font* font = PixelFont(m_Objects);
    Get("AB", font);
    Get("CD", font);
    GetLoadingServices().flushTextMeshCache();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
    ResetLoadingServices();
}

TEST_F(TextMeshCache, AnEmptyTextHasOneCursorAndOneLine)
{
    TextMeshGenerator2* entry = Get("", PixelFont(m_Objects));
    ASSERT_EQ(entry->GetCursors().size(), 1u);
    EXPECT_EQ(entry->GetCursors()[0], Vector2f(0, 0));
    // The single slot for the end of the text has four vertices, all at one point, but no
    // triangles use them.
    EXPECT_EQ(entry->GetMesh()->GetVertexCount(), 4);
    EXPECT_EQ(entry->GetMesh()->GetIndexCount(), 0u);
    EXPECT_FLOAT_EQ(entry->GetTextRect().width, 0.0f);
    EXPECT_FLOAT_EQ(entry->GetTextRect().height, 12.0f);
}

TEST_F(TextMeshCache, GlyphAdvancesSnapAndSpacesDoNot)
{
    TextMeshGenerator2* entry = Get("A A", PixelFont(m_Objects, 7.4f, 3.4f));
    const std::vector<Vector2f>& cursors = entry->GetCursors();
    // 7.4 snaps to 7, the space adds its full 3.4 to give 10.4, and the second letter adds 7 to
    // give 17.4.
    EXPECT_FLOAT_EQ(cursors[1].x, 7.0f);
    EXPECT_FLOAT_EQ(cursors[2].x, 10.4f);
    EXPECT_FLOAT_EQ(cursors[3].x, 17.4f);
    EXPECT_FLOAT_EQ(entry->GetTextRect().width, 17.0f) << "snap(17.4)";
}

TEST_F(TextMeshCache, WrappingMovesACrossingWordWhole)
{
    // AAAAAAA is 70 wide, the space 4; BBBBB would end at 124.
    TextMeshGenerator2* entry = Get("AAAAAAA BBBBB", PixelFont(m_Objects), 0, 100.0f);
    const std::vector<Vector2f>& cursors = entry->GetCursors();
    EXPECT_EQ(cursors[8], Vector2f(0, 12)) << "the word starts the next line";
    // The fifth B has four letters of 10 before it on the new line.
    EXPECT_EQ(cursors[12], Vector2f(40, 12));
    const std::vector<Vector3f>& vertices = entry->GetMesh()->GetVertices();
    // Character 8 is the first B, and each character has four vertices, spaces included.
    EXPECT_EQ(vertices[8 * 4], Vector3f(0, 12, 0)) << "its quads moved with it";
    EXPECT_FLOAT_EQ(entry->GetTextRect().height, 24.0f);
}

TEST_F(TextMeshCache, AWordLongerThanTheLineBreaksBeforeTheCrossingGlyph)
{
    TextMeshGenerator2* entry = Get("AAAAAAAAAAAA", PixelFont(m_Objects), 0, 100.0f);
    const std::vector<Vector2f>& cursors = entry->GetCursors();
    // 90 + 10 is not greater than 100, so this glyph stays. The next would end at 110, and with no
    // space on the line the break falls right before it, moving it by (-100, 12).
    EXPECT_EQ(cursors[9], Vector2f(90, 0)) << "the tenth glyph ends exactly at 100";
    EXPECT_EQ(cursors[10], Vector2f(0, 12));
    EXPECT_EQ(cursors[11], Vector2f(10, 12));
}

TEST_F(TextMeshCache, ACentredLineMovesByHalfItsWidthRoundedUp)
{
    // An odd width is chosen because its half, 15.5, shows the two roundings apart.
    Font* font = PixelFont(m_Objects, 31.0f);
    TextMeshGenerator2* entry = Get("A", font, 1);
    EXPECT_FLOAT_EQ(entry->GetCursors()[0].x, -15.0f) << "floor(-15.5 + 0.5)";
    EXPECT_FLOAT_EQ(entry->GetTextRect().x, -16.0f) << "the negated snap(15.5)";
    EXPECT_FLOAT_EQ(entry->GetTextRect().width, 31.0f);
    TextMeshGenerator2* right = Get("A", font, 2);
    EXPECT_FLOAT_EQ(right->GetCursors()[0].x, -31.0f);
    EXPECT_FLOAT_EQ(right->GetTextRect().x, -31.0f);
}

TEST_F(TextMeshCache, OffsetsAndCursorsPlaceTheBlockInsideARectangle)
{
    TextMeshGenerator2* entry = Get("AB", PixelFont(m_Objects), 4);
    const Rectf rect(10, 20, 100, 40);
    // 10 + 100 / 2 = 60 across, and (20 + 20 + 40 - 12) / 2 = 34 down.
    EXPECT_EQ(entry->GetTextOffset(rect), Vector2f(60, 34)) << "centre column, middle row of a 12 high block";
    // Centring moves the cursors 0, 10 and 20 to -10, 0 and 10, so cursor 1 sits exactly on the
    // offset.
    EXPECT_EQ(entry->GetCursorPosition(rect, 1), Vector2f(60, 34)) << "the middle of AB";
    EXPECT_EQ(entry->GetCursorPosition(rect, 99), Vector2f(70, 34)) << "clamped to the end";
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(0, 40)), 0) << "left of the line: its first character";
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(500, 40)), 2) << "right of the line: after the last";
    // The point is 3 to the right of cursor 1 and inside the line's height; the midpoint towards
    // cursor 2 lies at 5, so cursor 1 is nearer.
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(63, 40)), 1);
}

TEST_F(TextMeshCache, LongTextsAreCutAt16382Units)
{
    TextMeshGenerator2* entry = Get(std::string(20000, 'A'), PixelFont(m_Objects, 1.0f));
    // 16382 characters and the end make 16383 cursors, and so 65532 vertices; the 16382 glyphs use
    // 98292 indices.
    EXPECT_EQ(entry->GetCursors().size(), static_cast<size_t>(TextMeshGenerator2::kMaxLength) + 1);
    EXPECT_EQ(entry->GetMesh()->GetVertexCount(), (TextMeshGenerator2::kMaxLength + 1) * 4);
    EXPECT_EQ(entry->GetMesh()->GetIndexCount(), static_cast<uint32_t>(TextMeshGenerator2::kMaxLength) * 6);
}
