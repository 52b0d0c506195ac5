// A projector's pass over 500 mesh renderers, on a real headless OpenGL ES 2.0 context, against the camera's own
// cull of the same renderers in the same iterations. The projector looks along the camera's axis with the camera's
// field of view, so every renderer lies in both frusta and receives the projection. Reports the pass's time (its
// scene walk, its matrices and its draws, flushed) with "ratio" = pass time / cull time.

#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int kReceivers = 500;

    const char* const kProjectedShader =
        "Shader \"Bench/Projected\" { SubShader { Pass { ZWrite Off Color (0.5, 0, 0, 1) } } }";
    const char* const kReceiverShader = "Shader \"Bench/Receiver\" { SubShader { Pass { Color (0.5, 0.5, 0.5, 1) } } }";

    void BM_ProjectorAgainstCameraCull(benchmark::State& state)
    {
        GLES20TestSupport::DeviceSetup* setup = GLES20Benchmark::SharedDevice();
        if (setup == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        GfxDeviceGLES20& device = *setup->device;
        RenderLoopTest::World world;
        Material& receiving = world.MakeMaterial(kReceiverShader);
        Material& projected = world.MakeMaterial(kProjectedShader);
        Camera& camera = world.AddCamera();
        camera.SetEnabled(false);
        world.cameras.Manager().SetCurrentCamera(&camera);

        // A square grid filling the view 20 units ahead.
        int side = 1;
        while (side * side < kReceivers)
            ++side;
        const float spacing = 20.0f / static_cast<float>(side);
        Mesh* square = world.Square(spacing * 0.8f);
        for (int i = 0; i < kReceivers; ++i)
            world.AddRenderer(square,
                              Vector3f(-10.0f + spacing * (static_cast<float>(i % side) + 0.5f),
                                       -10.0f + spacing * (static_cast<float>(i / side) + 0.5f), 20.0f),
                              {&receiving});

        // At the camera's place, along its axis, with its field of view and aspect.
        Fenra::GameObject& owner = world.renderers.AddGameObject({"Transform", "Projector"});
        Projector& projector = *owner.GetComponent<Projector>();
        projector.SetMaterial(&projected);
        projector.SetFieldOfView(camera.GetFov());
        projector.SetAspectRatio(1.0f);

        // Warm-up: slots, lists and the pass reach their state.
        camera.CustomCull(camera.GetPosition(), nullptr, false, true);
        const size_t culled = camera.GetVisibleRenderers().size();
        device.GetFrameStats().ClearCounters();
        projector.RenderRenderable();
        const int draws = device.GetFrameStats().draws.calls;
        const int receivers = projector.GetLastReceiverCount();

        double passSeconds = 0.0;
        double cullSeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            camera.CustomCull(camera.GetPosition(), nullptr, false, true);
            benchmark::DoNotOptimize(camera.GetVisibleRenderers().data());
            const Clock::time_point middle = Clock::now();
            projector.RenderRenderable();
            gGLES2.Flush();
            const Clock::time_point end = Clock::now();

            const double pass = std::chrono::duration<double>(end - middle).count();
            cullSeconds += std::chrono::duration<double>(middle - start).count();
            passSeconds += pass;
            state.SetIterationTime(pass);
        }
        state.counters["receivers"] = double(receivers);
        state.counters["culled"] = double(culled);
        state.counters["draws"] = double(draws);
        if (cullSeconds > 0.0)
            state.counters["ratio"] = passSeconds / cullSeconds;
        if (receivers != kReceivers || culled != static_cast<size_t>(kReceivers) || draws < kReceivers)
            state.SkipWithError(("every renderer should be culled in and projected onto: " + std::to_string(culled) +
                                 " culled, " + std::to_string(receivers) + " received, " + std::to_string(draws) +
                                 " draws")
                                    .c_str());
    }
    BENCHMARK(BM_ProjectorAgainstCameraCull)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
} // namespace
