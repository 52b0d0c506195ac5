/*
 * Checks which scene lights are chosen for one drawn object, how they are split and faded, and
 * what that choice writes into the device's built-in shader values. Lights come from a fixture
 * scene and join the global light manager when activated. Selection reads that manager, so the
 * lights must be destroyed when a test ends or they would be gathered in the next one. White
 * lights at the box's centre have attenuation 1, which makes their importance equal to their
 * intensity and the expected fades easy to work out. The device tests run selection first and then
 * read back what the set-up function stored.
 */
#include "Runtime/Camera/LightSelection.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using SceneLights = LightTest::Scene;

    /// A unit box at the origin, unscaled.
    LitObject UnitBox()
    {
        // The second argument of the bounds is a half extent, so the box spans -1 to 1 on each
        // axis. The layer mask keeps its default of 1, a bit that a new light's culling mask of
        // 0xFFFFFFFF contains.
        LitObject object;
        object.worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
        object.localBounds = object.worldBounds;
        return object;
    }

    /// The forward selection of the lights in the scene for the unit box.
    ForwardLightRecord SelectForUnitBox(int pixelLightCount)
    {
        // The record holds plain pointers to the scene's lights, so callers must read it while
        // their scene is still in scope.
        ForwardSelectionOptions options;
        options.pixelLightCount = pixelLightCount;
        ForwardLightRecord record;
        std::vector<GatheredLight> scratch;
        ForwardLightSelection(GetLightManager(), UnitBox(), options, record, scratch);
        return record;
    }

    // A braced list written straight into EXPECT_EQ would be split at its commas by the
    // preprocessor; the parentheses of this call keep it one macro argument.
    std::vector<Light*> Lights(std::initializer_list<Light*> lights)
    {
        return std::vector<Light*>(lights);
    }
} // namespace

TEST(LightSelection, FourPointLightsSplitIntoPixelAndVertexLightsAtTheBoundary)
{
    SceneLights scene;
    Light& l4 = scene.Add(LightType::Point, 4.0f);
    Light& l1 = scene.Add(LightType::Point, 1.0f);
    Light& l3 = scene.Add(LightType::Point, 3.0f);
    Light& l2 = scene.Add(LightType::Point, 2.0f);

    std::vector<GatheredLight> gathered;
    ASSERT_EQ(GatherLights(GetLightManager(), UnitBox(), gathered), 4);
    EXPECT_EQ(gathered[0].light, &l4) << "most important first";
    EXPECT_FLOAT_EQ(gathered[0].importance, 4.0f) << "white at the centre: intensity times attenuation 1";
    EXPECT_EQ(gathered[3].light, &l1);

    // With two pixel lights the boundary is index 1, intensity 3, between neighbours 4 and 2. Its
    // fade is (4 - 3) / (4 - 2 + 0.001) = 1 / 2.001, and the light is listed twice, once in each
    // group, to carry the rest of its weight. That is why four lights give five entries: two pixel
    // and three vertex.
    ForwardSelectionOptions options;
    options.pixelLightCount = 2;
    ForwardLightRecord record;
    ForwardLightSelection(GetLightManager(), UnitBox(), options, record, gathered);
    EXPECT_EQ(record.mainLight, nullptr);
    EXPECT_EQ(record.pixelLightCount, 2);
    EXPECT_EQ(record.vertexLightCount, 3);
    EXPECT_EQ(record.lights, Lights({&l4, &l3, &l3, &l2, &l1})) << "the boundary light is also the first vertex light";
    EXPECT_NEAR(record.lastPixelLightFade, 1.0f / 2.001f, 1e-6f);
    EXPECT_FLOAT_EQ(record.lastVertexLightFade, 1.0f);

    // The same record and scratch buffer go in again, so this also checks that selection replaces
    // the earlier results instead of appending to them. Index 0 has no brighter neighbour,
    // ComputeFade fails, and no light is repeated.
    options.pixelLightCount = 1;
    ForwardLightSelection(GetLightManager(), UnitBox(), options, record, gathered);
    EXPECT_EQ(record.pixelLightCount, 1);
    EXPECT_FLOAT_EQ(record.lastPixelLightFade, 1.0f) << "the boundary is the first light: nothing fades";
    EXPECT_EQ(record.lights, Lights({&l4, &l3, &l2, &l1}));
}

