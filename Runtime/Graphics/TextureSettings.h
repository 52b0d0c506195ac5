#pragma once
// The sampling settings every texture stores and hands to the graphics device: filter, anisotropy, mip bias and
// wrap. The anisotropic limits are process-wide: the quality settings' filtering mode narrows or widens them for
// every texture at once (Texture::SetAnisoFilteringMode).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

struct GLTextureSettings
{
    static const char* GetTypeString() { return "GLTextureSettings"; }

    /// TextureFilterMode: 0 point, 1 bilinear, 2 trilinear.
    int32_t m_FilterMode = 1;
    /// The requested anisotropic level; 0 means none.
    int32_t m_Aniso = 1;
    /// Handed to the texture environments that bind the texture.
    float m_MipBias = 0.0f;
    /// TextureWrapMode: 0 repeat, 1 clamp.
    int32_t m_WrapMode = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }

    void Reset() { *this = GLTextureSettings(); }
    /// Clamps the filter mode into 0..2 and the wrap mode into 0..1.
    void Validate();

    /// The level the device samples with: 1 without anisotropy or with point filtering, else the requested level
    /// kept inside the process-wide limits.
    int GetEffectiveAnisoLevel() const;

    /// Sets the device's sampling of the texture; nothing while the ID names no device texture yet (the texture
    /// applies its settings again after its upload).
    void Apply(TextureID texture, TextureDimension dimension, bool hasMipMap) const;

    /// Stores both limits; a minimum below 1 or a maximum above 16 is reported but stored all the same.
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);

    bool operator==(const GLTextureSettings&) const = default;
};
