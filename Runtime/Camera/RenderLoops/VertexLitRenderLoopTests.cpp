// The vertex-lit loop on the headless device: which passes an object draws, the lights that reach it up to the
// device's count, lightmapped objects, batching, the fallback of forward cameras without programs, and the
// pixels of lit squares read back.

#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Tintforge/Pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace LightMode = Tintforge::LightMode;

namespace
{
    const ColorRGBAf kWhiteAlbedo(1.0f, 1.0f, 1.0f, 1.0f);

    class VertexLitRenderLoopTest : public RenderLoopTest::WorldTest
    {
    protected:
        // Asks for the path explicitly, so these tests do not depend on the path a new camera
        // starts with.
        Camera& AddVertexLitCamera()
        {
            Camera& camera = m_World->AddCamera();
            camera.SetRenderingPath(RenderingPath::VertexLit);
            return camera;
        }

        /// The passes the last run of the opaque list drew, as (view depth of the object, light mode): the loop
        /// keeps the transparent list's, so the opaque list is drawn once more.
        std::vector<std::pair<int, int>> OpaquePasses(Camera& camera)
        {
            // Running the loop again replaces its passes and lights, so whatever a test wants to
            // know about the transparent list has to be read before this call.
            RenderLoop& loop = camera.GetRenderLoop();
            loop.BeginQueueRange(0, kLastOpaqueRenderQueue + 1);
            loop.vertexLit->Run(loop, loop.opaque, true);
            std::vector<std::pair<int, int>> passes;
            // The depth is rounded to the nearest whole number by adding 0.5 before the cut:
            // 2.9999 and 3.0001 both become 3, so tests can compare it exactly.
            for (const RenderPassRecord& record : loop.vertexLit->GetPasses())
                passes.emplace_back(
                    static_cast<int>(loop.opaque[static_cast<size_t>(record.objectIndex)].viewDepth + 0.5f),
                    record.LightMode());
            return passes;
        }

        // Installs build settings of the test's own as the manager. TearDown takes them out again,
        // so a test only has to call this before it draws.
        void EnableDynamicBatching()
        {
            m_Build = ObjectTest::Create<BuildSettings>(BuildSettings::kClassID);
            SetGameManager(ManagerSlot::kBuildSettings, m_Build);
            m_Build->SetEnableDynamicBatching(true);
        }

        void TearDown() override
        {
            // Tests that never enabled batching have nothing to undo. Otherwise the manager slot
            // is emptied before the object is destroyed, so it does not point to a dead object
            // while the world is torn down.
            if (m_Build != nullptr)
            {
                SetGameManager(ManagerSlot::kBuildSettings, nullptr);
                DestroyObjectImmediate(m_Build);
                m_Build = nullptr;
            }
            RenderLoopTest::WorldTest::TearDown();
        }

        // Alpha is dropped, so the expected pixels speak of colour alone.
        std::vector<uint8_t> Rgb(int x, int y)
        {
            const std::vector<uint8_t> rgba = Pixel(x, y);
            return {rgba[0], rgba[1], rgba[2]};
        }

        // Null unless the test called EnableDynamicBatching.
        BuildSettings* m_Build = nullptr;
    };
} // namespace

TEST(VertexLitPassMatch, VertexModesByLightmapAndNothingElse)
{
    struct Case
    {
        int lightMode;
        bool lightmapped;
        bool rgbm;
        bool matches;
    };
    // Always matches with and without a lightmap, Vertex only without one, and each lightmap mode
    // only with its own encoding. The last three rows are modes of other loops, which must fail
    // even though no option or lightmap stands in their way.
    const Case cases[] = {
        {LightMode::Always, false, false, true},       {LightMode::Always, true, true, true},
        {LightMode::Vertex, false, false, true},       {LightMode::Vertex, true, false, false},
        {LightMode::VertexLM, true, false, true},      {LightMode::VertexLM, true, true, false},
        {LightMode::VertexLM, false, false, false},    {LightMode::VertexLMRGBM, true, true, true},
        {LightMode::VertexLMRGBM, true, false, false}, {LightMode::ForwardBase, false, false, false},
        {LightMode::ForwardAdd, false, false, false},  {LightMode::ShadowCaster, false, false, false},
    };
    // Both option sets are zero here, so the light mode and the two lightmap flags alone decide
    // the outcome.
    for (const Case& c : cases)
        EXPECT_EQ(PassMatchesVertexLit(0, 0, c.lightMode, c.lightmapped, c.rgbm), c.matches)
            << "light mode " << c.lightMode << ", lightmapped " << c.lightmapped << ", rgbm " << c.rgbm;
    // The same pass is tried twice, first without the option and then with it, so the quality
    // options are the one thing that changes the answer.
    const int softVegetation = Tintforge::PassOption::SoftVegetation;
    EXPECT_FALSE(PassMatchesVertexLit(0, softVegetation, LightMode::Vertex, false, false))
        << "a pass needing an option the quality level lacks never draws";
    EXPECT_TRUE(PassMatchesVertexLit(softVegetation, softVegetation, LightMode::Vertex, false, false));
}