TEST(LightSelection, RenderModesOverrideThePixelLightCount)
{
    SceneLights scene;
    Light& important = scene.Add(LightType::Point, 0.1f);
    important.SetRenderMode(LightRenderMode::Important);
    Light& unimportant = scene.Add(LightType::Point, 8.0f);
    unimportant.SetRenderMode(LightRenderMode::NotImportant);

    // The important light comes first although 0.1 is far below 8, because the render mode biases
    // the ranking. It is a pixel light even with a count of 0, and a count of 8 still does not
    // promote the other one.
    const ForwardLightRecord none = SelectForUnitBox(0);
    EXPECT_EQ(none.pixelLightCount, 1);
    EXPECT_EQ(none.lights, Lights({&important, &unimportant})) << "the unimportant one is a vertex light";
    EXPECT_EQ(SelectForUnitBox(8).pixelLightCount, 1) << "never a pixel light";
}

TEST(LightSelection, LightmappedObjectsGetNoVertexOrHarmonicLights)
{
    SceneLights scene;
    for (float intensity : {1.0f, 2.0f, 3.0f})
        scene.Add(LightType::Point, intensity);
    scene.Add(LightType::Directional, 1.0f).SetCookie(nullptr);

    LitObject object = UnitBox();
    object.lightmapped = true;
    // The pixel light count stays 0, yet the directional light is still expected as the main
    // light. The three point lights would otherwise fit into the four vertex slots, so a vertex
    // count of 0 shows the effect of the lightmapped flag.
    ForwardSelectionOptions options;
    options.ambient = ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f);
    ForwardLightRecord record;
    std::vector<GatheredLight> scratch;
    ForwardLightSelection(GetLightManager(), object, options, record, scratch);
    EXPECT_NE(record.mainLight, nullptr);
    EXPECT_EQ(record.vertexLightCount, 0);
    // Green ambient 0.4 gives a coefficient of about 1.418. The loop below starts at 1 because
    // coefficient 0 is where the ambient goes.
    EXPECT_NEAR(record.sh[0][1], 0.4f * 3.5449078f, 1e-5f) << "the ambient term alone";
    for (int i = 1; i < kSphericalHarmonicsCoefficients; ++i)
        EXPECT_FLOAT_EQ(record.sh[i][0], 0.0f) << "coefficient " << i;
}

TEST(LightSelection, AFifthVertexLightGoesIntoTheHarmonics)
{
    SceneLights scene;
    for (float intensity : {5.0f, 4.0f, 3.0f, 2.0f})
        scene.Add(LightType::Point, intensity);
    // Above the box, so it adds to the harmonics' y term.
    scene.Add(LightType::Point, 1.0f, Vector3f(0.0f, 1.5f, 0.0f));

    ForwardSelectionOptions options;
    ForwardLightRecord record;
    std::vector<GatheredLight> scratch;
    // The light above the box has intensity 1 and so ranks below 5, 4, 3 and 2. Those four fill
    // the vertex slots, leaving it as the one to fold in.
    ForwardLightSelection(GetLightManager(), UnitBox(), options, record, scratch);
    EXPECT_EQ(record.vertexLightCount, 4);
    EXPECT_GT(record.sh[0][0], 0.0f);
    EXPECT_LT(record.sh[1][0], 0.0f) << "-0.4886 y for a light straight above";
}

TEST(LightSelection, APointLightWhoseSphereMissesTheBoxIsSkippedThoughTheBoxesOverlap)
{
    SceneLights scene;
    // The box's nearest corner is (1, 1, 1), 0.8 away on each axis, so the distance is the square
    // root of 1.92, about 1.386. With range 1.2 the light's own bounds start at 0.6 and overlap
    // the box, but its sphere falls short of the corner.
    scene.Add(LightType::Point, 1.0f, Vector3f(1.8f, 1.8f, 1.8f), 1.2f);
    std::vector<GatheredLight> gathered;
    EXPECT_EQ(GatherLights(GetLightManager(), UnitBox(), gathered), 0);
    scene.Add(LightType::Point, 1.0f, Vector3f(1.8f, 1.8f, 1.8f), 1.5f);
    EXPECT_EQ(GatherLights(GetLightManager(), UnitBox(), gathered), 1) << "1.386 from the corner: reached";
}

TEST(LightSelection, SpotLightsReachOnlyWhatIsInTheirCone)
{
    SceneLights scene;
    // Five units in front of the box, pointing along +z, away from it.
    Light& spot = scene.Add(LightType::Spot, 1.0f, Vector3f(0.0f, 0.0f, 5.0f));
    std::vector<GatheredLight> gathered;
    EXPECT_EQ(GatherLights(GetLightManager(), UnitBox(), gathered), 0);
    // The light hears its transform move, so the manager's entry is up to date for the next
    // gathering without the light being added again.
    SceneLights::TransformOf(spot).SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    EXPECT_EQ(GatherLights(GetLightManager(), UnitBox(), gathered), 1) << "behind the box, shining at it";
}

