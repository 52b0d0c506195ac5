// Immediate-mode quads as scripts send them through GL: 10,000 vertices of position and colour between
// ImmediateBegin and ImmediateEnd on a real headless OpenGL ES 2.0 device, drawn with a vertex-colour program of the
// test support. The baseline, measured in the same run, is a memcpy of as many 92-byte vertex records. Reports the
// batch's time with "vs_memcpy" = batch time / copy time.

#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int kVertices = 10000;

    void BM_ImmediateQuadsAgainstMemcpy(benchmark::State& state)
    {
        GLES20TestSupport::DeviceSetup* setup = GLES20Benchmark::SharedDevice();
        if (setup == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        GfxDeviceGLES20& device = *setup->device;
        GLES20TestSupport::ColorProgramProvider provider(GLES20TestSupport::ColorProgramProvider::Output::VertexColor);
        if (!provider.IsValid())
        {
            state.SkipWithError("The vertex-colour program does not build");
            return;
        }
        device.SetDrawProgramProvider(&provider);
        std::vector<ImmediateVertex> source(kVertices);
        std::vector<ImmediateVertex> target(kVertices);

        const auto batch = [&device]
        {
            device.ImmediateBegin(GfxPrimitiveType::Quads);
            for (int i = 0; i < kVertices; ++i)
            {
                // Small quads along a diagonal of clip space, each corner a colour of its own.
                const float x = -1.0f + 2.0f * static_cast<float>(i / 4) / (kVertices / 4);
                const float dx = (i & 1) != 0 ? 0.01f : 0.0f;
                const float dy = (i & 2) != 0 ? 0.01f : 0.0f;
                device.ImmediateColor(1.0f, dx * 100.0f, dy * 100.0f, 1.0f);
                device.ImmediateVertex(x + ((i & 3) == 2 ? 0.0f : dx), x + dy, 0.0f);
            }
            device.ImmediateEnd();
        };
        batch();

        double batchSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            batch();
            gGLES2.Flush();
            const Clock::time_point middle = Clock::now();
            std::memcpy(target.data(), source.data(), sizeof(ImmediateVertex) * kVertices);
            benchmark::DoNotOptimize(target.data());
            const Clock::time_point end = Clock::now();
            const double seconds = std::chrono::duration<double>(middle - start).count();
            batchSeconds += seconds;
            copySeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(seconds);
        }
        device.SetDrawProgramProvider(nullptr);
        state.counters["vertices"] = double(kVertices);
        if (copySeconds > 0.0)
            state.counters["vs_memcpy"] = batchSeconds / copySeconds;
    }
    BENCHMARK(BM_ImmediateQuadsAgainstMemcpy)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
} // namespace
