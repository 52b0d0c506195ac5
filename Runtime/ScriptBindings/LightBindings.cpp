// Bindings of FenraEngine.Light (scripting-api/rendering/Light.cs): a light's settings, the pixel-light count of the
// current quality level, and the active lights that reach a layer.

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>
#include <vector>

namespace
{
    // Layers map to the bits of a 32-bit culling mask, so this is also the first shift count that
    // a uint32_t cannot take.
    constexpr int32_t kLayerCount = 32;

    /// The light behind the handle; a null or destroyed one raises the null-reference exception and gives null.
    Light* Resolve(MonoObject* self)
    {
        Light* light = ManagedWrapperToObjectOfClass<Light>(self);
        if (light == nullptr)
            RaiseNullReferenceException(self);
        // Null comes back after the raise, so the accessors below test for it and answer 0, null
        // or nothing.
        return light;
    }

    int32_t Light_get_type(MonoObject* self)
    {
        Light* light = Resolve(self);
        // The 0 for an unresolved light is a filler behind a raised exception, although the same
        // number could also be a real type value.
        return light != nullptr ? static_cast<int32_t>(light->GetType()) : 0;
    }

    void Light_set_type(MonoObject* self, int32_t type)
    {
        // The script's number is cast without a range check here, so SetType can be handed a value
        // that no enumerator names.
        if (Light* light = Resolve(self))
            light->SetType(static_cast<LightType>(type));
    }

    void Light_INTERNAL_get_color(MonoObject* self, ColorRGBAf* color)
    {
        // Without a light, the caller's colour is left as it was.
        if (Light* light = Resolve(self))
            *color = light->GetColor();
    }

