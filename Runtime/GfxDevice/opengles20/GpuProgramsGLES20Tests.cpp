// GLSL ES programs made from program texts, compiled, linked and drawn for real on the headless context.

#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/GfxDevice/opengles20/GLES20ProgramProvider.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

using GLES20TestSupport::kSize;
using namespace GLES20ProgramTestSupport;

namespace
{
    // The target must hold exactly this colour wherever a program that is not supported was drawn,
    // because such draws go through the error program.
    const std::vector<uint8_t> kMagenta = Rgba(255, 0, 255, 255);

    // A program text with the usual vertex stage and the given fragment stage. The tag keeps texts of different
    // tests apart in the process-wide cache.
    std::string ProgramText(const std::string& tag, const std::string& fragment, const std::string& vertex = "")
    {
        // An empty vertex argument selects the default stage, which transforms by
        // glstate_matrix_mvp, so draws made with it follow the device's matrices. A stage passed
        // in replaces it whole and has to declare its own attributes and uniforms.
        const std::string vertexStage = !vertex.empty()
                                            ? vertex
                                            : "attribute vec4 _glesVertex;\n"
                                              "uniform mat4 glstate_matrix_mvp;\n"
                                              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
        // The tag stands before both #ifdef blocks, so it belongs to the part both stages share
        // and makes the whole text unique as a cache key. "#endif" is appended directly, so each
        // stage has to end with a newline or the directive would land on its last code line.
        return "!!GLES\n// " + tag + "\n#ifdef VERTEX\n" + vertexStage + "#endif\n#ifdef FRAGMENT\n" + fragment +
               "#endif\n";
    }

    GlslGpuProgramGLES20* AsGlsl(GpuProgram* program)
    {
        // Gives null both for a null program and for one of another class, so a single ASSERT_NE
        // on the result covers a failed creation and a wrong kind.
        return dynamic_cast<GlslGpuProgramGLES20*>(program);
    }

    /// Releases a program when the test ends, so the cache never keeps one past its context.
    struct ProgramHandle
    {
        // Holds one reference, the one its CreateGpuProgram call returned. Use one handle for each
        // call and don't copy it: the destructor releases unconditionally when the pointer is set,
        // so a copy would give back the same reference twice.
        GpuProgram* program = nullptr;
        explicit ProgramHandle(GpuProgram* p) : program(p) {}
        // A handle local to a test body is destroyed before TearDown runs, so the program is
        // released while the fixture's device still exists. The null check lets a test wrap the
        // result of a creation that failed.
        ~ProgramHandle()
        {
            if (program != nullptr)
                program->Release();
        }
        GlslGpuProgramGLES20* glsl() const { return AsGlsl(program); }
    };

    // Stands in for a device of another renderer kind by overwriting m_Renderer after the base
    // constructor has run. It is made current with SetGfxDevice, and the test has to put the
    // fixture's device back before this object goes out of scope.
    class RendererKindDevice : public GfxDeviceGLES20
    {
    public:
        explicit RendererKindDevice(int32_t kind) { m_Renderer = kind; }
    };
} // namespace

// Adds pass programs to the draw fixture: a test builds a program from text, gives it values
// through a TestSheet, draws a quad over the target and reads pixels back or counts GL calls. The
// sheet access is installed for the length of each test.
class GLES20ProgramTest : public GLES20DrawTest
{
protected:
    void SetUp() override
    {
        GLES20DrawTest::SetUp();
        InstallTestSheets();
    }

    void TearDown() override
    {
        // Replaces the access functions set by InstallTestSheets with default ones, including a
        // counting reader that a test may have installed over them. This comes before the base
        // teardown, so nothing of the test's sheets stays registered afterwards.
        SetShaderPropertyAccess(ShaderPropertyAccess());
        GLES20DrawTest::TearDown();
    }

    /// Covers the whole target through the pass program.
    void DrawWith(GpuProgram* program, const TestSheet* sheet = nullptr)
    {
        // The same program goes in for both stages because a "!!GLES" text holds both. Without a
        // sheet the properties are null, which suits programs that read only device values or
        // constants.
        m_Device->SetShaders(program, program, sheet != nullptr ? AsSheet(*sheet) : nullptr);
        DrawQuad(0.0f, ColorRGBAf(1, 1, 1, 1));
    }

    /// Recreates the device's state and links the program again in place, which resets every uniform it holds,
    /// then clears the target to black.
    void RecreateStateAndRelink(GlslGpuProgramGLES20& program)
    {
        // The order matters. The device first drops what it knows of the context, then the relink,
        // issued straight through the GL table so the device does not hear of it, sets the
        // uniforms back to zero as OpenGL ES defines. The viewport has to be set again after the
        // reload, and the black clear makes a draw that covers nothing visible in the pixels.
        m_Device->ReloadResources();
        gGLES2.LinkProgram(program.GetProgramName(0));
        m_Device->SetViewport(0, 0, kSize, kSize);
        m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    }

    GLES20ProgramProvider& OwnProvider()
    {
        // The cast is unchecked and relies on the fixture's device using a GLES20ProgramProvider.
        // Tests go through it to reach the error program and the count of draws that fell back to
        // it.
        return static_cast<GLES20ProgramProvider&>(*m_Device->GetDrawProgramProvider());
    }
};

// [SECTION] Program texts and the cache

