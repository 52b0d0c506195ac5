/*
 * Tests building, presenting and multisampling a view surface against a fake layer, whose screen
 * is an ordinary renderbuffer in a headless OpenGL ES context. The base fixture makes the context
 * and the layer's framebuffer; two fixtures built on it ask for multisampling or for a 2.0 context
 * and skip the test where the machine has none. Results are judged by the surface's record, by
 * pixels read back and by the order of recorded GL calls. The player is never started here, so a
 * present that is not suppressed always falls back to a sample count of 0.
 */
#include "PlatformDependent/Linux/ViewSurface.h"

#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/GLExtensions.h"
#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/Screenshot.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
    /// A layer the test controls: its colour storage may fail, and it counts presents.
    class FakeLayer : public ViewLayer
    {
    public:
        int32_t GetWidth() const override { return width; }
        int32_t GetHeight() const override { return height; }
        float GetScreenScale() const override { return scale; }
        // Notes the format it was asked for and fills both results even when it then answers
        // false, so a caller has only the return value to tell a failure by.
        bool AllocateColorStorage(uint32_t colorFormat, uint32_t& framebufferName, bool& hasDepth) override
        {
            askedFormat = colorFormat;
            framebufferName = framebuffer;
            hasDepth = bringsDepth;
            return allocates;
        }
        // Stands in for the swap. It notes how many GL calls had been recorded by then, which lets
        // a test prove that a call came before the swap; without an active recorder the number is
        // 0.
        bool Present() override
        {
            ++presents;
            const GLES20CallRecorder* recorder = GLES20CallRecorder::GetActive();
            callsAtPresent = recorder != nullptr ? recorder->GetTotalCount() : 0;
            return presentSucceeds;
        }

        int32_t width = 32;
        int32_t height = 16;
        float scale = 1.0f;
        bool allocates = true;
        // Whether the layer claims a depth buffer of its own. If it does, the surface must not
        // make another.
        bool bringsDepth = true;
        bool presentSucceeds = true;
        uint32_t framebuffer = 0;
        uint32_t askedFormat = 0;
        int presents = 0;
        size_t callsAtPresent = 0;
    };

    /// A headless context and, on it, a colour-only framebuffer of the layer's size standing for the layer. The
    /// context's abilities start unknown, as before the shell asks for them, and every process-wide setting a
    /// surface or a test changes (the touch content scale, presenting, the screenshot sources) is put back.
    class ViewSurfaceGLTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Abilities found by an earlier test would otherwise carry over into this one, since
            // they are kept for the whole process.
            ResetSurfaceExtensions();
            // Saved before the test can be skipped: GoogleTest runs TearDown after a skip too, and
            // TearDown writes this value back.
            m_ContentScale = GetTouchContentScale();
            GLContext::Settings settings;
            settings.width = m_Layer.width;
            settings.height = m_Layer.height;
            m_Context = GLContext::CreateHeadless(settings);
            if (!m_Context)
                GTEST_SKIP() << "No OpenGL ES 2.0 context can be made on this machine";
            gGLES2.GenRenderbuffers(1, &m_Color);
            gGLES2.BindRenderbuffer(GL_RENDERBUFFER, m_Color);
            gGLES2.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, m_Layer.width, m_Layer.height);
            gGLES2.GenFramebuffers(1, &m_Layer.framebuffer);
            gGLES2.BindFramebuffer(GL_FRAMEBUFFER, m_Layer.framebuffer);
            gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
            // The framebuffer has colour only, so the surface has to bring the depth unless a test
            // says otherwise.
            m_Layer.bringsDepth = false;
        }
        void TearDown() override
        {
            // The context is null after a skip, and then there are no GL objects to delete.
            if (m_Context)
            {
                // The GL objects go first and the context last, because deleting them needs a
                // current context. The surface may have been destroyed by the test already, so
                // destroying it twice must be harmless.
                DestroyViewSurface(m_Surface);
                gGLES2.DeleteFramebuffers(1, &m_Layer.framebuffer);
                gGLES2.DeleteRenderbuffers(1, &m_Color);
                m_Context.reset();
            }
            ResetSurfaceExtensions();
            SetSuppressPresent(false);
            // Unhooks the test's screenshot callbacks, which read through a context that is gone
            // by now.
            SetScreenshotSources(nullptr, nullptr);
            SetTouchContentScale(m_ContentScale);
        }

        std::unique_ptr<GLContext> m_Context;
        FakeLayer m_Layer;
        ViewSurface m_Surface;
        GLuint m_Color = 0;
        float m_ContentScale = 1.0f;
    };
} // namespace

