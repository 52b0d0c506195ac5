/*
 * Checks the generator's layout against fonts with simple, known metrics, so that each expected
 * position can be worked out by hand. Most tests build a Layout from a font and a text, adjust its
 * settings, call Run and then read the public vertices, indices and bounds. Tab stops, text
 * cutting and UTF-8 conversion are also tested on a bare generator, since they need no font.
 * Vertex 4 * i is the first corner of the character at index i.
 */
#include "Runtime/Filters/Misc/TextMeshGenerator.h"

#include "Runtime/Filters/Misc/FontTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /// A generator over `font` with line spacing 1 and character size 1, and buffers for its text.
    struct Layout
    {
        explicit Layout(Font* font, const std::string& text)
        {
            generator.SetFont(font);
            // The default line spacing is 0, which would put all lines at the same height.
            generator.settings.lineSpacing = 1.0f;
            generator.SetText(text);
        }

        TextMeshResult Run()
        {
            // Buffers are sized from the generator's text, after any cut, and refilled on each
            // run, so settings may change between construction and Run. Index slots the generator
            // does not use stay 0.
            vertices.assign(generator.GetText().size() * 4, TextVertex());
            indices.assign(generator.GetText().size() * 6, 0);
            result = generator.Generate(vertices.data(), indices.data());
            return result;
        }

        TextMeshGenerator generator;
        std::vector<TextVertex> vertices;
        std::vector<uint16_t> indices;
        TextMeshResult result;
    };

    /// Glyphs A to Z and a to z of advance 5, quads 5 wide and 2 high below the pen; a space of 2; line spacing 2.
    Font* LetterFont(FontTest::Objects& objects)
    {
        std::vector<int32_t> codes;
        for (int32_t c = 'A'; c <= 'Z'; ++c)
            codes.push_back(c);
        for (int32_t c = 'a'; c <= 'z'; ++c)
            codes.push_back(c);
        Font* font = objects.RecordFont(codes, 5.0f, 2.0f);
        // The space is added by hand, because the recorded codes hold letters only.
        CharacterInfo space;
        space.index = ' ';
        space.width = 2.0f;
        font->m_CharacterRects.push_back(space);
        font->m_LineSpacing = 2.0f;
        // Called once the space and the line spacing are in place, so that loading sees both.
        font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        return font;
    }
} // namespace