TEST_F(GLES20ProgramTest, ProgramTextsAreClassifiedByPrefix)
{
    struct Case
    {
        // Also the trace name of the case. The part up to the first blank is what gets classified;
        // the rest only makes the text distinct.
        const char* text;
        const char* shaderError; // what the shader being loaded hears, or null
        const char* logged;      // what the log says, or null
    };
    // Every text here must give no program; the cases differ in who is told. For the unrecognized
    // one the message quotes the first ten characters, so "Unknown dialect text" appears as
    // "Unknown di" followed by " ...".
    const Case cases[] = {
        {"!!ARBvp1.0 classify", nullptr, nullptr},
        {"3.0-!!ARBvp1.0 classify", nullptr, nullptr},
        {"!!ARBfp1.0 classify", nullptr, nullptr},
        {"3.0-!!ARBfp1.0 classify", nullptr, nullptr},
        {"!!GLSL classify", nullptr, nullptr},
        {"vs_2_0 classify", nullptr, nullptr},
        {"ps_3_0 classify", nullptr, nullptr},
        {"vs_dx11 classify", nullptr, nullptr},
        {"sce_fp_rsx classify", nullptr, nullptr},
        {"agal_vs classify", nullptr, nullptr},
        {"!!ATIfs1.0 classify", nullptr, "@TODO: found ATIfs1.0 shader; those are not supported anymore"},
        {"!!error", nullptr, "Shader had programs with errors, disabling subshader"},
        {"", "Empty program string", nullptr},
        {"Unknown dialect text", "Unrecognized program string: Unknown di ...", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The log is cleared for each case, so the count of one below belongs to this creation
        // alone and not to an earlier case.
        ForgetLogged();
        std::vector<std::string> errors;
        EXPECT_EQ(CreateGpuProgram(c.text, &errors), nullptr);
        if (c.shaderError != nullptr)
        {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.shaderError);
        }
        else
        {
            EXPECT_TRUE(errors.empty());
        }
        // A null entry only means that nothing is expected of the log; it does not check that the
        // log stayed silent.
        if (c.logged != nullptr)
        {
            EXPECT_EQ(CountLogged(c.logged, LogType::Error), 1);
        }
    }

    // The prefix with nothing after it still yields a program object. It counts as supported
    // although nothing was compiled or linked, which is why its GL name is 0. Passing null for the
    // error list is allowed.
    ProgramHandle empty(CreateGpuProgram("!!GLES", nullptr));
    ASSERT_NE(empty.glsl(), nullptr) << "an empty GLSL ES text is an empty program";
    EXPECT_EQ(empty.program->GetKind(), GpuProgramKind::GlslES);
    EXPECT_TRUE(empty.program->IsSupported());
    EXPECT_EQ(empty.glsl()->GetProgramName(0), 0u);

    // The question is answered from the prefix without compiling: "anything" is no valid GLSL, yet
    // the text is usable. A text with no known prefix is accepted here too, while CreateGpuProgram
    // returns null for one and reports it.
    EXPECT_TRUE(CanUseGpuProgram("!!GLES anything"));
    EXPECT_FALSE(CanUseGpuProgram("!!ARBfp1.0 anything"));
    EXPECT_FALSE(CanUseGpuProgram("ps_2_0 anything"));
    // Creating the ATIfs1.0 program in the loop logs the same message, so the log is cleared to
    // show that this query logs it by itself, once.
    ForgetLogged();
    EXPECT_FALSE(CanUseGpuProgram("!!ATIfs1.0 anything"));
    EXPECT_EQ(CountLogged("@TODO: found ATIfs1.0 shader", LogType::Error), 1);
    EXPECT_TRUE(CanUseGpuProgram("something else entirely"));
}

