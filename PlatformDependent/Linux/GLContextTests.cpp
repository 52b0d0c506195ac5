/*
 * Creates real contexts through GLContext and checks what each kind publishes: its API, the loaded
 * function tables, the name of the main framebuffer and a pixel that can be read back. The ES 2.0
 * tests skip where no context can be made, while the ES 1.1 test counts that as a failure. The
 * context and the tables are process-wide state, so two of the tests destroy their context by hand
 * and then check what is left behind.
 */
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/GLExtensions.h"
#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/opengles/GLES11Functions.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
    // Clears the bound framebuffer and reads back the pixel at x 3, y 5, so the framebuffer has to
    // be larger than that and a context has to be current. With 8-bit channels the values survive
    // exactly: 200 / 255.0f is about 0.784, which is stored as 200 again.
    void ExpectClearReadsBack(uint8_t red, uint8_t green, uint8_t blue)
    {
        gGLES2.ClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
        gGLES2.Clear(GL_COLOR_BUFFER_BIT);
        uint8_t pixel[4] = {};
        gGLES2.ReadPixels(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], red);
        EXPECT_EQ(pixel[1], green);
        EXPECT_EQ(pixel[2], blue);
        EXPECT_EQ(pixel[3], 255);
        // GL keeps an error until it is asked for, so a failed call earlier in the test shows up
        // here too.
        EXPECT_EQ(gGLES2.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
} // namespace

TEST(GLContext, HeadlessContextPublishesItsOwnFramebuffer)
{
    GLContext::Settings settings;
    settings.width = 32;
    settings.height = 16;
    std::unique_ptr<GLContext> context = GLContext::CreateHeadless(settings);
    if (context == nullptr)
        GTEST_SKIP() << "No OpenGL ES 2.0 context can be created on this machine";

    EXPECT_EQ(context->GetApi(), GfxApi::OpenGLES20);
    EXPECT_EQ(GLContext::GetCurrent(), context.get());
    ASSERT_TRUE(AreGLES20FunctionsLoaded());
    // Surfaceless EGL has no window framebuffer: the context stands in its own.
    ASSERT_TRUE(context->HasOwnFramebuffer());
    EXPECT_NE(context->GetMainFramebuffer(), 0u);
    EXPECT_EQ(GetMainFramebufferName(), static_cast<int32_t>(context->GetMainFramebuffer()));

    GLint bound = -1;
    // Starting from -1 keeps a query that writes nothing from passing as a framebuffer name.
    gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(context->GetMainFramebuffer()));
    EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint depthBits = 0;
    GLint stencilBits = 0;
    gGLES2.GetIntegerv(GL_DEPTH_BITS, &depthBits);
    gGLES2.GetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GE(depthBits, 16);
    EXPECT_GE(stencilBits, 8);
    ExpectClearReadsBack(12, 200, 77);

    EXPECT_TRUE(IsGLExtensionSupported("GL_OES_packed_depth_stencil"));
    // This name is the beginning of the one above, so a plain substring search in the extension
    // list would wrongly find it.
    EXPECT_FALSE(IsGLExtensionSupported("GL_OES_packed_depth"));

    context.reset();
    EXPECT_EQ(GLContext::GetCurrent(), nullptr);
    EXPECT_FALSE(AreGLES20FunctionsLoaded());
    EXPECT_EQ(GetMainFramebufferName(), -1);
}

TEST(GLContext, OffscreenWindowHasAWindowFramebuffer)
{
    // SDL reads the variable when it starts its video driver, so it is set before the window is
    // made.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GLContext::Settings settings;
    settings.width = 40;
    settings.height = 30;
    std::unique_ptr<GLContext> context = GLContext::CreateWindowed("Fenra test", settings);
    if (context == nullptr)
        GTEST_SKIP() << "No OpenGL ES 2.0 window context can be created on this machine";

    EXPECT_FALSE(context->HasOwnFramebuffer());
    EXPECT_EQ(context->GetMainFramebuffer(), 0u);
    EXPECT_EQ(GetMainFramebufferName(), 0);
    EXPECT_EQ(context->GetWidth(), 40);
    EXPECT_EQ(context->GetHeight(), 30);
    const char* version = reinterpret_cast<const char*>(gGLES2.GetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Nine characters cover the prefix alone, so a driver that answers "OpenGL ES 3.2" passes as
    // well.
    EXPECT_EQ(std::strncmp(version, "OpenGL ES", 9), 0) << version;
    ExpectClearReadsBack(250, 3, 128);
    context->Present();
}

TEST(GLContext, OpenGLES11ContextsHaveTheFixedFunctionTableAndTheSharedFramebufferCalls)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    struct Case
    {
        const char* what;
        bool windowed;
    } const cases[] = {{"headless", false}, {"offscreen window", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GLContext::Settings settings;
        settings.width = 24;
        settings.height = 20;
        settings.api = GfxApi::OpenGLES11;
        std::unique_ptr<GLContext> context =
            c.windowed ? GLContext::CreateWindowed("Fenra test", settings) : GLContext::CreateHeadless(settings);
        if (context == nullptr)
        {
            ADD_FAILURE() << "Mesa gives OpenGL ES 1.1 contexts both ways";
            // Goes on, so that the other way of making a context is still tested.
            continue;
        }
        EXPECT_EQ(context->GetApi(), GfxApi::OpenGLES11);
        ASSERT_TRUE(AreGLES11FunctionsLoaded());
        const char* version = reinterpret_cast<const char*>(gGLES1.GetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(std::strncmp(version, "OpenGL ES-CM 1.1", 16), 0) << version;
        EXPECT_EQ(context->HasOwnFramebuffer(), !c.windowed);
        EXPECT_EQ(GetMainFramebufferName(), static_cast<int32_t>(context->GetMainFramebuffer()));
        // The platform's framebuffer code runs on the shared entries of the ES 2.0 table.
        EXPECT_TRUE(AreGLES20FunctionsLoaded());
        EXPECT_FALSE(IsGLES20TableComplete());
        EXPECT_EQ(gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        ExpectClearReadsBack(40, 90, 200);
        context->Present();
        // Destroyed by hand, because the pointer would otherwise keep the context alive past the
        // two checks below.
        context.reset();
        EXPECT_FALSE(AreGLES11FunctionsLoaded());
        EXPECT_FALSE(AreGLES20FunctionsLoaded());
    }
}
