// 200 GUI labels looked up every frame once they are cached (what styles do on every event), against a plain hash
// map of the same keys in the same run. "lookup_vs_hash" is the cache's time over the map's.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextMeshGenerator2.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
    constexpr int kLabels = 200;

    void BM_CachedLabelsAgainstAPlainHash(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        Font* font = ObjectTest::Create<Font>(Font::kClassID);
        font->Reset();
        font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        // Owns the code units for the whole run; the UTF16String objects below only borrow them.
        std::vector<std::vector<uint16_t>> texts;
        for (int i = 0; i < kLabels; ++i)
        {
            const std::string label = "Label number " + std::to_string(i) + " of the menu";
            texts.emplace_back(label.begin(), label.end());
        }
        std::unordered_map<std::u16string, int> plain;
        for (int i = 0; i < kLabels; ++i)
        {
            const UTF16String text(texts[static_cast<size_t>(i)].data(), static_cast<int32_t>(texts[i].size()));
            // Fills the cache before timing starts. The anchors cycle through 0 to 8, so label 10
            // is stored with anchor 1.
            TextMeshGenerator2::Get(text, font, i % 9, 0.0f, 16.0f, 0, 0);
            plain[std::u16string(texts[i].begin(), texts[i].end())] = i;
        }

        double cacheSeconds = 0.0;
        double hashSeconds = 0.0;
        for (auto _ : state)
        {
            // The two loops are timed by hand, since the benchmark's own clock covers both of them
            // together.
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kLabels; ++i)
            {
                const UTF16String text(texts[static_cast<size_t>(i)].data(), static_cast<int32_t>(texts[i].size()));
                // Wrap width, tab size, size and style must equal those of the filling loop;
                // otherwise the first pass would time layouts instead of hits. Any anchor is
                // accepted because the stored ones differ.
                benchmark::DoNotOptimize(
                    TextMeshGenerator2::Get(text, font, TextMeshGenerator2::kAnyAnchor, 0.0f, 16.0f, 0, 0));
            }
            const auto middle = std::chrono::steady_clock::now();
            for (int i = 0; i < kLabels; ++i)
            {
                // Building the key is part of the measured time on this side, while the cache side
                // hashes borrowed units.
                const std::u16string key(texts[static_cast<size_t>(i)].begin(), texts[i].end());
                benchmark::DoNotOptimize(plain.find(key));
            }
            const auto end = std::chrono::steady_clock::now();
            cacheSeconds += std::chrono::duration<double>(middle - start).count();
            hashSeconds += std::chrono::duration<double>(end - middle).count();
        }
        // Microseconds for one pass over all the labels, not for a single lookup.
        state.counters["cache_us"] = cacheSeconds / static_cast<double>(state.iterations()) * 1e6;
        state.counters["hash_us"] = hashSeconds / static_cast<double>(state.iterations()) * 1e6;
        state.counters["lookup_vs_hash"] = hashSeconds > 0.0 ? cacheSeconds / hashSeconds : 0.0;
        // The cache is static and would otherwise carry these entries into whatever runs next in
        // the process.
        TextMeshGenerator2::Flush();
        Object::DeleteWithAllocator(font);
    }
    BENCHMARK(BM_CachedLabelsAgainstAPlainHash);
} // namespace
