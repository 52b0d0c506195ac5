// Dynamic batching on a real headless OpenGL ES 2.0 context. 1,000 small mesh renderers are drawn as one frame's
// run both batched and unbatched in each iteration; the batched time is reported, with "speedup" = unbatched time
// / batched time, the draw calls of each frame and the heap allocations of the steady batched frames. The batch
// builder's own cost is measured as vertices per second against a memcpy of the same bytes.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/RenderLoops/BatchRendering.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int kRenderers = 1000;
    // A small mesh: a quad and degenerate triangles, 24 vertices of position and colour.
    constexpr int kSmallMeshVertices = 24;

    void StartRendererClasses()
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
    }

    ChannelAssigns Channels(std::initializer_list<ShaderChannel> sources)
    {
        ChannelAssigns channels;
        for (ShaderChannel source : sources)
            channels.Bind(source, GetDefaultTargetForChannel(source));
        return channels;
    }

    /// A quad of side `size` about the origin followed by degenerate triangles, position and colour.
    Mesh* NewSmallMesh(int vertexCount, float size)
    {
        Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
        const float half = size * 0.5f;
        std::vector<Vector3f> positions(static_cast<size_t>(vertexCount), Vector3f(-half, -half, 0));
        positions[1] = Vector3f(half, -half, 0);
        positions[2] = Vector3f(-half, half, 0);
        positions[3] = Vector3f(half, half, 0);
        std::vector<ColorRGBA32> colors(positions.size(), ColorRGBA32(255, 128, 64, 255));
        mesh->SetVertices(positions.data(), vertexCount);
        mesh->SetColors32(colors.data(), vertexCount);
        std::vector<uint32_t> indices = {0, 1, 2, 2, 1, 3};
        for (uint32_t i = 4; i + 2 < static_cast<uint32_t>(vertexCount); i += 3)
            indices.insert(indices.end(), {i, i + 1, i + 2});
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, false);
        return mesh;
    }

    /// A scene of mesh renderers on a grid covering clip space, all showing one small mesh, as the render loop
    /// hands them to the batcher: one entry each, same transform type.
    class SmallRenderers
    {
    public:
        explicit SmallRenderers(int count)
        {
            StartRendererClasses();
            m_Scene = ObjectTest::Create<Fenra::Scene>(Fenra::Scene::kClassID);
            SetGameManager(ManagerSlot::kScene, m_Scene);
            m_Settings = ObjectTest::Create<BuildSettings>(BuildSettings::kClassID);
            SetGameManager(ManagerSlot::kBuildSettings, m_Settings);

            int side = 1;
            while (side * side < count)
                ++side;
            const float cell = 2.0f / static_cast<float>(side);
            m_Mesh = NewSmallMesh(kSmallMeshVertices, cell * 0.8f);
            for (int i = 0; i < count; ++i)
            {
                Fenra::GameObject& gameObject = CreateGameObject("Small", {"Transform", "MeshFilter", "MeshRenderer"});
                m_GameObjects.push_back(&gameObject);
                gameObject.GetComponent<MeshFilter>()->SetSharedMesh(m_Mesh);
                Matrix4x4f matrix;
                matrix.SetTranslate(Vector3f(-1.0f + cell * (static_cast<float>(i % side) + 0.5f),
                                             -1.0f + cell * (static_cast<float>(i / side) + 0.5f), 0.0f));
                m_Entries.push_back(
                    MakeMeshBatchEntry(*gameObject.GetComponent<MeshRenderer>(), 0, matrix, TransformType::kNoScale));
            }
            Renderer::UpdateAllDirtyRenderers();
        }
        ~SmallRenderers()
        {
            for (Fenra::GameObject* gameObject : m_GameObjects)
                DeleteGameObjectAndComponents(*gameObject);
            DestroyObjectImmediate(m_Mesh);
            Renderer::ClearUpdateList();
            SetGameManager(ManagerSlot::kBuildSettings, nullptr);
            DestroyObjectImmediate(m_Settings);
            SetGameManager(ManagerSlot::kScene, nullptr);
            DestroyObjectImmediate(m_Scene);
        }
        SmallRenderers(const SmallRenderers&) = delete;
        SmallRenderers& operator=(const SmallRenderers&) = delete;

        const std::vector<BatchEntry>& Entries() const { return m_Entries; }
        void SetBatching(bool enabled) { m_Settings->SetEnableDynamicBatching(enabled); }

    private:
        Fenra::Scene* m_Scene = nullptr;
        BuildSettings* m_Settings = nullptr;
        Mesh* m_Mesh = nullptr;
        std::vector<Fenra::GameObject*> m_GameObjects;
        std::vector<BatchEntry> m_Entries;
    };

    /// Draws the entries as one frame and waits for the driver to take every command; returns the frame's CPU
    /// time and its draw calls.
    double DrawFrame(GfxDeviceGLES20& device, const SmallRenderers& scene, const ChannelAssigns& channels,
                     int& drawCalls)
    {
        device.GetFrameStats().ClearCounters();
        const Clock::time_point start = Clock::now();
        MeshRenderer::RenderMultiple(scene.Entries().data(), scene.Entries().size(), channels);
        gGLES2.Flush();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        drawCalls = device.GetFrameStats().draws.calls;
        return seconds;
    }

    void BM_SmallRenderersBatchedAgainstUnbatched(benchmark::State& state)
    {
        GLES20TestSupport::DeviceSetup* setup = GLES20Benchmark::SharedDevice();
        if (setup == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        GfxDeviceGLES20& device = *setup->device;
        GLES20TestSupport::ColorProgramProvider program;
        if (!program.IsValid())
        {
            state.SkipWithError("The vertex-colour program does not build");
            return;
        }
        // The device's own provider (for shader programs) comes back afterwards.
        GLES20DrawProgramProvider* const ownProvider = device.GetDrawProgramProvider();
        device.SetDrawProgramProvider(&program);
        device.SetViewport(0, 0, GLES20TestSupport::kSize, GLES20TestSupport::kSize);
        {
            SmallRenderers scene(static_cast<int>(state.range(0)));
            const ChannelAssigns channels = Channels({ShaderChannel::Vertex, ShaderChannel::Color});

            // Warm-up: the dynamic buffer and the driver's storage reach their size.
            int batchedDraws = 0;
            int unbatchedDraws = 0;
            scene.SetBatching(true);
            DrawFrame(device, scene, channels, batchedDraws);
            scene.SetBatching(false);
            DrawFrame(device, scene, channels, unbatchedDraws);

            double batchedSeconds = 0.0;
            double unbatchedSeconds = 0.0;
            uint64_t allocations = 0;
            for (auto _ : state)
            {
                scene.SetBatching(false);
                unbatchedSeconds += DrawFrame(device, scene, channels, unbatchedDraws);
                scene.SetBatching(true);
                const uint64_t before = PhysicsBenchmark::AllocationCount();
                const double batched = DrawFrame(device, scene, channels, batchedDraws);
                allocations += PhysicsBenchmark::AllocationCount() - before;
                batchedSeconds += batched;
                state.SetIterationTime(batched);
            }
            state.counters["draws_batched"] = double(batchedDraws);
            state.counters["draws_unbatched"] = double(unbatchedDraws);
            state.counters["allocations"] = double(allocations);
            if (batchedSeconds > 0.0)
                state.counters["speedup"] = unbatchedSeconds / batchedSeconds;
            if (unbatchedDraws != static_cast<int>(scene.Entries().size()))
                state.SkipWithError("an unbatched frame did not draw every renderer alone");
            else if (batchedDraws * 10 > unbatchedDraws)
                state.SkipWithError("the batched frame did not merge the small meshes");
        }
        device.SetDrawProgramProvider(ownProvider);
    }
    BENCHMARK(BM_SmallRenderersBatchedAgainstUnbatched)
        ->Arg(kRenderers)
        ->UseManualTime()
        ->MinTime(0.2)
        ->Unit(benchmark::kMicrosecond);

    /// The batch builder transforming a 300-vertex mesh of position, colour and uv into a chunk, against copying
    /// the same number of bytes. Reports vertices per second and "speedup" = memcpy time / append time (below 1:
    /// the append does a matrix multiply per position and rebases every index).
    void BM_AppendMeshToBatchAgainstMemcpy(benchmark::State& state)
    {
        StartRendererClasses();
        constexpr int kVertices = 300;
        constexpr int kAppendsPerChunk = 200;
        Mesh* mesh = NewSmallMesh(kVertices, 1.0f);
        std::vector<Vector2f> uv(kVertices);
        mesh->SetUV(uv.data(), kVertices);
        const ChannelAssigns channels =
            Channels({ShaderChannel::Vertex, ShaderChannel::Color, ShaderChannel::TexCoord0});
        const int stride = static_cast<int>(sizeof(Vector3f) + sizeof(ColorRGBA32) + sizeof(Vector2f));
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        const size_t chunkBytes = size_t(kVertices) * size_t(stride) * kAppendsPerChunk;
        std::vector<uint8_t> vertices(chunkBytes);
        std::vector<uint16_t> indices((subMesh.indexCount + 3) * kAppendsPerChunk);
        // The bytes the append writes: the sub-mesh's vertices at the destination stride.
        std::vector<uint8_t> source(size_t(subMesh.vertexCount) * size_t(stride), 1);
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(1, 2, 3));

        double appendSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            uint8_t* vertexOut = vertices.data();
            uint16_t* indexOut = indices.data();
            int verticesWritten = 0;
            int indicesWritten = 0;
            for (int i = 0; i < kAppendsPerChunk; ++i)
                AppendMeshToBatch(vertexOut, indexOut, verticesWritten, indicesWritten, matrix, *mesh, subMesh,
                                  channels, stride);
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
            const Clock::time_point middle = Clock::now();
            for (int i = 0; i < kAppendsPerChunk; ++i)
                std::memcpy(vertices.data() + size_t(i) * source.size(), source.data(), source.size());
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
            const Clock::time_point end = Clock::now();

            const double append = std::chrono::duration<double>(middle - start).count();
            appendSeconds += append;
            copySeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(append);
            if (verticesWritten != static_cast<int>(subMesh.vertexCount) * kAppendsPerChunk)
            {
                state.SkipWithError("the batch builder wrote another vertex count");
                break;
            }
        }
        state.SetItemsProcessed(state.iterations() * int64_t(subMesh.vertexCount) * kAppendsPerChunk);
        if (appendSeconds > 0.0)
            state.counters["speedup"] = copySeconds / appendSeconds;
        DestroyObjectImmediate(mesh);
    }
    BENCHMARK(BM_AppendMeshToBatchAgainstMemcpy)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
} // namespace