TEST(VertexLitBatching, EqualStatesShareABatchAndEachDifferenceSplitsIt)
{
    // These addresses are made up and must not be dereferenced; the comparison looks at the
    // pointer values alone. The second array shares its first entry with this one, so telling them
    // apart takes a look at the second light.
    Light* const lights[2] = {reinterpret_cast<Light*>(0x100), reinterpret_cast<Light*>(0x200)};
    Light* const otherLights[2] = {reinterpret_cast<Light*>(0x100), reinterpret_cast<Light*>(0x300)};
    VertexLitDrawState a;
    a.transformType = 2;
    a.material = reinterpret_cast<Material*>(0x10);
    a.subShaderIndex = 0;
    a.passIndex = 0;
    a.lights = lights;
    a.lightCount = 2;
    a.lightmapIndex = 3;
    a.lightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    // Comparing a state with itself returns at the address check. The field comparisons are first
    // reached with the copy below.
    EXPECT_TRUE(CanBatchVertexLit(a, a));
    VertexLitDrawState same = a;
    const Light* const copy[2] = {lights[0], lights[1]};
    // Another array with the same entries shows that the lights are compared by content and not by
    // where the record lies.
    same.lights = copy;
    same.inverseScale = a.inverseScale + 0.0000005f;
    EXPECT_TRUE(CanBatchVertexLit(a, same)) << "the same lights in another record, a scale within 0.000001";

    struct Change
    {
        const char* what;
        void (*apply)(VertexLitDrawState&, Light* const*);
    };
    // Each entry alters one field of a copy that otherwise equals the base state, so a failure
    // names the comparison that is missing. With the light count cut to 1 the remaining light
    // still matches, which leaves the count itself as the only difference.
    const Change changes[] = {
        {"transform type", [](VertexLitDrawState& s, Light* const*) { s.transformType = 4; }},
        {"material", [](VertexLitDrawState& s, Light* const*) { s.material = nullptr; }},
        {"shader", [](VertexLitDrawState& s, Light* const*) { s.shader = reinterpret_cast<Shader*>(0x20); }},
        {"subshader", [](VertexLitDrawState& s, Light* const*) { s.subShaderIndex = 1; }},
        {"pass", [](VertexLitDrawState& s, Light* const*) { s.passIndex = 1; }},
        {"scale", [](VertexLitDrawState& s, Light* const*) { s.inverseScale = 0.5f; }},
        {"lightmap", [](VertexLitDrawState& s, Light* const*) { s.lightmapIndex = 4; }},
        {"lightmap tiling",
         [](VertexLitDrawState& s, Light* const*) { s.lightmapTilingOffset = Vector4f(1, 1, 0.5f, 0); }},
        {"light count", [](VertexLitDrawState& s, Light* const*) { s.lightCount = 1; }},
        {"second light", [](VertexLitDrawState& s, Light* const* other) { s.lights = other; }},
        {"no light record", [](VertexLitDrawState& s, Light* const*) { s.lights = nullptr; }},
    };
    for (const Change& change : changes)
    {
        // Copied afresh for each change, so the differences do not add up.
        VertexLitDrawState b = a;
        change.apply(b, otherLights);
        EXPECT_FALSE(CanBatchVertexLit(a, b)) << change.what << " differs";
    }
}

