/*
 * Turns a flare's elements into textured camera-space quads and draws them. Render takes a chunk
 * of the device's dynamic buffer, BuildVertices fills it, and the chunk is released before it is
 * drawn. For each element BuildVertices gets the texture rectangle from GetFlareImageRect, inset
 * by a half texel that it measures on first use and keeps until AfterLoad marks it unknown.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"

#include <cmath>

namespace
{
    // Must match FlareVertex, since Render casts the raw chunk to it: 12 bytes of position, 4 of
    // colour, 8 of coordinates.
    constexpr uint32_t kFlareVertexChannels = ChannelMask::Vertex | ChannelMask::Color | ChannelMask::TexCoord0;

    // Pulling the edges in by half a texel keeps bilinear filtering from mixing in the
    // neighbouring image.
    FlareImageRect Cell(float u0, float u1, float s0, float s1, float hu, float hv)
    {
        return FlareImageRect{u0 + hu, u1 - hu, s0 + hv, s1 - hv};
    }
} // namespace

bool GetFlareImageRect(int32_t layout, uint32_t index, float hu, float hv, FlareImageRect& out)
{
    if (layout < 0 || layout > kMaxFlareLayout)
        return false;
    const auto i = static_cast<int64_t>(index);
    if (layout == 0)
    {
        // One image of half the texture on top, four of an eighth below it.
        if (i == 0)
        {
            out = Cell(0.0f, 1.0f, 0.0f, 0.5f, hu, hv);
            return true;
        }
        // Index 4 gives column 1, row 1: u 0.5 to 1, s 0.75 to 1 before the inset.
        const float column = static_cast<float>((i - 1) % 2);
        const float row = static_cast<float>((i - 1) / 2);
        out = Cell(0.5f * column, 0.5f * (column + 1.0f), 0.5f + 0.25f * row, 0.5f + 0.25f * (row + 1.0f), hu, hv);
        return true;
    }
    if (layout == 1)
    {
        // The three large images sit against the texture's top-left edges, inset only where they meet others.
        if (i == 0)
            out = FlareImageRect{0.0f, 1.0f - hu, 0.0f, 0.5f - hv};
        else if (i == 1)
            out = FlareImageRect{0.0f, 0.5f - hu, 0.5f, 0.75f - hv};
        else if (i == 2)
            out = FlareImageRect{0.0f, 0.5f - hu, 0.75f, 1.0f - hv};
        else
        {
            // Index 8 gives column 1, row 2: u 0.75 to 1, s 0.75 to 0.875 before the inset.
            const float column = static_cast<float>((i - 3) % 2);
            const float row = static_cast<float>((i - 3) / 2);
            out = Cell(0.5f + 0.25f * column, 0.5f + 0.25f * (column + 1.0f), 0.5f + 0.125f * row,
                       0.5f + 0.125f * (row + 1.0f), hu, hv);
        }
        return true;
    }
    // Layouts from 2 up reach this, so the divisor is at least 1. Layout 5 is a 4 x 4 grid, where
    // index 6 is column 2, row 1.
    const int64_t grid = layout - 1;
    const float cell = 1.0f / static_cast<float>(grid);
    const float column = static_cast<float>(i % grid);
    const float row = static_cast<float>(i / grid);
    out = Cell(cell * column, cell * (column + 1.0f), cell * row, cell * (row + 1.0f), hu, hv);
    return true;
}

FENRA_IMPLEMENT_CLASS(Flare)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Flare)

Flare::Flare(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

void Flare::Reset()
{
    NamedObject::Reset();
    m_Elements.assign(1, FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

void Flare::AfterLoad(AfterLoadMode mode)
{
    NamedObject::AfterLoad(mode);
    m_HalfTexelU = -1.0f;
    m_HalfTexelV = -1.0f;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
}

int Flare::BuildVertices(const Vector3f& p, float brightness, const ColorRGBAf& color, FlareVertex* out)
{
    if (m_HalfTexelU < 0.0f)
    {
        const Texture* texture = m_FlareTexture;
        m_HalfTexelU = texture != nullptr ? texture->GetTexelSizeX() * 0.5f : 0.0f;
        m_HalfTexelV = texture != nullptr ? texture->GetTexelSizeY() * 0.5f : 0.0f;
    }
    float dirX = 1.0f;
    float dirY = 0.0f;
    const float lengthSquared = p.x * p.x + p.y * p.y;
    // A light at the view centre has no direction; the test avoids dividing by zero and leaves (1,
    // 0).
    if (lengthSquared > 0.00001f)
    {
        const float length = std::sqrt(lengthSquared);
        dirX = p.x / length;
        dirY = p.y / length;
    }
    float b = brightness;
    if (m_UseFog)
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        b *= 1.0f - (settings != nullptr ? settings->CalcFogFactor(p.z) : 0.0f);
    }

    int written = 0;
    for (const FlareElement& element : m_Elements)
    {
        FlareImageRect r;
        // The elements share one layout, so this can fail only on the first, before any vertex is
        // written.
        if (!GetFlareImageRect(m_TextureLayout, element.m_ImageIndex, m_HalfTexelU, m_HalfTexelV, r))
            return 0;
        // Scaling by depth cancels the perspective divide, so distance does not change the size on
        // screen. With z negative in front, size is negative too.
        const float size = element.m_Size * p.z * (element.m_Zoom ? b * 0.01f : 0.01f);
        // A corner of the unrotated quad lies about 1.4 x size from its centre; the rotated quad
        // keeps that reach and points a corner along the light's direction.
        const float x = element.m_Rotate ? 1.4f * size * dirX : size;
        const float y = element.m_Rotate ? 1.4f * size * dirY : size;
        const float t = element.m_Position;
        const Vector3f c(p.x * (1.0f - t), p.y * (1.0f - t), p.z);

        ColorRGBAf tint = element.m_Color * b;
        // Fade matters only with the light's colour; without it brightness is always applied.
        if (element.m_UseLightColor)
        {
            tint = ColorRGBAf(element.m_Color.r * color.r, element.m_Color.g * color.g, element.m_Color.b * color.b,
                              element.m_Color.a * color.a);
            if (element.m_Fade)
                tint = tint * b;
        }
        const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(tint);

        FlareVertex* quad = out + written;
        // Each corner is the previous one turned by 90 degrees. As size is negative, an unrotated
        // quad starts at the upper right, hence uMax first; v is flipped because s counts from the
        // top.
        quad[0] = FlareVertex{c.x - x, c.y - y, c.z, bytes, r.uMax, 1.0f - r.sMin};
        quad[1] = FlareVertex{c.x + y, c.y - x, c.z, bytes, r.uMin, 1.0f - r.sMin};
        quad[2] = FlareVertex{c.x + x, c.y + y, c.z, bytes, r.uMin, 1.0f - r.sMax};
        quad[3] = FlareVertex{c.x - y, c.y + x, c.z, bytes, r.uMax, 1.0f - r.sMax};
        written += 4;
    }
    return written;
}

void Flare::Render(const Vector3f& position, float brightness, const ColorRGBAf& color, const ChannelAssigns& channels)
{
    const int count = static_cast<int>(m_Elements.size());
    if (count == 0 || m_TextureLayout < 0 || m_TextureLayout > kMaxFlareLayout)
        return;
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    DynamicVBO& buffer = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!buffer.GetChunk(kFlareVertexChannels, 4 * count, 0, DynamicVBOMode::Quads, &vertices, &indices))
        return;
    const int written = BuildVertices(position, brightness, color, static_cast<FlareVertex*>(vertices));
    // The chunk is given back even when nothing was written.
    buffer.ReleaseChunk(written, 0);
    // Four vertices make two triangles, so 3 elements give 12 vertices and a count of 6.
    if (written > 0)
        buffer.DrawChunk(channels, written / 2);
}