TEST_F(GLES20ProgramTest, IdenticalTextsShareOneProgram)
{
    const std::string text = ProgramText("shared", "void main() { gl_FragColor = vec4(1.0); }\n");
    // The cache and its counters are process-wide and keep growing across tests, so only
    // differences from this snapshot mean anything.
    const GpuProgramCacheStats before = GetGpuProgramCacheStats();
    GpuProgram* first = CreateGpuProgram(text, nullptr);
    GpuProgram* second = CreateGpuProgram(text, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    GpuProgramCacheStats now = GetGpuProgramCacheStats();
    EXPECT_EQ(now.created, before.created + 1);
    EXPECT_EQ(now.hits, before.hits + 1);
    EXPECT_EQ(now.entries, before.entries + 1);

    // Both pointers are the same object, and each creation added one reference. With two
    // references the first release only lowers the count to 1 and the entry stays; the second
    // release removes the entry, after which neither pointer may be used.
    second->Release();
    EXPECT_EQ(first->GetReferenceCount(), 1) << "one pass still holds it";
    EXPECT_EQ(GetGpuProgramCacheStats().entries, before.entries + 1);
    first->Release();
    EXPECT_EQ(GetGpuProgramCacheStats().entries, before.entries) << "the last release leaves the cache";

    ProgramHandle again(CreateGpuProgram(text, nullptr));
    // Two above the snapshot: one for the first build and one for this rebuild. Had the entry
    // outlived its last release, this call would have been a hit and the count would have stayed
    // at one.
    EXPECT_EQ(GetGpuProgramCacheStats().created, before.created + 2) << "built anew";
}

TEST_F(GLES20ProgramTest, TextsWithoutAProgramStayEmptyAndCountNothing)
{
    const GpuProgramCacheStats before = GetGpuProgramCacheStats();
    // The text has to be unique to this test. The first call stores an entry without a program,
    // and if another test had stored it already, the created count would not rise. No program is
    // returned, so there is nothing to release and the entry stays.
    EXPECT_EQ(CreateGpuProgram("!!ARBfp1.0 remembered as nothing", nullptr), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CreateGpuProgram("!!ARBfp1.0 remembered as nothing", nullptr), nullptr);
    const GpuProgramCacheStats now = GetGpuProgramCacheStats();
    EXPECT_EQ(now.created, before.created + 1) << "classified once";
    EXPECT_EQ(now.hits, before.hits) << "hits on an empty entry count nothing";
    EXPECT_EQ(now.entries, before.entries + 1);
}

TEST_F(GLES20ProgramTest, GlslESProgramsNeedAnES2Renderer)
{
    // Both devices live on the stack and are declared before the program handle, so the handle is
    // released first, while they still exist.
    RendererKindDevice other(GfxRenderer::OpenGLES11);
    SetGfxDevice(&other);
    EXPECT_FALSE(CanUseGpuProgram("!!GLES kind"));
    // The two creations need different tags. The cache also remembers texts that gave no program,
    // so asking for this same text again under the second device would return the remembered null
    // instead of building it.
    EXPECT_EQ(CreateGpuProgram(ProgramText("kind 7", "void main() { gl_FragColor = vec4(1.0); }\n"), nullptr), nullptr);
    RendererKindDevice ten(10);
    SetGfxDevice(&ten);
    EXPECT_TRUE(CanUseGpuProgram("!!GLES kind"));
    ProgramHandle built(
        CreateGpuProgram(ProgramText("kind 10", "void main() { gl_FragColor = vec4(1.0); }\n"), nullptr));
    EXPECT_NE(built.glsl(), nullptr);
    // The fixture's device has to be current again before the local devices are destroyed and
    // TearDown runs. The checks above are EXPECTs, so a failing one does not return early and skip
    // this line.
    SetGfxDevice(m_Device);
}

// [SECTION] Compiling and linking

TEST_F(GLES20ProgramTest, ProgramsBindAttributesAndDraw)
{
    // The fragment colour is the vertex colour times the texture coordinate's w. White pixels
    // therefore show that the colour reached its attribute and that w arrived as 1.
    const std::string text = ProgramText("attributes", "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n",
                                         "attribute vec4 _glesVertex;\n"
                                         "attribute vec4 _glesColor;\n"
                                         "attribute vec4 _glesMultiTexCoord0;\n"
                                         "uniform mat4 glstate_matrix_mvp;\n"
                                         "varying lowp vec4 c;\n"
                                         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; c = _glesColor"
                                         " * _glesMultiTexCoord0.w; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    ASSERT_TRUE(program.program->IsSupported());

    const ChannelAssigns* channels = program.program->GetChannels();
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetSourceForTarget(VertexComponent::Vertex), ShaderChannel::Vertex);
    EXPECT_EQ(channels->GetSourceForTarget(VertexComponent::Color), ShaderChannel::Color);
    EXPECT_EQ(channels->GetSourceForTarget(VertexComponent::TexCoord0), ShaderChannel::TexCoord0);
    // Compared as a whole mask, so a channel bound without being used by the program fails here,
    // not only a missing one.
    EXPECT_EQ(channels->GetSourceMap(), ChannelMask::Vertex | ChannelMask::Color | ChannelMask::TexCoord0);
    EXPECT_TRUE(channels->IsDirectlyWired());
    const GLuint name = program.glsl()->GetProgramName(0);
    // These are the fixed attribute locations: colour at 1 and the first texture coordinate at 3.
    // The tangent test builds on the second, as two coordinates further on is location 5.
    EXPECT_EQ(gGLES2.GetAttribLocation(name, "_glesColor"), 1);
    EXPECT_EQ(gGLES2.GetAttribLocation(name, "_glesMultiTexCoord0"), 3);

    // The stored sources: the shared part and each stage's block.
    EXPECT_NE(program.glsl()->GetVertexSource().find("// attributes"), std::string::npos);
    EXPECT_EQ(program.glsl()->GetVertexSource().find("gl_FragColor"), std::string::npos);
    EXPECT_NE(program.glsl()->GetFragmentSource().find("gl_FragColor"), std::string::npos);

    DrawWith(program.program);
    EXPECT_EQ(Pixel(10, 10), Rgba(255, 255, 255, 255)) << "the quad's vertex colour";
    EXPECT_EQ(OwnProvider().GetErrorDrawCount(), 0);
}

TEST_F(GLES20ProgramTest, CompileErrorsNameTheirLineAndDrawMagenta)
{
    // Line 9 of the text holds the error.
    const std::string text = "!!GLES\n"           // 1
                             "// compile error\n" // 2
                             "#ifdef VERTEX\n"    // 3
                             "attribute vec4 _glesVertex;\n"
                             "uniform mat4 glstate_matrix_mvp;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                             "#endif\n"          // 7
                             "#ifdef FRAGMENT\n" // 8
                             "void main() { gl_FragColor = undeclaredThing; }\n"
                             "#endif\n";
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr) << "a broken program is still a program, not a crash";
    EXPECT_FALSE(program.program->IsSupported());
    // The logged source starts with the defines put before the text, so it is not the source as
    // written. The line number reported further down has to make up for those extra lines.
    EXPECT_EQ(CountLogged("GLES20: failed to compile fragment shader:\n#define IN_HIGHP highp", LogType::Error), 1);
    EXPECT_EQ(CountLogged("undeclaredThing", LogType::Error), 2) << "the full source and the located error";
    // Lines count from the top of the program text, whatever the compiler saw before them.
    EXPECT_EQ(CountLogged("GLES20: fragment shader error at line 9 of the program text", LogType::Error), 1);
    EXPECT_EQ(CountLogged("failed to compile vertex shader", LogType::Error), 0);

    // Drawing with the broken program is allowed. The provider puts its error program in its place
    // and counts the draw; the second pixel, near the opposite corner, shows that the quad still
    // covers the target.
    DrawWith(program.program);
    EXPECT_EQ(Pixel(10, 10), kMagenta);
    EXPECT_EQ(Pixel(kSize - 2, kSize - 2), kMagenta);
    EXPECT_EQ(OwnProvider().GetErrorDrawCount(), 1);
    EXPECT_NE(OwnProvider().GetErrorProgram(), 0u);
}

