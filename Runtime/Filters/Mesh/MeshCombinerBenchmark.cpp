// Combining 100 instances of a 600-vertex mesh (positions, normals, uv, one list sub-mesh) with matrices, against
// copying the same vertex bytes with memcpy. Each iteration times both; the reported time is the combine's,
// "vertices/s" its rate and "of_memcpy" = copy time / combine time.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
    using CombinerClock = std::chrono::steady_clock;

    double CombinerSeconds(CombinerClock::time_point from, CombinerClock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    void BM_CombineMeshes(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        constexpr int kVertices = 600;
        constexpr int kInstances = 100;
        Mesh* source = ObjectTest::Create<Mesh>(Mesh::kClassID);
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uv;
        for (int i = 0; i < kVertices; ++i)
        {
            // A grid 30 wide and 20 high. Vertex 31, for example, lies at (1, 1, 0) with uv (1/30,
            // 1/20).
            positions.emplace_back(float(i % 30), float(i / 30), 0.0f);
            normals.emplace_back(0.0f, 0.0f, 1.0f);
            uv.emplace_back(float(i % 30) / 30.0f, float(i / 30) / 20.0f);
        }
        source->SetVertices(positions.data(), kVertices);
        source->SetNormals(normals.data(), kVertices);
        source->SetUV(uv.data(), kVertices);
        std::vector<uint32_t> triangles;
        // Consecutive triples that share no vertex: the last starts at 597, giving 200 triangles
        // and 600 indices.
        for (uint32_t i = 0; i + 2 < kVertices; i += 3)
            triangles.insert(triangles.end(), {i, i + 1, i + 2});
        source->SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, false);

        CombineInstances instances(kInstances);
        for (int i = 0; i < kInstances; ++i)
        {
            instances[size_t(i)].mesh = source;
            // The quaternion is a 45 degree turn about y (sine and cosine of 22.5 degrees). With y
            // scaled by 2, the matrix is neither a pure rotation nor a uniform scale.
            instances[size_t(i)].transform.SetTRS(Vector3f(float(i), 0.0f, 2.0f),
                                                  Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f),
                                                  Vector3f(1.0f, 2.0f, 1.0f));
        }
        Mesh* output = ObjectTest::Create<Mesh>(Mesh::kClassID);

        // 60000 vertices of 32 bytes each, so 1920000 bytes per copy. Index bytes are left out,
        // although the combine writes them too.
        const size_t vertexBytes = size_t(kVertices) * kInstances * (sizeof(Vector3f) * 2 + sizeof(Vector2f));
        // Both buffers are written here, so the first timed copy does not pay for touching new
        // memory.
        std::vector<uint8_t> from(vertexBytes, uint8_t(1)), to(vertexBytes);
        double combineSeconds = 0.0, copySeconds = 0.0;
        for (auto _ : state)
        {
            const CombinerClock::time_point start = CombinerClock::now();
            std::memcpy(to.data(), from.data(), vertexBytes);
            // A compiler barrier, so that the copy's writes are finished before the clock is read
            // again.
            benchmark::ClobberMemory();
            const CombinerClock::time_point afterCopy = CombinerClock::now();
            CombineMeshes(instances, *output, true, true);
            benchmark::ClobberMemory();
            const CombinerClock::time_point end = CombinerClock::now();
            copySeconds += CombinerSeconds(start, afterCopy);
            combineSeconds += CombinerSeconds(afterCopy, end);
            // Only the combine's span is reported. UseManualTime below makes the library use this
            // value, so it must be set in each iteration.
            state.SetIterationTime(CombinerSeconds(afterCopy, end));
        }
        // As a rate, this total is divided by the reported time: 100 iterations in 0.1 s would
        // give 60 million vertices/s.
        state.counters["vertices/s"] = benchmark::Counter(double(kVertices) * kInstances * double(state.iterations()),
                                                          benchmark::Counter::kIsRate);
        // A value of 0.25 means the combine takes four times as long as the plain copy.
        if (combineSeconds > 0.0)
            state.counters["of_memcpy"] = copySeconds / combineSeconds;
        Object::DeleteWithAllocator(output);
        Object::DeleteWithAllocator(source);
    }
    BENCHMARK(BM_CombineMeshes)->UseManualTime();
} // namespace
