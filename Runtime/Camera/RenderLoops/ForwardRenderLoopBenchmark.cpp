// One camera's frame on the forward path, and its twin on the vertex-lit path, on a real headless OpenGL ES 2.0
// context: 200, 1,000 and 5,000 mesh renderers of a lit square under 1, 4 or 8 lights (a directional light and
// point lights; four of them per pixel on the forward path). The baseline, measured in the same run, is a direct-GL
// loop drawing the same mesh as many times with one program, pass by pass, a matrix upload per draw and nothing
// else. Reports the frame's CPU time with "vs_direct" = frame time / direct time, the GL calls of one frame of each,
// the redundant state calls of the engine's frame (a state set to the value it already had) and the heap
// allocations of the steady frames (there must be none). The forward path is also timed against its own draws in
// plain GL, the lit shader's programs drawing in the loop's pass order ("vs_same_draws",
// "gl_calls_same_draws"): what is left of that ratio is the engine's own work.
// The lit shader reads two matrices of each object, the clip and the world matrix, where the direct program reads
// one. A third case draws with a lit shader that reads only the world matrix (and the camera's, which a frame sets
// once), so its calls can be set beside the direct loop's call for call.

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20BenchmarkSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int kPixelLights = 4;
    constexpr float kPointLightRange = 30.0f;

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

    /// The square both direct loops draw: positions and normals interleaved, and its two triangles, in buffers of
    /// their own.
    class SquareBuffers
    {
    public:
        SquareBuffers()
        {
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
        ~SquareBuffers()
        {
            if (!AreGLES20FunctionsLoaded())
                return;
            gGLES2.DeleteBuffers(1, &m_Vertices);
            gGLES2.DeleteBuffers(1, &m_Indices);
        }
        SquareBuffers(const SquareBuffers&) = delete;
        SquareBuffers& operator=(const SquareBuffers&) = delete;

        /// Binds the buffers and points the given attributes (-1: none) at the positions and the normals.
        void Bind(std::initializer_list<GLint> positions, std::initializer_list<GLint> normals) const
        {
            gGLES2.BindBuffer(GL_ARRAY_BUFFER, m_Vertices);
            gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
            for (const GLint position : positions)
                Point(position, nullptr);
            for (const GLint normal : normals)
                Point(normal, reinterpret_cast<const void*>(12));
        }

        /// Disables what Bind enabled.
        void Unbind(std::initializer_list<GLint> attributes) const
        {
            for (const GLint attribute : attributes)
                if (attribute >= 0)
                    gGLES2.DisableVertexAttribArray(static_cast<GLuint>(attribute));
        }

    private:
        static void Point(GLint attribute, const void* offset)
        {
            if (attribute < 0)
                return;
            gGLES2.EnableVertexAttribArray(static_cast<GLuint>(attribute));
            gGLES2.VertexAttribPointer(static_cast<GLuint>(attribute), 3, GL_FLOAT, GL_FALSE, 24, offset);
        }

        GLuint m_Vertices = 0;
        GLuint m_Indices = 0;
    };

    /// The direct-GL side: one program lighting the square by a directional light, drawing every object's first
    /// pass, then every object's next pass, and so on, with a matrix upload per draw and nothing else.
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
        }
        ~DirectLoop()
        {
            if (AreGLES20FunctionsLoaded())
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
            m_Square.Bind({m_Position}, {m_Normal});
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
            m_Square.Unbind({m_Position, m_Normal});
            gGLES2.Flush();
        }

    private:
        SquareBuffers m_Square;
        GLuint m_Program = 0;
        GLint m_Mvp = -1;
        GLint m_Light = -1;
        GLint m_Position = -1;
        GLint m_Normal = -1;
    };

    /// The forward loop's own draws in plain GL: the lit shader's two programs (RenderLoopTest::LitBaseProgram and
    /// LitAddProgram) in the loop's pass order, every object's base pass and then, light by light, every object's
    /// additive pass under that light, each draw with the uniforms it reads that changed since the last one and
    /// nothing else.
    /// Against the pass-by-pass loop above, this one also pays for the second program's matrices and, in every
    /// additive draw, the light's values.
    class SameDrawsLoop
    {
    public:
        SameDrawsLoop()
        {
            m_Base.Build(RenderLoopTest::LitBaseProgram());
            m_Add.Build(RenderLoopTest::LitAddProgram());
            // An attenuation ramp, bright at the light and dark at its range.
            uint8_t ramp[32];
            for (int i = 0; i < 32; ++i)
                ramp[i] = static_cast<uint8_t>(255 - i * 8);
            gGLES2.GenTextures(1, &m_Attenuation);
            gGLES2.BindTexture(GL_TEXTURE_2D, m_Attenuation);
            gGLES2.TexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 32, 1, 0, GL_ALPHA, GL_UNSIGNED_BYTE, ramp);
            gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        ~SameDrawsLoop()
        {
            if (!AreGLES20FunctionsLoaded())
                return;
            gGLES2.DeleteTextures(1, &m_Attenuation);
            gGLES2.DeleteProgram(m_Base.program);
            gGLES2.DeleteProgram(m_Add.program);
        }
        SameDrawsLoop(const SameDrawsLoop&) = delete;
        SameDrawsLoop& operator=(const SameDrawsLoop&) = delete;

        bool IsValid() const { return m_Base.IsValid() && m_Add.IsValid(); }

        /// The point lights of the additive passes, as the uniforms the add program reads.
        void SetLights(const std::vector<Vector3f>& positions)
        {
            m_ToLight.clear();
            m_LightPlaces.clear();
            for (const Vector3f& position : positions)
            {
                Matrix4x4f toLight;
                toLight.SetTranslate(-position / kPointLightRange);
                toLight.Get(0, 0) = toLight.Get(1, 1) = toLight.Get(2, 2) = 1.0f / kPointLightRange;
                m_ToLight.push_back(toLight);
                m_LightPlaces.push_back({position.x, position.y, position.z, 1.0f});
            }
        }

        /// Draws as the forward loop orders its passes: every object's base pass, then for each of passes - 1
        /// point lights every object's additive pass.
        void Draw(const std::vector<Matrix4x4f>& worldToClip, const std::vector<Matrix4x4f>& objectToWorld, int passes)
        {
            gGLES2.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            m_Square.Bind({m_Base.position, m_Add.position}, {m_Base.normal, m_Add.normal});
            gGLES2.Enable(GL_DEPTH_TEST);
            gGLES2.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
            gGLES2.ActiveTexture(GL_TEXTURE0);
            gGLES2.BindTexture(GL_TEXTURE_2D, m_Attenuation);
            const float albedo[4] = {1.0f, 0.5f, 0.25f, 1.0f};
            const float mainLight[4] = {0, 0, -1, 0};
            const float mainColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            const float ambient[4] = {0, 0, 0, 0.2f};
            gGLES2.UseProgram(m_Add.program);
            gGLES2.Uniform4fv(m_Add.color, 1, albedo);
            gGLES2.Uniform1i(m_Add.lightTexture, 0);
            gGLES2.UseProgram(m_Base.program);
            gGLES2.Uniform4fv(m_Base.color, 1, albedo);
            gGLES2.Uniform4fv(m_Base.lightPosition, 1, mainLight);
            gGLES2.Uniform4fv(m_Base.lightColor, 1, mainColor);
            for (const GLint harmonics : {m_Base.harmonicsRed, m_Base.harmonicsGreen, m_Base.harmonicsBlue})
                gGLES2.Uniform4fv(harmonics, 1, ambient);
            gGLES2.Disable(GL_BLEND);
            gGLES2.DepthMask(GL_TRUE);
            for (size_t i = 0; i < worldToClip.size(); ++i)
            {
                gGLES2.UniformMatrix4fv(m_Base.mvp, 1, GL_FALSE, worldToClip[i].GetPtr());
                gGLES2.UniformMatrix4fv(m_Base.objectToWorld, 1, GL_FALSE, objectToWorld[i].GetPtr());
                gGLES2.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            }
            const int additive = std::min(passes - 1, static_cast<int>(m_ToLight.size()));
            if (additive > 0)
            {
                // The point lights are all white: their colour is set once.
                const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                gGLES2.UseProgram(m_Add.program);
                gGLES2.Uniform4fv(m_Add.lightColor, 1, white);
                gGLES2.Enable(GL_BLEND);
                gGLES2.DepthMask(GL_FALSE);
            }
            for (int light = 0; light < additive; ++light)
            {
                gGLES2.UniformMatrix4fv(m_Add.lightMatrix, 1, GL_FALSE, m_ToLight[light].GetPtr());
                gGLES2.Uniform4fv(m_Add.lightPosition, 1, m_LightPlaces[light].data());
                for (size_t i = 0; i < worldToClip.size(); ++i)
                {
                    gGLES2.UniformMatrix4fv(m_Add.mvp, 1, GL_FALSE, worldToClip[i].GetPtr());
                    gGLES2.UniformMatrix4fv(m_Add.objectToWorld, 1, GL_FALSE, objectToWorld[i].GetPtr());
                    gGLES2.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
                }
            }
            gGLES2.Disable(GL_BLEND);
            gGLES2.DepthMask(GL_TRUE);
            gGLES2.BindTexture(GL_TEXTURE_2D, 0);
            m_Square.Unbind({m_Base.position, m_Base.normal, m_Add.position, m_Add.normal});
            gGLES2.Flush();
        }

    private:
        /// One of the two programs and where its inputs are.
        struct Program
        {
            GLuint program = 0;
            GLint position = -1;
            GLint normal = -1;
            GLint mvp = -1;
            GLint objectToWorld = -1;
            GLint color = -1;
            GLint lightPosition = -1;
            GLint lightColor = -1;
            GLint lightMatrix = -1;
            GLint lightTexture = -1;
            GLint harmonicsRed = -1;
            GLint harmonicsGreen = -1;
            GLint harmonicsBlue = -1;

            void Build(const std::string& source)
            {
                const std::string vertex = "#define VERTEX\n" + source;
                const std::string fragment = "#define FRAGMENT\n" + source;
                program = GLES20TestSupport::BuildProgram(vertex.c_str(), fragment.c_str());
                if (program == 0)
                    return;
                position = gGLES2.GetAttribLocation(program, "_glesVertex");
                normal = gGLES2.GetAttribLocation(program, "_glesNormal");
                mvp = gGLES2.GetUniformLocation(program, "glstate_matrix_mvp");
                objectToWorld = gGLES2.GetUniformLocation(program, "_Object2World");
                color = gGLES2.GetUniformLocation(program, "_Color");
                lightPosition = gGLES2.GetUniformLocation(program, "_WorldSpaceLightPos0");
                lightColor = gGLES2.GetUniformLocation(program, "_LightColor0");
                lightMatrix = gGLES2.GetUniformLocation(program, "_LightMatrix0");
                lightTexture = gGLES2.GetUniformLocation(program, "_LightTexture0");
                harmonicsRed = gGLES2.GetUniformLocation(program, "fenra_SHAr");
                harmonicsGreen = gGLES2.GetUniformLocation(program, "fenra_SHAg");
                harmonicsBlue = gGLES2.GetUniformLocation(program, "fenra_SHAb");
            }
            bool IsValid() const { return program != 0 && position >= 0 && normal >= 0; }
        };

        SquareBuffers m_Square;
        Program m_Base;
        Program m_Add;
        GLuint m_Attenuation = 0;
        std::vector<Matrix4x4f> m_ToLight;
        std::vector<std::array<float, 4>> m_LightPlaces;
    };

    /// What draws a case's frame.
    enum class FrameShader
    {
        /// The lit shader, a base and an additive pass per pixel light.
        Lit,
        /// Its base pass alone, placing the vertex from the world matrix.
        LitFromWorldMatrix,
        /// One fixed-function pass under the most important lights.
        VertexLit,
    };

    /// The frame of one camera on the path against the direct loop: forward with a base and an additive pass per
    /// pixel light, or vertex lit with one fixed-function pass under the most important lights.
    /// Untimed rounds of all three loops before the timed ones.
    constexpr int kWarmUpRounds = 3;

    void RunFrameAgainstDirectGL(benchmark::State& state, FrameShader shader)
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
            const bool vertexLit = shader == FrameShader::VertexLit;
            std::string shaderText;
            switch (shader)
            {
                case FrameShader::Lit:
                    shaderText = RenderLoopTest::LitShader("Bench/Lit", {"ForwardBase", "ForwardAdd"});
                    break;
                case FrameShader::LitFromWorldMatrix:
                    shaderText = RenderLoopTest::LitShader("Bench/LitFromWorldMatrix", {"ForwardBase"}, "Geometry",
                                                           RenderLoopTest::LitPosition::WorldMatrix);
                    break;
                case FrameShader::VertexLit:
                    shaderText = RenderLoopTest::FixedFunctionShader("Bench/VertexLit", {"Vertex"});
                    break;
            }
            Material& material = world.MakeMaterial(shaderText, ColorRGBAf(1.0f, 0.5f, 0.25f, 1));
            Camera& camera = world.AddCamera();
            camera.SetRenderingPath(vertexLit ? RenderingPath::VertexLit : RenderingPath::Forward);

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
            std::vector<Vector3f> lightPositions;
            for (int i = 1; i < lightCount; ++i)
            {
                const float x = -8.0f + 16.0f * static_cast<float>(i - 1) / 6.0f;
                world.lights.Add(LightType::Point, 1.0f, Vector3f(x, 0.0f, 18.0f), kPointLightRange);
                lightPositions.push_back(Vector3f(x, 0.0f, 18.0f));
            }

            DirectLoop direct;
            // Only the lit shader's draws are drawn in plain GL too; the world-matrix case's draw as the direct
            // loop's do, one matrix each.
            std::unique_ptr<SameDrawsLoop> sameDraws;
            if (shader == FrameShader::Lit)
                sameDraws = std::make_unique<SameDrawsLoop>();
            if (!direct.IsValid() || (sameDraws != nullptr && !sameDraws->IsValid()))
            {
                state.SkipWithError("The direct-GL programs do not build");
                return;
            }
            // A warm-up frame: the slots, lists, programs and dynamic buffers reach their size. On a software
            // rasteriser a lit frame of thousands of draws can take most of a second, so the untimed frames are
            // few: this one, one recorded frame of each for their GL calls, then the warm-up rounds below. The
            // direct loop draws the square as often as the engine drew; the engine's recorded frame comes after
            // the direct one, as every timed engine frame follows a direct one.
            device.GetFrameStats().ClearCounters();
            world.Frame();
            device.ReleaseApiBindings();
            const int passesPerObject = std::max(1, device.GetFrameStats().draws.calls / rendererCount);
            std::vector<Matrix4x4f> worldToClip;
            std::vector<Matrix4x4f> objectToWorld;
            for (Transform* transform : transforms)
            {
                objectToWorld.push_back(transform->GetLocalToWorldMatrix());
                worldToClip.push_back(camera.GetWorldToClipMatrix() * objectToWorld.back());
            }
            if (sameDraws != nullptr)
                sameDraws->SetLights(lightPositions);
            auto drawSame = [&] { sameDraws->Draw(worldToClip, objectToWorld, passesPerObject); };
            size_t engineCalls = 0;
            size_t directCalls = 0;
            size_t sameDrawsCalls = 0;
            int redundant = 0;
            int engineDraws = 0;
            {
                GLES20CallRecorder recorder;
                direct.Draw(worldToClip, passesPerObject);
                directCalls = recorder.GetTotalCount();
                if (sameDraws != nullptr)
                {
                    recorder.Clear();
                    drawSame();
                    sameDrawsCalls = recorder.GetTotalCount();
                }
                device.InvalidateState();
                recorder.Clear();
                device.GetFrameStats().ClearCounters();
                world.Frame();
                engineDraws = device.GetFrameStats().draws.calls;
                engineCalls = recorder.GetTotalCount();
                redundant = CountRedundantStateCalls(recorder.GetCalls());
            }

            // Rounds like the timed ones, untimed: the software rasteriser compiles some of its state variants
            // only in the second or third frame that needs them (one such frame took twenty times the others),
            // which in a run of ten timed frames outweighed all the rest.
            for (int round = 0; round < kWarmUpRounds; ++round)
            {
                world.Frame();
                device.ReleaseApiBindings();
                direct.Draw(worldToClip, passesPerObject);
                if (sameDraws != nullptr)
                    drawSame();
                device.InvalidateState();
            }

            double engineSeconds = 0.0;
            double directSeconds = 0.0;
            double sameDrawsSeconds = 0.0;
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
                if (sameDraws != nullptr)
                {
                    drawSame();
                    sameDrawsSeconds += std::chrono::duration<double>(Clock::now() - end).count();
                }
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
            if (sameDraws != nullptr)
            {
                state.counters["gl_calls_same_draws"] = double(sameDrawsCalls);
                if (sameDrawsSeconds > 0.0)
                    state.counters["vs_same_draws"] = engineSeconds / sameDrawsSeconds;
            }
            if (engineDraws < rendererCount)
                state.SkipWithError("the frame did not draw every renderer");
            else if (allocations != 0)
                state.SkipWithError("a steady frame allocated");
        }
    }
    void BM_ForwardFrameAgainstDirectGL(benchmark::State& state)
    {
        RunFrameAgainstDirectGL(state, FrameShader::Lit);
    }

    void BM_ForwardFrameFromWorldMatrixAgainstDirectGL(benchmark::State& state)
    {
        RunFrameAgainstDirectGL(state, FrameShader::LitFromWorldMatrix);
    }

    void BM_VertexLitFrameAgainstDirectGL(benchmark::State& state)
    {
        RunFrameAgainstDirectGL(state, FrameShader::VertexLit);
    }

    // A fixed number of iterations runs each case once: timing to a minimum runs it again, set-up and untimed
    // frames included, whenever the first try falls short. Frames under one light take a few to some tens of
    // milliseconds and are timed forty times (on a shared machine single frames swing by half either way); a lit
    // frame, up to a second on a loaded software rasteriser, once.
    BENCHMARK(BM_ForwardFrameAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {1}})
        ->UseManualTime()
        ->Iterations(40)
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ForwardFrameAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {4, 8}})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ForwardFrameFromWorldMatrixAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {1}})
        ->UseManualTime()
        ->Iterations(40)
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_VertexLitFrameAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {1}})
        ->UseManualTime()
        ->Iterations(40)
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_VertexLitFrameAgainstDirectGL)
        ->ArgsProduct({{200, 1000, 5000}, {4, 8}})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
} // namespace