TEST_F(VertexLitRenderLoopTest, OpaqueThenTransparentObjectsDrawTheirVertexLitPassesOnly)
{
    Material& opaque =
        m_World->MakeMaterial(RenderLoopTest::FixedFunctionShader("Test/Vertex", {"Vertex"}), kWhiteAlbedo);
    Material& glass = m_World->MakeMaterial(
        RenderLoopTest::FixedFunctionShader("Test/VertexGlass", {"Vertex"}, "Transparent"), kWhiteAlbedo);
    // This material has no pass for the vertex-lit path, so its object should leave no record and
    // no pixel.
    Material& forwardOnly =
        m_World->MakeMaterial(RenderLoopTest::LitShader("Test/Base", {"ForwardBase"}), kWhiteAlbedo);
    Mesh* square = m_World->Square(0.6f);
    // The squares stand side by side at x -0.7, 0 and 0.7, and the pixels read below at 20, 32 and
    // 44 fall on them in that order.
    m_World->AddRenderer(square, Vector3f(-0.7f, 0.0f, 3.0f), {&opaque});
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 3.0f), {&glass});
    m_World->AddRenderer(square, Vector3f(0.7f, 0.0f, 3.0f), {&forwardOnly});
    Camera& camera = AddVertexLitCamera();
    m_World->lights.Add(LightType::Directional);

    m_World->Frame();
    // The transparent list is drawn last, so the passes found right after the frame are those of
    // the glass square.
    const RenderLoop& loop = camera.GetRenderLoop();
    ASSERT_EQ(loop.vertexLit->GetPasses().size(), 1u) << "the transparent list's one vertex pass";
    EXPECT_EQ(loop.vertexLit->GetPasses()[0].LightMode(), LightMode::Vertex);
    // Lit head-on by white: albedo x (light + half the 0.2 ambient), clamped.
    EXPECT_EQ(Rgb(20, 32), (std::vector<uint8_t>{255, 255, 255})) << "the opaque square";
    EXPECT_EQ(Rgb(32, 32), (std::vector<uint8_t>{255, 255, 255})) << "the transparent square";
    EXPECT_EQ(Rgb(44, 32), (std::vector<uint8_t>{0, 0, 0})) << "a shader without a vertex-lit subshader is skipped";
    // One entry at depth 3 is the opaque square alone; had the forward-only square been drawn,
    // there would be a second.
    EXPECT_EQ(OpaquePasses(camera), (std::vector<std::pair<int, int>>{{3, LightMode::Vertex}}));
}

