// Thirty-two cars of 1000 kg on four kit wheels each (128 wheels) on a static floor, driven back and forth, and
// in the same run a twin scene whose cars are the same bodies floating without wheels or gravity. The difference
// of the two scenes' step times is the wheels' share of a step (their rays, suspension and tire work); it is
// reported per step ("us_wheels_per_step") and as "ratio" = wheels' share / the time of Bullet's own rayTest for
// the same 128 rays in a bare collision world holding the same floor and car boxes. "allocations_per_step" counts
// the heap allocations of the wheeled scene's steps after the warm-up (0 expected).

#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheels.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
    class WheelBenchOutput final : public PhysicsKit::OutputStream
    {
    public:
        void ReportError(PhysicsKit::ErrorCode, const char*, const char*, int32_t) override { ++errors; }
        void Print(const char*) override {}
        int errors = 0;
    };

    constexpr int kWheelBenchCars = 32;
    constexpr float kWheelBenchStep = 0.02f;
    constexpr int kWheelBenchStepsPerQuarter = 50;
    const Vector3f kWheelBenchHalfBody(1.0f, 0.25f, 2.0f);
    const Vector3f kWheelBenchCorners[4] = {Vector3f(-1.0f, -0.4f, 1.5f), Vector3f(1.0f, -0.4f, 1.5f),
                                            Vector3f(-1.0f, -0.4f, -1.5f), Vector3f(1.0f, -0.4f, -1.5f)};
    constexpr float kWheelBenchRadius = 0.4f;
    constexpr float kWheelBenchTravel = 0.3f;

    Vector3f WheelBenchCarStart(int car)
    {
        return Vector3f(6.0f * float(car % 8), 1.03f, 12.0f * float(car / 8));
    }

    /// The cars' scene: on wheels, or the same bodies floating without them.
    struct WheelBenchScene
    {
        explicit WheelBenchScene(bool wheeled)
        {
            sdk = PhysicsKit::CreateSDK(output);
            scene = sdk->CreateScene();
            scene->SetGravity(Vector3f(0.0f, wheeled ? -9.81f : 0.0f, 0.0f));
            PhysicsKit::ShapeDesc floor;
            floor.dimensions = Vector3f(100.0f, 0.5f, 100.0f);
            PhysicsKit::Pose floorPose;
            floorPose.position = Vector3f(20.0f, -0.5f, 20.0f);
            scene->CreateStaticActor(floor, floorPose);
            PhysicsKit::WheelShapeDesc wheel;
            wheel.radius = kWheelBenchRadius;
            wheel.suspensionTravel = kWheelBenchTravel;
            wheel.suspension.spring = 35000.0f;
            wheel.suspension.damper = 4500.0f;
            wheel.inverseWheelMass = 0.05f;
            wheel.longitudinalTireForceFunction = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
            wheel.lateralTireForceFunction = wheel.longitudinalTireForceFunction;
            for (int car = 0; car < kWheelBenchCars; ++car)
            {
                PhysicsKit::BodyDesc body;
                body.pose.position = WheelBenchCarStart(car);
                body.mass = 1000.0f;
                // A box of 2 x 0.5 x 4.
                body.inertia = Vector3f(1354.2f, 1666.7f, 354.2f);
                body.sleepLinearVelocity = 0.0f;
                body.sleepAngularVelocity = 0.0f;
                PhysicsKit::Actor* actor = scene->CreateBody(body);
                PhysicsKit::ShapeDesc box;
                box.dimensions = kWheelBenchHalfBody;
                actor->CreateShape(box);
                if (wheeled)
                    for (const Vector3f& corner : kWheelBenchCorners)
                    {
                        PhysicsKit::ShapeDesc desc;
                        desc.type = PhysicsKit::ShapeType::Wheel;
                        desc.localPose.position = corner;
                        desc.wheel = &wheel;
                        wheels.push_back(PhysicsKit::AsWheel(actor->CreateShape(desc)));
                    }
                cars.push_back(actor);
            }
        }

        void Step(int64_t step)
        {
            // Speeding up forward, then back for twice as long, then forward again to rest: each round trip ends
            // about where it began, so that the cars stay apart on the floor.
            const int64_t phase = step % (4 * kWheelBenchStepsPerQuarter);
            const bool back = phase >= kWheelBenchStepsPerQuarter && phase < 3 * kWheelBenchStepsPerQuarter;
            const float torque = back ? -100.0f : 100.0f;
            for (PhysicsKit::WheelShape* wheel : wheels)
                wheel->SetMotorTorque(torque);
            scene->Simulate(kWheelBenchStep);
        }

        WheelBenchOutput output;
        std::unique_ptr<PhysicsKit::SDK> sdk;
        PhysicsKit::Scene* scene = nullptr;
        std::vector<PhysicsKit::Actor*> cars;
        std::vector<PhysicsKit::WheelShape*> wheels;
    };

    /// Bullet alone: the floor and the car boxes in a collision world, and the wheels' rays cast by rayTest.
    class WheelBenchRays
    {
    public:
        WheelBenchRays()
            : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Configuration),
              m_Floor(btVector3(100.0f, 0.5f, 100.0f)),
              m_Body(btVector3(kWheelBenchHalfBody.x, kWheelBenchHalfBody.y, kWheelBenchHalfBody.z))
        {
            m_Objects.push_back(std::make_unique<btCollisionObject>());
            m_Objects.back()->setCollisionShape(&m_Floor);
            m_Objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(20, -0.5f, 20)));
            m_World.addCollisionObject(m_Objects.back().get());
            for (int car = 0; car < kWheelBenchCars; ++car)
            {
                const Vector3f p = WheelBenchCarStart(car);
                m_Objects.push_back(std::make_unique<btCollisionObject>());
                m_Objects.back()->setCollisionShape(&m_Body);
                m_Objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
                m_World.addCollisionObject(m_Objects.back().get());
                for (const Vector3f& corner : kWheelBenchCorners)
                    m_Starts.push_back(btVector3(p.x + corner.x, p.y + corner.y, p.z + corner.z));
            }
            m_World.updateAabbs();
        }

        int Cast()
        {
            int hits = 0;
            const btVector3 down(0.0f, -(kWheelBenchTravel + kWheelBenchRadius), 0.0f);
            for (const btVector3& from : m_Starts)
            {
                btCollisionWorld::ClosestRayResultCallback result(from, from + down);
                result.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
                m_World.rayTest(from, from + down, result);
                hits += result.hasHit() ? 1 : 0;
            }
            return hits;
        }

        size_t RayCount() const { return m_Starts.size(); }

    private:
        btDefaultCollisionConfiguration m_Configuration;
        btCollisionDispatcher m_Dispatcher;
        btDbvtBroadphase m_Broadphase;
        btCollisionWorld m_World;
        btBoxShape m_Floor;
        btBoxShape m_Body;
        std::vector<std::unique_ptr<btCollisionObject>> m_Objects;
        std::vector<btVector3> m_Starts;
    };

    void BM_WheelsAgainstBulletRays(benchmark::State& state)
    {
        using Clock = std::chrono::steady_clock;
        WheelBenchScene wheeled(true);
        WheelBenchScene floating(false);
        WheelBenchRays rays;
        int64_t step = 0;
        // The suspensions settle and the step's pools reach their sizes.
        for (; step < 50; ++step)
        {
            wheeled.Step(step);
            floating.Step(step);
        }
        double wheeledSeconds = 0.0, floatingSeconds = 0.0, raySeconds = 0.0;
        uint64_t allocations = 0;
        int hits = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            const uint64_t before = PhysicsBenchmark::AllocationCount();
            wheeled.Step(step);
            allocations += PhysicsBenchmark::AllocationCount() - before;
            const Clock::time_point afterWheeled = Clock::now();
            floating.Step(step);
            const Clock::time_point afterFloating = Clock::now();
            hits += rays.Cast();
            const Clock::time_point end = Clock::now();
            ++step;
            const double wheeledTime = std::chrono::duration<double>(afterWheeled - start).count();
            wheeledSeconds += wheeledTime;
            floatingSeconds += std::chrono::duration<double>(afterFloating - afterWheeled).count();
            raySeconds += std::chrono::duration<double>(end - afterFloating).count();
            state.SetIterationTime(wheeledTime);
        }
        benchmark::DoNotOptimize(hits);
        const double steps = double(state.iterations());
        const double wheelSeconds = wheeledSeconds - floatingSeconds;
        state.counters["us_wheels_per_step"] = steps > 0.0 ? 1e6 * wheelSeconds / steps : 0.0;
        if (raySeconds > 0.0)
            state.counters["ratio"] = wheelSeconds / raySeconds;
        state.counters["allocations_per_step"] = steps > 0.0 ? double(allocations) / steps : 0.0;
        state.counters["rays"] = double(rays.RayCount());
        int grounded = 0;
        PhysicsKit::WheelContactData contact;
        for (const PhysicsKit::WheelShape* wheel : wheeled.wheels)
            grounded += wheel->GetContact(contact) != nullptr ? 1 : 0;
        if (grounded != int(wheeled.wheels.size()) || wheeled.output.errors != 0)
            state.SkipWithError("a wheel left the floor or the kit reported an error");
    }
    BENCHMARK(BM_WheelsAgainstBulletRays)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
