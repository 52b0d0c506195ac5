// Render-loop dispatch on the headless device: render objects from the visible renderers, the split at queue
// 2500, the sort orders, the renderables among the objects, the deferred path, replacement shaders, a material
// without its shader, and the batch a run of equal objects makes or a property block splits.

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    /// Records its calls with the number of draws the device had made by then.
    class RecordingRenderable : public Renderable
    {
    public:
        RecordingRenderable(std::string name, std::vector<std::pair<std::string, int>>& calls)
            : m_Name(std::move(name)), m_Calls(calls)
        {
        }
        void RenderRenderable() override { m_Calls.emplace_back(m_Name, GetGfxDevice().GetFrameStats().draws.calls); }

    private:
        std::string m_Name;
        std::vector<std::pair<std::string, int>>& m_Calls;
    };

    class RenderLoopDispatchTest : public RenderLoopTest::WorldTest
    {
    protected:
        void SetUp() override
        {
            RenderLoopTest::WorldTest::SetUp();
            m_Shader = RenderLoopTest::LitShader("Test/Base", {"ForwardBase"});
        }

        Material& MaterialAtQueue(int32_t queue)
        {
            Material& material = m_World->MakeMaterial(m_Shader);
            material.SetScriptRenderQueue(queue);
            return material;
        }

        /// The objects of the transparent list in the order the last run drew them.
        std::vector<const RenderObjectEntry*> DrawnTransparent(Camera& camera)
        {
            std::vector<const RenderObjectEntry*> drawn;
            RenderLoop& loop = camera.GetRenderLoop();
            for (const RenderPassRecord& record : loop.forward->GetPasses())
                drawn.push_back(&loop.transparent[static_cast<size_t>(record.objectIndex)]);
            return drawn;
        }

        std::string m_Shader;
    };
} // namespace

TEST_F(RenderLoopDispatchTest, QueuesSplitAfterTwentyFiveHundredAndKeepAllThirtyTwoBits)
{
    struct Case
    {
        int32_t queue;
        bool opaque;
    };
    // 40,000 is beyond 16 signed bits: it must neither wrap negative nor move to the opaque list.
    const Case cases[] = {{0, true}, {2000, true}, {2500, true}, {2501, false}, {3000, false}, {40000, false}};
    Mesh* square = m_World->Square();
    for (const Case& c : cases)
        m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 3.0f), {&MaterialAtQueue(c.queue)});
    Camera& camera = m_World->AddCamera();
    m_World->Frame();

    const RenderLoop& loop = camera.GetRenderLoop();
    for (const Case& c : cases)
    {
        const RenderObjectList& list = c.opaque ? loop.opaque : loop.transparent;
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&c](const RenderObjectEntry& entry) { return entry.queue == c.queue; });
        EXPECT_NE(found, list.end()) << "queue " << c.queue << " belongs to the "
                                     << (c.opaque ? "opaque" : "transparent") << " list";
    }
    EXPECT_EQ(loop.opaque.size() + loop.transparent.size(), std::size(cases));
}

TEST_F(RenderLoopDispatchTest, ARendererWithThreeMaterialsMakesThreeRenderObjects)
{
    Mesh* mesh = m_World->renderers.NewTwoPartMesh();
    Material& material = MaterialAtQueue(2000);
    MeshRenderer& renderer =
        m_World->AddRenderer(mesh, Vector3f(-3.0f, -0.5f, 8.0f), {&material, &material, &material});
    Camera& camera = m_World->AddCamera();
    m_World->Frame();

    const RenderObjectList& opaque = camera.GetRenderLoop().opaque;
    ASSERT_EQ(opaque.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(opaque[static_cast<size_t>(i)].materialIndex, i);
        EXPECT_EQ(opaque[static_cast<size_t>(i)].subsetIndex, renderer.GetSubsetIndex(i));
        EXPECT_EQ(opaque[static_cast<size_t>(i)].material, &material);
    }
}