    void Light_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* color)
    {
        if (Light* light = Resolve(self))
            light->SetColor(*color);
    }

    float Light_get_intensity(MonoObject* self)
    {
        Light* light = Resolve(self);
        // A light that really has intensity 0 gives the same number, but without an exception.
        return light != nullptr ? light->GetIntensity() : 0.0f;
    }

    // The light keeps it in 0..8.
    void Light_set_intensity(MonoObject* self, float intensity)
    {
        // The limits are applied by the light and not here, so a script may read back a different
        // value from the one it wrote.
        if (Light* light = Resolve(self))
            light->SetIntensity(intensity);
    }

    float Light_get_range(MonoObject* self)
    {
        Light* light = Resolve(self);
        return light != nullptr ? light->GetRange() : 0.0f;
    }

    // Anything not above 0, NaN included, stores 0.
    void Light_set_range(MonoObject* self, float range)
    {
        Light* light = Resolve(self);
        if (light == nullptr)
            return;
        // The test is written so that NaN fails it: comparisons with NaN are false, which selects
        // the 0 branch. So 12.5 stays 12.5, while -3 and NaN become 0. Turning it round to "range
        // <= 0 ? 0 : range" would let NaN through.
        light->SetRange(range > 0.0f ? range : 0.0f);
        // Comes after the store, so that the update works with the new range.
        light->UpdateTextureAndKeyword();
    }

    float Light_get_spotAngle(MonoObject* self)
    {
        Light* light = Resolve(self);
        return light != nullptr ? light->GetSpotAngle() : 0.0f;
    }

    // The angle is stored as given, then the consistency check brings it, and every other clamped setting a
    // script stored out of range (the shadow values), back into range.
    void Light_set_spotAngle(MonoObject* self, float angle)
    {
        Light* light = Resolve(self);
        if (light == nullptr)
            return;
        // The order of these three calls matters: the check can correct only an angle that is
        // already stored, and the update must see the corrected value. With the check left out,
        // the raw angle would stay in the light.
        light->SetSpotAngle(angle);
        light->CheckConsistency();
        light->UpdateTextureAndKeyword();
    }

    int32_t Light_get_shadows(MonoObject* self)
    {
        Light* light = Resolve(self);
        // The shadow type is passed as a plain integer in both directions, without the enum cast
        // used for the light type.
        return light != nullptr ? light->GetShadows() : 0;
    }

    void Light_set_shadows(MonoObject* self, int32_t type)
    {
        if (Light* light = Resolve(self))
            light->SetShadows(type);
    }

    // The shadow values are stored unchecked.
    template <float ShadowSettings::*Field> float ShadowValue(Light& light)
    {
        // The field is a template argument, so each shadow value gets its own accessor function at
        // compile time. Another float setting needs only new registrations, not new functions.
        return light.GetShadowSettings().*Field;
    }

    template <float ShadowSettings::*Field> void SetShadowValue(Light& light, float value)
    {
        // Writes straight into the light's settings, with no clamp and no follow-up call. An
        // out-of-range value therefore reads back as written until a consistency check runs, for
        // example through the spot angle setter.
        light.GetWritableShadowSettings().*Field = value;
    }

    MonoObject* Light_get_cookie(MonoObject* self)
    {
        Light* light = Resolve(self);
        // Null with an exception pending means a bad light handle; it is not a statement about the
        // cookie.
        return light != nullptr ? ObjectToManagedWrapper(light->GetCookie()) : nullptr;
    }

    // Null (or a destroyed texture) removes the cookie.
    void Light_set_cookie(MonoObject* self, MonoObject* cookie)
    {
        // Only the light raises when it does not resolve. The texture is converted without a
        // raise, which is what makes null usable for clearing the cookie.
        if (Light* light = Resolve(self))
            light->SetCookie(ManagedWrapperToObjectOfClass<Texture>(cookie));
    }

    MonoObject* Light_get_flare(MonoObject* self)
    {
        Light* light = Resolve(self);
        return light != nullptr ? ObjectToManagedWrapper(light->GetFlare()) : nullptr;
    }

    // Null (or a destroyed flare) removes the light's flare.
    void Light_set_flare(MonoObject* self, MonoObject* flare)
    {
        // As with the cookie, the flare argument bypasses the raising path, so null is an accepted
        // value.
        if (Light* light = Resolve(self))
            light->SetFlare(ManagedWrapperToObjectOfClass<Flare>(flare));
    }

    int32_t Light_get_renderMode(MonoObject* self)
    {
        Light* light = Resolve(self);
        return light != nullptr ? static_cast<int32_t>(light->GetRenderMode()) : 0;
    }

    void Light_set_renderMode(MonoObject* self, int32_t mode)
    {
        // The mode is cast unchecked, in the same way as the light type.
        if (Light* light = Resolve(self))
            light->SetRenderMode(static_cast<LightRenderMode>(mode));
    }

    int32_t Light_get_cullingMask(MonoObject* self)
    {
        Light* light = Resolve(self);
        // The unsigned mask is handed over as a signed integer because of the managed type. A mask
        // with all 32 bits set therefore reads as -1 in a script.
        return light != nullptr ? static_cast<int32_t>(light->GetCullingMask()) : 0;
    }

    void Light_set_cullingMask(MonoObject* self, int32_t mask)
    {
        // The cast back restores the same bits, so -1 becomes 0xFFFFFFFF and selects all 32
        // layers.
        if (Light* light = Resolve(self))
            light->SetCullingMask(static_cast<uint32_t>(mask));
    }

    // A static property: there is no handle to resolve, and missing quality settings give 0
    // without an exception.
    int32_t Light_get_pixelLightCount()
    {
        QualitySettings* settings = GetQualitySettingsPtr();
        return settings != nullptr ? settings->GetCurrent().pixelLightCount : 0;
    }

    // Only the current level's count, unclamped.
    void Light_set_pixelLightCount(int32_t count)
    {
        // Goes through GetLevel with the current index to change the stored level itself. The
        // other levels keep their own counts, so a script that switches level afterwards sees that
        // level's number.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->GetLevel(settings->GetCurrentIndex()).pixelLightCount = count;
    }

    // A layer outside 0..31 has no bit in any mask, so no light reaches it (and the shift is never made).
    MonoArray* Light_GetLights(int32_t type, int32_t layer)
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* lightClass = manager != nullptr ? manager->ClassIDToScriptClass(Light::kClassID) : nullptr;
        // The result array needs an element class, so without one the answer is null and not an
        // empty array. Callers have to tell this apart from finding no lights.
        if (lightClass == nullptr)
            return nullptr;
        // Layer 5 gives 1u << 5 = 32, and layer 31 gives 0x80000000, which needs the unsigned 1.
        // Layers -1 and 32 give 0, and a zero mask makes the test below fail for each light.
        const uint32_t layerMask = layer >= 0 && layer < kLayerCount ? 1u << layer : 0u;
        std::vector<Light*> found;
        // Matches are gathered first because a managed array has a fixed length that must be known
        // when it is created. They keep the order of the manager's entries.
        for (const LightManager::Entry& entry : GetLightManager().GetEntries())
        {
            Light* light = entry.light;
            // The light's type is compared as an integer, so a number no enumerator names needs no
            // special case. Entries without a light are skipped before anything is read from them.
            if (light != nullptr && static_cast<int32_t>(light->GetType()) == type &&
                (light->GetCullingMask() & layerMask) != 0)
                found.push_back(light);
        }
        // With no match this asks for an array of length 0, in contrast to the null returned when
        // the class is missing.
        MonoArray* result = CreateScriptingArray(lightClass, found.size());
        // The elements are references, so they are stored through Mono's setter, which tells the
        // garbage collector about each write; a raw store could hide a reference from it.
        for (size_t i = 0; i < found.size(); ++i)
            mono_array_setref(result, i, ObjectToManagedWrapper(found[i]));
        return result;
    }
} // namespace

