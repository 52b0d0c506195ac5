/*
 * Looks up glyph rectangles, widths and kerning for a font laid out either as a grid of equal
 * cells or as a list of characters. AfterLoad turns the loaded kerning and rectangles into lookup
 * tables, which the queries depend on. The character queries first settle size and style, then map
 * the character through case conversion and start offset to an index, and finally read the grid or
 * the tables. Dynamic fonts have their glyph list cleared instead of filled. Two hooks set from
 * outside supply a material's texture and refresh text meshes.
 */
#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_CLASS(Font)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Font)

namespace
{
    constexpr const char* kOverrideMessage = "Font size and style overrides are only supported for dynamic fonts.";
    constexpr const char* kNoDynamicFonts = "Dynamic Font Rendering is not supported on this platform!";

    // Both hooks are null until their setters run, and may be set back to null, so each use checks
    // first.
    FontMaterialTextureLookup s_MaterialTexture = nullptr;
    void (*s_RefreshAllTextMeshes)() = nullptr;
    int32_t s_FontFrameCounter = 0;

    // Orders by index, then size, then style. Inserting and searching m_ExtraCharacters must both
    // use this order, or the binary search misses entries. Indices compare as unsigned, so
    // negative ones sort after all the others.
    bool ExtraLess(const CharacterInfo& a, const CharacterInfo& b)
    {
        const uint32_t aIndex = static_cast<uint32_t>(a.index);
        const uint32_t bIndex = static_cast<uint32_t>(b.index);
        if (aIndex != bIndex)
            return aIndex < bIndex;
        if (a.size != b.size)
            return a.size < b.size;
        return a.style < b.style;
    }
} // namespace

void SetFontMaterialTextureLookup(FontMaterialTextureLookup lookup)
{
    s_MaterialTexture = lookup;
}

void SetRefreshAllTextMeshes(void (*refresh)())
{
    s_RefreshAllTextMeshes = refresh;
}

void IncrementFontFrameCounter()
{
    ++s_FontFrameCounter;
}

int32_t GetFontFrameCounter()
{
    return s_FontFrameCounter;
}

int32_t FloatToFontSize(float size)
{
    // Written as a negated range test so that NaN fails it too. The upper bound is exclusive
    // because 2147483648 does not fit an int32_t, and casting a value out of range is undefined.
    // In range, the cast truncates: 12.9 gives 12.
    if (!(size >= -2147483648.0f && size < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(size);
}

Font::Font(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

void Font::Reset()
{
    Super::Reset();
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_ConvertCase = 0;
}

void Font::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Emptied first, so loading the same font again does not mix old entries with new ones.
    m_KerningLookup.clear();
    for (const auto& [code, advance] : m_PerCharacterKerning)
    {
        // Wrapping arithmetic: a code from a file may be anything.
        const int32_t index =
            static_cast<int32_t>(static_cast<uint32_t>(code) - static_cast<uint32_t>(m_AsciiStartOffset));
        auto position =
            std::lower_bound(m_KerningLookup.begin(), m_KerningLookup.end(), index,
                             [](const std::pair<int32_t, float>& entry, int32_t key) { return entry.first < key; });
        // Keeps the list sorted for the binary search in GetCharacterWidth, and on a repeated
        // index the first advance stays. The key has the start offset already taken off, as in
        // GetCharacterIndex: with an offset of 32, code 65 is stored under 33.
        if (position == m_KerningLookup.end() || position->first != index)
            m_KerningLookup.insert(position, {index, advance});
    }
    RebuildCharacterTables();

    // Comes after the tables are rebuilt, so refreshed text meshes read the new glyphs. A mode
    // with its lowest bit set skips the refresh.
    if ((static_cast<int32_t>(mode) & 1) == 0 && s_RefreshAllTextMeshes != nullptr)
        s_RefreshAllTextMeshes();

    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            FENRA_ERROR_OBJECT("Font does not contain font names!", GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        FENRA_ERROR_OBJECT(kNoDynamicFonts, GetInstanceID());
        ResetDynamicTexture();
    }
}

void Font::RebuildCharacterTables()
{
    m_AsciiCharacters.fill(CharacterInfo());
    m_ExtraCharacters.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // An index of -1 stands for the entry's place in the list, so the third entry becomes 2.
        // info is a reference, so the number is written back to m_CharacterRects and not just to
        // the tables.
        if (info.index == -1)
            info.index = static_cast<int32_t>(i);
        AddCharacterInfo(info);
    }
}

void Font::AddCharacterInfo(const CharacterInfo& info)
{
    // The unsigned cast sends negative indices to the sorted list along with those from 256 up.
    // Duplicates differ by table: here the last entry wins, in the sorted list the first one
    // stays.
    if (static_cast<uint32_t>(info.index) < 256 && info.size == 0 && info.style == 0)
    {
        m_AsciiCharacters[static_cast<size_t>(info.index)] = info;
        return;
    }
    auto position = std::lower_bound(m_ExtraCharacters.begin(), m_ExtraCharacters.end(), info, ExtraLess);
    if (position == m_ExtraCharacters.end() || ExtraLess(info, *position))
        m_ExtraCharacters.insert(position, info);
}

int32_t Font::GetCharacterIndex(int32_t character) const
{
    // Mode 1 turns ASCII lower case into upper case and mode 2 does the reverse, both before the
    // start offset is taken off. In mode 1 with an offset of 32, 'b' (98) becomes 66 and then
    // index 34.
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        int32_t low = static_cast<int8_t>(character & 0xFF);
        if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            low -= 'a' - 'A';
        else if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            low += 'a' - 'A';
        return OffsetIndex(low);
    }
    return OffsetIndex(character);
}

