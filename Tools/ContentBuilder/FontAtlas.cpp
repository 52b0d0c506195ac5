/*
 * Renders a set of characters from a font face in memory into one 8-bit atlas, with the metrics,
 * texture coordinates and kerning needed to draw them. FreeType renders each glyph into a slot it
 * reuses, so the texels are copied out first; the glyphs are then placed in rows, which settles
 * the atlas height, and only then copied into the pixels. The height has to be known before that
 * last step because the rows are stored bottom-up. On failure the function returns false with a
 * reason, and the atlas may be partly filled.
 */
#include "Tools/ContentBuilder/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
    constexpr int32_t kAtlasWidth = 256;
    constexpr int32_t kMaxAtlasHeight = 4096;
    // Empty texels kept around each glyph, so that filtered sampling at its edge does not pick up
    // a neighbour.
    constexpr int32_t kPadding = 1;

    struct LibraryDeleter
    {
        void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    };
    struct FaceDeleter
    {
        void operator()(FT_Face face) const { FT_Done_Face(face); }
    };

    // FreeType gives these distances in 26.6 fixed point, 64 units to a pixel: 96 becomes 1.5.
    float Pixels(FT_Pos value)
    {
        return static_cast<float>(value) / 64.0f;
    }

    struct RenderedGlyph
    {
        FontAtlasGlyph glyph;
        std::vector<uint8_t> texels;
    };
} // namespace

// Gives 191 codes: 95 from the space to the tilde and 96 from 160 to 255. The gap from 127 to 159
// holds control characters, which have nothing to draw.
std::vector<int32_t> DefaultFontCharacters()
{
    std::vector<int32_t> characters;
    for (int32_t c = 32; c <= 126; ++c)
        characters.push_back(c);
    for (int32_t c = 160; c <= 255; ++c)
        characters.push_back(c);
    return characters;
}

