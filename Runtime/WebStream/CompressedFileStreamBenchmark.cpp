// Decoding a streamed bundle's LZMA body into the memory store, fed in the feeder's 131072-byte blocks, against
// the command-line decoder (`xz --format=lzma -d`) on the same body in the same run. Each iteration times both;
// the benchmark reports our time and bytes per second, with "speed_vs_xz" = xz's time / ours.

#include "Runtime/Utilities/File.h"
#include "Runtime/WebStream/CompressedFileStreamMemory.h"
#include "Runtime/WebStream/FenraWebStream.h"
#include "tests/StreamedBundleWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    namespace Writer = StreamedBundleWriter;
    using Clock = std::chrono::steady_clock;

    struct Body
    {
        std::string decoded;
        std::string compressed;
        std::string path;

        Body()
        {
            // Mostly text-like data that compresses well, with a share that does not, like textures.
            decoded = Writer::RepetitiveBytes(8 << 20, 1) + Writer::RandomBytes(2 << 20, 2);
            compressed = Writer::Compress(decoded, -1, 2);
            char pattern[] = "/tmp/fenra-lzma-benchmark-XXXXXX";
            const int descriptor = mkstemp(pattern);
            if (descriptor >= 0)
                close(descriptor);
            path = pattern;
            WriteBytesToFile(compressed.data(), compressed.size(), path);
        }
        ~Body() { std::remove(path.c_str()); }
    };

    const Body& GetBody()
    {
        static const Body s_Body;
        return s_Body;
    }

    // xz reads the file and writes the decoded bytes to /dev/null; false when it fails or cannot be started.
    bool RunXz(const std::string& path)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"xz", "--format=lzma", "-d", "-c", path.c_str(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "xz", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool DecodeIntoMemory(const std::string& compressed)
    {
        CompressedFileStreamMemory store;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(compressed.data());
        for (size_t at = 0; at < compressed.size(); at += FenraWebStream::kBlockSize)
            store.Feed(bytes + at, std::min(FenraWebStream::kBlockSize, compressed.size() - at));
        benchmark::DoNotOptimize(store.GetBlocks());
        return store.GetError() == nullptr && store.GetProduced() == store.GetTotal();
    }

    void BM_DecodeLzmaBody(benchmark::State& state)
    {
        const Body& body = GetBody();
        double xzSeconds = 0.0;
        double ourSeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            const bool xzDecoded = RunXz(body.path);
            const Clock::time_point middle = Clock::now();
            const bool weDecoded = DecodeIntoMemory(body.compressed);
            const Clock::time_point end = Clock::now();
            if (!xzDecoded || !weDecoded)
            {
                state.SkipWithError(!xzDecoded ? "xz --format=lzma -d failed" : "the body did not decode");
                return;
            }
            const double ours = std::chrono::duration<double>(end - middle).count();
            xzSeconds += std::chrono::duration<double>(middle - start).count();
            ourSeconds += ours;
            state.SetIterationTime(ours);
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.decoded.size()));
        if (ourSeconds > 0.0)
            state.counters["speed_vs_xz"] = xzSeconds / ourSeconds;
    }
    BENCHMARK(BM_DecodeLzmaBody)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
