// Parsing a generated shader of about 1 MB into its parse tree, against the scanner alone over the same text and a
// memcpy of it, in the same iteration. Reports the parse's bytes per second, "share_scanner" = scanner time /
// parse time and "memcpy_ratio" = memcpy time / parse time.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"
#include "Runtime/Shaders/Tintforge/ShaderScanner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    /// Subshaders of fixed-function and program passes, like the shaders a game ships, until the text has `bytes`.
    std::string MakeShader(size_t bytes)
    {
        // The header and properties are written once. Tags, SetTexture and the program parameters
        // below refer to names such as _MainTex and _Color.
        std::string text = "Shader \"Bench/Generated\" {\n"
                           "Properties {\n"
                           "    _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
                           "    _Shininess (\"Shininess\", Range (0.01, 1)) = 0.078125\n"
                           "    _MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n"
                           "}\n";
        // The size is tested before a subshader is appended, so the text ends past `bytes` by at
        // most one subshader plus the closing lines. The counter goes into the comment, a tag and
        // the LOD, so no two subshaders are identical.
        for (int i = 0; text.size() < bytes; ++i)
        {
            const std::string n = std::to_string(i);
            text += "// variant " + n + "\nSubShader {\n    Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque" +
                    n + "\" }\n    LOD " + n +
                    "\n    Pass {\n        Name \"BASE\"\n        Material { Diffuse [_Color] Ambient (0.2, 0.2, 0.2, "
                    "1) Shininess [_Shininess] }\n        Lighting On\n        Blend SrcAlpha OneMinusSrcAlpha\n"
                    "        ZWrite Off ZTest LEqual Cull Back ColorMask RGB\n"
                    "        SetTexture [_MainTex] { ConstantColor [_Color] combine texture * primary double, texture "
                    "* constant }\n        SetTexture [_MainTex] { combine previous lerp (texture) constant }\n"
                    "    }\n    Pass {\n        Program \"vp\" { SubProgram \"gles \" {\n"
                    "            Keywords { \"DIRECTIONAL\" \"LIGHTMAP_OFF\" }\n"
                    "            Bind \"vertex\" Vertex\n            Bind \"normal\" Normal\n"
                    "            Vector 0 [_MainTex_ST]\n            Matrix 4 [_Model] 3\n"
                    "            \"!!GLES\nattribute vec4 a_position;\nuniform mat4 u_mvp;\n"
                    "void main() { gl_Position = u_mvp * a_position; }\n\"\n        } }\n"
                    "        Program \"fp\" { SubProgram \"gles \" { SetTexture 0 [_MainTex] 2D \"!!GLES\" } }\n"
                    "    }\n}\n";
        }
        // Closes the brace opened by the header. Without it the text would end early and the parse
        // would be refused.
        return text + "Fallback Off\n}\n";
    }

    const std::string& GetShader()
    {
        // Built on the first call and reused, so later runs of the benchmark parse the same
        // 1,048,576 or more bytes without generating them again.
        static const std::string s_Shader = MakeShader(1 << 20);
        return s_Shader;
    }

    double Seconds(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    void BM_ParseGeneratedShader(benchmark::State& state)
    {
        const std::string& text = GetShader();
        // Allocated before the loop, so the copy's timing holds no allocation.
        std::vector<char> copy(text.size());
        double parseTime = 0;
        double scanTime = 0;
        double copyTime = 0;
        for (auto _ : state)
        {
            Tintforge::ShaderErrors errors;
            // The clock readings are chained: the end of one step is the start of the next, so
            // nothing between two steps goes uncounted.
            const Clock::time_point start = Clock::now();
            // `output` lives until the end of the iteration, so freeing the tree falls outside the
            // parse's time.
            const Tintforge::ShaderParseOutput output =
                Tintforge::ParseShaderText(text.data(), text.size(), GfxRenderer::OpenGLES20, errors);
            const Clock::time_point parsed = Clock::now();
            const size_t tokens = Tintforge::CountShaderTokens(text.data(), text.size(), errors);
            const Clock::time_point scanned = Clock::now();
            std::memcpy(copy.data(), text.data(), text.size());
            benchmark::ClobberMemory();
            const Clock::time_point copied = Clock::now();

            // Checked after the last clock reading, so it costs no measured time. `errors` also
            // received the scanner's messages, so a failure in either step ends the run.
            if (output.tree == nullptr || errors.HasErrors())
            {
                state.SkipWithError("the generated shader did not parse");
                // A range-based benchmark loop has to be left by hand after SkipWithError, or the
                // remaining iterations would still run.
                break;
            }
            // The count is otherwise unused; this keeps its computation from being optimised away.
            benchmark::DoNotOptimize(tokens);
            parseTime += Seconds(start, parsed);
            scanTime += Seconds(parsed, scanned);
            copyTime += Seconds(scanned, copied);
            // Only the parse is reported as the iteration's time, so bytes per second leave out
            // the scan and the copy.
            state.SetIterationTime(Seconds(start, parsed));
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
        // Stays zero when the first iteration fails, and the divisions below would then be by
        // zero.
        if (parseTime > 0)
        {
            // Ratios of the totals over all iterations: 40 ms of scanning against 100 ms of
            // parsing gives 0.4.
            state.counters["share_scanner"] = scanTime / parseTime;
            state.counters["memcpy_ratio"] = copyTime / parseTime;
        }
    }
} // namespace

// UseManualTime makes the library take the time from SetIterationTime; with its own timer the scan
// and the copy would count as parsing.
BENCHMARK(BM_ParseGeneratedShader)->UseManualTime()->Unit(benchmark::kMillisecond);