int32_t Font::OffsetIndex(int32_t code) const
{
    // A loaded file may hold any start offset: the difference wraps instead of overflowing, and an index that
    // wrapped matches no character.
    return static_cast<int32_t>(static_cast<uint32_t>(code) - static_cast<uint32_t>(m_AsciiStartOffset));
}

// Size 0 stands for the font's own size, the form the direct table is keyed by. With m_FontSize
// 16, a request for 16 becomes 0 silently; on a font that is not dynamic, 20 logs an error and
// falls back to size 0 and style 0. It must run before FindCharacter, or the default size given as
// a number would miss the direct table.
void Font::ResolveSizeAndStyle(int32_t& size, int32_t& style) const
{
    if (size == m_FontSize)
        size = 0;
    if (IsDynamic() || (size == 0 && style == 0))
        return;
    FENRA_ERROR_OBJECT(kOverrideMessage, GetInstanceID());
    size = 0;
    style = 0;
}

const CharacterInfo* Font::FindCharacter(int32_t index, int32_t size, int32_t style) const
{
    if (static_cast<uint32_t>(index) < 256 && size == 0 && style == 0)
    {
        const CharacterInfo& info = m_AsciiCharacters[static_cast<size_t>(index)];
        // A width of zero marks a slot as unused, so a zero-width entry in this table counts as
        // missing. The sorted list below makes no such test.
        return info.width != 0.0f ? &info : nullptr;
    }
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    auto position = std::lower_bound(m_ExtraCharacters.begin(), m_ExtraCharacters.end(), key, ExtraLess);
    if (position == m_ExtraCharacters.end() || ExtraLess(key, *position))
        return nullptr;
    // Points into the vector, so it is valid only until the tables are next changed.
    return &*position;
}

bool Font::HasCharacter(int32_t character, int32_t size, int32_t style) const
{
    // This engine renders no glyphs at run time, so a dynamic font holds none, grid or not.
    if (IsDynamic())
        return false;
    ResolveSizeAndStyle(size, style);
    const int32_t index = GetCharacterIndex(character);
    if (m_GridFont)
    {
        if (!HasGrid())
            return false;
        // Multiplied in 64 bits: a grid of 65536 by 65536 would wrap to 0 cells in 32. A negative
        // index becomes a huge unsigned number, so -1 falls outside a 16 by 16 grid.
        const uint64_t cells = static_cast<uint64_t>(m_FontCountX) * static_cast<uint64_t>(m_FontCountY);
        return static_cast<uint32_t>(index) < cells;
    }
    return FindCharacter(index, size, style) != nullptr;
}

void Font::GetCharacterRenderInfo(int32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv) const
{
    ResolveSizeAndStyle(size, style);
    const int32_t index = GetCharacterIndex(character);
    // Cleared up front, so a missing character or an unusable grid gives empty rectangles, not the
    // caller's old values.
    vert = Rectf();
    uv = Rectf();
    if (m_GridFont)
    {
        if (!HasGrid())
            return;
        const int32_t column = index % m_FontCountX;
        const int32_t row = index / m_FontCountX;
        const float countX = static_cast<float>(m_FontCountX);
        const float countY = static_cast<float>(m_FontCountY);
        vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        // Row 0 is the top of the texture while v grows upwards, and the rectangle starts at the
        // cell's lower edge, hence row + 1. In a 16 by 16 grid, index 33 is column 1, row 2,
        // giving u = 0.0625 and v = 1 - 3 / 16 = 0.8125.
        uv = Rectf(static_cast<float>(column) / countX, 1.0f - static_cast<float>(row + 1) / countY, 1.0f / countX,
                   1.0f / countY);
        return;
    }
    if (const CharacterInfo* info = FindCharacter(index, size, style))
    {
        vert = info->vert;
        uv = info->uv;
    }
}

