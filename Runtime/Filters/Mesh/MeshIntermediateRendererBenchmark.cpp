// One-frame renderers against mesh renderers, on a real headless OpenGL ES 2.0 context: a camera's frame of 1,000
// squares queued as one-frame renderers (made from the pool, culled, drawn, given back), against the same camera's
// frame of 1,000 mesh renderers of the same mesh and material. Reports the queued frame's time with "vs_renderers"
// = queued time / renderer time (the aim is at most 1.5), the draws of each frame and the heap allocations of the
// steady queued frames.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int kObjects = 1000;
    constexpr uint32_t kRendererLayer = 0;
    constexpr uint32_t kQueuedLayer = 2;

    const char* const kFlatShader = "Shader \"Bench/Flat\" {\n"
                                    " Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n"
                                    " SubShader { Pass { SetTexture [_MainTex] { constantColor [_Color] "
                                    "combine constant } } }\n"
                                    "}\n";

    /// One render of the camera as a script's Camera.Render does it: a forced cull, then the render.
    void RenderCamera(Camera& camera)
    {
        camera.CustomCull(camera.GetPosition(), nullptr, true, true);
        camera.Render(CameraRenderFlags::kRenderDisabled | CameraRenderFlags::kSetupTarget);
    }

    void BM_QueuedMeshesAgainstMeshRenderers(benchmark::State& state)
    {
        GLES20TestSupport::DeviceSetup* setup = GLES20Benchmark::SharedDevice();
        if (setup == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        GfxDeviceGLES20& device = *setup->device;
        RenderLoopTest::World world;
        Material& material = world.MakeMaterial(kFlatShader, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        // Two cameras that are not in the frame's lists: one sees the renderers' layer, the other the queued one.
        Camera& renderersCamera = world.AddCamera();
        renderersCamera.SetCullingMask(1u << kRendererLayer);
        renderersCamera.SetEnabled(false);
        Camera& queuedCamera = world.AddCamera();
        queuedCamera.SetCullingMask(1u << kQueuedLayer);
        queuedCamera.SetEnabled(false);

        // A square grid filling the view 20 units ahead: every object is visible.
        int side = 1;
        while (side * side < kObjects)
            ++side;
        const float spacing = 20.0f / static_cast<float>(side);
        Mesh* square = world.Square(spacing * 0.8f);
        std::vector<Matrix4x4f> placements;
        for (int i = 0; i < kObjects; ++i)
        {
            const Vector3f position(-10.0f + spacing * (static_cast<float>(i % side) + 0.5f),
                                    -10.0f + spacing * (static_cast<float>(i / side) + 0.5f), 20.0f);
            world.AddRenderer(square, position, {&material});
            Matrix4x4f matrix;
            matrix.SetTR(position, Quaternionf());
            placements.push_back(matrix);
        }

        const auto queuedFrame = [&]
        {
            for (const Matrix4x4f& matrix : placements)
                AddIntermediateRenderer(MeshIntermediateRenderer::Create(matrix, square, &material,
                                                                         static_cast<int>(kQueuedLayer), true, true, 0),
                                        nullptr);
            RenderCamera(queuedCamera);
            ClearIntermediateRenderersAtFrameEnd();
        };

        // Warm-up frames of each: slots, lists and the pool's blocks reach their size.
        device.GetFrameStats().ClearCounters();
        RenderCamera(renderersCamera);
        const int rendererDraws = device.GetFrameStats().draws.calls;
        device.GetFrameStats().ClearCounters();
        queuedFrame();
        const int queuedDraws = device.GetFrameStats().draws.calls;

        double queuedSeconds = 0.0;
        double rendererSeconds = 0.0;
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            const uint64_t before = PhysicsBenchmark::AllocationCount();
            const Clock::time_point start = Clock::now();
            queuedFrame();
            gGLES2.Flush();
            const Clock::time_point middle = Clock::now();
            allocations += PhysicsBenchmark::AllocationCount() - before;
            RenderCamera(renderersCamera);
            gGLES2.Flush();
            const Clock::time_point end = Clock::now();

            const double frame = std::chrono::duration<double>(middle - start).count();
            queuedSeconds += frame;
            rendererSeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(frame);
        }
        state.counters["draws_queued"] = double(queuedDraws);
        state.counters["draws_renderers"] = double(rendererDraws);
        state.counters["allocations"] = double(allocations);
        if (rendererSeconds > 0.0)
            state.counters["vs_renderers"] = queuedSeconds / rendererSeconds;
        // The mesh renderers may be batched into fewer draws; the one-frame renderers are drawn one by one.
        if (queuedDraws < kObjects || rendererDraws == 0)
            state.SkipWithError(("a frame did not draw its objects: " + std::to_string(queuedDraws) + " and " +
                                 std::to_string(rendererDraws))
                                    .c_str());
    }
    BENCHMARK(BM_QueuedMeshesAgainstMeshRenderers)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace
