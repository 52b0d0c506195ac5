#pragma once
// TextMesh: a text in the 3D scene. It owns one mesh, rebuilt by the layout of TextMeshGenerator whenever its text
// or a setting changes, and hands that mesh to its game object's mesh renderer, which draws it with its materials
// (normally the font's). Without a font it uses the built-in "Arial.ttf".
//
// The mesh renderer takes the mesh as its shared mesh; tests watch the hand-over through SetTextMeshRendererHook.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <string>

class Mesh;

/// Makes the mesh renderer (class 23) of a game object draw a mesh; null puts back MeshRenderer::SetSharedMesh.
using TextMeshRendererHook = void (*)(Fenra::Component& renderer, Mesh* mesh);
void SetTextMeshRendererHook(TextMeshRendererHook hook);

class TextMesh : public Fenra::Component
{
    FENRA_OBJECT(TextMesh, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    TextMesh(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}
    /// The mesh goes with the text.
    ~TextMesh() override;

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    /// The text's own mesh, made on first use.
    Mesh* GetMesh();
    /// m_Font, else the built-in font.
    Font* GetFont() const;
    /// Hands the mesh to the mesh renderer when the game object is active.
    void AttachMeshToRenderer();
    void ApplyToMesh();

    // Each setter rebuilds the mesh only when the value changes.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_Text; }
    /// Compared and stored by instance ID, unresolved: a reference that names no font reads as none.
    void SetFont(PPtr<Font> font);
    void SetOffsetZ(float offset);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetAlignment(int16_t alignment);
    int16_t GetAlignment() const { return m_Alignment; }
    void SetAnchor(int16_t anchor);
    int16_t GetAnchor() const { return m_Anchor; }
    void SetCharacterSize(float size);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetLineSpacing(float spacing);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetTabSize(float size);
    float GetTabSize() const { return m_TabSize; }
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontStyle(int32_t style);
    int32_t GetFontStyle() const { return m_FontStyle; }

    /// Every text mesh in memory rebuilds.
    static void RefreshAll();
    /// Registers the "OnDidAddComponent" handler and the font's refresh (once).
    static void RegisterMessages();

private:
    void AttachMesh(bool checkActive);

    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    Mesh* m_Mesh = nullptr;
};

template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Font, "m_Font");
}
