/*
 * Checks the font asset through its public calls, from glyph lookup to the stored form. Most cases
 * take a font from the shared test objects, change fields and compare what the lookups answer or
 * log. Glyph records and per-character advances reach the lookups through AfterLoad, so tests that
 * change them call it afterwards; the start offset, case conversion, grid counts, font size and
 * line spacing are read at lookup time and take effect at once. The last part writes fonts to
 * bytes, reads them back and compares the fuzzer's seed files with freshly written ones.
 */
#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/Filters/Misc/FontTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "tests/FuzzSeedFiles.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    constexpr const char* kOverride = "Font size and style overrides are only supported for dynamic fonts.";

    // Compares the four fields one by one, so a failure names the wrong one; `what` tells which
    // rectangle of the test it was.
    void ExpectRect(const Rectf& rect, float x, float y, float width, float height, const char* what)
    {
        EXPECT_FLOAT_EQ(rect.x, x) << what;
        EXPECT_FLOAT_EQ(rect.y, y) << what;
        EXPECT_FLOAT_EQ(rect.width, width) << what;
        EXPECT_FLOAT_EQ(rect.height, height) << what;
    }
} // namespace

// Make runs Reset but not AfterLoad, so the start offset is in place before the tables are built.
TEST(Font, ResetMakesA16By16GridWhoseCellsCountRowsFromTheTop)
{
    FontTest::Objects objects;
    Font* font = objects.Make<Font>(Font::kClassID);
    font->m_AsciiStartOffset = 32;
    font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_TRUE(font->IsGridFont());
    EXPECT_EQ(font->m_FontCountX, 16);
    EXPECT_EQ(font->m_FontCountY, 16);
    EXPECT_EQ(font->GetCharacterIndex(65), 33);
    Rectf vert;
    Rectf uv;
    font->GetCharacterRenderInfo(65, 0, 0, vert, uv);
    // Code 65 less the offset 32 is index 33: column 33 % 16 = 1, row 33 / 16 = 2. Texture y grows
    // upwards while rows count from the top, so the cell's lower edge is 1 - 3/16 = 0.8125.
    ExpectRect(uv, 0.0625f, 0.8125f, 0.0625f, 0.0625f, "column 1, row 2");
    ExpectRect(vert, 0.0f, 0.0f, 1.0f, -1.0f, "one cell below the pen");
    EXPECT_TRUE(font->HasCharacter(65));
    // Code 288 less 32 is index 256, one past the last cell, 255.
    EXPECT_FALSE(font->HasCharacter(32 + 256)) << "the grid holds 256 cells";
}

TEST(Font, GridAdvancesComeFromPerCharacterKerningTimesTheKerning)
{
    FontTest::Objects objects;
    Font* font = objects.Make<Font>(Font::kClassID);
    // Code 65 appears twice to pin which entry counts: 0.5 * 2 = 1, where the second would give
    // 18. 'B' has no entry, so its factor is 1 and its advance is the kerning itself, 2.
    font->m_PerCharacterKerning = {{65, 0.5f}, {65, 9.0f}};
    font->m_Kerning = 2.0f;
    font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('A'), 1.0f) << "the first entry of a code wins";
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('B'), 2.0f);
    EXPECT_FLOAT_EQ(font->GetTabReferenceWidth(), 2.0f) << "a grid font measures tabs by the tab";
}

// The conversion is switched on after RecordFont has run AfterLoad, so this also pins that folding
// happens in the lookup and not in the tables. Mode 1 folds to upper case, mode 2 to lower case.
TEST(Font, CaseConversionFoldsLettersAndLosesCodesAbove127)
{
    FontTest::Objects objects;
    Font* font = objects.RecordFont({'A', 'B'}, 5.0f);
    font->m_ConvertCase = 1;
    EXPECT_EQ(font->GetCharacterIndex('a'), font->GetCharacterIndex('A'));
    EXPECT_TRUE(font->HasCharacter('a'));
    // A code the conversion cannot map gets a negative index, which matches no glyph and so reads
    // as a missing character.
    EXPECT_LT(font->GetCharacterIndex(0x00E9), 0);
    EXPECT_FALSE(font->HasCharacter(0x00E9));
    font->m_ConvertCase = 2;
    EXPECT_EQ(font->GetCharacterIndex('A'), 'a');
}