TEST_F(VertexLitRenderLoopTest, PointLightsBrightenTheSideTheyAreOn)
{
    Material& material = m_World->MakeMaterial(RenderLoopTest::FixedFunctionShader("Test/Vertex", {"Vertex"}),
                                               ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    m_World->AddRenderer(m_World->Square(2.0f), Vector3f(0.0f, 0.0f, 3.0f), {&material});
    AddVertexLitCamera();
    // Every light gets a colour channel to itself: green for the sun, red for the point light on
    // the left, blue for the one on the right. Each channel then shows how a single light spreads
    // over the square.
    Light& sun = m_World->lights.Add(LightType::Directional, 0.2f);
    sun.SetColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Light& red = m_World->lights.Add(LightType::Point, 1.0f, Vector3f(-1.0f, 0.0f, 2.0f), 10.0f);
    red.SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Light& blue = m_World->lights.Add(LightType::Point, 1.0f, Vector3f(1.0f, 0.0f, 2.0f), 10.0f);
    blue.SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

    m_World->Frame();
    // The two pixels mirror each other around the middle column 32, as the point lights do around
    // x 0, so a difference between them comes from the lights.
    const std::vector<uint8_t> left = Rgb(16, 32);
    const std::vector<uint8_t> right = Rgb(48, 32);
    EXPECT_GT(left[0], right[0] + 40) << "red towards the red light";
    EXPECT_GT(right[2], left[2] + 40) << "blue towards the blue light";
    EXPECT_NEAR(left[1], right[1], 2) << "the sun lights both sides alike";
    // Ambient light alone gives about 0.1 x 255 = 26 here, so a value above 40 needs the sun.
    // Without this check two equally unlit sides would pass the comparison above.
    EXPECT_GT(left[1], 40) << "the sun reaches the square";
}

TEST_F(VertexLitRenderLoopTest, TheMostImportantLightsUpToTheDeviceCountLightAnObject)
{
    Material& material = m_World->MakeMaterial(RenderLoopTest::FixedFunctionShader("Test/Vertex", {"Vertex"}));
    m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 3.0f), {&material});
    Camera& camera = AddVertexLitCamera();
    std::vector<Light*> lights;
    // Dimmer and dimmer lights before the square, the dimmest last.
    for (int i = 0; i < 9; ++i)
    {
        // The intensities run from 0.9 for the first light down to 0.1 for the ninth. Position,
        // range and colour are the same for all, so intensity alone ranks them and the order of
        // creation is the expected order.
        Light& light =
            m_World->lights.Add(LightType::Point, 0.1f * static_cast<float>(9 - i), Vector3f(0.0f, 0.0f, 2.0f), 10.0f);
        // A dark colour keeps the sum away from clamping: the four brightest add up to 3.0 x 0.05
        // = 0.15 at most. On a pixel already at 255, switching a light off would not show.
        light.SetColor(ColorRGBAf(0.05f, 0.05f, 0.05f, 1.0f));
        lights.push_back(&light);
    }

    struct Case
    {
        int deviceLights;
        size_t expected;
    };
    // The capabilities are global, so the count is put back after the cases for the drawing below
    // and for later tests.
    const int savedLights = gGraphicsCaps.maxLights;
    // Nine lights reach the object. Devices with 8 and 4 lights use that many, while one with 12
    // still gets 8, so the loop has a limit of its own.
    for (const Case c : {Case{8, 8u}, Case{4, 4u}, Case{12, 8u}})
    {
        gGraphicsCaps.maxLights = c.deviceLights;
        m_World->Frame();
        // Besides checking for a single pass, this runs the opaque list again. The lights asked
        // for next would otherwise be those of the empty transparent list.
        ASSERT_EQ(OpaquePasses(camera).size(), 1u);
        const std::vector<const Light*> chosen = camera.GetRenderLoop().vertexLit->GetObjectLights(0);
        ASSERT_EQ(chosen.size(), c.expected) << "a device with " << c.deviceLights << " lights";
        for (size_t i = 0; i < chosen.size(); ++i)
            EXPECT_EQ(chosen[i], lights[i]) << "light " << i << " by importance";
    }
    gGraphicsCaps.maxLights = savedLights;

    // This device loads four: a fifth, dimmer light changes no pixel.
    m_World->Frame();
    const std::vector<uint8_t> four = Rgb(32, 32);
    // Turns off the fifth to the ninth light, which leaves exactly the four that were loaded.
    for (size_t i = 4; i < lights.size(); ++i)
        lights[i]->SetEnabled(false);
    m_World->Frame();
    EXPECT_EQ(Rgb(32, 32), four);
    // The control for the comparison above: the weakest of the four goes out and the pixel must
    // change, which shows that a single light is visible at all.
    lights[3]->SetEnabled(false);
    m_World->Frame();
    EXPECT_NE(Rgb(32, 32), four) << "one of the four does";
}

TEST_F(VertexLitRenderLoopTest, ALightmappedObjectDrawsItsLightmapPassOnlyWhenItsLightmapIsLoaded)
{
    InitializeBuiltinTextures();
    auto* settings = ObjectTest::Create<LightmapSettings>(LightmapSettings::kClassID);
    SetGameManager(ManagerSlot::kLightmapSettings, settings);
    Texture2D* first = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
    Texture2D* second = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
    // Two lightmaps make 0 and 1 the valid indices.
    std::vector<LightmapData> lightmaps(2);
    lightmaps[0].m_Lightmap = first;
    lightmaps[1].m_Lightmap = second;
    settings->SetLightmaps(lightmaps);

    // The shader offers both passes, so the choice between them depends on the lightmap and not on
    // what is available.
    Material& material =
        m_World->MakeMaterial(RenderLoopTest::FixedFunctionShader("Test/VertexLM", {"Vertex", "VertexLM"}));
    MeshRenderer& renderer = m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 3.0f), {&material});
    Camera& camera = AddVertexLitCamera();
    m_World->lights.Add(LightType::Directional);

    struct Case
    {
        int lightmapIndex;
        int lightMode;
    };
    // Index 255 has no lightmap, 1 is the second loaded one and 3 lies past the end, which must
    // fall back to the plain vertex pass. Expecting VertexLM for index 1 also relies on a device
    // that does not use RGBM lightmaps, as that pass would not match otherwise.
    for (const Case c : {Case{255, LightMode::Vertex}, Case{1, LightMode::VertexLM}, Case{3, LightMode::Vertex}})
    {
        renderer.SetLightmapIndex(c.lightmapIndex);
        m_World->Frame();
        EXPECT_EQ(OpaquePasses(camera), (std::vector<std::pair<int, int>>{{3, c.lightMode}}))
            << "lightmap index " << c.lightmapIndex << " with two lightmaps loaded";
    }

    // The manager slot is emptied first, so it does not point to destroyed settings.
    SetGameManager(ManagerSlot::kLightmapSettings, nullptr);
    for (Object* object : {static_cast<Object*>(settings), static_cast<Object*>(first), static_cast<Object*>(second)})
        DestroyObjectImmediate(object);
    CleanupBuiltinTextures();
}

