// Bindings of FenraEngine.QualitySettings (scripting-api/rendering/QualitySettings.cs): the quality settings
// manager's current level and its values, the global texture settings and the device's queued-frame limit.

#include "Runtime/GfxDevice/QueuedFrames.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

namespace
{
    /// The current level's values; the defaults while there is no manager.
    const QualitySetting& Current()
    {
        // A function-local static outlives every call, so the returned reference stays valid. It
        // is built on the first call, whether or not a manager exists by then.
        static const QualitySetting kDefaults;
        QualitySettings* settings = GetQualitySettingsPtr();
        // The reference is const and may be the shared defaults, so it serves reads only. The
        // setters fetch the manager themselves and go through its methods.
        return settings != nullptr ? settings->GetCurrent() : kDefaults;
    }

    int32_t QualitySettings_get_currentLevel()
    {
        QualitySettings* settings = GetQualitySettingsPtr();
        // Without a manager the answer is 0, which is also the index of a first level, so a script
        // cannot tell the two cases apart.
        return settings != nullptr ? settings->GetCurrentIndex() : 0;
    }

    void QualitySettings_set_currentLevel(int32_t level)
    {
        // The true asks for the full change, including the anti-aliasing and vertical-sync parts
        // that the stepping calls below leave out. The level is passed on as the script gave it,
        // with no range check here.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->SetCurrentLevel(level, true);
    }

    // Stepping skips the anti-aliasing and vertical-sync changes that rebuild the surface.
    void QualitySettings_IncreaseLevel()
    {
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->IncreaseLevel(false);
    }

    void QualitySettings_DecreaseLevel()
    {
        // Passes false for the same reason as IncreaseLevel, so the two steps stay symmetric.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->DecreaseLevel(false);
    }

    int32_t QualitySettings_get_pixelLightCount()
    {
        // Read from the level that is current at the moment of the call, so the answer can change
        // after a level switch without any store to this property.
        return Current().pixelLightCount;
    }

    void QualitySettings_set_pixelLightCount(int32_t count)
    {
        // Without a manager the value is dropped silently: a script that stores 8 and reads back
        // gets the default, not 8. The other setters that go through the manager act the same way.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->SetPixelLightCount(count);
    }

    int32_t QualitySettings_get_shadowProjection()
    {
        // Crosses as a plain integer, so the managed side's values and the engine's must agree in
        // number.
        return Current().shadowProjection;
    }

    void QualitySettings_set_shadowProjection(int32_t projection)
    {
        // The number is handed over unchecked by this binding.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->SetShadowProjection(projection);
    }

    int32_t QualitySettings_get_shadowCascades()
    {
        return Current().shadowCascades;
    }

    void QualitySettings_set_shadowCascades(int32_t cascades)
    {
        // Goes through the manager's method and not into the level's field, so whatever the
        // manager does on a change is not bypassed.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->SetShadowCascades(cascades);
    }

    float QualitySettings_get_shadowDistance()
    {
        // Answers the level's own distance, or the default level's when there is no manager.
        return Current().shadowDistance;
    }

    void QualitySettings_set_shadowDistance(float distance)
    {
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->SetShadowDistance(distance);
    }

    int32_t QualitySettings_get_masterTextureLimit()
    {
        // Held by Texture for all textures and not by a quality level, so this pair works without
        // a manager and does not read Current().
        return Texture::GetMasterTextureLimit();
    }

    void QualitySettings_set_masterTextureLimit(int32_t limit)
    {
        Texture::SetMasterTextureLimit(limit, true);
    }

    int32_t QualitySettings_get_anisotropicFiltering()
    {
        // Another global texture setting; the mode crosses as an integer in both directions,
        // without translation.
        return Texture::GetAnisoFilteringMode();
    }

    void QualitySettings_set_anisotropicFiltering(int32_t mode)
    {
        Texture::SetAnisoFilteringMode(mode);
    }

    ScriptingBool QualitySettings_get_softVegetation()
    {
        // The engine's bool becomes 1 or 0 for the managed side.
        return Current().softVegetation ? 1 : 0;
    }

    void QualitySettings_set_softVegetation(ScriptingBool enabled)
    {
        // Compared with zero because any non-zero value from the managed side means true.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->SetSoftVegetation(enabled != 0);
    }

    int32_t QualitySettings_get_maxQueuedFrames()
    {
        // Asks the graphics device layer's own function, independent of the quality manager and
        // its levels.
        return GetMaxQueuedFrames();
    }

