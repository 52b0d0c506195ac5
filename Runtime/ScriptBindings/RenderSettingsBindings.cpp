// Bindings of FenraEngine.RenderSettings (scripting-api/rendering/RenderSettings.cs): the running scene's render
// settings manager. Every scene has one; between scenes (no manager) the getters read zeros and the setters do
// nothing.

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"

namespace
{
    // The caller has to name Value, because it appears only as the return type and cannot be
    // deduced, while Getter is deduced from the member pointer. Value() is what an absent manager
    // reads as: false, 0, 0.0f or a null pointer for the simple types used below.
    template <class Value, class Getter> Value Read(Getter getter)
    {
        // The manager is looked up afresh on each call and not kept, so a getter follows a change
        // of scene.
        const RenderSettings* settings = GetRenderSettingsPtr();
        return settings != nullptr ? (settings->*getter)() : Value();
    }

    // Both template types are deduced here. The value is an argument, so the caller works it out
    // before the manager is looked up: a setter that dereferences a pointer or resolves a handle
    // does so even when there is no manager to take the result.
    template <class Setter, class Value> void Write(Setter setter, const Value& value)
    {
        if (RenderSettings* settings = GetRenderSettingsPtr())
            (settings->*setter)(value);
    }

    ScriptingBool RenderSettings_get_fog()
    {
        // The native bool is turned into exactly 1 or 0 for the managed side. Without a manager,
        // fog reads as off.
        return Read<bool>(&RenderSettings::GetFog) ? 1 : 0;
    }

    void RenderSettings_set_fog(ScriptingBool fog)
    {
        // Any non-zero value switches fog on, so 2 is stored as true just as 1 is.
        Write(&RenderSettings::SetFog, fog != 0);
    }

    int32_t RenderSettings_get_fogMode()
    {
        return Read<int32_t>(&RenderSettings::GetFogMode);
    }

    // The mode goes through as a plain integer with no range check at this level; whatever number
    // the script passes reaches SetFogMode.
    void RenderSettings_set_fogMode(int32_t mode)
    {
        Write(&RenderSettings::SetFogMode, mode);
    }

    // Colors travel through a pointer supplied by the caller instead of a return value. The target
    // is written in either case, with the default color when there is no manager, so the caller
    // does not keep an old value.
    void RenderSettings_INTERNAL_get_fogColor(ColorRGBAf* color)
    {
        *color = Read<ColorRGBAf>(&RenderSettings::GetFogColor);
    }

    void RenderSettings_INTERNAL_set_fogColor(const ColorRGBAf* color)
    {
        // The pointer is dereferenced before Write tests for a manager, so it must point to a
        // color even between scenes.
        Write(&RenderSettings::SetFogColor, *color);
    }

    float RenderSettings_get_fogDensity()
    {
        return Read<float>(&RenderSettings::GetFogDensity);
    }

    void RenderSettings_set_fogDensity(float density)
    {
        Write(&RenderSettings::SetFogDensity, density);
    }

    float RenderSettings_get_fogStartDistance()
    {
        return Read<float>(&RenderSettings::GetFogStart);
    }

    // Start and end are set separately and not compared here, so a script may move them in either
    // order, passing through a moment when start lies beyond end.
    void RenderSettings_set_fogStartDistance(float start)
    {
        Write(&RenderSettings::SetFogStart, start);
    }

    float RenderSettings_get_fogEndDistance()
    {
        return Read<float>(&RenderSettings::GetFogEnd);
    }

    void RenderSettings_set_fogEndDistance(float end)
    {
        Write(&RenderSettings::SetFogEnd, end);
    }

    void RenderSettings_INTERNAL_get_ambientLight(ColorRGBAf* color)
    {
        *color = Read<ColorRGBAf>(&RenderSettings::GetAmbientLight);
    }

    // Same pointer convention as the fog color setter: the color is read through the pointer
    // first, then handed on if a manager exists.
    void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBAf* color)
    {
        Write(&RenderSettings::SetAmbientLight, *color);
    }

    float RenderSettings_get_haloStrength()
    {
        return Read<float>(&RenderSettings::GetHaloStrength);
    }

    void RenderSettings_set_haloStrength(float strength)
    {
        Write(&RenderSettings::SetHaloStrength, strength);
    }

    float RenderSettings_get_flareStrength()
    {
        return Read<float>(&RenderSettings::GetFlareStrength);
    }

    void RenderSettings_set_flareStrength(float strength)
    {
        Write(&RenderSettings::SetFlareStrength, strength);
    }

    MonoObject* RenderSettings_get_skybox()
    {
        // Read<Material*> yields a null pointer when there is no manager, so that case and a scene
        // with no skybox material take the same path into the wrapper conversion.
        return ObjectToManagedWrapper(Read<Material*>(&RenderSettings::GetSkyboxMaterial));
    }

    // A null or destroyed material leaves the scene without a skybox.
    void RenderSettings_set_skybox(MonoObject* material)
    {
        // The handle is resolved with the plain conversion, which raises nothing here, because
        // null is a meaningful value for this property.
        Write(&RenderSettings::SetSkybox, ManagedWrapperToObjectOfClass<Material>(material));
    }
} // namespace

// The strings are the managed type and method names that the runtime binds by, and each C++
// signature has to agree with its managed declaration. Renaming or retyping one side means
// changing the other.
void RegisterRenderSettingsBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.RenderSettings::get_fog", RenderSettings_get_fog);
    Register("FenraEngine.RenderSettings::set_fog", RenderSettings_set_fog);
    Register("FenraEngine.RenderSettings::get_fogMode", RenderSettings_get_fogMode);
    Register("FenraEngine.RenderSettings::set_fogMode", RenderSettings_set_fogMode);
    // The INTERNAL_ entries are the color accessors that take a pointer; the other properties are
    // passed and returned directly.
    Register("FenraEngine.RenderSettings::INTERNAL_get_fogColor", RenderSettings_INTERNAL_get_fogColor);
    Register("FenraEngine.RenderSettings::INTERNAL_set_fogColor", RenderSettings_INTERNAL_set_fogColor);
    Register("FenraEngine.RenderSettings::get_fogDensity", RenderSettings_get_fogDensity);
    Register("FenraEngine.RenderSettings::set_fogDensity", RenderSettings_set_fogDensity);
    Register("FenraEngine.RenderSettings::get_fogStartDistance", RenderSettings_get_fogStartDistance);
    Register("FenraEngine.RenderSettings::set_fogStartDistance", RenderSettings_set_fogStartDistance);
    Register("FenraEngine.RenderSettings::get_fogEndDistance", RenderSettings_get_fogEndDistance);
    Register("FenraEngine.RenderSettings::set_fogEndDistance", RenderSettings_set_fogEndDistance);
    Register("FenraEngine.RenderSettings::INTERNAL_get_ambientLight", RenderSettings_INTERNAL_get_ambientLight);
    Register("FenraEngine.RenderSettings::INTERNAL_set_ambientLight", RenderSettings_INTERNAL_set_ambientLight);
    Register("FenraEngine.RenderSettings::get_haloStrength", RenderSettings_get_haloStrength);
    Register("FenraEngine.RenderSettings::set_haloStrength", RenderSettings_set_haloStrength);
    Register("FenraEngine.RenderSettings::get_flareStrength", RenderSettings_get_flareStrength);
    Register("FenraEngine.RenderSettings::set_flareStrength", RenderSettings_set_flareStrength);
    Register("FenraEngine.RenderSettings::get_skybox", RenderSettings_get_skybox);
    Register("FenraEngine.RenderSettings::set_skybox", RenderSettings_set_skybox);
}
