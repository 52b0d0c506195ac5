// EvaluateClamp of vector and rotation curves against a plain cubic Hermite of the same keys, component by
// component (segment by linear search, then the Hermite basis). Both run over the same batch of times in every
// iteration; the report gives each one's nanoseconds per call and "ratio" = curve time / plain Hermite time,
// measured in the same run. "CacheHit" samples one segment again and again, as playback between two keys does;
// "CacheMiss" jumps to another segment at every call.

#include "Runtime/Animation/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    constexpr int kComponentBatch = 1024;
    constexpr int kComponentKeys = 4;
    const float kTimes[kComponentKeys] = {0.0f, 0.4f, 1.1f, 2.0f};

    template <class T> KeyframeTpl<T> MakeKey(int index)
    {
        KeyframeTpl<T> key;
        key.time = kTimes[index];
        constexpr int count = sizeof(T) / sizeof(float);
        for (int c = 0; c < count; ++c)
        {
            key.value[c] = 0.25f * float(index + c);
            key.inSlope[c] = 0.5f - 0.1f * float(c);
            key.outSlope[c] = key.inSlope[c];
        }
        return key;
    }

    /// The baseline: no cache, the segment found by walking the keys, each component on its own.
    template <class T> T PlainHermite(const KeyframeTpl<T>* keys, float t)
    {
        int i = 0;
        while (i + 2 < kComponentKeys && t >= keys[i + 1].time)
            ++i;
        const KeyframeTpl<T>& a = keys[i];
        const KeyframeTpl<T>& b = keys[i + 1];
        const float dx = b.time - a.time;
        const float s = (t - a.time) / dx;
        const float s2 = s * s;
        const float s3 = s2 * s;
        T result = a.value;
        constexpr int count = sizeof(T) / sizeof(float);
        for (int c = 0; c < count; ++c)
            result[c] = a.value[c] * (2.0f * s3 - 3.0f * s2 + 1.0f) + a.outSlope[c] * dx * (s3 - 2.0f * s2 + s) +
                        b.inSlope[c] * dx * (s3 - s2) + b.value[c] * (-2.0f * s3 + 3.0f * s2);
        return result;
    }

    std::vector<float> HitTimes()
    {
        std::vector<float> times(kComponentBatch);
        for (int i = 0; i < kComponentBatch; ++i)
            times[i] = 0.45f + 0.6f * float(i % 60) / 60.0f; // inside the segment (0.4, 1.1)
        return times;
    }

    std::vector<float> MissTimes()
    {
        std::vector<float> times(kComponentBatch);
        const float spread[] = {0.2f, 1.5f, 0.7f, 1.9f};
        for (int i = 0; i < kComponentBatch; ++i)
            times[i] = spread[i % 4];
        return times;
    }

    using Clock = std::chrono::steady_clock;

    template <class T> void CompareWithPlainHermite(benchmark::State& state, const std::vector<float>& times)
    {
        KeyframeTpl<T> keys[kComponentKeys];
        for (int i = 0; i < kComponentKeys; ++i)
            keys[i] = MakeKey<T>(i);
        AnimationCurveTpl<T> curve;
        curve.Assign(keys, keys + kComponentKeys);
        double curveSeconds = 0.0;
        double hermiteSeconds = 0.0;
        float sink = 0.0f;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (float t : times)
                sink += PlainHermite(keys, t)[0];
            benchmark::DoNotOptimize(sink);
            const Clock::time_point middle = Clock::now();
            for (float t : times)
                sink += curve.EvaluateClamp(t)[0];
            benchmark::DoNotOptimize(sink);
            const Clock::time_point end = Clock::now();

            const double curveTime = std::chrono::duration<double>(end - middle).count();
            hermiteSeconds += std::chrono::duration<double>(middle - start).count();
            curveSeconds += curveTime;
            state.SetIterationTime(curveTime);
        }
        const double calls = double(state.iterations()) * kComponentBatch;
        state.SetItemsProcessed(state.iterations() * kComponentBatch);
        if (calls > 0.0 && hermiteSeconds > 0.0)
        {
            state.counters["curve_ns"] = curveSeconds * 1e9 / calls;
            state.counters["hermite_ns"] = hermiteSeconds * 1e9 / calls;
            state.counters["ratio"] = curveSeconds / hermiteSeconds;
        }
    }

    void BM_Vector3CurveEvaluateClamp_CacheHit(benchmark::State& state)
    {
        CompareWithPlainHermite<Vector3f>(state, HitTimes());
    }
    BENCHMARK(BM_Vector3CurveEvaluateClamp_CacheHit)->UseManualTime();

    void BM_Vector3CurveEvaluateClamp_CacheMiss(benchmark::State& state)
    {
        CompareWithPlainHermite<Vector3f>(state, MissTimes());
    }
    BENCHMARK(BM_Vector3CurveEvaluateClamp_CacheMiss)->UseManualTime();

    void BM_QuaternionCurveEvaluateClamp_CacheHit(benchmark::State& state)
    {
        CompareWithPlainHermite<Quaternionf>(state, HitTimes());
    }
    BENCHMARK(BM_QuaternionCurveEvaluateClamp_CacheHit)->UseManualTime();

    void BM_QuaternionCurveEvaluateClamp_CacheMiss(benchmark::State& state)
    {
        CompareWithPlainHermite<Quaternionf>(state, MissTimes());
    }
    BENCHMARK(BM_QuaternionCurveEvaluateClamp_CacheMiss)->UseManualTime();
} // namespace
