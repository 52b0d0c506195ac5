// The forward loop on the headless device: which passes an object draws with which lights, their order and
// batching, and the pixels of lit squares read back.

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Tintforge/Pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace LightMode = Tintforge::LightMode;

namespace
{
    constexpr float kPI = 3.14159265f;
    const ColorRGBAf kAlbedo(1.0f, 0.5f, 0.25f, 1.0f);

    class ForwardRenderLoopTest : public RenderLoopTest::WorldTest
    {
    protected:
        /// A white directional light turned about y by the angle: 0 shines along +z, straight onto the squares.
        Light& AddSun(float degrees, float intensity = 1.0f)
        {
            Light& light = m_World->lights.Add(LightType::Directional, intensity);
            LightTest::Scene::TransformOf(light).SetRotation(
                AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), degrees * kPI / 180.0f));
            return light;
        }

        /// The pass records of the camera's opaque list, as (distance of the object, light mode). The loop keeps those
        /// of its last run, the transparent list's: the opaque list of the frame is drawn once more.
        std::vector<std::pair<int, int>> OpaquePasses(Camera& camera)
        {
            RenderLoop& loop = camera.GetRenderLoop();
            loop.BeginQueueRange(0, kLastOpaqueRenderQueue + 1);
            loop.forward->Run(loop, loop.opaque, true);
            std::vector<std::pair<int, int>> passes;
            for (const RenderPassRecord& record : loop.forward->GetPasses())
                passes.emplace_back(
                    static_cast<int>(loop.opaque[static_cast<size_t>(record.objectIndex)].viewDepth + 0.5f),
                    record.LightMode());
            return passes;
        }
    };

    std::vector<uint8_t> Rgb(const std::vector<uint8_t>& rgba)
    {
        return {rgba[0], rgba[1], rgba[2]};
    }

    void ExpectNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
    }
} // namespace