TEST_F(RenderLoopDispatchTest, OpaqueObjectsSortNearestFirstAndTransparentOnesFarthestFirst)
{
    Material& opaqueMaterial = MaterialAtQueue(2000);
    Material& near = MaterialAtQueue(3000);
    Material& far = MaterialAtQueue(3000);
    // The transparent materials are made so that their instance IDs would order them the other way.
    const RenderObjectEntry base{};
    RenderObjectList objects(4, base);
    objects[0].material = &opaqueMaterial;
    objects[0].queue = 2000;
    objects[0].distance = -25.0f;
    objects[1].material = &opaqueMaterial;
    objects[1].queue = 2000;
    objects[1].distance = -4.0f;
    objects[2].material = &near;
    objects[2].queue = 3000;
    objects[2].distance = -4.0f;
    objects[3].material = &far;
    objects[3].queue = 3000;
    objects[3].distance = -25.0f;

    std::vector<RenderPassRecord> opaque = {RenderPassRecord::Make(0, 0, 4, true, false),
                                            RenderPassRecord::Make(1, 0, 4, true, false)};
    SortRenderPasses(objects, opaque, true);
    EXPECT_EQ(opaque[0].objectIndex, 1) << "the nearer opaque object first";
    EXPECT_EQ(opaque[1].objectIndex, 0);

    std::vector<RenderPassRecord> transparent = {RenderPassRecord::Make(2, 0, 4, true, false),
                                                 RenderPassRecord::Make(3, 0, 4, true, false)};
    SortRenderPasses(objects, transparent, false);
    EXPECT_EQ(transparent[0].objectIndex, 3) << "the farther transparent object first, whatever its material";
    EXPECT_EQ(transparent[1].objectIndex, 2);
}

// The sorter takes its last order again only while it is still the order a sort gives; every frame below is checked
// against a fresh sort of the same passes.
TEST_F(RenderLoopDispatchTest, TheSorterKeepsItsLastOrderOnlyWhileItStillHolds)
{
    Material& material = MaterialAtQueue(2000);
    Material& other = MaterialAtQueue(2000);
    const RenderObjectEntry base{};
    RenderObjectList objects(4, base);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        objects[i].material = &material;
        objects[i].queue = 2000;
        objects[i].distance = -static_cast<float>(10 * (i + 1));
    }
    std::vector<RenderPassRecord> passes;
    for (int i = 0; i < 4; ++i)
        passes.push_back(RenderPassRecord::Make(i, 0, 4, true, false));

    struct Frame
    {
        const char* change;
        std::function<void(RenderObjectList&, std::vector<RenderPassRecord>&)> apply;
    };
    const Frame frames[] = {
        {"the first frame", [](RenderObjectList&, std::vector<RenderPassRecord>&) {}},
        {"nothing changed", [](RenderObjectList&, std::vector<RenderPassRecord>&) {}},
        {"the nearest object went farthest",
         [](RenderObjectList& o, std::vector<RenderPassRecord>&) { o[0].distance = -100.0f; }},
        {"another material on one object",
         [&other](RenderObjectList& o, std::vector<RenderPassRecord>&) { o[2].material = &other; }},
        {"one object fewer", [](RenderObjectList&, std::vector<RenderPassRecord>& p) { p.pop_back(); }},
        {"the same again", [](RenderObjectList&, std::vector<RenderPassRecord>&) {}},
        {"the culling order changed",
         [](RenderObjectList&, std::vector<RenderPassRecord>& p) { std::swap(p[0], p[1]); }},
    };
    RenderPassSorter sorter;
    std::vector<RenderPassRecord> culled = passes;
    for (const Frame& frame : frames)
    {
        frame.apply(objects, culled);
        std::vector<RenderPassRecord> expected = culled;
        SortRenderPasses(objects, expected, true);
        std::vector<RenderPassRecord> sorted = culled;
        sorter.Sort(objects, sorted, true);
        ASSERT_EQ(sorted.size(), expected.size()) << frame.change;
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            EXPECT_EQ(sorted[i].objectIndex, expected[i].objectIndex) << frame.change << ", place " << i;
            EXPECT_EQ(sorted[i].key, expected[i].key) << frame.change << ", place " << i;
        }
    }
    // The transparent order is kept apart: sorting that list does not disturb the opaque one's.
    std::vector<RenderPassRecord> transparent = culled;
    sorter.Sort(objects, transparent, false);
    std::vector<RenderPassRecord> expected = culled;
    SortRenderPasses(objects, expected, false);
    for (size_t i = 0; i < transparent.size(); ++i)
        EXPECT_EQ(transparent[i].objectIndex, expected[i].objectIndex) << "transparent, place " << i;
}

