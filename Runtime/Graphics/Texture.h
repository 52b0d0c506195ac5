#pragma once
// Texture: the abstract base of every texture object. It owns what all of them share: the sampling settings and
// how they reach the device, the device texture name (taken at construction, 0 without a device, as in the content
// builder), the lightmap format, the UV scale and texel size materials read, and the list of users (the texture
// environments that bind it). It also holds three process-wide policies: the anisotropic filtering mode, the
// master texture limit (top mip levels left out on upload), and the reload of every texture after the graphics
// context was recreated.
//
// The Texture part is not serialized by itself: each derived class transfers the settings and the lightmap format
// in its own field order. Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureSettings.h"

#include <cstdint>

class ImageReference;
class Texture;

/// Something that binds a texture and follows its mip bias and UV scale (a texture environment). A user links
/// itself in when it is given the texture and unlinks when it lets go; a texture that dies first unlinks every
/// user, which keeps its last values.
class TextureUser
{
public:
    TextureUser() = default;
    TextureUser(const TextureUser&) = delete;
    TextureUser& operator=(const TextureUser&) = delete;
    virtual ~TextureUser() { UnlinkFromTexture(); }

    /// Unlinks from any previous texture first; null only unlinks.
    void LinkToTexture(Texture* texture);
    void UnlinkFromTexture();
    Texture* GetLinkedTexture() const { return m_Texture; }

    virtual void TextureMipBiasChanged(float bias) = 0;
    virtual void TextureUVScaleChanged(float scaleX, float scaleY) = 0;

private:
    friend class Texture;
    Texture* m_Texture = nullptr;
    TextureUser* m_Previous = nullptr;
    TextureUser* m_Next = nullptr;
};

/// The process-wide anisotropic filtering policy: 0 none, 1 each texture's own level, 2 at least 9 everywhere.
enum class AnisotropicFiltering : int32_t
{
    Disable = 0,
    PerTexture = 1,
    ForceEnable = 2,
};

class Texture : public NamedObject
{
    FENRA_OBJECT(Texture, NamedObject)
public:
    Texture(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Unlinks every user; deleting the device textures is the derived class's business.
    ~Texture() override;

    void Reset() override;
    /// Clamps the filter and wrap modes into their ranges.
    void CheckConsistency() override;
    /// A texture holds no references to other objects.
    bool SkipsReferenceTracing() const override { return true; }

    // [SECTION] What each kind of texture answers

    virtual TextureDimension GetDimension() const = 0;
    /// Fills the image with this texture's pixels, converting size and format; false when it has none.
    virtual bool ExtractImage(ImageReference& destination, int imageIndex) const = 0;
    /// The device name drawing binds.
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    /// Hands the settings to the device and the mip bias to the users.
    virtual void ApplySettings();
    /// Creates the texture on the device again.
    virtual void Reload() = 0;

    // [SECTION] Settings: a setter changes nothing, and reaches no device, when the value is already stored.

    void SetFilterMode(int32_t mode);
    int32_t GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    void SetAnisoLevel(int32_t level);
    int32_t GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    void SetMipMapBias(float bias);
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }

    /// The texture ID field itself (not GetTextureID): what scripts see as the native name.
    TextureID GetNativeTextureID() const { return m_TexID; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    int32_t GetLightmapFormat() const { return m_LightmapFormat; }

    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    // [SECTION] Process-wide policies

    /// Mode 0 gives the limits (1, 1), 2 gives (9, 16), every other mode (1, 16); then every loaded texture
    /// applies its settings again. The current mode changes nothing.
    static void SetAnisoFilteringMode(int32_t mode);
    static int32_t GetAnisoFilteringMode();
    /// The number of top mip levels left out on upload. The current limit changes nothing; with reload, every
    /// texture is created on the device again.
    static void SetMasterTextureLimit(int32_t limit, bool reload);
    static int32_t GetMasterTextureLimit();
    /// After the context was recreated: every texture reloads, in ascending instance-ID order.
    static void ReloadAllTextures();

protected:
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    int32_t m_LightmapFormat = 0;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;

private:
    friend class TextureUser;
    TextureUser* m_FirstUser = nullptr;
};

/// A new device texture name, or 0 when there is no device.
TextureID CreateTextureIDIfDevice();
