// Building the strips of 3000 halos in front of the camera, as the halo manager does once a camera, against copying
// the same 3000 x 21 x 24 vertex bytes with memcpy in the same iterations. Reports the build's time with "ratio" =
// build time / copy time.

#include "Runtime/Camera/HaloManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
    void BM_HaloStrips(benchmark::State& state)
    {
        constexpr int kHalos = 3000;
        std::vector<HaloEntry> halos(kHalos);
        for (int i = 0; i < kHalos; ++i)
        {
            // The grid spans x from -30 to 29 and y from -25 to 24, at depths from -40 to -46.
            // With sizes of 1 to 5 the fade would start at a distance of 10 at most, so each halo
            // is kept and takes the full-colour path.
            halos[static_cast<size_t>(i)].position =
                Vector3f(static_cast<float>(i % 60) - 30.0f, static_cast<float>(i / 60) - 25.0f, -40.0f - (i % 7));
            halos[static_cast<size_t>(i)].size = 1.0f + static_cast<float>(i % 5);
            halos[static_cast<size_t>(i)].color = ColorRGBA32(255, 200, 100, 255);
        }
        std::vector<HaloVertex> strip(static_cast<size_t>(kHalos) * kHaloStripVertices);
        std::vector<HaloVertex> source(strip.size());
        // The copy source is a finished build, so both timed steps write the same bytes into
        // strip.
        BuildHaloVertices(halos.data(), kHalos, Matrix4x4f::identity, 1, source.data());

        using Clock = std::chrono::steady_clock;
        double buildSeconds = 0.0;
        double copySeconds = 0.0;
        int drawn = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            // The copy runs first, so the build writes to memory that was touched just before.
            std::memcpy(strip.data(), source.data(), strip.size() * sizeof(HaloVertex));
            // Keeps the compiler from dropping writes whose result is never read.
            benchmark::DoNotOptimize(strip.data());
            const Clock::time_point middle = Clock::now();
            drawn = BuildHaloVertices(halos.data(), kHalos, Matrix4x4f::identity, 1, strip.data());
            benchmark::DoNotOptimize(strip.data());
            const Clock::time_point end = Clock::now();
            const double build = std::chrono::duration<double>(end - middle).count();
            copySeconds += std::chrono::duration<double>(middle - start).count();
            buildSeconds += build;
            // With UseManualTime this is the time that counts for the iteration; the copy shows up
            // only in the ratio.
            state.SetIterationTime(build);
        }
        state.counters["halos"] = double(drawn);
        if (copySeconds > 0.0)
            state.counters["ratio"] = buildSeconds / copySeconds;
        // A lower count would mean fewer strips were built than copied, which makes the ratio
        // meaningless.
        if (drawn != kHalos)
            state.SkipWithError("every halo lies in front of the camera and should be built");
    }
    BENCHMARK(BM_HaloStrips)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
} // namespace
