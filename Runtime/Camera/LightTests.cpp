/*
 * Checks the light component and the manager that keeps the active lights: stored fields and their
 * limits, cookies, attenuation and matrices, the fixed-function record, and the choice of the main
 * directional light. Lights are made through a fixture scene, which gives each its own game object
 * and transform and registers it on activation. Manager tests build up state step by step, so
 * their order matters: an expectation depends on the lights added and changed before it. Tests
 * that need textures, shader keywords or render settings use a device fixture that sets these up
 * and takes them down again.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightTestSupport.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using LightScene = LightTest::Scene;

    // Builds the object's type tree and formats its direct children as name:type in stored order.
    // Nested fields, such as the parts of a colour, are not listed, so a change inside one of
    // those types goes unnoticed here unless the type's name changes.
    std::vector<std::string> TopLevelFieldNames(Object& object)
    {
        TypeTree tree;
        GenerateTypeTree(object, tree, 0);
        std::vector<std::string> names;
        for (const TypeTree& child : tree.m_Children)
            names.push_back(child.m_Name + ":" + child.m_Type);
        return names;
    }
} // namespace

TEST(Light, StoresItsFieldsInFileOrderWithTheirDefaults)
{
    LightScene scene;
    Light& light = scene.Add(LightType::Point);
    // The order is part of what is checked: adding, renaming, retyping or moving a stored field
    // changes the layout of serialized lights and fails the comparison.
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>",
        "m_Enabled:UInt8",
        "m_Type:int",
        "m_Color:ColorRGBA",
        "m_Intensity:float",
        "m_Range:float",
        "m_SpotAngle:float",
        "m_CookieSize:float",
        "m_Shadows:ShadowSettings",
        "m_Cookie:PPtr<Texture>",
        "m_DrawHalo:bool",
        "m_ActuallyLightmapped:bool",
        "m_Flare:PPtr<Flare>",
        "m_RenderMode:int",
        "m_CullingMask:BitField",
        "m_Lightmapping:SInt32",
    };
    EXPECT_EQ(TopLevelFieldNames(light), expected);
    // Intensity 1 and range 10 are also the default arguments that Add passes to the setters; the
    // colour, angle, cookie size and mask are what Reset leaves.
    EXPECT_EQ(light.GetColor(), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(light.GetIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(light.GetRange(), 10.0f);
    EXPECT_FLOAT_EQ(light.GetSpotAngle(), 30.0f);
    EXPECT_FLOAT_EQ(light.GetCookieSize(), 10.0f);
    EXPECT_EQ(light.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(light.GetLightmapping(), 1);
    EXPECT_EQ(light.GetEffectiveLightmapping(), 0) << "not baked yet";
}

TEST(Light, SettersAndLoadingKeepValuesInTheirRanges)
{
    // One row of the table: `change` puts a value in and `read` takes the kept one out. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*change)(Light&);
        float (*read)(const Light&);
        float expected;
    };
    // Intensity is limited to 0 to 8 by its setter alone. The other rows run CheckConsistency
    // after the setter, standing in for loaded data, and expect an angle of 1 to 179 and no
    // negative range or cookie size.
    const Case cases[] = {
        {"intensity 9", [](Light& l) { l.SetIntensity(9.0f); }, [](const Light& l) { return l.GetIntensity(); }, 8.0f},
        {"intensity -1", [](Light& l) { l.SetIntensity(-1.0f); }, [](const Light& l) { return l.GetIntensity(); },
         0.0f},
        {"spot angle 0.5 loaded",
         [](Light& l)
         {
             l.SetSpotAngle(0.5f);
             l.CheckConsistency();
         },
         [](const Light& l) { return l.GetSpotAngle(); }, 1.0f},
        {"spot angle 200 loaded",
         [](Light& l)
         {
             l.SetSpotAngle(200.0f);
             l.CheckConsistency();
         },
         [](const Light& l) { return l.GetSpotAngle(); }, 179.0f},
        {"range -1 loaded",
         [](Light& l)
         {
             l.SetRange(-1.0f);
             l.CheckConsistency();
         },
         [](const Light& l) { return l.GetRange(); }, 0.0f},
        {"cookie size -3 loaded",
         [](Light& l)
         {
             l.SetCookieSize(-3.0f);
             l.CheckConsistency();
         },
         [](const Light& l) { return l.GetCookieSize(); }, 0.0f},
    };
    LightScene scene;
    for (const Case& c : cases)
    {
        // A new light for each row keeps one row's change from leaking into the next.
        Light& light = scene.Add(LightType::Spot);
        c.change(light);
        EXPECT_FLOAT_EQ(c.read(light), c.expected) << c.what;
    }
}

TEST(Light, CookiesOfTheWrongKindAreDropped)
{
    LightScene scene;
    Light& point = scene.Add(LightType::Point);
    // A refused cookie leaves null rather than an error state, so callers have to read the cookie
    // back to learn whether it was taken.
    point.SetCookie(&scene.Texture(4, 4));
    EXPECT_EQ(point.GetCookie(), nullptr) << "a point light takes only cube maps";
    Cubemap& cube = scene.CubeTexture(4);
    point.SetCookie(&cube);
    EXPECT_EQ(point.GetCookie(), &cube);

    Light& spot = scene.Add(LightType::Spot);
    spot.SetCookie(&cube);
    EXPECT_EQ(spot.GetCookie(), nullptr) << "a spot light takes no cube map";

    ScopedLogRecorder log;
    // Being a flat texture is not enough for a spot light: 128 by 64 is refused with one logged
    // message, while 64 by 64 below is kept.
    spot.SetCookie(&scene.Texture(128, 64));
    EXPECT_EQ(spot.GetCookie(), nullptr);
    EXPECT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), 1);
    Texture2D& square = scene.Texture(64, 64);
    spot.SetCookie(&square);
    EXPECT_EQ(spot.GetCookie(), &square);
}

TEST(Light, AttenuationAndConeValues)
{
    LightScene scene;
    Light& light = scene.Add(LightType::Point);
    // GetAttenuation takes a squared distance, so 9 means 3 units. With range 15 that is 1 / (1 +
    // 25 x 9 / 225) = 1 / 2.
    light.SetRange(15.0f);
    EXPECT_FLOAT_EQ(light.GetAttenuation(9.0f), 0.5f);

    EXPECT_FLOAT_EQ(LightAttenuationForRangeOne(0.0f), 1.0f);
    // The argument is again squared: 0.64 is 0.8 of the range, giving 1 / (1 + 25 x 0.64) = 1 /
    // 17. At the full range the same formula would still give 1 / 26, but the result must be
    // exactly 0 from there on, so that light does not stop with a visible step.
    EXPECT_NEAR(LightAttenuationForRangeOne(0.64f), 1.0f / 17.0f, 1e-6f);
    EXPECT_FLOAT_EQ(LightAttenuationForRangeOne(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(LightAttenuationForRangeOne(3.0f), 0.0f);

    Light& spot = scene.Add(LightType::Spot);
    spot.SetSpotAngle(60.0f);
    spot.SetRange(1.0f);
    // Half of 60 degrees is 30, whose cotangent is 1.7320508.
    EXPECT_NEAR(spot.GetCotanHalfSpotAngle(), 1.7320508f, 1e-6f);
    Matrix4x4f matrix;
    spot.GetLightMatrix(Matrix4x4f::identity, matrix);
    // Row 3 makes the w that a projective lookup divides by. The entry is 2 / 1.7320508 =
    // 1.1547005, the full width of the cone at depth 1, and with a zero in the last column w grows
    // in proportion to depth.
    EXPECT_NEAR(matrix.Get(3, 2), 1.1547005f, 1e-6f);
    EXPECT_FLOAT_EQ(matrix.Get(3, 3), 0.0f);

    Light& directional = scene.Add(LightType::Directional);
    // The matrix starts with a recognisable translation of 7, so a write by GetLightMatrix would
    // show.
    Matrix4x4f untouched;
    untouched.SetTranslate(Vector3f(7.0f, 0.0f, 0.0f));
    directional.GetLightMatrix(Matrix4x4f::identity, untouched);
    EXPECT_FLOAT_EQ(untouched.Get(0, 3), 7.0f) << "a directional light without a cookie leaves the matrix";

    EXPECT_TRUE(directional.HasEffect());
    // A range this close to zero counts as no effect, although it is still positive. The
    // directional light above has effect whatever its range.
    spot.SetRange(0.0005f);
    EXPECT_FALSE(spot.HasEffect());
}

TEST(Light, FixedFunctionRecordFollowsTheType)
{
    LightScene scene;
    Light& point = scene.Add(LightType::Point);
    LightScene::TransformOf(point).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // The position's w tells the kinds apart: 1 for a light at a point, 0 for a directional light,
    // whose x, y and z then hold a direction. A spot angle of -1 marks a light that has no cone.
    const GfxVertexLight& record = point.GetFixedFunctionLight();
    EXPECT_FLOAT_EQ(record.quadAtten, 0.25f) << "25 / 10^2";
    EXPECT_FLOAT_EQ(record.spotAngle, -1.0f);
    EXPECT_EQ(record.position, Vector4f(1.0f, 2.0f, 3.0f, 1.0f));

    Light& spot = scene.Add(LightType::Spot);
    EXPECT_FLOAT_EQ(spot.GetFixedFunctionLight().spotAngle, 30.0f);
    EXPECT_EQ(spot.GetFixedFunctionLight().spotDirection, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));

    Light& directional = scene.Add(LightType::Directional);
    // The record's colour is already multiplied by the intensity, alpha included, so 0.5 halves
    // four components.
    directional.SetIntensity(0.5f);
    EXPECT_EQ(directional.GetFixedFunctionLight().position, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(directional.GetFixedFunctionLight().color, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));

    // The recorder starts before the type is set, so the count of 1 covers both calls: setting a
    // type the record cannot represent and asking for the record produce one message between them.
    ScopedLogRecorder log;
    Light& unknown = scene.Add(LightType::Point);
    unknown.SetType(static_cast<LightType>(3));
    unknown.GetFixedFunctionLight();
    EXPECT_EQ(log.Count("Unsupported light type"), 1);
}

TEST(LightManager, ChoosesTheBrightestDirectionalLightWeightingShadows)
{
    LightScene scene;
    LightManager& manager = GetLightManager();
    Light& bright = scene.Add(LightType::Directional);
    EXPECT_EQ(manager.GetMainLight(), &bright);
    Light& shadowed = scene.Add(LightType::Directional);
    // Just above one sixteenth: 0.0635 x 16 = 1.016, which narrowly beats the unshadowed light's
    // 1. Without the shadow weight it would lose clearly.
    shadowed.SetIntensity(1.0f / 16.0f + 0.001f);
    shadowed.SetShadows(1);
    EXPECT_EQ(manager.GetMainLight(), &shadowed) << "shadows count 16 times";

    // Added inactive, so its intensity and render mode are in place before activation registers it
    // with the manager.
    Light& unimportant = scene.Add(LightType::Directional, 1.0f, Vector3f(0.0f, 0.0f, 0.0f), 10.0f, false);
    unimportant.SetIntensity(8.0f);
    unimportant.SetRenderMode(LightRenderMode::NotImportant);
    unimportant.GetGameObject()->Activate();
    EXPECT_EQ(manager.GetMainLight(), &shadowed) << "a light marked not important is never the main light";

    Light& point = scene.Add(LightType::Point);
    point.SetIntensity(8.0f);
    EXPECT_EQ(manager.GetMainLight(), &shadowed) << "only directional lights";

    // Changing a light that is already registered must lead to a new choice: without shadows it
    // counts 0.0635 against 1.
    shadowed.SetShadows(0);
    EXPECT_EQ(manager.GetMainLight(), &bright) << "dimmer now: chosen again";
    bright.GetGameObject()->Deactivate(DeactivateMode::Normal);
    EXPECT_EQ(manager.GetMainLight(), &shadowed) << "the main light left";
    // An index of -1 marks a light that is not in the manager's list.
    EXPECT_EQ(bright.GetLightManagerIndex(), -1);
}

TEST(LightManager, ReusesFreedEntriesAndKeepsTheirBounds)
{
    LightScene scene;
    LightManager& manager = GetLightManager();
    Light& first = scene.Add(LightType::Point);
    Light& second = scene.Add(LightType::Spot);
    second.SetRange(4.0f);
    LightScene::TransformOf(second).SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    const int secondIndex = second.GetLightManagerIndex();
    // A light's bounds are a box around its position with the range as half extent on each axis,
    // here 4 around x = 1. The range and position were changed after registration, so both changes
    // must have reached the entry.
    const AABB& bounds = manager.GetEntries()[secondIndex].bounds;
    EXPECT_EQ(bounds.m_Center, Vector3f(1.0f, 0.0f, 0.0f)) << "moved: the entry follows";
    EXPECT_EQ(bounds.m_Extent, Vector3f(4.0f, 4.0f, 4.0f));

    const int firstIndex = first.GetLightManagerIndex();
    first.GetGameObject()->Deactivate(DeactivateMode::Normal);
    // Leaving empties the entry instead of removing it, so the indices held by other lights stay
    // valid. Code that walks the entries has to skip null lights.
    EXPECT_EQ(manager.GetEntries()[firstIndex].light, nullptr);
    Light& third = scene.Add(LightType::Directional);
    // The reused entry must also get new bounds: the point light's extent of 10 gives way to a
    // huge box, since a directional light has no range to limit it.
    EXPECT_EQ(third.GetLightManagerIndex(), firstIndex) << "the freed entry is reused";
    EXPECT_EQ(manager.GetEntries()[firstIndex].bounds.m_Extent, Vector3f(1000000.0f, 1000000.0f, 1000000.0f));
}

namespace
{
    // Device fixture for lights, adding the shader library, the built-in textures and registered
    // render settings, which supply the ambient colour and the default spot cookie.
    class LightDeviceTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // A skip raised in the base class's set-up does not stop this function, so it has to
            // return itself before using a device that is not there.
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
            m_Settings = ObjectTest::Create<RenderSettings>(RenderSettings::kClassID);
            m_Settings->Reset();
            SetGameManager(ManagerSlot::kRenderSettings, m_Settings);
        }

        void TearDown() override
        {
            // After a skipped set-up there is no device and none of these were created. Otherwise
            // they go in reverse order of creation, with the manager slot cleared before the
            // settings are destroyed so that it does not keep a dangling pointer, and the base
            // class runs last.
            if (m_Device != nullptr)
            {
                SetGameManager(ManagerSlot::kRenderSettings, nullptr);
                DestroyObjectImmediate(m_Settings);
                CleanupBuiltinTextures();
                Tintforge::CleanupShaderLibrary();
            }
            GLES20DeviceTest::TearDown();
        }

        // Created in SetUp and destroyed in TearDown; the manager slot only refers to it in
        // between.
        RenderSettings* m_Settings = nullptr;
    };
} // namespace

TEST_F(LightDeviceTest, EachTypeHasItsKeywordAndTexture)
{
    LightScene scene;
    Light& point = scene.Add(LightType::Point);
    EXPECT_EQ(point.GetLightKeyword(), LightKeyword::Point);
    // Without a cookie a point light uses the shared attenuation texture; a cube cookie takes its
    // place and switches the keyword too, so the two must change together.
    EXPECT_EQ(point.GetLightTexture(), GetBuiltinAttenuationTexture());
    Cubemap& cube = scene.CubeTexture(4);
    point.SetCookie(&cube);
    EXPECT_EQ(point.GetLightKeyword(), LightKeyword::PointCookie);
    EXPECT_EQ(point.GetLightTexture(), &cube);

    Light& directional = scene.Add(LightType::Directional);
    EXPECT_EQ(directional.GetLightKeyword(), LightKeyword::Directional);
    EXPECT_EQ(directional.GetLightTexture(), nullptr);
    Texture2D& flat = scene.Texture(8, 8);
    directional.SetCookie(&flat);
    EXPECT_EQ(directional.GetLightKeyword(), LightKeyword::DirectionalCookie);
    EXPECT_EQ(directional.GetCookieMode(), LightCookieMode::DirectionalCookie);

    Light& spot = scene.Add(LightType::Spot);
    EXPECT_EQ(spot.GetLightKeyword(), LightKeyword::Spot);
    EXPECT_EQ(spot.GetLightTexture(), m_Settings->GetSpotCookie()) << "the render settings' cookie";

    // The type keyword replaces the other four, leaving other keywords alone.
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const uint32_t before = keywords.GetMask();
    // Bits 0 to 4 are the light type keywords, and setting them together gives the call something
    // to clear. Bit 8 stands for an unrelated keyword: 0x10 for the point cookie plus 0x100 makes
    // 0x110.
    keywords.SetMask(before | 0x1Fu | 0x100u);
    point.SetLightKeyword();
    EXPECT_EQ(keywords.GetMask() & 0x11Fu, 0x110u) << "POINT_COOKIE only, bit 8 kept";
    // The keyword set is global, so the old mask goes back for later tests. The check above is an
    // EXPECT, which lets this line run even when it fails.
    keywords.SetMask(before);
}

TEST_F(LightDeviceTest, VertexLightsSkipEmptySlotsAndHalveTheAmbient)
{
    LightScene scene;
    m_Settings->SetAmbientLight(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
    Light& red = scene.Add(LightType::Point);
    red.SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Light& green = scene.Add(LightType::Directional);
    green.SetColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // Fills slot 2 beforehand, so that finding it empty later proves the set-up turned it off
    // rather than that it was never used.
    m_Device->SetLight(2, red.GetFixedFunctionLight());

    // The null is skipped without using up a slot, so green moves from list position 2 to device
    // slot 1.
    SetupVertexLights({&red, nullptr, &green});
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    EXPECT_EQ(values.GetVector(BuiltinVector::LightColor0 + 0), Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(values.GetVector(BuiltinVector::LightColor0 + 1), Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(values.GetVector(BuiltinVector::LightColor0 + 2), Vector4f()) << "disabled from 2 on";
    // Red, green and blue are halved, 0.5 to 0.25 for example, while alpha keeps its 0.75.
    EXPECT_EQ(values.GetVector(BuiltinVector::LightModelAmbient), Vector4f(0.25f, 0.125f, 0.5f, 0.75f));
}
