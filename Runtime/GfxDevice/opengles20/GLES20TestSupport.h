#pragma once
// Test and benchmark support for the OpenGL ES 2.0 device: a headless context with the device on it, and a small
// GLSL program that stands in for the engine's program code so draws render for real.

#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include <memory>
#include <string>
#include <vector>

namespace GLES20TestSupport
{
    constexpr int kSize = 64;

    /// Compiles and links; 0 on failure (the logs go to the returned text).
    inline GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* errors = nullptr)
    {
        auto compile = [errors](GLenum type, const char* source) -> GLuint
        {
            GLuint shader = gGLES2.CreateShader(type);
            gGLES2.ShaderSource(shader, 1, &source, nullptr);
            gGLES2.CompileShader(shader);
            GLint ok = 0;
            gGLES2.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok && errors != nullptr)
            {
                char log[2048] = {};
                gGLES2.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
                *errors += log;
            }
            return ok ? shader : 0;
        };
        const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
        if (vertex == 0 || fragment == 0)
            return 0;
        const GLuint program = gGLES2.CreateProgram();
        gGLES2.AttachShader(program, vertex);
        gGLES2.AttachShader(program, fragment);
        gGLES2.BindAttribLocation(program, 0, "_glesVertex");
        gGLES2.BindAttribLocation(program, 1, "_glesColor");
        gGLES2.BindAttribLocation(program, 3, "_glesMultiTexCoord0");
        gGLES2.LinkProgram(program);
        gGLES2.DeleteShader(vertex);
        gGLES2.DeleteShader(fragment);
        GLint linked = 0;
        gGLES2.GetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            gGLES2.DeleteProgram(program);
            return 0;
        }
        return program;
    }

    /// Draws vertex colours through the device's model-view-projection matrix. With the recorded alpha test
    /// "greater", fragments whose alpha is not above the reference are discarded, as a generated program would.
    /// The texture-coordinate variant shows texture matrix 0 times the position as red and green.
    class ColorProgramProvider : public GLES20DrawProgramProvider
    {
    public:
        enum class Output
        {
            VertexColor,
            TextureMatrix0,
        };

        explicit ColorProgramProvider(Output output = Output::VertexColor)
        {
            const char* vertex = "attribute vec4 _glesVertex;\n"
                                 "attribute vec4 _glesColor;\n"
                                 "uniform mat4 glstate_matrix_mvp;\n"
                                 "uniform mat4 glstate_matrix_texture0;\n"
                                 "varying vec4 v_color;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                 "    v_color = TEXGEN ? vec4((glstate_matrix_texture0 * _glesVertex).xy, 0.0, 1.0)\n"
                                 "                     : _glesColor;\n"
                                 "}\n";
            std::string vertexSource =
                std::string(output == Output::TextureMatrix0 ? "#define TEXGEN true\n" : "#define TEXGEN false\n") +
                vertex;
            const char* plain = "precision mediump float;\n"
                                "varying vec4 v_color;\n"
                                "void main() { gl_FragColor = v_color; }\n";
            const char* greater = "precision mediump float;\n"
                                  "uniform float _glesAlphaTestReference;\n"
                                  "varying vec4 v_color;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    if (!(v_color.a > _glesAlphaTestReference)) discard;\n"
                                  "    gl_FragColor = v_color;\n"
                                  "}\n";
            m_Plain = Make(vertexSource.c_str(), plain);
            m_Greater = Make(vertexSource.c_str(), greater);
        }

        ~ColorProgramProvider() override
        {
            if (AreGLES20FunctionsLoaded())
            {
                gGLES2.DeleteProgram(m_Plain.name);
                gGLES2.DeleteProgram(m_Greater.name);
            }
        }

        bool IsValid() const { return m_Plain.name != 0 && m_Greater.name != 0; }

        const DeviceMatrixParamTable* ApplyForDraw(GfxDeviceGLES20& device, GpuProgram* passProgram,
                                                   const Tintforge::PropertySheet* properties) override
        {
            ++applyCount;
            const bool greater = device.GetFixedFunctionState().alphaTest == CompareFunction::Greater;
            const Variant& variant = greater ? m_Greater : m_Plain;
            device.BindProgram(variant.name);
            if (variant.alphaReferenceLocation != -1)
            {
                const float reference = device.GetBuiltinParamValues().GetVector(BuiltinVector::FFAlphaTestReference).x;
                gGLES2.Uniform1fv(variant.alphaReferenceLocation, 1, &reference);
            }
            return &variant.table;
        }

        int applyCount = 0;

    private:
        struct Variant
        {
            GLuint name = 0;
            GLint alphaReferenceLocation = -1;
            DeviceMatrixParamTable table;
        };

        static Variant Make(const char* vertex, const char* fragment)
        {
            Variant variant;
            variant.name = BuildProgram(vertex, fragment);
            if (variant.name == 0)
                return variant;
            // Register the device matrices the way the program code does: by the names of the active uniforms.
            GLint count = 0;
            gGLES2.GetProgramiv(variant.name, GL_ACTIVE_UNIFORMS, &count);
            for (GLint i = 0; i < count; ++i)
            {
                char name[256] = {};
                GLint size = 0;
                GLenum type = 0;
                gGLES2.GetActiveUniform(variant.name, i, sizeof(name), nullptr, &size, &type, name);
                const GLint location = gGLES2.GetUniformLocation(variant.name, name);
                if (type == GL_FLOAT_MAT4)
                    FindDeviceMatrix(variant.table, name, location, 4, 4);
                else if (std::string(name) == "_glesAlphaTestReference")
                    variant.alphaReferenceLocation = location;
            }
            return variant;
        }

        Variant m_Plain;
        Variant m_Greater;
    };

    /// A headless context with the process-wide device on it.
    struct DeviceSetup
    {
        std::unique_ptr<GLContext> context;
        GfxDeviceGLES20* device = nullptr;

        /// False when no OpenGL ES 2.0 context can be made on this machine.
        bool Create(const GLES20ProbeOptions& options = GLES20ProbeOptions())
        {
            GLContext::Settings settings;
            settings.width = kSize;
            settings.height = kSize;
            context = GLContext::CreateHeadless(settings);
            if (context == nullptr)
                return false;
            gGraphicsCaps = GraphicsCaps();
            device = static_cast<GfxDeviceGLES20*>(CreateGfxDevice(GfxApi::OpenGLES20, options));
            return device != nullptr;
        }

        /// Destroys the device only when this setup made it: a Create that found the process's one device taken
        /// must not tear down its owner's.
        void Destroy()
        {
            if (device != nullptr)
                DestroyGfxDevice();
            device = nullptr;
            context.reset();
        }

        ~DeviceSetup() { Destroy(); }
    };

    /// A blend descriptor with the same factors for colour and alpha.
    inline GfxBlendState Blend(BlendMode source, BlendMode destination)
    {
        GfxBlendState state;
        state.srcBlend = source;
        state.dstBlend = destination;
        return state;
    }

    /// The pixels of the current target, bottom row first, four bytes each.
    inline std::vector<uint8_t> ReadPixels(GfxDevice& device, int left = 0, int bottom = 0, int width = kSize,
                                           int height = kSize)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        device.CaptureScreenshot(left, bottom, width, height, pixels.data());
        return pixels;
    }

    /// The vertex array object bound in the API; 0 without vertex array objects.
    inline GLint BoundVertexArray()
    {
        GLint name = 0;
        if (gGraphicsCaps.gles20.hasVertexArrayObject)
            gGLES2.GetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &name);
        return name;
    }

    /// What API code outside the device may leave in the vertex input state: an element buffer of zero indices
    /// bound, and attribute 0 pointed at a client array of zeros (then disabled again, as the device found it). A
    /// mesh draw that read this wiring would draw nothing. Returns the element buffer, for ReleaseScribbledBuffer.
    inline GLuint ScribbleOverVertexInput()
    {
        static const float s_Zeros[12] = {};
        static const uint16_t s_ZeroIndices[6] = {};
        GLuint indices = 0;
        gGLES2.GenBuffers(1, &indices);
        gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        gGLES2.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(s_ZeroIndices), s_ZeroIndices, GL_STATIC_DRAW);
        gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0);
        gGLES2.EnableVertexAttribArray(0);
        gGLES2.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, s_Zeros);
        gGLES2.DisableVertexAttribArray(0);
        return indices;
    }

    /// Deletes the buffer ScribbleOverVertexInput left bound, with the device's bindings released first.
    inline void ReleaseScribbledBuffer(GfxDevice& device, GLuint buffer)
    {
        device.ReleaseApiBindings();
        gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gGLES2.DeleteBuffers(1, &buffer);
    }
} // namespace GLES20TestSupport