// Uses no fixture and so no context of its own: the refusal must come from the layer's answer
// alone.
TEST(ViewSurface, FailedColourStorageAnswersFalse)
{
    FakeLayer layer;
    layer.allocates = false;
    ViewSurface surface;
    ::testing::internal::CaptureStdout();
    const bool created = CreateViewSurface(layer, kViewColorFormatRGB565, kViewDepthFormat16, 0, surface);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(created) << "a surface without colour storage must fail start-up";
    EXPECT_FALSE(surface.hasMainFramebuffer);
    EXPECT_EQ(output, "FAILED allocating render buffer storage from gles context\n");
    EXPECT_EQ(layer.askedFormat, kViewColorFormatRGB565);
}

// Combines a scale of 2 with a layer that has no depth: the record's size doubles from 32 by 16 to
// 64 by 32, and the touch scale follows it.
TEST_F(ViewSurfaceGLTest, ALayerWithoutDepthGetsTheSurfacesDepthBuffer)
{
    m_Layer.scale = 2.0f;
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 4, m_Surface));
    EXPECT_TRUE(m_Surface.hasMainFramebuffer);
    EXPECT_EQ(m_Surface.mainFramebuffer, m_Layer.framebuffer);
    // Four samples were asked for, but the fixture has reset the abilities and nothing has
    // detected them since, so the count falls to 0.
    EXPECT_EQ(m_Surface.sampleCount, 0) << "without the multisample extension there is no multisampling";
    EXPECT_EQ(m_Surface.width, 64.0f) << "target resolution 0 renders at the screen's pixel density";
    EXPECT_EQ(m_Surface.height, 32.0f);
    EXPECT_EQ(GetTouchContentScale(), 2.0f);
    ASSERT_NE(m_Surface.depthRenderbuffer, 0u);
    GLint attached = 0;
    // Asks about the framebuffer that is bound, so it also relies on creation leaving the layer's
    // framebuffer bound.
    gGLES2.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), m_Surface.depthRenderbuffer);

    DestroyViewSurface(m_Surface);
    // The names must be zeroed as well as deleted, or a later destroy would delete them again.
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    EXPECT_FALSE(m_Surface.hasMainFramebuffer);
}

TEST_F(ViewSurfaceGLTest, WithoutMultisamplingTheSurfaceStaysSingleSampledAndSaysSoOnce)
{
    // The context's abilities are not known yet, as before the shell asks for them: no multisampling.
    ScopedLogRecorder log;
    // Goes round twice because the note must be given once per context and not once per surface:
    // two surfaces and two updates still leave one note.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 4, m_Surface));
        EXPECT_EQ(m_Surface.sampleCount, 0);
        EXPECT_EQ(m_Surface.multisampleFramebuffer, 0u);
        EXPECT_EQ(GetMainFramebufferName(), static_cast<int32_t>(m_Surface.mainFramebuffer));
        UpdateMultisampleCount(m_Surface, 4);
        EXPECT_EQ(m_Surface.multisampleFramebuffer, 0u) << "nothing to switch to";
        DestroyViewSurface(m_Surface);
    }
    // Counts only the entries with this wording, so other log messages cannot disturb the result.
    const auto countNotes = [&log]
    {
        int told = 0;
        for (const RecordedLogEntry& entry : log.Entries())
            told += entry.message.find("the view surface is not multisampled") != std::string::npos ? 1 : 0;
        return told;
    };
    EXPECT_EQ(countNotes(), 1);

    // Forgetting the abilities, as for a new context, lets the next surface say it again.
    ResetSurfaceExtensions();
    // Builds the surface again after the reset and without detecting anything, so multisampling is
    // still unavailable and the note comes a second time.
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 4, m_Surface));
    EXPECT_EQ(countNotes(), 2);
}