// Mixes hand-written functions with generated shadow accessors. The name strings have to match the
// managed declarations exactly.
void RegisterLightBindings()
{
    using PropertyAccessors::Get;
    using PropertyAccessors::Set;
    InternalCalls::Register("FenraEngine.Light::get_type", Light_get_type);
    InternalCalls::Register("FenraEngine.Light::set_type", Light_set_type);
    InternalCalls::Register("FenraEngine.Light::INTERNAL_get_color", Light_INTERNAL_get_color);
    InternalCalls::Register("FenraEngine.Light::INTERNAL_set_color", Light_INTERNAL_set_color);
    InternalCalls::Register("FenraEngine.Light::get_intensity", Light_get_intensity);
    InternalCalls::Register("FenraEngine.Light::set_intensity", Light_set_intensity);
    InternalCalls::Register("FenraEngine.Light::get_range", Light_get_range);
    InternalCalls::Register("FenraEngine.Light::set_range", Light_set_range);
    InternalCalls::Register("FenraEngine.Light::get_spotAngle", Light_get_spotAngle);
    InternalCalls::Register("FenraEngine.Light::set_spotAngle", Light_set_spotAngle);
    InternalCalls::Register("FenraEngine.Light::get_shadows", Light_get_shadows);
    InternalCalls::Register("FenraEngine.Light::set_shadows", Light_set_shadows);
    // The shadow values pass a free function taking Light& to Get and Set, in the place where a
    // member function could stand. The setting is picked only by the member pointer, so a copied
    // line with the wrong field would still compile.
    InternalCalls::Register("FenraEngine.Light::get_shadowStrength",
                            Get<Resolve, &ShadowValue<&ShadowSettings::m_Strength>>);
    InternalCalls::Register("FenraEngine.Light::set_shadowStrength",
                            Set<Resolve, &SetShadowValue<&ShadowSettings::m_Strength>>);
    InternalCalls::Register("FenraEngine.Light::get_shadowBias", Get<Resolve, &ShadowValue<&ShadowSettings::m_Bias>>);
    InternalCalls::Register("FenraEngine.Light::set_shadowBias",
                            Set<Resolve, &SetShadowValue<&ShadowSettings::m_Bias>>);
    InternalCalls::Register("FenraEngine.Light::get_shadowSoftness",
                            Get<Resolve, &ShadowValue<&ShadowSettings::m_Softness>>);
    InternalCalls::Register("FenraEngine.Light::set_shadowSoftness",
                            Set<Resolve, &SetShadowValue<&ShadowSettings::m_Softness>>);
    InternalCalls::Register("FenraEngine.Light::get_shadowSoftnessFade",
                            Get<Resolve, &ShadowValue<&ShadowSettings::m_SoftnessFade>>);
    InternalCalls::Register("FenraEngine.Light::set_shadowSoftnessFade",
                            Set<Resolve, &SetShadowValue<&ShadowSettings::m_SoftnessFade>>);
    InternalCalls::Register("FenraEngine.Light::get_cookie", Light_get_cookie);
    InternalCalls::Register("FenraEngine.Light::set_cookie", Light_set_cookie);
    InternalCalls::Register("FenraEngine.Light::get_flare", Light_get_flare);
    InternalCalls::Register("FenraEngine.Light::set_flare", Light_set_flare);
    InternalCalls::Register("FenraEngine.Light::get_renderMode", Light_get_renderMode);
    InternalCalls::Register("FenraEngine.Light::set_renderMode", Light_set_renderMode);
    InternalCalls::Register("FenraEngine.Light::get_cullingMask", Light_get_cullingMask);
    InternalCalls::Register("FenraEngine.Light::set_cullingMask", Light_set_cullingMask);
    // These two and GetLights take no object handle, so their managed declarations have to be
    // static.
    InternalCalls::Register("FenraEngine.Light::get_pixelLightCount", Light_get_pixelLightCount);
    InternalCalls::Register("FenraEngine.Light::set_pixelLightCount", Light_set_pixelLightCount);
    InternalCalls::Register("FenraEngine.Light::GetLights", Light_GetLights);
}
