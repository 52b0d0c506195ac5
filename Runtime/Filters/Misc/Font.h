#pragma once
// Font: a bitmap font asset. A texture holds the glyphs; each character has a texture rectangle, a quad
// rectangle relative to the pen (y up) and an advance, either from its own record or from the cell it takes in a
// uniform grid. Pair kerning and line spacing complete it. The text generators ask it for all of that.
//
// Rules:
// - Lookups read the derived tables (m_AsciiCharacters, m_ExtraCharacters, m_KerningLookup) that AfterLoad builds
//   from the serialized records; changing serialized fields needs another AfterLoad.
// - A missing character is no error: it has zero rectangles and advance 0.
// - Size and style overrides mean nothing to a bitmap font: they are logged and taken as 0.
// - Fonts rendered at run time ("dynamic", m_ConvertCase -2) are not supported: such a font says so, keeps an
//   empty texture and answers every lookup with nothing.
// - A grid needs at least one column and one row; a font with fewer has no grid characters at all.
// - Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// One glyph record.
struct CharacterInfo
{
    /// -1 in a stored record stands for its position in m_CharacterRects.
    int32_t index = -1;
    /// Texture coordinates: x, y, width, height.
    Rectf uv;
    /// The quad relative to the pen, y up: a glyph below the pen has a negative height.
    Rectf vert;
    /// The advance.
    float width = 0.0f;
    int32_t size = 0;
    int32_t style = 0;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t storedIndex = static_cast<uint32_t>(index);
        transfer.Transfer(storedIndex, "index");
        if constexpr (TransferFunction::IsReading())
            index = static_cast<int32_t>(storedIndex);
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
    }
};

/// Orders kerning pairs the way lookups match them: by the low byte of the first character, then of the second,
/// each taken as a signed byte. Pairs whose low bytes agree are the same pair.
struct KerningPairLess
{
    bool operator()(const std::pair<uint16_t, uint16_t>& a, const std::pair<uint16_t, uint16_t>& b) const
    {
        const int8_t aFirst = static_cast<int8_t>(a.first & 0xFF);
        const int8_t bFirst = static_cast<int8_t>(b.first & 0xFF);
        if (aFirst != bFirst)
            return aFirst < bFirst;
        return static_cast<int8_t>(a.second & 0xFF) < static_cast<int8_t>(b.second & 0xFF);
    }
};

/// Where a grid font without its own texture finds one: the "_MainTex" of its material. The materials side
/// installs it; until then such a font has no texture.
using FontMaterialTextureLookup = Texture* (*)(Object& material);
void SetFontMaterialTextureLookup(FontMaterialTextureLookup lookup);

class Font : public NamedObject
{
    FENRA_OBJECT(Font, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    using KerningValues = std::map<std::pair<uint16_t, uint16_t>, float, KerningPairLess>;
    /// m_ConvertCase of a font rendered at run time.
    static constexpr int32_t kDynamicFont = -2;

    Font(BaseAllocator* allocator, ObjectCreationMode mode);

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // [SECTION] Lookups

    int32_t GetCharacterIndex(int32_t character) const;
    bool HasCharacter(int32_t character, int32_t size = 0, int32_t style = 0) const;
    /// The quad and texture rectangles; zero rectangles for a missing character.
    void GetCharacterRenderInfo(int32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv) const;
    float GetCharacterWidth(int32_t character, int32_t size = 0, int32_t style = 0) const;
    /// Whether the pair has an entry; its offset in `offset`.
    bool GetPairKerning(uint16_t previous, uint16_t character, float& offset) const;
    bool HasKerningPairs() const { return !m_KerningValues.empty(); }
    float GetLineSpacing(int32_t size = 0) const;
    /// The advance tab sizes are measured in: the tab's on a grid font, the space's on any other.
    float GetTabReferenceWidth() const;
    /// One texel of a grid cell in cell units; 1 for a font that is not a grid font.
    float GetGridCellScale() const;
    /// Makes sure a dynamic font's texture exists; true for any other font.
    bool CacheFontForText(const uint16_t* text, int32_t length);

    // [SECTION] Fields

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    bool IsGridFont() const { return m_GridFont; }
    void SetGridFont(bool grid) { m_GridFont = grid; }
    void SetFontNames(const std::vector<std::string>& names);
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    Object* GetMaterial() const { return m_DefaultMaterial.Get(); }
    int32_t GetMaterialInstanceID() const { return m_DefaultMaterial.GetInstanceID(); }
    void SetMaterial(Object* material) { m_DefaultMaterial = material; }
    /// Stores the reference without resolving it; one that names no material reads as none.
    void SetMaterialReference(int32_t instanceID) { m_DefaultMaterial = PPtr<Object>::FromInstanceID(instanceID); }
    Texture* GetTexture() const { return m_Texture.Get(); }
    void SetTexture(Texture* texture) { m_Texture = texture; }

    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_FontCountX = 16;
    int32_t m_FontCountY = 16;
    int32_t m_FontSize = 0;
    int32_t m_ConvertCase = 0;
    float m_Ascent = 0.0f;
    uint32_t m_DefaultStyle = 0;
    int32_t m_DynamicTextureWidth = 256;
    int32_t m_DynamicTextureHeight = 256;
    std::vector<CharacterInfo> m_CharacterRects;
    std::vector<std::pair<int32_t, float>> m_PerCharacterKerning;
    KerningValues m_KerningValues;
    std::vector<uint8_t> m_FontData;

private:
    bool HasGrid() const { return m_FontCountX >= 1 && m_FontCountY >= 1; }
    /// The code less the start offset, wrapping around.
    int32_t OffsetIndex(int32_t code) const;
    /// The size and style a lookup really uses: 0 and 0 for a bitmap font, after logging a request for more.
    void ResolveSizeAndStyle(int32_t& size, int32_t& style) const;
    const CharacterInfo* FindCharacter(int32_t index, int32_t size, int32_t style) const;
    void RebuildCharacterTables();
    void AddCharacterInfo(const CharacterInfo& info);
    bool ResetDynamicTexture();

    PPtr<Object> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    bool m_GridFont = true;
    std::vector<std::string> m_FontNames;

    // Derived by AfterLoad, never saved.
    std::vector<std::pair<int32_t, float>> m_KerningLookup;
    std::array<CharacterInfo, 256> m_AsciiCharacters;
    std::vector<CharacterInfo> m_ExtraCharacters;
};

/// The font of that name in the engine's own resources, or null.
Font* LoadBuiltinFont(const std::string& name);
/// "Arial.ttf", loaded on first need and kept for the life of the process (null while it cannot be loaded).
Font* GetBuiltinFont();

/// Advances the frame counter that a dynamic font would stamp its characters with; once per frame.
void IncrementFontFrameCounter();
int32_t GetFontFrameCounter();

/// A stored float size as the int it stands for; what no int can hold (NaN, out of range) is 0.
int32_t FloatToFontSize(float size);

/// Every text mesh rebuilds its mesh: installed by the text mesh, so that a font changed at run time shows.
void SetRefreshAllTextMeshes(void (*refresh)());

template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning", 0x40000);
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<Material>");

    // A dynamic font's glyphs would be rendered at run time: it stores none and ignores any it reads.
    std::vector<CharacterInfo> noCharacters;
    transfer.Transfer(IsDynamic() ? noCharacters : m_CharacterRects, "m_CharacterRects", 1);
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    transfer.Transfer(m_GridFont, "m_GridFont", 1);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if constexpr (TransferFunction::IsReading())
        m_FontSize = FloatToFontSize(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
}
