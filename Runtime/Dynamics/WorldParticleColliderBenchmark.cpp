// The world particle collider's frame against the rays it casts. 2000 particles fall onto a box floor, about half of
// them through it this frame; each iteration runs the collider over a fresh copy of them, then casts the same 2000
// rays straight through PhysicsManager::Raycast. "ratio" = collider time / plain raycast time: what the bounce
// arithmetic, the local-space checks and the removals add to the rays themselves (1 would be free).

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Random.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    constexpr size_t kCollidingParticles = 2000;
    constexpr float kColliderFrameTime = 1.0f / 30.0f;

    void BM_ParticleColliderAgainstRaycasts(benchmark::State& state)
    {
        using Clock = std::chrono::steady_clock;
        ObjectTest::StartClassRegistry();
        PhysicsManager* manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
        SetGameManager(ManagerSlot::kPhysicsManager, manager);
        manager->Reset();
        manager->AfterLoad(AfterLoadMode::Default);
        Fenra::GameObject& floor = CreateGameObject("Floor", {"Transform", "BoxCollider"});
        floor.GetComponent<Transform>()->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        floor.GetComponent<BoxCollider>()->SetSize(Vector3f(40.0f, 1.0f, 40.0f));
        Fenra::GameObject& system = CreateGameObject("Sparks", {"Transform", "WorldParticleCollider"});
        WorldParticleCollider& collider = *system.GetComponent<WorldParticleCollider>();
        collider.Reset();

        // Heights 0.1 to 0.9 after a fall of 10 units a second: those below half their size went through.
        Rand random(11);
        ParticleArray start(kCollidingParticles);
        std::vector<Ray> rays;
        std::vector<float> distances;
        for (ParticleRecord& particle : start)
        {
            particle.position = Vector3f(RangedRandom(random, -15.0f, 15.0f), RangedRandom(random, 0.1f, 0.9f),
                                         RangedRandom(random, -15.0f, 15.0f));
            particle.velocity = Vector3f(RangedRandom(random, -1.0f, 1.0f), -10.0f, RangedRandom(random, -1.0f, 1.0f));
            particle.size = 1.0f;
            particle.rotation = 0.0f;
            particle.angularVelocity = 0.0f;
            particle.energy = particle.startEnergy = 5.0f;
            particle.color = ColorRGBA32(255, 255, 255, 255);
            const Vector3f step = particle.velocity * kColliderFrameTime;
            const float length = Magnitude(step);
            rays.emplace_back(particle.position - step, step / length);
            distances.push_back(length + particle.size * 0.5f);
        }

        ParticleArray particles;
        ParticleSystemInfo info;
        info.useWorldSpace = true;
        double colliderSeconds = 0.0;
        double raySeconds = 0.0;
        size_t hits = 0;
        for (auto _ : state)
        {
            particles = start;
            const Clock::time_point begin = Clock::now();
            collider.CollideParticles(particles, info, kColliderFrameTime);
            benchmark::DoNotOptimize(particles.data());
            const Clock::time_point middle = Clock::now();
            hits = 0;
            for (size_t i = 0; i < rays.size(); ++i)
            {
                RaycastHit hit{};
                hits += manager->Raycast(rays[i], distances[i], hit, 0xFFFFFFFFu) ? 1 : 0;
            }
            benchmark::DoNotOptimize(hits);
            const Clock::time_point end = Clock::now();
            const double frame = std::chrono::duration<double>(middle - begin).count();
            colliderSeconds += frame;
            raySeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(frame);
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCollidingParticles));
        state.counters["bounced"] = static_cast<double>(hits);
        if (raySeconds > 0.0)
            state.counters["ratio"] = colliderSeconds / raySeconds;

        DestroyGameObjectHierarchy(system);
        DestroyGameObjectHierarchy(floor);
        SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
        Object::DeleteWithAllocator(manager);
    }
    BENCHMARK(BM_ParticleColliderAgainstRaycasts)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
} // namespace
