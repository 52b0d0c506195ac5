// The software decoders on a 512 x 512 level of random blocks, in pixels per second, against memcpy of the RGBA32
// pixels they write, measured in the same run: read each decoder's items/s as a ratio to MemcpyOfDecodedPixels'.
#include "Runtime/Graphics/TextureDecompression.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
    // A power of two, as PVRTC requires, and a multiple of 4, so every format here fills exactly
    // 512 x 512 pixels.
    constexpr int kDecompressedSide = 512;
    constexpr size_t kPixels = static_cast<size_t>(kDecompressedSide) * kDecompressedSide;

    // The fixed seed gives the same bytes on every run, which keeps timings comparable. The top
    // byte is taken because the low bits of such a generator repeat after short periods.
    std::vector<uint8_t> RandomBytes(size_t bytes)
    {
        std::vector<uint8_t> out(bytes);
        uint32_t seed = 777;
        for (uint8_t& byte : out)
        {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        return out;
    }

    void MemcpyOfDecodedPixels(benchmark::State& state)
    {
        const std::vector<uint8_t> source = RandomBytes(kPixels * 4);
        std::vector<uint8_t> destination(kPixels * 4);
        for (auto _ : state)
        {
            std::memcpy(destination.data(), source.data(), destination.size());
            // Makes the compiler treat the written memory as read, so it cannot drop the copy.
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
    }

    // The buffers are prepared before the loop, so only decoding is timed.
    void Decode(benchmark::State& state, TextureFormat format)
    {
        const std::vector<uint8_t> blocks =
            RandomBytes(GetCompressedLevelBytes(format, kDecompressedSide, kDecompressedSide));
        std::vector<uint8_t> pixels(kPixels * 4);
        for (auto _ : state)
        {
            const bool decoded =
                DecompressTextureLevel(format, kDecompressedSide, kDecompressedSide, blocks.data(), blocks.size(),
                                       kDecompressedSide, kDecompressedSide, pixels.data());
            // Keeps the otherwise unused result, and the work behind it, from being optimised
            // away.
            benchmark::DoNotOptimize(decoded);
            benchmark::ClobberMemory();
        }
        // Counts decoded pixels rather than compressed bytes, so formats with different block
        // sizes compare directly with the memcpy baseline.
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
    }
} // namespace

BENCHMARK(MemcpyOfDecodedPixels);
// The second argument only names the run, as in Decode/DXT1; the third is the format passed on.
BENCHMARK_CAPTURE(Decode, DXT1, TexFormat::DXT1);
BENCHMARK_CAPTURE(Decode, DXT5, TexFormat::DXT5);
BENCHMARK_CAPTURE(Decode, ETC1, TexFormat::ETC1RGB);
BENCHMARK_CAPTURE(Decode, ATCRGBA, TexFormat::ATCRGBA);
BENCHMARK_CAPTURE(Decode, PVRTC4, TexFormat::PVRTC4RGBA);
BENCHMARK_CAPTURE(Decode, PVRTC2, TexFormat::PVRTC2RGBA);
