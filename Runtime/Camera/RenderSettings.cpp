/*
 * Keeps a level's fog, ambient, halo, flare, skybox and cookie settings and hands them to the
 * graphics device, the shader globals and the lights. The fog setters store a value and call
 * ApplyFog, which refreshes the global fog mode and the device's built-in vectors; the halo and
 * flare strength setters make the lights update instead. AfterLoad publishes the fog and textures
 * of a newly loaded object. The fog mode and the cached cookie ID are file statics shared by all
 * instances, so the instance that applied its fog last decides the mode.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/ShaderState.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr ColorRGBAf kDefaultFogColor(0.5f, 0.5f, 0.5f, 1.0f);
    constexpr ColorRGBAf kDefaultAmbientLight(0.2f, 0.2f, 0.2f, 1.0f);
    constexpr const char* kDefaultSpotCookie = "Soft.psd";

    int32_t s_GlobalFogMode = 0;
    // The built-in cookie, looked up again whenever the ID no longer resolves.
    int32_t s_SpotCookieInstanceID = 0;

    // A free function, so it can be handed over as a plain pointer; it reads the static and so
    // needs no settings object in the slot.
    int SceneFogMode()
    {
        return RenderSettings::GetGlobalFogMode();
    }

    // A name that is not a built-in vector is ignored, and SetVector runs only with an index that
    // was found.
    void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
    {
        int index = -1;
        if (FindBuiltinVector(name, &index))
            device.GetBuiltinParamValues().SetVector(index, value);
    }

    void SetGlobalTexture(const char* name, Texture* texture)
    {
        if (Tintforge::PropertySheet* global = Tintforge::GetGlobalProperties())
            global->SetTexture(FastPropertyName(name), texture);
    }
} // namespace

FENRA_IMPLEMENT_CLASS(RenderSettings)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

RenderSettings::RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode), m_FogColor(kDefaultFogColor), m_AmbientLight(kDefaultAmbientLight)
{
}

// Sets fields only and sends nothing to the device. The skybox, halo texture and cookie references
// keep their values.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = kDefaultFogColor;
    m_FogMode = static_cast<int32_t>(FogMode::Exp2);
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientLight = kDefaultAmbientLight;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // A density of 1.7 becomes 1.0. The flare strength and the linear fog distances are left as
    // they are.
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    Tintforge::SetSceneFogModeFunction(&SceneFogMode);
    SetGlobalTexture("_LightTextureB0", GetBuiltinAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    GetGfxDevice().DisableLights(0);
    // The mode is tested as a set of bits, so other bits may be set beside this one. With the bit
    // set, the lights are not updated from here.
    const bool readFromFile =
        (static_cast<int32_t>(mode) & static_cast<int32_t>(AfterLoadMode::LoadedOnMainThread)) != 0;
    if (!readFromFile)
        UpdateLightHalosAndFlares();
}

int32_t RenderSettings::GetGlobalFogMode()
{
    return s_GlobalFogMode;
}

void RenderSettings::ApplyFog()
{
    // Fog switched off shows only in the mode, as 0; the four vectors below are sent either way.
    s_GlobalFogMode = m_Fog ? m_FogMode : 0;
    GfxDevice& device = GetGfxDevice();
    // Single numbers fill all four components, so a shader reads the same value from whichever one
    // it uses.
    SetBuiltinVector(device, "fenra_FogStart",
                     Vector4f(m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart));
    SetBuiltinVector(device, "fenra_FogEnd", Vector4f(m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd));
    SetBuiltinVector(device, "fenra_FogDensity", Vector4f(m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity));
    SetBuiltinVector(device, "fenra_FogColor", Vector4f(m_FogColor.r, m_FogColor.g, m_FogColor.b, m_FogColor.a));
}

void RenderSettings::SetupAmbient() const
{
    // The default (0.2, 0.2, 0.2, 1) is sent as (0.1, 0.1, 0.1, 0.5).
    GetGfxDevice().SetAmbient(m_AmbientLight * 0.5f);
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // Density 0.01 at distance 100 gives 1, so the factor is 1 - e^-1, about 0.63; at distance 0
    // it is 0.
    const float scaled = m_FogDensity * distance;
    return 1.0f - std::exp(-(scaled * scaled));
}

void RenderSettings::ApplyHaloTexture()
{
    SetGlobalTexture("_HaloFalloff", GetHaloFalloffTexture());
}

Texture2D* RenderSettings::GetHaloFalloffTexture() const
{
    Texture2D* halo = m_HaloTexture;
    return halo != nullptr ? halo : GetBuiltinHaloTexture();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial;
}

void RenderSettings::SetSkybox(Material* material)
{
    m_SkyboxMaterial = material;
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    if (Texture2D* cookie = m_SpotCookie)
        return cookie;
    // The cache holds an ID and not a pointer, so a texture destroyed since reads as null and is
    // looked up again.
    if (Texture2D* cached = PPtr<Texture2D>::FromInstanceID(s_SpotCookieInstanceID))
        return cached;
    auto* builtin =
        static_cast<Texture2D*>(GetBuiltinResourceManager().GetResource(Texture2D::kClassID, kDefaultSpotCookie));
    // A failed lookup stores 0, so the next call tries again.
    s_SpotCookieInstanceID = builtin != nullptr ? builtin->GetInstanceID() : 0;
    return builtin;
}

void RenderSettings::UpdateLightHalosAndFlares()
{
    std::vector<int32_t> lights;
    Object::FindAllDerivedObjects(Light::kClassID, &lights);
    for (const int32_t instanceID : lights)
    {
        // The IDs are gathered first and resolved one by one, so a light that no longer exists is
        // skipped.
        if (auto* light = static_cast<Light*>(InstanceIDToObject(instanceID)))
        {
            light->UpdateHalo();
            light->UpdateFlare();
        }
    }
}

void RenderSettings::SetFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(int32_t mode)
{
    // Stored without a range check. While fog is off, the published mode stays 0 and this value
    // takes effect once fog is switched on.
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFog();
}

void RenderSettings::SetFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFog();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    // This sends the fog values, which hold no ambient; the new colour reaches the device with the
    // next SetupAmbient.
    ApplyFog();
}

void RenderSettings::SetHaloStrength(float strength)
{
    // Stored before the lights update, so a light that reads the strength back gets the new one.
    // The value is not clamped here.
    m_HaloStrength = strength;
    UpdateLightHalosAndFlares();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    UpdateLightHalosAndFlares();
}

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetGameManager(ManagerSlot::kRenderSettings));
}

RenderSettings& GetRenderSettings()
{
    // The slot must be filled, as the pointer is not checked; where it may be empty, use
    // GetRenderSettingsPtr and test for null.
    return *GetRenderSettingsPtr();
}