TEST_F(ViewSurfaceGLTest, PresentTakesTheWaitingScreenshotUnlessSuppressed)
{
    m_Layer.bringsDepth = true;
    // Depth format 0 asks for no depth buffer, and the layer claims to have its own.
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, 0, 0, m_Surface));
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u) << "the layer brings its own depth";
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/frame.png";
    SetScreenshotSources(
        [] {
            return ScreenshotRect{0, 0, 32, 16};
        },
        [](int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba)
        {
            // Reads whatever framebuffer is bound, so it depends on the present binding the
            // surface's framebuffer around the screenshot.
            gGLES2.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            return true;
        });
    gGLES2.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gGLES2.Clear(GL_COLOR_BUFFER_BIT);
    CaptureScreenshotToPath(path);

    // The suppressed present must leave the request waiting; the next one that goes through then
    // serves it.
    SetSuppressPresent(true);
    PresentViewSurface(m_Layer, m_Surface);
    EXPECT_EQ(m_Layer.presents, 0);
    EXPECT_TRUE(IsScreenshotPending()) << "a suppressed present shows nothing and reads nothing";

    SetSuppressPresent(false);
    PresentViewSurface(m_Layer, m_Surface);
    EXPECT_EQ(m_Layer.presents, 1);
    EXPECT_FALSE(IsScreenshotPending());
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A PNG file opens with an eight-byte signature whose bytes 1 to 3 are the letters "PNG", so
    // this shows that an image was written without decoding it.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");

    // A failed swap is only printed. The text ends in a source line number, so the comparison
    // stops at the colon before it.
    m_Layer.presentSucceeds = false;
    ::testing::internal::CaptureStdout();
    PresentViewSurface(m_Layer, m_Surface);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("failed to present renderbuffer (ViewSurface:"),
              std::string::npos);
    SetScreenshotSources(nullptr, nullptr);
}

// With no player started, the quality settings are not consulted and the default comes back as it
// was given.
TEST(ViewSurface, AntialiasingFollowsTheDefaultUntilThePlayerHasStarted)
{
    EXPECT_EQ(GetAntialiasingSampleCount(0), 0);
    EXPECT_EQ(GetAntialiasingSampleCount(3), 3);
}

namespace
{
    // Compiles one shader stage. The null length array means that the source ends at its
    // terminating zero.
    GLuint CompileStage(GLenum type, const char* text)
    {
        const GLuint shader = gGLES2.CreateShader(type);
        gGLES2.ShaderSource(shader, 1, &text, nullptr);
        gGLES2.CompileShader(shader);
        return shader;
    }

    /// White over the lower-right half of the bound framebuffer, black elsewhere: the edge is the diagonal.
    void DrawDiagonalHalf(int width, int height)
    {
        const GLuint program = gGLES2.CreateProgram();
        const GLuint vertex =
            CompileStage(GL_VERTEX_SHADER, "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }");
        const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }");
        gGLES2.AttachShader(program, vertex);
        gGLES2.AttachShader(program, fragment);
        // Must come before the link, since a bound attribute location takes effect only when the
        // program is linked.
        gGLES2.BindAttribLocation(program, 0, "p");
        gGLES2.LinkProgram(program);
        gGLES2.UseProgram(program);
        gGLES2.Viewport(0, 0, width, height);
        gGLES2.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gGLES2.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The corners are bottom left, bottom right and top right, so the long edge runs through
        // the middle of the picture and crosses many pixels.
        const GLfloat triangle[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f};
        // With no buffer bound, the pointer below is read as an address in our own memory, so the
        // array has to live until the draw call.
        gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0);
        gGLES2.EnableVertexAttribArray(0);
        gGLES2.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
        gGLES2.DrawArrays(GL_TRIANGLES, 0, 3);
        gGLES2.DisableVertexAttribArray(0);
        // A program in use is deleted only once it is no longer current, so it is released first.
        gGLES2.UseProgram(0);
        gGLES2.DeleteProgram(program);
        gGLES2.DeleteShader(vertex);
        gGLES2.DeleteShader(fragment);
    }

    /// Pixels of the framebuffer that are neither black nor white: the edge's partly covered ones.
    int CountPartlyCovered(GLuint framebuffer, int width, int height)
    {
        // Leaves this framebuffer bound afterwards; callers that draw next have to bind their own.
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
        gGLES2.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int partial = 0;
        // Looks at the red byte of each four-byte pixel. The drawing is grey throughout, so one
        // channel is enough: 0 is outside, 255 is inside and anything between is a blend.
        for (size_t i = 0; i < pixels.size(); i += 4)
            partial += pixels[i] != 0 && pixels[i] != 255 ? 1 : 0;
        return partial;
    }

    GLint RenderbufferSamples(GLuint renderbuffer)
    {
        // The value -1 would show that the query wrote nothing, which a start at 0 would hide.
        GLint samples = -1;
        gGLES2.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gGLES2.GetRenderbufferParameteriv(GL_RENDERBUFFER, 0x8CAB /* samples */, &samples);
        return samples;
    }

    // Adds detection of the context's abilities to the base fixture and skips the test if they do
    // not include multisampling.
    class MultisampledViewSurfaceTest : public ViewSurfaceGLTest
    {
    protected:
        void SetUp() override
        {
            ViewSurfaceGLTest::SetUp();
            // A skip in the base SetUp returns only from that function, so this one has to stop by
            // itself before it makes GL calls without a context.
            if (!m_Context)
                return;
            DetectSurfaceExtensions();
            if (!HasMultisampleExtension())
                GTEST_SKIP() << "This context has no multisampled renderbuffers";
        }
    };
} // namespace