// The index is the code less the start offset in 32-bit wrap-around. 65 + 2147483648 does not fit,
// so it wraps to the lowest int plus 65, a negative index that must find nothing under any case
// conversion instead of reaching outside the tables.
TEST(Font, AnExtremeStartOffsetWrapsTheIndexAndFindsNothing)
{
    FontTest::Objects objects;
    Font* font = objects.RecordFont({'A', 'B'}, 5.0f);
    font->m_AsciiStartOffset = std::numeric_limits<int32_t>::min();
    for (int32_t convertCase : {0, 1, 2})
    {
        SCOPED_TRACE(convertCase);
        font->m_ConvertCase = convertCase;
        // Mode 2 lowers 'A' to 'a' before the offset is taken off, so the expected index is 32
        // higher than in the other two modes.
        const int32_t code = convertCase == 2 ? 'a' : 'A';
        EXPECT_EQ(font->GetCharacterIndex('A'), std::numeric_limits<int32_t>::min() + code);
        EXPECT_FALSE(font->HasCharacter('A'));
        EXPECT_FLOAT_EQ(font->GetCharacterWidth('A'), 0.0f);
    }
}

// Codes below 256 go into a table with one slot each, so a later record overwrites an earlier one.
// Higher codes go into a list whose first match answers. Asset data with duplicates depends on
// both orders.
TEST(Font, DuplicateRecordsBelow256TakeTheLaterAndAboveTheEarlier)
{
    FontTest::Objects objects;
    Font* font = objects.Make<Font>(Font::kClassID);
    font->SetGridFont(false);
    auto record = [](int32_t index, float width)
    {
        CharacterInfo info;
        info.index = index;
        info.width = width;
        return info;
    };
    font->m_CharacterRects = {record(65, 1.0f), record(65, 2.0f), record(300, 3.0f), record(300, 4.0f)};
    font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(65), 2.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(300), 3.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(66), 0.0f) << "a missing character has no advance";
}

TEST(Font, ARecordWithoutIndexTakesItsPosition)
{
    FontTest::Objects objects;
    // Codes 0 to 4 fill positions 0 to 4, so the unnamed record lands at position 5 and cannot
    // clash with another glyph.
    Font* font = objects.RecordFont({0, 1, 2, 3, 4}, 1.0f);
    CharacterInfo unnamed;
    unnamed.index = -1;
    unnamed.width = 7.0f;
    font->m_CharacterRects.push_back(unnamed);
    // RecordFont has already built the tables once. This second pass picks up the added record and
    // writes the position into the stored record as well, which the next check reads.
    font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_EQ(font->m_CharacterRects[5].index, 5);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(5), 7.0f);
}

TEST(Font, LineSpacingScalesWithTheRequestedSizeOnlyWhenTheFontHasOne)
{
    struct Case
    {
        int32_t fontSize;
        int32_t requested;
        float expected;
    };
    // With a font size of 16 and 20 asked for, the spacing is 10 * 20 / 16 = 12.5. A zero on
    // either side leaves the stored 10 unscaled, which also keeps a font size of 0 from being a
    // divisor.
    const Case cases[] = {{16, 20, 12.5f}, {0, 20, 10.0f}, {16, 0, 10.0f}};
    FontTest::Objects objects;
    Font* font = objects.GridFont();
    font->m_LineSpacing = 10.0f;
    for (const Case& c : cases)
    {
        font->m_FontSize = c.fontSize;
        EXPECT_FLOAT_EQ(font->GetLineSpacing(c.requested), c.expected) << c.fontSize << " asked for " << c.requested;
    }
}

