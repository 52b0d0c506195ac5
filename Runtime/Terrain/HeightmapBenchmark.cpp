// Terrain heights in the physics world and in the heightmap.
//
// BM_HeightFieldRayAgainstTriangleMesh: a 129 x 129 rolling terrain (1 m spacing) as a kit height field in one
// scene and as a cooked triangle mesh of the same triangles in another. Each iteration casts 1000 rays from above
// (tilted, each a different place) into both; it reports the height field's time per ray ("us_per_ray") with
// "ratio" = height-field time / triangle-mesh time (aim: below 1).
//
// BM_SetHeightsBlockAgainstCopy: SetHeights of a 64 x 64 block on a 513 heightmap (quantizing, the kit field's
// patch and the patch errors of every level the block touches) against copying the same 4096 samples into a plain
// array; "ratio" = SetHeights time / copy time.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitHeightField.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Terrain/Heightmap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    // Discards the kit's messages, so reporting adds no output to the timed loops; a failed build
    // shows instead as the null field or mesh that the benchmark tests for.
    class HeightBenchOutput final : public PhysicsKit::OutputStream
    {
    public:
        void ReportError(PhysicsKit::ErrorCode, const char*, const char*, int32_t) override {}
        void Print(const char*) override {}
    };

    constexpr uint32_t kHeightBenchSide = 129;
    // Turns samples into metres: the highest sample possible, 14000, lies at 14. The field's shape
    // and the mesh's points both use it, so the two surfaces coincide.
    constexpr float kHeightBenchScale = 0.001f;

    // Stays between 8000 - 6000 = 2000 and 8000 + 6000 = 14000, which fits 16 bits and keeps the
    // terrain below the rays' start at 40.
    int16_t HeightBenchSample(uint32_t row, uint32_t column)
    {
        return static_cast<int16_t>(8000.0f + 6000.0f * std::sin(0.11f * float(row)) * std::cos(0.07f * float(column)));
    }

    void BM_HeightFieldRayAgainstTriangleMesh(benchmark::State& state)
    {
        HeightBenchOutput output;
        std::unique_ptr<PhysicsKit::SDK> sdk = PhysicsKit::CreateSDK(output);
        PhysicsKit::Scene* fieldScene = sdk->CreateScene();
        PhysicsKit::Scene* meshScene = sdk->CreateScene();

        std::vector<PhysicsKit::HeightFieldSample> samples;
        std::vector<Vector3f> points;
        // Rows run along x and columns along z. Samples and points are pushed in the same order,
        // so index r * 129 + c names the same place in both.
        for (uint32_t r = 0; r < kHeightBenchSide; ++r)
            for (uint32_t c = 0; c < kHeightBenchSide; ++c)
            {
                const int16_t h = HeightBenchSample(r, c);
                samples.push_back({h, 0x80, 0});
                points.push_back(Vector3f(float(r), float(h) * kHeightBenchScale, float(c)));
            }
        PhysicsKit::HeightFieldDesc fieldDesc;
        fieldDesc.rows = fieldDesc.columns = kHeightBenchSide;
        fieldDesc.sampleStride = sizeof(PhysicsKit::HeightFieldSample);
        fieldDesc.samples = samples.data();
        std::unique_ptr<PhysicsKit::HeightField> field = PhysicsKit::HeightField::Create(*sdk, fieldDesc);
        PhysicsKit::ShapeDesc fieldShape;
        fieldShape.type = PhysicsKit::ShapeType::HeightField;
        fieldShape.heightField = field.get();
        fieldShape.heightScale = kHeightBenchScale;
        fieldScene->CreateStaticActor(fieldShape, PhysicsKit::Pose());

        // The same two triangles a cell, split along (r, c)-(r + 1, c + 1).
        std::vector<uint32_t> triangles;
        for (uint32_t r = 0; r + 1 < kHeightBenchSide; ++r)
            for (uint32_t c = 0; c + 1 < kHeightBenchSide; ++c)
            {
                // Cell (0, 0) has a = 0, b = 1, d = 129, e = 130 and gives the triangles 0, 1, 130
                // and 0, 130, 129, which share the edge a-e.
                const uint32_t a = r * kHeightBenchSide + c, b = a + 1, d = a + kHeightBenchSide, e = d + 1;
                triangles.insert(triangles.end(), {a, b, e, a, e, d});
            }
        PhysicsKit::CollisionMeshDesc meshDesc;
        meshDesc.pointCount = uint32_t(points.size());
        meshDesc.triangleCount = uint32_t(triangles.size() / 3);
        meshDesc.points = points.data();
        meshDesc.triangles = triangles.data();
        // Cooking writes the mesh into this stream and CreateTriangleMesh takes it from there;
        // InitCooking comes before the cooking and CloseCooking ends it below.
        MemoryStream cooked(nullptr, 0);
        PhysicsKit::InitCooking(output);
        PhysicsKit::CookTriangleMesh(meshDesc, cooked);
        PhysicsKit::CollisionMesh* mesh = sdk->CreateTriangleMesh(cooked);
        if (field == nullptr || mesh == nullptr)
        {
            state.SkipWithError("the terrain could not be made");
            return;
        }
        PhysicsKit::ShapeDesc meshShape;
        meshShape.type = PhysicsKit::ShapeType::TriangleMesh;
        meshShape.mesh = mesh;
        meshScene->CreateStaticActor(meshShape, PhysicsKit::Pose());

        constexpr int kRays = 1000;
        std::vector<Vector3f> origins;
        // Starts lie in 4 ... 103 on both axes. A ray falls at most 38, to the lowest ground at 2,
        // and drifts 7.6 along x and 3.8 along z meanwhile, so it lands inside the 128 x 128
        // terrain and well within its length of 100.
        for (int i = 0; i < kRays; ++i)
            origins.push_back(Vector3f(4.0f + float((i * 37) % 100), 40.0f, 4.0f + float((i * 53) % 100)));
        const Vector3f direction = Normalize(Vector3f(0.2f, -1.0f, 0.1f));
        double fieldSeconds = 0.0, meshSeconds = 0.0;
        // Counts the misses of both scenes: using the results keeps the casts from being optimized
        // away, and a miss would mean that the two times compare different work.
        int64_t misses = 0;
        for (auto _ : state)
        {
            PhysicsKit::RaycastHitInfo hit;
            const auto start = std::chrono::steady_clock::now();
            for (const Vector3f& origin : origins)
                misses += fieldScene->RaycastClosestShape(origin, direction, 100.0f, ~0u, hit) ? 0 : 1;
            const auto middle = std::chrono::steady_clock::now();
            for (const Vector3f& origin : origins)
                misses += meshScene->RaycastClosestShape(origin, direction, 100.0f, ~0u, hit) ? 0 : 1;
            const auto end = std::chrono::steady_clock::now();
            fieldSeconds += std::chrono::duration<double>(middle - start).count();
            meshSeconds += std::chrono::duration<double>(end - middle).count();
            // The benchmark's own time is the height field's share alone; the mesh casts of the
            // same iteration enter through the ratio.
            state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        }
        state.counters["us_per_ray"] = 1e6 * fieldSeconds / (double(state.iterations()) * kRays);
        if (meshSeconds > 0.0)
            state.counters["ratio"] = fieldSeconds / meshSeconds;
        if (misses != 0)
            state.SkipWithError("a ray missed the terrain");
        // Scenes go first, while the shapes their actors use still exist: the mesh is released
        // next, and the field by its unique_ptr at the end of the function.
        sdk->ReleaseScene(*fieldScene);
        sdk->ReleaseScene(*meshScene);
        sdk->ReleaseTriangleMesh(*mesh);
        PhysicsKit::CloseCooking();
    }
    BENCHMARK(BM_HeightFieldRayAgainstTriangleMesh)->UseManualTime()->Unit(benchmark::kMicrosecond);

    void BM_SetHeightsBlockAgainstCopy(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        PhysicsManager* manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
        SetGameManager(ManagerSlot::kPhysicsManager, manager);
        manager->Reset();
        manager->AfterLoad(AfterLoadMode::Default);
        {
            // Lives in a scope of its own, so that the heightmap and its kit field are gone before
            // the physics manager leaves its slot and is deleted.
            Heightmap heightmap(nullptr);
            heightmap.SetResolution(513);
            heightmap.SetSize(Vector3f(512.0f, 100.0f, 512.0f));
            // The field is built on first use, so asking for it here keeps the build out of the
            // timings and gives SetHeights a field to patch.
            heightmap.GetNxHeightField();
            constexpr int32_t kBlock = 64;
            std::vector<float> values(kBlock * kBlock);
            std::vector<int16_t> copy(kBlock * kBlock);
            double setSeconds = 0.0, copySeconds = 0.0;
            int64_t round = 0;
            for (auto _ : state)
            {
                // Values run from 0.25 to 0.749, so none is clamped, and they shift by one place a
                // round.
                for (size_t i = 0; i < values.size(); ++i)
                    values[i] = 0.25f + 0.001f * float((i + size_t(round)) % 500);
                // Starts lie in 0 ... 448, so the last sample touched is at most 448 + 63 = 511,
                // inside the 513 grid. Round 7 starts at x = 469 % 449 = 20 and y = 917 % 449 =
                // 19.
                const int32_t x = int32_t((round * 67) % (513 - kBlock));
                const int32_t y = int32_t((round * 131) % (513 - kBlock));
                ++round;
                const auto start = std::chrono::steady_clock::now();
                heightmap.SetHeights(x, y, kBlock, kBlock, values.data(), false);
                const auto middle = std::chrono::steady_clock::now();
                // Here j steps along x, since samples are stored at x * 513 + y: 64 consecutive
                // samples share one x, and kBlock * 2 is their size in bytes, 128.
                for (int32_t j = 0; j < kBlock; ++j)
                    std::memcpy(copy.data() + size_t(j) * kBlock,
                                heightmap.GetSamples().data() + size_t(x + j) * 513 + size_t(y), kBlock * 2);
                benchmark::DoNotOptimize(copy.data());
                const auto end = std::chrono::steady_clock::now();
                setSeconds += std::chrono::duration<double>(middle - start).count();
                copySeconds += std::chrono::duration<double>(end - middle).count();
                state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
            }
            state.counters["us_per_block"] = 1e6 * setSeconds / double(state.iterations());
            if (copySeconds > 0.0)
                state.counters["ratio"] = setSeconds / copySeconds;
        }
        // The slot is cleared before the manager is deleted, so that it does not keep a dangling
        // pointer.
        SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
        Object::DeleteWithAllocator(manager);
    }
    BENCHMARK(BM_SetHeightsBlockAgainstCopy)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
