/*
 * Render textures move between two states here: settings that can be edited, and device surfaces
 * made from them. Create checks the settings, may shrink the size, and asks the device for the
 * surfaces; Release gives them back and opens the settings again. SetActive and GrabPixels call
 * Create on demand, so most users never do. The active texture, the global switch and the list of
 * textures are shared by all instances. AfterLoad puts a texture on that list, and ReleaseAll
 * walks it.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenTargetRects.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>

FENRA_IMPLEMENT_CLASS(RenderTexture)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

namespace
{
    // Not an owner. Release clears it when it names the texture being released, and the destructor
    // calls Release, so it does not outlive its texture.
    RenderTexture* s_Active = nullptr;
    bool s_Enabled = true;

    // A static inside the function is built on first use, so the list exists whatever the order in
    // which other files' globals are set up.
    List<RenderTexture>& RenderTextures()
    {
        static List<RenderTexture> s_List;
        return s_List;
    }

    /// The device's choice for format 7, or the format itself.
    RenderTextureFormat ResolveDefaultFormat(RenderTextureFormat format)
    {
        if (format != RenderTexFormat::Default)
            return format;
        // A format can be set before there is a device; the default is then ARGB32.
        GfxDevice* device = GetGfxDevicePointer();
        return device != nullptr ? device->GetDefaultRenderTextureFormat()
                                 : RenderTextureFormat(RenderTexFormat::ARGB32);
    }

    /// The nearer power of two; halfway goes up, a power of two stays.
    int32_t NearestPowerOfTwo(int32_t value)
    {
        return static_cast<int32_t>(ClosestPowerOfTwo(static_cast<uint32_t>(value)));
    }

    // Zero is no power of two, so Create reports a zero side under this rule when the flag is set,
    // and under the size rule otherwise.
    bool IsPositivePowerOfTwo(int32_t value)
    {
        return IsPowerOfTwo(static_cast<uint32_t>(value));
    }

    /// Both GL devices render textures upright, so a bound render texture never flips the projection.
    constexpr bool kDeviceRendersTexturesUpright = true;
} // namespace

// The second texture ID is reserved up front for the depth surface. Create uses it only when depth
// can be sampled beside a colour surface.
RenderTexture::RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode), m_SecondaryTexID(CreateTextureIDIfDevice()), m_RenderTexturesNode(this)
{
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    // Must come before the object goes away: it frees the surfaces and clears the active record if
    // it points here.
    Release();
    m_RenderTexturesNode.RemoveFromList();
}

void RenderTexture::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Raised to 1 before the rounding, so a stored size of 0 becomes 1 with or without the flag.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    if (m_IsPowerOfTwo)
    {
        // 300 becomes 256 and 400 becomes 512; 384 lies halfway and becomes 512.
        m_Width = NearestPowerOfTwo(m_Width);
        m_Height = NearestPowerOfTwo(m_Height);
    }
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    // Follows the rounding, so the height copies the final width: a 64 x 32 cube becomes 64 x 64.
    if (m_IsCubemap)
        m_Height = m_Width;
    // Wrap mode 0 survives only on colour textures with the power-of-two flag.
    if ((!m_IsPowerOfTwo && m_TextureSettings.m_WrapMode == 0) || IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    // ReleaseAll reaches only textures on this list, so one that has not been through AfterLoad
    // keeps its surfaces there.
    RenderTextures().push_back(m_RenderTexturesNode);
    UpdateTexelSize();
}

void RenderTexture::ApplySettings()
{
    // This changes the stored setting, not just what is sent to the device. Create decides
    // m_DepthIsTexture before it calls here.
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthIsTexture)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    if (m_DepthIsTexture)
        m_TextureSettings.Apply(m_SecondaryTexID, GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

void RenderTexture::UpdateTexelSize()
{
    m_UVScaleX = 1.0f;
    m_UVScaleY = 1.0f;
    NotifyUVScaleChanged();
    // The setters accept 0 and leave the refusal to Create, so this guards the division; the old
    // texel size then stays.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
}

// [SECTION] Surfaces

void RenderTexture::DestroySurfaces()
{
    // Without a device the handles are only forgotten, but IsCreated still turns false and the
    // setters work again.
    GfxDevice* device = GetGfxDevicePointer();
    if (device != nullptr)
    {
        if (m_ColorHandle != nullptr)
            device->DestroyRenderSurface(m_ColorHandle, m_ColorSurfaceSize);
        if (m_DepthHandle != nullptr)
            device->DestroyRenderSurface(m_DepthHandle, m_DepthSurfaceSize);
    }
    m_ColorHandle = nullptr;
    m_DepthHandle = nullptr;
    m_ColorSurfaceSize = 0;
    m_DepthSurfaceSize = 0;
}

bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    // Old surfaces go before any check, so every refusal below leaves the texture without surfaces
    // and a repeated Create does not leak.
    DestroySurfaces();
    GfxDevice& device = GetGfxDevice();

    // For script-made textures the size decides the flag, so 100 x 100 drops it instead of failing
    // the next check.
    if (m_CreatedFromScript)
        m_IsPowerOfTwo = IsPositivePowerOfTwo(m_Width) && IsPositivePowerOfTwo(m_Height);
    if (m_IsPowerOfTwo && (!IsPositivePowerOfTwo(m_Width) || !IsPositivePowerOfTwo(m_Height)))
    {
        FENRA_ERROR_OBJECT("RenderTexture.Create failed: width or height is not a power of two", GetInstanceID());
        return false;
    }
    if (m_Width <= 0 || m_Height <= 0)
    {
        FENRA_ERROR_OBJECT("RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID());
        return false;
    }
    if (m_IsCubemap && (!m_IsPowerOfTwo || m_Width != m_Height))
    {
        FENRA_ERROR_OBJECT("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                           GetInstanceID());
        return false;
    }
    // Without the flag a size that is too large is refused. With it both sides are halved until
    // they fit: 256 x 512 under a maximum of 64 becomes 32 x 64. The new size stays in the
    // texture, and equal cube sides stay equal.
    if (!device.IsRenderTargetSizeSupported(m_Width, m_Height))
    {
        if (!m_IsPowerOfTwo)
        {
            FENRA_ERROR_OBJECT("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        if (gGraphicsCaps.maxRenderTextureSize <= 3)
        {
            FENRA_ERROR_OBJECT("RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID());
            return false;
        }
        // A maximum of at least 4 accepts 4 x 4, so the halving ends.
        do
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        } while (!device.IsRenderTargetSizeSupported(m_Width, m_Height));
    }
    // The range test must come first, because the format is the index into the capability array.
    const bool formatKnown = m_ColorFormat >= 0 && m_ColorFormat < RenderTexFormat::kCount;
    if (!formatKnown || !gGraphicsCaps.renderTextureFormatSupported[m_ColorFormat])
    {
        FENRA_ERROR_OBJECT("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }

    // The main ID is what users sample. It normally goes to the colour surface, and the depth
    // surface gets no texture ID.
    TextureID colorID = m_TexID;
    TextureID depthID = 0;
    m_DepthIsTexture = false;
    if (IsDepthRenderTextureFormat(m_ColorFormat) && gGraphicsCaps.hasDepthTextures)
    {
        // For a depth format, sampling the texture should read depth, so the main ID moves to the
        // depth surface.
        colorID = 0;
        depthID = m_TexID;
    }
    else if (!m_IsCubemap && m_DepthFormat != 0 && gGraphicsCaps.hasDepthTextures)
    {
        // Colour keeps the main ID and depth gets the second one, so both can be sampled. Cube
        // maps are left out.
        depthID = m_SecondaryTexID;
        m_DepthIsTexture = true;
    }

    m_ColorHandle = device.CreateRenderColorSurface(colorID, m_Width, m_Height, m_ColorFormat, m_IsPowerOfTwo,
                                                    m_IsCubemap, m_MipMap, m_ColorSurfaceSize);
    m_DepthHandle =
        device.CreateRenderDepthSurface(depthID, m_Width, m_Height, static_cast<DepthBufferFormat>(m_DepthFormat),
                                        m_IsPowerOfTwo, m_ColorFormat == 3, m_DepthSurfaceSize);
    // One surface is enough for success, so a created texture may lack a colour surface;
    // GrabPixels checks for that.
    if (m_ColorHandle == nullptr && m_DepthHandle == nullptr)
    {
        m_ColorSurfaceSize = 0;
        m_DepthSurfaceSize = 0;
        m_DepthIsTexture = false;
        FENRA_ERROR_OBJECT("RenderTexture.Create failed", GetInstanceID());
        return false;
    }
    if (m_CreatedFromScript)
    {
        for (RenderSurfaceHandle surface : {m_ColorHandle, m_DepthHandle})
        {
            // Replaces the two lowest flag bits with 2 and keeps the others: 0xD becomes 0xE.
            if (surface != nullptr)
                device.SetSurfaceFlags(surface, (device.GetSurfaceFlags(surface) & ~3u) | 2u);
        }
    }
    ApplySettings();
    // The halving above may have changed the size since the texel size was last computed.
    UpdateTexelSize();
    return true;
}

void RenderTexture::Release()
{
    if (s_Active == this)
    {
        FENRA_ERROR_OBJECT("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        // Otherwise GetActive would go on returning a texture without surfaces.
        s_Active = nullptr;
    }
    if (IsCreated())
        DestroySurfaces();
}

void RenderTexture::GrabPixels(int left, int top, int width, int height)
{
    // A texture with only a depth surface has nothing to copy colour into, whether it was made
    // earlier or by the next check.
    if (m_ColorHandle == nullptr && m_DepthHandle != nullptr)
        return;
    if (!IsCreated() && (!Create() || m_ColorHandle == nullptr))
        return;
    // The part left of the target is cut from the width: left -10 with width 50 becomes 0 with 40,
    // and a 32 wide texture then limits it to 32.
    if (left < 0)
    {
        width += left;
        left = 0;
    }
    if (top < 0)
    {
        height += top;
        top = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(m_ColorHandle, m_DepthHandle, left, top, width, height);
    ++device.GetFrameStats().changes.renderTargetChanges;
}

// [SECTION] Settings

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        FENRA_ERROR_OBJECT("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        FENRA_ERROR_OBJECT("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetColorFormat(RenderTextureFormat format)
{
    if (IsCreated())
    {
        FENRA_ERROR_OBJECT("Changing format of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // Resolved now, so the getter and Create's capability check see a real format.
    m_ColorFormat = ResolveDefaultFormat(format);
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        FENRA_ERROR_OBJECT("Setting depth of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetCubemap(bool cube)
{
    if (IsCreated())
    {
        FENRA_ERROR_OBJECT("Setting cubemap mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // Only the flag changes; equal sides are enforced by AfterLoad or checked by Create.
    m_IsCubemap = cube;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The capability is applied before the comparison, so asking for mip maps on a device without
    // them equals the stored false and returns quietly, even on a created texture.
    mipMap = mipMap && gGraphicsCaps.hasMipMapRenderTextures;
    if (mipMap == m_MipMap)
        return;
    if (IsCreated())
    {
        FENRA_ERROR_OBJECT("Setting mipmap mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_MipMap = mipMap;
}

void RenderTexture::SetIsPowerOfTwo(bool powerOfTwo)
{
    if (powerOfTwo == m_IsPowerOfTwo)
        return;
    m_IsPowerOfTwo = powerOfTwo;
    if (IsCreated())
    {
        Release();
        // Create may refuse the new rule, for example 100 x 100 with the flag set; the texture is
        // then left without surfaces.
        Create();
    }
}

int RenderTexture::DepthFormatFromBits(int bits)
{
    if (bits <= 0)
        return 0;
    return bits <= 16 ? 1 : 2;
}

int RenderTexture::BitsFromDepthFormat(int format)
{
    switch (format)
    {
        case 1:
            // The way back is coarser than the way in: 32 bits are stored as format 2 and read
            // back as 24.
            return 16;
        case 2:
            return 24;
        default:
            return 0;
    }
}

// [SECTION] The active target and the global switch

bool RenderTexture::SetActive(RenderTexture* texture, int cubeFace, int flags)
{
    // Without a device the caps allow no render texture: the screen stays bound and nothing changes.
    if (!IsEnabled())
        texture = nullptr;
    // A texture that cannot be created falls back to the back buffer, so the caller must ask
    // GetActive what was bound.
    if (texture != nullptr && !texture->IsCreated() && (!texture->Create() || !texture->IsCreated()))
        texture = nullptr;
    if (texture != nullptr && texture->m_IsCubemap && cubeFace < 0)
        cubeFace = texture->m_DrawnCubeFace;

    GfxDevice& device = GetGfxDevice();
    // Read before the new targets are bound; the comparison below decides the return value and
    // whether the viewport is set.
    const RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface();
    const RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    const RenderSurfaceHandle color = texture != nullptr ? texture->m_ColorHandle : nullptr;
    const RenderSurfaceHandle depth = texture != nullptr ? texture->m_DepthHandle : nullptr;
    // Request bit 2 becomes device flag 2 and bit 1 becomes device flag 1, so flags of 6 arrive as
    // 3.
    uint32_t deviceFlags = (flags & (1 << 2)) != 0 ? 2u : 0u;
    if ((flags & (1 << 1)) != 0)
        deviceFlags += 1u;
    device.SetRenderTargetsWithFlags(color, depth, cubeFace, deviceFlags);
    // The record follows the request even when the surfaces were bound already (another face of the same cube,
    // or a target bound behind the record's back).
    s_Active = texture;
    // Another face of the same cube has the same surfaces, so it returns false and keeps the
    // viewport although the device was told the new face.
    if (color == previousColor && depth == previousDepth)
        return false;

    if ((flags & kKeepViewportFlag) == 0)
    {
        if (texture != nullptr)
            device.SetViewport(0, 0, texture->m_Width, texture->m_Height);
        else
            SetViewportToScreenWindow(device);
    }
    device.SetProjectionFlipped(texture != nullptr && !kDeviceRendersTexturesUpright);
    return true;
}

RenderTexture* RenderTexture::GetActive()
{
    return s_Active;
}

bool RenderTexture::IsEnabled()
{
    return gGraphicsCaps.canRenderToTexture && s_Enabled;
}

void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
    {
        SetActive(nullptr, -1, 0);
        ReleaseAll();
    }
    // Switching on creates nothing; each texture gets its surfaces at its next use.
    s_Enabled = enabled;
}

void RenderTexture::ReleaseAll()
{
    // With the back buffer active first, no Release below finds its own texture active and logs an
    // error.
    SetActive(nullptr, -1, 0);
    s_Active = nullptr;
    // Release leaves the list alone, so the nodes stay valid during the walk.
    for (auto& node : RenderTextures())
        node.GetData()->Release();
}
