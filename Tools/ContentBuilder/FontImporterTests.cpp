/*
 * Checks font importing at two levels: the rendered atlas against FreeType itself, and the built
 * resource file against what the loaded font and texture report. The atlas tests call
 * RenderFontAtlas directly and compare texels or the reason for a refusal. The importer tests
 * write a small project into temporary folders, run the data build on it, and then load the
 * result, compare its bytes or search its messages. Tests that need a real face read it from one
 * fixed system path, so that font must be installed.
 */
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/FontAtlas.h"
#include "tests/TemporaryFolder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    constexpr const char* kSystemFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Copies by iterator range, which keeps the zero bytes of a binary font; building the string
    // from a plain char pointer would stop at the first one.
    std::string FaceBytes()
    {
        const std::vector<uint8_t> bytes = ContentTest::ReadBytes(kSystemFace);
        return std::string(bytes.begin(), bytes.end());
    }

    const char* const kFontSource = R"(objects:
  - class: Font
    id: 1
    m_Name: "Sans"
    m_FontSize: 20
    m_Texture: 2
    import: Fonts/Sans.ttf
  - class: Texture2D
    id: 2
    m_Name: "Sans"
)";

    /// A project of one empty scene, and built-in resources of one font (`face` its file).
    struct FontProject
    {
        // The build reads the project from sources and the font from builtin, and writes its
        // result to data.
        TemporaryFolder sources;
        TemporaryFolder builtin;
        TemporaryFolder data;

        // The default argument is evaluated at each call that omits it, so a test passing its own
        // bytes does not read the system face.
        explicit FontProject(const std::string& face = FaceBytes())
        {
            ObjectTest::StartClassRegistry();
            ContentTest::WriteTree(
                sources, {{"ProjectSettings.yaml",
                           "objects:\n  - class: BuildSettings\n    id: 1\n    levels: [\"Scenes/Main.yaml\"]\n"},
                          {"Scenes/Main.yaml", "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Empty\"\n"}});
            ContentTest::WriteTree(builtin, {{"BuiltinResources.yaml", kFontSource}, {"Fonts/Sans.ttf", face}});
        }

        bool Build(std::string& messages) { return ContentTest::BuildData(sources, data, messages, builtin.Path()); }
    };

    /// What FreeType itself renders for one character: rows top-down.
    struct FreeTypeGlyph
    {
        int32_t width = 0;
        int32_t rows = 0;
        std::vector<uint8_t> texels;
    };

    // Renders one character without going through RenderFontAtlas, as a reference to compare with.
    // A failure gives a glyph of zero width and rows, which the caller has to rule out.
    FreeTypeGlyph RenderWithFreeType(const std::vector<uint8_t>& face, int32_t size, int32_t code)
    {
        FreeTypeGlyph glyph;
        FT_Library library = nullptr;
        FT_Face ftFace = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return glyph;
        // The steps depend on each other, so the chain stops at the first failure. A width of 0
        // makes FreeType use the height for both directions. The face reads from the caller's
        // buffer without copying it, so the buffer must outlive the face.
        if (FT_New_Memory_Face(library, face.data(), static_cast<FT_Long>(face.size()), 0, &ftFace) == 0 &&
            FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(size)) == 0 &&
            FT_Load_Char(ftFace, static_cast<FT_ULong>(code), FT_LOAD_RENDER) == 0)
        {
            const FT_Bitmap& bitmap = ftFace->glyph->bitmap;
            glyph.width = static_cast<int32_t>(bitmap.width);
            glyph.rows = static_cast<int32_t>(bitmap.rows);
            // Rows start pitch bytes apart, which can be more than the width, so width bytes are
            // taken from the start of each row and the padding is left out.
            for (unsigned row = 0; row < bitmap.rows; ++row)
                glyph.texels.insert(glyph.texels.end(), bitmap.buffer + row * bitmap.pitch,
                                    bitmap.buffer + row * bitmap.pitch + bitmap.width);
        }
        // The face is still null if opening it failed. It is released before the library it
        // belongs to.
        if (ftFace != nullptr)
            FT_Done_Face(ftFace);
        FT_Done_FreeType(library);
        return glyph;
    }
} // namespace

