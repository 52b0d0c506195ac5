// Compiling every shader the game ships (the built-in default and each "*.shader" under Assets/) on a warm
// OpenGL ES 2.0 device, "Fallback" and "UsePass" finding the other shipped shaders, against parsing the same text
// alone, in the same iteration. One benchmark per shader and one over all of them; each reports milliseconds per
// compile and "parse_share" = parse time / compile time: what building passes, device state and programs adds to
// the parse.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/ShaderCompiler.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    struct ShippedShader
    {
        std::string name;
        std::string text;
    };

    std::vector<ShippedShader> FindShippedShaders()
    {
        std::vector<ShippedShader> shaders = {{"Default", Shader::kDefaultShaderSource}};
        const std::filesystem::path assets = std::filesystem::path(FENRA_SOURCE_DIR) / "Assets";
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (auto entry = std::filesystem::recursive_directory_iterator(assets, error);
             !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        {
            if (entry->is_regular_file() && entry->path().extension() == ".shader")
                files.push_back(entry->path());
        }
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files)
        {
            std::ifstream in(file, std::ios::binary);
            shaders.push_back({file.stem().string(), std::string(std::istreambuf_iterator<char>(in), {})});
        }
        return shaders;
    }

    /// Every shipped shader compiled once, by its source name: what "Fallback" and "UsePass" find while the
    /// benchmarks compile, as the player's shader-name map would give them.
    std::map<std::string, std::unique_ptr<Tintforge::IntShader>>& CompiledByName()
    {
        static std::map<std::string, std::unique_ptr<Tintforge::IntShader>> s_Compiled;
        return s_Compiled;
    }

    Tintforge::IntShader* LookUpShipped(const std::string& name, int32_t& instanceID)
    {
        const auto found = CompiledByName().find(name);
        if (found == CompiledByName().end())
            return nullptr;
        instanceID = 2 + static_cast<int32_t>(std::distance(CompiledByName().begin(), found)) * 2;
        return found->second.get();
    }

    bool StartDevice()
    {
        static const bool s_Started = []
        {
            ObjectTest::StartClassRegistry();
            // The device is process-wide: the one the other device benchmarks draw on.
            if (GLES20Benchmark::SharedDevice() == nullptr)
                return false;
            Tintforge::InitializeShaderLibrary();
            // Two rounds, so that a shader whose fallback sorts after it finds that fallback's compiled form.
            for (int round = 0; round < 2; ++round)
            {
                Tintforge::SetShaderLookupFunction(round == 0 ? nullptr : &LookUpShipped);
                for (const ShippedShader& shader : FindShippedShaders())
                {
                    Tintforge::ShaderErrors errors;
                    std::unique_ptr<Tintforge::IntShader> compiled =
                        Tintforge::ParseShader(shader.text.data(), shader.text.size(), nullptr, errors);
                    if (compiled != nullptr)
                        CompiledByName()[Tintforge::GetLastShaderName()] = std::move(compiled);
                }
            }
            return true;
        }();
        return s_Started;
    }

    double Seconds(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    void CompileAgainstParse(benchmark::State& state, const std::vector<ShippedShader>& shaders)
    {
        if (!StartDevice())
        {
            state.SkipWithError("no OpenGL ES 2.0 context on this machine");
            return;
        }
        for (const ShippedShader& shader : shaders)
        {
            Tintforge::ShaderErrors errors;
            if (Tintforge::ParseShader(shader.text.data(), shader.text.size(), nullptr, errors) == nullptr)
            {
                state.SkipWithError((shader.name + " does not compile").c_str());
                return;
            }
        }
        double compileTime = 0;
        double parseTime = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (const ShippedShader& shader : shaders)
            {
                Tintforge::ShaderErrors errors;
                std::unique_ptr<Tintforge::IntShader> compiled =
                    Tintforge::ParseShader(shader.text.data(), shader.text.size(), nullptr, errors);
                benchmark::DoNotOptimize(compiled.get());
            }
            const Clock::time_point compiled = Clock::now();
            for (const ShippedShader& shader : shaders)
            {
                Tintforge::ShaderErrors errors;
                const Tintforge::ShaderParseOutput parsed =
                    Tintforge::ParseShaderText(shader.text.data(), shader.text.size(), GfxRenderer::OpenGLES20, errors);
                benchmark::DoNotOptimize(parsed.tree.get());
            }
            const Clock::time_point done = Clock::now();
            compileTime += Seconds(start, compiled);
            parseTime += Seconds(compiled, done);
            state.SetIterationTime(Seconds(start, compiled));
        }
        state.counters["shaders"] = static_cast<double>(shaders.size());
        if (compileTime > 0)
            state.counters["parse_share"] = parseTime / compileTime;
    }

    // One benchmark per shipped shader and one over them all, registered when the program starts.
    [[maybe_unused]] const bool s_Registered = []
    {
        const std::vector<ShippedShader> shaders = FindShippedShaders();
        benchmark::RegisterBenchmark("BM_CompileShippedShaders/all",
                                     [shaders](benchmark::State& state) { CompileAgainstParse(state, shaders); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (const ShippedShader& shader : shaders)
        {
            benchmark::RegisterBenchmark(("BM_CompileShippedShaders/" + shader.name).c_str(),
                                         [shader](benchmark::State& state) { CompileAgainstParse(state, {shader}); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        return true;
    }();
} // namespace
