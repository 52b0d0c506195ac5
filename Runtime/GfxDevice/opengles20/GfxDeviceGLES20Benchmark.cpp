// State changes through the device with its shadow against the same changes sent to the API every time (the
// shadow bypassed), on a real headless OpenGL ES 2.0 context. Each iteration replays one frame's worth of pass
// setups both ways and reports the shadowed time, with "speedup" = raw time / shadowed time from the same run.

#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    using Clock = std::chrono::steady_clock;

    // Draws sorted by material, as the render loops hand them over: runs of the same pass state.
    constexpr int kDraws = 256;
    // Eight draws share one material, so 256 draws form 32 runs and state changes only where a run
    // begins. Longer runs leave more repeated calls for the shadow to skip.
    constexpr int kRunLength = 8;
    // Blend, depth, raster and stencil state plus two texture units per draw.
    constexpr int kChangesPerDraw = 6;

    struct PassStates
    {
        const DeviceBlendState* blend;
        const DeviceDepthState* depth;
        const DeviceRasterState* raster;
        const DeviceStencilState* stencil;
        // Plain texture ids for units 0 and 1; nothing is uploaded to them here, as only the cost
        // of binding matters.
        TextureID textures[2];
    };

    std::vector<PassStates> MakePasses(GfxDevice& device)
    {
        GfxBlendState opaque;
        const GfxBlendState transparent = GLES20TestSupport::Blend(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha);
        const GfxBlendState additive = GLES20TestSupport::Blend(BlendMode::One, BlendMode::One);
        GfxDepthState depthWrite;
        GfxDepthState depthRead;
        depthRead.depthWrite = 0;
        GfxRasterState back;
        GfxRasterState none;
        none.cullMode = CullMode::Off;
        GfxStencilState stencil;

        // The step between neighbours varies on purpose of the data: first to second changes only
        // texture 0, second to third changes everything but stencil, third to fourth changes blend
        // and texture 0. Stencil is the same in all four.
        const PassStates materials[] = {
            {device.CreateBlendState(opaque),
             device.CreateDepthState(depthWrite),
             device.CreateRasterState(back),
             device.CreateStencilState(stencil),
             {1, 2}},
            {device.CreateBlendState(opaque),
             device.CreateDepthState(depthWrite),
             device.CreateRasterState(back),
             device.CreateStencilState(stencil),
             {3, 2}},
            {device.CreateBlendState(transparent),
             device.CreateDepthState(depthRead),
             device.CreateRasterState(none),
             device.CreateStencilState(stencil),
             {4, 5}},
            {device.CreateBlendState(additive),
             device.CreateDepthState(depthRead),
             device.CreateRasterState(none),
             device.CreateStencilState(stencil),
             {6, 5}},
        };
        std::vector<PassStates> passes;
        // Draws 0 to 7 take material 0, draws 8 to 15 material 1, and draw 32 starts again at
        // material 0.
        for (int draw = 0; draw < kDraws; ++draw)
            passes.push_back(materials[(draw / kRunLength) % 4]);
        return passes;
    }

    // Both timed halves go through this one function, so they differ only in the shadowing switch.
    // Its six calls per pass must match kChangesPerDraw, or the reported item rate is wrong.
    void ApplyAll(GfxDeviceGLES20& device, const std::vector<PassStates>& passes)
    {
        for (const PassStates& pass : passes)
        {
            device.SetBlendState(pass.blend, 0.0f);
            device.SetDepthState(pass.depth);
            device.SetRasterState(pass.raster);
            device.SetStencilState(pass.stencil, 0);
            device.SetTexture(0, pass.textures[0], TextureDimension::Tex2D);
            device.SetTexture(1, pass.textures[1], TextureDimension::Tex2D);
        }
    }

    void BM_StateChangesShadowedAgainstRawGL(benchmark::State& state)
    {
        GLES20TestSupport::DeviceSetup* setup = GLES20Benchmark::SharedDevice();
        if (setup == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        GfxDeviceGLES20& device = *setup->device;
        // Built before the loop so that creating state objects is not timed.
        const std::vector<PassStates> passes = MakePasses(device);

        double rawSeconds = 0.0;
        double shadowedSeconds = 0.0;
        for (auto _ : state)
        {
            // Invalidation stays ahead of the clock read, so its cost falls in neither half.
            device.InvalidateState();
            device.SetStateShadowing(false);
            const Clock::time_point start = Clock::now();
            ApplyAll(device, passes);
            // Flush hands the queued commands over inside the timed span but does not wait for
            // them to finish, so this measures submission and not rendering.
            gGLES2.Flush();
            const Clock::time_point middle = Clock::now();

            // Without this second invalidation the shadow could start with what the raw half left
            // behind.
            device.InvalidateState();
            // Shadowing is switched on last, so the shared device leaves the loop with it enabled.
            device.SetStateShadowing(true);
            const Clock::time_point shadowedStart = Clock::now();
            ApplyAll(device, passes);
            gGLES2.Flush();
            const Clock::time_point end = Clock::now();

            const double shadowedTime = std::chrono::duration<double>(end - shadowedStart).count();
            rawSeconds += std::chrono::duration<double>(middle - start).count();
            shadowedSeconds += shadowedTime;
            state.SetIterationTime(shadowedTime);
        }
        // One iteration counts 256 * 6 = 1536 requested changes, including those the shadow skips.
        state.SetItemsProcessed(state.iterations() * kDraws * kChangesPerDraw);
        if (shadowedSeconds > 0.0)
            state.counters["speedup"] = rawSeconds / shadowedSeconds;
    }
    // Manual time makes the library use the value from SetIterationTime; otherwise the raw half
    // would count as well.
    BENCHMARK(BM_StateChangesShadowedAgainstRawGL)->UseManualTime();
} // namespace