TEST_F(RenderLoopDispatchTest, AQueueOfFortyThousandDrawsLastInTheTransparentList)
{
    Mesh* square = m_World->Square();
    // The farther object would draw first by distance; its queue keeps it last.
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 9.0f), {&MaterialAtQueue(40000)});
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 3.0f), {&MaterialAtQueue(3000)});
    Camera& camera = m_World->AddCamera();
    m_World->Frame();

    const std::vector<const RenderObjectEntry*> drawn = DrawnTransparent(camera);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->queue, 3000);
    EXPECT_EQ(drawn[1]->queue, 40000);
    EXPECT_TRUE(camera.GetRenderLoop().opaque.empty());
}

TEST_F(RenderLoopDispatchTest, RenderablesAreCalledOncePerListBeforeTheFirstObjectOfAHigherQueue)
{
    struct Case
    {
        const char* what;
        bool transparentObject;
        // (renderable, draws made before its call)
        std::vector<std::pair<std::string, int>> expected;
    };
    const Case cases[] = {
        {"a transparent object at 3000", true, {{"2000", 0}, {"2501", 1}, {"3000", 1}}},
        {"no transparent object", false, {{"2000", 0}, {"2501", 1}, {"3000", 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::vector<std::pair<std::string, int>> calls;
        RecordingRenderable projector("2501", calls);
        RecordingRenderable halos("3000", calls);
        RecordingRenderable opaque("2000", calls);
        RenderManager& manager = m_World->cameras.Manager();
        manager.AddCustomRenderObject(2501, &projector);
        manager.AddCustomRenderObject(3000, &halos);
        manager.AddCustomRenderObject(2000, &opaque);
        Mesh* square = m_World->Square();
        m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 3.0f), {&MaterialAtQueue(2000)});
        if (c.transparentObject)
            m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 5.0f), {&MaterialAtQueue(3000)});
        m_World->AddCamera();
        GetGfxDevice().GetFrameStats().ClearCounters();
        m_World->Frame();
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, c.transparentObject ? 2 : 1);
        manager.RemoveCustomRenderObject(&projector);
        manager.RemoveCustomRenderObject(&halos);
        manager.RemoveCustomRenderObject(&opaque);
    }
}

TEST_F(RenderLoopDispatchTest, TheDeferredPathLogsOnceAndDrawsOnlyTheTransparentList)
{
    Mesh* square = m_World->Square();
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 3.0f), {&MaterialAtQueue(2000)});
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 5.0f), {&MaterialAtQueue(3000)});
    Camera& camera = m_World->AddCamera();
    // No camera chooses the deferred path on this device: the loop is run on it over the camera's visible list.
    m_World->Frame();

    ScopedLogRecorder log;
    GetGfxDevice().GetFrameStats().ClearCounters();
    camera.SetupCurrent();
    RunRenderLoop(camera, camera.GetRenderLoop(), RenderingPath::Deferred, camera.GetVisibleRenderers(), false);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Pre-pass rendering loop should never happen on this platform!"});
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, 1) << "the opaque object is not drawn";
    const std::vector<const RenderObjectEntry*> drawn = DrawnTransparent(camera);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->queue, 3000);
}

TEST_F(RenderLoopDispatchTest, EqualObjectsShareOneBatchAndAnotherLightmapTilingSplitsIt)
{
    Material& material = MaterialAtQueue(2000);
    Mesh* square = m_World->Square(0.5f);
    MeshRenderer& left = m_World->AddRenderer(square, Vector3f(-0.5f, 0.0f, 3.0f), {&material});
    MeshRenderer& right = m_World->AddRenderer(square, Vector3f(0.5f, 0.0f, 3.0f), {&material});
    m_World->AddCamera();
    m_World->lights.Add(LightType::Directional);
    auto* build = ObjectTest::Create<BuildSettings>(BuildSettings::kClassID);
    SetGameManager(ManagerSlot::kBuildSettings, build);
    build->SetEnableDynamicBatching(true);

    GetGfxDevice().GetFrameStats().ClearCounters();
    m_World->Frame();
    EXPECT_EQ(GetGfxDevice().GetFrameStats().batches.batchedObjects, 2);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, 1);

    left.SetLightmapTilingOffset(Vector4f(0.5f, 0.5f, 0.0f, 0.0f));
    right.SetLightmapTilingOffset(Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
    GetGfxDevice().GetFrameStats().ClearCounters();
    m_World->Frame();
    EXPECT_EQ(GetGfxDevice().GetFrameStats().batches.batchedObjects, 0);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, 2);
    SetGameManager(ManagerSlot::kBuildSettings, nullptr);
    DestroyObjectImmediate(build);
}