TEST(ForwardPassMatch, ModesOfForwardAndVertexLitSubShaders)
{
    struct Case
    {
        int lightMode;
        bool lightmapped;
        bool rgbm;
        bool vertexFallback;
        bool hasPixelLights;
        bool matches;
    };
    const Case cases[] = {
        {LightMode::Always, false, false, false, false, true},
        {LightMode::ForwardBase, false, false, false, false, true},
        {LightMode::ForwardAdd, false, false, false, false, false},
        {LightMode::ForwardAdd, false, false, false, true, true},
        {LightMode::Vertex, false, false, false, true, false},
        {LightMode::ShadowCaster, false, false, false, true, false},
        {LightMode::Always, true, false, true, false, true},
        {LightMode::Vertex, false, false, true, false, true},
        {LightMode::Vertex, true, false, true, false, false},
        {LightMode::VertexLM, true, false, true, false, true},
        {LightMode::VertexLM, true, true, true, false, false},
        {LightMode::VertexLMRGBM, true, true, true, false, true},
        {LightMode::VertexLMRGBM, false, true, true, false, false},
        {LightMode::ForwardBase, false, false, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassMatchesForward(0, 0, c.lightMode, c.lightmapped, c.rgbm, c.vertexFallback, c.hasPixelLights),
                  c.matches)
            << "light mode " << c.lightMode << ", lightmapped " << c.lightmapped << ", rgbm " << c.rgbm << ", fallback "
            << c.vertexFallback << ", pixel lights " << c.hasPixelLights;

    const int softVegetation = Tintforge::PassOption::SoftVegetation;
    EXPECT_FALSE(PassMatchesForward(0, softVegetation, LightMode::Always, false, false, false, false))
        << "a pass needing an option the quality level lacks never draws";
    EXPECT_TRUE(PassMatchesForward(softVegetation, softVegetation, LightMode::Always, false, false, false, false));
}

TEST(ForwardBatching, EqualStatesShareABatchAndEachDifferenceSplitsIt)
{
    ForwardLightRecord lights;
    ForwardLightRecord otherLights;
    otherLights.sh[0][0] = 1.0f;
    Material* material = reinterpret_cast<Material*>(0x10);
    ForwardDrawState a;
    a.transformType = 2;
    a.material = material;
    a.subShaderIndex = 0;
    a.lightMode = LightMode::ForwardBase;
    a.passIndex = 0;
    a.lights = &lights;
    a.lightmapIndex = 3;
    a.lightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(CanBatchForward(a, a));
    ForwardDrawState same = a;
    EXPECT_TRUE(CanBatchForward(a, same));

    struct Change
    {
        const char* what;
        void (*apply)(ForwardDrawState&, const ForwardLightRecord&);
    };
    const Change changes[] = {
        {"transform type", [](ForwardDrawState& s, const ForwardLightRecord&) { s.transformType = 4; }},
        {"material", [](ForwardDrawState& s, const ForwardLightRecord&) { s.material = nullptr; }},
        {"pass", [](ForwardDrawState& s, const ForwardLightRecord&) { s.passIndex = 1; }},
        {"light mode", [](ForwardDrawState& s, const ForwardLightRecord&) { s.lightMode = LightMode::Always; }},
        {"scale", [](ForwardDrawState& s, const ForwardLightRecord&) { s.inverseScale = 0.5f; }},
        {"lightmap", [](ForwardDrawState& s, const ForwardLightRecord&) { s.lightmapIndex = 4; }},
        {"lightmap tiling",
         [](ForwardDrawState& s, const ForwardLightRecord&) { s.lightmapTilingOffset = Vector4f(1, 1, 0.5f, 0); }},
        {"harmonics", [](ForwardDrawState& s, const ForwardLightRecord& other) { s.lights = &other; }},
        {"no light record", [](ForwardDrawState& s, const ForwardLightRecord&) { s.lights = nullptr; }},
    };
    for (const Change& change : changes)
    {
        ForwardDrawState b = a;
        change.apply(b, otherLights);
        EXPECT_FALSE(CanBatchForward(a, b)) << change.what << " differs";
    }
}

TEST_F(ForwardRenderLoopTest, TheBaseAndAddPassesOfEachQueueDrawBaseFirst)
{
    Material& material =
        m_World->MakeMaterial(RenderLoopTest::LitShader("Test/BaseAdd", {"ForwardBase", "ForwardAdd"}));
    Mesh* square = m_World->Square();
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 4.0f), {&material});
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 3.0f), {&material});
    Camera& camera = m_World->AddCamera();
    AddSun(0.0f);
    m_World->lights.Add(LightType::Point, 1.0f, Vector3f(0.0f, 0.0f, 2.0f), 10.0f);

    m_World->Frame();
    // Base passes first, nearest first, then the additive ones.
    EXPECT_EQ(OpaquePasses(camera), (std::vector<std::pair<int, int>>{{3, LightMode::ForwardBase},
                                                                      {4, LightMode::ForwardBase},
                                                                      {3, LightMode::ForwardAdd},
                                                                      {4, LightMode::ForwardAdd}}));
    for (const RenderPassRecord& record : camera.GetRenderLoop().forward->GetPasses())
        EXPECT_TRUE(record.IsMulti()) << "two matching passes make a multi-pass object";
}

TEST_F(ForwardRenderLoopTest, WithoutAPixelLightTheAddPassIsLeftOut)
{
    Material& material =
        m_World->MakeMaterial(RenderLoopTest::LitShader("Test/BaseAdd", {"ForwardBase", "ForwardAdd"}));
    m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 3.0f), {&material});
    Camera& camera = m_World->AddCamera();
    AddSun(0.0f);

    m_World->Frame();
    ASSERT_EQ(OpaquePasses(camera), (std::vector<std::pair<int, int>>{{3, LightMode::ForwardBase}}));
    EXPECT_FALSE(camera.GetRenderLoop().forward->GetPasses()[0].IsMulti());
}

TEST_F(ForwardRenderLoopTest, ALightmappedObjectWithOnlyAVertexLitFallbackDrawsItsLightmapPass)
{
    Material& material =
        m_World->MakeMaterial(RenderLoopTest::FixedFunctionShader("Test/VertexLM", {"Vertex", "VertexLM"}));
    MeshRenderer& renderer = m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 3.0f), {&material});
    Camera& camera = m_World->AddCamera();
    AddSun(0.0f);

    m_World->Frame();
    EXPECT_EQ(OpaquePasses(camera), (std::vector<std::pair<int, int>>{{3, LightMode::Vertex}}));
    renderer.SetLightmapIndex(0);
    m_World->Frame();
    EXPECT_EQ(OpaquePasses(camera), (std::vector<std::pair<int, int>>{{3, LightMode::VertexLM}}));
}