TEST(Font, PairKerningMatchesByTheLowBytesOfBothCharacters)
{
    FontTest::Objects objects;
    Font* font = objects.RecordFont({'A', 'V'}, 5.0f);
    font->m_KerningValues[{'A', 'V'}] = -1.5f;
    float offset = 0.0f;
    ASSERT_TRUE(font->GetPairKerning('A', 'V', offset));
    EXPECT_FLOAT_EQ(offset, -1.5f);
    // Cleared so that the value left by the first lookup cannot satisfy the second check.
    offset = 0.0f;
    EXPECT_TRUE(font->GetPairKerning(0x0141, 0x0256, offset)) << "0x41 and 0x56 are the low bytes of A and V";
    EXPECT_FLOAT_EQ(offset, -1.5f);
    // The order of the pair counts: an entry for A then V says nothing about V then A.
    EXPECT_FALSE(font->GetPairKerning('V', 'A', offset));
}

TEST(Font, SizeOverridesOnABitmapFontAreLoggedAndIgnored)
{
    FontTest::Objects objects;
    Font* font = objects.RecordFont({'A'}, 5.0f);
    font->m_FontSize = 16;
    ScopedLogRecorder log;
    EXPECT_TRUE(font->HasCharacter('A', 16, 0)) << "the font's own size is no override";
    EXPECT_EQ(log.Count(kOverride), 0);
    EXPECT_TRUE(font->HasCharacter('A', 12, 0)) << "answered as for size 0";
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('A', 0, 1), 5.0f);
    // The two requests that differ from the font, size 12 and style 1, log once each; size 16
    // matches the font's own and size 0 asks for nothing.
    EXPECT_EQ(log.Count(kOverride), 2);
}

// The scale is 1 over the whole texels in a cell's width: 64 / 16 = 4 gives 0.25 and 128 / 16 = 8
// gives 0.125. Integer division makes 8 / 16 zero texels, and that case, like zero columns, falls
// back to 1.
TEST(Font, GridCellScaleIsOneTexelOfACell)
{
    struct Case
    {
        int32_t textureWidth;
        int32_t columns;
        float expected;
    };
    // A texture narrower than the grid has cells of no texel at all: no scale.
    const Case cases[] = {{64, 16, 0.25f}, {128, 16, 0.125f}, {8, 16, 1.0f}, {64, 0, 1.0f}};
    FontTest::Objects objects;
    // Made before the font because the owner destroys in reverse order, so the font goes before
    // the texture it refers to.
    Texture2D* texture = objects.Make<Texture2D>(Texture2D::kClassID);
    Font* font = objects.GridFont();
    font->SetTexture(texture);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(texture->InitTexture(c.textureWidth, 4, TexFormat::Alpha8, 0, 1));
        font->m_FontCountX = c.columns;
        EXPECT_FLOAT_EQ(font->GetGridCellScale(), c.expected) << c.textureWidth << " texels, " << c.columns;
    }
}

TEST(Font, AGridFontWithoutTextureSaysSoAndScalesByOne)
{
    FontTest::Objects objects;
    Font* font = objects.GridFont();
    ScopedLogRecorder log;
    EXPECT_FLOAT_EQ(font->GetGridCellScale(), 1.0f);
    ASSERT_EQ(log.Count("Unable to find texture for font"), 1);
    EXPECT_EQ(log.Entries()[0].instanceID, font->GetInstanceID());
    EXPECT_TRUE(log.Entries()[0].file.ends_with("Runtime/Filters/Misc/Font")) << log.Entries()[0].file;
}

