#pragma once
// FontAtlas: the glyphs of a TrueType or OpenType face rendered by FreeType at one pixel size into one Alpha8
// atlas, with what a bitmap font needs of each: its place in the atlas, its quad relative to the pen and its
// advance, plus the face's line spacing, ascent and pair kerning at that size.
//
// Quads are measured from the top of the line (y up, so a glyph's quad lies below the pen), as the text layouts
// draw them. The atlas is 256 texels wide and a power of two high; glyphs are packed in rows in the order of their
// codes with one texel between them, so the same face, size and characters always give the same bytes. Rows are
// stored bottom-up, as textures keep them.

#include "Runtime/Math/Rect.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FontAtlasGlyph
{
    int32_t code = 0;
    Rectf uv;
    Rectf vert;
    float advance = 0.0f;
    /// The glyph's texels in the atlas: column and row of its top-left (rows counted from the top), and its size.
    int32_t atlasX = 0;
    int32_t atlasTop = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct FontAtlas
{
    int32_t width = 0;
    int32_t height = 0;
    /// width x height Alpha8 texels, bottom row first.
    std::vector<uint8_t> pixels;
    std::vector<FontAtlasGlyph> glyphs;
    float lineSpacing = 0.0f;
    float ascent = 0.0f;
    /// ((previous, next), offset in pixels) for the pairs the face kerns.
    std::vector<std::pair<std::pair<uint16_t, uint16_t>, float>> kerning;
};

/// The characters of the built-in fonts: printable ASCII and the printable Latin-1 supplement.
std::vector<int32_t> DefaultFontCharacters();

/// Renders the face. False, with the reason, when the bytes are no face FreeType opens, the size is outside
/// 1..512, or the glyphs do not fit a 256 x 4096 atlas. Characters the face lacks are left out.
bool RenderFontAtlas(const std::vector<uint8_t>& faceBytes, int32_t pixelSize, const std::vector<int32_t>& characters,
                     FontAtlas& atlas, std::string& error);
