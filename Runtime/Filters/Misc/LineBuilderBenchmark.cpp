// The strip builder over a 10,000-point polyline against copying its 480,000 output bytes. Reports points per
// second and "speedup" = memcpy time / build time (below 1: each point costs a matrix multiply, a square root and a
// colour blend on top of the 48 bytes it writes).

#include "Runtime/Filters/Misc/LineBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    using StripClock = std::chrono::steady_clock;

    // Walks one helix, fixed before timing starts, through the builder and through memcpy in turn,
    // and adds up the two times separately for the ratio.
    void BM_BuildLineStripAgainstMemcpy(benchmark::State& state)
    {
        constexpr size_t kPoints = 10000;
        std::vector<Vector3f> points(kPoints);
        for (size_t i = 0; i < kPoints; ++i)
        {
            // The angle runs from 0 to 99.99, so z goes from -10 to -109.99; after the camera's
            // shift of 2 the points still lie at z = -8 and beyond.
            const float t = static_cast<float>(i) * 0.01f;
            points[i] = Vector3f(std::cos(t) * 3.0f, std::sin(t) * 3.0f, -10.0f - t);
        }
        std::vector<StripVertex> vertices(kPoints * 2);
        const size_t bytes = vertices.size() * sizeof(StripVertex);
        std::vector<uint8_t> source(bytes, 1);
        // Both buffers are written here once, which keeps first-touch page costs out of the timed
        // copies.
        std::vector<uint8_t> copy(bytes);
        LineParameters parameters;
        parameters.outVertices = vertices.data();
        parameters.startColor = ColorRGBA32(255, 255, 255, 255);
        parameters.endColor = ColorRGBA32(0, 0, 0, 0);
        parameters.startWidth = 1.0f;
        parameters.endWidth = 0.0f;
        parameters.cameraMatrix.SetTranslate(Vector3f(0.5f, -0.5f, 2.0f));

        double buildSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            // A new box each round, so that no build inherits the extents of the one before.
            MinMaxBounds bounds;
            parameters.bounds = &bounds;
            const StripClock::time_point start = StripClock::now();
            BuildLineStrip(parameters, points.data(), points.size());
            // Nothing reads the results, so without these two calls the compiler could drop or
            // move the writes past the clock reading.
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
            const StripClock::time_point middle = StripClock::now();
            std::memcpy(copy.data(), source.data(), bytes);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            const StripClock::time_point end = StripClock::now();

            const double build = std::chrono::duration<double>(middle - start).count();
            buildSeconds += build;
            copySeconds += std::chrono::duration<double>(end - middle).count();
            // Just the build time is reported to the library; the copy feeds the counter alone.
            state.SetIterationTime(build);
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
        state.counters["bytes"] = static_cast<double>(bytes);
        if (buildSeconds > 0.0)
            state.counters["speedup"] = copySeconds / buildSeconds;
    }
    BENCHMARK(BM_BuildLineStripAgainstMemcpy)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
} // namespace