// The player teaches fonts where a material keeps its texture: a grid font without a texture of its own measures
// the main texture of its material, and a material without one still leaves it without.
TEST(Font, AGridFontWithoutTextureMeasuresItsMaterialsMainTexture)
{
    InstallPlayerServices();
    FontTest::Objects objects;
    Texture2D* texture = objects.Make<Texture2D>(Texture2D::kClassID);
    ASSERT_TRUE(texture->InitTexture(128, 4, TexFormat::Alpha8, 0, 1));
    // Not made through the owner, so the test destroys it itself at the end.
    Material* material = Material::CreateEmpty(0);
    Font* font = objects.GridFont();
    font->SetMaterial(material);
    {
        ScopedLogRecorder log;
        EXPECT_FLOAT_EQ(font->GetGridCellScale(), 1.0f) << "the material has no main texture yet";
        EXPECT_EQ(log.Count("Unable to find texture for font"), 1);
    }
    // The slot a material's shader declares and a loaded material saves.
    material->GetWritableSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = texture;
    // A fresh recorder, so the message logged before the texture was set does not count here.
    ScopedLogRecorder log;
    EXPECT_FLOAT_EQ(font->GetGridCellScale(), 0.125f) << "a cell of the 128-texel texture is 8 texels wide";
    EXPECT_EQ(log.Count("Unable to find texture for font"), 0);
    DestroyObjectImmediate(material);
}

// The counts change after AfterLoad and still take effect, since the grid check reads the fields
// on every lookup.
TEST(Font, AGridWithoutColumnsOrRowsHasNoCharacters)
{
    FontTest::Objects objects;
    for (const auto& [columns, rows] : {std::pair{0, 16}, std::pair{16, 0}, std::pair{-3, -3}})
    {
        Font* font = objects.GridFont();
        font->m_FontCountX = columns;
        font->m_FontCountY = rows;
        // Both rectangles start out non-zero, which shows that a missing character overwrites the
        // caller's values with zeros.
        Rectf vert(1, 1, 1, 1);
        Rectf uv(1, 1, 1, 1);
        font->GetCharacterRenderInfo('A', 0, 0, vert, uv);
        EXPECT_FALSE(font->HasCharacter('A')) << columns << " x " << rows;
        EXPECT_FLOAT_EQ(font->GetCharacterWidth('A'), 0.0f) << columns << " x " << rows;
        ExpectRect(vert, 0, 0, 0, 0, "no quad");
        ExpectRect(uv, 0, 0, 0, 0, "no texture rectangle");
    }
}

TEST(Font, NamesBelongToDynamicFontsOnly)
{
    FontTest::Objects objects;
    Font* font = objects.GridFont();
    ScopedLogRecorder log;
    font->SetFontNames({"Sans"});
    EXPECT_EQ(log.Count("Font.names can only be set for dynamic fonts."), 1);
    EXPECT_TRUE(font->GetFontNames().empty());
}

// The font starts with a glyph record and a texture of its own, so the test shows that turning it
// dynamic takes the glyph away and reinitialises that same texture object at the default dynamic
// width of 256.
TEST(Font, ADynamicFontSaysItIsUnsupportedAndRendersNothing)
{
    FontTest::Objects objects;
    Font* font = objects.RecordFont({'A'}, 5.0f);
    Texture2D* texture = objects.Make<Texture2D>(Texture2D::kClassID);
    font->SetTexture(texture);
    font->m_ConvertCase = Font::kDynamicFont;
    ScopedLogRecorder log;
    font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_EQ(log.Count("Dynamic Font Rendering is not supported on this platform!"), 1);
    EXPECT_EQ(log.Count("Font does not contain font names!"), 1);
    // A dynamic font that stores no names is given this one, after the message counted above.
    EXPECT_EQ(font->GetFontNames(), std::vector<std::string>{"Arial"});
    EXPECT_FALSE(font->HasCharacter('A'));
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('A', 12, 1), 0.0f);
    EXPECT_EQ(log.Count(kOverride), 0) << "a dynamic font takes sizes";
    EXPECT_EQ(texture->GetDataWidth(), 256) << "its texture is the empty dynamic texture";
    EXPECT_EQ(texture->GetTextureFormat(), TexFormat::Alpha8);
}

