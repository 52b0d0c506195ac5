// Bindings of FenraEngine.LightmapSettings (scripting-api/rendering/LightmapSettings.cs): the level's lightmap
// list as new FenraEngine.LightmapData objects, and its mode. Without a lightmap manager the list reads empty and
// writes are dropped after their checks.

#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <vector>

namespace
{
    // Builds fresh managed objects on each call, so changing a returned entry does not touch the
    // level; a script has to assign the array back.
    MonoArray* LightmapSettings_get_lightmaps()
    {
        MonoManager* mono = GetMonoManagerPtr();
        MonoClass* klass = mono != nullptr ? mono->FindEngineClass("LightmapData", false) : nullptr;
        // Without the element class no array can be made, so this case gives null, unlike a
        // missing manager, which gives an empty array.
        if (klass == nullptr)
            return nullptr;
        LightmapSettings* settings = GetLightmapSettingsPtr();
        // Declared before the reference below so that it outlives it; the loop and the array size
        // then need no separate case for missing settings.
        const std::vector<LightmapData> empty;
        const std::vector<LightmapData>& lightmaps = settings != nullptr ? settings->GetLightmaps() : empty;
        MonoArray* result = CreateScriptingArray(klass, lightmaps.size());
        if (result == nullptr)
            return nullptr;
        for (size_t i = 0; i < lightmaps.size(); ++i)
        {
            MonoObject* entry = MonoObjectNew(klass);
            // If an object can't be created, the array is returned as filled so far, with the
            // remaining slots null.
            if (entry == nullptr)
                return result;
            // The fields are reached by a fixed layout, so ScriptingLightmapData must match the
            // managed class field for field.
            auto* fields = reinterpret_cast<MonoLayouts::ScriptingLightmapData*>(entry);
            // References written into a managed object need the write barrier, or the collector
            // could miss them.
            mono_gc_wbarrier_set_field(entry, &fields->lightmap, ObjectToManagedWrapper(lightmaps[i].m_Lightmap.Get()));
            mono_gc_wbarrier_set_field(entry, &fields->indirectLightmap,
                                       ObjectToManagedWrapper(lightmaps[i].m_IndirectLightmap.Get()));
            mono_array_setref(result, i, entry);
        }
        return result;
    }

    // Every entry is checked before the list changes: a null one leaves the level's lightmaps as they were.
    void LightmapSettings_set_lightmaps(MonoArray* managedLightmaps)
    {
        if (managedLightmaps == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        const size_t count = GetManagedArrayLength(managedLightmaps);
        // A local list takes the converted entries. With a null at index 1, entry 0 has been
        // converted only here, and the early return discards it.
        std::vector<LightmapData> lightmaps(count);
        for (size_t i = 0; i < count; ++i)
        {
            MonoObject* entry = mono_array_get(managedLightmaps, MonoObject*, i);
            if (entry == nullptr)
            {
                RaiseNullReferenceException();
                return;
            }
            const auto* fields = reinterpret_cast<const MonoLayouts::ScriptingLightmapData*>(entry);
            // A texture that does not resolve is not raised for; only a null entry is.
            lightmaps[i].m_Lightmap = ManagedWrapperToObjectOfClass<Texture2D>(fields->lightmap);
            lightmaps[i].m_IndirectLightmap = ManagedWrapperToObjectOfClass<Texture2D>(fields->indirectLightmap);
        }
        // The one point where the level changes, reached after the whole array has passed. An
        // empty array sets an empty list.
        if (LightmapSettings* settings = GetLightmapSettingsPtr())
            settings->SetLightmaps(lightmaps);
    }

    int32_t LightmapSettings_get_lightmapsMode()
    {
        LightmapSettings* settings = GetLightmapSettingsPtr();
        // Without settings the mode reads 0, with no exception.
        return settings != nullptr ? settings->GetLightmapsMode() : 0;
    }

    void LightmapSettings_set_lightmapsMode(int32_t mode)
    {
        // The number is passed on without a range check here.
        if (LightmapSettings* settings = GetLightmapSettingsPtr())
            settings->SetLightmapsMode(mode);
    }
} // namespace

// All four entries are static: none of the functions takes an object handle.
void RegisterLightmapSettingsBindings()
{
    InternalCalls::Register("FenraEngine.LightmapSettings::get_lightmaps", LightmapSettings_get_lightmaps);
    InternalCalls::Register("FenraEngine.LightmapSettings::set_lightmaps", LightmapSettings_set_lightmaps);
    InternalCalls::Register("FenraEngine.LightmapSettings::get_lightmapsMode", LightmapSettings_get_lightmapsMode);
    InternalCalls::Register("FenraEngine.LightmapSettings::set_lightmapsMode", LightmapSettings_set_lightmapsMode);
}