TEST(LightSelection, FadesNeedNeighboursOfComparableImportance)
{
    // The null lights are harmless here because the fade is worked out from importances alone.
    // Around index 1 the neighbours are 1004 and 2, too far apart to blend between.
    const std::vector<GatheredLight> gathered = {{nullptr, 1004.0f}, {nullptr, 3.0f}, {nullptr, 2.0f}};
    float fade = -1.0f;
    EXPECT_FALSE(ComputeFade(gathered, 0, fade));
    EXPECT_FALSE(ComputeFade(gathered, 2, fade));
    EXPECT_FALSE(ComputeFade(gathered, 1, fade)) << "the neighbours differ by a render-mode bias";
    const std::vector<GatheredLight> close = {{nullptr, 4.0f}, {nullptr, 3.0f}, {nullptr, 2.0f}};
    EXPECT_TRUE(ComputeFade(close, 1, fade));
    EXPECT_NEAR(fade, 0.49975f, 1e-6f);
}

TEST_F(GLES20DeviceTest, ForwardBaseLightsWithAmbientOnlyGiveTheAmbientAsConstantTerm)
{
    ObjectTest::StartClassRegistry();
    ForwardSelectionOptions options;
    options.ambient = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    ForwardLightRecord record;
    std::vector<GatheredLight> scratch;
    ForwardLightSelection(GetLightManager(), UnitBox(), options, record, scratch);
    SetupForwardBaseLights(record);

    int index = -1;
    ASSERT_TRUE(FindBuiltinVector("fenra_SHAr", &index));
    // The red vector's w is the constant term and x, y and z are the directional terms. Ambient
    // has no direction, so red 0.25 must come back unchanged in w with the rest zero.
    const Vector4f red = m_Device->GetBuiltinParamValues().GetVector(index);
    EXPECT_FLOAT_EQ(red.x, 0.0f);
    EXPECT_FLOAT_EQ(red.y, 0.0f);
    EXPECT_FLOAT_EQ(red.z, 0.0f);
    EXPECT_NEAR(red.w, 0.25f, 1e-6f);
    ASSERT_TRUE(FindBuiltinVector("_LightColor0", &index));
    EXPECT_EQ(m_Device->GetBuiltinParamValues().GetVector(index), Vector4f()) << "no main light";
    ASSERT_TRUE(FindBuiltinVector("fenra_4LightAtten0", &index));
    EXPECT_EQ(m_Device->GetBuiltinParamValues().GetVector(index), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(GLES20DeviceTest, TheFadedPixelLightLightsAsFirstVertexLightWithTheRemainingWeight)
{
    ObjectTest::StartClassRegistry();
    SceneLights scene;
    // Half a unit from the centre with a range of 1,000 the attenuation is 0.999994: the importances stay 4, 3,
    // 2 and 1, and the positions tell the lights apart.
    scene.Add(LightType::Point, 4.0f, Vector3f(0.0f, 0.0f, 0.0f), 1000.0f);
    scene.Add(LightType::Point, 3.0f, Vector3f(0.5f, 0.0f, 0.0f), 1000.0f);
    scene.Add(LightType::Point, 2.0f, Vector3f(0.0f, 0.5f, 0.0f), 1000.0f);
    scene.Add(LightType::Point, 1.0f, Vector3f(0.0f, 0.0f, 0.5f), 1000.0f);
    // The lights of intensity 4 and 3 are the pixel lights; 3, 2 and 1 become the vertex lights,
    // with 3 in both groups.
    const ForwardLightRecord record = SelectForUnitBox(2);
    ASSERT_EQ(record.vertexLightCount, 3);
    SetupForwardBaseLights(record);

    // Vertex lights get colour times intensity times 2; the first one, the faded pixel light, only 1 - 1 / 2.001
    // of it, and the last keeps all of it since the vertex fade is 1.
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    // The first value is 3 x 2 x 0.50025 = 3.0015, the share its additive pass leaves over. The
    // fourth slot has no light and must read zero.
    const float expected[4] = {3.0f * 2.0f * 0.50025f, 2.0f * 2.0f, 1.0f * 2.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(values.GetVector(BuiltinVector::LightColor0 + i).x, expected[i], 1e-4f) << "vertex light " << i;
    int index = -1;
    ASSERT_TRUE(FindBuiltinVector("fenra_4LightPosX0", &index));
    // Each position vector holds one coordinate of four lights, so x = 0.5 in the first component
    // and y = 0.5 in the second show the order of the slots.
    EXPECT_EQ(values.GetVector(index), Vector4f(0.5f, 0.0f, 0.0f, 0.0f)) << "the faded light comes first";
    ASSERT_TRUE(FindBuiltinVector("fenra_4LightPosY0", &index));
    EXPECT_EQ(values.GetVector(index), Vector4f(0.0f, 0.5f, 0.0f, 0.0f));
}
