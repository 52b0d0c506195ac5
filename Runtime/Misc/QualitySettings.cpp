/*
 * Fills the table of quality levels, keeps the index of the current one and passes its effects on.
 * A change of level is clamped, saved in PlayerPrefs and applied: the texture settings go to the
 * NeighbourServices, and a new surface is requested from the ScreenManager if the caller allows it
 * and the levels differ in a way that needs one. The index is used on the array without a check,
 * so the code that loads or changes it clamps it first. The single-value setters write to the
 * current level only and do not touch the preferences.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/Misc/NeighbourServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include <algorithm>

namespace
{
    // Takes the values by position, many of them of the same type, so two swapped arguments would
    // still compile. The shadow projection is no parameter: it is 1 in every level.
    QualitySetting MakeLevel(int32_t pixelLights, int32_t shadows, int32_t shadowResolution, int32_t cascades,
                             float shadowDistance, int32_t blendWeights, int32_t textureQuality, int32_t anisotropic,
                             int32_t antiAliasing, bool softParticles, bool softVegetation, int32_t vSyncCount)
    {
        QualitySetting level;
        level.pixelLightCount = pixelLights;
        level.shadows = shadows;
        level.shadowResolution = shadowResolution;
        level.shadowProjection = 1;
        level.shadowCascades = cascades;
        level.shadowDistance = shadowDistance;
        level.blendWeights = blendWeights;
        level.textureQuality = textureQuality;
        level.anisotropicTextures = anisotropic;
        level.antiAliasing = antiAliasing;
        level.softParticles = softParticles;
        level.softVegetation = softVegetation;
        level.vSyncCount = vSyncCount;
        return level;
    }

    // Keeps an index inside the array: -4 gives 0 and 9 gives 5.
    int32_t ClampLevel(int32_t level)
    {
        return std::clamp(level, 0, QualitySettings::kLevelCount - 1);
    }

    // 1, 2 or 4: up to 0 gives 1, 3 gives 2, above 4 gives 4.
    int32_t PowerOfTwoUpToFour(int32_t value)
    {
        if (value <= 1)
            return 1;
        if (value < 4)
            return 2;
        return 4;
    }

    // 0, 2, 4 or 8 samples, rounding down.
    int32_t ValidAntiAliasing(int32_t samples)
    {
        if (samples < 2)
            return 0;
        if (samples < 4)
            return 2;
        if (samples < 8)
            return 4;
        return 8;
    }
} // namespace

FENRA_IMPLEMENT_CLASS(QualitySettings)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

QualitySettings::QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
    // The position is the level's identity: Transfer names index 0 "Fastest" and 5 "Fantastic",
    // and the saved preference stores the index. Reordering these lines would change what a saved
    // preference selects.
    m_QualitySettings[0] = MakeLevel(0, 0, 0, 1, 15.0f, 1, 1, 0, 0, false, false, 0);
    m_QualitySettings[1] = MakeLevel(0, 0, 0, 1, 20.0f, 2, 0, 0, 0, false, false, 0);
    m_QualitySettings[2] = MakeLevel(1, 1, 0, 1, 20.0f, 2, 0, 1, 0, false, false, 0);
    m_QualitySettings[3] = MakeLevel(2, 2, 1, 2, 40.0f, 2, 0, 1, 0, false, true, 1);
    m_QualitySettings[4] = MakeLevel(3, 2, 2, 2, 70.0f, 4, 0, 2, 2, true, true, 1);
    m_QualitySettings[5] = MakeLevel(4, 2, 2, 4, 150.0f, 4, 0, 2, 2, true, true, 1);
}

void QualitySettings::AfterLoad(AfterLoadMode mode)
{
    // The level already loaded serves as the default, so it stays when no preference is saved. The
    // preference may hold any number, so the result is clamped.
    m_CurrentQuality = ClampLevel(PlayerPrefs::GetInt(kQualityPreference, m_CurrentQuality));
    // There is no previous level to compare with, hence -1.
    ApplyCurrentLevel(-1, false);
}

void QualitySettings::CheckConsistency()
{
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = std::clamp(level.shadows, 0, 2);
        level.shadowResolution = std::clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = std::clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = PowerOfTwoUpToFour(level.shadowCascades);
        // Rounds down, so 7 samples become 4 and 1 becomes 0.
        level.antiAliasing = ValidAntiAliasing(level.antiAliasing);
        level.shadowDistance = std::max(level.shadowDistance, 0.0f);
        level.blendWeights = PowerOfTwoUpToFour(level.blendWeights);
        level.textureQuality = std::clamp(level.textureQuality, 0, 3);
        level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 3);
        level.vSyncCount = std::clamp(level.vSyncCount, 0, 2);
    }
    m_CurrentQuality = ClampLevel(m_CurrentQuality);
}

// Clamps before comparing, so IncreaseLevel on level 5 asks for 6, gets 5 and returns without
// saving or applying anything.
void QualitySettings::SetCurrentLevel(int32_t level, bool applyExpensiveChanges)
{
    level = ClampLevel(level);
    if (level == m_CurrentQuality)
        return;
    const int32_t previous = m_CurrentQuality;
    // Has to be set before ApplyCurrentLevel, which reads the new values through GetCurrent; the
    // old index is passed along for the comparison.
    m_CurrentQuality = level;
    PlayerPrefs::SetInt(kQualityPreference, level);
    ApplyCurrentLevel(previous, applyExpensiveChanges);
}

void QualitySettings::ApplyCurrentLevel(int32_t previousLevel, bool requestSurface)
{
    const QualitySetting& current = GetCurrent();
    NeighbourServices& services = GetNeighbourServices();
    services.setAnisoFilteringMode(current.anisotropicTextures);
    services.setMasterTextureLimit(current.textureQuality, true);

    if (requestSurface && previousLevel >= 0)
    {
        const QualitySetting& previous = m_QualitySettings[previousLevel];
        // From level 3 to 4 anti-aliasing goes from 0 to 2, so the surface is rebuilt. Levels 4
        // and 5 agree in both values, so that step needs no rebuild.
        if (previous.antiAliasing != current.antiAliasing || previous.vSyncCount != current.vSyncCount)
            RequestSurfaceRecreation();
    }
}

void QualitySettings::RequestSurfaceRecreation()
{
    // A resolution request for the current size rebuilds the surface, with the new sample count, at frame end.
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager there is nobody to ask; the new values stay stored all the same.
    if (screen == nullptr)
        return;
    const ScreenResolution resolution = screen->GetCurrentResolution();
    screen->RequestResolution(screen->GetWidth(), screen->GetHeight(), screen->IsFullScreen(), resolution.refreshRate);
}

// Stores the count as given. A negative one stays until the next CheckConsistency raises it to 0.
void QualitySettings::SetPixelLightCount(int32_t count)
{
    m_QualitySettings[m_CurrentQuality].pixelLightCount = count;
}

void QualitySettings::SetShadowProjection(int32_t projection)
{
    m_QualitySettings[m_CurrentQuality].shadowProjection = std::clamp(projection, 0, 1);
}

void QualitySettings::SetShadowCascades(int32_t cascades)
{
    m_QualitySettings[m_CurrentQuality].shadowCascades = PowerOfTwoUpToFour(cascades);
}

void QualitySettings::SetShadowDistance(float distance)
{
    m_QualitySettings[m_CurrentQuality].shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::SetSoftVegetation(bool enabled)
{
    m_QualitySettings[m_CurrentQuality].softVegetation = enabled;
}

void QualitySettings::SetAntiAliasing(int32_t samples)
{
    QualitySetting& current = m_QualitySettings[m_CurrentQuality];
    if (current.antiAliasing == samples)
        return;
    current.antiAliasing = samples;
    // Maps the raw value onto an allowed one before the surface is requested, so 3 samples become
    // 2. It runs over all levels, so a negative pixel light count stored earlier becomes 0 here
    // too.
    CheckConsistency();
    RequestSurfaceRecreation();
}

void QualitySettings::SetVSyncCount(int32_t count)
{
    QualitySetting& current = m_QualitySettings[m_CurrentQuality];
    if (current.vSyncCount == count)
        return;
    current.vSyncCount = count;
    CheckConsistency();
    RequestSurfaceRecreation();
}

// Dereferences the pointer unchecked, so the manager must already be in its slot.
QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetGameManager(ManagerSlot::kQualitySettings));
}