TEST_F(GLES20ProgramTest, LinkErrorsPrintBothSources)
{
    // The stages disagree on a varying's type: each compiles, the link fails.
    const std::string text =
        ProgramText("link error", "varying lowp vec3 v;\nvoid main() { gl_FragColor = vec4(v, 1.0); }\n",
                    "attribute vec4 _glesVertex;\n"
                    "varying vec4 v;\n"
                    "void main() { gl_Position = _glesVertex; v = _glesVertex; }\n");
    // The console query and the log's remembered stream are process-wide. The stream is forgotten
    // before the capture starts, and both are reset once the text is taken. That happens ahead of
    // the first ASSERT, since a failing one returns from the test and would leave the query
    // installed.
    SetConsoleReadyQuery([] { return true; });
    LogInternal::ForgetConsoleStream();
    testing::internal::CaptureStdout();
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    const std::string printed = testing::internal::GetCapturedStdout();
    SetConsoleReadyQuery(nullptr);
    LogInternal::ForgetConsoleStream();

    ASSERT_NE(program.glsl(), nullptr);
    EXPECT_FALSE(program.program->IsSupported());
    EXPECT_NE(printed.find("-------- GLSL info log: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Vertex Shader:\n#define IN_HIGHP highp"), std::string::npos);
    // The fragment stage gets a default float precision after the three defines. GLSL ES defines
    // none for floats in fragment shaders, so a text that declares a float without a qualifier
    // would not compile without this line.
    EXPECT_NE(printed.find("Fragment Shader:\n#define IN_HIGHP highp\n#define IN_MEDIUMP mediump\n#define IN_LOWP "
                           "lowp\nprecision mediump float;\n"),
              std::string::npos);
    DrawWith(program.program);
    EXPECT_EQ(Pixel(10, 10), kMagenta);
}

TEST_F(GLES20ProgramTest, TangentIsBoundOnlyWhenTheSourceUsesIt)
{
    // The tangent's name occurs once in this source, in its declaration, so it counts as unused
    // and no channel is set up for it.
    const std::string declared = ProgramText("tangent once", "void main() { gl_FragColor = vec4(1.0); }\n",
                                             "attribute vec4 _glesVertex;\nattribute vec4 _glesTANGENT;\n"
                                             "void main() { gl_Position = _glesVertex; }\n");
    ProgramHandle once(CreateGpuProgram(declared, nullptr));
    ASSERT_NE(once.glsl(), nullptr);
    EXPECT_EQ(once.program->GetChannels()->GetSourceMap() & ChannelMask::Tangent, 0u);

    // Here the name occurs a second time, in main. The first texture coordinate is multiplied by
    // 0.0, which makes the source use it without moving the vertex.
    const std::string used = ProgramText("tangent used", "varying lowp vec4 t;\nvoid main() { gl_FragColor = t; }\n",
                                         "attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\n"
                                         "attribute vec4 _glesTANGENT;\nvarying vec4 t;\n"
                                         "void main() { gl_Position = _glesVertex + 0.0 * _glesMultiTexCoord0; t = "
                                         "_glesTANGENT; }\n");
    ProgramHandle twice(CreateGpuProgram(used, nullptr));
    ASSERT_NE(twice.glsl(), nullptr);
    ASSERT_TRUE(twice.program->IsSupported());
    const VertexComponent texCoord2 = static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + 2);
    EXPECT_EQ(twice.program->GetChannels()->GetSourceForTarget(texCoord2), ShaderChannel::Tangent)
        << "the first free coordinate after the two the program may use";
    // Location 5 follows from the coordinates' fixed order: the first sits at 3, and the tangent
    // takes the one two places after it.
    EXPECT_EQ(gGLES2.GetAttribLocation(twice.glsl()->GetProgramName(0), "_glesTANGENT"), 5);
}

TEST_F(GLES20ProgramTest, NineSamplersAreTooManyForEightUnits)
{
    // The test rests on this limit: with units 0 to 7, the ninth sampler would need unit 8.
    ASSERT_EQ(gGraphicsCaps.maxTextureUnits, 8);
    std::string fragment;
    std::string sum = "vec4(0.0)";
    // Each sampler is both declared and read in the sum. The linker may drop a uniform that is
    // never read, and a dropped one would not count towards the nine.
    for (int i = 0; i < 9; ++i)
    {
        fragment += "uniform sampler2D s" + std::to_string(i) + ";\n";
        sum += " + texture2D(s" + std::to_string(i) + ", vec2(0.5))";
    }
    fragment += "void main() { gl_FragColor = " + sum + "; }\n";
    ProgramHandle nine(CreateGpuProgram(ProgramText("nine samplers", fragment), nullptr));
    ASSERT_NE(nine.glsl(), nullptr);
    // All nine are still listed although the program is refused, so the refusal comes from the
    // number of samplers and not from one that went missing.
    EXPECT_EQ(nine.glsl()->GetVariantParams(0).GetTextureParams().size(), 9u);
    EXPECT_FALSE(nine.program->IsSupported());
}

// [SECTION] Parameters

