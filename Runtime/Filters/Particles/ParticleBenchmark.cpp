// A full particle system's frame against copying the vertex bytes it writes, and the sorted mode against a stable
// sort of the same depths. "speedup" = reference time / our time: the frame (an animator step over 16250 particles
// and their billboards) against memcpy of 16250 x 4 x 36 bytes (below 1: each particle costs a random force, a
// matrix multiply and a colour blend besides its bytes); the depth sort of a reversed array against std::stable_sort
// of its depths alone; the scripts' read of every particle (the conversion behind `particles`, angles to degrees
// and colours to floats) against memcpy of the same 16250 x 60 bytes.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleQuadBuilder.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
    using ParticleClock = std::chrono::steady_clock;

    // Fills an array to the maximum count from a fixed seed, so runs start from the same particles
    // and their timings can be compared.
    ParticleArray BenchmarkParticles()
    {
        Rand random(7);
        ParticleArray particles(kMaxParticleCount);
        for (ParticleRecord& particle : particles)
        {
            particle.position = RandomPointInEllipsoid(random, Vector3f(5, 5, 5)) + Vector3f(0, 0, -20);
            particle.velocity = RandomSymmetricVector(random, Vector3f(1, 1, 1));
            particle.size = 0.2f;
            particle.rotation = 0.0f;
            particle.angularVelocity = 0.0f;
            // Large enough that no particle dies while the benchmark runs. Floats near 1e6 are
            // 0.0625 apart, so taking off a frame of 1/60 rounds back to 1e6 and the workload
            // keeps its size.
            particle.startEnergy = 1e6f;
            particle.energy = 1e6f;
            particle.color = ColorRGBA32(255, 255, 255, 255);
        }
        return particles;
    }

    /// The animator's pass as the emitter calls it, on an animator of no game object (a system that does not
    /// spin needs none).
    void BM_ParticleFrameAgainstMemcpy(benchmark::State& state)
    {
        // Stepped further by each iteration and not reset, which works because the count stays
        // constant.
        ParticleArray particles = BenchmarkParticles();
        // A billboard has four corners, and the quad builder writes them straight into this
        // storage.
        std::vector<ParticleVertex> vertices(particles.size() * 4);
        const size_t bytes = vertices.size() * sizeof(ParticleVertex);
        // Both buffers are filled when they are constructed, so the timed copy does not also pay
        // for touching fresh memory.
        std::vector<uint8_t> source(bytes, 1);
        std::vector<uint8_t> copy(bytes);
        // The registry is started before an object is created by its class ID.
        ObjectTest::StartClassRegistry();
        ParticleAnimator& animator = *ObjectTest::Create<ParticleAnimator>(ParticleAnimator::kClassID);
        animator.SetRndForce(Vector3f(0.5f, 0.5f, 0.5f));
        ParticleSystemInfo info;
        info.useWorldSpace = true;
        ParticleQuadSettings settings;
        SetParticleSizeLimit(settings, 20.0f, 0.25f, 1000.0f, false);

        double frameSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            // Frame and copy are timed back to back within one iteration, so both totals are
            // gathered under the same conditions.
            const ParticleClock::time_point start = ParticleClock::now();
            animator.Animate(particles, info, 1.0f / 60.0f);
            BuildParticleQuads(settings, particles.data(), particles.size(), vertices.data());
            // The vertices are not read afterwards. This call and the clobber after it keep the
            // compiler from dropping the writes or moving them past the clock reading.
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
            const ParticleClock::time_point middle = ParticleClock::now();
            std::memcpy(copy.data(), source.data(), bytes);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            const ParticleClock::time_point end = ParticleClock::now();

            const double frame = std::chrono::duration<double>(middle - start).count();
            frameSeconds += frame;
            copySeconds += std::chrono::duration<double>(end - middle).count();
            // The frame's share alone is reported as the iteration's time. The copy is summed
            // separately and shows up in the ratio only.
            state.SetIterationTime(frame);
        }
        DestroyObjectImmediate(&animator);
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(particles.size()));
        state.counters["bytes"] = static_cast<double>(bytes);
        // Guards the division. A copy of 1 ms against a frame of 4 ms gives 0.25.
        if (frameSeconds > 0.0)
            state.counters["speedup"] = copySeconds / frameSeconds;
    }
    // Manual time makes the library use the value passed to SetIterationTime, so the 0.2 s minimum
    // is counted in frame time and excludes the copies.
    BENCHMARK(BM_ParticleFrameAgainstMemcpy)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);

    // Times the depth sort on input in fully reversed order, next to a standard sort of the same
    // number of bare floats.
    void BM_SortedModeAgainstStableSort(benchmark::State& state)
    {
        ParticleArray reversed(kMaxParticleCount);
        // Depth falls as the index rises, which is the exact opposite of the ascending order
        // std::stable_sort produces.
        for (size_t i = 0; i < reversed.size(); ++i)
            reversed[i].position = Vector3f(0, 0, -static_cast<float>(i));
        // Declared outside the loop, so storage it gains in one iteration is still there for the
        // next.
        std::vector<float> depths;
        double sortSeconds = 0.0;
        double referenceSeconds = 0.0;
        for (auto _ : state)
        {
            // Sorting works in place, so each iteration needs a fresh reversed copy; otherwise
            // later ones would sort sorted data. Both copies are made before the clock starts.
            ParticleArray particles = reversed;
            std::vector<float> plain(reversed.size());
            for (size_t i = 0; i < plain.size(); ++i)
                plain[i] = reversed[i].position.z;
            const ParticleClock::time_point start = ParticleClock::now();
            SortParticlesByDepth(particles, Matrix4x4f(), depths);
            benchmark::DoNotOptimize(particles.data());
            const ParticleClock::time_point middle = ParticleClock::now();
            std::stable_sort(plain.begin(), plain.end());
            benchmark::DoNotOptimize(plain.data());
            const ParticleClock::time_point end = ParticleClock::now();

            // Only the particle sort is reported as the iteration's time; the reference sort goes
            // into its own total.
            const double sort = std::chrono::duration<double>(middle - start).count();
            sortSeconds += sort;
            referenceSeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(sort);
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(reversed.size()));
        if (sortSeconds > 0.0)
            state.counters["speedup"] = referenceSeconds / sortSeconds;
    }
    BENCHMARK(BM_SortedModeAgainstStableSort)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);

    // Times the conversion of a full emitter's particles into the script layout, next to a plain
    // copy of as many bytes.
    void BM_ReadParticlesAgainstMemcpy(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        EllipsoidParticleEmitter& emitter =
            *ObjectTest::Create<EllipsoidParticleEmitter>(EllipsoidParticleEmitter::kClassID);
        // Replaces the emitter's own array through the returned reference, without running any
        // emission. The count has to be taken after this, since it sizes the buffers below.
        emitter.GetParticles() = BenchmarkParticles();
        const size_t count = emitter.GetParticleCount();
        // Allocated once outside the loop, so the timing covers the conversion and not the
        // allocation.
        std::vector<ManagedParticle> read(count);
        const size_t bytes = count * sizeof(ManagedParticle);
        std::vector<uint8_t> source(bytes, 1);
        std::vector<uint8_t> copy(bytes);
        double readSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            const ParticleClock::time_point start = ParticleClock::now();
            emitter.ReadParticles(read.data(), 0, static_cast<int>(count));
            benchmark::DoNotOptimize(read.data());
            benchmark::ClobberMemory();
            const ParticleClock::time_point middle = ParticleClock::now();
            std::memcpy(copy.data(), source.data(), bytes);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            const ParticleClock::time_point end = ParticleClock::now();
            const double reading = std::chrono::duration<double>(middle - start).count();
            readSeconds += reading;
            copySeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(reading);
        }
        // The emitter is no longer needed here: the totals below use the local count.
        DestroyObjectImmediate(&emitter);
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
        // Above 1 would mean that converting beats copying the same number of bytes.
        if (readSeconds > 0.0)
            state.counters["speedup"] = copySeconds / readSeconds;
    }
    BENCHMARK(BM_ReadParticlesAgainstMemcpy)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
} // namespace