TEST(TextMeshGenerator, AnEmptyTextMakesNothingAtTheOrigin)
{
    // Declared before the Layout, so it is destroyed after the generator that holds a raw pointer
    // to its font.
    FontTest::Objects objects;
    Layout layout(LetterFont(objects), "");
    const TextMeshResult result = layout.Run();
    EXPECT_EQ(result.vertexCount, 0);
    EXPECT_EQ(result.indexCount, 0);
    // No characters means no lines, so the height is 0 even though the font's line spacing is 2.
    EXPECT_EQ(result.bounds, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST(TextMeshGenerator, WhitespaceTakesVerticesButNoIndices)
{
    FontTest::Objects objects;
    Layout layout(LetterFont(objects), "A B");
    const TextMeshResult result = layout.Run();
    // Three units of 4 vertices make 12; only A and B add 6 indices each.
    EXPECT_EQ(result.vertexCount, 12);
    EXPECT_EQ(result.indexCount, 12);
    EXPECT_EQ(layout.vertices[4].position, Vector3f(5, 0, 0)) << "the space sits at the pen";
    EXPECT_EQ(layout.vertices[8].position, Vector3f(7, 0, 0)) << "B after the space's advance";
    const std::vector<uint16_t> first(layout.indices.begin(), layout.indices.begin() + 6);
    EXPECT_EQ(first, (std::vector<uint16_t>{1, 2, 0, 2, 3, 0}));
    // The pattern starts with corner 1, hence 8 + 1.
    EXPECT_EQ(layout.indices[6], 9) << "B's quad is vertices 8 to 11";
}

TEST(TextMeshGenerator, GlyphQuadsCarryTheirTextureCorners)
{
    FontTest::Objects objects;
    Layout layout(LetterFont(objects), "A");
    layout.Run();
    EXPECT_EQ(layout.vertices[0].position, Vector3f(0, 0, 0));
    // Corner 2 is diagonal to corner 0. Its y is -2 because this font's quads hang below the pen.
    EXPECT_EQ(layout.vertices[2].position, Vector3f(5, -2, 0));
    // The texture rectangle starts at 0 and is 0.5 wide and high; corner 0 takes its far v edge
    // and corner 2 its far u edge.
    EXPECT_EQ(layout.vertices[0].uv, Vector2f(0.0f, 0.5f));
    EXPECT_EQ(layout.vertices[2].uv, Vector2f(0.5f, 0.0f));
}

TEST(TextMeshGenerator, AMiddleCentreAnchorCentresTheBlock)
{
    FontTest::Objects objects;
    Layout layout(LetterFont(objects), "AB");
    // Anchor 4 is column 1 and row 1: x starts at -10 / 2 and y at 2 / 2.
    layout.generator.settings.anchor = 4;
    const TextMeshResult result = layout.Run();
    EXPECT_EQ(layout.vertices[0].position, Vector3f(-5, 1, 0)) << "width 10, line height 2";
    EXPECT_EQ(result.bounds, AABB(Vector3f(0, 0, 0), Vector3f(5, 1, 0)));
}

TEST(TextMeshGenerator, AnchorsAndAlignmentsOutsideTheirRangeActAsZero)
{
    FontTest::Objects objects;
    // One value just below the anchor range, one just above and one far out. Used unchecked, 9 / 3
    // = 3 would already read past the three row shifts.
    for (const int16_t value : {int16_t(-1), int16_t(9), int16_t(300)})
    {
        Layout layout(LetterFont(objects), "AB\nA");
        layout.generator.settings.anchor = value;
        layout.generator.settings.alignment = value;
        const TextMeshResult result = layout.Run();
        EXPECT_EQ(layout.vertices[0].position, Vector3f(0, 0, 0)) << value;
        // Vertex 12 belongs to the second line's A, after A, B and the line feed with 4 vertices
        // each.
        EXPECT_EQ(layout.vertices[12].position, Vector3f(0, -2, 0)) << value << ": the second line is left aligned";
        EXPECT_EQ(result.bounds.GetMin(), Vector3f(0, -4, 0)) << value;
    }
}

TEST(TextMeshGenerator, RightAlignmentPlacesShortLinesAgainstTheWidest)
{
    FontTest::Objects objects;
    // "AB" is 10 wide and "A" 5.
    Layout layout(LetterFont(objects), "AB\nA");
    layout.generator.settings.alignment = 2;
    layout.Run();
    EXPECT_FLOAT_EQ(layout.vertices[0].position.x, 0.0f) << "the widest line stays";
    EXPECT_FLOAT_EQ(layout.vertices[12].position.x, 5.0f) << "a line of 5 under one of 10 starts at e + 5";

    Layout centred(LetterFont(objects), "AB\nA");
    centred.generator.settings.alignment = 1;
    centred.Run();
    EXPECT_FLOAT_EQ(centred.vertices[12].position.x, 2.5f);
}

TEST(TextMeshGenerator, ATrailingLineFeedDoesNotCountALine)
{
    FontTest::Objects objects;
    Layout layout(LetterFont(objects), "AB\n");
    // The lower row lifts the block by its full height. Had the line feed opened a second line,
    // the top would be at 4 instead of 2.
    layout.generator.settings.anchor = 6;
    const TextMeshResult result = layout.Run();
    EXPECT_EQ(result.bounds.GetMin(), Vector3f(0, 0, 0)) << "one line of height 2, lower anchor";
    EXPECT_EQ(result.bounds.GetMax(), Vector3f(10, 2, 0));
    // The line feed still takes its 4 vertices, although it adds no line.
    EXPECT_EQ(result.vertexCount, 12);
}

TEST(TextMeshGenerator, TabsGoToTheNextStop)
{
    struct Case
    {
        float from;
        float expected;
    };
    // The starts 8, 0 and -4 lie exactly on a stop and must move a whole step; -1 checks that
    // rounding goes down below zero.
    const Case cases[] = {{5, 8}, {8, 12}, {0, 4}, {-1, 0}, {-4, 0}};
    TextMeshGenerator generator;
    generator.settings.tabSize = 4.0f;
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(generator.GetNextTabStop(c.from), c.expected) << c.from;
    generator.settings.tabSize = 0.0f;
    EXPECT_FLOAT_EQ(generator.GetNextTabStop(3.0f), 3.0f) << "no stops: the pen stays";
}

TEST(TextMeshGenerator, ATabMovesThePenFromTheAnchorEdge)
{
    FontTest::Objects objects;
    Layout layout(LetterFont(objects), "A\tB");
    layout.generator.settings.tabSize = 4.0f;
    layout.Run();
    EXPECT_FLOAT_EQ(layout.vertices[4].position.x, 8.0f) << "from 5 to the stop at 8";
    // B starts where the tab's own vertices lie, since those are placed at the stop and not where
    // the tab began.
    EXPECT_FLOAT_EQ(layout.vertices[8].position.x, 8.0f);
}

TEST(TextMeshGenerator, ALineWithATabMeasuresTheDistanceToTheStop)
{
    FontTest::Objects objects;
    Layout layout(LetterFont(objects), "A\tB");
    layout.generator.settings.tabSize = 4.0f;
    size_t next = 0;
    // The tab adds (8 - 5) / 1 = 3 to the pending whitespace, which B then brings in: 5 + 3 + 5.
    EXPECT_FLOAT_EQ(layout.generator.GetLineWidth(0, next), 13.0f) << "A to 5, the tab to 8, B to 13";
    // One past the text's length of 3, as no line feed ends the line.
    EXPECT_EQ(next, 4u);

    // Centred, the block is as wide as what is drawn.
    layout.generator.settings.anchor = 1;
    const TextMeshResult result = layout.Run();
    EXPECT_FLOAT_EQ(layout.vertices[0].position.x, -6.5f);
    // The left edge is -6.5 and the tab stop 8 units on, at 1.5; B is 5 wide and so ends at 6.5.
    // Vertex 9 is its corner 1, on the right.
    EXPECT_FLOAT_EQ(layout.vertices[9].position.x, 6.5f) << "B's right edge is the block's";
    EXPECT_FLOAT_EQ(result.bounds.GetMax().x, 6.5f);
}

TEST(TextMeshGenerator, PixelCorrectionSnapsVerticesAndThePenAfterGlyphsOnly)
{
    FontTest::Objects objects;
    Font* font = objects.RecordFont({'A'}, 2.4f, 1.3f);
    CharacterInfo space;
    space.index = ' ';
    space.width = 0.3f;
    font->m_CharacterRects.push_back(space);
    font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    // Two spaces tell the cases apart: if the pen also snapped after each space, 2.3 would fall
    // back to 2 twice and the second A would be drawn at 2.
    Layout layout(font, "A  A");
    layout.generator.settings.pixelCorrection = true;
    layout.Run();
    for (const TextVertex& vertex : layout.vertices)
    {
        EXPECT_FLOAT_EQ(vertex.position.x, std::floor(vertex.position.x)) << vertex.position.x;
        EXPECT_FLOAT_EQ(vertex.position.y, std::floor(vertex.position.y)) << vertex.position.y;
    }
    // The pen: 2.4 snaps to 2, the two spaces add 0.6 unsnapped, the second A starts at 2.6 and is drawn at 3.
    EXPECT_FLOAT_EQ(layout.vertices[12].position.x, 3.0f);

    Layout grid(objects.GridFont(), "AA");
    grid.generator.settings.pixelCorrection = true;
    grid.generator.settings.characterSize = 0.6f;
    grid.Run();
    // The advance is 1 x 0.6; snapping would have moved the second glyph to 1.
    EXPECT_FLOAT_EQ(grid.vertices[4].position.x, 0.6f) << "grid fonts never snap";
}

TEST(TextMeshGenerator, KerningShiftsTheGlyphAndTheRestOfTheLine)
{
    FontTest::Objects objects;
    Font* font = LetterFont(objects);
    font->m_KerningValues[{'A', 'V'}] = -1.0f;
    Layout layout(font, "AVA");
    layout.generator.settings.characterSize = 2.0f;
    layout.Run();
    // At size 2 the first A advances 10 and the kerning of -1 takes off 2.
    EXPECT_FLOAT_EQ(layout.vertices[4].position.x, 8.0f) << "10 less 2 x 1";
    // V advances another 10 from 8. If kerning moved only the glyph and not the pen, this would be
    // 20.
    EXPECT_FLOAT_EQ(layout.vertices[8].position.x, 18.0f);
}

TEST(TextMeshGenerator, TextsAreCutSoEveryVertexHasA16BitIndex)
{
    TextMeshGenerator generator;
    generator.SetText(std::string(20000, 'A'));
    EXPECT_EQ(generator.GetText().size(), static_cast<size_t>(TextMeshGenerator::kMaxLength));
    EXPECT_LE(TextMeshGenerator::kMaxLength * 4, 65536);

    FontTest::Objects objects;
    Layout layout(objects.GridFont(), std::string(20000, 'A'));
    const TextMeshResult result = layout.Run();
    EXPECT_EQ(result.vertexCount, TextMeshGenerator::kMaxLength * 4);
    // The last quad starts at 65532 - 4 = 65528, and the index pattern ends with corner 0.
    EXPECT_EQ(layout.indices.back(), TextMeshGenerator::kMaxLength * 4 - 4) << "the last quad's corner 0";
}

TEST(TextMeshGenerator, ACallersLimitCutsTheTextButNeverPastWhat16BitIndicesReach)
{
    struct Case
    {
        int32_t limit;
        size_t kept;
    };
    // The exact maximum is kept, a larger limit is lowered to it, a small one is obeyed and a
    // negative one empties the text.
    const Case cases[] = {{TextMeshGenerator::kMaxIndexedLength, 16384}, {100000, 16384}, {10, 10}, {-1, 0}};
    for (const Case& c : cases)
    {
        TextMeshGenerator generator;
        generator.SetText(std::vector<uint16_t>(20000, 'A'), c.limit);
        EXPECT_EQ(generator.GetText().size(), c.kept) << c.limit;
    }
}

TEST(TextMeshGenerator, BadUTF8GivesAnEmptyText)
{
    TextMeshGenerator generator;
    // The bytes C0 80 are an overlong form that UTF-8 forbids. The valid A before them is dropped
    // as well.
    generator.SetText(std::string("A\xC0\x80", 3));
    EXPECT_TRUE(generator.GetText().empty());
    // Two bytes become one code unit, and the generator accepts a good text after a bad one.
    generator.SetText("\xC3\xA9");
    EXPECT_EQ(generator.GetText(), std::vector<uint16_t>{0x00E9});
}