float Font::GetCharacterWidth(int32_t character, int32_t size, int32_t style) const
{
    ResolveSizeAndStyle(size, style);
    const int32_t index = GetCharacterIndex(character);
    if (m_GridFont)
    {
        if (!HasGrid())
            return 0.0f;
        // A grid cell is one unit wide, scaled by m_Kerning. A per-character entry multiplies
        // that: 0.5 with m_Kerning 1 advances by half a cell.
        auto position =
            std::lower_bound(m_KerningLookup.begin(), m_KerningLookup.end(), index,
                             [](const std::pair<int32_t, float>& entry, int32_t key) { return entry.first < key; });
        if (position != m_KerningLookup.end() && position->first == index)
            return m_Kerning * position->second;
        return m_Kerning;
    }
    const CharacterInfo* info = FindCharacter(index, size, style);
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

bool Font::GetPairKerning(uint16_t previous, uint16_t character, float& offset) const
{
    // The pair is ordered, previous character first. When it is not found, offset keeps the
    // caller's value.
    const auto found = m_KerningValues.find({previous, character});
    if (found == m_KerningValues.end())
        return false;
    offset = found->second;
    return true;
}

float Font::GetLineSpacing(int32_t size) const
{
    // Scales in proportion to the font's own size: 0.1 at size 32 with m_FontSize 16 gives 0.2. A
    // zero on either side returns the plain spacing, which also avoids dividing by zero.
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * static_cast<float>(size) / static_cast<float>(m_FontSize);
    return m_LineSpacing;
}

float Font::GetTabReferenceWidth() const
{
    // A grid font measures the tab character's own cell, other fonts a space, both at the default
    // size and style.
    return GetCharacterWidth(m_GridFont ? '\t' : ' ', 0, 0);
}

float Font::GetGridCellScale() const
{
    if (!m_GridFont)
        return 1.0f;
    Texture* texture = m_Texture.Get();
    // The font's own texture comes first; the default material is asked only when that is missing
    // and the hook is set.
    if (texture == nullptr && s_MaterialTexture != nullptr)
    {
        if (Object* material = m_DefaultMaterial.Get())
            texture = s_MaterialTexture(*material);
    }
    if (texture == nullptr)
    {
        FENRA_ERROR_OBJECT("Unable to find texture for font", GetInstanceID());
        return 1.0f;
    }
    // A grid without cells, or cells narrower than a texel, has no texel size to speak of.
    if (m_FontCountX < 1)
        return 1.0f;
    // Integer division, so leftover texels are dropped: a texture 256 wide with 16 columns has
    // cells of 16 and returns 0.0625.
    const int32_t cellWidth = texture->GetDataWidth() / m_FontCountX;
    if (cellWidth <= 0)
        return 1.0f;
    return 1.0f / static_cast<float>(cellWidth);
}

bool Font::CacheFontForText(const uint16_t*, int32_t)
{
    if (IsDynamic() && m_Texture.Get() == nullptr)
        return ResetDynamicTexture();
    return true;
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        FENRA_ERROR_OBJECT("Font.names can only be set for dynamic fonts.", GetInstanceID());
        return;
    }
    m_FontNames = names;
    FENRA_ERROR_OBJECT(kNoDynamicFonts, GetInstanceID());
    ResetDynamicTexture();
}

bool Font::ResetDynamicTexture()
{
    // Both the list and the tables are emptied before the texture is looked at, so a font without
    // a texture returns false but has still lost its glyphs.
    m_CharacterRects.clear();
    RebuildCharacterTables();
    Texture2D* texture = ObjectCast<Texture2D>(m_Texture.Get());
    if (texture == nullptr)
        return false;
    const int width = std::clamp(m_DynamicTextureWidth, 1, Texture2D::kMaxSide);
    const int height = std::clamp(m_DynamicTextureHeight, 1, Texture2D::kMaxSide);
    // A texture that already has the right size and format is kept, which avoids creating it
    // again.
    if (texture->GetDataWidth() != width || texture->GetDataHeight() != height ||
        texture->GetTextureFormat() != TexFormat::Alpha8)
    {
        if (!texture->InitTexture(width, height, TexFormat::Alpha8, 0, 1))
            return false;
        texture->Apply();
    }
    if (GetGfxDevice().IsValidTextureID(texture->GetTextureID()))
    {
        // Alpha8 takes one byte per pixel, so width times height zeros cover the texture and wipe
        // any glyphs left in one that was kept.
        const std::vector<uint8_t> zeros(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), 0, 0, 0, width, height,
                                              TexFormat::Alpha8);
    }
    // The cached text meshes hold the old glyph rectangles.
    GetLoadingServices().flushTextMeshCache();
    return true;
}

Font* LoadBuiltinFont(const std::string& name)
{
    // The cast is unchecked and relies on the lookup being made with the Font class ID.
    return static_cast<Font*>(GetBuiltinResourceManager().GetResource(Font::kClassID, name));
}

Font* GetBuiltinFont()
{
    // By instance ID, so a font destroyed meanwhile is loaded again rather than dangling.
    static PPtr<Font> s_Font;
    if (Font* font = s_Font.Get())
        return font;
    Font* font = LoadBuiltinFont("Arial.ttf");
    // A failed load stores null, so the next call tries again.
    s_Font = font;
    return font;
}