// Draws the same diagonal at several sample counts and reads the layer's framebuffer after the
// present. Blended pixels there prove that the frame was both multisampled and resolved.
TEST_F(MultisampledViewSurfaceTest, ADiagonalEdgeHasPartlyCoveredPixelsOnlyWhenMultisampled)
{
    struct Case
    {
        int32_t samples;
        bool smoothed;
    };
    // A count of 1 is treated like 0: it needs no second framebuffer and smooths nothing.
    for (const Case& c : {Case{4, true}, Case{2, true}, Case{1, false}, Case{0, false}})
    {
        ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, c.samples, m_Surface));
        // Noted before the present, which returns the surface to 0 samples and so removes the
        // multisampled framebuffer.
        const bool multisampled = m_Surface.multisampleFramebuffer != 0;
        EXPECT_EQ(multisampled, c.smoothed) << c.samples;
        EXPECT_EQ(GetMainFramebufferName(),
                  static_cast<int32_t>(multisampled ? m_Surface.multisampleFramebuffer : m_Surface.mainFramebuffer))
            << "the engine renders into the multisampled framebuffer when there is one";
        if (multisampled)
        {
            // A context may round the count up to one it has.
            EXPECT_GE(RenderbufferSamples(m_Surface.multisampleColorRenderbuffer), c.samples);
            EXPECT_GE(RenderbufferSamples(m_Surface.multisampleDepthRenderbuffer), c.samples);
            EXPECT_EQ(m_Surface.depthRenderbuffer, 0u) << "the multisampled framebuffer has its own depth";
        }
        // Draws where the engine would, through the published name and not through the record.
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(GetMainFramebufferName()));
        DrawDiagonalHalf(m_Layer.width, m_Layer.height);
        PresentViewSurface(m_Layer, m_Surface);
        const int partial = CountPartlyCovered(m_Layer.framebuffer, m_Layer.width, m_Layer.height);
        if (c.smoothed)
        {
            EXPECT_GT(partial, 0) << c.samples << " samples: the present resolved the edge";
        }
        else
        {
            EXPECT_EQ(partial, 0) << c.samples << " sample(s): every pixel is in or out";
        }
        DestroyViewSurface(m_Surface);
    }
}

// Takes one surface from 0 samples to 4, then 2, then back to 0, and checks after each step which
// buffers exist.
TEST_F(MultisampledViewSurfaceTest, ANewSampleCountRebuildsTheStorage)
{
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 0, m_Surface));
    ASSERT_NE(m_Surface.depthRenderbuffer, 0u);

    UpdateMultisampleCount(m_Surface, 4);
    ASSERT_NE(m_Surface.multisampleFramebuffer, 0u);
    // The plain depth buffer goes away because the multisampled framebuffer carries its own; it
    // returns below when multisampling ends.
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    EXPECT_GE(RenderbufferSamples(m_Surface.multisampleColorRenderbuffer), 4);
    GLint bound = 0;
    // The new framebuffer must be left bound, or drawing would go on into the old target.
    gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), m_Surface.multisampleFramebuffer);

    UpdateMultisampleCount(m_Surface, 2);
    EXPECT_EQ(m_Surface.sampleCount, 2);
    ASSERT_NE(m_Surface.multisampleColorRenderbuffer, 0u);
    EXPECT_GE(RenderbufferSamples(m_Surface.multisampleColorRenderbuffer), 2);

    // Before start-up has finished the quality settings are not asked: a present goes back to the default, 0.
    PresentViewSurface(m_Layer, m_Surface);
    EXPECT_EQ(m_Surface.sampleCount, 0);
    EXPECT_EQ(m_Surface.multisampleFramebuffer, 0u);
    EXPECT_NE(m_Surface.depthRenderbuffer, 0u);
    EXPECT_EQ(GetMainFramebufferName(), static_cast<int32_t>(m_Surface.mainFramebuffer));
}

