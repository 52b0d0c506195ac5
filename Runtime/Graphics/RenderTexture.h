#pragma once
// RenderTexture: a texture that cameras, grab passes and scripts draw into. It describes its size, formats and
// flags and owns up to two device surfaces (colour and depth), made lazily: the first time it becomes the active
// target, is grabbed into or is created explicitly. While a surface exists the texture is "created" and its size,
// formats and flags are frozen (the setters log and refuse). At most one render texture is the active target;
// none means the back buffer. Every render texture is on one global list so that all of them can be released at
// once (device lost, a level integrated, render textures switched off). Main thread only.

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

struct FastPropertyName;

namespace Tintforge
{
    class TexEnv;
} // namespace Tintforge

class RenderTexture : public Texture
{
    FENRA_OBJECT(RenderTexture, Texture)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// SetActive flag bits: bit 0 leaves the viewport alone; bits 1 and 2 become device target flags.
    static constexpr int kKeepViewportFlag = 1 << 0;

    RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Releases the surfaces (with the active check), leaves the global list.
    ~RenderTexture() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_DepthFormat, "m_DepthFormat");
        transfer.Transfer(m_ColorFormat, "m_ColorFormat");
        transfer.Transfer(m_IsPowerOfTwo, "m_IsPowerOfTwo", 16);
        transfer.Transfer(m_IsCubemap, "m_IsCubemap");
        transfer.Transfer(m_MipMap, "m_MipMap");
        transfer.Align();
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    }

    /// Sizes to at least 1 (to powers of two with the flag), the flag rules of depth formats and cube maps, then
    /// onto the end of the global list.
    void AfterLoad(AfterLoadMode mode) override;

    // [SECTION] Texture

    TextureDimension GetDimension() const override
    {
        return m_IsCubemap ? TextureDimension::Cube : TextureDimension::Tex2D;
    }
    /// A render texture's pixels live on the device only.
    bool ExtractImage(ImageReference&, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    /// Depth textures sample without anisotropy; the depth surface's texture gets the settings too.
    void ApplySettings() override;
    /// Surfaces are made again on their next use instead.
    void Reload() override {}

    // [SECTION] Surfaces

    /// Makes both surfaces from the settings; false (after one error, or silently while render textures are off)
    /// with no surface left.
    bool Create();
    /// Destroys the surfaces; releasing the active texture logs and leaves no active texture.
    void Release();
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    /// Copies a rectangle of the current target into the surfaces, clipped to the texture.
    void GrabPixels(int left, int top, int width, int height);
    /// UV scale 1, 1 (told to the users) and the texel size.
    void UpdateTexelSize();
    /// Makes the texture the global sheet's value of the texture property, placed with the identity (scale 1, 1,
    /// offset 0, 0). The property's environment; null before the shader library has started. Defined by the shader
    /// library, which sits above textures.
    Tintforge::TexEnv* SetGlobalShaderProperty(FastPropertyName name);

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool IsDepthTexture() const { return m_DepthIsTexture; }

    // [SECTION] Settings (refused, with an error, while created)

    void SetWidth(int width);
    int GetWidth() const { return m_Width; }
    void SetHeight(int height);
    int GetHeight() const { return m_Height; }
    /// 7 stands for the device's default format and is never stored.
    void SetColorFormat(RenderTextureFormat format);
    RenderTextureFormat GetColorFormat() const { return m_ColorFormat; }
    void SetDepthFormat(int format);
    int GetDepthFormat() const { return m_DepthFormat; }
    void SetCubemap(bool cube);
    bool IsCubemap() const { return m_IsCubemap; }
    /// False unless the device renders into mip maps.
    void SetMipMap(bool mipMap);
    bool GetMipMap() const { return m_MipMap; }
    /// A created texture is released and created again under the new rule.
    void SetIsPowerOfTwo(bool powerOfTwo);
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }
    void SetCreatedFromScript(bool fromScript) { m_CreatedFromScript = fromScript; }
    bool IsCreatedFromScript() const { return m_CreatedFromScript; }

    /// Depth bits as scripts give them: 0 or less none, up to 16 the 16-bit buffer, more the 24-bit one.
    static int DepthFormatFromBits(int bits);
    static int BitsFromDepthFormat(int format);

    // [SECTION] The active target and the global switch

    /// Makes the texture (null: the back buffer) the render target, creating its surfaces when needed; true when
    /// the device's bound surfaces changed.
    /// A cube bound without a face (-1) gets the face a camera is drawing into it, if any.
    static bool SetActive(RenderTexture* texture, int cubeFace = -1, int flags = 0);
    static RenderTexture* GetActive();
    /// The face of this cube a camera is drawing now, -1 outside such a render. Whatever binds the cube as the
    /// camera's target meanwhile without naming a face (the last step of the camera's image filters, which knows
    /// only the texture) writes into this face instead of the first.
    void SetDrawnCubeFace(int face) { m_DrawnCubeFace = face; }
    int GetDrawnCubeFace() const { return m_DrawnCubeFace; }
    /// The device renders into textures and the switch is on.
    static bool IsEnabled();
    /// Turning off binds the back buffer and releases every render texture first.
    static void SetEnabled(bool enabled);
    /// The back buffer becomes active, then every render texture releases its surfaces.
    static void ReleaseAll();

private:
    void DestroySurfaces();

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    RenderTextureFormat m_ColorFormat = RenderTexFormat::ARGB32;
    int32_t m_DepthFormat = 2;
    bool m_IsPowerOfTwo = false;
    bool m_IsCubemap = false;
    bool m_MipMap = false;
    TextureID m_SecondaryTexID = 0;
    RenderSurfaceHandle m_ColorHandle = nullptr;
    RenderSurfaceHandle m_DepthHandle = nullptr;
    int64_t m_ColorSurfaceSize = 0;
    int64_t m_DepthSurfaceSize = 0;
    ListNode<RenderTexture> m_RenderTexturesNode;
    bool m_DepthIsTexture = false;
    bool m_CreatedFromScript = false;
    int32_t m_DrawnCubeFace = -1;
};
