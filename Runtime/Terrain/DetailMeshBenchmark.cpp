// Detail patch meshes.
//
// BM_DetailPatchMeshAgainstArrayWrite: one 16 x 16-sample patch of billboard grass at density 1, four objects on
// every sample (4096 vertices), built into a mesh (placement, noise tints, terrain heights and normals, and the
// mesh's channel setters) against writing the same number of positions into a plain array; "ratio" = build time /
// array time, reported (there is no aim: it shows what the placement costs over raw stores).
//
// BM_DetailFrameWalkingAgainstRebuildingEveryPatch: a 256 x 256 m terrain of 16 x 16 detail patches, one billboard
// blade on every sample, seen by a camera walking across it at 1 m a frame with a view distance of 80 m (up to 13
// x 13 patches visited), starting with the patches in reach built. Each iteration is one detail frame (visiting,
// culling and queueing, building the patches that came into reach) and empties the camera's one-frame renderers; the
// baseline, in the same run, is a second renderer made to rebuild every visited patch every frame. "ratio" = walking
// frame / rebuilding frame (aim: below 0.1); also reported are the patches drawn and built per frame.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
    void BM_DetailPatchMeshAgainstArrayWrite(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        PhysicsManager* manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
        SetGameManager(ManagerSlot::kPhysicsManager, manager);
        manager->Reset();
        manager->AfterLoad(AfterLoadMode::Default);
        TerrainData* data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(64.0f, 10.0f, 64.0f));
        Texture2D* blade = CreateTexture2DInstance(AfterLoadMode::Default);
        blade->InitTexture(8, 8, TexFormat::ARGB32, 0, 1);
        DetailPrototype grass;
        grass.prototypeTexture = PPtr<Texture2D>(blade);
        grass.renderMode = DetailDatabase::kWavingBillboard;
        DetailDatabase& details = data->GetDetailDatabase();
        details.SetDetailPrototypes({grass});
        details.SetDetailResolution(64, 16);
        const std::vector<int32_t> counts(16 * 16, 4);
        details.SetLayer(0, 0, 16, 16, 0, counts.data());
        const Vector3f size = data->GetHeightmap().GetSize();

        int32_t vertexCount = 0, indexCount = 0;
        details.ComputePatchCounts(details.GetPatches()[0], DetailDatabase::kWavingBillboard, 1.0f, vertexCount,
                                   indexCount);
        std::vector<Vector3f> plain(static_cast<size_t>(vertexCount));
        double buildSeconds = 0.0, arraySeconds = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            Mesh* mesh = details.CreatePatchMesh(0, 0, size, DetailDatabase::kWavingBillboard, 1.0f);
            benchmark::DoNotOptimize(mesh);
            const auto middle = std::chrono::steady_clock::now();
            for (size_t i = 0; i < plain.size(); ++i)
                plain[i] = Vector3f(float(i), 0.5f * float(i), 0.25f);
            benchmark::DoNotOptimize(plain.data());
            benchmark::ClobberMemory();
            const auto end = std::chrono::steady_clock::now();
            if (mesh != nullptr)
                DestroyObjectImmediate(mesh);
            buildSeconds += std::chrono::duration<double>(middle - start).count();
            arraySeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        }
        state.counters["vertices"] = double(vertexCount);
        state.counters["us_per_patch"] = 1e6 * buildSeconds / double(state.iterations());
        if (arraySeconds > 0.0)
            state.counters["ratio"] = buildSeconds / arraySeconds;
        Object::DeleteWithAllocator(data);
        DestroyObjectImmediate(blade);
        SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
        Object::DeleteWithAllocator(manager);
    }
    BENCHMARK(BM_DetailPatchMeshAgainstArrayWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

    std::string BenchDetailShader(const std::string& name)
    {
        return "Shader \"" + name + "\" { Properties { _MainTex (\"B\", 2D) = \"white\" {} } " +
               "SubShader { Pass { Color (1,1,1,1) } } }";
    }

    void BM_DetailFrameWalkingAgainstRebuildingEveryPatch(benchmark::State& state)
    {
        if (GLES20Benchmark::SharedDevice() == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        RenderLoopTest::World world;
        for (const char* name :
             {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
              "Hidden/TerrainEngine/Details/WavingDoublePass"})
            world.shaders.MakeFromText(BenchDetailShader(name));
        Camera& camera = world.AddCamera();
        camera.SetFov(60.0f);
        camera.SetFar(1000.0f);
        Transform& transform = *camera.GetGameObject()->GetComponent<Transform>();

        TerrainData* data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
        data->GetHeightmap().SetResolution(257);
        data->GetHeightmap().SetSize(Vector3f(256.0f, 20.0f, 256.0f));
        Texture2D* blade = CreateTexture2DInstance(AfterLoadMode::Default);
        blade->InitTexture(8, 8, TexFormat::ARGB32, 0, 1);
        DetailPrototype grass;
        grass.prototypeTexture = PPtr<Texture2D>(blade);
        grass.renderMode = DetailDatabase::kWavingBillboard;
        DetailDatabase& details = data->GetDetailDatabase();
        details.SetDetailPrototypes({grass});
        details.SetDetailResolution(256, 16);
        const std::vector<int32_t> counts(256 * 256, 1);
        details.SetLayer(0, 0, 256, 256, 0, counts.data());
        {
            DetailRenderer walking(data, Vector3f::zero, -1);
            DetailRenderer rebuilding(data, Vector3f::zero, -1);
            const auto frame = [&](DetailRenderer& renderer)
            {
                renderer.Render(camera, 80.0f, 0, 1.0f);
                ClearIntermediateRenderers(camera.GetIntermediateRenderers());
            };
            // The walk starts with what is in reach already built, as it is after the first frame of a walk.
            transform.SetPosition(Vector3f(19.0f, 2.0f, 19.0f * 0.8f));
            transform.SetRotation(EulerToQuaternion(Vector3f(0.2f, 0.9f, 0.0f)));
            frame(walking);
            const int32_t builtAtStart = walking.GetMeshesBuilt();
            double walkingSeconds = 0.0, rebuildingSeconds = 0.0;
            int64_t step = 0, drawn = 0;
            for (auto _ : state)
            {
                // Along the diagonal, 2 m above the ground, looking the way it walks.
                const float along = 20.0f + static_cast<float>(step++);
                transform.SetPosition(Vector3f(along, 2.0f, along * 0.8f));
                transform.SetRotation(EulerToQuaternion(Vector3f(0.2f, 0.9f, 0.0f)));
                const auto start = std::chrono::steady_clock::now();
                frame(walking);
                drawn += walking.GetQueuedRendererCount();
                const auto middle = std::chrono::steady_clock::now();
                rebuilding.ReloadAllDetails();
                frame(rebuilding);
                const auto end = std::chrono::steady_clock::now();
                walkingSeconds += std::chrono::duration<double>(middle - start).count();
                rebuildingSeconds += std::chrono::duration<double>(end - middle).count();
                state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
            }
            const double iterations = static_cast<double>(state.iterations());
            state.counters["drawn"] = static_cast<double>(drawn) / iterations;
            state.counters["built"] = static_cast<double>(walking.GetMeshesBuilt() - builtAtStart) / iterations;
            state.counters["visited"] = static_cast<double>(walking.GetVisitedPatchCount());
            if (rebuildingSeconds > 0.0)
                state.counters["ratio"] = walkingSeconds / rebuildingSeconds;
        }
        DestroyObjectImmediate(data);
        DestroyObjectImmediate(blade);
    }
    BENCHMARK(BM_DetailFrameWalkingAgainstRebuildingEveryPatch)
        ->UseManualTime()
        ->Iterations(40)
        ->Unit(benchmark::kMicrosecond);
} // namespace
