// One image filter that only copies, on a camera drawing a 1024 x 768 picture on the headless OpenGL ES 2.0
// context: the camera's frame with the filter (the scene drawn into a temporary texture of the pool, then copied
// into the camera's target by the filter) against the same camera without it followed by one full-target textured
// quad drawn straight through the device, in the same run. "vs_direct" = filtered frame / plain frame and quad;
// the chain's own work (taking and giving back the temporary, binding it, calling the filter) is what it measures.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/Graphics/RenderBufferManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;

    Shader*& BenchCopyShader()
    {
        static Shader* s_Shader = nullptr;
        return s_Shader;
    }

    void CopyFilter(Object*, RenderTexture* source, RenderTexture* destination)
    {
        ImageFilters::Blit(source, destination);
    }
    int CopyFilterOrder(Object*)
    {
        return 0;
    }

    RenderTexture* NewTarget()
    {
        auto* texture = ObjectTest::Create<RenderTexture>(RenderTexture::kClassID);
        texture->Reset();
        texture->SetWidth(kWidth);
        texture->SetHeight(kHeight);
        texture->SetIsPowerOfTwo(false);
        return texture;
    }

    /// A frame of the world whose only camera draws into a render texture (the manager keeps those apart).
    void Frame(RenderLoopTest::World& world)
    {
        world.Frame();
        world.cameras.Manager().RenderOffscreenCameras();
    }

    void BM_OneCopyFilterAgainstPlainFrameAndQuad(benchmark::State& state)
    {
        GLES20TestSupport::DeviceSetup* setup = GLES20Benchmark::SharedDevice();
        if (setup == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        GfxDeviceGLES20& device = *setup->device;
        {
            RenderLoopTest::World world;
            InitRenderBufferManager();
            std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/BuiltinResources/Shaders/Internal-BlitCopy.shader");
            std::stringstream text;
            text << in.rdbuf();
            BenchCopyShader() = world.shaders.MakeFromText(text.str());
            ImageFilters::SetCopyShaderLookup([](const char*) { return BenchCopyShader(); });

            // A few squares, so the scene is more than a clear.
            Material& material =
                world.MakeMaterial("Shader \"Bench/Plain\" { SubShader { Pass { Color (1,0.5,0.25,1) } } }");
            Mesh* square = world.Square(2.0f);
            for (int i = 0; i < 16; ++i)
                world.AddRenderer(square, Vector3f(-6.0f + 0.8f * static_cast<float>(i), 0.0f, 10.0f), {&material});

            RenderTexture* target = NewTarget();
            RenderTexture* picture = NewTarget();
            const bool created = target->Create() && picture->Create();
            Camera& camera = world.AddCamera();
            camera.SetTargetTexture(target);

            int filteredDraws = 0;
            int plainDraws = 0;
            double filteredSeconds = 0.0;
            double plainSeconds = 0.0;
            if (!created)
                state.SkipWithError("the 1024 x 768 render textures cannot be made");
            else
                for (auto _ : state)
                {
                    camera.GetImageFilters().AddImageFilter({&camera, &CopyFilter, &CopyFilterOrder});
                    device.GetFrameStats().ClearCounters();
                    const Clock::time_point start = Clock::now();
                    Frame(world);
                    gGLES2.Finish();
                    const Clock::time_point middle = Clock::now();
                    filteredDraws = device.GetFrameStats().draws.calls;
                    camera.GetImageFilters().RemoveImageFilter({&camera, &CopyFilter, &CopyFilterOrder});
                    device.GetFrameStats().ClearCounters();
                    const Clock::time_point plainStart = Clock::now();
                    Frame(world);
                    ImageFilters::Blit(picture, target);
                    gGLES2.Finish();
                    const Clock::time_point end = Clock::now();
                    plainDraws = device.GetFrameStats().draws.calls;
                    device.InvalidateState();

                    const double filtered = std::chrono::duration<double>(middle - start).count();
                    filteredSeconds += filtered;
                    plainSeconds += std::chrono::duration<double>(end - plainStart).count();
                    state.SetIterationTime(filtered);
                }
            if (plainSeconds > 0.0)
                state.counters["vs_direct"] = filteredSeconds / plainSeconds;
            state.counters["draws_filtered"] = double(filteredDraws);
            state.counters["draws_plain"] = double(plainDraws);
            state.counters["pool_taken_after"] = double(GetRenderBufferManager().GetTakenCount());

            camera.SetTargetTexture(nullptr);
            DestroyObjectImmediate(target);
            DestroyObjectImmediate(picture);
            ImageFilters::SetCopyShaderLookup(nullptr);
            BenchCopyShader() = nullptr;
        }
        CleanupRenderBufferManager();
    }
    BENCHMARK(BM_OneCopyFilterAgainstPlainFrameAndQuad)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
} // namespace
