// What a music recipe costs the build: rendering one of the game's 14 tracks (Assets/Audio/trackN.music) and
// encoding it to Ogg Vorbis, against the audio kit decoding the same encoded track, measured in the same run.
// "vs_decode" = render and encode time / decode time (1: building a track costs what playing it through once costs
// the decoder). "render_ms", "encode_ms" and "decode_ms" are the parts per iteration, "seconds" the track's length.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"
#include "Tools/ContentBuilder/SoundRecipe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr int kTracks = 14;

    std::string TrackRecipe(int track)
    {
        const std::string path =
            std::string(FENRA_SOURCE_DIR) + "/Assets/Audio/track" + std::to_string(track) + ".music";
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            std::abort();
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    SoundRecipe::Rendered RenderOrAbort(const std::string& text)
    {
        SoundRecipe::Rendered rendered;
        std::string error;
        if (!SoundRecipe::Render(text, rendered, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return rendered;
    }

    /// Decodes every frame of the bytes, as playing the clip through once would; the frame count.
    size_t DecodeAll(const std::vector<uint8_t>& bytes)
    {
        std::unique_ptr<AudioKit::Decoder> decoder;
        if (AudioKit::OpenDecoder(AudioKit::MakeMemorySource(bytes.data(), bytes.size()), AudioKit::SoundType::kUnknown,
                                  false, nullptr, &decoder) != AudioKit::kOk)
            std::abort();
        const uint32_t channels = static_cast<uint32_t>(decoder->Format().channels);
        float block[4096];
        size_t frames = 0;
        for (;;)
        {
            uint32_t got = 0;
            const AudioKit::Result result = decoder->Read(block, 4096 / channels, &got);
            frames += got;
            if (result != AudioKit::kOk || got == 0)
                break;
        }
        benchmark::DoNotOptimize(block);
        return frames;
    }

    using Clock = std::chrono::steady_clock;

    double RecipeSeconds(Clock::time_point start, Clock::time_point end)
    {
        return std::chrono::duration<double>(end - start).count();
    }

    void BM_RenderAndEncodeTrack(benchmark::State& state)
    {
        const std::string text = TrackRecipe(static_cast<int>(state.range(0)));
        double renderSeconds = 0;
        double encodeSeconds = 0;
        double decodeSeconds = 0;
        double trackSeconds = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            const SoundRecipe::Rendered rendered = RenderOrAbort(text);
            const Clock::time_point renderedAt = Clock::now();
            const std::vector<uint8_t> ogg = SoundRecipe::EncodeVorbis(rendered);
            const Clock::time_point encodedAt = Clock::now();
            if (ogg.empty() || DecodeAll(ogg) == 0)
                std::abort();
            const Clock::time_point end = Clock::now();
            renderSeconds += RecipeSeconds(start, renderedAt);
            encodeSeconds += RecipeSeconds(renderedAt, encodedAt);
            decodeSeconds += RecipeSeconds(encodedAt, end);
            trackSeconds = static_cast<double>(rendered.samples.size()) / rendered.sampleRate;
            state.SetIterationTime(RecipeSeconds(start, encodedAt));
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters["seconds"] = trackSeconds;
        state.counters["render_ms"] = 1000.0 * renderSeconds / iterations;
        state.counters["encode_ms"] = 1000.0 * encodeSeconds / iterations;
        state.counters["decode_ms"] = 1000.0 * decodeSeconds / iterations;
        if (decodeSeconds > 0)
            state.counters["vs_decode"] = (renderSeconds + encodeSeconds) / decodeSeconds;
    }
    BENCHMARK(BM_RenderAndEncodeTrack)->DenseRange(1, kTracks)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
