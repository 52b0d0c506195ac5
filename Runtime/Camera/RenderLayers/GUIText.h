#pragma once
// GUIText: a screen-space GUI element (GUIElement.h) that draws a string, laid out by the text-mesh generator
// that 3D text uses and drawn with the font's material (or its own). Pixel-correct text keeps the font's pixel
// size and snaps to whole pixels; other text scales with the viewport and with the transform's scale. The text is
// rebuilt into the device's dynamic buffer at every draw. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <string>
#include <utility>

class Font;
class Material;
class TextMeshGenerator;

class GUIText : public GUIElement
{
    FENRA_OBJECT(GUIText, GUIElement)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    GUIText(BaseAllocator* allocator, ObjectCreationMode mode);

    /// Placement and layout settings to their defaults; text, font, material, size and style stay.
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(3);
        transfer.Transfer(m_Text, "m_Text", 2048);
        transfer.Align();
        transfer.Transfer(m_Anchor, "m_Anchor", 2048);
        transfer.Transfer(m_Alignment, "m_Alignment", 2048);
        transfer.Transfer(m_PixelOffset, "m_PixelOffset");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_TabSize, "m_TabSize");
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    }

    void RenderGUIElement(const Rectf& cameraRect) override;
    /// The laid-out text's bounds placed on the screen; (0, 0, 0, 0) for an empty text or without a font.
    Rectf GetElementScreenRect(const Rectf& cameraRect) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    /// The font set, else the built-in default font.
    Font* GetFont();
    /// Stored as it is: a reference that names no font reads as none.
    void SetFont(PPtr<Font> font) { m_Font = font; }
    /// The material of GetFontAndMaterial.
    Material* GetMaterial();
    void SetMaterial(Material* material);
    /// The font and the material that draw the text: the ones set, the font's default material, or the default
    /// font's. Both null when the default font (or its material) is needed and cannot be loaded.
    std::pair<Font*, Material*> GetFontAndMaterial();

    int16_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int16_t anchor) { m_Anchor = anchor; }
    int16_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }

    /// Where the default font comes from; the built-in "Arial.ttf" unless set. Null restores that. Setting it
    /// forgets the cached default font, which is loaded again on next need.
    using DefaultFontLookup = Font* (*)();
    static void SetDefaultFontLookup(DefaultFontLookup lookup);

private:
    /// Sets the generator up for this text and font. A text longer than the generator lays out (what 16-bit
    /// indices reach) is cut, and reported once per text.
    void SetupLayout(TextMeshGenerator& generator, Font& font);

    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0.0f, 0.0f);
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_PixelCorrect = true;
    bool m_ReportedTooLong = false;
};