TEST_F(ForwardRenderLoopTest, LitFacesReadBackAsTheLightingSays)
{
    struct Case
    {
        const char* what;
        bool vertexLit;
        float sunDegrees;
        std::vector<uint8_t> expected;
    };
    // Base pass: albedo x (light colour x N.L + ambient). The fixed-function pass lights with the light's colour
    // and half the ambient (the device's ambient is halved).
    const Case cases[] = {
        {"base pass, face towards the light", false, 0.0f, {255, 153, 77}},
        {"base pass, face at 60 degrees", false, 60.0f, {179, 89, 45}},
        {"base pass, face turned away", false, 180.0f, {51, 26, 13}},
        {"vertex-lit pass, face towards the light", true, 0.0f, {255, 140, 70}},
        {"vertex-lit pass, face turned away", true, 180.0f, {26, 13, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Material& material =
            m_World->MakeMaterial(c.vertexLit ? RenderLoopTest::FixedFunctionShader("Test/Vertex", {"Vertex"})
                                              : RenderLoopTest::LitShader("Test/Base", {"ForwardBase"}),
                                  kAlbedo);
        m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 3.0f), {&material});
        m_World->AddCamera();
        AddSun(c.sunDegrees);
        m_World->Frame();
        ExpectNear(Rgb(Pixel(32, 32)), c.expected, 2);
        EXPECT_EQ(Rgb(Pixel(1, 1)), (std::vector<uint8_t>{0, 0, 0})) << "the background stays black";
    }
}

TEST_F(ForwardRenderLoopTest, AFrameLeavesNoVertexArrayBoundForCodeOutsideTheDevice)
{
    // A direct-GL loop between two frames, as a benchmark or a platform layer runs one, rewires the default
    // vertex input state without asking the device. Had the frame left the square's vertex array object bound,
    // the rewiring would land in it and the next frame would draw nothing.
    Material& material = m_World->MakeMaterial(RenderLoopTest::LitShader("Test/Base", {"ForwardBase"}), kAlbedo);
    m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 3.0f), {&material});
    m_World->AddCamera();
    AddSun(0.0f);
    m_World->Frame();
    const std::vector<uint8_t> lit = Rgb(Pixel(32, 32));
    ASSERT_NE(lit, (std::vector<uint8_t>{0, 0, 0})) << "the square is drawn";
    EXPECT_EQ(GLES20TestSupport::BoundVertexArray(), 0) << "the camera's loop released its bindings";

    const GLuint scribbled = GLES20TestSupport::ScribbleOverVertexInput();
    m_World->Frame();
    EXPECT_EQ(Rgb(Pixel(32, 32)), lit) << "the square draws through its own set-up";
    GLES20TestSupport::ReleaseScribbledBuffer(*m_Device, scribbled);
}

TEST_F(ForwardRenderLoopTest, APointLightBeforeAWhiteFaceAddsItsAttenuatedColour)
{
    Material& material =
        m_World->MakeMaterial(RenderLoopTest::LitShader("Test/BaseAdd", {"ForwardBase", "ForwardAdd"}));
    m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 4.0f), {&material});
    m_World->AddCamera();
    // The point light attenuates through the built-in attenuation texture.
    InitializeBuiltinTextures();
    Light& flash = m_World->lights.Add(LightType::Point, 1.0f, Vector3f(0.0f, 0.0f, 1.0f), 15.0f);
    flash.SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

    m_World->Frame();
    // Ambient 0.2 everywhere, plus blue at half strength three units before the face.
    ExpectNear(Rgb(Pixel(32, 32)), {51, 51, 179}, 3);
    CleanupBuiltinTextures();
}

