// The game's touch query: a ray from the camera through a cell of the 20 x 20 board, closest hit on the board's
// layers (the layer-2 object above the board left out). Each iteration casts the 400 cells' rays once through the
// physics manager and once through a bare Bullet world holding the same boxes (rayTest with Bullet's closest-hit
// callback), and reports the manager's time per ray ("us_per_ray") with "ratio" = manager time / bare time. A second
// benchmark repeats RaycastAll over the board and reports the heap allocations it makes after its warm-up (0 expected).

#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
    constexpr int kSide = 20;
    constexpr uint32_t kBoardLayer = 8;
    constexpr uint32_t kHudLayer = 2;
    // As an unsigned value -5 is 0xFFFFFFFB: every bit set but bit 2, so layer 2 is skipped and
    // the board's layer 8 passes.
    const uint32_t kTouchMask = static_cast<uint32_t>(-5);
    // Centred on the board in x, since cells run from 0 to 19, and placed above and in front of
    // it.
    const Vector3f kCamera(9.5f, 25.0f, -12.0f);

    struct TouchRay
    {
        Vector3f origin;
        Vector3f direction;
    };

    // Aims at the middle of each cell's top face: the boxes are one unit high and centred on y =
    // 0, so the top is at 0.5. Directions are normalized because both worlds take the ray's length
    // as 1000 units along them.
    std::vector<TouchRay> BoardRays()
    {
        std::vector<TouchRay> rays;
        for (int x = 0; x < kSide; ++x)
            for (int z = 0; z < kSide; ++z)
                rays.push_back({kCamera, Normalize(Vector3f(float(x), 0.5f, float(z)) - kCamera)});
        return rays;
    }

    /// The board as the game builds it: one game object with a box collider per cell, and the object above.
    class EngineBoard
    {
    public:
        // The order matters: the class registry starts before the first object is created, and the
        // manager is in its slot, reset and loaded before any collider is added.
        EngineBoard()
        {
            ObjectTest::StartClassRegistry();
            m_Manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
            SetGameManager(ManagerSlot::kPhysicsManager, m_Manager);
            m_Manager->Reset();
            m_Manager->AfterLoad(AfterLoadMode::Default);
            for (int x = 0; x < kSide; ++x)
                for (int z = 0; z < kSide; ++z)
                    AddBox(Vector3f(float(x), 0.0f, float(z)), kBoardLayer, Vector3f(1.0f, 1.0f, 1.0f));
            // The slab spans -5.5 to 24.5 in x and z at a height of 6, between camera and board.
            // Every touch ray crosses it, so a query that ignored the mask would stop here.
            AddBox(Vector3f(9.5f, 6.0f, 9.5f), kHudLayer, Vector3f(30.0f, 0.5f, 30.0f));
        }
        ~EngineBoard()
        {
            // The objects go first, while their manager still exists. The slot is then emptied
            // before the manager is deleted, so it does not keep a dangling pointer.
            for (Fenra::GameObject* gameObject : m_Objects)
                DestroyGameObjectHierarchy(*gameObject);
            SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
            Object::DeleteWithAllocator(m_Manager);
        }
        // The destructor destroys the objects and the manager, so a copy would destroy them twice.
        EngineBoard(const EngineBoard&) = delete;
        EngineBoard& operator=(const EngineBoard&) = delete;

        PhysicsManager& Manager() { return *m_Manager; }

    private:
        void AddBox(const Vector3f& position, uint32_t layer, const Vector3f& size)
        {
            Fenra::GameObject& gameObject = CreateGameObject("Cell", {"Transform"});
            gameObject.SetLayer(layer);
            gameObject.GetComponent<Transform>()->SetPosition(position);
            static_cast<BoxCollider*>(AddComponent(gameObject, BoxCollider::kClassID))->SetSize(size);
            m_Objects.push_back(&gameObject);
        }

        PhysicsManager* m_Manager = nullptr;
        std::vector<Fenra::GameObject*> m_Objects;
    };

    /// The same boxes in a bare Bullet world; the layer is the object's collision group.
    class BareBoard
    {
    public:
        // Bullet's box shapes take half extents: 0.5 gives the one-unit cell, and (15, 0.25, 15)
        // matches the 30 x 0.5 x 30 slab of the engine board.
        BareBoard()
            : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration),
              m_Cell(btVector3(0.5f, 0.5f, 0.5f)), m_Hud(btVector3(15.0f, 0.25f, 15.0f))
        {
            for (int x = 0; x < kSide; ++x)
                for (int z = 0; z < kSide; ++z)
                    Add(m_Cell, btVector3(float(x), 0.0f, float(z)), kBoardLayer);
            Add(m_Hud, btVector3(9.5f, 6.0f, 9.5f), kHudLayer);
            // This world is not stepped, so the bounds are refreshed by hand before the first ray.
            m_World.updateAabbs();
        }
        ~BareBoard()
        {
            // The world holds raw pointers to the objects, so they must leave it before m_Objects
            // frees them.
            for (const std::unique_ptr<btCollisionObject>& object : m_Objects)
                m_World.removeCollisionObject(object.get());
        }
        BareBoard(const BareBoard&) = delete;
        BareBoard& operator=(const BareBoard&) = delete;

        bool Ray(const TouchRay& ray, btVector3& point)
        {
            const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            // Bullet takes two end points instead of a direction and a length; 1000 units matches
            // the distance given to the manager.
            const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * 1000.0f;
            btCollisionWorld::ClosestRayResultCallback closest(from, to);
            // The mask is tested against each object's group bit. Layer 8 has the group 256, which
            // passes; layer 2 has the group 4, which is the bit missing from the mask.
            closest.m_collisionFilterMask = static_cast<int>(kTouchMask);
            m_World.rayTest(from, to, closest);
            point = closest.m_hitPointWorld;
            return closest.hasHit();
        }

    private:
        void Add(btCollisionShape& shape, const btVector3& position, uint32_t layer)
        {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(&shape);
            object->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
            // The group is a single bit made from the layer number, and the mask of -1 lets the
            // object accept rays of any group.
            m_World.addCollisionObject(object.get(), static_cast<int>(1u << layer), -1);
            m_Objects.push_back(std::move(object));
        }

        // The declaration order is needed: the world is built from the four members above it and
        // is destroyed before them.
        btDefaultCollisionConfiguration m_Configuration;
        btCollisionDispatcher m_Dispatcher;
        btDbvtBroadphase m_Broadphase;
        btSequentialImpulseConstraintSolver m_Solver;
        btDiscreteDynamicsWorld m_World;
        btBoxShape m_Cell;
        btBoxShape m_Hud;
        std::vector<std::unique_ptr<btCollisionObject>> m_Objects;
    };

    using Clock = std::chrono::steady_clock;

    // Both boards are built once, outside the timed loop. Each iteration runs the bare pass and
    // then the manager's over the same rays, so the ratio compares equal work.
    void BM_TouchRayOverTheBoard(benchmark::State& state)
    {
        EngineBoard engine;
        BareBoard bare;
        const std::vector<TouchRay> rays = BoardRays();
        double engineSeconds = 0.0;
        double bareSeconds = 0.0;
        int64_t hits = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (const TouchRay& ray : rays)
            {
                btVector3 point;
                // Both passes add to the same counter, which keeps the results in use and feeds
                // the check at the end.
                hits += bare.Ray(ray, point) ? 1 : 0;
            }
            const Clock::time_point middle = Clock::now();
            for (const TouchRay& ray : rays)
            {
                RaycastHit hit{};
                hits += engine.Manager().Raycast(Ray(ray.origin, ray.direction), 1000.0f, hit, kTouchMask) ? 1 : 0;
            }
            const Clock::time_point end = Clock::now();
            const double engineTime = std::chrono::duration<double>(end - middle).count();
            engineSeconds += engineTime;
            bareSeconds += std::chrono::duration<double>(middle - start).count();
            // The manager's pass alone is reported as the iteration's time; the bare pass shows up
            // only in the ratio.
            state.SetIterationTime(engineTime);
        }
        benchmark::DoNotOptimize(hits);
        // Seconds become microseconds and are shared over all rays cast: 0.0004 s for one
        // iteration of 400 rays gives 1 us per ray.
        state.counters["us_per_ray"] = 1e6 * engineSeconds / (double(state.iterations()) * double(rays.size()));
        if (bareSeconds > 0.0)
            state.counters["ratio"] = engineSeconds / bareSeconds;
        // Every ray must hit in both worlds, which makes 800 hits per iteration. A single miss
        // marks the run as failed, as the times would then compare different work.
        if (hits != int64_t(state.iterations()) * int64_t(rays.size()) * 2)
            state.SkipWithError("a touch ray missed its cell");
    }
    // Manual time makes the library use the value given to SetIterationTime instead of timing the
    // whole loop body.
    BENCHMARK(BM_TouchRayOverTheBoard)->UseManualTime()->Unit(benchmark::kMicrosecond);

    void BM_RaycastAllWithoutAllocating(benchmark::State& state)
    {
        EngineBoard engine;
        const std::vector<TouchRay> rays = BoardRays();
        // Warm-up: the shared result vector reaches its largest size.
        for (const TouchRay& ray : rays)
            engine.Manager().RaycastAll(Ray(ray.origin, ray.direction), 1000.0f, 0xFFFFFFFFu);
        // Read after the warm-up, so the vector's growth is not counted. Later passes cast the
        // same rays and need no more room than the vector already has.
        const uint64_t before = PhysicsBenchmark::AllocationCount();
        size_t found = 0;
        for (auto _ : state)
            for (const TouchRay& ray : rays)
                found += engine.Manager().RaycastAll(Ray(ray.origin, ray.direction), 1000.0f, 0xFFFFFFFFu).size();
        benchmark::DoNotOptimize(found);
        // Taken before the counter is stored, because inserting into state.counters can itself
        // allocate.
        const uint64_t allocations = PhysicsBenchmark::AllocationCount() - before;
        state.counters["allocations"] = double(allocations);
        if (allocations != 0)
            state.SkipWithError("RaycastAll allocated after its warm-up");
    }
    BENCHMARK(BM_RaycastAllWithoutAllocating)->Unit(benchmark::kMicrosecond);
} // namespace
