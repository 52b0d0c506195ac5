// Detail patch meshes.
//
// BM_DetailPatchMeshAgainstArrayWrite: one 16 x 16-sample patch of billboard grass at density 1, four objects on
// every sample (4096 vertices), built into a mesh (placement, noise tints, terrain heights and normals, and the
// mesh's channel setters) against writing the same number of positions into a plain array; "ratio" = build time /
// array time, reported (there is no aim: it shows what the placement costs over raw stores).

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
} // namespace