// A grab copies the screen into a texture in the middle of a frame, while drawing still goes to
// the multisampled framebuffer.
TEST_F(MultisampledViewSurfaceTest, AGrabOfTheScreenResolvesTheMultisampledFrame)
{
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 4, m_Surface));
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, m_Surface.multisampleFramebuffer);
    DrawDiagonalHalf(m_Layer.width, m_Layer.height);

    GLuint texture = 0;
    GLuint framebuffer = 0;
    gGLES2.GenTextures(1, &texture);
    gGLES2.BindTexture(GL_TEXTURE_2D, texture);
    // Only reserves storage. The pixels have no defined value until the resolve fills them.
    gGLES2.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_Layer.width, m_Layer.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gGLES2.GenFramebuffers(1, &framebuffer);

    EXPECT_FALSE(IsMultisampleActive(m_Surface.mainFramebuffer)) << "the surface's own framebuffers take no grab";
    EXPECT_FALSE(IsMultisampleActive(m_Surface.multisampleFramebuffer));
    // The answer depends on the target: a foreign framebuffer needs a resolve, while the surface's
    // own two must not resolve into themselves.
    ASSERT_TRUE(IsMultisampleActive(framebuffer));
    EXPECT_TRUE(ResolveMultisampleInto(framebuffer, texture, 0, 0, 0));
    GLint bound = 0;
    gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // The grab happens between draws, so a changed binding would send the rest of the frame to the
    // wrong place.
    EXPECT_EQ(static_cast<GLuint>(bound), m_Surface.multisampleFramebuffer) << "the binding is given back";
    EXPECT_GT(CountPartlyCovered(framebuffer, m_Layer.width, m_Layer.height), 0);

    DestroyViewSurface(m_Surface);
    // Destroying the surface must also withdraw it as the screen, so that later grabs do not look
    // for deleted buffers.
    EXPECT_FALSE(IsMultisampleActive(framebuffer)) << "no surface, no multisampled screen";
    gGLES2.DeleteFramebuffers(1, &framebuffer);
    gGLES2.DeleteTextures(1, &texture);
}

// Checks the choice as a pure function of its four inputs, which needs no context and so covers
// drivers this machine does not have.
TEST(ViewSurface, TheMultisamplePathFollowsTheContextVersionThenTheExtension)
{
    struct Case
    {
        const char* version;
        bool coreEntryPoints;
        bool offersApple;
        bool appleEntryPoints;
        MultisamplePath expected;
    };
    // The core path needs both a version of at least 3.0 and its entry points; a 3.0 context
    // without them falls back to the extension. Entry points alone never decide: 2.0 with core
    // entry points gives None unless the extension is both offered and complete, and 1.1 with
    // extension entry points that are not offered gives None too. A null version counts as not
    // 3.0.
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", true, false, false, MultisamplePath::Core},
        {"OpenGL ES 3.0 V@415.0", true, true, true, MultisamplePath::Core},
        {"OpenGL ES 3.0", false, true, true, MultisamplePath::AppleExtension},
        {"OpenGL ES 2.0 Apple A7 GPU", true, true, true, MultisamplePath::AppleExtension},
        {"OpenGL ES 2.0 Apple A7 GPU", true, true, false, MultisamplePath::None},
        {"OpenGL ES 2.0 Mesa 22.3.6", true, false, false, MultisamplePath::None},
        {"OpenGL ES-CM 1.1", true, false, true, MultisamplePath::None},
        {nullptr, true, true, true, MultisamplePath::AppleExtension},
        {nullptr, true, false, false, MultisamplePath::None},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChooseMultisamplePath(c.version, c.coreEntryPoints, c.offersApple, c.appleEntryPoints), c.expected)
            << (c.version != nullptr ? c.version : "(no version)") << " core " << c.coreEntryPoints << " apple "
            << c.offersApple << "/" << c.appleEntryPoints;
    }
}

