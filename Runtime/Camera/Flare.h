#pragma once
// Flare: the lens-flare asset, a texture of several images in a fixed layout and the elements strung from a
// light's screen point through the centre of the view, each with its image, place, size, colour and behaviour.
// Flare::Render draws one flare for the current camera; FlareManager.h decides which are seen and how brightly.
// Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <vector>

class ChannelAssigns;
class Texture;

struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    /// 0 at the light, 1 at the view centre; other values extrapolate.
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
        transfer.Transfer(m_Position, "m_Position", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
        transfer.Align();
    }
};

/// One corner of a flare quad: position, colour and first texture coordinate.
struct FlareVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "position, colour and one texture coordinate");

/// An image's rectangle in the texture; s counts from the top.
struct FlareImageRect
{
    float uMin, uMax, sMin, sMax;
};

/// The layouts a flare texture may have: 0, 1, and the grids of 1 x 1 to 63 x 63 images.
constexpr int32_t kMaxFlareLayout = 64;

/// The rectangle of image `index` in `layout`, inset by the half texel (hu, hv). False for layouts outside
/// 0..kMaxFlareLayout, which have no image rule.
bool GetFlareImageRect(int32_t layout, uint32_t index, float hu, float hv, FlareImageRect& out);

class Flare : public NamedObject
{
    FENRA_OBJECT(Flare, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    Flare(BaseAllocator* allocator, ObjectCreationMode mode);

    /// One default element, layout 0, fog on; the texture is kept.
    void Reset() override;
    /// Forgets the half texel, so the next draw measures the texture again.
    void AfterLoad(AfterLoadMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
        transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
        transfer.Transfer(m_Elements, "m_Elements", 0x800);
        transfer.Transfer(m_UseFog, "m_UseFog");
        transfer.Align();
    }

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

    /// Fills four vertices per element for the flare at camera-space `position` (z negative in front) into
    /// `out` (room for 4 x element count). Returns the vertices written: 0 for a layout without image rule.
    int BuildVertices(const Vector3f& position, float brightness, const ColorRGBAf& color, FlareVertex* out);

    /// Draws the elements through the device's dynamic buffer with the pass `channels` came from. The caller
    /// sets view identity and the camera's projection.
    void Render(const Vector3f& position, float brightness, const ColorRGBAf& color, const ChannelAssigns& channels);

private:
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;

    /// Half the texture's texel size; negative until measured.
    float m_HalfTexelU = -1.0f;
    float m_HalfTexelV = -1.0f;
};
