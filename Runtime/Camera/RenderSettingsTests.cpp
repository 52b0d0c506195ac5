/*
 * Checks how fog, halo, flare and ambient settings are clamped, combined and handed to rendering.
 * The plain tests change a settings object through its setters and read results from it or from
 * the global fog mode. The fixture tests run such an object against a GLES20 device and compare
 * what arrives in the device's builtin shader parameters or the global property sheet. Plain tests
 * destroy their own object; the fixture does so in its teardown.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The class registry must be running before the object is created. Reset puts the defaults in
    // place that some tests rely on, such as the ambient color. The caller has to destroy the
    // result.
    RenderSettings* NewSettings()
    {
        ObjectTest::StartClassRegistry();
        auto* settings = ObjectTest::Create<RenderSettings>(RenderSettings::kClassID);
        settings->Reset();
        return settings;
    }

    Vector4f BuiltinVectorValue(GfxDevice& device, const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return device.GetBuiltinParamValues().GetVector(index);
    }

    /// The settings on a real device, with the shader library and built-in textures started.
    class RenderSettingsDeviceTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // On a skipped test m_Settings stays null, which tells TearDown that nothing beyond
            // the base fixture was started.
            if (IsSkipped())
                return;
            m_Settings = NewSettings();
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
        }
        void TearDown() override
        {
            if (m_Settings != nullptr)
            {
                // Undone in the reverse order of SetUp, so the device goes last, after the objects
                // that were created on it.
                DestroyObjectImmediate(m_Settings);
                CleanupBuiltinTextures();
                Tintforge::CleanupShaderLibrary();
            }
            GLES20DeviceTest::TearDown();
        }

        RenderSettings* m_Settings = nullptr;
    };
} // namespace

TEST(RenderSettings, LoadingClampsDensityAndHaloStrengthButNotFlares)
{
    RenderSettings* settings = NewSettings();
    settings->SetFogDensity(2.0f);
    EXPECT_FLOAT_EQ(settings->GetFogDensity(), 2.0f) << "the setter keeps what it is given";
    settings->SetHaloStrength(-0.5f);
    settings->SetFlareStrength(5.0f);
    // The range is applied here and not in the setters: density 2 comes down to 1, halo strength
    // -0.5 goes up to 0, and flare strength 5 passes unchanged.
    settings->CheckConsistency();
    EXPECT_FLOAT_EQ(settings->GetFogDensity(), 1.0f);
    EXPECT_FLOAT_EQ(settings->GetHaloStrength(), 0.0f);
    EXPECT_FLOAT_EQ(settings->GetFlareStrength(), 5.0f);
    DestroyObjectImmediate(settings);
}

TEST(RenderSettings, FogFactorFollowsTheDensityWhateverTheModeAndIsZeroWithFogOff)
{
    RenderSettings* settings = NewSettings();
    settings->SetFog(true);
    for (int32_t mode : {1, 2, 3})
    {
        settings->SetFogMode(mode);
        // 0.6321206 is 1 - exp(-1): at distance 100 the exponent comes to 1 with the default
        // density, and the mode must not alter it.
        EXPECT_NEAR(settings->CalcFogFactor(100.0f), 0.6321206f, 1e-6f) << mode;
    }
    settings->SetFog(false);
    for (float distance : {0.0f, 100.0f, 1e6f})
        EXPECT_EQ(settings->CalcFogFactor(distance), 0.0f) << distance;
    DestroyObjectImmediate(settings);
}

TEST(RenderSettings, TheGlobalFogModeIsTheModeOnlyWithFogOn)
{
    RenderSettings* settings = NewSettings();
    settings->SetFogMode(2);
    settings->SetFog(true);
    EXPECT_EQ(RenderSettings::GetGlobalFogMode(), 2);
    settings->SetFog(false);
    EXPECT_EQ(RenderSettings::GetGlobalFogMode(), 0);
    // Changing the mode while fog is off must leave the global mode at 0.
    settings->SetFogMode(1);
    EXPECT_EQ(RenderSettings::GetGlobalFogMode(), 0);
    DestroyObjectImmediate(settings);
}

TEST_F(RenderSettingsDeviceTest, FogValuesReachTheDeviceEvenWithFogOff)
{
    m_Settings->SetFog(false);
    m_Settings->SetFogStart(5.0f);
    m_Settings->SetFogEnd(50.0f);
    m_Settings->SetFogDensity(0.25f);
    m_Settings->SetFogColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    // A scalar fills all four components, so a fog start of 5 reads back as (5, 5, 5, 5).
    EXPECT_EQ(BuiltinVectorValue(*m_Device, "fenra_FogStart"), Vector4f(5.0f, 5.0f, 5.0f, 5.0f));
    EXPECT_EQ(BuiltinVectorValue(*m_Device, "fenra_FogEnd"), Vector4f(50.0f, 50.0f, 50.0f, 50.0f));
    EXPECT_EQ(BuiltinVectorValue(*m_Device, "fenra_FogDensity"), Vector4f(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_EQ(BuiltinVectorValue(*m_Device, "fenra_FogColor"), Vector4f(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(RenderSettings::GetGlobalFogMode(), 0);
}

TEST_F(RenderSettingsDeviceTest, TheDefaultAmbientGoesToTheDeviceHalved)
{
    m_Settings->SetupAmbient();
    // The halving covers alpha too: a default of (0.2, 0.2, 0.2, 1) arrives as (0.1, 0.1, 0.1,
    // 0.5).
    EXPECT_EQ(m_Device->GetBuiltinParamValues().GetVector(BuiltinVector::LightModelAmbient),
              Vector4f(0.1f, 0.1f, 0.1f, 0.5f));
}

TEST_F(RenderSettingsDeviceTest, AfterLoadPublishesTheBuiltinHaloAndAttenuationTextures)
{
    m_Settings->AfterLoad(AfterLoadMode::Default);
    Tintforge::PropertySheet* global = Tintforge::GetGlobalProperties();
    // The null checks are fatal because the pointers are dereferenced further down.
    ASSERT_NE(global, nullptr);
    const Tintforge::TexEnv* halo = global->GetTexEnv(FastPropertyName("_HaloFalloff"));
    const Tintforge::TexEnv* attenuation = global->GetTexEnv(FastPropertyName("_LightTextureB0"));
    ASSERT_NE(halo, nullptr);
    ASSERT_NE(attenuation, nullptr);
    ASSERT_NE(GetBuiltinHaloTexture(), nullptr);
    EXPECT_EQ(halo->GetExplicitTextureID(), GetBuiltinHaloTexture()->GetTextureID());
    EXPECT_EQ(attenuation->GetExplicitTextureID(), GetBuiltinAttenuationTexture()->GetTextureID());
}
