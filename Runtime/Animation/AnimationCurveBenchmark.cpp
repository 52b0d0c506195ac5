// AnimationCurve::Evaluate on a typical four-key curve against a plain cubic Hermite of the same keys (segment by
// linear search, then the Hermite basis). Both run over the same batch of times in every iteration; the report
// gives each one's nanoseconds per call and "ratio" = curve time / plain Hermite time, measured in the same run.
// "Playback" times advance by a frame each, as an animation samples them; "Scattered" times jump across the keys.

#include "Runtime/Animation/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
    constexpr int kBatch = 1024;

    const Keyframe kKeys[] = {
        {0.0f, 0.0f, 0.0f, 2.0f}, {0.4f, 1.0f, 0.5f, 0.5f}, {1.1f, 0.25f, -1.0f, -1.0f}, {2.0f, 1.5f, 0.0f, 0.0f}};

    /// The baseline: no cache, no wrap modes, the segment found by walking the keys.
    float PlainHermite(const Keyframe* keys, int count, float t)
    {
        int i = 0;
        while (i + 2 < count && t >= keys[i + 1].time)
            ++i;
        const Keyframe& a = keys[i];
        const Keyframe& b = keys[i + 1];
        const float dx = b.time - a.time;
        const float s = (t - a.time) / dx;
        const float s2 = s * s;
        const float s3 = s2 * s;
        return a.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + a.outSlope * dx * (s3 - 2.0f * s2 + s) +
               b.inSlope * dx * (s3 - s2) + b.value * (-2.0f * s3 + 3.0f * s2);
    }

    std::vector<float> PlaybackTimes()
    {
        std::vector<float> times(kBatch);
        for (int i = 0; i < kBatch; ++i)
            times[i] = float(i % 120) / 60.0f; // two seconds at 60 frames per second, then again
        return times;
    }

    std::vector<float> ScatteredTimes()
    {
        std::mt19937 generator(7);
        std::uniform_real_distribution<float> time(0.0f, 1.999f);
        std::vector<float> times(kBatch);
        for (float& t : times)
            t = time(generator);
        return times;
    }

    using Clock = std::chrono::steady_clock;

    void CompareWithPlainHermite(benchmark::State& state, const std::vector<float>& times)
    {
        AnimationCurve curve;
        curve.Assign(std::begin(kKeys), std::end(kKeys));
        double curveSeconds = 0.0;
        double hermiteSeconds = 0.0;
        float sink = 0.0f;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (float t : times)
                sink += PlainHermite(kKeys, 4, t);
            benchmark::DoNotOptimize(sink);
            const Clock::time_point middle = Clock::now();
            for (float t : times)
                sink += curve.Evaluate(t);
            benchmark::DoNotOptimize(sink);
            const Clock::time_point end = Clock::now();

            const double curveTime = std::chrono::duration<double>(end - middle).count();
            hermiteSeconds += std::chrono::duration<double>(middle - start).count();
            curveSeconds += curveTime;
            state.SetIterationTime(curveTime);
        }
        const double calls = double(state.iterations()) * kBatch;
        state.SetItemsProcessed(state.iterations() * kBatch);
        if (calls > 0.0 && hermiteSeconds > 0.0)
        {
            state.counters["curve_ns"] = curveSeconds * 1e9 / calls;
            state.counters["hermite_ns"] = hermiteSeconds * 1e9 / calls;
            state.counters["ratio"] = curveSeconds / hermiteSeconds;
        }
    }

    void BM_AnimationCurveEvaluate_Playback(benchmark::State& state)
    {
        CompareWithPlainHermite(state, PlaybackTimes());
    }
    BENCHMARK(BM_AnimationCurveEvaluate_Playback)->UseManualTime();

    void BM_AnimationCurveEvaluate_Scattered(benchmark::State& state)
    {
        CompareWithPlainHermite(state, ScatteredTimes());
    }
    BENCHMARK(BM_AnimationCurveEvaluate_Scattered)->UseManualTime();
} // namespace
