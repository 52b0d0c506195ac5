// Applying a fixed-function pass ("SetTexture [_MainTex] { combine texture * primary }") on a warm OpenGL ES 2.0
// device against the same device calls made directly with values resolved beforehand, in the same run. Reports
// nanoseconds per apply and "vs_direct" = apply time / direct time: what resolving the pass's values and picking
// its programs adds to the device's own work.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/PassTestSupport.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    using Clock = std::chrono::steady_clock;
    // Both timed loops run this many times in one benchmark iteration, so the cost of reading the
    // clock is spread over many applies. The totals are divided by the same number at the end.
    constexpr int kAppliesPerIteration = 1000;

    // Each iteration reads the clock three times: before the direct loop, between the two loops,
    // and after the ApplyPass loop. Both halves therefore run back to back under the same
    // conditions, and their ratio means more than either time alone.
    void BM_ApplyFixedFunctionPass(benchmark::State& state)
    {
        GLES20TestSupport::DeviceSetup* setup = GLES20Benchmark::SharedDevice();
        if (setup == nullptr)
        {
            // The skip comes before the registry and the library are started, so this early return
            // has nothing to clean up.
            state.SkipWithError("no OpenGL ES 2.0 context");
            return;
        }
        GfxDevice& device = *setup->device;
        ObjectTest::StartClassRegistry();
        Tintforge::InitializeShaderLibrary();
        {
            Texture2D* texture = CreateGeneratedTexture2D(
                2, 2, TexFormat::RGBA32,
                [](Texture*, uint8_t* pixel, int, int, int, int) { pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255; },
                false);
            Tintforge::PropertySheet sheet;
            sheet.SetTexture(FastPropertyName("_MainTex"), texture);
            // These are the same numbers as the constant colour used by the direct loop, so both
            // loops send equal colours and differ in how they get them.
            sheet.SetVector(FastPropertyName("_Color"), 1, 0.5f, 0.25f, 1);

            PassTest::PassHandle pass;
            Tintforge::ShaderState& passState = pass->GetState();
            passState.blendState = device.CreateBlendState(GfxBlendState());
            passState.depthState = device.CreateDepthState(GfxDepthState());
            passState.rasterState = device.CreateRasterState(GfxRasterState());
            // The colour is a reference to a property and not a literal, so every apply has to
            // look it up in the sheet.
            passState.color = Tintforge::VectorRef::Property(FastPropertyName("_Color").index);
            pass->SetTextureStages({PassTest::ModulateStage("_MainTex")});
            if (!pass->IsSupported(&sheet))
                state.SkipWithError("the device made no combiners");
            // The support check above makes the combiners, so they can be fetched only after it.
            // If it failed, the skipped state keeps the timing loop from running and control still
            // reaches the cleanup below.
            TextureCombiners* combiners = pass->GetCombiners();
            const ColorRGBAf color(1, 0.5f, 0.25f, 1);

            // Warm: every state is current once before timing.
            if (combiners != nullptr)
                Tintforge::ApplyPass(*pass, &sheet);
            double directSeconds = 0.0;
            double applySeconds = 0.0;
            for (auto _ : state)
            {
                const Clock::time_point start = Clock::now();
                for (int i = 0; i < kAppliesPerIteration; ++i)
                {
                    // These calls follow the order in which ApplyPass reaches the device for an
                    // unlit pass without programs. Adding or dropping one here would skew the
                    // ratio.
                    device.DisableFog();
                    device.SetShaders(nullptr, nullptr, &sheet);
                    device.SetFFLighting(false, false, ColorMaterialMode::Disabled);
                    device.SetColor(color);
                    device.SetBlendState(passState.blendState, 0.0f);
                    device.SetDepthState(passState.depthState);
                    device.SetRasterState(passState.rasterState);
                    device.SetTextureCombiners(combiners, &sheet);
                }
                const Clock::time_point middle = Clock::now();
                for (int i = 0; i < kAppliesPerIteration; ++i)
                    benchmark::DoNotOptimize(Tintforge::ApplyPass(*pass, &sheet));
                const Clock::time_point end = Clock::now();
                const double applyTime = std::chrono::duration<double>(end - middle).count();
                directSeconds += std::chrono::duration<double>(middle - start).count();
                applySeconds += applyTime;
                // The benchmark is registered with manual time, so the reported time is the
                // ApplyPass half alone, without the direct loop.
                state.SetIterationTime(applyTime);
            }
            const double applies = static_cast<double>(state.iterations()) * kAppliesPerIteration;
            state.SetItemsProcessed(state.iterations() * kAppliesPerIteration);
            // For example, 0.0005 seconds over 1000 applies gives 0.0005 * 1e9 / 1000 = 500 ns.
            if (applies > 0.0)
                state.counters["ns_per_apply"] = applySeconds * 1e9 / applies;
            // If the loop was skipped, no direct time was summed, and the guard avoids a division
            // by zero.
            if (directSeconds > 0.0)
                state.counters["vs_direct"] = applySeconds / directSeconds;
            DestroyObjectImmediate(texture);
        }
        // The block above has closed, so the pass handle and the sheet are destroyed before the
        // library they rely on is shut down.
        CleanupBuiltinTextures();
        Tintforge::CleanupShaderLibrary();
    }
    BENCHMARK(BM_ApplyFixedFunctionPass)->UseManualTime();
} // namespace