    void QualitySettings_set_maxQueuedFrames(int32_t frames)
    {
        // The getter may be read afterwards to learn the limit in force, as nothing is returned
        // here.
        SetMaxQueuedFrames(frames);
    }

    int32_t QualitySettings_get_vSyncCount()
    {
        return Current().vSyncCount;
    }

    void QualitySettings_set_vSyncCount(int32_t count)
    {
        // Sets the count directly on the manager; a script that steps levels, which leaves
        // vertical sync alone, can use this to change it.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->SetVSyncCount(count);
    }

    int32_t QualitySettings_get_antiAliasing()
    {
        return Current().antiAliasing;
    }

    void QualitySettings_set_antiAliasing(int32_t samples)
    {
        // The counterpart for anti-aliasing, which stepping also leaves as it was. The sample
        // count is not checked here.
        if (QualitySettings* settings = GetQualitySettingsPtr())
            settings->SetAntiAliasing(samples);
    }
} // namespace

void RegisterQualitySettingsBindings()
{
    // Properties are registered under their get_ and set_ accessor names, the two stepping methods
    // under their plain names. A renamed managed member needs its string changed here too, since
    // the compiler cannot compare the two.
    InternalCalls::Register("FenraEngine.QualitySettings::get_currentLevel", QualitySettings_get_currentLevel);
    InternalCalls::Register("FenraEngine.QualitySettings::set_currentLevel", QualitySettings_set_currentLevel);
    InternalCalls::Register("FenraEngine.QualitySettings::IncreaseLevel", QualitySettings_IncreaseLevel);
    InternalCalls::Register("FenraEngine.QualitySettings::DecreaseLevel", QualitySettings_DecreaseLevel);
    InternalCalls::Register("FenraEngine.QualitySettings::get_pixelLightCount", QualitySettings_get_pixelLightCount);
    InternalCalls::Register("FenraEngine.QualitySettings::set_pixelLightCount", QualitySettings_set_pixelLightCount);
    InternalCalls::Register("FenraEngine.QualitySettings::get_shadowProjection", QualitySettings_get_shadowProjection);
    InternalCalls::Register("FenraEngine.QualitySettings::set_shadowProjection", QualitySettings_set_shadowProjection);
    InternalCalls::Register("FenraEngine.QualitySettings::get_shadowCascades", QualitySettings_get_shadowCascades);
    InternalCalls::Register("FenraEngine.QualitySettings::set_shadowCascades", QualitySettings_set_shadowCascades);
    InternalCalls::Register("FenraEngine.QualitySettings::get_shadowDistance", QualitySettings_get_shadowDistance);
    InternalCalls::Register("FenraEngine.QualitySettings::set_shadowDistance", QualitySettings_set_shadowDistance);
    InternalCalls::Register("FenraEngine.QualitySettings::get_masterTextureLimit",
                            QualitySettings_get_masterTextureLimit);
    InternalCalls::Register("FenraEngine.QualitySettings::set_masterTextureLimit",
                            QualitySettings_set_masterTextureLimit);
    InternalCalls::Register("FenraEngine.QualitySettings::get_anisotropicFiltering",
                            QualitySettings_get_anisotropicFiltering);
    InternalCalls::Register("FenraEngine.QualitySettings::set_anisotropicFiltering",
                            QualitySettings_set_anisotropicFiltering);
    InternalCalls::Register("FenraEngine.QualitySettings::get_softVegetation", QualitySettings_get_softVegetation);
    InternalCalls::Register("FenraEngine.QualitySettings::set_softVegetation", QualitySettings_set_softVegetation);
    InternalCalls::Register("FenraEngine.QualitySettings::get_maxQueuedFrames", QualitySettings_get_maxQueuedFrames);
    InternalCalls::Register("FenraEngine.QualitySettings::set_maxQueuedFrames", QualitySettings_set_maxQueuedFrames);
    InternalCalls::Register("FenraEngine.QualitySettings::get_vSyncCount", QualitySettings_get_vSyncCount);
    InternalCalls::Register("FenraEngine.QualitySettings::set_vSyncCount", QualitySettings_set_vSyncCount);
    InternalCalls::Register("FenraEngine.QualitySettings::get_antiAliasing", QualitySettings_get_antiAliasing);
    InternalCalls::Register("FenraEngine.QualitySettings::set_antiAliasing", QualitySettings_set_antiAliasing);
}
