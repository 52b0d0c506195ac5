// Resolving what one typical pass reads per draw through the program getters: four vectors (two of the material,
// one of the global sheet, one built-in) and two texture environments prepared for their units. The baseline,
// measured in the same run, reads the same values from a flat array. Reports nanoseconds per draw and
// "vs_flat_array" = getter time / flat-array time.

#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/PropertySheetTestSupport.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
    using Clock = std::chrono::steady_clock;
    // Each timed half repeats the draw this often, so the cost of reading the clock spreads over
    // 1000 draws. The per-draw figures multiply the iteration count by the same constant, so they
    // stay right if it changes.
    constexpr int kDrawsPerIteration = 1000;

    // Each iteration times two loops one after the other, the flat array and then the getters.
    // Both read the same names, accumulate into the same sums and fill the same units, so the
    // ratio compares only how the values are found.
    void BM_ResolveTypicalPass(benchmark::State& state)
    {
        // The library has to be up before its global sheet is fetched. The inner scope ends before
        // the cleanup below, so the material sheet is gone by then.
        Tintforge::InitializeShaderLibrary();
        {
            // Declared before the material, so it is destroyed after it: the material's
            // environments leave their textures' users while the maker still exists.
            SheetTest::TextureMaker textures;
            Tintforge::PropertySheet material;
            Tintforge::PropertySheet& global = *Tintforge::GetGlobalProperties();
            // Sheets of a realistic size: a dozen material properties, a few dozen global ones.
            for (int i = 0; i < 10; ++i)
                material.SetVector(FastPropertyName(("_MaterialValue" + std::to_string(i)).c_str()), 1, 2, 3, 4);
            for (int i = 0; i < 30; ++i)
                global.SetVector(FastPropertyName(("_GlobalValue" + std::to_string(i)).c_str()), 4, 3, 2, 1);
            material.SetVector(FastPropertyName("_Color"), 1, 0.5f, 0.25f, 1);
            material.SetVector(FastPropertyName("_SpecularColor"), 0.5f, 0.5f, 0.5f, 1);
            global.SetVector(FastPropertyName("_Wind"), 0.1f, 0, 0, 0);
            material.SetTexture(FastPropertyName("_MainTex"), textures.Make2D(1, 64, 64));
            material.SetTextureScale(FastPropertyName("_MainTex"), 2, 2);
            global.SetTexture(FastPropertyName("_Detail"), textures.Make2D(2, 32, 32));

            // Names become indices before timing starts, so the loops measure resolving and not
            // string lookup. _Wind is absent from the material, so it also pays for a failed
            // search there.
            const int32_t vectors[4] = {FastPropertyName("_Color").index, FastPropertyName("_SpecularColor").index,
                                        FastPropertyName("_Wind").index, FastPropertyName("_Time").index};
            const int32_t textureNames[2] = {FastPropertyName("_MainTex").index, FastPropertyName("_Detail").index};

            // The flat-array stand-in: the same values, already resolved.
            Vector4f flatVectors[4];
            Tintforge::TexEnvData flatTextures[2];
            // Filled through the same getters that are measured, so both loops add up equal
            // values.
            for (int i = 0; i < 4; ++i)
                flatVectors[i] = GetProgramVector(&material, vectors[i]);
            for (int i = 0; i < 2; ++i)
                Tintforge::PropertySheet::GetTexEnvForProgram(&material, textureNames[i], Tintforge::TexDim::Any)
                    ->PrepareData(textureNames[i], &material, flatTextures[i]);

            Vector4f sum;
            Tintforge::TexEnvData units[2];
            uint32_t textureSum = 0;
            double flatSeconds = 0.0;
            double getterSeconds = 0.0;
            for (auto _ : state)
            {
                const Clock::time_point start = Clock::now();
                for (int draw = 0; draw < kDrawsPerIteration; ++draw)
                {
                    // Passing the pointer through DoNotOptimize hides what it points at. Without
                    // that the compiler could read the four vectors once and reuse them for all
                    // draws.
                    const Vector4f* values = flatVectors;
                    benchmark::DoNotOptimize(values);
                    for (int i = 0; i < 4; ++i)
                        sum.x += values[i].x + values[i].w;
                    for (int i = 0; i < 2; ++i)
                        units[i] = flatTextures[i];
                    // Makes the copied units observable, otherwise the copies could be dropped as
                    // dead stores.
                    benchmark::DoNotOptimize(units);
                    textureSum += units[0].textureID + units[1].textureID;
                }
                // One reading ends the flat loop and starts the getter loop.
                const Clock::time_point middle = Clock::now();
                for (int draw = 0; draw < kDrawsPerIteration; ++draw)
                {
                    for (int i = 0; i < 4; ++i)
                    {
                        const Vector4f value = GetProgramVector(&material, vectors[i]);
                        sum.x += value.x + value.w;
                    }
                    for (int i = 0; i < 2; ++i)
                        Tintforge::PropertySheet::GetTexEnvForProgram(&material, textureNames[i],
                                                                      Tintforge::TexDim::Any)
                            ->PrepareData(textureNames[i], &material, units[i]);
                    benchmark::DoNotOptimize(units);
                    textureSum += units[0].textureID + units[1].textureID;
                }
                const Clock::time_point end = Clock::now();
                const double getterTime = std::chrono::duration<double>(end - middle).count();
                flatSeconds += std::chrono::duration<double>(middle - start).count();
                getterSeconds += getterTime;
                // Only the getter loop counts as the iteration's time; the flat loop shows up only
                // in the ratio.
                state.SetIterationTime(getterTime);
            }
            benchmark::DoNotOptimize(sum);
            benchmark::DoNotOptimize(textureSum);
            state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
            const double draws = static_cast<double>(state.iterations()) * kDrawsPerIteration;
            if (draws > 0.0)
                state.counters["ns_per_draw"] = getterSeconds * 1e9 / draws;
            // A clock too coarse to see the flat loop would give a zero divisor, and the counter
            // is then left out. With 50 us for the getters and 5 us for the array it reads 10.
            if (flatSeconds > 0.0)
                state.counters["vs_flat_array"] = getterSeconds / flatSeconds;
        }
        Tintforge::CleanupShaderLibrary();
    }
    // Manual time is what makes the benchmark use SetIterationTime; otherwise the baseline loop
    // would be timed too.
    BENCHMARK(BM_ResolveTypicalPass)->UseManualTime();
} // namespace
