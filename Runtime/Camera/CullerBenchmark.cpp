// A camera culling 10^3 and 10^4 mesh renderers spread over a field, a fifth of them in its frustum, as the
// player does once a frame. The baseline, measured in the same iterations, is a plain loop of the same box-frustum
// tests over the renderers' world boxes in an array. Reports the cull's time with "speedup" = baseline time / cull
// time, and the heap allocations of the steady frames (there must be none).

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    class Field
    {
    public:
        explicit Field(int count)
        {
            ObjectTest::StartClassRegistry();
            static const bool s_Tables = []
            {
                MeshFilter::RegisterMessages();
                Renderer::RegisterMessages();
                MeshRenderer::RegisterMessages();
                MessageHandler::BuildTables();
                return true;
            }();
            (void)s_Tables;
            m_Scene = ObjectTest::Create<Fenra::Scene>(Fenra::Scene::kClassID);
            SetGameManager(ManagerSlot::kScene, m_Scene);
            InstallSceneCulling();

            m_Cube = ObjectTest::Create<Mesh>(Mesh::kClassID);
            const Vector3f corners[2] = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
            const uint32_t indices[3] = {0, 1, 0};
            m_Cube->SetVertices(corners, 2);
            m_Cube->SetIndices(indices, 3, 0, false);
            // A square grid on the ground ahead of and behind the camera at the origin (which looks along +z).
            int side = 1;
            while (side * side < count)
                ++side;
            for (int i = 0; i < count; ++i)
            {
                Fenra::GameObject& gameObject = CreateGameObject("Cube", {"Transform", "MeshFilter", "MeshRenderer"});
                m_GameObjects.push_back(&gameObject);
                const float x = static_cast<float>(i % side - side / 2) * 3.0f;
                const float z = static_cast<float>(i / side - side / 2) * 3.0f;
                gameObject.GetComponent<Transform>()->SetPosition(Vector3f(x, -2.0f, z));
                gameObject.GetComponent<MeshFilter>()->SetSharedMesh(m_Cube);
            }
            Renderer::UpdateAllDirtyRenderers();
            for (Fenra::GameObject* gameObject : m_GameObjects)
            {
                AABB box;
                gameObject->GetComponent<MeshRenderer>()->GetWorldAABB(box);
                m_Boxes.push_back(box);
            }

            m_CameraObject = &CreateGameObject("Camera", {"Transform", "Camera"});
            m_Camera = m_CameraObject->GetComponent<Camera>();
            m_Camera->SetFar(1000.0f);
            // No window here: an explicit aspect keeps the frustum that of a landscape screen.
            m_Camera->SetAspect(1.5f);
        }
        ~Field()
        {
            DeleteGameObjectAndComponents(*m_CameraObject);
            for (Fenra::GameObject* gameObject : m_GameObjects)
                DeleteGameObjectAndComponents(*gameObject);
            DestroyObjectImmediate(m_Cube);
            Renderer::ClearUpdateList();
            SetGameManager(ManagerSlot::kScene, nullptr);
            DestroyObjectImmediate(m_Scene);
        }
        Field(const Field&) = delete;
        Field& operator=(const Field&) = delete;

        Camera& GetCamera() { return *m_Camera; }
        const std::vector<AABB>& Boxes() const { return m_Boxes; }

    private:
        Fenra::Scene* m_Scene = nullptr;
        Mesh* m_Cube = nullptr;
        std::vector<Fenra::GameObject*> m_GameObjects;
        Fenra::GameObject* m_CameraObject = nullptr;
        Camera* m_Camera = nullptr;
        std::vector<AABB> m_Boxes;
    };

    size_t PlainLoop(const std::vector<AABB>& boxes, const Plane* planes)
    {
        size_t visible = 0;
        for (const AABB& box : boxes)
            visible += AABBIntersectsFrustum(box, planes) ? 1 : 0;
        return visible;
    }

    void BM_CameraCull(benchmark::State& state)
    {
        Field field(static_cast<int>(state.range(0)));
        Camera& camera = field.GetCamera();
        Plane planes[FrustumPlane::kCount];
        ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);

        // Warm-up: the slots are handed out and the visible list reaches its size.
        camera.Cull();
        // Each iteration runs the plain loop and the cull in turn, so both see the same machine load.
        using Clock = std::chrono::steady_clock;
        size_t plainVisible = 0;
        double plainSeconds = 0.0;
        double cullSeconds = 0.0;
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            plainVisible = PlainLoop(field.Boxes(), planes);
            benchmark::DoNotOptimize(plainVisible);
            const Clock::time_point middle = Clock::now();
            const uint64_t before = PhysicsBenchmark::AllocationCount();
            camera.Cull();
            benchmark::DoNotOptimize(camera.GetVisibleRenderers().data());
            allocations += PhysicsBenchmark::AllocationCount() - before;
            const Clock::time_point end = Clock::now();
            const double cull = std::chrono::duration<double>(end - middle).count();
            plainSeconds += std::chrono::duration<double>(middle - start).count();
            cullSeconds += cull;
            state.SetIterationTime(cull);
        }
        state.counters["visible"] = double(camera.GetVisibleRenderers().size());
        state.counters["allocations"] = double(allocations);
        if (cullSeconds > 0.0)
            state.counters["speedup"] = plainSeconds / cullSeconds;
        if (camera.GetVisibleRenderers().size() != plainVisible)
            state.SkipWithError("the cull and the plain loop disagree on what is visible");
        if (allocations != 0)
            state.SkipWithError("a steady cull allocated");
    }
    BENCHMARK(BM_CameraCull)->Arg(1000)->Arg(10000)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
} // namespace
