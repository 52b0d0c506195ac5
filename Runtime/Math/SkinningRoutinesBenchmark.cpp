// Four-bone skinning of 32-byte records (position, normal, two copied words): the vector form against its
// portable scalar twin and against memcpy of the same bytes (the input records and weights read, the output
// records written). Every iteration times all three over the same mesh; the reported time is the vector form's,
// with "vertices/s" its rate, "speedup" = portable time / vector time and "of_memcpy" = memcpy time / vector time
// (1 would mean skinning runs at copy bandwidth).

#include "Runtime/Math/SkinningRoutines.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    constexpr int kBones = 32;

    struct SkinnedMesh
    {
        std::vector<Matrix4x4f> palette;
        std::vector<float> vertices;
        std::vector<BoneInfluence> weights;
        std::vector<float> skinned;
        std::vector<uint8_t> copySource;
        std::vector<uint8_t> copyTarget;

        explicit SkinnedMesh(size_t count)
            : palette(kBones), vertices(count * 8), weights(count), skinned(count * 8),
              copySource(count * (32 + sizeof(BoneInfluence))), copyTarget(count * (32 + sizeof(BoneInfluence)))
        {
            std::mt19937 generator(5);
            std::uniform_real_distribution<float> value(-1.0f, 1.0f);
            std::uniform_int_distribution<int32_t> bone(0, kBones - 1);
            for (Matrix4x4f& m : palette)
            {
                for (float& element : m.m_Data)
                    element = value(generator);
            }
            for (float& v : vertices)
                v = value(generator);
            for (BoneInfluence& influence : weights)
            {
                for (int k = 0; k < 4; ++k)
                {
                    influence.weight[k] = 0.25f;
                    influence.boneIndex[k] = bone(generator);
                }
            }
        }

        void Skin(SkinVerticesFunc routine)
        {
            routine(palette.data(), vertices.data(), vertices.data() + vertices.size(), weights.data(), skinned.data());
        }
    };

    using Clock = std::chrono::steady_clock;

    double Seconds(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    void BM_SkinVertices4Bones(benchmark::State& state)
    {
        const size_t count = static_cast<size_t>(state.range(0));
        SkinnedMesh mesh(count);
        double vectorSeconds = 0.0;
        double portableSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            mesh.Skin(s_SkinVertices4Bones_VFP);
            benchmark::ClobberMemory();
            const Clock::time_point afterPortable = Clock::now();
            std::memcpy(mesh.copyTarget.data(), mesh.copySource.data(), mesh.copySource.size());
            benchmark::ClobberMemory();
            const Clock::time_point afterCopy = Clock::now();
            mesh.Skin(s_SkinVertices4Bones_NEON);
            benchmark::ClobberMemory();
            const Clock::time_point end = Clock::now();

            portableSeconds += Seconds(start, afterPortable);
            copySeconds += Seconds(afterPortable, afterCopy);
            const double vectorTime = Seconds(afterCopy, end);
            vectorSeconds += vectorTime;
            state.SetIterationTime(vectorTime);
        }
        benchmark::DoNotOptimize(mesh.skinned.data());
        benchmark::DoNotOptimize(mesh.copyTarget.data());
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
        if (vectorSeconds > 0.0)
        {
            state.counters["vertices/s"] =
                benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
            state.counters["speedup"] = portableSeconds / vectorSeconds;
            state.counters["of_memcpy"] = copySeconds / vectorSeconds;
        }
    }
    // A small mesh that lives in the cache and a large one that streams from memory.
    BENCHMARK(BM_SkinVertices4Bones)->Arg(4096)->Arg(262144)->UseManualTime();
} // namespace
