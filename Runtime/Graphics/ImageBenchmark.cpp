// The image layer's conversions on a 1024 x 1024 image, each against memcpy of the same bytes measured in the
// same run: read the bytes/s of each line as a ratio to MemcpyBaseline's. Same-format blits should match memcpy;
// RGB24 -> RGBA32 and ARGB32 -> RGBA32 are the device's upload conversions; the filtered halving and the whole mip
// chain are what texture code builds on import and for resampled uploads.
#include "Runtime/Graphics/Image.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
    constexpr int kSide = 1024;

    std::vector<uint8_t> Pixels(size_t bytes)
    {
        std::vector<uint8_t> out(bytes);
        uint32_t seed = 12345;
        for (uint8_t& byte : out)
        {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        return out;
    }

    // Bytes written by each case: the destination image.
    void MemcpyBaseline(benchmark::State& state)
    {
        const size_t bytes = static_cast<size_t>(state.range(0));
        const std::vector<uint8_t> source = Pixels(bytes);
        std::vector<uint8_t> destination(bytes);
        for (auto _ : state)
        {
            std::memcpy(destination.data(), source.data(), bytes);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    }

    void Blit(benchmark::State& state, TextureFormat from, TextureFormat to, int destinationSide, ImageBlitMode mode)
    {
        const int fromBytes = GetBytesFromTextureFormat(from);
        const int toBytes = GetBytesFromTextureFormat(to);
        std::vector<uint8_t> source = Pixels(static_cast<size_t>(kSide) * kSide * fromBytes);
        std::vector<uint8_t> destination(static_cast<size_t>(destinationSide) * destinationSide * toBytes);
        const ImageReference sourceView(kSide, kSide, kSide * fromBytes, from, source.data());
        ImageReference destinationView(destinationSide, destinationSide, destinationSide * toBytes, to,
                                       destination.data());
        for (auto _ : state)
        {
            destinationView.BlitImage(sourceView, mode);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(destination.size()));
    }

    void BlitSameFormat(benchmark::State& state)
    {
        Blit(state, TexFormat::RGBA32, TexFormat::RGBA32, kSide, ImageBlitMode::Convert);
    }

    void BlitRGB24ToRGBA32(benchmark::State& state)
    {
        Blit(state, TexFormat::RGB24, TexFormat::RGBA32, kSide, ImageBlitMode::Convert);
    }

    void BlitARGB32ToRGBA32(benchmark::State& state)
    {
        Blit(state, TexFormat::ARGB32, TexFormat::RGBA32, kSide, ImageBlitMode::Convert);
    }

    void BlitFilteredHalving(benchmark::State& state)
    {
        Blit(state, TexFormat::RGBA32, TexFormat::RGBA32, kSide / 2, ImageBlitMode::Filtered);
    }

    void BlitFilteredArbitrary(benchmark::State& state)
    {
        Blit(state, TexFormat::RGBA32, TexFormat::RGBA32, 700, ImageBlitMode::Filtered);
    }

    void CreateMipMapChain(benchmark::State& state)
    {
        const size_t level0 = static_cast<size_t>(kSide) * kSide * 4;
        std::vector<uint8_t> data =
            Pixels(static_cast<size_t>(CalculateImageMipMapSize(kSide, kSide, TexFormat::RGBA32)));
        for (auto _ : state)
        {
            CreateMipMaps(data.data(), kSide, kSide, 4, TexFormat::RGBA32);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size() - level0));
    }
} // namespace

BENCHMARK(MemcpyBaseline)->Arg(kSide* kSide * 4)->Arg(kSide* kSide)->Arg(kSide* kSide / 3);
BENCHMARK(BlitSameFormat);
BENCHMARK(BlitRGB24ToRGBA32);
BENCHMARK(BlitARGB32ToRGBA32);
BENCHMARK(BlitFilteredHalving);
BENCHMARK(BlitFilteredArbitrary);
BENCHMARK(CreateMipMapChain);
