/*
 * Checks the level table, the clamping, the saved preference and the serialized layout of
 * QualitySettings objects built locally in each test. Two recording functions replace the services
 * that ApplyCurrentLevel calls, so a test can see what was handed on. A surface rebuild is
 * observed indirectly: an applied resolution request leaves the screen size in PlayerPrefs, so a
 * test looks for those keys after ApplyPendingChanges. Preferences and records are shared state,
 * which is why they are cleared between steps.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/Linux/PlayerPrefsTestSupport.h"
#include "Runtime/Misc/NeighbourServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/FieldListTransferTestSupport.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
    // At namespace scope, because the services call plain functions that have no object to store
    // into.
    std::vector<int32_t> s_AnisoModes;
    std::vector<int32_t> s_TextureLimits;
    void RecordAniso(int32_t mode)
    {
        s_AnisoModes.push_back(mode);
    }
    // Drops the second argument, which ApplyCurrentLevel passes as true each time.
    void RecordLimit(int32_t limit, bool)
    {
        s_TextureLimits.push_back(limit);
    }

    class QualitySettingsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The vectors outlive a test, so values left by the one before are removed here.
            s_AnisoModes.clear();
            s_TextureLimits.clear();
            GetNeighbourServices().setAnisoFilteringMode = RecordAniso;
            GetNeighbourServices().setMasterTextureLimit = RecordLimit;
        }
        // The services are global; without the reset the recorders would stay installed for later
        // tests.
        void TearDown() override { ResetNeighbourServices(); }

        // Lives as long as the fixture object, from before SetUp until after TearDown.
        ScopedPlayerPrefsFile m_Prefs;
    };
} // namespace

TEST_F(QualitySettingsTest, DefaultLevelsMatchTheTable)
{
    QualitySettings settings(nullptr, ObjectCreationMode::Normal);
    // The columns follow the parameter order of MakeLevel. Shadow projection has no column, as it
    // is 1 in each level, and is checked on its own below.
    struct Row
    {
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float distance;
        int32_t blendWeights, textureQuality, aniso, antiAliasing;
        bool softParticles, softVegetation;
        int32_t vSync;
    };
    const Row rows[QualitySettings::kLevelCount] = {
        {0, 0, 0, 1, 15, 1, 1, 0, 0, false, false, 0}, {0, 0, 0, 1, 20, 2, 0, 0, 0, false, false, 0},
        {1, 1, 0, 1, 20, 2, 0, 1, 0, false, false, 0}, {2, 2, 1, 2, 40, 2, 0, 1, 0, false, true, 1},
        {3, 2, 2, 2, 70, 4, 0, 2, 2, true, true, 1},   {4, 2, 2, 4, 150, 4, 0, 2, 2, true, true, 1},
    };
    for (int32_t i = 0; i < QualitySettings::kLevelCount; ++i)
    {
        const QualitySetting& level = settings.GetLevel(i);
        const Row& row = rows[i];
        EXPECT_EQ(level.pixelLightCount, row.pixelLights) << i;
        EXPECT_EQ(level.shadows, row.shadows) << i;
        EXPECT_EQ(level.shadowResolution, row.shadowResolution) << i;
        EXPECT_EQ(level.shadowProjection, 1) << i;
        EXPECT_EQ(level.shadowCascades, row.cascades) << i;
        EXPECT_EQ(level.shadowDistance, row.distance) << i;
        EXPECT_EQ(level.blendWeights, row.blendWeights) << i;
        EXPECT_EQ(level.textureQuality, row.textureQuality) << i;
        EXPECT_EQ(level.anisotropicTextures, row.aniso) << i;
        EXPECT_EQ(level.antiAliasing, row.antiAliasing) << i;
        EXPECT_EQ(level.softParticles, row.softParticles) << i;
        EXPECT_EQ(level.softVegetation, row.softVegetation) << i;
        EXPECT_EQ(level.vSyncCount, row.vSync) << i;
    }
    // The constructor does not read the preference, so this is the member's initial value.
    EXPECT_EQ(settings.GetCurrentIndex(), 3);
}

TEST_F(QualitySettingsTest, SavedPreferenceChoosesTheLevelClamped)
{
    struct Case
    {
        bool stored;
        int32_t preference;
        int32_t expectedLevel;
    };
    // 9 and -4 are clamped to 5 and 0. In the last case nothing is stored, and the result 3 shows
    // that a missing preference leaves the level alone and is not read as 0.
    const Case cases[] = {{true, 9, 5}, {true, -4, 0}, {true, 1, 1}, {false, 0, 3}};
    for (const Case& c : cases)
    {
        // Removes what the previous case stored; the last case depends on finding no preference.
        PlayerPrefs::DeleteAll();
        if (c.stored)
            PlayerPrefs::SetInt("FenraGraphicsQuality", c.preference);
        QualitySettings settings(nullptr, ObjectCreationMode::Normal);
        s_AnisoModes.clear();
        settings.AfterLoad(AfterLoadMode::Default);
        EXPECT_EQ(settings.GetCurrentIndex(), c.expectedLevel) << c.preference;
        // Stops the test if nothing was recorded, because the next line reads element 0.
        ASSERT_EQ(s_AnisoModes.size(), 1u) << "the level is applied once";
        EXPECT_EQ(s_AnisoModes[0], settings.GetCurrent().anisotropicTextures);
        // The limits are not cleared for each case, so the latest entry is the one to compare.
        EXPECT_EQ(s_TextureLimits.back(), settings.GetCurrent().textureQuality);
    }
}

TEST_F(QualitySettingsTest, ConsistencyMapsValuesOntoTheAllowedOnes)
{
    struct Case
    {
        int32_t in, antiAliasing, cascadesAndWeights;
    };
    // Columns: the input, the expected anti-aliasing, and the expected cascades and blend weights.
    // The two differ at 1, which is a valid cascade count but gives 0 samples, and from 8 up,
    // where cascades stop at 4.
    const Case cases[] = {{-3, 0, 1}, {0, 0, 1}, {1, 0, 1}, {2, 2, 2}, {3, 2, 2},
                          {4, 4, 4},  {7, 4, 4}, {8, 8, 4}, {40, 8, 4}};
    for (const Case& c : cases)
    {
        QualitySettings settings(nullptr, ObjectCreationMode::Normal);
        // Level 2 is not the current one, which is 3, so this also shows that the check covers
        // more than the current level.
        QualitySetting& level = settings.GetLevel(2);
        level.antiAliasing = c.in;
        level.shadowCascades = c.in;
        level.blendWeights = c.in;
        level.pixelLightCount = c.in;
        level.shadows = c.in;
        level.shadowResolution = c.in;
        level.shadowProjection = c.in;
        level.textureQuality = c.in;
        level.anisotropicTextures = c.in;
        level.vSyncCount = c.in;
        level.shadowDistance = static_cast<float>(c.in);
        settings.CheckConsistency();

        EXPECT_EQ(level.antiAliasing, c.antiAliasing) << c.in;
        EXPECT_EQ(level.shadowCascades, c.cascadesAndWeights) << c.in;
        EXPECT_EQ(level.blendWeights, c.cascadesAndWeights) << c.in;
        EXPECT_EQ(level.pixelLightCount, std::max(c.in, 0)) << c.in;
        EXPECT_EQ(level.shadows, std::clamp(c.in, 0, 2)) << c.in;
        EXPECT_EQ(level.shadowResolution, std::clamp(c.in, 0, 3)) << c.in;
        EXPECT_EQ(level.shadowProjection, std::clamp(c.in, 0, 1)) << c.in;
        EXPECT_EQ(level.textureQuality, std::clamp(c.in, 0, 3)) << c.in;
        EXPECT_EQ(level.anisotropicTextures, std::clamp(c.in, 0, 3)) << c.in;
        EXPECT_EQ(level.vSyncCount, std::clamp(c.in, 0, 2)) << c.in;
        EXPECT_EQ(level.shadowDistance, std::max(static_cast<float>(c.in), 0.0f)) << c.in;
    }
}

TEST_F(QualitySettingsTest, ChangingTheLevelSavesItAndRebuildsTheSurfaceOnlyWhenNeeded)
{
    // Without a screen manager RequestSurfaceRecreation returns early and no rebuild could be
    // observed.
    CreateScreenManager();
    ScreenManager& global = GetScreenManager();
    // Gives the rebuild request a known size, which the test looks for in the preferences below.
    global.SetSize(320, 480);

    QualitySettings settings(nullptr, ObjectCreationMode::Normal);
    // 3 is already the current level, so the call returns before it saves or applies anything.
    settings.SetCurrentLevel(3, true);
    EXPECT_FALSE(PlayerPrefs::HasKey("FenraGraphicsQuality")) << "the same level changes nothing";
    EXPECT_TRUE(s_AnisoModes.empty());

    // 3 -> 4: anti-aliasing 0 -> 2, so the surface is rebuilt at the end of the frame.
    settings.IncreaseLevel(true);
    EXPECT_EQ(settings.GetCurrentIndex(), 4);
    EXPECT_EQ(PlayerPrefs::GetInt("FenraGraphicsQuality", -1), 4);
    EXPECT_EQ(s_AnisoModes.back(), 2);
    // Read before the pending changes are applied: -1 shows that the request only waits until then
    // and does not act at once.
    const int32_t widthBefore = PlayerPrefs::GetInt("Screenmanager Resolution Width", -1);
    global.ApplyPendingChanges();
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", -1), 320) << "the rebuild request was applied";
    EXPECT_EQ(widthBefore, -1);

    // 4 -> 5: same anti-aliasing and vertical sync: no request.
    PlayerPrefs::DeleteKey("Screenmanager Resolution Width");
    // The key was deleted just before, so finding it again would reveal a second request.
    settings.IncreaseLevel(true);
    global.ApplyPendingChanges();
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));

    // Without the apply flag nothing is rebuilt either.
    settings.SetCurrentLevel(0, false);
    global.ApplyPendingChanges();
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));
    EXPECT_EQ(PlayerPrefs::GetInt("FenraGraphicsQuality", -1), 0);

    // Asks for -1, which is clamped to 0 and equals the current level.
    settings.DecreaseLevel(true);
    EXPECT_EQ(settings.GetCurrentIndex(), 0) << "levels stop at 0";
    settings.SetCurrentLevel(17, false);
    EXPECT_EQ(settings.GetCurrentIndex(), 5);
    ReleaseScreenManager();
}

TEST_F(QualitySettingsTest, AntiAliasingAndVSyncSettersRebuildOnlyOnChange)
{
    CreateScreenManager();
    GetScreenManager().SetSize(320, 480);
    QualitySettings settings(nullptr, ObjectCreationMode::Normal);

    // Level 3 starts with 0 samples, so the setter returns early.
    settings.SetAntiAliasing(0);
    GetScreenManager().ApplyPendingChanges();
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width")) << "setting the current value does nothing";

    // 3 differs from the current 0, so it is stored, mapped to 2 and followed by a rebuild
    // request.
    settings.SetAntiAliasing(3);
    EXPECT_EQ(settings.GetCurrent().antiAliasing, 2) << "3 samples become 2";
    GetScreenManager().ApplyPendingChanges();
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", -1), 480);

    // Removes the size keys written by the rebuild above, so the next checks start without them.
    PlayerPrefs::DeleteAll();
    settings.SetVSyncCount(1);
    GetScreenManager().ApplyPendingChanges();
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Height")) << "level 3 already has vSyncCount 1";
    // 5 differs from the current 1 and is then clamped to 2, a real change that asks for a
    // rebuild.
    settings.SetVSyncCount(5);
    EXPECT_EQ(settings.GetCurrent().vSyncCount, 2);
    GetScreenManager().ApplyPendingChanges();
    EXPECT_TRUE(PlayerPrefs::HasKey("Screenmanager Resolution Height"));
    ReleaseScreenManager();
}

TEST_F(QualitySettingsTest, ScriptSettersOfTheCurrentLevel)
{
    QualitySettings settings(nullptr, ObjectCreationMode::Normal);
    settings.SetPixelLightCount(-2);
    EXPECT_EQ(settings.GetCurrent().pixelLightCount, -2) << "stored unchanged";
    // 7 and -1 lie outside the range on either side and end at 1 and 0.
    settings.SetShadowProjection(7);
    EXPECT_EQ(settings.GetCurrent().shadowProjection, 1);
    settings.SetShadowProjection(-1);
    EXPECT_EQ(settings.GetCurrent().shadowProjection, 0);
    settings.SetShadowDistance(-5.0f);
    EXPECT_EQ(settings.GetCurrent().shadowDistance, 0.0f);
    // Level 3 starts with soft vegetation on, so switching it off is a visible change.
    settings.SetSoftVegetation(false);
    EXPECT_FALSE(settings.GetCurrent().softVegetation);

    // Pairs of input and expected count: 3 rounds down to 2, and values above 4 stop at 4.
    const int32_t cascades[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {9, 4}};
    for (const auto& c : cascades)
    {
        settings.SetShadowCascades(c[0]);
        EXPECT_EQ(settings.GetCurrent().shadowCascades, c[1]) << c[0];
    }
    // The current level's projection is 0 by now, so the 1 in level 2 shows that it was left
    // alone.
    EXPECT_EQ(settings.GetLevel(2).shadowProjection, 1) << "only the current level changes";
}

// Pins the order, names, versions and flags that Transfer passes on. A field that is added, moved
// or renamed makes this test fail.
TEST_F(QualitySettingsTest, DescribesItsFieldsInFileOrder)
{
    QualitySettings settings(nullptr, ObjectCreationMode::Normal);
    FieldListTransfer transfer;
    settings.Transfer(transfer);

    // The flags appear in decimal: 2048 is 0x0800, and the 2049 of softVegetation is 0x0801.
    std::vector<std::string> expected = {"version Base 3", "SInt32 m_DefaultStandaloneQuality 2048",
                                         "SInt32 m_DefaultWebPlayerQuality 2048", "SInt32 m_DefaultMobileQuality 2048",
                                         "SInt32 m_EditorQuality 2048"};
    // The names stand in index order, 0 to 5, as Transfer writes them.
    for (const char* level : {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"})
    {
        const std::string p = std::string(level) + ".";
        // Each level starts with its own entry and version 2, followed by its fields. An align
        // follows the two bools and another ends the level.
        const std::vector<std::string> fields = {"QualitySetting " + std::string(level) + " 2048",
                                                 "version " + std::string(level) + " 2",
                                                 "SInt32 " + p + "pixelLightCount 2048",
                                                 "SInt32 " + p + "shadows 2048",
                                                 "SInt32 " + p + "shadowResolution 2048",
                                                 "SInt32 " + p + "shadowProjection 2048",
                                                 "SInt32 " + p + "shadowCascades 2048",
                                                 "float " + p + "shadowDistance 2048",
                                                 "SInt32 " + p + "blendWeights 2048",
                                                 "SInt32 " + p + "textureQuality 2048",
                                                 "SInt32 " + p + "anisotropicTextures 2048",
                                                 "SInt32 " + p + "antiAliasing 2048",
                                                 "bool " + p + "softParticles 2048",
                                                 "bool " + p + "softVegetation 2049",
                                                 "align",
                                                 "SInt32 " + p + "vSyncCount 2048",
                                                 "align"};
        expected.insert(expected.end(), fields.begin(), fields.end());
    }
    EXPECT_EQ(transfer.lines, expected);
}