TEST_F(GLES20ProgramTest, UniformArraysRegisterEachElement)
{
    // All three elements are read, which keeps the whole array active, so the number of registered
    // vectors can be compared with the declared size.
    const std::string text =
        ProgramText("array", "uniform vec4 c[3];\nvoid main() { gl_FragColor = c[0] + c[1] + c[2]; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    const GLuint name = program.glsl()->GetProgramName(0);
    const std::vector<GpuProgramParameters::VectorParameter>& vectors =
        program.glsl()->GetVariantParams(0).GetVectorParams();
    ASSERT_EQ(vectors.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // An element's property name has no brackets while GL knows it with them: "c1" on the
        // sheet feeds the uniform "c[1]". A sheet that sets "c[1]" or plain "c" would not reach
        // it.
        EXPECT_EQ(vectors[i].property, InternProperty(("c" + std::to_string(i)).c_str())) << "registered as c" << i;
        EXPECT_EQ(vectors[i].location, gGLES2.GetUniformLocation(name, ("c[" + std::to_string(i) + "]").c_str()));
        EXPECT_EQ(vectors[i].dimension, 4);
    }

    // Each element gets its own value.
    TestSheet sheet;
    // The elements add up to (0.2, 0.4, 1, 1), which is 51, 102, 255, 255 in bytes. Each one fills
    // a colour channel of its own and part of the alpha, so an element that gets no value shows in
    // two channels.
    sheet.vectors[InternProperty("c0")] = Vector4f(0.2f, 0, 0, 0.25f);
    sheet.vectors[InternProperty("c1")] = Vector4f(0, 0.4f, 0, 0.25f);
    sheet.vectors[InternProperty("c2")] = Vector4f(0, 0, 1, 0.5f);
    DrawWith(program.program, &sheet);
    ExpectPixelNear(Pixel(10, 10), Rgba(51, 102, 255, 255));
}

TEST_F(GLES20ProgramTest, ParametersUploadOnlyWhenTheyChange)
{
    const std::string text = ProgramText("uploads", "uniform vec4 _Tint;\nuniform float _Scale;\n"
                                                    "void main() { gl_FragColor = _Tint * _Scale; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    TestSheet sheet;
    sheet.vectors[InternProperty("_Tint")] = Vector4f(1, 0.5f, 0, 1);
    // A float uniform takes the x component of the sheet's vector. The first draw gives (1, 0.5,
    // 0, 1) times 0.5, which is 128, 64, 0, 128 in bytes.
    sheet.vectors[InternProperty("_Scale")] = Vector4f(0.5f, 0, 0, 0);
    DrawWith(program.program, &sheet);
    ExpectPixelNear(Pixel(10, 10), Rgba(128, 64, 0, 128));

    // Created after the first draw, so that draw's uploads, which have to happen, are not counted.
    GLES20CallRecorder recorder;
    DrawWith(program.program, &sheet);
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 0) << "the same values are not sent again";
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform1fv), 0);
    EXPECT_EQ(recorder.Count(GLES20Function::UseProgram), 0) << "the bound program stays bound";

    // Values are compared parameter by parameter: the new scale is sent alone while the tint keeps
    // what it received. The pixel then shows the undimmed tint, so the tint held by GL was still
    // right.
    sheet.vectors[InternProperty("_Scale")] = Vector4f(1, 0, 0, 0);
    recorder.Clear();
    DrawWith(program.program, &sheet);
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform1fv), 1);
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 0);
    ExpectPixelNear(Pixel(10, 10), Rgba(255, 128, 0, 255));
}

// Held values are compared by their bits: a zero of the other sign is sent, and a NaN already held is not.
TEST_F(GLES20ProgramTest, AValueIsSentAgainUnlessItHasTheSameBits)
{
    const std::string text = ProgramText("bits", "uniform vec4 _Tint;\nuniform float _Scale;\n"
                                                 "void main() { gl_FragColor = _Tint * _Scale; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    // Comparing floats with == would go wrong both ways: 0.0 equals -0.0, so the change of sign
    // would be missed, and a NaN never equals itself, so it would be sent at every draw.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        Vector4f tint;
        Vector4f next;
        // How many Uniform4fv calls the second draw makes: `tint` is drawn first, uncounted, and
        // `next` is drawn with the recorder running.
        int sent;
    } cases[] = {
        {"the same values", Vector4f(1, 0.5f, 0, 1), Vector4f(1, 0.5f, 0, 1), 0},
        {"a zero that changes sign", Vector4f(1, 0.5f, 0.0f, 1), Vector4f(1, 0.5f, -0.0f, 1), 1},
        {"the same NaN", Vector4f(nan, 0.5f, 0, 1), Vector4f(nan, 0.5f, 0, 1), 0},
        {"the last component alone", Vector4f(1, 0.5f, 0, 1), Vector4f(1, 0.5f, 0, 0.5f), 1},
    };
    // One program serves all cases. The first draw of each case brings it to that case's starting
    // tint before the recorder exists, so the counts do not depend on the order of the cases. The
    // scale stays at 1 and must not be sent along with the tint.
    for (const auto& each : cases)
    {
        TestSheet sheet;
        sheet.vectors[InternProperty("_Tint")] = each.tint;
        sheet.vectors[InternProperty("_Scale")] = Vector4f(1, 0, 0, 0);
        DrawWith(program.program, &sheet);
        sheet.vectors[InternProperty("_Tint")] = each.next;
        GLES20CallRecorder recorder;
        DrawWith(program.program, &sheet);
        EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), each.sent) << each.name;
        EXPECT_EQ(recorder.Count(GLES20Function::Uniform1fv), 0) << each.name;
    }
}

