#pragma once
// RenderSettings: the per-level look of the lighting: fog, the ambient colour, the strengths of light halos and
// flares, the halo falloff texture, the default spot-light cookie and the scene's skybox material. Fog values go
// to the graphics device as soon as one changes; the render loops set the ambient colour themselves
// (SetupAmbient). One instance per loaded level, in its manager slot. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>

class Material;
class Texture2D;

class RenderSettings : public LevelGameManager
{
    FENRA_OBJECT(RenderSettings, LevelGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    /// Fog density and halo strength into 0..1.
    void CheckConsistency() override;
    /// Publishes the light attenuation texture, the fog values and the halo texture, and switches the device's
    /// lights off.
    void AfterLoad(AfterLoadMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Fog, "m_Fog", kLookMetaFlags);
        transfer.Align();
        transfer.Transfer(m_FogColor, "m_FogColor", kLookMetaFlags);
        transfer.Transfer(m_FogMode, "m_FogMode", kLookMetaFlags);
        transfer.Transfer(m_FogDensity, "m_FogDensity", kLookMetaFlags);
        transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kLookMetaFlags);
        transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kLookMetaFlags);
        transfer.Transfer(m_AmbientLight, "m_AmbientLight", kLookMetaFlags);
        transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kLookMetaFlags);
        transfer.Transfer(m_HaloStrength, "m_HaloStrength");
        transfer.Transfer(m_FlareStrength, "m_FlareStrength");
        transfer.Transfer(m_HaloTexture, "m_HaloTexture");
        transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    }

    bool GetFog() const { return m_Fog; }
    void SetFog(bool fog);
    int32_t GetFogMode() const { return m_FogMode; }
    void SetFogMode(int32_t mode);
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    float GetFogDensity() const { return m_FogDensity; }
    /// Not clamped: only loading clamps.
    void SetFogDensity(float density);
    float GetFogStart() const { return m_LinearFogStart; }
    void SetFogStart(float start);
    float GetFogEnd() const { return m_LinearFogEnd; }
    void SetFogEnd(float end);
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color);
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    /// The scene's skybox, for cameras without one of their own; null when it does not load.
    Material* GetSkyboxMaterial() const;
    void SetSkybox(Material* material);

    /// The fog values into the device's built-in vectors, and the fog mode passes without their own use (0 with
    /// fog off).
    void ApplyFog();
    /// The device ambient: half the ambient colour, alpha included.
    void SetupAmbient() const;
    /// 1 - e^-(density * distance)^2 with fog on, whatever the mode; 0 with fog off.
    float CalcFogFactor(float distance) const;
    /// The halo texture, else the built-in halo falloff texture, as the global "_HaloFalloff".
    void ApplyHaloTexture();
    /// The halo texture, else the built-in halo falloff texture.
    Texture2D* GetHaloFalloffTexture() const;
    /// The cookie of spot lights without their own: the settings', else the built-in "Soft.psd".
    Texture2D* GetSpotCookie() const;
    /// Every light re-sends its halo and flare (their strengths changed).
    void UpdateLightHalosAndFlares();

    /// The fog mode shader passes without their own use: the settings' mode with fog on, else 0.
    static int32_t GetGlobalFogMode();

private:
    static constexpr uint32_t kLookMetaFlags = 0x800;

    bool m_Fog = false;
    ColorRGBAf m_FogColor;
    int32_t m_FogMode = static_cast<int32_t>(FogMode::Exp2);
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBAf m_AmbientLight;
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
};

/// The settings in their slot, or null.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();
