// Moving the root of a 1000-transform hierarchy and then asking every transform for its local-to-world matrix,
// as renderers do once a frame. The cached path fills each matrix once from its parent's; the baseline, measured
// in the same run, recomputes every matrix by multiplying the local matrices up the chain. Reports the cached
// path's time with "speedup" = baseline time / cached time.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/MatrixRoutines.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    constexpr int kNodeCount = 1000;
    // Four children per node: about five levels below the root, as in a detailed model.
    constexpr int kBranching = 4;

    class Hierarchy
    {
    public:
        Hierarchy()
        {
            ObjectTest::StartClassRegistry();
            for (int i = 0; i < kNodeCount; ++i)
            {
                Fenra::GameObject& gameObject = CreateGameObject("node", {"Transform"});
                m_GameObjects.push_back(&gameObject);
                Transform* transform = gameObject.GetComponent<Transform>();
                Transform* parent = i == 0 ? nullptr : m_Transforms[static_cast<size_t>((i - 1) / kBranching)];
                transform->SetParent(parent, false);
                transform->SetLocalTRS(Vector3f(0.5f, 0.1f * (i % 7), -0.25f),
                                       AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.01f * i),
                                       i % 5 == 0 ? Vector3f(1.1f, 1.1f, 1.1f) : Vector3f(1, 1, 1));
                m_Transforms.push_back(transform);
            }
        }
        ~Hierarchy()
        {
            for (Fenra::GameObject* gameObject : m_GameObjects)
                DeleteGameObjectAndComponents(*gameObject);
        }
        Hierarchy(const Hierarchy&) = delete;
        Hierarchy& operator=(const Hierarchy&) = delete;

        Transform& Root() { return *m_Transforms[0]; }
        const std::vector<Transform*>& Transforms() const { return m_Transforms; }

    private:
        std::vector<Fenra::GameObject*> m_GameObjects;
        std::vector<Transform*> m_Transforms;
    };

    // The world matrix without any cache: the local matrices multiplied up the chain.
    void RecomputeWorldMatrix(const Transform& transform, Matrix4x4f& world)
    {
        transform.CalculateLocalMatrix(world);
        Matrix4x4f local;
        for (const Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
        {
            parent->CalculateLocalMatrix(local);
            MultiplyMatrices4x4_NEON(local.GetPtr(), world.GetPtr(), world.GetPtr());
        }
    }

    using Clock = std::chrono::steady_clock;

    void BM_MoveRootAndQueryEveryWorldMatrix(benchmark::State& state)
    {
        Hierarchy hierarchy;
        Matrix4x4f world;
        float sink = 0.0f;
        double baselineSeconds = 0.0;
        double cachedSeconds = 0.0;
        float step = 0.0f;
        for (auto _ : state)
        {
            step += 0.001f;
            const Clock::time_point start = Clock::now();
            hierarchy.Root().SetLocalPosition(Vector3f(step, 0, 0));
            for (const Transform* transform : hierarchy.Transforms())
            {
                RecomputeWorldMatrix(*transform, world);
                sink += world[12];
            }
            const Clock::time_point middle = Clock::now();
            hierarchy.Root().SetLocalPosition(Vector3f(step, 1, 0));
            for (const Transform* transform : hierarchy.Transforms())
            {
                transform->GetLocalToWorldMatrixCached(world);
                sink += world[12];
            }
            const Clock::time_point end = Clock::now();

            const double cachedTime = std::chrono::duration<double>(end - middle).count();
            baselineSeconds += std::chrono::duration<double>(middle - start).count();
            cachedSeconds += cachedTime;
            state.SetIterationTime(cachedTime);
        }
        benchmark::DoNotOptimize(sink);
        state.SetItemsProcessed(state.iterations() * kNodeCount);
        if (cachedSeconds > 0.0)
            state.counters["speedup"] = baselineSeconds / cachedSeconds;
    }
    BENCHMARK(BM_MoveRootAndQueryEveryWorldMatrix)->UseManualTime();
} // namespace