TEST_F(GLES20ProgramTest, NothingIsSkippedAfterTheDeviceStateIsRecreated)
{
    // The second draw sends the same matrix and tint as the first. Between them the device's state is recreated,
    // and the program is linked again in place, which resets every uniform it holds: a cache that still trusted
    // its record would skip both uploads and draw nothing over the cleared target.
    const std::string text = ProgramText("recreated", "uniform lowp vec4 _Tint;\n"
                                                      "void main() { gl_FragColor = _Tint; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    TestSheet sheet;
    sheet.vectors[InternProperty("_Tint")] = Vector4f(0, 1, 0, 1);
    DrawWith(program.program, &sheet);
    ASSERT_EQ(Pixel(10, 10), Rgba(0, 255, 0, 255));

    RecreateStateAndRelink(*program.glsl());
    // Makes sure the target is black before the draw that matters; otherwise green left from the
    // first draw could pass for a successful upload.
    ASSERT_EQ(Pixel(10, 10), Rgba(0, 0, 0, 255));

    GLES20CallRecorder recorder;
    DrawWith(program.program, &sheet);
    // If this upload were skipped, the relinked program would hold a zero matrix, every vertex
    // would collapse to one point and nothing would be covered.
    EXPECT_EQ(recorder.Count(GLES20Function::UniformMatrix4fv), 1) << "the matrix is sent to the recreated state";
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 1) << "and so is the tint";
    EXPECT_EQ(Pixel(10, 10), Rgba(0, 255, 0, 255));

    // Once sent, the same values are skipped again.
    recorder.Clear();
    DrawWith(program.program, &sheet);
    EXPECT_EQ(recorder.Count(GLES20Function::UniformMatrix4fv), 0);
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 0);
}

namespace
{
    // Counts vector reads made through the sheet access. It lasts beyond a single test, so a test
    // sets it to zero before the draws it measures.
    int s_VectorReads = 0;

    Vector4f CountedSheetVector(const Tintforge::PropertySheet* sheet, int32_t property)
    {
        ++s_VectorReads;
        return SheetVector(sheet, property);
    }
} // namespace

// In a held run a program reads its values at its first draw only; outside one, and with other properties, every
// draw reads them.
TEST_F(GLES20ProgramTest, InAHeldRunValuesAreReadAtAProgramsFirstDrawOnly)
{
    // Replaces the plain access that SetUp installed with one whose vector reads are counted;
    // values still come from the same sheets.
    InstallTestSheets(&CountedSheetVector);
    const std::string text = ProgramText("held", "uniform lowp vec4 _Tint;\n"
                                                 "void main() { gl_FragColor = _Tint; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    TestSheet green;
    green.vectors[InternProperty("_Tint")] = Vector4f(0, 1, 0, 1);
    TestSheet blue;
    blue.vectors[InternProperty("_Tint")] = Vector4f(0, 0, 1, 1);

    s_VectorReads = 0;
    DrawWith(program.program, &green);
    DrawWith(program.program, &green);
    // The tint is the program's only vector parameter and the matrix comes from the device, so
    // each draw that reads its values adds exactly one.
    EXPECT_EQ(s_VectorReads, 2) << "outside a run each draw reads the tint";

    GLES20CallRecorder recorder;
    {
        // The run lasts as long as this object, hence the inner block: it has to end before the
        // second run begins below.
        HeldPassValuesScope held(*m_Device);
        s_VectorReads = 0;
        DrawWith(program.program, &green);
        DrawWith(program.program, &green);
        EXPECT_EQ(s_VectorReads, 1) << "the run's second draw reads nothing";
        EXPECT_EQ(Pixel(10, 10), Rgba(0, 255, 0, 255));

        recorder.Clear();
        DrawWith(program.program, &blue);
        // The counter goes on from 1. Held values belong to the property sheet they were read
        // from, so another sheet in the same run is read afresh, and its different tint is
        // uploaded.
        EXPECT_EQ(s_VectorReads, 2) << "other properties are read";
        EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 1);
        EXPECT_EQ(Pixel(10, 10), Rgba(0, 0, 255, 255));
    }

    // A new run holds nothing of the last one's: the changed tint is read and sent.
    blue.vectors[InternProperty("_Tint")] = Vector4f(1, 0, 0, 1);
    // The last draw of the earlier run used this same sheet, so only the new run tells the program
    // that its remembered values may be out of date. Without that distinction the red tint would
    // never be read and the quad would stay blue.
    HeldPassValuesScope held(*m_Device);
    recorder.Clear();
    DrawWith(program.program, &blue);
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 1);
    EXPECT_EQ(Pixel(10, 10), Rgba(255, 0, 0, 255));
}

TEST_F(GLES20ProgramTest, AHeldRunSendsItsValuesAgainAfterTheDeviceStateIsRecreated)
{
    const std::string text = ProgramText("held-recreated", "uniform lowp vec4 _Tint;\n"
                                                           "void main() { gl_FragColor = _Tint; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    TestSheet sheet;
    sheet.vectors[InternProperty("_Tint")] = Vector4f(0, 1, 0, 1);
    // The run stays open across the recreation, and program and sheet stay the same. The rule that
    // a held run reads only once would skip the upload here, so recreating the state has to
    // override it.
    HeldPassValuesScope held(*m_Device);
    DrawWith(program.program, &sheet);
    ASSERT_EQ(Pixel(10, 10), Rgba(0, 255, 0, 255));

    RecreateStateAndRelink(*program.glsl());

    GLES20CallRecorder recorder;
    DrawWith(program.program, &sheet);
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 1) << "the relinked program gets the tint again";
    EXPECT_EQ(Pixel(10, 10), Rgba(0, 255, 0, 255));
}

