// Reading a stored mesh (the read pass and the after-load checks, no device) against copying the same bytes, and
// the stripifier against copying its indices. Each iteration times both; the reported time is the measured
// operation's, "MB/s" or "triangles/s" its rate and "of_memcpy" = copy time / operation time.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    double Seconds(Clock::time_point from, Clock::time_point to)
    {
        // A duration with a double representation counts fractional seconds, the unit
        // SetIterationTime takes, so short spans aren't rounded down to zero.
        return std::chrono::duration<double>(to - from).count();
    }

    /// A grid of side x side quads as a 16-bit triangle list.
    std::vector<uint32_t> GridTriangles(uint32_t side)
    {
        std::vector<uint32_t> triangles;
        // Six indices per quad; widening side first makes the whole product size_t. For side 708
        // that is 3007584 entries.
        triangles.reserve(size_t(side) * side * 6);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
            {
                // Rows are side + 1 vertices apart. With side 2, x 1, y 0: a = 1, b = 2, c = 4, d
                // = 5, giving triangles 1,2,5 and 1,5,4, which share the diagonal 1-5 and wind the
                // same way.
                const uint32_t a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, b, d, a, d, c});
            }
        return triangles;
    }

    void BM_ReadMesh(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        // Side 254 is the largest that fits the mesh: 255 * 255 = 65025 vertices, while side 255
        // needs 65536, one over kMaxVertices.
        const uint32_t side = 180; // 32761 vertices, 64800 triangles
        Mesh* source = ObjectTest::Create<Mesh>(Mesh::kClassID);
        std::vector<Vector3f> positions;
        // Both loops run to side inclusive, row by row, because GridTriangles numbers vertices as
        // y * (side + 1) + x.
        for (uint32_t y = 0; y <= side; ++y)
            for (uint32_t x = 0; x <= side; ++x)
                positions.emplace_back(float(x), float(y), 0.0f);
        source->SetVertices(positions.data(), static_cast<int>(positions.size()));
        const std::vector<uint32_t> triangles = GridTriangles(side);
        source->SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, false);
        // Needs the positions and triangles set above, and must come before the write so that the
        // stored bytes include a normals channel.
        source->RecalculateNormals();
        std::vector<uint8_t> bytes;
        WriteObjectToMemory(*source, bytes, 0);
        Mesh* target = ObjectTest::Create<Mesh>(Mesh::kClassID);
        // Sized once here so that no allocation falls inside the timed copy.
        std::vector<uint8_t> copy(bytes.size());

        double readSeconds = 0.0, copySeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::ClobberMemory();
            const Clock::time_point afterCopy = Clock::now();
            ReadObjectFromMemory(*target, bytes, 0);
            // Counted as part of the read, since loaded data has to pass these checks before use.
            target->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            const Clock::time_point end = Clock::now();
            copySeconds += Seconds(start, afterCopy);
            readSeconds += Seconds(afterCopy, end);
            // Only the read is reported; the copy in the same iteration goes into its own total.
            state.SetIterationTime(Seconds(afterCopy, end));
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
        // Divides the totals, not per-iteration ratios: 1 ms of copying against 4 ms of reading
        // gives 0.25. The test avoids dividing by zero.
        if (readSeconds > 0.0)
            state.counters["of_memcpy"] = copySeconds / readSeconds;
        Object::DeleteWithAllocator(target);
        Object::DeleteWithAllocator(source);
    }
    BENCHMARK(BM_ReadMesh)->UseManualTime();

    void BM_Stripify(benchmark::State& state)
    {
        // 71 or 708 from the registration below. No Mesh is built here, so the 709 * 709 vertices
        // of the larger grid meet no vertex limit.
        const uint32_t side = static_cast<uint32_t>(state.range(0));
        const std::vector<uint32_t> triangles = GridTriangles(side);
        std::vector<uint32_t> strip;
        std::vector<uint32_t> copy(triangles.size());
        double stripSeconds = 0.0, copySeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            std::memcpy(copy.data(), triangles.data(), triangles.size() * sizeof(uint32_t));
            benchmark::ClobberMemory();
            const Clock::time_point afterCopy = Clock::now();
            // Keeps the compiler from discarding the call's otherwise unused result.
            benchmark::DoNotOptimize(Stripify(triangles.data(), static_cast<int>(triangles.size()), strip));
            const Clock::time_point end = Clock::now();
            copySeconds += Seconds(start, afterCopy);
            stripSeconds += Seconds(afterCopy, end);
            state.SetIterationTime(Seconds(afterCopy, end));
        }
        // kIsRate divides the count by the reported time. Side 71 has 30246 indices, so each
        // iteration adds 10082 triangles.
        state.counters["triangles/s"] = benchmark::Counter(
            static_cast<double>(triangles.size() / 3) * state.iterations(), benchmark::Counter::kIsRate);
        if (stripSeconds > 0.0)
            state.counters["of_memcpy"] = copySeconds / stripSeconds;
    }
    // 10^4 and 10^6 triangles (two per grid cell).
    BENCHMARK(BM_Stripify)->Arg(71)->Arg(708)->UseManualTime();
} // namespace
