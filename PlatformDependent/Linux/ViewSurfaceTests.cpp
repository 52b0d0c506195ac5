#include "PlatformDependent/Linux/ViewSurface.h"

#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/Screenshot.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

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
        bool AllocateColorStorage(uint32_t colorFormat, uint32_t& framebufferName, bool& hasDepth) override
        {
            askedFormat = colorFormat;
            framebufferName = framebuffer;
            hasDepth = bringsDepth;
            return allocates;
        }
        bool Present() override
        {
            ++presents;
            return presentSucceeds;
        }

        int32_t width = 32;
        int32_t height = 16;
        float scale = 1.0f;
        bool allocates = true;
        bool bringsDepth = true;
        bool presentSucceeds = true;
        uint32_t framebuffer = 0;
        uint32_t askedFormat = 0;
        int presents = 0;
    };

    /// A headless context and, on it, a colour-only framebuffer of the layer's size standing for the layer.
    class ViewSurfaceGLTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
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
            m_Layer.bringsDepth = false;
        }
        void TearDown() override
        {
            if (!m_Context)
                return;
            DestroyViewSurface(m_Surface);
            gGLES2.DeleteFramebuffers(1, &m_Layer.framebuffer);
            gGLES2.DeleteRenderbuffers(1, &m_Color);
            m_Context.reset();
        }

        std::unique_ptr<GLContext> m_Context;
        FakeLayer m_Layer;
        ViewSurface m_Surface;
        GLuint m_Color = 0;
    };
} // namespace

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

TEST_F(ViewSurfaceGLTest, ALayerWithoutDepthGetsTheSurfacesDepthBuffer)
{
    m_Layer.scale = 2.0f;
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, kViewDepthFormat16, 4, m_Surface));
    EXPECT_TRUE(m_Surface.hasMainFramebuffer);
    EXPECT_EQ(m_Surface.mainFramebuffer, m_Layer.framebuffer);
    EXPECT_EQ(m_Surface.sampleCount, 0) << "without the multisample extension there is no multisampling";
    EXPECT_EQ(m_Surface.width, 64.0f) << "target resolution 0 renders at the screen's pixel density";
    EXPECT_EQ(m_Surface.height, 32.0f);
    EXPECT_EQ(GetTouchContentScale(), 2.0f);
    ASSERT_NE(m_Surface.depthRenderbuffer, 0u);
    GLint attached = 0;
    gGLES2.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), m_Surface.depthRenderbuffer);

    DestroyViewSurface(m_Surface);
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    EXPECT_FALSE(m_Surface.hasMainFramebuffer);
}

TEST_F(ViewSurfaceGLTest, PresentTakesTheWaitingScreenshotUnlessSuppressed)
{
    m_Layer.bringsDepth = true;
    ASSERT_TRUE(CreateViewSurface(m_Layer, kViewColorFormatRGBA8, 0, 0, m_Surface));
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u) << "the layer brings its own depth";
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/frame.png";
    SetScreenshotSources([] { return ScreenshotRect{0, 0, 32, 16}; },
                         [](int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba)
                         {
                             gGLES2.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
                             return true;
                         });
    gGLES2.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gGLES2.Clear(GL_COLOR_BUFFER_BIT);
    CaptureScreenshotToPath(path);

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
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");

    m_Layer.presentSucceeds = false;
    ::testing::internal::CaptureStdout();
    PresentViewSurface(m_Layer, m_Surface);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("failed to present renderbuffer (ViewSurface:"),
              std::string::npos);
    SetScreenshotSources(nullptr, nullptr);
}

TEST(ViewSurface, AntialiasingFollowsTheDefaultUntilThePlayerHasStarted)
{
    EXPECT_EQ(GetAntialiasingSampleCount(0), 0);
    EXPECT_EQ(GetAntialiasingSampleCount(3), 3);
}
