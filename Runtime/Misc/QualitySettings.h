#pragma once
// The six quality levels ("Fastest" to "Fantastic") and the current one. The current level persists across runs
// in the preference "FenraGraphicsQuality".

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

/// The values of one quality level.
struct QualitySetting
{
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    int32_t blendWeights = 1;
    int32_t textureQuality = 0;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    int32_t vSyncCount = 0;

    static const char* GetTypeString() { return "QualitySetting"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pixelLightCount, "pixelLightCount", 0x0800);
        transfer.Transfer(shadows, "shadows", 0x0800);
        transfer.Transfer(shadowResolution, "shadowResolution", 0x0800);
        transfer.Transfer(shadowProjection, "shadowProjection", 0x0800);
        transfer.Transfer(shadowCascades, "shadowCascades", 0x0800);
        transfer.Transfer(shadowDistance, "shadowDistance", 0x0800);
        transfer.Transfer(blendWeights, "blendWeights", 0x0800);
        transfer.Transfer(textureQuality, "textureQuality", 0x0800);
        transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x0800);
        transfer.Transfer(antiAliasing, "antiAliasing", 0x0800);
        transfer.Transfer(softParticles, "softParticles", 0x0800);
        transfer.Transfer(softVegetation, "softVegetation", 0x0801);
        transfer.Align();
        transfer.Transfer(vSyncCount, "vSyncCount", 0x0800);
        transfer.Align();
    }
};

class QualitySettings : public GlobalGameManager
{
    FENRA_OBJECT(QualitySettings, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kLevelCount = 6;
    static constexpr const char* kQualityPreference = "FenraGraphicsQuality";

    QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode);

    /// The stored level gives way to the saved preference; then the level is applied without rebuilding the surface.
    void AfterLoad(AfterLoadMode mode) override;
    /// Maps every level's values onto the allowed ones.
    void CheckConsistency() override;

    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    const QualitySetting& GetLevel(int32_t level) const { return m_QualitySettings[level]; }
    QualitySetting& GetLevel(int32_t level) { return m_QualitySettings[level]; }

    /// Clamps to 0..5. A new level is saved in the preferences and applied; with applyExpensiveChanges a change
    /// of anti-aliasing or vertical sync rebuilds the surface at the end of the frame.
    void SetCurrentLevel(int32_t level, bool applyExpensiveChanges);
    void IncreaseLevel(bool applyExpensiveChanges) { SetCurrentLevel(m_CurrentQuality + 1, applyExpensiveChanges); }
    void DecreaseLevel(bool applyExpensiveChanges) { SetCurrentLevel(m_CurrentQuality - 1, applyExpensiveChanges); }

    // Setters of the current level's values, for scripts.
    void SetPixelLightCount(int32_t count);
    void SetShadowProjection(int32_t projection);
    void SetShadowCascades(int32_t cascades);
    void SetShadowDistance(float distance);
    void SetSoftVegetation(bool enabled);
    void SetAntiAliasing(int32_t samples);
    void SetVSyncCount(int32_t count);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(3);
        transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality", 0x0800);
        transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality", 0x0800);
        transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality", 0x0800);
        // At run time this field holds the current level.
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality", 0x0800);
        transfer.Transfer(m_QualitySettings[0], "Fastest", 0x0800);
        transfer.Transfer(m_QualitySettings[1], "Fast", 0x0800);
        transfer.Transfer(m_QualitySettings[2], "Simple", 0x0800);
        transfer.Transfer(m_QualitySettings[3], "Good", 0x0800);
        transfer.Transfer(m_QualitySettings[4], "Beautiful", 0x0800);
        transfer.Transfer(m_QualitySettings[5], "Fantastic", 0x0800);
    }

    /// Hands the current level's texture settings on; with requestSurface (and a previous level) a change of
    /// anti-aliasing or vertical sync rebuilds the surface. Level loads call it with (-1, false).
    void ApplyCurrentLevel(int32_t previousLevel, bool requestSurface);

private:
    void RequestSurfaceRecreation();

    int32_t m_DefaultStandaloneQuality = 3;
    int32_t m_DefaultWebPlayerQuality = 3;
    int32_t m_DefaultMobileQuality = 2;
    int32_t m_CurrentQuality = 3;
    QualitySetting m_QualitySettings[kLevelCount];
};

/// The manager in slot 13.
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();