TEST_F(RenderLoopDispatchTest, AMaterialWhoseShaderIsMissingDrawsMagentaWithTheDefaultQueue)
{
    // Saved while its transparent shader existed, read back once the shader is gone: as a file naming a missing
    // shader.
    Material& saved = m_World->MakeMaterial(RenderLoopTest::LitShader("Test/Gone", {"ForwardBase"}, "Transparent"));
    ASSERT_EQ(saved.GetRenderQueue(), 3000);
    Shader* gone = saved.GetShader();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(saved, bytes, 0));
    Material* read = Material::CreateEmpty(0);
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    DestroyObjectImmediate(gone);
    read->AfterLoad(AfterLoadMode::LoadedOnMainThread);

    m_World->AddRenderer(m_World->Square(), Vector3f(0.0f, 0.0f, 3.0f), {read});
    Camera& camera = m_World->AddCamera();
    m_World->Frame();

    const RenderLoop& loop = camera.GetRenderLoop();
    ASSERT_EQ(loop.opaque.size(), 1u) << "the default shader's queue is opaque";
    EXPECT_TRUE(loop.transparent.empty());
    EXPECT_EQ(loop.opaque[0].queue, 2000);
    EXPECT_EQ(loop.opaque[0].shader, Shader::GetDefault());
    EXPECT_EQ(Pixel(32, 32), (std::vector<uint8_t>{255, 0, 255, 255}));
    EXPECT_EQ(Pixel(1, 1), (std::vector<uint8_t>{0, 0, 0, 255})) << "only the square";
    DestroyObjectImmediate(read);
}

TEST_F(RenderLoopDispatchTest, APropertyBlockKeepsItsObjectOutOfThePreviousBatch)
{
    // Lit by the sun head on, the base pass shows albedo x (1 + ambient 0.2): 0.5 reads 153.
    Material& material = m_World->MakeMaterial(m_Shader, ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f));
    Mesh* square = m_World->Square(0.5f);
    // The nearer one draws first; the one behind it carries the block, which goes into the shared material's
    // values: the nearer one, held in the batch until then, must still show the material's own colour.
    m_World->AddRenderer(square, Vector3f(-0.5f, 0.0f, 3.0f), {&material});
    MeshRenderer& blocked = m_World->AddRenderer(square, Vector3f(0.5f, 0.0f, 3.1f), {&material});
    m_World->AddCamera();
    m_World->lights.Add(LightType::Directional);
    auto* build = ObjectTest::Create<BuildSettings>(BuildSettings::kClassID);
    SetGameManager(ManagerSlot::kBuildSettings, build);
    build->SetEnableDynamicBatching(true);

    struct Case
    {
        const char* what;
        bool block;
        int batchedObjects;
        int draws;
        std::vector<uint8_t> right;
    };
    const Case cases[] = {
        {"without a block", false, 2, 1, {153, 0, 0}},
        {"with a block", true, 0, 2, {0, 153, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.block)
            blocked.GetPropertyBlock().AddVector(FastPropertyName("_Color"), Vector4f(0.0f, 0.5f, 0.0f, 1.0f));
        GetGfxDevice().GetFrameStats().ClearCounters();
        m_World->Frame();
        EXPECT_EQ(GetGfxDevice().GetFrameStats().batches.batchedObjects, c.batchedObjects);
        EXPECT_EQ(GetGfxDevice().GetFrameStats().draws.calls, c.draws);
        // Left and right square centres: (-0.5, 0, 3) and (0.5, 0, 3.1) through the 60-degree view of 64 pixels.
        const std::vector<uint8_t> left = Pixel(23, 32);
        const std::vector<uint8_t> right = Pixel(41, 32);
        GLES20ProgramTestSupport::ExpectPixelNear({left[0], left[1], left[2]}, {153, 0, 0}, 2);
        GLES20ProgramTestSupport::ExpectPixelNear({right[0], right[1], right[2]}, c.right, 2);
    }
    SetGameManager(ManagerSlot::kBuildSettings, nullptr);
    DestroyObjectImmediate(build);
}

