/*
 * Lays out a string with a text-mesh generator, either to measure it for hit tests or to draw it.
 * GetElementScreenRect and RenderGUIElement share the font choice of GetFontAndMaterial and the
 * settings of SetupLayout, but each computes the placement for itself, so a change to one must be
 * mirrored in the other. Measuring scales positions by the window, drawing by the camera's
 * rectangle. One default font, cached for the whole process, fills in for a missing font or
 * material.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"

#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/UTF8.h"

#include <cmath>
#include <vector>

namespace
{
    // The generator writes TextVertex straight into a chunk requested with these channels, so the
    // two must describe the same vertex layout.
    constexpr uint32_t kTextVertexChannels = ChannelMask::Vertex | ChannelMask::TexCoord0;
    /// Text that is not pixel-correct is laid out at a tenth of the font's size, and drawn at 0.05 of the
    /// viewport per laid-out unit times the transform's scale.
    constexpr float kScaledCharacterSize = 0.1f;
    constexpr float kViewportUnitsPerTextUnit = 0.05f;

    Font* LoadBuiltinDefaultFont()
    {
        return LoadBuiltinFont("Arial.ttf");
    }

    GUIText::DefaultFontLookup s_DefaultFontLookup = &LoadBuiltinDefaultFont;
    PPtr<Font> s_DefaultFont;
    /// The loading messages are given once; later attempts to load stay quiet.
    bool s_ReportedFontFailure = false;

    Transform* TransformOf(GUIElement& element)
    {
        Fenra::GameObject* gameObject = element.GetGameObject();
        return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    }

    Vector3f WorldPosition(GUIElement& element)
    {
        const Transform* transform = TransformOf(element);
        return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    }

    Vector3f WorldScale(GUIElement& element)
    {
        const Transform* transform = TransformOf(element);
        return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    }

    /// The default font when cached, else loaded now; null, after the first report, when it or its material is
    /// missing.
    Font* GetOrLoadDefaultFont()
    {
        if (Font* cached = s_DefaultFont)
            return cached;
        Font* font = s_DefaultFontLookup();
        if (font == nullptr)
        {
            if (!s_ReportedFontFailure)
                FENRA_LOG_ENTRY(LogMode::Log, "Couldn't load default font!", 0);
            s_ReportedFontFailure = true;
            return nullptr;
        }
        if (ObjectCast<Material>(font->GetMaterial()) == nullptr)
        {
            // One flag serves both messages: once a missing font was reported, a missing material
            // stays quiet too, until SetDefaultFontLookup clears the flag.
            if (!s_ReportedFontFailure)
                FENRA_LOG_ENTRY(LogMode::Log, "Couldn't load default font material!", 0);
            s_ReportedFontFailure = true;
            return nullptr;
        }
        // Cached only when font and material were both found, so after a failure the next call
        // runs the lookup again.
        s_DefaultFont = font;
        return font;
    }

    // The scale acts on the layout point first and the translation is added unscaled: x ends at
    // translation.x + x * scale.x.
    Matrix4x4f TranslateThenScale(const Vector3f& translation, const Vector3f& scale)
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(translation);
        matrix.Scale(scale);
        return matrix;
    }
} // namespace

FENRA_IMPLEMENT_CLASS(GUIText)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(GUIText)

GUIText::GUIText(BaseAllocator* allocator, ObjectCreationMode mode) : GUIElement(allocator, mode) {}

void GUIText::Reset()
{
    GUIElement::Reset();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

void GUIText::SetDefaultFontLookup(DefaultFontLookup lookup)
{
    s_DefaultFontLookup = lookup != nullptr ? lookup : &LoadBuiltinDefaultFont;
    s_DefaultFont = PPtr<Font>();
    // A new source may fail for its own reason, so its first failure is reported again.
    s_ReportedFontFailure = false;
}

void GUIText::SetText(const std::string& text)
{
    m_Text = text;
    // Each call allows a new warning, even when the same text is set again.
    m_ReportedTooLong = false;
}

Font* GUIText::GetFont()
{
    // The element's own font is returned whether or not it has a material; GetFontAndMaterial
    // deals with that case.
    if (Font* font = m_Font)
        return font;
    return GetOrLoadDefaultFont();
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = material;
}

Material* GUIText::GetMaterial()
{
    return GetFontAndMaterial().second;
}

// The default font is needed only when one half is still missing. A font without a usable material
// keeps its glyphs and borrows the default font's material, and a material without a font draws
// the default font's glyphs. If the default font cannot be loaded, both halves come back null,
// even when one of them was set.
std::pair<Font*, Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font;
    Material* material = m_Material;
    if (material == nullptr && font != nullptr)
        material = ObjectCast<Material>(font->GetMaterial());
    if (font == nullptr || material == nullptr)
    {
        Font* defaultFont = GetOrLoadDefaultFont();
        if (defaultFont == nullptr)
            return {nullptr, nullptr};
        if (font == nullptr)
            font = defaultFont;
        // The material was checked when the default font was cached but not since, so the result
        // can still be null and RenderGUIElement tests both halves.
        if (material == nullptr)
            material = ObjectCast<Material>(defaultFont->GetMaterial());
    }
    return {font, material};
}

void GUIText::SetupLayout(TextMeshGenerator& generator, Font& font)
{
    std::vector<uint16_t> units;
    // Text that fails to convert counts as empty; whatever the conversion left behind is dropped.
    if (!UTF8ToUTF16String(m_Text, units))
        units.clear();
    // The text is drawn straight from the dynamic buffer with 16-bit indices: past this many units its vertices
    // could not be addressed and would wrap onto the first ones.
    constexpr int32_t kMaxUnits = TextMeshGenerator::kMaxIndexedLength;
    // Measuring and drawing share the flag, so whichever comes first gives the warning. The count
    // is in UTF-16 units, where a character beyond the basic plane takes two.
    if (units.size() > static_cast<size_t>(kMaxUnits) && !m_ReportedTooLong)
    {
        m_ReportedTooLong = true;
        FENRA_WARNING_OBJECT("GUIText: the text has " + std::to_string(units.size()) + " characters; only the first " +
                                 std::to_string(kMaxUnits) + " are drawn",
                             GetInstanceID());
    }
    generator.SetFont(&font);
    // The limit goes along with the full text, so callers must size their buffers from
    // generator.GetText() and not from m_Text.
    generator.SetText(std::move(units), kMaxUnits);
    TextMeshSettings& settings = generator.settings;
    settings.offsetZ = 0.0f;
    settings.alignment = m_Alignment;
    settings.anchor = m_Anchor;
    // Only scaled text in a font that is not a grid font is shrunk; a grid font is laid out at 1
    // in either mode.
    settings.characterSize = !m_PixelCorrect && !font.IsGridFont() ? kScaledCharacterSize : 1.0f;
    settings.lineSpacing = m_LineSpacing;
    // The tab size counts reference widths: 4 tabs' worth at a reference width of 5 gives 20
    // layout units.
    settings.tabSize = m_TabSize * font.GetTabReferenceWidth();
    settings.pixelCorrection = m_PixelCorrect;
    settings.fontSize = m_FontSize;
    settings.fontStyle = m_FontStyle;
}

Rectf GUIText::GetElementScreenRect(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return Rectf();
    Font* font = GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf();

    TextMeshGenerator generator;
    SetupLayout(generator, *font);
    // Measuring lays the text out in full; the buffers are kept for the next measurement.
    static std::vector<TextVertex> s_Vertices;
    static std::vector<uint16_t> s_Indices;
    const size_t units = generator.GetText().size();
    // Room for one quad per unit, 4 vertices and 6 indices, so "AB" takes 8 and 12. All elements
    // share these buffers, so two measurements must not overlap.
    s_Vertices.resize(units * 4);
    s_Indices.resize(units * 6);
    const AABB bounds = generator.Generate(s_Vertices.data(), s_Indices.data()).bounds;
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;

    const Vector3f pos = WorldPosition(*this);
    const RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : cameraRect;
    const float W = window.width;
    const float H = window.height;
    if (m_PixelCorrect)
    {
        const float k = 1.0f / font->GetGridCellScale();
        // Adding 0.5 before the floor rounds to the nearest pixel: width 480, position 0.5 and
        // offset 0.3 give floor(240.8) = 240. RenderGUIElement rounds in the same way, which keeps
        // the hit rectangle on the drawn text.
        const float px = std::floor(W * pos.x + m_PixelOffset.x + 0.5f);
        const float py = std::floor(H * pos.y + m_PixelOffset.y + 0.5f);
        return Rectf(c.x * k + px - e.x * k, c.y * k + py - e.y * k, 2.0f * e.x * k, 2.0f * e.y * k);
    }
    const Vector3f s = WorldScale(*this);
    // At scale 1 a layout unit is 0.05 of the window: text 2 units wide has an extent of 1 and
    // covers 2 * 1 * 0.05 * 200 = 20 pixels of a 200-pixel window.
    const float sx = kViewportUnitsPerTextUnit * s.x;
    const float sy = kViewportUnitsPerTextUnit * s.y;
    // The pixel offset becomes a fraction of the camera's width so that it can be added to the
    // position. The window's width then scales it back, so 10 moves the rectangle by exactly 10
    // pixels only where both widths are equal.
    const float cx = c.x * sx + m_PixelOffset.x / cameraRect.width + pos.x;
    const float cy = c.y * sy + m_PixelOffset.y / cameraRect.height + pos.y;
    return Rectf((cx - e.x * sx) * W, (cy - e.y * sy) * H, 2.0f * e.x * sx * W, 2.0f * e.y * sy * H);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    const auto [font, material] = GetFontAndMaterial();
    if (font == nullptr || material == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;

    TextMeshGenerator generator;
    SetupLayout(generator, *font);
    const int units = static_cast<int>(generator.GetText().size());
    if (units == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& buffer = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Asks for the largest size the text can need, since the real counts are known only after
    // Generate has run.
    if (!buffer.GetChunk(kTextVertexChannels, units * 4, units * 6, DynamicVBOMode::Triangles, &vertices, &indices) ||
        indices == nullptr)
        return;
    const TextMeshResult result =
        generator.Generate(static_cast<TextVertex*>(vertices), static_cast<uint16_t*>(indices));
    // The counts actually written replace the ones requested, and the chunk is released before the
    // passes draw from it.
    buffer.ReleaseChunk(result.vertexCount, result.indexCount);

    DeviceMatrices saved;
    // The projection and view are replaced below. Each early return lies above this point, so no
    // path leaves the caller's matrices changed; a new return further down would have to restore
    // them.
    SaveDeviceMatrices(saved);
    const Vector3f pos = WorldPosition(*this);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        GLLoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        const float pixelScale = 1.0f / font->GetGridCellScale();
        const Vector3f snapped(std::floor(cameraRect.width * pos.x + m_PixelOffset.x + 0.5f),
                               std::floor(cameraRect.height * pos.y + m_PixelOffset.y + 0.5f), 0.0f);
        view = TranslateThenScale(snapped, Vector3f(pixelScale, pixelScale, 1.0f));
    }
    else
    {
        Matrix4x4f projection;
        // Maps 0 to 1 on both axes onto the viewport, so the transform's position is a viewport
        // fraction. The text's z of 0 lies within the depth range.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection, true);
        const Vector3f s = WorldScale(*this);
        const Vector3f placed(pos.x + m_PixelOffset.x / cameraRect.width, pos.y + m_PixelOffset.y / cameraRect.height,
                              0.0f);
        view = TranslateThenScale(placed,
                                  Vector3f(kViewportUnitsPerTextUnit * s.x, kViewportUnitsPerTextUnit * s.y, 1.0f));
    }
    device.SetViewMatrix(view);

    const int passes = shader->GetPassCount(0);
    for (int pass = 0; pass < passes; ++pass)
    {
        // The same chunk is drawn once per pass, and a pass that yields no channels is skipped
        // without ending the loop. Two quads have 12 indices, which makes 4 triangles.
        if (const ChannelAssigns* channels = material->SetPassWithShader(pass, shader, 0))
            buffer.DrawChunk(*channels, result.indexCount / 3);
    }
    RestoreDeviceMatrices(saved);
}