// Checks an order that is easy to break: a discard placed before the resolve or the screenshot
// would lose the frame, and one placed after the swap would come too late for it.
TEST_F(ViewSurfaceGLTest, APresentDiscardsTheFrameAfterTheResolveAndTheScreenshotAndBeforeTheSwap)
{
    DetectSurfaceExtensions();
    if (!HasDiscardExtension())
        GTEST_SKIP() << "This context has no discard extension";
    constexpr double kReadFramebuffer = 0x8CA8;
    struct Case
    {
        int32_t samples;
        uint32_t depthFormat;
        double target;
        int attachments;
    };
    // Each row gives the target and the number of attachments that the discard must name. Asking
    // for no depth takes one attachment off: 3 becomes 2 with multisampling, and 2 becomes 1
    // without.
    const Case cases[] = {
        {4, kViewDepthFormat16, kReadFramebuffer, 3}, // colour, depth and stencil of the multisampled framebuffer
        {4, 0, kReadFramebuffer, 2},
        {0, kViewDepthFormat16, GL_FRAMEBUFFER, 2}, // depth and stencil; the colour is what is shown
        {0, 0, GL_FRAMEBUFFER, 1},
    };
    TemporaryFolder folder;
    SetScreenshotSources([] { return ScreenshotRect{0, 0, 32, 16}; }, &ReadViewSurfacePixels);
    for (const Case& c : cases)
    {
        // Leaves out just the multisampled rows, so the others still run on a context without that
        // ability.
        if (c.samples > 1 && !HasMultisampleExtension())
            continue;
        ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, c.depthFormat, c.samples, m_Surface));
        ASSERT_EQ(m_Surface.multisampleFramebuffer != 0, c.samples > 1);
        // A fresh request for each row, since the present uses it up.
        CaptureScreenshotToPath(folder.Path() + "/frame.png");
        // Positions are kept as index plus one, so 0 means that the call was never seen. A discard
        // at index 9 is kept as 10, and that is also how many calls had been made by then, so it
        // can be compared with the count the layer notes at the swap.
        size_t discardAt = 0;
        size_t readAt = 0;
        size_t resolveAt = 0;
        int discards = 0;
        {
            // Lives just for this block, so the calls of creating and destroying the surface stay
            // out of the record.
            GLES20CallRecorder recorder;
            PresentViewSurface(m_Layer, m_Surface);
            const std::vector<GLES20RecordedCall>& calls = recorder.GetCalls();
            for (size_t i = 0; i < calls.size(); ++i)
            {
                if (calls[i].function == GLES20Function::BlitFramebuffer)
                    resolveAt = i + 1;
                if (calls[i].function == GLES20Function::ReadPixels)
                    readAt = i + 1;
                if (calls[i].function != GLES20Function::DiscardFramebufferEXT)
                    continue;
                ++discards;
                discardAt = i + 1;
                EXPECT_EQ(calls[i].args[0], c.target) << c.samples << " samples";
                EXPECT_EQ(calls[i].args[1], c.attachments) << c.samples << " samples, depth " << c.depthFormat;
            }
        }
        EXPECT_EQ(discards, 1) << c.samples << " samples, depth " << c.depthFormat;
        EXPECT_GT(readAt, 0u) << "the waiting screenshot was taken";
        EXPECT_GT(discardAt, readAt) << "the screenshot reads the frame before it is discarded";
        if (c.samples > 1)
        {
            EXPECT_GT(readAt, resolveAt) << "the screenshot reads the resolved frame";
        }
        // At least that many calls must have been counted when the layer was asked to present; a
        // smaller number would mean that the discard came later.
        EXPECT_GE(m_Layer.callsAtPresent, discardAt) << "the discard comes before the swap";
        DestroyViewSurface(m_Surface);
    }
    SetScreenshotSources(nullptr, nullptr);
}