TEST_F(RenderLoopDispatchTest, AReplacementShaderDrawsBySubShaderThenNearestFirstAndSkipsUntaggedMaterials)
{
    // Both subshaders draw the material's colour over whatever is there: the last object drawn shows.
    const std::string tagged = "Shader \"Test/Tagged%s\" { Properties { _Color (\"C\", Color) = (1,1,1,1) } "
                               "SubShader { Tags { \"RenderType\" = \"%s\" } Pass { Color [_Color] } } }";
    auto shaderText = [&tagged](const char* type)
    {
        std::string text = tagged;
        text.replace(text.find("%s"), 2, type);
        text.replace(text.find("%s"), 2, type);
        return text;
    };
    Material& opaqueRed = m_World->MakeMaterial(shaderText("Opaque"), ColorRGBAf(1, 0, 0, 1));
    Material& cutoutYellow = m_World->MakeMaterial(shaderText("Cutout"), ColorRGBAf(1, 1, 0, 1));
    Material& cutoutGreen = m_World->MakeMaterial(shaderText("Cutout"), ColorRGBAf(0, 1, 0, 1));
    Material& cutoutBlue = m_World->MakeMaterial(shaderText("Cutout"), ColorRGBAf(0, 0, 1, 1));
    Material& untagged = m_World->MakeMaterial(m_Shader, ColorRGBAf(1, 1, 1, 1));
    Shader* replacement = m_World->shaders.MakeFromText(
        "Shader \"Test/Replacement\" { Properties { _Color (\"C\", Color) = (1,1,1,1) }\n"
        " SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { ZTest Always Color [_Color] } }\n"
        " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { ZTest Always Color [_Color] } } }");
    Mesh* square = m_World->Square(1.0f);
    // Every pass draws over what is there: the last object drawn at a pixel shows. In the middle the red opaque
    // object is the nearer one, yet its subshader comes after the cutout one; on the right the nearer cutout
    // object draws first, so the blue one behind it shows; on the left an untagged material draws nothing.
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 2.0f), {&opaqueRed});
    m_World->AddRenderer(square, Vector3f(0.0f, 0.0f, 3.0f), {&cutoutYellow});
    m_World->AddRenderer(square, Vector3f(1.5f, 0.0f, 3.0f), {&cutoutGreen});
    m_World->AddRenderer(square, Vector3f(2.5f, 0.0f, 5.0f), {&cutoutBlue});
    m_World->AddRenderer(square, Vector3f(-1.5f, 0.0f, 3.0f), {&untagged});
    Camera& camera = m_World->AddCamera();
    m_World->Frame();
    camera.Render(0, replacement, "RenderType");

    EXPECT_EQ(Pixel(32, 32), (std::vector<uint8_t>{255, 0, 0, 255}))
        << "the opaque subshader draws after the cutout one";
    EXPECT_EQ(Pixel(58, 32), (std::vector<uint8_t>{0, 0, 255, 255})) << "nearest first: the farther one shows";
    EXPECT_EQ(Pixel(8, 32), (std::vector<uint8_t>{0, 0, 0, 255})) << "an untagged material is skipped";

    // The camera's own replacement draws every frame the same way.
    camera.SetReplacementShader(replacement, "RenderType");
    m_World->Frame();
    EXPECT_EQ(Pixel(32, 32), (std::vector<uint8_t>{255, 0, 0, 255})) << "the camera's own replacement";
    EXPECT_EQ(Pixel(58, 32), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(8, 32), (std::vector<uint8_t>{0, 0, 0, 255}));
    camera.SetReplacementShader(nullptr, "");
}
