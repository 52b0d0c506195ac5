/*
 * Draws textures over screen rectangles, either for an element placed by its transform or through
 * the immediate DrawGUITexture calls. Both paths write position, colour and UV vertices into a
 * chunk of the device's dynamic buffer, then set the shader's passes and draw that same chunk for
 * them. The element keeps its own property sheet and rebuilds it when its texture, or that
 * texture's size or mip limit, has changed; the immediate path writes the texture into the
 * material's sheet just before drawing. Both start from one shared material, tracked by instance
 * ID and remade when it or its shader is gone.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr const char* kGUITextureShaderName = "Internal-GUITexture.shader";
    /// DontSave: the material is made at run time and never written.
    constexpr HideFlags kGUIMaterialHideFlags = 13;
    // These channels and the field order of GUIVertex describe the same bytes, so a change to one
    // needs the matching change to the other.
    constexpr uint32_t kGUIVertexChannels = ChannelMask::Vertex | ChannelMask::Color | ChannelMask::TexCoord0;
    // A nine-slice grid has 4 x 4 vertices and 3 x 3 cells; with two triangles a cell that makes 9
    // x 6 = 54 indices and 18 triangles.
    constexpr int kNineSliceVertices = 16;
    constexpr int kNineSliceIndices = 54;
    constexpr int kNineSliceTriangles = 18;
    constexpr int kQuadTriangles = 2;

    struct GUIVertex
    {
        float x, y, z;
        ColorRGBA32 color;
        float u, v;
    };
    static_assert(sizeof(GUIVertex) == 24, "position, colour and one texture coordinate");

    Shader* LoadBuiltinGUITextureShader()
    {
        return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(Shader::kClassID, kGUITextureShaderName));
    }

    // Never null: SetShaderLookup puts the default back when given null, so GetGUITextureMaterial
    // calls it unchecked.
    GUITexture::ShaderLookup s_ShaderLookup = &LoadBuiltinGUITextureShader;
    /// The material and the shader it was made from, by instance ID, so that neither is used once destroyed.
    int32_t s_MaterialID = 0;
    int32_t s_ShaderID = 0;

    // The function-local static makes the name on first use instead of during static
    // initialisation, whose order across source files is not fixed.
    const FastPropertyName& MainTexName()
    {
        static const FastPropertyName s_Name("_MainTex");
        return s_Name;
    }

    /// The part of a mip level a non-power-of-two texture's data fills in its power-of-two allocation.
    void NarrowToDataArea(const Texture& texture, float& su, float& sv)
    {
        // A texture without mip levels is measured at level 0 whatever the master limit. The cap
        // of 31 keeps the shifts below defined for a 32-bit int.
        const int mip = std::min(texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0, 31);
        // Data of 5 x 3 in an 8 x 4 allocation fills 5/8 by 3/4 at level 0, but 2/4 by 1/2 at
        // level 1, because the shifts round down. The scale therefore depends on the mip limit and
        // not just on the size.
        const int gw = texture.GetGLWidth() >> mip;
        const int gh = texture.GetGLHeight() >> mip;
        // A small allocation can shift down to 0, as 4 >> 3 does; the scale is then left as it
        // came in, which avoids a division by zero.
        if (gw > 0)
            su *= static_cast<float>(texture.GetDataWidth() >> mip) / static_cast<float>(gw);
        if (gh > 0)
            sv *= static_cast<float>(texture.GetDataHeight() >> mip) / static_cast<float>(gh);
    }

    bool IsPowerOfTwoSize(int width, int height)
    {
        // A negative size would wrap to a huge unsigned number in the cast, so it is raised to 0
        // first.
        return IsPowerOfTwo(static_cast<uint32_t>(std::max(width, 0))) &&
               IsPowerOfTwo(static_cast<uint32_t>(std::max(height, 0)));
    }

    void SetScaleOffset(Tintforge::TexEnvEntry& entry, float su, float sv)
    {
        if (Vector4f* scaleOffset = entry.scaleOffset.Resolve())
            *scaleOffset = Vector4f(su, sv, 0.0f, 0.0f);
    }

    // Halves go up for negative values too: 10.5 becomes 11 and -2.5 becomes -2, where std::round
    // would give -3. Edges at the same coordinate therefore land on the same pixel.
    float Snap(float value)
    {
        return std::floor(value + 0.5f);
    }

    /// Writes the nine slices (or, with quadOnly, one quad) of the rectangle into a chunk of the dynamic buffer.
    /// yDown: the rectangle is in GUI pixels, whose y grows downwards. The triangle count, or 0 when refused.
    int BuildGUITextureChunk(const Rectf& r, const Texture& texture, const Rectf& s, int left, int right, int top,
                             int bottom, const ColorRGBA32& color, bool yDown, bool quadOnly)
    {
        const float width = static_cast<float>(texture.GetDataWidth());
        const float height = static_cast<float>(texture.GetDataHeight());
        const float x0 = Snap(r.x);
        // The far edge is snapped itself, not derived from a rounded width. With x 10.4 and width
        // 20.4 the edges are 10 and 31, and a neighbour starting at 30.8 begins at 31 too, leaving
        // no gap or overlap.
        const float x3 = Snap(r.x + r.width);
        // Borders are measured inwards from the snapped edges, so they keep their whole pixel
        // size. Edges 0 and 100 with borders of 8 give the columns 0, 8, 92 and 100.
        const float columns[4] = {x0, x0 + static_cast<float>(left), x3 - static_cast<float>(right), x3};
        // Borders count texels of the whole texture, even when s selects just a part of it. A
        // border of 8 in a 32 texel wide texture takes 0.25 of u, giving 0, 0.25, 0.75 and 1 for
        // the full source.
        const float us[4] = {s.x, s.x + static_cast<float>(left) / width,
                             s.x + s.width - static_cast<float>(right) / width, s.x + s.width};
        // Row 0 is the bottom edge in both conventions, so v can grow upwards with the row number.
        // For y 0 and height 16 with yDown, the bottom is 16, the top is 0 and the bottom border
        // is subtracted.
        const float yb = yDown ? Snap(r.y + r.height) : Snap(r.y);
        const float yt = yDown ? Snap(r.y) : Snap(r.y + r.height);
        const float towardsTop = yDown ? -1.0f : 1.0f;
        const float rows[4] = {yb, yb + towardsTop * static_cast<float>(bottom),
                               yt - towardsTop * static_cast<float>(top), yt};
        const float vs[4] = {s.y, s.y + static_cast<float>(bottom) / height,
                             s.y + s.height - static_cast<float>(top) / height, s.y + s.height};

        DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
        const int vertexCount = quadOnly ? 4 : kNineSliceVertices;
        const int indexCount = quadOnly ? 6 : kNineSliceIndices;
        void* vertexArea = nullptr;
        void* indexArea = nullptr;
        // Callers must not call DrawChunk after a 0 from here, since no vertices of this rectangle
        // were written.
        if (!buffer.GetChunk(kGUIVertexChannels, vertexCount, indexCount, DynamicVBOMode::Triangles, &vertexArea,
                             &indexArea) ||
            indexArea == nullptr)
            return 0;
        GUIVertex* vertices = static_cast<GUIVertex*>(vertexArea);
        uint16_t* indices = static_cast<uint16_t*>(indexArea);
        // The quad uses the outer corners of the grid, entries 0 and 3 of the column and row
        // arrays. Its two triangles wind the same way as those of a grid cell.
        if (quadOnly)
        {
            vertices[0] = {x0, rows[0], 0.0f, color, us[0], vs[0]};
            vertices[1] = {x3, rows[0], 0.0f, color, us[3], vs[0]};
            vertices[2] = {x0, rows[3], 0.0f, color, us[0], vs[3]};
            vertices[3] = {x3, rows[3], 0.0f, color, us[3], vs[3]};
            const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
            std::copy(quad, quad + 6, indices);
            buffer.ReleaseChunk(4, 6);
            return kQuadTriangles;
        }
        for (int i = 0; i < 4; ++i)
        {
            for (int j = 0; j < 4; ++j)
                vertices[4 * i + j] = {columns[j], rows[i], 0.0f, color, us[j], vs[i]};
        }
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                // k is the cell's lower left vertex, k + 1 the one to its right and k + 4 the one
                // above. Row 1, column 2 gives k = 6 and the indices 6, 10, 7, 7, 10, 11, stored
                // from position 30. Cells of a zero border are still written, as triangles without
                // area, so the index count stays fixed.
                const uint16_t k = static_cast<uint16_t>(4 * i + j);
                const uint16_t cell[6] = {k,
                                          static_cast<uint16_t>(k + 4),
                                          static_cast<uint16_t>(k + 1),
                                          static_cast<uint16_t>(k + 1),
                                          static_cast<uint16_t>(k + 4),
                                          static_cast<uint16_t>(k + 5)};
                std::copy(cell, cell + 6, indices + 6 * (3 * i + j));
            }
        }
        buffer.ReleaseChunk(kNineSliceVertices, kNineSliceIndices);
        return kNineSliceTriangles;
    }

    Transform* TransformOf(GUIElement& element)
    {
        Fenra::GameObject* gameObject = element.GetGameObject();
        return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    }
} // namespace

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(GUITexture, nullptr, &GUITexture::CleanupClass)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

GUITexture::GUITexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : GUIElement(allocator, mode), m_CachedMipLimit(Texture::GetMasterTextureLimit())
{
}

// Defined here because the header only forward-declares PropertySheet, and unique_ptr needs the
// complete type to delete it.
GUITexture::~GUITexture() = default;

void GUITexture::Reset()
{
    GUIElement::Reset();
    // With the built-in shader, one half leaves the texture's colours as they are: a white texture
    // draws as 255, not 128.
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf();
    m_LeftBorder = 0;
    m_RightBorder = 0;
    m_TopBorder = 0;
    m_BottomBorder = 0;
}

void GUITexture::AfterLoad(AfterLoadMode mode)
{
    // Loading fills the fields without the setters, so the sheet has to be built here. The cached
    // size is not refreshed; a newly loaded element still holds 0 x 0, and its first draw sees the
    // difference and rebuilds with the real size.
    GUIElement::AfterLoad(mode);
    RebuildPropertySheet();
}

void GUITexture::CleanupClass()
{
    // Only the IDs are forgotten. SetShaderLookup destroys the material before calling this, as it
    // could not be found by ID afterwards.
    s_MaterialID = 0;
    s_ShaderID = 0;
}

void GUITexture::SetShaderLookup(ShaderLookup lookup)
{
    if (Object* material = InstanceIDToObject(s_MaterialID))
        DestroyObjectImmediate(material);
    CleanupClass();
    s_ShaderLookup = lookup != nullptr ? lookup : &LoadBuiltinGUITextureShader;
}

Material* GUITexture::GetGUITextureMaterial()
{
    if (Object* existing = InstanceIDToObject(s_MaterialID))
    {
        // A live material whose shader has been destroyed is no use for drawing, so it is
        // destroyed and a new one made below.
        if (InstanceIDToObject(s_ShaderID) != nullptr)
            return static_cast<Material*>(existing);
        DestroyObjectImmediate(existing);
    }
    // Clearing both IDs before the lookup means a failure leaves no stale pair behind, and the
    // next call simply tries again.
    s_MaterialID = 0;
    s_ShaderID = 0;
    Shader* shader = s_ShaderLookup();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterialFromShader(shader, kGUIMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    s_MaterialID = material->GetInstanceID();
    s_ShaderID = shader->GetInstanceID();
    return material;
}

int GUITexture::CurrentMipLimit(const Texture& texture)
{
    // Giving 0 without mip levels keeps a change of the master limit from forcing a rebuild for a
    // texture it does not affect.
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    if (texture != nullptr)
    {
        // The cache is filled before the rebuild because RebuildPropertySheet judges power of two
        // from the cached size. With null the old sheet stays, and RenderGUIElement stops at the
        // missing texture before using it.
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = CurrentMipLimit(*texture);
    }
    else
        m_CachedMipLimit = Texture::GetMasterTextureLimit();
    RebuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    RebuildPropertySheet();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    // No rebuild is needed: borders only shape the vertices, which are computed anew at the next
    // draw.
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::RebuildPropertySheet()
{
    Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;

    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Tintforge::PropertySheet* defaults = shader != nullptr ? shader->GetDefaultProperties() : nullptr;
    // The sheet starts as a copy of the shader's defaults, so its other properties have values as
    // well. The old sheet is freed here, which leaves pointers obtained earlier from
    // GetPropertySheet dangling.
    m_Sheet = defaults != nullptr ? std::make_unique<Tintforge::PropertySheet>(*defaults)
                                  : std::make_unique<Tintforge::PropertySheet>();
    m_Sheet->SetTexture(MainTexName(), texture);
    Tintforge::TexEnvEntry* entry = m_Sheet->GetTexEnvEntry(MainTexName());
    if (entry == nullptr || !entry->scaleOffset.IsSet())
        return;

    // A power-of-two texture gets a scale of 1 here even if it carries its own UV scale, unlike in
    // SetupTextureProperty. Data of 100 x 50 in 128 x 64 with a UV scale of 1 gets 0.78125 on both
    // axes.
    if (texture->GetDimension() == TextureDimension::Tex2D && !IsPowerOfTwoSize(m_CachedWidth, m_CachedHeight))
    {
        float su = texture->GetUVScaleX();
        float sv = texture->GetUVScaleY();
        NarrowToDataArea(*texture, su, sv);
        entry->texEnv->SetTexture(texture->GetTextureID(), su, sv);
        SetScaleOffset(*entry, su, sv);
    }
    else
        SetScaleOffset(*entry, 1.0f, 1.0f);
}

void GUITexture::SetupTextureProperty(Tintforge::PropertySheet& sheet, Texture& texture)
{
    sheet.SetTexture(MainTexName(), &texture);
    Tintforge::TexEnvEntry* entry = sheet.GetTexEnvEntry(MainTexName());
    if (entry == nullptr || !entry->scaleOffset.IsSet())
        return;
    // The texture's own UV scale is the starting point and is kept for a power-of-two texture: 0.5
    // by 0.25 stays 0.5 by 0.25. Sizes come from the texture, as no element's cache is at hand.
    float su = texture.GetUVScaleX();
    float sv = texture.GetUVScaleY();
    if (texture.GetDimension() == TextureDimension::Tex2D &&
        !IsPowerOfTwoSize(texture.GetDataWidth(), texture.GetDataHeight()))
    {
        NarrowToDataArea(texture, su, sv);
        entry->texEnv->SetTexture(texture.GetTextureID(), su, sv);
    }
    SetScaleOffset(*entry, su, sv);
}

Rectf GUITexture::GetElementScreenRect(const Rectf& cameraRect)
{
    const Transform* transform = TransformOf(*this);
    const Vector3f pos = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Rectf& inset = m_PixelInset;
    // The scale spreads evenly around the position, then the inset moves both edges and its width
    // moves only the far one. Position 0.5, scale 0 and an inset of -32 with width 64 in a 480
    // wide view give 240 - 32 = 208 to 272. The camera rectangle's own x and y are not added, so
    // the result is relative to the viewport's corner.
    const float x0 = (pos.x - 0.5f * s.x) * cameraRect.width + inset.x;
    const float x1 = (pos.x + 0.5f * s.x) * cameraRect.width + inset.x + inset.width;
    const float y0 = (pos.y - 0.5f * s.y) * cameraRect.height + inset.y;
    const float y1 = (pos.y + 0.5f * s.y) * cameraRect.height + inset.y + inset.height;
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    const int mipLimit = CurrentMipLimit(*texture);
    // A texture can be resized, or the master limit changed, without the element being told, so
    // the draw itself compares against the cache.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        mipLimit != m_CachedMipLimit)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = mipLimit;
        RebuildPropertySheet();
    }
    Material* material = GetGUITextureMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    // This return comes before the matrices are saved, so there is nothing to restore.
    if (shader == nullptr || m_Sheet == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    // The projection starts at 0, 0 with the viewport's size, the same space GetElementScreenRect
    // answers in.
    GLLoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
    const Rectf r = GetElementScreenRect(cameraRect);
    const ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(m_Color);
    // quadOnly is false even without borders, which is why the draw below can use the fixed
    // nine-slice triangle count. A refused chunk only skips the drawing; the matrices must still
    // be restored.
    if (BuildGUITextureChunk(r, *texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), m_LeftBorder, m_RightBorder, m_TopBorder,
                             m_BottomBorder, color, false, false) != 0)
    {
        const int passes = shader->GetPassCount(0);
        for (int pass = 0; pass < passes; ++pass)
        {
            if (const ChannelAssigns* channels = shader->SetPass(0, pass, m_Sheet.get()))
                device.GetDynamicVBO().DrawChunk(*channels, kNineSliceTriangles);
        }
    }
    RestoreDeviceMatrices(saved);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, const ColorRGBA32& color, Material* material)
{
    Material* guiMaterial = GUITexture::GetGUITextureMaterial();
    if (texture == nullptr)
    {
        FENRA_ERROR("DrawGUITexture: texture is null");
        return;
    }
    if (material == nullptr)
        material = guiMaterial;
    if (material == nullptr)
        return;
    const bool quadOnly = leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0;
    const int triangles = BuildGUITextureChunk(screenRect, *texture, sourceRect, leftBorder, rightBorder, topBorder,
                                               bottomBorder, color, true, quadOnly);
    if (triangles == 0)
        return;
    // This must precede SetPass so that the passes see the texture. It changes the sheet of the
    // material used, the caller's included, and the texture stays there after the draw.
    GUITexture::SetupTextureProperty(material->GetProperties(), *texture);
    const int passes = material->GetPassCount();
    DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that gives no channels is skipped, and the remaining ones still draw the same
        // chunk.
        if (const ChannelAssigns* channels = material->SetPass(pass))
            buffer.DrawChunk(*channels, triangles);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const ColorRGBA32& color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder, bottomBorder,
                   color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Material* material)
{
    // Zero borders lead to the single quad.
    DrawGUITexture(screenRect, texture, 0, 0, 0, 0, color, material);
}
