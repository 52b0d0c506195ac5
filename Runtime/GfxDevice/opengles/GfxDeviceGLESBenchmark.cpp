// The OpenGL ES 1.1 device's overhead on a real headless context: 1000 draws of one sub-mesh through the device
// with its state cached, against the same 1000 glDrawElements issued straight on the context in the same run
// ("overhead" = device time / raw time); and the ARGB 4-4-4-4 rotation of an upload against a plain copy of the
// same bytes ("ratio" = rotation time / copy time).

#include "Runtime/GfxDevice/opengles/GLES11TestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESTextureLevels.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    using GLES11BenchClock = std::chrono::steady_clock;
    constexpr int kGLES11Draws = 1000;

    void BM_GLES11CachedDrawsAgainstRawDrawElements(benchmark::State& state)
    {
        // The process has one graphics device: the ES 2.0 benchmarks' gives way to this one for the benchmark.
        GLES20Benchmark::ReleaseSharedDevice();
        auto setup = std::make_unique<GLES11TestSupport::DeviceSetup>();
        if (!setup->Create())
        {
            state.SkipWithError("No OpenGL ES 1.1 context can be created on this machine");
            return;
        }
        GfxDeviceGLES& device = *setup->device;
        const float positions[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        VertexBufferData vertices;
        vertices.channels[static_cast<int>(ShaderChannel::Vertex)] = positions;
        vertices.vertexCount = 4;
        GLESVBO buffer;
        buffer.UpdateVertexData(vertices);
        buffer.UpdateIndexData({indices, 2, 6});
        ChannelAssigns wiring;
        wiring.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
        device.SetViewport(0, 0, 1, 1);

        double rawSeconds = 0.0;
        double deviceSeconds = 0.0;
        for (auto _ : state)
        {
            const GLES11BenchClock::time_point start = GLES11BenchClock::now();
            for (int draw = 0; draw < kGLES11Draws; ++draw)
                buffer.DrawVBO(wiring, 0, 6, false, 2, 0, 4, 0);
            gGLES1.Finish();
            const GLES11BenchClock::time_point middle = GLES11BenchClock::now();
            // The arrays are still pointed and on: the same draws straight on the context.
            for (int draw = 0; draw < kGLES11Draws; ++draw)
                gGLES1.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
            gGLES1.Finish();
            const GLES11BenchClock::time_point end = GLES11BenchClock::now();
            const double deviceTime = std::chrono::duration<double>(middle - start).count();
            deviceSeconds += deviceTime;
            rawSeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(deviceTime);
        }
        state.SetItemsProcessed(state.iterations() * kGLES11Draws);
        if (rawSeconds > 0.0)
            state.counters["overhead"] = deviceSeconds / rawSeconds;
    }
    BENCHMARK(BM_GLES11CachedDrawsAgainstRawDrawElements)->UseManualTime();

    void BM_GLES11ARGB4444RotationAgainstCopy(benchmark::State& state)
    {
        constexpr int kSide = 512;
        std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 2, 0x5A);
        std::vector<uint8_t> copy(pixels.size());
        GLESTextureLevelPreparer preparer(TexFormat::ARGB16);
        double rotationSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            const GLES11BenchClock::time_point start = GLES11BenchClock::now();
            const uint8_t* rotated = nullptr;
            size_t bytes = 0;
            preparer.Prepare(pixels.data(), kSide, kSide, rotated, bytes);
            benchmark::DoNotOptimize(rotated);
            const GLES11BenchClock::time_point middle = GLES11BenchClock::now();
            std::memcpy(copy.data(), pixels.data(), pixels.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            const GLES11BenchClock::time_point end = GLES11BenchClock::now();
            const double rotationTime = std::chrono::duration<double>(middle - start).count();
            rotationSeconds += rotationTime;
            copySeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(rotationTime);
        }
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
        if (copySeconds > 0.0)
            state.counters["ratio"] = rotationSeconds / copySeconds;
    }
    BENCHMARK(BM_GLES11ARGB4444RotationAgainstCopy)->UseManualTime();
} // namespace
