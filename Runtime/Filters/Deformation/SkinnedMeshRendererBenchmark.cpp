// The per-frame skinning pass over 64 visible renderers of 4,000 vertices (position, normal, uv; four bones), into
// buffers kept in memory. Every iteration times the pass on the calling thread alone, a memcpy of the same source
// to destination bytes, and the pass through the job scheduler's workers; the reported time is the workers' pass,
// with "of_memcpy" = memcpy time / one-thread time (the vector routines keep it above 0.25) and "workers_speedup" =
// one-thread time / workers' time.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Deformation/SkinningTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int kSkinBenchRenderers = 64;
    // 4,000 is not a multiple of three: the index loop below ends with i = 3996, which gives 1,333
    // triangles and leaves vertex 3999 in none of them.
    constexpr int kSkinBenchVertices = 4000;
    constexpr int kSkinBenchBones = 4;

    double SkinBenchSeconds(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    /// The renderers, their bones and the one mesh they share; destroyed with the scene.
    class SkinBenchScene
    {
    public:
        SkinBenchScene()
        {
            ObjectTest::StartClassRegistry();
            // The initializer runs once per process, so a second scene, as when the benchmark
            // function is called again with another iteration count, does not register the
            // handlers twice. The tables must exist before kBecameVisible is sent below.
            static const bool s_Tables = []
            {
                Renderer::RegisterMessages();
                SkinnedMeshRenderer::RegisterMessages();
                MessageHandler::BuildTables();
                return true;
            }();
            (void)s_Tables;

            // The fixed seed gives every scene the same vertices and bone choices, so separate
            // runs time the same work.
            std::mt19937 generator(11);
            std::uniform_real_distribution<float> value(-1.0f, 1.0f);
            std::uniform_int_distribution<int32_t> bone(0, kSkinBenchBones - 1);
            std::vector<Vector3f> positions(kSkinBenchVertices);
            std::vector<Vector3f> normals(kSkinBenchVertices);
            std::vector<Vector2f> uv(kSkinBenchVertices);
            std::vector<BoneInfluence> weights(kSkinBenchVertices);
            for (int v = 0; v < kSkinBenchVertices; ++v)
            {
                positions[v] = Vector3f(value(generator), value(generator), value(generator));
                normals[v] = Vector3f(0.0f, 0.0f, 1.0f);
                uv[v] = Vector2f(value(generator), value(generator));
                for (int k = 0; k < 4; ++k)
                {
                    // Four weights of 0.25 sum to 1. The indices are drawn independently, so a
                    // vertex may name the same bone twice.
                    weights[v].weight[k] = 0.25f;
                    weights[v].boneIndex[k] = bone(generator);
                }
            }
            m_Mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
            m_Mesh->SetVertices(positions.data(), kSkinBenchVertices);
            m_Mesh->SetNormals(normals.data(), kSkinBenchVertices);
            m_Mesh->SetUV(uv.data(), kSkinBenchVertices);
            m_Mesh->SetBoneWeights(weights.data(), kSkinBenchVertices);
            std::vector<Matrix4x4f> poses(kSkinBenchBones);
            // The pose count has to equal the bone count, or the renderer skins nothing.
            m_Mesh->SetBindPoses(poses.data(), kSkinBenchBones);
            std::vector<uint32_t> indices;
            for (uint32_t i = 0; i + 2 < kSkinBenchVertices; i += 3)
                indices.insert(indices.end(), {i, i + 1, i + 2});
            m_Mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, false);

            std::vector<PPtr<Transform>> bones;
            for (int b = 0; b < kSkinBenchBones; ++b)
            {
                Fenra::GameObject& boneObject = CreateGameObject("Bone", {"Transform"});
                m_Objects.push_back(&boneObject);
                boneObject.GetComponent<Transform>()->SetPosition(Vector3f(static_cast<float>(b), 0.5f, 0.0f));
                bones.push_back(boneObject.GetComponent<Transform>());
            }
            for (int r = 0; r < kSkinBenchRenderers; ++r)
            {
                Fenra::GameObject& object = CreateGameObject("Skinned", {"Transform", "SkinnedMeshRenderer"});
                m_Objects.push_back(&object);
                SkinnedMeshRenderer* renderer = object.GetComponent<SkinnedMeshRenderer>();
                auto* buffer = new SkinningTestSupport::SkinTestVBO();
                // The renderer owns the buffer from here on; m_Buffers keeps plain pointers and
                // deletes nothing.
                renderer->SetVBO(buffer);
                renderer->SetBones(bones);
                renderer->SetQuality(4);
                renderer->SetMesh(m_Mesh);
                // Setting the mesh brings just positions and uv into the buffer, for the bounds.
                // This call adds the normals, so the buffer has its three-channel layout before
                // its size is read below and before timing starts.
                renderer->SkinImmediately(ChannelMask::Vertex | ChannelMask::Normal | ChannelMask::TexCoord0);
                // Visibility is what keeps the renderer in the skinning list: its bounds are
                // already clean and it is not updated offscreen.
                renderer->SendMessage(kBecameVisible);
                m_Buffers.push_back(buffer);
            }
            // The renderers share one mesh and one channel set, so the first buffer's size times
            // 64 is the number of bytes a whole pass writes.
            m_CopySource.resize(m_Buffers[0]->vertices.size() * kSkinBenchRenderers);
            m_CopyTarget.resize(m_CopySource.size());
        }
        ~SkinBenchScene()
        {
            // Reverse order destroys the renderers before the bones they refer to. The shared mesh
            // goes last, when no renderer is left to use it.
            for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
                DestroyGameObjectHierarchy(**it);
            Object::DeleteWithAllocator(m_Mesh);
        }
        // A copy would hold the same raw pointers and destroy the objects a second time.
        SkinBenchScene(const SkinBenchScene&) = delete;
        SkinBenchScene& operator=(const SkinBenchScene&) = delete;

        void Copy() { std::memcpy(m_CopyTarget.data(), m_CopySource.data(), m_CopySource.size()); }
        bool AllSkinned() const { return GetSkinnedMeshListSize() == kSkinBenchRenderers; }
        const std::vector<uint8_t>& Target() const { return m_CopyTarget; }

    private:
        Mesh* m_Mesh = nullptr;
        std::vector<Fenra::GameObject*> m_Objects;
        std::vector<SkinningTestSupport::SkinTestVBO*> m_Buffers;
        std::vector<uint8_t> m_CopySource;
        std::vector<uint8_t> m_CopyTarget;
    };

    void BM_UpdateAllSkinnedMeshes(benchmark::State& state)
    {
        SkinBenchScene scene;
        // With fewer than 64 renderers listed, the pass would do less work than the item count and
        // the memcpy size assume.
        if (!scene.AllSkinned())
        {
            state.SkipWithError("the renderers did not all enter the skinning list");
            return;
        }
        // Built outside the loop, so starting the threads is not timed; declared after the scene,
        // so it is destroyed before it.
        JobScheduler workers(static_cast<int32_t>(state.range(0)));
        double singleSeconds = 0.0;
        double copySeconds = 0.0;
        double workerSeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            UpdateAllSkinnedMeshes(nullptr);
            const Clock::time_point afterSingle = Clock::now();
            scene.Copy();
            // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be
            // optimised away.
            benchmark::ClobberMemory();
            const Clock::time_point afterCopy = Clock::now();
            UpdateAllSkinnedMeshes(&workers);
            const Clock::time_point end = Clock::now();

            singleSeconds += SkinBenchSeconds(start, afterSingle);
            copySeconds += SkinBenchSeconds(afterSingle, afterCopy);
            const double workerTime = SkinBenchSeconds(afterCopy, end);
            workerSeconds += workerTime;
            state.SetIterationTime(workerTime);
        }
        benchmark::DoNotOptimize(scene.Target().data());
        state.SetItemsProcessed(state.iterations() * kSkinBenchRenderers * kSkinBenchVertices);
        if (singleSeconds > 0.0 && workerSeconds > 0.0)
        {
            // Both ratios use sums over the whole run. With 1.0 s on one thread, 0.3 s of memcpy
            // and 0.4 s on the workers, of_memcpy is 0.3 and workers_speedup is 2.5.
            state.counters["of_memcpy"] = copySeconds / singleSeconds;
            state.counters["workers_speedup"] = singleSeconds / workerSeconds;
        }
    }
    // Arg(3) is the worker count read through state.range(0). UseManualTime makes the library
    // report the value given to SetIterationTime and count the 0.2 s minimum in it, so the run
    // itself lasts longer than that.
    BENCHMARK(BM_UpdateAllSkinnedMeshes)->Arg(3)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
} // namespace