TEST_F(VertexLitRenderLoopTest, EqualObjectsDrawInOneBatchAndAnotherMaterialSplitsIt)
{
    EnableDynamicBatching();
    // Both materials are built alike, but states compare materials by address, so they must not
    // share a batch.
    Material& material = m_World->MakeMaterial(RenderLoopTest::FixedFunctionShader("Test/Vertex", {"Vertex"}));
    Material& other = m_World->MakeMaterial(RenderLoopTest::FixedFunctionShader("Test/Vertex", {"Vertex"}));
    Mesh* square = m_World->Square(0.5f);
    m_World->AddRenderer(square, Vector3f(-0.5f, 0.0f, 3.0f), {&material});
    MeshRenderer& right = m_World->AddRenderer(square, Vector3f(0.5f, 0.0f, 3.0f), {&material});
    AddVertexLitCamera();
    m_World->lights.Add(LightType::Directional);

    // Cleared right before each frame, so the counters describe that frame alone.
    GetGfxDevice().GetFrameStats().ClearCounters();
    m_World->Frame();
    // Both squares count as batched and need one draw call between them.
    EXPECT_EQ(GetGfxDevice().GetFrameStats().batches.batchedObjects, 2);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, 1);

    right.SetMaterial(&other, 0);
    GetGfxDevice().GetFrameStats().ClearCounters();
    m_World->Frame();
    // Each square is now flushed by itself: two draw calls, and a batch of one does not count as
    // batched.
    EXPECT_EQ(GetGfxDevice().GetFrameStats().batches.batchedObjects, 0);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, 2);
}

TEST_F(VertexLitRenderLoopTest, AForwardCameraOnADeviceWithoutProgramsDrawsThroughTheVertexLitLoop)
{
    Material& material = m_World->MakeMaterial(RenderLoopTest::FixedFunctionShader("Test/Vertex", {"Vertex"}),
                                               ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 3.0f), {&material});
    Camera& camera = m_World->AddCamera();
    camera.SetRenderingPath(RenderingPath::Forward);
    m_World->lights.Add(LightType::Directional);

    // Programs are switched off only for the path check and the frame, then put back before the
    // results are examined.
    const bool savedShaders = gGraphicsCaps.hasShaders;
    gGraphicsCaps.hasShaders = false;
    EXPECT_EQ(camera.GetActualRenderingPath(), RenderingPath::VertexLit);
    m_World->Frame();
    gGraphicsCaps.hasShaders = savedShaders;
    // The frame ends with the transparent list, which is empty here, so the opaque pass has to be
    // looked up by drawing that list once more.
    EXPECT_EQ(camera.GetRenderLoop().vertexLit->GetPasses().size(), 0u) << "nothing transparent";
    EXPECT_EQ(OpaquePasses(camera), (std::vector<std::pair<int, int>>{{3, LightMode::Vertex}}));
    EXPECT_TRUE(camera.GetRenderLoop().forward->GetPasses().empty()) << "the forward loop never ran";
    const std::vector<uint8_t> lit = Rgb(32, 32);
    // Each channel is albedo x (1 + 0.1 ambient) x 255: 0.5 gives 140, 0.25 gives 70, and 1.0
    // would give 280 and is clamped to 255.
    const uint8_t expected[3] = {255, 140, 70};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(lit[static_cast<size_t>(c)], expected[c], 2)
            << "lit as the vertex-lit pass lights it, channel " << c;
}
