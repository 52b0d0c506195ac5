/*
 * Keeps a 3D text's mesh in step with its settings and hands that mesh to the mesh renderer beside
 * it. Setters, loading and the font's refresh callback all end in ApplyToMesh, which copies the
 * fields into a TextMeshGenerator, lets it fill temporary buffers and uploads the result. The mesh
 * is created lazily by GetMesh, kept in m_Mesh and destroyed with the component. The hand-over
 * goes through one file-wide hook, and RegisterMessages ties the class to the component message
 * and to the font refresh.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"

#include <vector>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(TextMesh, &TextMesh::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

namespace
{
    void SetRendererMesh(Fenra::Component& renderer, Mesh* mesh)
    {
        // The cast is unchecked: AttachMesh finds the component by MeshRenderer::kClassID before
        // it calls the hook.
        static_cast<MeshRenderer&>(renderer).SetSharedMesh(PPtr<Mesh>(mesh));
    }

    TextMeshRendererHook s_RendererHook = &SetRendererMesh;

    void OnDidAddComponent(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<TextMesh*>(receiver)->AttachMeshToRenderer();
    }
} // namespace

void SetTextMeshRendererHook(TextMeshRendererHook hook)
{
    // Null maps back to the default, so s_RendererHook is never null and AttachMesh can call it
    // without a test.
    s_RendererHook = hook != nullptr ? hook : &SetRendererMesh;
}

void TextMesh::RegisterMessages()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    MessageHandler::RegisterMessageHandler(kClassID, kDidAddComponent, &OnDidAddComponent, Fenra::Component::kClassID);
    SetRefreshAllTextMeshes(&TextMesh::RefreshAll);
}

TextMesh::~TextMesh()
{
    // The component owns the mesh, so a pointer obtained from GetMesh must not be kept beyond the
    // text's lifetime.
    DestroyObjectImmediate(m_Mesh);
}

void TextMesh::Reset()
{
    Super::Reset();
    // Text, font, font size and font style keep their values here, and the mesh is not rebuilt.
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // An inactive text gets no mesh at this point; a later setter still builds one, because
    // ApplyToMesh does not look at the active state.
    if (!IsActive())
        return;
    AttachMeshToRenderer();
    ApplyToMesh();
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
        if (m_Mesh != nullptr)
        {
            // The new mesh goes through Reset and AfterLoad before its pointer leaves this method.
            // If creation failed, m_Mesh stays null and the next call tries again.
            m_Mesh->Reset();
            m_Mesh->AfterLoad(AfterLoadMode::CreatedOrCopied);
            m_Mesh->SetHideFlags(13);
        }
    }
    return m_Mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Get())
        return font;
    return GetBuiltinFont();
}

void TextMesh::AttachMesh(bool checkActive)
{
    Fenra::GameObject* gameObject = GetGameObject();
    // ApplyToMesh passes false, so a rebuild also reaches the renderer of an inactive object; the
    // add-component handler passes true.
    if (gameObject == nullptr || (checkActive && !IsActive()))
        return;
    // Without a mesh renderer nothing happens and no mesh is created here.
    if (Fenra::Component* renderer = gameObject->FindComponentByClassID(MeshRenderer::kClassID))
        s_RendererHook(*renderer, GetMesh());
}

void TextMesh::AttachMeshToRenderer()
{
    AttachMesh(true);
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    Font* font = GetFont();
    TextMeshGenerator generator;
    generator.SetFont(font);
    generator.SetText(m_Text);
    TextMeshSettings& settings = generator.settings;
    settings.offsetZ = m_OffsetZ;
    settings.alignment = m_Alignment;
    settings.anchor = m_Anchor;
    settings.lineSpacing = m_LineSpacing;
    settings.fontSize = m_FontSize;
    settings.fontStyle = m_FontStyle;
    settings.pixelCorrection = false;
    settings.characterSize = m_CharacterSize;
    // Fonts other than grid fonts are scaled to a tenth. This must precede the tab size, which
    // uses the scaled value: tab size 4, reference width 5 and character size 1 give stops 4 * 5 *
    // 0.1 = 2 units apart.
    if (font != nullptr && !font->IsGridFont())
        settings.characterSize *= 0.1f;
    settings.tabSize = m_TabSize * (font != nullptr ? font->GetTabReferenceWidth() : 0.0f) * settings.characterSize;

    AttachMesh(false);
    mesh->Clear();

    // Counted in the generator's UTF-16 units after its cut, not in bytes of m_Text: a two-byte
    // "é" is one unit and needs 4 vertices and 6 indices.
    const size_t units = generator.GetText().size();
    std::vector<TextVertex> vertices(units * 4);
    std::vector<uint16_t> indices(units * 6);
    const TextMeshResult result = generator.Generate(vertices.data(), indices.data());

    // Splits the interleaved vertices into the separate arrays the mesh takes. Sizes follow the
    // count actually written, which is 0 when there is no font.
    std::vector<Vector3f> positions(static_cast<size_t>(result.vertexCount));
    std::vector<Vector2f> uvs(static_cast<size_t>(result.vertexCount));
    for (size_t i = 0; i < positions.size(); ++i)
    {
        positions[i] = vertices[i].position;
        uvs[i] = vertices[i].uv;
    }
    mesh->SetVertices(positions.data(), result.vertexCount);
    mesh->SetUV(uvs.data(), result.vertexCount);
    mesh->SetBounds(result.bounds);
    mesh->SetSubMeshCount(1);
    // Passes the written index count, not the buffer size: "A B" reserves 18 indices but uses 12,
    // as the space has none.
    mesh->SetIndicesWithFlags(indices.data(), static_cast<uint32_t>(result.indexCount), 0, MeshIndexFlag::kSource16Bit);
    mesh->SetChannelsDirty(true, true);
}

void TextMesh::RefreshAll()
{
    std::vector<Object*> texts;
    // The pointers are gathered first, since ApplyToMesh may create new Mesh objects while the
    // loop runs.
    Object::FindAllDerivedObjectPointers(kClassID, texts);
    for (Object* text : texts)
        static_cast<TextMesh*>(text)->ApplyToMesh();
}

void TextMesh::SetText(const std::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

// Plain settings: store and rebuild on change.
#define FENRA_TEXT_MESH_SETTER(Name, Type, Field)                                                                      \
    void TextMesh::Set##Name(Type value)                                                                               \
    {                                                                                                                  \
        if (value == Field)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        ApplyToMesh();                                                                                                 \
    }

// Values are stored as given, without clamping: an anchor of 300 reads back as 300, and the
// generator treats it as 0 during layout.
FENRA_TEXT_MESH_SETTER(OffsetZ, float, m_OffsetZ)
FENRA_TEXT_MESH_SETTER(Alignment, int16_t, m_Alignment)
FENRA_TEXT_MESH_SETTER(Anchor, int16_t, m_Anchor)
FENRA_TEXT_MESH_SETTER(CharacterSize, float, m_CharacterSize)
FENRA_TEXT_MESH_SETTER(LineSpacing, float, m_LineSpacing)
FENRA_TEXT_MESH_SETTER(TabSize, float, m_TabSize)
FENRA_TEXT_MESH_SETTER(FontSize, int32_t, m_FontSize)
FENRA_TEXT_MESH_SETTER(FontStyle, int32_t, m_FontStyle)

#undef FENRA_TEXT_MESH_SETTER