TEST(Font, StoredFormRoundTripsWithTheSizeAsAFloat)
{
    FontTest::Objects objects;
    Font* source = objects.RecordFont({'A', 300}, 5.0f);
    source->m_FontSize = 24;
    source->m_LineSpacing = 27.0f;
    // Set after AfterLoad, which does not matter here: the source is only written, and the copy
    // applies the offset in its own lookups.
    source->m_AsciiStartOffset = 3;
    source->m_KerningValues[{'A', 'A'}] = 0.25f;
    source->m_PerCharacterKerning = {{66, 1.5f}};

    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    ASSERT_EQ(tree.m_Version, 3);
    const TypeTree* size = FindTypeTreeNode(tree, "m_FontSize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->m_Type, "float");
    const TypeTree* rects = FindTypeTreeNode(tree, "m_CharacterRects");
    ASSERT_NE(rects, nullptr);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    Font* copy = objects.Make<Font>(Font::kClassID);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    copy->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_EQ(copy->m_FontSize, 24);
    EXPECT_FLOAT_EQ(copy->m_LineSpacing, 27.0f);
    EXPECT_EQ(copy->m_AsciiStartOffset, 3);
    EXPECT_FALSE(copy->IsGridFont());
    // The copy carries the start offset 3, so code 68 finds record 65 and code 303 finds record
    // 300.
    EXPECT_FLOAT_EQ(copy->GetCharacterWidth('A' + 3), 5.0f);
    EXPECT_FLOAT_EQ(copy->GetCharacterWidth(303), 5.0f);
    float offset = 0.0f;
    EXPECT_TRUE(copy->GetPairKerning('A', 'A', offset));
    EXPECT_FLOAT_EQ(offset, 0.25f);
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteObjectToMemory(*copy, again, 0));
    // Writing the copy again must give the same bytes, which catches a field that is lost or
    // altered in reading even when no check above looks at it.
    EXPECT_EQ(again, bytes);
}

// 3e9 lies above the largest int, 2147483647, and NaN has no integer value; converting either
// directly would be undefined behaviour.
TEST(Font, AStoredSizeNoIntCanHoldReadsAsZero)
{
    EXPECT_EQ(FloatToFontSize(16.0f), 16);
    EXPECT_EQ(FloatToFontSize(3e9f), 0);
    EXPECT_EQ(FloatToFontSize(std::numeric_limits<float>::quiet_NaN()), 0);
}

namespace
{
    /// The stored bytes of the fuzzer's seeds: a grid font with per-character advances and a font of glyph records
    /// with a kerning pair.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> FuzzSeeds(FontTest::Objects& objects)
    {
        // Needs no AfterLoad: the bytes hold serialized fields, not the derived tables.
        Font* grid = objects.Make<Font>(Font::kClassID);
        grid->m_AsciiStartOffset = 32;
        grid->m_PerCharacterKerning = {{65, 0.5f}, {87, 1.25f}};
        // Code 300 lies above 255, so the seed also reaches the list of extra characters, not just
        // the 256-slot table.
        Font* records = objects.RecordFont({'A', 'V', 'W', 300}, 6.0f);
        records->m_FontSize = 16;
        records->m_KerningValues[{'A', 'V'}] = -1.0f;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {{"grid.bin", {}}, {"records.bin", {}}};
        // The results are not checked here; the test that uses the seeds fails on empty bytes.
        WriteObjectToMemory(*grid, seeds[0].second, 0);
        WriteObjectToMemory(*records, seeds[1].second, 0);
        return seeds;
    }
} // namespace

TEST(Font, TheFuzzersSeedsAreTheFontsStoredForm)
{
    // FENRA_WRITE_FUZZ_SEEDS writes them anew.
    FontTest::Objects objects;
    const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Filters/Misc/FuzzCorpus/Font";
    for (const auto& [name, bytes] : FuzzSeeds(objects))
    {
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(CommittedFuzzSeed(folder, name, bytes), bytes)
            << "FuzzCorpus/Font/" << name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
    }
}
