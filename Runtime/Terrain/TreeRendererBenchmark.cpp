// Terrain trees.
//
// BM_TreeCullThroughCellsAgainstFlatList/<trees>: 10k, 100k or 500k trees of one 4 m kind scattered evenly over a
// flat 2048 x 2048 m terrain, seen by a camera walking across it 2 m above the ground at 1 m a frame, with the
// terrain's default distances (billboards from 50 m, a 5 m cross-fade, trees up to 5000 m, so every tree is in
// reach). Each iteration is one frame's culling through the tree cells (TreeRenderer::Cull: cells and trees out
// of view or reach skipped, far leaves kept as their cached billboard meshes, their quads ordered again when the
// camera's side changes, the trees of near leaves sorted into the mesh and far lists), starting with the leaves in
// view built. The baseline, in the same run, is the same frame without cells: every tree's bounds tested against
// the view and its distance, into the same two lists. "ratio" = cells / flat list (aim: below 0.1 at 100k).
// Also per frame: the far batch, the one part rebuilt every frame, built from the far list into meshes of at most
// 16383 quads, reported as "far_ns_per_tree" and "far_trees"; and "cells_drawn", the far leaves drawn whole.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
    const char* const kBenchBarkShader = R"(Shader "Bench/TreeBark" {
	Properties { _Color ("Color", Color) = (1,1,1,1) }
	SubShader { Pass { Color [_Color] } }
	Dependency "BillboardShader" = "Hidden/TerrainEngine/BillboardTree"
})";
    const char* const kBenchBillboardShader = R"(Shader "Hidden/TerrainEngine/BillboardTree" {
	Properties { _MainTex ("Base", 2D) = "white" {} }
	SubShader { Pass { SetTexture [_MainTex] { combine texture } } }
})";

    constexpr float kBillboardDistance = 50.0f;
    constexpr float kTreeDistance = 5000.0f;
    constexpr float kCrossFade = 5.0f;

    /// The renderer's frustum test: the box wholly behind one of the planes.
    bool BenchOutsideFrustum(const AABB& box, const Plane* planes)
    {
        for (int i = 0; i < FrustumPlane::kCount; ++i)
        {
            const Plane& p = planes[i];
            const Vector3f& e = box.m_Extent;
            const float reach = std::fabs(p.a) * e.x + std::fabs(p.b) * e.y + std::fabs(p.c) * e.z;
            if (p.GetDistanceToPoint(box.m_Center) + reach < 0.0f)
                return true;
        }
        return false;
    }

    /// Trees evenly scattered by a fixed sequence, so that every run places the same forest.
    std::vector<TreeInstance> ScatterTrees(int64_t count)
    {
        std::vector<TreeInstance> trees(static_cast<size_t>(count));
        uint32_t state = 12345u;
        const auto next = [&state]
        {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        };
        for (TreeInstance& tree : trees)
        {
            tree.position.x = next();
            tree.position.z = next();
        }
        return trees;
    }

    void BM_TreeCullThroughCellsAgainstFlatList(benchmark::State& state)
    {
        if (GLES20Benchmark::SharedDevice() == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        RenderLoopTest::World world;
        world.shaders.MakeFromText(kBenchBillboardShader);
        Camera& camera = world.AddCamera();
        camera.SetFov(60.0f);
        camera.SetFar(kTreeDistance);
        Transform& eye = *camera.GetGameObject()->GetComponent<Transform>();

        TerrainData* data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
        data->GetHeightmap().SetResolution(257);
        data->GetHeightmap().SetSize(Vector3f(2048.0f, 50.0f, 2048.0f));
        Material& bark = world.MakeMaterial(kBenchBarkShader);
        MeshRenderer& prefab = world.AddRenderer(world.Square(4.0f), Vector3f(0.0f, -500.0f, 0.0f), {&bark});
        TreePrototype kind;
        kind.prefab = PPtr<Fenra::GameObject>(prefab.GetGameObject());
        TreeDatabase& database = data->GetTreeDatabase();
        database.GetTreePrototypes() = {kind};
        database.RefreshPrototypes();
        database.GetInstances() = ScatterTrees(state.range(0));
        {
            const auto buildStart = std::chrono::steady_clock::now();
            TreeRenderer renderer(&database, Vector3f::zero, -1);
            const double buildSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
            const TreePlacement& placement = renderer.GetPlacement();
            Mesh* batch = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
            batch->Reset();
            batch->AfterLoad(AfterLoadMode::CreatedOrCopied);

            // Along the diagonal, 2 m above the ground, looking the way it walks and a little down.
            const auto place = [&](int64_t step)
            {
                const float along = 200.0f + static_cast<float>(step);
                eye.SetPosition(Vector3f(along, 2.0f, along * 0.8f));
                eye.SetRotation(EulerToQuaternion(Vector3f(0.05f, 0.9f, 0.0f)));
            };
            // The walk starts with the leaves in view built, as it is after the first frame of a walk.
            place(0);
            renderer.Cull(camera, kBillboardDistance, kTreeDistance, kCrossFade);

            std::vector<TreeInstance> flatMesh;
            std::vector<TreeInstance> flatFar;
            double cellSeconds = 0.0, flatSeconds = 0.0, farSeconds = 0.0;
            int64_t step = 0, farTrees = 0, cellsDrawn = 0, flatVisible = 0;
            const float meshDistanceSqr = (kBillboardDistance + kCrossFade) * (kBillboardDistance + kCrossFade);
            const float treeDistanceSqr = kTreeDistance * kTreeDistance;
            for (auto _ : state)
            {
                place(++step);
                const auto start = std::chrono::steady_clock::now();
                renderer.Cull(camera, kBillboardDistance, kTreeDistance, kCrossFade);
                const auto culled = std::chrono::steady_clock::now();

                Plane planes[FrustumPlane::kCount];
                ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);
                const Vector3f q = camera.GetPosition();
                flatMesh.clear();
                flatFar.clear();
                for (const TreeInstance& tree : database.GetInstances())
                {
                    if (BenchOutsideFrustum(placement.WorldBounds(tree), planes))
                        continue;
                    const Vector3f p = placement.WorldPosition(tree);
                    TreeInstance copy = tree;
                    copy.sortDistance = (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
                    if (copy.sortDistance < meshDistanceSqr)
                        flatMesh.push_back(copy);
                    else if (copy.sortDistance < treeDistanceSqr)
                        flatFar.push_back(copy);
                }
                benchmark::DoNotOptimize(flatFar.data());
                const auto flat = std::chrono::steady_clock::now();

                const std::vector<TreeInstance>& far = renderer.GetFarTrees();
                for (size_t first = 0; first < far.size(); first += TreeRenderer::kMaxTreesPerBatchMesh)
                {
                    const size_t count = std::min(TreeRenderer::kMaxTreesPerBatchMesh, far.size() - first);
                    renderer.BuildBillboardMesh(*batch, far.data() + first, count, true);
                }
                const auto built = std::chrono::steady_clock::now();

                cellSeconds += std::chrono::duration<double>(culled - start).count();
                flatSeconds += std::chrono::duration<double>(flat - culled).count();
                farSeconds += std::chrono::duration<double>(built - flat).count();
                farTrees += static_cast<int64_t>(far.size());
                cellsDrawn += static_cast<int64_t>(renderer.GetUsedCells().size());
                flatVisible += static_cast<int64_t>(flatMesh.size() + flatFar.size());
                state.SetIterationTime(std::chrono::duration<double>(culled - start).count());
            }
            const double iterations = static_cast<double>(state.iterations());
            state.counters["cells_build_ms"] = 1e3 * buildSeconds;
            state.counters["flat_us"] = 1e6 * flatSeconds / iterations;
            state.counters["visible"] = static_cast<double>(flatVisible) / iterations;
            state.counters["cells_drawn"] = static_cast<double>(cellsDrawn) / iterations;
            state.counters["far_trees"] = static_cast<double>(farTrees) / iterations;
            if (farTrees > 0)
                state.counters["far_ns_per_tree"] = 1e9 * farSeconds / static_cast<double>(farTrees);
            if (flatSeconds > 0.0)
                state.counters["ratio"] = cellSeconds / flatSeconds;
            DestroyObjectImmediate(batch);
        }
        DestroyObjectImmediate(data);
    }
    BENCHMARK(BM_TreeCullThroughCellsAgainstFlatList)
        ->Arg(10000)
        ->Arg(100000)
        ->Arg(500000)
        ->UseManualTime()
        ->Iterations(40)
        ->Unit(benchmark::kMicrosecond);
} // namespace
