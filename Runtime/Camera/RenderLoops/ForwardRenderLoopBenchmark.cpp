// One camera's frame on the forward path, and its twin on the vertex-lit path, on a real headless OpenGL ES 2.0
// context: 200, 1,000 and 5,000 mesh renderers of a lit square under 1, 4 or 8 lights (a directional light and
// point lights; four of them per pixel on the forward path). The baseline, measured in the same run, is a direct-GL
// loop drawing the same mesh as many times with one program, a matrix upload per draw and nothing else. Reports
// the frame's CPU time with "vs_direct" = frame time / direct time, the GL calls of one frame of each, the
// redundant state calls of the engine's frame (a state set to the value it already had) and the heap allocations
// of the steady frames (there must be none).

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int kPixelLights = 4;

    /// The state-setting calls of a recorded frame that set a value already in place. Uniforms, buffer data and
    /// draws are not state; a texture binding is keyed by its unit and target, a capability by its name.
    int CountRedundantStateCalls(const std::vector<GLES20RecordedCall>& calls)
    {
        std::map<std::pair<int, double>, std::vector<double>> current;
        double activeUnit = 0.0;
        int redundant = 0;
        for (const GLES20RecordedCall& call : calls)
        {
            std::pair<int, double> key(static_cast<int>(call.function), 0.0);
            std::vector<double> value(call.args, call.args + call.argCount);
            switch (call.function)
            {
                case GLES20Function::ActiveTexture:
                    activeUnit = call.args[0];
                    break;
                case GLES20Function::BindTexture:
                    key.second = activeUnit * 65536.0 + call.args[0];
                    break;
                case GLES20Function::BindBuffer:
                case GLES20Function::EnableVertexAttribArray:
                case GLES20Function::DisableVertexAttribArray:
                    key.second = call.args[0];
                    if (call.function != GLES20Function::BindBuffer)
                    {
                        key.first = static_cast<int>(GLES20Function::EnableVertexAttribArray);
                        value = {call.function == GLES20Function::EnableVertexAttribArray ? 1.0 : 0.0};
                    }
                    break;
                case GLES20Function::Enable:
                case GLES20Function::Disable:
                    key = {static_cast<int>(GLES20Function::Enable), call.args[0]};
                    value = {call.function == GLES20Function::Enable ? 1.0 : 0.0};
                    break;
                case GLES20Function::UseProgram:
                case GLES20Function::BlendFuncSeparate:
                case GLES20Function::DepthFunc:
                case GLES20Function::DepthMask:
                case GLES20Function::CullFace:
                case GLES20Function::FrontFace:
                case GLES20Function::ColorMask:
                case GLES20Function::Viewport:
                case GLES20Function::Scissor:
                case GLES20Function::StencilMask:
                case GLES20Function::StencilFuncSeparate:
                case GLES20Function::StencilOpSeparate:
                case GLES20Function::PolygonOffset:
                    break;
                default:
                    continue;
            }
            auto found = current.find(key);
            if (found != current.end() && found->second == value)
                ++redundant;
            current[key] = std::move(value);
        }
        return redundant;
    }

    /// The direct-GL side: one program lighting the square by a directional light, the square's vertices and
    /// indices in buffers of its own.
    class DirectLoop
    {
    public:
        DirectLoop()
        {
            m_Program = GLES20TestSupport::BuildProgram(
                "attribute vec4 _glesVertex;\n"
                "attribute vec3 _glesNormal;\n"
                "uniform mat4 u_mvp;\n"
                "uniform vec4 u_light;\n"
                "varying lowp vec4 v_color;\n"
                "void main() {\n"
                "  v_color = vec4(vec3(max(0.0, dot(_glesNormal, u_light.xyz))), 1.0);\n"
                "  gl_Position = u_mvp * _glesVertex;\n"
                "}\n",
                "varying lowp vec4 v_color;\n"
                "void main() { gl_FragColor = v_color; }\n");
            if (m_Program == 0)
                return;
            m_Mvp = gGLES2.GetUniformLocation(m_Program, "u_mvp");
            m_Light = gGLES2.GetUniformLocation(m_Program, "u_light");
            m_Position = gGLES2.GetAttribLocation(m_Program, "_glesVertex");
            m_Normal = gGLES2.GetAttribLocation(m_Program, "_glesNormal");
            const float vertices[4 * 6] = {-0.5f, -0.5f, 0, 0, 0, -1, 0.5f, -0.5f, 0, 0, 0, -1,
                                           -0.5f, 0.5f,  0, 0, 0, -1, 0.5f, 0.5f,  0, 0, 0, -1};
            const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
            gGLES2.GenBuffers(1, &m_Vertices);
            gGLES2.BindBuffer(GL_ARRAY_BUFFER, m_Vertices);
            gGLES2.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
            gGLES2.GenBuffers(1, &m_Indices);
            gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
            gGLES2.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        }
        ~DirectLoop()
        {
            if (!AreGLES20FunctionsLoaded())
                return;
            gGLES2.DeleteBuffers(1, &m_Vertices);
            gGLES2.DeleteBuffers(1, &m_Indices);
            gGLES2.DeleteProgram(m_Program);
        }
        DirectLoop(const DirectLoop&) = delete;
        DirectLoop& operator=(const DirectLoop&) = delete;

        bool IsValid() const { return m_Program != 0 && m_Position >= 0 && m_Normal >= 0; }

        /// Draws the square once per object and pass: the first pass opaque, the others blended additively.
        void Draw(const std::vector<Matrix4x4f>& worldToClip, int passes)
        {
            gGLES2.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gGLES2.UseProgram(m_Program);
            gGLES2.BindBuffer(GL_ARRAY_BUFFER, m_Vertices);
            gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
            gGLES2.EnableVertexAttribArray(static_cast<GLuint>(m_Position));
            gGLES2.EnableVertexAttribArray(static_cast<GLuint>(m_Normal));
            gGLES2.VertexAttribPointer(static_cast<GLuint>(m_Position), 3, GL_FLOAT, GL_FALSE, 24, nullptr);
            gGLES2.VertexAttribPointer(static_cast<GLuint>(m_Normal), 3, GL_FLOAT, GL_FALSE, 24,
                                       reinterpret_cast<const void*>(12));
            const float light[4] = {0, 0, -1, 0};
            gGLES2.Uniform4fv(m_Light, 1, light);
            gGLES2.Enable(GL_DEPTH_TEST);
            for (int pass = 0; pass < passes; ++pass)
            {
                if (pass == 1)
                {
                    gGLES2.Enable(GL_BLEND);
                    gGLES2.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
                    gGLES2.DepthMask(GL_FALSE);
                }
                for (const Matrix4x4f& matrix : worldToClip)
                {
                    gGLES2.UniformMatrix4fv(m_Mvp, 1, GL_FALSE, matrix.GetPtr());
                    gGLES2.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
                }
            }
            gGLES2.Disable(GL_BLEND);
            gGLES2.DepthMask(GL_TRUE);
            gGLES2.DisableVertexAttribArray(static_cast<GLuint>(m_Position));
            gGLES2.DisableVertexAttribArray(static_cast<GLuint>(m_Normal));
            gGLES2.Flush();
        }

    private:
        GLuint m_Program = 0;
        GLuint m_Vertices = 0;
        GLuint m_Indices = 0;
        GLint m_Mvp = -1;
        GLint m_Light = -1;
        GLint m_Position = -1;
        GLint m_Normal = -1;
    };

    /// The frame of one camera on the path against the direct loop: forward with a base and an additive pass per
    /// pixel light, or vertex lit with one fixed-function pass under the most important lights.
    void RunFrameAgainstDirectGL(benchmark::State& state, RenderingPath path)
    {
        GLES20TestSupport::DeviceSetup* setup = GLES20Benchmark::SharedDevice();
        if (setup == nullptr)
        {
            state.SkipWithError("No OpenGL ES 2.0 context can be created on this machine");
            return;
        }
        GfxDeviceGLES20& device = *setup->device;
        const int rendererCount = static_cast<int>(state.range(0));
        const int lightCount = static_cast<int>(state.range(1));
        {
            RenderLoopTest::World world;
            GetQualitySettings().SetPixelLightCount(kPixelLights);
            const bool vertexLit = path == RenderingPath::VertexLit;
            Material& material =
                world.MakeMaterial(vertexLit ? RenderLoopTest::FixedFunctionShader("Bench/VertexLit", {"Vertex"})
                                             : RenderLoopTest::LitShader("Bench/Lit", {"ForwardBase", "ForwardAdd"}),
                                   ColorRGBAf(1.0f, 0.5f, 0.25f, 1));
            Camera& camera = world.AddCamera();
            camera.SetRenderingPath(path);

            // A square grid filling the view 20 units ahead: every renderer is visible.
            int side = 1;
            while (side * side < rendererCount)
                ++side;
            const float spacing = 20.0f / static_cast<float>(side);
            Mesh* square = world.Square(spacing * 0.8f);
            std::vector<Transform*> transforms;
            for (int i = 0; i < rendererCount; ++i)
            {
                const Vector3f position(-10.0f + spacing * (static_cast<float>(i % side) + 0.5f),
                                        -10.0f + spacing * (static_cast<float>(i / side) + 0.5f), 20.0f);
                MeshRenderer& renderer = world.AddRenderer(square, position, {&material});
                transforms.push_back(renderer.GetGameObject()->GetComponent<Transform>());
            }
            world.lights.Add(LightType::Directional, 0.5f);
            for (int i = 1; i < lightCount; ++i)
            {
                const float x = -8.0f + 16.0f * static_cast<float>(i - 1) / 6.0f;
                world.lights.Add(LightType::Point, 1.0f, Vector3f(x, 0.0f, 18.0f), 30.0f);
            }

            DirectLoop direct;
            if (!direct.IsValid())
            {
                state.SkipWithError("The direct-GL program does not build");
                return;
            }
            // A warm-up frame: the slots, lists, programs and dynamic buffers reach their size. On a software
            // rasteriser a lit frame of thousands of draws can take most of a second, so the untimed frames are as
            // few as what is reported allows: this one, then one recorded frame of each for their GL calls. The
            // direct loop draws the square as often as the engine drew, and its recorded frame is its warm-up;
            // the engine's comes after it, as every timed engine frame follows a direct one.
            device.GetFrameStats().ClearCounters();
            world.Frame();
            device.ReleaseApiBindings();
            const int passesPerObject = std::max(1, device.GetFrameStats().draws.calls / rendererCount);
            std::vector<Matrix4x4f> worldToClip;
            for (Transform* transform : transforms)
                worldToClip.push_back(camera.GetWorldToClipMatrix() * transform->GetLocalToWorldMatrix());
            size_t engineCalls = 0;
            size_t directCalls = 0;
            int redundant = 0;
            int engineDraws = 0;
            {
                GLES20CallRecorder recorder;
                direct.Draw(worldToClip, passesPerObject);
                directCalls = recorder.GetTotalCount();
                device.InvalidateState();
                recorder.Clear();
                device.GetFrameStats().ClearCounters();
                world.Frame();
                engineDraws = device.GetFrameStats().draws.calls;
                engineCalls = recorder.GetTotalCount();
                redundant = CountRedundantStateCalls(recorder.GetCalls());
            }

            double engineSeconds = 0.0;
            double directSeconds = 0.0;
            uint64_t allocations = 0;
            for (auto _ : state)
            {
                const uint64_t before = PhysicsBenchmark::AllocationCount();
                const Clock::time_point start = Clock::now();
                world.Frame();
                // The direct loop is API code outside the device.
                device.ReleaseApiBindings();
                gGLES2.Flush();
                const Clock::time_point middle = Clock::now();
                allocations += PhysicsBenchmark::AllocationCount() - before;
                direct.Draw(worldToClip, passesPerObject);
                const Clock::time_point end = Clock::now();
                device.InvalidateState();

                const double frame = std::chrono::duration<double>(middle - start).count();
                engineSeconds += frame;
                directSeconds += std::chrono::duration<double>(end - middle).count();
                state.SetIterationTime(frame);
            }
            state.counters["gl_calls"] = double(engineCalls);
            state.counters["gl_calls_direct"] = double(directCalls);
            state.counters["redundant_state"] = double(redundant);
            state.counters["draws"] = double(engineDraws);
            state.counters["allocations"] = double(allocations);
            if (directSeconds > 0.0)
                state.counters["vs_direct"] = engineSeconds / directSeconds;
            if (engineDraws < rendererCount)
                state.SkipWithError("the frame did not draw every renderer");
            else if (allocations != 0)
                state.SkipWithError("a steady frame allocated");
        }
    }
    void BM_ForwardFrameAgainstDirectGL(benchmark::State& state)
    {
        RunFrameAgainstDirectGL(state, RenderingPath::Forward);
    }

    void BM_VertexLitFrameAgainstDirectGL(benchmark::State& state)
    {
        RunFrameAgainstDirectGL(state, RenderingPath::VertexLit);
    }

    // A fixed number of iterations runs each case once: timing to a minimum runs it again, set-up and untimed
    // frames included, whenever the first try falls short. Frames under one light take a few to some tens of
    // milliseconds and are timed ten times; a lit frame, up to a second on a loaded software rasteriser, once.
    BENCHMARK(BM_ForwardFrameAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {1}})
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ForwardFrameAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {4, 8}})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_VertexLitFrameAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {1}})
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_VertexLitFrameAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {4, 8}})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
} // namespace