// First shows that a direct read of a multisampled framebuffer is an error, then that a read
// within ScopedResolvedScreenRead gets the smoothed picture.
TEST_F(MultisampledViewSurfaceTest, ReadingTheMultisampledScreenReadsItsResolvedPixels)
{
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 4, m_Surface));
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, m_Surface.multisampleFramebuffer);
    DrawDiagonalHalf(m_Layer.width, m_Layer.height);
    // GL keeps an error until it is asked for, so old ones are cleared first; otherwise the check
    // below could pass because of an earlier call.
    while (gGLES2.GetError() != GL_NO_ERROR)
    {
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(m_Layer.width * m_Layer.height * 4), 7);
    gGLES2.ReadPixels(0, 0, m_Layer.width, m_Layer.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_NE(gGLES2.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a multisampled framebuffer is not readable";

    {
        // Resolves the frame and binds the plain framebuffer for as long as it lives. The closing
        // brace ends it and puts the old binding back, which is checked right after.
        const ScopedResolvedScreenRead resolved;
        GLint bound = 0;
        gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), m_Surface.mainFramebuffer) << "the read goes to the resolved frame";
        ASSERT_TRUE(ReadViewSurfacePixels(0, 0, m_Layer.width, m_Layer.height, pixels.data()));
    }
    GLint bound = 0;
    gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), m_Surface.multisampleFramebuffer) << "drawing goes on multisampled";
    // Below the diagonal white, above it black, and on it partly covered pixels only a resolve gives.
    const auto red = [&](int x, int y) { return pixels[static_cast<size_t>((y * m_Layer.width + x) * 4)]; };
    EXPECT_EQ(red(m_Layer.width - 2, 1), 255);
    EXPECT_EQ(red(1, m_Layer.height - 2), 0);
    int partial = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        partial += pixels[i] != 0 && pixels[i] != 255 ? 1 : 0;
    EXPECT_GT(partial, 0);

    // Bound to anything else, a read is left alone.
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, m_Surface.mainFramebuffer);
    EXPECT_FALSE(BeginResolvedScreenRead());
}

namespace
{
    /// The headless context asked to be OpenGL ES 2.0, where the driver allows it. The driver reads the request
    /// at a process's first context, so it is made before the fixture's.
    class ES2ViewSurfaceTest : public ViewSurfaceGLTest
    {
    protected:
        void SetUp() override
        {
            // Set just around the making of the context and removed at once, so contexts made by
            // later tests do not inherit the request.
            setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
            ViewSurfaceGLTest::SetUp();
            unsetenv("MESA_GLES_VERSION_OVERRIDE");
            if (!m_Context)
                return;
            const char* version = reinterpret_cast<const char*>(gGLES2.GetString(GL_VERSION));
            // Compares the twelve characters up to the dot, so any 2.x context will do. If the
            // driver ignored the request, for instance because an earlier test had already made a
            // context, the test is skipped.
            if (version == nullptr || std::strncmp(version, "OpenGL ES 2.", 12) != 0)
                GTEST_SKIP() << "The context is " << (version != nullptr ? version : "unknown") << ", not 2.0";
        }
    };
} // namespace

TEST_F(ES2ViewSurfaceTest, WithoutTheExtensionTheSurfaceStaysSingleSampledAndSaysSoOnce)
{
    // Unlike the similar test above, this one does detect the abilities, so here a single-sampled
    // surface follows from what the context lacks and not from what is still unknown.
    DetectSurfaceExtensions();
    const bool offersApple = IsGLExtensionSupported("GL_APPLE_framebuffer_multisample");
    EXPECT_EQ(GetMultisamplePath(), offersApple ? MultisamplePath::AppleExtension : MultisamplePath::None)
        << "the core path needs 3.0, whatever entry points the driver answers";
    // With the extension on offer the surface may well be multisampled, so the rest does not
    // apply.
    if (offersApple)
        return;
    ScopedLogRecorder log;
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 4, m_Surface));
    EXPECT_EQ(m_Surface.sampleCount, 0);
    EXPECT_EQ(m_Surface.multisampleFramebuffer, 0u);
    UpdateMultisampleCount(m_Surface, 4);
    PresentViewSurface(m_Layer, m_Surface);
    EXPECT_EQ(m_Surface.multisampleFramebuffer, 0u);
    DestroyViewSurface(m_Surface);
    // A second surface in the same context, with no reset between the two, must not repeat the
    // note.
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 4, m_Surface));
    int told = 0;
    for (const RecordedLogEntry& entry : log.Entries())
        told += entry.message.find("the view surface is not multisampled") != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1);
}
