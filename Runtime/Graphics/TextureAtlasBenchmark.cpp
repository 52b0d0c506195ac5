// Packing 500 small textures into an atlas too small for them at their size (the shrinking path), against one
// blit of the same pixels in the same run. "pack_vs_blit" is the packing time over the blit time.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    constexpr int kCount = 500;
    // The side of each input, not of the atlas. 500 inputs of 32 x 32 hold 512000 pixels against
    // the 65536 of the 256 x 256 limit, so the images shrink four times, to 24, 18, 13 and 9,
    // before they fit.
    constexpr int kAtlasSide = 32;

    void BM_PackSmallTexturesAgainstOneBlit(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        gGraphicsCaps.maxTextureSize = 4096;
        std::vector<Texture2D*> textures;
        for (int i = 0; i < kCount; ++i)
        {
            auto* texture = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
            texture->Reset();
            texture->InitTexture(kAtlasSide, kAtlasSide, TexFormat::ARGB32, 0, 1);
            // Four bytes a pixel are filled with the index cut to a byte, so input 256 starts
            // again at 0.
            std::fill_n(texture->GetRawImageData(), kAtlasSide * kAtlasSide * 4, static_cast<uint8_t>(i));
            textures.push_back(texture);
        }
        auto* atlas = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
        atlas->Reset();
        // One tall image of 32 x 16000 has as many pixels as all inputs together. The two formats
        // differ, so the blit has to convert and is not a plain copy.
        Image source(kAtlasSide, kAtlasSide * kCount, TexFormat::ARGB32);
        Image destination(kAtlasSide, kAtlasSide * kCount, TexFormat::RGBA32);
        std::vector<Rectf> rects(kCount);
        double packSeconds = 0.0;
        double blitSeconds = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            // Upload is off, which keeps device work out of the measured time.
            const bool packed = PackTextureAtlas(*atlas, 256, kCount, textures.data(), rects.data(), 0, false, false);
            const auto middle = std::chrono::steady_clock::now();
            destination.BlitImage(source, ImageBlitMode::Filtered);
            const auto end = std::chrono::steady_clock::now();
            // Using both results keeps the compiler from dropping the timed work.
            benchmark::DoNotOptimize(packed);
            benchmark::DoNotOptimize(destination.GetImageData());
            packSeconds += std::chrono::duration<double>(middle - start).count();
            blitSeconds += std::chrono::duration<double>(end - middle).count();
        }
        // Sums over all iterations become an average in milliseconds. The ratio below needs no
        // such division, since the iteration count cancels out.
        state.counters["pack_ms"] = packSeconds / static_cast<double>(state.iterations()) * 1e3;
        state.counters["blit_ms"] = blitSeconds / static_cast<double>(state.iterations()) * 1e3;
        state.counters["pack_vs_blit"] = blitSeconds > 0.0 ? packSeconds / blitSeconds : 0.0;
        for (Texture2D* texture : textures)
            Object::DeleteWithAllocator(texture);
        Object::DeleteWithAllocator(atlas);
    }
    BENCHMARK(BM_PackSmallTexturesAgainstOneBlit)->Unit(benchmark::kMillisecond);
} // namespace
