// Character controllers on a level of 400 boxes: a 20 x 20 floor of tiles, every fifth one raised into a low step
// or a pillar. Each iteration moves each of 100 controllers once, as a walk along its own heading with a little
// gravity, and sweeps the same capsule along the same motion from the same place once through the scene's
// capsule sweep (which leaves out the controllers' group: from inside its own capsule a sweep would cost a
// penetration solve that the move never pays). It reports the time of one Move ("us_per_move") with "ratio" = Move time
// / sweep time (one sweep of the capsule is the unit a move is made of), and the heap allocations of the moves after
// the warm-up
// ("allocations", 0 expected).

#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    class ControllerBenchOutput final : public PhysicsKit::OutputStream
    {
    public:
        void ReportError(PhysicsKit::ErrorCode, const char*, const char*, int32_t) override {}
        void Print(const char*) override {}
    };

    class ControllerBenchHits final : public PhysicsKit::ControllerHitReport
    {
    public:
        int32_t OnShapeHit(const PhysicsKit::ControllerShapeHit&) override
        {
            ++hits;
            return PhysicsKit::kControllerNoAction;
        }
        int32_t OnControllerHit(PhysicsKit::Controller&, PhysicsKit::Controller&) override
        {
            return PhysicsKit::kControllerNoAction;
        }
        int64_t hits = 0;
    };

    constexpr int kControllerBenchSide = 20;
    constexpr int kControllerBenchCount = 100;
    constexpr float kControllerBenchRadius = 0.3f;
    constexpr float kControllerBenchHeight = 1.4f;
    constexpr uint16_t kControllerBenchGroup = 1;

    struct ControllerLevel
    {
        ControllerLevel()
        {
            sdk = PhysicsKit::CreateSDK(output);
            scene = sdk->CreateScene();
            for (int x = 0; x < kControllerBenchSide; ++x)
                for (int z = 0; z < kControllerBenchSide; ++z)
                {
                    const int kind = (x * 7 + z * 3) % 5;
                    const float top = kind == 0 ? 0.25f : kind == 1 && (x + z) % 3 == 0 ? 3.0f : 0.0f;
                    PhysicsKit::ShapeDesc desc;
                    desc.dimensions = Vector3f(1.0f, 0.5f * (top + 1.0f), 1.0f);
                    PhysicsKit::Pose pose;
                    pose.position = Vector3f(2.0f * float(x), 0.5f * (top - 1.0f), 2.0f * float(z));
                    scene->CreateStaticActor(desc, pose);
                }
            for (int i = 0; i < kControllerBenchCount; ++i)
            {
                PhysicsKit::CapsuleControllerDesc desc;
                desc.position = PhysicsKit::Vector3d(4.0 * (i % 10) + 1.0, 4.0, 4.0 * (i / 10) + 1.0);
                desc.radius = kControllerBenchRadius;
                desc.height = kControllerBenchHeight;
                desc.stepOffset = 0.3f;
                desc.skinWidth = 0.08f;
                desc.slopeLimit = 0.707f;
                desc.climbingMode = PhysicsKit::ClimbingMode::Constrained;
                desc.callback = &hits;
                desc.group = kControllerBenchGroup;
                controllers.push_back(manager.CreateController(*scene, desc));
                const float heading = 0.7f * float(i);
                motions.push_back(Vector3f(0.1f * std::cos(heading), -0.05f, 0.1f * std::sin(heading)));
            }
        }
        ~ControllerLevel() { manager.PurgeControllers(); }

        ControllerBenchOutput output;
        std::unique_ptr<PhysicsKit::SDK> sdk;
        PhysicsKit::Scene* scene = nullptr;
        ControllerBenchHits hits;
        PhysicsKit::ControllerManager manager;
        std::vector<PhysicsKit::Controller*> controllers;
        std::vector<Vector3f> motions;
    };

    void BM_ControllerMoveAgainstOneCapsuleSweep(benchmark::State& state)
    {
        ControllerLevel level;
        // Settle everyone on the floor first.
        for (int frame = 0; frame < 30; ++frame)
            for (PhysicsKit::Controller* controller : level.controllers)
                controller->Move(Vector3f(0.0f, -0.2f, 0.0f), ~0u, 0.0f);
        double moveSeconds = 0.0, sweepSeconds = 0.0;
        uint64_t allocations = 0;
        int64_t frames = 0;
        PhysicsKit::SweepHit hit;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            int32_t found = 0;
            for (size_t i = 0; i < level.controllers.size(); ++i)
            {
                const Vector3f c = level.controllers[i]->GetPosition().ToFloat();
                const Vector3f half(0.0f, 0.5f * kControllerBenchHeight, 0.0f);
                found += level.scene->LinearCapsuleSweep(c - half, c + half, kControllerBenchRadius, level.motions[i],
                                                         ~(1u << kControllerBenchGroup), false, &hit, 1);
            }
            benchmark::DoNotOptimize(found);
            const auto middle = std::chrono::steady_clock::now();
            const uint64_t before = PhysicsBenchmark::AllocationCount();
            for (size_t i = 0; i < level.controllers.size(); ++i)
            {
                // Walking back and forth keeps everyone in the level.
                const Vector3f motion = (frames / 40) % 2 == 0
                                            ? level.motions[i]
                                            : Vector3f(-level.motions[i].x, level.motions[i].y, -level.motions[i].z);
                benchmark::DoNotOptimize(level.controllers[i]->Move(motion, ~0u, 0.0f));
            }
            if (frames > 0)
                allocations += PhysicsBenchmark::AllocationCount() - before;
            const auto end = std::chrono::steady_clock::now();
            ++frames;
            const double moves = std::chrono::duration<double>(end - middle).count();
            moveSeconds += moves;
            sweepSeconds += std::chrono::duration<double>(middle - start).count();
            state.SetIterationTime(moves);
        }
        const double count = double(state.iterations()) * double(kControllerBenchCount);
        state.counters["us_per_move"] = 1e6 * moveSeconds / count;
        if (sweepSeconds > 0.0)
            state.counters["ratio"] = moveSeconds / sweepSeconds;
        state.counters["allocations"] = double(allocations);
        if (level.hits.hits == 0)
            state.SkipWithError("no move touched anything");
    }
    BENCHMARK(BM_ControllerMoveAgainstOneCapsuleSweep)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