TEST_F(ForwardRenderLoopTest, APointLightReachingOneOfThreeNeighboursLightsThatOneAlone)
{
    // Neighbours lit alike share their lights in the loop; the one the point light reaches, wherever it stands
    // among them, must draw with its own.
    struct Case
    {
        const char* what;
        int lit;
    };
    const Case cases[] = {{"the left one", 0}, {"the middle one", 1}, {"the right one", 2}};
    const float columns[3] = {-1.0f, 0.0f, 1.0f};
    const int pixels[3] = {18, 32, 46};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Material& material =
            m_World->MakeMaterial(RenderLoopTest::LitShader("Test/BaseAdd", {"ForwardBase", "ForwardAdd"}));
        for (const float x : columns)
            m_World->AddRenderer(m_World->Square(0.8f), Vector3f(x, 0.0f, 4.0f), {&material});
        m_World->AddCamera();
        InitializeBuiltinTextures();
        // Close before its square and too short to reach the next one.
        Light& flash = m_World->lights.Add(LightType::Point, 1.0f, Vector3f(columns[c.lit], 0.0f, 3.6f), 0.7f);
        flash.SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

        m_World->Frame();
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i == c.lit ? "the square with the blue light" : "a square with the ambient light alone");
            const std::vector<uint8_t> rgb = Rgb(Pixel(pixels[i], 32));
            ExpectNear({rgb[0], rgb[1]}, {51, 51}, 2);
            if (i == c.lit)
                EXPECT_GT(rgb[2], 51 + 15);
            else
                EXPECT_NEAR(rgb[2], 51, 2);
        }
        CleanupBuiltinTextures();
    }
}

TEST_F(ForwardRenderLoopTest, ASunThatSkipsALayerLeavesThatNeighbourToTheAmbientLight)
{
    // Under directional lights alone neighbours share their selection; one on a layer the sun does not light,
    // wherever it stands among them, must still draw without it.
    struct Case
    {
        const char* what;
        int skipped;
    };
    const Case cases[] = {{"the left one", 0}, {"the middle one", 1}, {"the right one", 2}};
    const float columns[3] = {-1.0f, 0.0f, 1.0f};
    const int pixels[3] = {18, 32, 46};
    constexpr uint32_t kShadedLayer = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Material& material = m_World->MakeMaterial(RenderLoopTest::LitShader("Test/Base", {"ForwardBase"}), kAlbedo);
        for (int i = 0; i < 3; ++i)
        {
            MeshRenderer& renderer =
                m_World->AddRenderer(m_World->Square(0.8f), Vector3f(columns[i], 0.0f, 4.0f), {&material});
            if (i == c.skipped)
                renderer.GetGameObject()->SetLayer(kShadedLayer);
        }
        m_World->AddCamera();
        AddSun(0.0f).SetCullingMask(~(1u << kShadedLayer));

        m_World->Frame();
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i == c.skipped ? "the square the sun skips" : "a square in the sun");
            ExpectNear(Rgb(Pixel(pixels[i], 32)),
                       i == c.skipped ? std::vector<uint8_t>{51, 26, 13} : std::vector<uint8_t>{255, 153, 77}, 2);
        }
    }
}

TEST_F(ForwardRenderLoopTest, AVertexPlacedThroughTheCamerasMatricesLandsWhereTheClipMatrixPutsIt)
{
    // A program may place its vertices from the world matrix through the camera's world-to-camera matrix and the
    // projection instead of reading the clip matrix: both must put a turned, scaled square seen by a turned camera
    // on the same pixels.
    std::vector<uint8_t> images[2];
    const RenderLoopTest::LitPosition positions[2] = {RenderLoopTest::LitPosition::ClipMatrix,
                                                      RenderLoopTest::LitPosition::WorldMatrix};
    for (int i = 0; i < 2; ++i)
    {
        TearDown();
        SetUp();
        Material& material = m_World->MakeMaterial(
            RenderLoopTest::LitShader("Test/Placed", {"ForwardBase"}, "Geometry", positions[i]), kAlbedo);
        MeshRenderer& renderer = m_World->AddRenderer(m_World->Square(1.3f), Vector3f(0.7f, -0.4f, 4.0f), {&material});
        Transform& square = *renderer.GetGameObject()->GetComponent<Transform>();
        square.SetRotation(AxisAngleToQuaternion(Normalize(Vector3f(0.3f, 0.2f, 1.0f)), 0.6f));
        square.SetLocalScale(Vector3f(1.0f, 1.7f, 1.0f));
        Camera& camera = m_World->AddCamera();
        Transform& eye = *camera.GetGameObject()->GetComponent<Transform>();
        eye.SetPosition(Vector3f(0.3f, 0.2f, -0.5f));
        eye.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.15f));
        AddSun(20.0f);
        Renderer::UpdateAllDirtyRenderers();
        m_World->Frame();
        images[i] = GLES20TestSupport::ReadPixels(*m_Device);
    }

    int covered = 0;
    int differing = 0;
    for (size_t p = 0; p < images[0].size(); p += 4)
    {
        const bool a = (images[0][p] | images[0][p + 1] | images[0][p + 2]) != 0;
        const bool b = (images[1][p] | images[1][p + 1] | images[1][p + 2]) != 0;
        covered += a ? 1 : 0;
        differing += a != b ? 1 : 0;
    }
    EXPECT_GT(covered, 300) << "the square fills a good part of the view";
    EXPECT_LT(covered, 64 * 64 - 300) << "and leaves background around it";
    // Rounding may move a pixel whose centre lies on the edge, nothing more.
    EXPECT_LE(differing, 4) << "of " << covered << " covered pixels";
}