TEST_F(GLES20ProgramTest, DeviceMatricesUploadOnlyWhenTheyChange)
{
    const std::string text = ProgramText("matrices", "void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    DrawWith(program.program);
    ExpectPixelNear(Pixel(10, 10), Rgba(255, 128, 0, 255));

    GLES20CallRecorder recorder;
    DrawWith(program.program);
    EXPECT_EQ(recorder.Count(GLES20Function::UniformMatrix4fv), 0) << "the same matrix is not sent again";

    // A world matrix that moves the quad off the left half: the matrix is sent and the pixels follow it.
    Matrix4x4f moved;
    // The quad covers the whole width, from -1 to 1 in clip space. Moved by 1 it spans 0 to 2, so
    // the pixel at a quarter of the width stays clear and the one at three quarters is covered.
    moved.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    m_Device->SetWorldMatrix(moved);
    // The earlier draws coloured the whole target, so without this clear the left half would still
    // show them.
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    recorder.Clear();
    DrawWith(program.program);
    EXPECT_EQ(recorder.Count(GLES20Function::UniformMatrix4fv), 1);
    EXPECT_EQ(Pixel(kSize / 4, kSize / 2), Rgba(0, 0, 0, 255)) << "the left half is uncovered";
    ExpectPixelNear(Pixel(3 * kSize / 4, kSize / 2), Rgba(255, 128, 0, 255));

    // With the shadow off every matrix reaches the API.
    m_Device->SetStateShadowing(false);
    recorder.Clear();
    DrawWith(program.program);
    EXPECT_EQ(recorder.Count(GLES20Function::UniformMatrix4fv), 1);
    m_Device->SetStateShadowing(true);
}

TEST_F(GLES20ProgramTest, BuiltinUniformsReadTheDeviceByEitherName)
{
    // The engine's name of light 0's colour, and the GLSL-side name of light 1's.
    const std::string text =
        ProgramText("builtins", "uniform lowp vec4 fenra_LightColor0;\n"
                                "struct LightSource { lowp vec4 diffuse; lowp vec4 position; };\n"
                                "uniform LightSource _glesLightSource[2];\n"
                                "void main() { gl_FragColor = fenra_LightColor0 + _glesLightSource[1].diffuse; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    ASSERT_TRUE(program.program->IsSupported());
    int index = -1;
    // Looks the uniform up by the engine's property, although the shader declares it under its
    // GLSL name. `index` receives the uniform's location, and -1 is GL's value for a uniform that
    // does not exist.
    for (const GpuProgramParameters::VectorParameter& param : program.glsl()->GetVariantParams(0).GetVectorParams())
    {
        if (param.property == GetShaderPropertyIndex("fenra_LightColor1"))
            index = param.location;
    }
    EXPECT_NE(index, -1) << "_glesLightSource[1].diffuse is registered as fenra_LightColor1";

    GfxVertexLight light;
    light.type = LightType::Directional;
    // Half alpha in each light makes the sum opaque: (0.5, 0, 0, 0.5) plus (0, 0, 1, 0.5) is (0.5,
    // 0, 1, 1), or 128, 0, 255, 255 in bytes.
    light.color = ColorRGBAf(0.5f, 0, 0, 0.5f);
    m_Device->SetLight(0, light);
    light.color = ColorRGBAf(0, 0, 1, 0.5f);
    m_Device->SetLight(1, light);
    DrawWith(program.program);
    ExpectPixelNear(Pixel(10, 10), Rgba(128, 0, 255, 255));

    GLES20CallRecorder recorder;
    DrawWith(program.program);
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 0);
    // The recorder is not cleared, since the draw before sent nothing. The single upload counted
    // after this change is light 1's; light 0's colour keeps its value and is skipped.
    light.color = ColorRGBAf(0, 1, 0, 0.5f);
    m_Device->SetLight(1, light);
    DrawWith(program.program);
    EXPECT_EQ(recorder.Count(GLES20Function::Uniform4fv), 1) << "only the changed light colour";
    ExpectPixelNear(Pixel(10, 10), Rgba(128, 255, 0, 255));
}

TEST_F(GLES20ProgramTest, TexturesAndMatricesReachTheirUniforms)
{
    // Two samplers (units 0 and 1) and a matrix of the sheet, and the device's model-view-projection.
    const std::string text =
        ProgramText("textures", "uniform sampler2D _First;\nuniform sampler2D _Second;\nuniform mat4 _Swizzle;\n"
                                "void main() { gl_FragColor = _Swizzle * (texture2D(_First, vec2(0.5)) + "
                                "texture2D(_Second, vec2(0.5))); }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    const GpuProgramParameters& params = program.glsl()->GetVariantParams(0);
    ASSERT_EQ(params.GetTextureParams().size(), 2u);
    // Only the sheet's matrix is listed here. The model-view-projection matrix is kept apart with
    // the device matrices, because its value comes from the device and not from properties.
    EXPECT_EQ(params.GetMatrixParams().size(), 1u);
    EXPECT_NE(params.GetDeviceMatrices().params[static_cast<int>(DeviceMatrix::MVP)].location, -1);
    // Comes to 224: 80 for each of the two textures and 64 for the sheet's matrix, which is
    // sixteen floats of four bytes. The device matrix adds nothing to it.
    EXPECT_EQ(params.GetValuesSize(), 80 * 2 + 64);

    TestSheet sheet;
    // The samples add up to (255, 128, 0, 255), and the matrix then exchanges red and green to
    // give 128, 255, 0, 255. Both textures and the matrix have to arrive for that result.
    sheet.textures[InternProperty("_First")] = MakeSolidTexture(255, 0, 0, 255);
    sheet.textures[InternProperty("_Second")] = MakeSolidTexture(0, 128, 0, 0);
    Matrix4x4f swap; // red and green exchanged
    swap.SetZero();
    swap.Get(0, 1) = 1.0f;
    swap.Get(1, 0) = 1.0f;
    swap.Get(2, 2) = 1.0f;
    swap.Get(3, 3) = 1.0f;
    sheet.matrices[InternProperty("_Swizzle")] = swap;
    DrawWith(program.program, &sheet);
    EXPECT_EQ(Pixel(10, 10), Rgba(128, 255, 0, 255));
    // Texture parameter n is bound on unit n.
    for (size_t unit = 0; unit < params.GetTextureParams().size(); ++unit)
        EXPECT_EQ(m_Device->GetFixedFunctionState().units[unit].texture,
                  sheet.textures[params.GetTextureParams()[unit].property]);
}

// [SECTION] Fog variants

TEST_F(GLES20ProgramTest, FogVariantsAreBuiltOnFirstUse)
{
    const std::string text = ProgramText("fog", "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    GlslGpuProgramGLES20& glsl = *program.glsl();
    // ApplyGlslProgram is called directly below with null properties. It takes the fog mode from
    // the device, and its return value is the index of the variant it bound.
    m_Device->SetShaders(program.program, program.program, nullptr);
    EXPECT_EQ(ApplyGlslProgram(glsl, nullptr), 0) << "no fog: variant 0";
    EXPECT_EQ(glsl.GetProgramName(1), 0u) << "nothing built before it is needed";

    // Linear fog from 0 to 1 at clip depth 0.5: half fog colour.
    m_Device->EnableFog(FogMode::Linear, ColorRGBAf(0, 0, 1, 1), 0.0f, 1.0f, 0.0f);
    // This draw lies at depth 0, where linear fog has no effect, but it already makes the linear
    // variant get built. The target is then cleared and the quad drawn at 0.5, which mixes red and
    // blue equally into 128, 0, 128.
    DrawWith(program.program);
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawQuad(0.5f, ColorRGBAf(1, 1, 1, 1));
    ExpectPixelNear(Pixel(10, 10), Rgba(128, 0, 128, 255));
    EXPECT_NE(glsl.GetProgramName(1), 0u);
    EXPECT_EQ(ApplyGlslProgram(glsl, nullptr), 1);

    // Exponential fog: another variant beside the first.
    m_Device->EnableFog(FogMode::Exp, ColorRGBAf(0, 0, 1, 1), 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(ApplyGlslProgram(glsl, nullptr), 2);
    // The new variant takes a slot of its own and leaves the linear one in place, so changing the
    // fog mode back does not need another build.
    EXPECT_NE(glsl.GetProgramName(2), glsl.GetProgramName(1));
    m_Device->DisableFog();
    EXPECT_EQ(ApplyGlslProgram(glsl, nullptr), 0);
}

TEST_F(GLES20ProgramTest, FogFollowsTheDepthTheVertexStageWritesLast)
{
    // The quad lies at clip depth 0 (no fog); the stage then moves it to depth 0.5 (half fog).
    const std::string vertex = "attribute vec4 _glesVertex;\n"
                               "uniform mat4 glstate_matrix_mvp;\n"
                               "void main() {\n"
                               "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                               "  gl_Position = vec4(gl_Position.xy, 0.5, gl_Position.w);\n"
                               "}\n";
    const std::string text =
        ProgramText("fog last write", "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n", vertex);
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    m_Device->SetShaders(program.program, program.program, nullptr);
    m_Device->EnableFog(FogMode::Linear, ColorRGBAf(0, 0, 1, 1), 0.0f, 1.0f, 0.0f);
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawQuad(0.0f, ColorRGBAf(1, 1, 1, 1));
    // Fog computed from the first write to gl_Position would see depth 0 and leave the quad pure
    // red.
    ExpectPixelNear(Pixel(10, 10), Rgba(128, 0, 128, 255));
    m_Device->DisableFog();
}

TEST_F(GLES20ProgramTest, AFogVariantThatCannotBeBuiltIsNeverTriedAgain)
{
    // A fragment stage that writes no colour cannot take fog.
    const std::string text = ProgramText("fog refused", "void main() { discard; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.glsl(), nullptr);
    // The text itself is fine and draws without fog, so the failure below concerns the fog variant
    // alone and leaves the program supported.
    ASSERT_TRUE(program.program->IsSupported());
    m_Device->SetShaders(program.program, program.program, nullptr);
    m_Device->EnableFog(FogMode::Exp2, ColorRGBAf(0, 0, 1, 1), 0.0f, 1.0f, 1.0f);
    // With exponential-squared fog the device asks for variant 3. As that one cannot be built, the
    // call falls back to variant 0 and the draw goes without fog.
    EXPECT_EQ(ApplyGlslProgram(*program.glsl(), nullptr), 0);
    EXPECT_TRUE(program.glsl()->HasVariantFailed(3));

    // Starts after the failed attempt, so a CreateProgram call counted here could only come from a
    // second try.
    GLES20CallRecorder recorder;
    EXPECT_EQ(ApplyGlslProgram(*program.glsl(), nullptr), 0);
    EXPECT_EQ(recorder.Count(GLES20Function::CreateProgram), 0) << "not tried again";
}