bool RenderFontAtlas(const std::vector<uint8_t>& faceBytes, int32_t pixelSize, const std::vector<int32_t>& characters,
                     FontAtlas& atlas, std::string& error)
{
    atlas = FontAtlas();
    if (pixelSize < 1 || pixelSize > 512)
    {
        error = "the size " + std::to_string(pixelSize) + " is not between 1 and 512 pixels";
        return false;
    }
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
    {
        error = "FreeType does not start";
        return false;
    }
    // Owned from here on, so each early return releases it. The face is declared later and
    // therefore destroyed first, as it must be: closing the library also frees its faces.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    // FreeType reads from this memory without copying it, so `faceBytes` has to stay unchanged
    // until the face is closed. Index 0 picks the first face of the file.
    if (faceBytes.empty() ||
        FT_New_Memory_Face(library.get(), faceBytes.data(), static_cast<FT_Long>(faceBytes.size()), 0, &rawFace) != 0)
    {
        error = "the file is not a font face FreeType can open";
        return false;
    }
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    // A width of 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixelSize)) != 0)
    {
        error = "the face has no size of " + std::to_string(pixelSize) + " pixels";
        return false;
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    atlas.lineSpacing = Pixels(metrics.height);
    // Rounded to a whole pixel so that the glyph offsets measured from it below stay whole too.
    atlas.ascent = std::round(Pixels(metrics.ascender));

    std::vector<int32_t> codes = characters;
    // std::unique removes only neighbouring duplicates, so the sort must come first. It also fixes
    // the order of the glyphs in the atlas.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    std::vector<RenderedGlyph> rendered;
    for (const int32_t code : codes)
    {
        const FT_UInt index = FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(code));
        // Index 0 means the face lacks the character. It is left out without an error, so the
        // atlas can hold fewer glyphs than were asked for.
        if (index == 0 || FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The copy below takes one byte per texel, which only the gray mode has. A glyph without
        // rows, such as a space, is kept for its advance.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
            continue;
        RenderedGlyph glyph;
        glyph.glyph.code = code;
        glyph.glyph.width = static_cast<int32_t>(bitmap.width);
        glyph.glyph.height = static_cast<int32_t>(bitmap.rows);
        glyph.glyph.advance = Pixels(slot->advance.x);
        // The vertical origin is the ascent line and the height is negative, so the box runs
        // downwards. With an ascent of 12, a glyph 9 rows high standing on the baseline gets y = 9
        // - 12 = -3 and height -9, ending at -12.
        glyph.glyph.vert =
            Rectf(static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top) - atlas.ascent,
                  static_cast<float>(bitmap.width), -static_cast<float>(bitmap.rows));
        glyph.texels.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
        for (unsigned row = 0; row < bitmap.rows; ++row)
        {
            // The pitch is the distance between rows in bytes and can exceed the width, so the
            // rows are copied one at a time.
            const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            std::copy(source, source + bitmap.width, glyph.texels.begin() + static_cast<ptrdiff_t>(row) * bitmap.width);
        }
        rendered.push_back(std::move(glyph));
    }

    // Rows of glyphs, left to right, in code order.
    int32_t x = kPadding;
    int32_t top = kPadding;
    int32_t rowHeight = 0;
    for (RenderedGlyph& glyph : rendered)
    {
        // Starting a new row could not help such a glyph. The widest that passes is 254 texels.
        if (glyph.glyph.width + 2 * kPadding > kAtlasWidth)
        {
            error = "a glyph is wider than the atlas";
            return false;
        }
        // A glyph 20 wide still fits at x = 235, since 235 + 20 + 1 is 256; at 236 it moves to the
        // next row, below the tallest glyph of this one.
        if (x + glyph.glyph.width + kPadding > kAtlasWidth)
        {
            x = kPadding;
            top += rowHeight + kPadding;
            rowHeight = 0;
        }
        glyph.glyph.atlasX = x;
        glyph.glyph.atlasTop = top;
        x += glyph.glyph.width + kPadding;
        rowHeight = std::max(rowHeight, glyph.glyph.height);
    }
    const int32_t used = top + rowHeight + kPadding;
    int32_t height = 1;
    // Rounds up to a power of two: 100 used rows give 128. With no glyphs at all, 2 rows are used
    // and the height is 2.
    while (height < used)
        height *= 2;
    if (height > kMaxAtlasHeight)
    {
        error = "the glyphs do not fit a " + std::to_string(kAtlasWidth) + " x " + std::to_string(kMaxAtlasHeight) +
                " atlas";
        return false;
    }

    atlas.width = kAtlasWidth;
    atlas.height = height;
    atlas.pixels.assign(static_cast<size_t>(kAtlasWidth) * height, 0);
    const float width = static_cast<float>(kAtlasWidth);
    const float fullHeight = static_cast<float>(height);
    for (RenderedGlyph& glyph : rendered)
    {
        FontAtlasGlyph& g = glyph.glyph;
        for (int32_t row = 0; row < g.height; ++row)
        {
            // Texture rows run bottom-up.
            const int32_t stored = height - 1 - (g.atlasTop + row);
            std::copy(glyph.texels.begin() + static_cast<ptrdiff_t>(row) * g.width,
                      glyph.texels.begin() + static_cast<ptrdiff_t>(row + 1) * g.width,
                      atlas.pixels.begin() + static_cast<ptrdiff_t>(stored) * kAtlasWidth + g.atlasX);
        }
        // The origin is the lower edge, matching the bottom-up rows: for height 128, atlasTop 1
        // and a glyph 9 high it is 118 / 128.
        g.uv =
            Rectf(static_cast<float>(g.atlasX) / width, static_cast<float>(height - g.atlasTop - g.height) / fullHeight,
                  static_cast<float>(g.width) / width, static_cast<float>(g.height) / fullHeight);
        atlas.glyphs.push_back(g);
    }

    // Tries each ordered pair of rendered glyphs, so the work grows with the square of their
    // number: 191 glyphs take 36481 lookups. Pairs without a horizontal offset are not stored.
    if (FT_HAS_KERNING(face.get()))
    {
        for (const RenderedGlyph& first : rendered)
        {
            const FT_UInt left = FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(first.glyph.code));
            for (const RenderedGlyph& second : rendered)
            {
                const FT_UInt right = FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(second.glyph.code));
                FT_Vector delta{};
                if (FT_Get_Kerning(face.get(), left, right, FT_KERNING_DEFAULT, &delta) == 0 && delta.x != 0)
                    atlas.kerning.push_back(
                        {{static_cast<uint16_t>(first.glyph.code), static_cast<uint16_t>(second.glyph.code)},
                         Pixels(delta.x)});
            }
        }
    }
    return true;
}