TEST_F(ForwardRenderLoopTest, AQueuesAdditivePassesDrawLightByLightWhereTheirOrderCannotShow)
{
    // Three overlapping squares, each lit by a red and a blue point light. Drawn object by object, the additive
    // program's light position changes at each of the six draws; light by light, only when the light does. A pass
    // that writes depth, and the transparent list (drawn back to front, object by object), keep the object order;
    // every order must leave the same picture.
    struct Case
    {
        const char* what;
        const char* depthWrite;
        const char* queue;
        int lightPositionUploads;
    };
    const Case cases[] = {
        {"one plus one without depth writes: light by light", "ZWrite Off", "Geometry", 2},
        {"with depth writes: object by object", "ZWrite On", "Geometry", 6},
        {"in the transparent list: object by object", "ZWrite Off", "Transparent", 6},
    };
    constexpr int kCases = sizeof(cases) / sizeof(cases[0]);
    std::vector<uint8_t> pictures[kCases];
    for (int i = 0; i < kCases; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        GetQualitySettings().SetPixelLightCount(4);
        std::string text = RenderLoopTest::LitShader("Test/BaseAdd", {"ForwardBase", "ForwardAdd"}, c.queue);
        const size_t at = text.find("ZWrite Off");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen("ZWrite Off"), c.depthWrite);
        Material& material = m_World->MakeMaterial(text);
        m_World->AddRenderer(m_World->Square(1.2f), Vector3f(-0.8f, 0.0f, 4.0f), {&material});
        m_World->AddRenderer(m_World->Square(1.2f), Vector3f(0.0f, 0.2f, 4.5f), {&material});
        m_World->AddRenderer(m_World->Square(1.2f), Vector3f(0.8f, 0.0f, 4.0f), {&material});
        m_World->AddCamera();
        InitializeBuiltinTextures();
        m_World->lights.Add(LightType::Point, 1.0f, Vector3f(-1.0f, 0.0f, 2.5f), 8.0f)
            .SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        m_World->lights.Add(LightType::Point, 1.0f, Vector3f(1.0f, 0.0f, 2.5f), 8.0f)
            .SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

        GLES20CallRecorder recorder;
        m_World->Frame();
        // The additive program is the last one the frame used; its light position is counted while it is bound.
        double addProgram = -1.0;
        for (const GLES20RecordedCall& call : recorder.GetCalls())
            if (call.function == GLES20Function::UseProgram)
                addProgram = call.args[0];
        ASSERT_GT(addProgram, 0.0);
        const double location = gGLES2.GetUniformLocation(static_cast<GLuint>(addProgram), "_WorldSpaceLightPos0");
        ASSERT_GE(location, 0.0);
        int uploads = 0;
        int additiveDraws = 0;
        double current = -1.0;
        for (const GLES20RecordedCall& call : recorder.GetCalls())
        {
            if (call.function == GLES20Function::UseProgram)
                current = call.args[0];
            else if (current == addProgram && call.function == GLES20Function::Uniform4fv && call.args[0] == location)
                ++uploads;
            else if (current == addProgram && call.function == GLES20Function::DrawElements)
                ++additiveDraws;
        }
        EXPECT_EQ(additiveDraws, 6) << "each square once under each light";
        EXPECT_EQ(uploads, c.lightPositionUploads);
        pictures[i] = GLES20TestSupport::ReadPixels(*m_Device);
        const std::vector<uint8_t> middle = Rgb(Pixel(32, 32));
        EXPECT_GT(middle[0], 51 + 15) << "the red light reaches the middle";
        EXPECT_GT(middle[2], 51 + 15) << "and the blue one";
        CleanupBuiltinTextures();
    }
    for (int i = 1; i < kCases; ++i)
        EXPECT_EQ(pictures[i], pictures[0]) << cases[i].what << ": the order of the additive draws does not show";
}