TEST(FontAtlas, EveryGlyphHoldsExactlyWhatFreeTypeRendered)
{
    const std::vector<uint8_t> face = ContentTest::ReadBytes(kSystemFace);
    ASSERT_FALSE(face.empty()) << "the DejaVu face of fonts-dejavu-core";
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(RenderFontAtlas(face, 16, DefaultFontCharacters(), atlas, error)) << error;
    EXPECT_EQ(atlas.width, 256);
    EXPECT_EQ(atlas.pixels.size(), static_cast<size_t>(atlas.width) * atlas.height);
    // The three codes cover a plain capital, a letter that reaches below the baseline and an
    // accented letter from outside ASCII.
    for (const int32_t code : {int32_t('A'), int32_t('g'), int32_t(0x00E9)})
    {
        const FreeTypeGlyph expected = RenderWithFreeType(face, 16, code);
        const auto found = std::find_if(atlas.glyphs.begin(), atlas.glyphs.end(),
                                        [code](const FontAtlasGlyph& glyph) { return glyph.code == code; });
        ASSERT_NE(found, atlas.glyphs.end()) << code;
        ASSERT_EQ(found->width, expected.width) << code;
        ASSERT_EQ(found->height, expected.rows) << code;
        // Without this check a failed reference render, with no rows, would let the loop below
        // pass without comparing a texel.
        ASSERT_GT(expected.rows, 0) << code;
        for (int32_t row = 0; row < expected.rows; ++row)
        {
            // Turns a row counted from the top into a stored row counted from the bottom. In an
            // atlas 128 high, a glyph with atlasTop 10 has its first row at 128 - 1 - 10 = 117 and
            // its second at 116.
            const int32_t stored = atlas.height - 1 - (found->atlasTop + row);
            const uint8_t* atlasRow = atlas.pixels.data() + static_cast<size_t>(stored) * atlas.width + found->atlasX;
            const std::vector<uint8_t> got(atlasRow, atlasRow + expected.width);
            const std::vector<uint8_t> want(expected.texels.begin() + row * expected.width,
                                            expected.texels.begin() + (row + 1) * expected.width);
            ASSERT_EQ(got, want) << code << ", row " << row;
        }
        // The texture rectangle covers exactly those texels (rows bottom-up).
        EXPECT_FLOAT_EQ(found->uv.x * atlas.width, static_cast<float>(found->atlasX)) << code;
        // The upper edge is one more than the index of the top stored row: with height 128 and
        // atlasTop 10 it is 118, while the row itself is 117.
        EXPECT_FLOAT_EQ((found->uv.y + found->uv.height) * atlas.height,
                        static_cast<float>(atlas.height - found->atlasTop))
            << code;
        // The quad starts at its top edge and extends downwards with y up, so a glyph of 12 rows
        // has a height of -12.
        EXPECT_FLOAT_EQ(found->vert.height, -static_cast<float>(expected.rows)) << code;
    }
}

TEST(FontAtlas, BadFacesAndSizesAreRefusedWithTheReason)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t size;
        const char* reason;
    };
    const std::vector<uint8_t> face = ContentTest::ReadBytes(kSystemFace);
    // The size cases use the intact face, so the size alone can cause the refusal, and 0 and 513
    // lie just outside the accepted range. The cut-off case needs a face of at least 512 bytes.
    const Case cases[] = {
        {{}, 16, "not a font face"},
        {{0, 1, 0, 0, 0, 9, 0, 0}, 16, "not a font face"},
        {std::vector<uint8_t>(face.begin(), face.begin() + 512), 16, "not a font face"},
        {face, 0, "between 1 and 512"},
        {face, 513, "between 1 and 512"},
    };
    for (const Case& c : cases)
    {
        FontAtlas atlas;
        std::string error;
        EXPECT_FALSE(RenderFontAtlas(c.bytes, c.size, DefaultFontCharacters(), atlas, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(FontImporter, AFontSourceBuildsTheFontAndItsAtlasTexture)
{
    FontProject project;
    std::string messages;
    ASSERT_TRUE(project.Build(messages)) << messages;

    ContentTest::LoadedObjectFile file(project.data / "fenra default resources");
    ASSERT_TRUE(file.IsOpen());
    Font* font = file.FindFirst<Font>();
    ASSERT_NE(font, nullptr);
    // The hook is run by hand here, before the font is asked about its characters.
    font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_EQ(font->m_FontSize, 20);
    EXPECT_GT(font->GetLineSpacing(), 20.0f);
    EXPECT_TRUE(font->HasCharacter('A'));
    EXPECT_TRUE(font->HasCharacter(0x00E9));
    EXPECT_FALSE(font->HasCharacter(0x0416)) << "outside the imported characters";
    // Holds for a proportional face; equal widths would suggest that the glyphs' own advances were
    // lost.
    EXPECT_GT(font->GetCharacterWidth('W'), font->GetCharacterWidth('i'));
    auto* texture = dynamic_cast<Texture2D*>(font->GetTexture());
    ASSERT_NE(texture, nullptr) << "m_Texture names the atlas";
    EXPECT_EQ(texture->GetTextureFormat(), TexFormat::Alpha8);
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(std::string(texture->GetName()), "Sans");

    // A's quad samples texels the atlas has ink in.
    Rectf vert;
    Rectf uv;
    font->GetCharacterRenderInfo('A', 0, 0, vert, uv);
    // Samples the middle column, a quarter of the way up the glyph. Fractions times the texture
    // size give texel indices, and y needs no flip because both uv and the stored rows count from
    // the bottom.
    const int x = static_cast<int>((uv.x + uv.width / 2) * texture->GetDataWidth());
    const int y = static_cast<int>((uv.y + uv.height / 4) * texture->GetDataHeight());
    EXPECT_GT(texture->GetRawImageData()[y * texture->GetDataWidth() + x], 0) << "ink near A's feet";
}

TEST(FontImporter, RebuildingGivesTheSameBytes)
{
    std::vector<uint8_t> built[2];
    // Each pass builds a new project in its own temporary folders, so a folder path that leaked
    // into the output would show up as a difference.
    for (std::vector<uint8_t>& bytes : built)
    {
        FontProject project;
        std::string messages;
        ASSERT_TRUE(project.Build(messages)) << messages;
        bytes = ContentTest::ReadBytes(project.data / "fenra default resources");
    }
    // Two empty reads would compare equal, so an empty first result is ruled out.
    ASSERT_FALSE(built[0].empty());
    EXPECT_EQ(built[0], built[1]);
}

// Follows a refusal from RenderFontAtlas through ImportFont's request.Error to the build messages,
// which must give both the reason and the line of the import entry.
TEST(FontImporter, AFileThatIsNoFaceFailsTheBuildAtItsSourceLine)
{
    FontProject project("not a font");
    std::string messages;
    EXPECT_FALSE(project.Build(messages));
    EXPECT_NE(messages.find("BuiltinResources.yaml:7"), std::string::npos) << messages;
    EXPECT_NE(messages.find("not a font face"), std::string::npos) << messages;
}
