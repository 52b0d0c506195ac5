// The terrain renderer's frame and the base-map blend.
//
// BM_TerrainStepsAgainstAllFinestPatches: a 513 x 513 terrain (512 x 60 x 512 m, rolling hills; 1024 patches at the
// finest level) seen by a camera flying a circle 30 m above it, a little further each frame. Each iteration runs
// RenderStep1, RenderStep2 and RenderStep3 with a pixel error of 5 and empties the frame's one-frame renderers;
// the baseline, in the same run, is the same three steps drawing every finest patch (level limit 0, pixel error
// 0). Reports the frame's time with "ratio" = level-of-detail frame / all-finest frame (aim: below 0.2) and the
// patches drawn per frame.
//
// BM_BasemapBlendAgainstFloatBlend: the base map of 512 x 512 blended from 8 layers of 64 x 64 textures over a
// 512 x 512 alpha map, against a straightforward blend of the same texels and weights in floats (a modulo wrap, a
// float weight per layer, a clamp and a conversion per pixel). "ratio" = base-map blend / float blend (aim: below
// 1).

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    // Puts name and tags into the text unescaped, so callers pass the tags with their own quotes.
    // Each shader has a single pass of constant white.
    std::string BenchSplatShader(const std::string& name, const std::string& tags)
    {
        return "Shader \"" + name + "\" { Properties { _MainTex (\"B\", 2D) = \"white\" {} _Control (\"C\", 2D) = " +
               "\"red\" {} _Splat0 (\"0\", 2D) = \"white\" {} } SubShader { Tags { " + tags +
               " } Pass { Color (1,1,1,1) } } }";
    }

    // Builds a terrain of smooth hills with small ripples on top. The caller owns the returned
    // object and must destroy it.
    TerrainData* RollingTerrain(int32_t resolution, const Vector3f& size)
    {
        TerrainData* data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
        Heightmap& heightmap = data->GetHeightmap();
        heightmap.SetResolution(resolution);
        heightmap.SetSize(size);
        // The side is read back from the heightmap, so the buffer has the size the heightmap
        // really uses.
        const int32_t side = heightmap.GetWidth();
        std::vector<float> values(static_cast<size_t>(side) * side);
        // Heights stay between 0.5 - 0.3 - 0.05 = 0.15 and 0.85, so none reaches the ends of the 0
        // to 1 range.
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                values[static_cast<size_t>(y) * side + x] =
                    0.5f + 0.3f * std::sin(x * 0.021f) * std::cos(y * 0.017f) + 0.05f * std::sin(x * 0.3f + y * 0.2f);
        heightmap.SetHeights(0, 0, side, side, values.data(), false);
        return data;
    }

    // Two renderers share one terrain and one camera but keep their own patches, so neither run
    // disturbs the other's selection. Both draw from the same position in each iteration, which
    // makes their summed times comparable.
    void BM_TerrainStepsAgainstAllFinestPatches(benchmark::State& state)
    {
        if (GLES20Benchmark::SharedDevice() == nullptr)
        {
            // SkipWithError only marks the run as failed; the return is what leaves the function.
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        {
            RenderLoopTest::World world;
            // The queues put the first pass at Geometry-100, the add pass just after it at
            // Geometry-99, and both ahead of the plain Diffuse shader.
            world.shaders.MakeFromText(BenchSplatShader("Diffuse", "\"Queue\" = \"Geometry\""));
            world.shaders.MakeFromText(BenchSplatShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass",
                                                        "\"SplatCount\" = \"4\" \"Queue\" = \"Geometry-100\""));
            world.shaders.MakeFromText(BenchSplatShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass",
                                                        "\"SplatCount\" = \"4\" \"Queue\" = \"Geometry-99\""));
            Camera& camera = world.AddCamera();
            camera.SetFov(60.0f);
            camera.SetFar(2000.0f);
            Transform& transform = *camera.GetGameObject()->GetComponent<Transform>();
            // 512 cells per side in patches of 16 cells give 32 x 32 = 1024 finest patches, the
            // number checked after the loop.
            TerrainData* data = RollingTerrain(513, Vector3f(512.0f, 60.0f, 512.0f));
            {
                // The block around the renderers ends them before the terrain data they point to
                // is destroyed.
                TerrainRenderer lod(data, Vector3f::zero, -1);
                TerrainRenderer finest(data, Vector3f::zero, -1);
                // Runs the three steps in their required order for one renderer.
                const auto frame = [&](TerrainRenderer& renderer, int32_t maxLod, float pixelError)
                {
                    renderer.RenderStep1(camera, maxLod, pixelError, 300.0f);
                    renderer.RenderStep2();
                    renderer.RenderStep3(camera, 0, false);
                    // Both renderers queue on the same camera, so the queue is emptied after each
                    // run; otherwise the second run would add to the first one's entries. The
                    // emptying is timed for both.
                    ClearIntermediateRenderers(camera.GetIntermediateRenderers());
                };
                double lodSeconds = 0.0, finestSeconds = 0.0;
                int64_t step = 0, drawn = 0;
                for (auto _ : state)
                {
                    // With a radius of 200 m, 0.01 radians moves the camera 2 m per iteration, and
                    // a full circle takes about 628 iterations.
                    const float angle = 0.01f * static_cast<float>(step++);
                    // The circle spans 56 to 456 m on x and z, inside the 512 m tile. The fixed
                    // height of 60 m is 30 m above the mean ground height, 0.5 * 60 m. The move
                    // comes before the clock is read, so it is not timed.
                    transform.SetPosition(
                        Vector3f(256.0f + 200.0f * std::cos(angle), 60.0f, 256.0f + 200.0f * std::sin(angle)));
                    const auto start = Clock::now();
                    frame(lod, 0, 5.0f);
                    const auto middle = Clock::now();
                    frame(finest, 0, 0.0f);
                    const auto end = Clock::now();
                    // The renderer's own list of drawn patches outlives the emptied queue, so it
                    // can be counted here, outside both timed spans.
                    drawn += static_cast<int64_t>(lod.GetDrawnPatches().size());
                    lodSeconds += std::chrono::duration<double>(middle - start).count();
                    finestSeconds += std::chrono::duration<double>(end - middle).count();
                    // Only the level-of-detail frame counts as the iteration's time; the baseline
                    // enters the ratio alone.
                    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
                }
                state.counters["patches"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
                if (finestSeconds > 0.0)
                    state.counters["ratio"] = lodSeconds / finestSeconds;
                // Checks the baseline's last frame. If patches were missing from it, the ratio
                // would compare against too little work.
                if (finest.GetDrawnPatches().size() != 1024u)
                    state.SkipWithError("the baseline did not draw every finest patch");
            }
            DestroyObjectImmediate(data);
        }
    }
    // Manual time is needed because each iteration also runs the baseline, which the wall clock
    // would include.
    BENCHMARK(BM_TerrainStepsAgainstAllFinestPatches)->UseManualTime()->Unit(benchmark::kMicrosecond);

    /// The blend written plainly: float weights, a modulo wrap, a clamp per channel.
    void FloatBlend(const std::vector<std::vector<ColorRGBA32>>& layers, int32_t side,
                    const std::vector<uint8_t>& weights, int32_t resolution, int32_t alphaResolution, float tiles,
                    std::vector<uint8_t>& out)
    {
        // Weights are interleaved by layer: the weight of layer j at alpha texel (ax, ay) is at
        // (ay * alphaResolution + ax) * count + j. Every layer must hold side * side texels, and
        // out must hold 4 bytes per pixel.
        const int32_t count = static_cast<int32_t>(layers.size());
        for (int32_t y = 0; y < resolution; ++y)
            for (int32_t x = 0; x < resolution; ++x)
            {
                const int32_t ax = x * alphaResolution / resolution, ay = y * alphaResolution / resolution;
                // Samples at the pixel's centre. With 16 tiles, 64 texels and 512 pixels this is
                // 2x + 1 before the wrap: x = 0 reads texel 1, x = 31 reads 63, and x = 32 gives
                // 65, which wraps to 1.
                const int32_t tx = static_cast<int32_t>((x + 0.5f) * tiles * side / resolution) % side;
                const int32_t ty = static_cast<int32_t>((y + 0.5f) * tiles * side / resolution) % side;
                float r = 0.0f, g = 0.0f, b = 0.0f;
                for (int32_t j = 0; j < count; ++j)
                {
                    const float w = weights[(static_cast<size_t>(ay) * alphaResolution + ax) * count + j] / 255.0f;
                    const ColorRGBA32& t = layers[j][static_cast<size_t>(ty) * side + tx];
                    r += t.r * w;
                    g += t.g * w;
                    b += t.b * w;
                }
                uint8_t* p = &out[(static_cast<size_t>(y) * resolution + x) * 4];
                // Sums of non-negative products need only the upper bound. The cast drops the
                // fraction.
                p[0] = static_cast<uint8_t>(std::min(r, 255.0f));
                p[1] = static_cast<uint8_t>(std::min(g, 255.0f));
                p[2] = static_cast<uint8_t>(std::min(b, 255.0f));
                p[3] = 0;
            }
    }

    // Times RecalculateBasemap and FloatBlend one after the other on the same texels and weights,
    // so that the ratio compares the blending code and not the input.
    void BM_BasemapBlendAgainstFloatBlend(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        constexpr int32_t kLayers = 8, kSide = 64, kResolution = 512;
        TerrainData* data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
        // A 512 m terrain with 32 m tiles repeats each layer 16 times, which is the tile count
        // given to FloatBlend below.
        data->GetHeightmap().SetResolution(513);
        data->GetHeightmap().SetSize(Vector3f(512.0f, 60.0f, 512.0f));
        SplatDatabase& splats = data->GetSplatDatabase();
        splats.SetAlphamapResolution(kResolution);
        splats.SetBaseMapResolution(kResolution);
        std::vector<std::vector<ColorRGBA32>> texels(kLayers);
        std::vector<SplatPrototype> layers(kLayers);
        std::vector<Texture2D*> textures;
        for (int32_t j = 0; j < kLayers; ++j)
        {
            Texture2D* texture = CreateTexture2DInstance(AfterLoadMode::Default);
            texture->InitTexture(kSide, kSide, TexFormat::ARGB32, 0, 1);
            // The byte casts wrap at 256, for example blue in layer 7: 7 * 40 = 280 becomes 24.
            // The texels are kept because FloatBlend reads them directly.
            for (int32_t i = 0; i < kSide * kSide; ++i)
                texels[j].push_back(ColorRGBA32(uint8_t(i * 7 + j * 31), uint8_t(i * 13), uint8_t(j * 40), 255));
            texture->SetPixels32(texels[j].data(), kSide * kSide, 0);
            textures.push_back(texture);
            layers[j].texture = PPtr<Texture2D>(texture);
            layers[j].tileSize = Vector2f(32.0f, 32.0f);
        }
        splats.SetSplatPrototypes(layers);
        // Weights spread over all eight layers.
        std::vector<float> map(static_cast<size_t>(kResolution) * kResolution * kLayers);
        std::vector<uint8_t> weights(map.size());
        for (size_t i = 0; i < map.size(); ++i)
        {
            // Gives whole steps of 1/255 from 0 to 31; the first texel's eight weights are 0, 17,
            // 2, 19, 4, 21, 6 and 23. Eight weights add up to at most 248, so the clamp in
            // FloatBlend does not cut anything here.
            map[i] = static_cast<float>((i * 2654435761u) % 32u) / 255.0f;
            // Rounding recovers the exact step. Truncating could lose one where the float product
            // falls just below a whole number.
            weights[i] = static_cast<uint8_t>(std::lround(map[i] * 255.0f));
        }
        splats.SetAlphamaps(0, 0, kResolution, kResolution, map.data());
        std::vector<uint8_t> plain(static_cast<size_t>(kResolution) * kResolution * 4);
        double blendSeconds = 0.0, floatSeconds = 0.0;
        for (auto _ : state)
        {
            const auto start = Clock::now();
            splats.RecalculateBasemap(false);
            const auto middle = Clock::now();
            FloatBlend(texels, kSide, weights, kResolution, kResolution, 16.0f, plain);
            // Nothing reads the float result, so without this the compiler could drop the blend
            // being timed.
            benchmark::DoNotOptimize(plain.data());
            const auto end = Clock::now();
            blendSeconds += std::chrono::duration<double>(middle - start).count();
            floatSeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        }
        if (floatSeconds > 0.0)
            state.counters["ratio"] = blendSeconds / floatSeconds;
        // The alpha textures are assets the database only references.
        for (int32_t i = 0; i < splats.GetAlphaTextureCount(); ++i)
            textures.push_back(splats.GetAlphaTexture(i));
        // splats is a reference into data, so the alpha textures had to be collected before this
        // call.
        DestroyObjectImmediate(data);
        for (Texture2D* texture : textures)
            if (texture != nullptr)
                DestroyObjectImmediate(texture);
    }
    BENCHMARK(BM_BasemapBlendAgainstFloatBlend)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
