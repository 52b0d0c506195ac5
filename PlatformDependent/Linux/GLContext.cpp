/*
 * Makes an OpenGL ES 2.0 or 1.1 context, through EGL without a window or through SDL with one, and
 * settles which framebuffer stands for the screen. The public creators go through
 * CreateWithFallback to a creator for one API, which fills Native and ends in MakeCurrent. That
 * loads the GL function tables, records the context in s_Current and picks the framebuffer. The
 * tables and s_Current are shared by the process, so the destructor clears them only for the
 * context recorded there.
 */
#include "PlatformDependent/Linux/GLContext.h"

#include "PlatformDependent/Linux/SDLLibrary.h"
#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/opengles/GLES11Functions.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <string>

// Holds the handles of one backend, EGL or SDL. Those not yet made stay null, which is how
// MakeCurrent, Present and the destructor tell the backend and how far creation got.
struct GLContext::Native
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
};

namespace
{
    GLContext* s_Current = nullptr;

    void* LookupEGL(const char* name)
    {
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    }

    void* LookupSDL(const char* name)
    {
        return OpenedSDL().glGetProcAddress(name);
    }

    // Matches whole names in the space-separated list, since one name can begin another. Looking
    // for EGL_KHR_image in "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by an
    // underscore and passed over, while the second ends the string and counts.
    bool HasEGLExtension(EGLDisplay display, const char* name)
    {
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (extensions == nullptr)
            return false;
        const size_t length = std::strlen(name);
        for (const char* found = std::strstr(extensions, name); found != nullptr; found = std::strstr(found + 1, name))
        {
            const bool starts = found == extensions || found[-1] == ' ';
            const bool ends = found[length] == '\0' || found[length] == ' ';
            if (starts && ends)
                return true;
        }
        return false;
    }

    // Tries Mesa's surfaceless platform, which needs no display server, then the default display.
    // Either is returned only once eglInitialize succeeds; EGL_NO_DISPLAY means that neither could
    // be used.
    EGLDisplay OpenHeadlessDisplay()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (getPlatformDisplay != nullptr && clientExtensions != nullptr &&
            std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") != nullptr)
        {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
                return display;
        }
        EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
            return display;
        return EGL_NO_DISPLAY;
    }
} // namespace

GLContext::GLContext() : m_Native(std::make_unique<Native>()) {}

GLContext::~GLContext()
{
    // The framebuffer goes first, while the context and the functions that delete it are still
    // there. The tables are unloaded next, and the context itself is destroyed further down.
    if (s_Current == this)
    {
        DestroyOwnFramebuffer();
        UnloadGLES20Functions();
        UnloadGLES11Functions();
        SetMainFramebufferName(-1);
        s_Current = nullptr;
    }
    Native& native = *m_Native;
    if (native.sdlContext != nullptr)
        OpenedSDL().glDeleteContext(native.sdlContext);
    // The windowed creator leaves the shutdown of SDL video to this branch once it has a window,
    // so its initSubSystem is matched by one quitSubSystem.
    if (native.window != nullptr)
    {
        OpenedSDL().destroyWindow(native.window);
        OpenedSDL().quitSubSystem(SDL_INIT_VIDEO);
    }
    if (native.display != EGL_NO_DISPLAY)
    {
        // EGL puts off destroying a context or surface that is current, so it is released first to
        // let the calls below take effect at once.
        eglMakeCurrent(native.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (native.surface != EGL_NO_SURFACE)
            eglDestroySurface(native.display, native.surface);
        if (native.context != EGL_NO_CONTEXT)
            eglDestroyContext(native.display, native.context);
        // The display stays initialised for the rest of the process: terminating it unloads the driver, which
        // the next context would only load again.
    }
}

namespace
{
    // While an ES 2.0 context is tried with the ES 1.1 fallback behind it, why it failed is kept for the one line
    // that tells of the fallback instead of being logged as an error of its own.
    std::string* s_ContextFailure = nullptr;

    void ReportContextFailure(const std::string& message)
    {
        if (s_ContextFailure != nullptr)
            *s_ContextFailure = message;
        else
            FENRA_ERROR(message);
    }

    // An API other than ES 2.0 gets one try, with failures logged as errors. ES 2.0 is tried with
    // its failure captured, and a null result leads to a second try with ES 1.1.
    template <typename Create> std::unique_ptr<GLContext> CreateWithFallback(GfxApi api, Create&& create)
    {
        if (api != GfxApi::OpenGLES20)
            return create(api);
        std::string failure;
        s_ContextFailure = &failure;
        std::unique_ptr<GLContext> context = create(GfxApi::OpenGLES20);
        // Cleared before the second try, so that an ES 1.1 failure is logged as an error, and
        // before the local string it points to goes out of scope.
        s_ContextFailure = nullptr;
        if (context != nullptr)
            return context;
        FENRA_LOG(FormatString("No OpenGL ES 2.0 context could be made (%s): falling back to OpenGL ES 1.1",
                               failure.c_str()));
        return create(GfxApi::OpenGLES11);
    }
} // namespace

std::unique_ptr<GLContext> GLContext::CreateHeadless(const Settings& settings)
{
    return CreateWithFallback(settings.api, [&settings](GfxApi api) { return CreateHeadlessOfApi(settings, api); });
}

std::unique_ptr<GLContext> GLContext::CreateWindowed(const char* title, const Settings& settings)
{
    return CreateWithFallback(settings.api, [&](GfxApi api) { return CreateWindowedOfApi(title, settings, api); });
}

// Goes from display to configuration, context, pbuffer if needed, and MakeCurrent. The object
// exists from the start, so an early return lets its destructor free the handles made so far.
std::unique_ptr<GLContext> GLContext::CreateHeadlessOfApi(const Settings& settings, GfxApi api)
{
    const bool es1 = api == GfxApi::OpenGLES11;
    std::unique_ptr<GLContext> context(new GLContext());
    Native& native = *context->m_Native;
    context->m_Width = settings.width;
    context->m_Height = settings.height;

    native.display = OpenHeadlessDisplay();
    if (native.display == EGL_NO_DISPLAY)
    {
        ReportContextFailure("Could not create the headless OpenGL ES context: no EGL display");
        return nullptr;
    }
    // The bound API is state of the calling thread that eglCreateContext reads, so it has to be
    // set before the context is made.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        ReportContextFailure("Could not create the headless OpenGL ES context: EGL has no OpenGL ES");
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       es1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(native.display, configAttributes, &config, 1, &configCount) || configCount < 1)
    {
        ReportContextFailure(es1 ? "Could not create the headless OpenGL ES context: no OpenGL ES 1.1 configuration"
                                 : "Could not create the headless OpenGL ES context: no OpenGL ES 2.0 configuration");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, es1 ? 1 : 2, EGL_NONE};
    native.context = eglCreateContext(native.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (native.context == EGL_NO_CONTEXT)
    {
        ReportContextFailure(
            FormatString("Could not create the headless OpenGL ES context: EGL error 0x%04X", eglGetError()));
        return nullptr;
    }
    // With this extension a context can be current without a surface, and native.surface stays
    // EGL_NO_SURFACE. Without it a pbuffer of the requested size is made for eglMakeCurrent to
    // use.
    if (!HasEGLExtension(native.display, "EGL_KHR_surfaceless_context"))
    {
        const EGLint surfaceAttributes[] = {EGL_WIDTH, settings.width, EGL_HEIGHT, settings.height, EGL_NONE};
        native.surface = eglCreatePbufferSurface(native.display, config, surfaceAttributes);
        if (native.surface == EGL_NO_SURFACE)
        {
            ReportContextFailure("Could not create the headless OpenGL ES context: no pbuffer surface");
            return nullptr;
        }
    }
    context->m_Api = es1 ? GfxApi::OpenGLES11 : GfxApi::OpenGLES20;
    if (!context->MakeCurrent())
        return nullptr;
    return context;
}

std::unique_ptr<GLContext> GLContext::CreateWindowedOfApi(const char* title, const Settings& settings, GfxApi api)
{
    const bool es1 = api == GfxApi::OpenGLES11;
    // The library logs why it could not be opened.
    if (GetSDLLibrary() == nullptr)
        return nullptr;
    if (OpenedSDL().initSubSystem(SDL_INIT_VIDEO) != 0)
    {
        ReportContextFailure(FormatString("Could not start SDL video: %s", OpenedSDL().getError()));
        return nullptr;
    }
    std::unique_ptr<GLContext> context(new GLContext());
    Native& native = *context->m_Native;
    context->m_Width = settings.width;
    context->m_Height = settings.height;

    // SDL reads these attributes when it creates the window and the context, so they are set
    // before both. The two version numbers ask for 1.1 or 2.0.
    OpenedSDL().glSetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    OpenedSDL().glSetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, es1 ? 1 : 2);
    OpenedSDL().glSetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es1 ? 1 : 0);
    OpenedSDL().glSetAttribute(SDL_GL_RED_SIZE, 8);
    OpenedSDL().glSetAttribute(SDL_GL_GREEN_SIZE, 8);
    OpenedSDL().glSetAttribute(SDL_GL_BLUE_SIZE, 8);
    OpenedSDL().glSetAttribute(SDL_GL_ALPHA_SIZE, 8);
    OpenedSDL().glSetAttribute(SDL_GL_DEPTH_SIZE, 24);
    OpenedSDL().glSetAttribute(SDL_GL_STENCIL_SIZE, 8);
    OpenedSDL().glSetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    native.window =
        OpenedSDL().createWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 settings.width, settings.height, SDL_WINDOW_OPENGL);
    if (native.window == nullptr)
    {
        ReportContextFailure(FormatString("Could not create the window: %s", OpenedSDL().getError()));
        OpenedSDL().quitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    native.sdlContext = OpenedSDL().glCreateContext(native.window);
    if (native.sdlContext == nullptr)
    {
        ReportContextFailure(FormatString("Could not create the OpenGL ES context: %s", OpenedSDL().getError()));
        return nullptr;
    }
    // The drawable may not have the size that was asked for, so the real one is read back before
    // MakeCurrent sets the viewport from it.
    OpenedSDL().glGetDrawableSize(native.window, &context->m_Width, &context->m_Height);
    context->m_Api = es1 ? GfxApi::OpenGLES11 : GfxApi::OpenGLES20;
    if (!context->MakeCurrent())
        return nullptr;
    return context;
}

// Switches to the context first and loads the functions after, through the lookup of the same
// backend. With neither an SDL nor an EGL context, current stays false and the call fails.
bool GLContext::MakeCurrent()
{
    Native& native = *m_Native;
    bool current = false;
    GLES20ProcLookup lookup = nullptr;
    if (native.sdlContext != nullptr)
    {
        current = OpenedSDL().glMakeCurrent(native.window, native.sdlContext) == 0;
        lookup = &LookupSDL;
    }
    else if (native.context != EGL_NO_CONTEXT)
    {
        current = eglMakeCurrent(native.display, native.surface, native.surface, native.context) == EGL_TRUE;
        lookup = &LookupEGL;
    }
    bool loaded = false;
    // ES 1.1 also loads the shared part of the ES 2.0 table, because the framebuffer calls in this
    // class go through gGLES2 for both APIs.
    if (current && m_Api == GfxApi::OpenGLES11)
        loaded = LoadGLES11Functions(lookup) && LoadGLES20SharedFunctions(lookup);
    else if (current)
        loaded = LoadGLES20Functions(lookup);
    if (!loaded)
    {
        FENRA_ERROR("Could not make the OpenGL ES context current");
        return false;
    }
    // Set before the framebuffer is made, so if that fails the destructor still unloads the
    // tables.
    s_Current = this;
    if (!CreateOwnFramebufferIfNeeded())
        return false;
    BindMainFramebuffer();
    return true;
}

// Keeps a framebuffer already made, else uses framebuffer 0 if it is complete, else makes one. A
// context that is current without a surface has no complete framebuffer 0 and takes the last way.
bool GLContext::CreateOwnFramebufferIfNeeded()
{
    if (m_OwnFramebuffer != 0)
        return true;
    FENRA_GL_CHK(gGLES2.BindFramebuffer(GL_FRAMEBUFFER, 0));
    GLenum status = 0;
    FENRA_GL_CHK(status = gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER));
    if (status == GL_FRAMEBUFFER_COMPLETE)
    {
        m_MainFramebuffer = 0;
        return true;
    }

    // No window framebuffer: render into one of our own that stands for the screen.
    return CreateOwnFramebuffer();
}

// Makes colour and depth-stencil storage of m_Width by m_Height and attaches it. The names go into
// the members before the status check, so DestroyOwnFramebuffer can free them when the framebuffer
// is incomplete.
bool GLContext::CreateOwnFramebuffer()
{
    GLenum status = 0;
    GLuint names[2] = {0, 0};
    FENRA_GL_CHK(gGLES2.GenRenderbuffers(2, names));
    m_OwnColorBuffer = names[0];
    m_OwnDepthBuffer = names[1];
    FENRA_GL_CHK(gGLES2.BindRenderbuffer(GL_RENDERBUFFER, m_OwnColorBuffer));
    FENRA_GL_CHK(gGLES2.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, m_Width, m_Height));
    FENRA_GL_CHK(gGLES2.BindRenderbuffer(GL_RENDERBUFFER, m_OwnDepthBuffer));
    FENRA_GL_CHK(gGLES2.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, m_Width, m_Height));
    GLuint framebuffer = 0;
    FENRA_GL_CHK(gGLES2.GenFramebuffers(1, &framebuffer));
    m_OwnFramebuffer = framebuffer;
    FENRA_GL_CHK(gGLES2.BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    FENRA_GL_CHK(
        gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_OwnColorBuffer));
    FENRA_GL_CHK(
        gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_OwnDepthBuffer));
    // Depth and stencil share one renderbuffer, whose format packs 24 bits of depth with 8 of
    // stencil.
    FENRA_GL_CHK(
        gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_OwnDepthBuffer));
    FENRA_GL_CHK(status = gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER));
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        FENRA_ERROR(FormatString("Could not create the main framebuffer (status 0x%04X)", status));
        DestroyOwnFramebuffer();
        return false;
    }
    m_MainFramebuffer = framebuffer;
    return true;
}

// Refuses a windowed context, a width or height below 1, and a context that is not s_Current,
// whose GL calls could land in another one. A refusal leaves the size and framebuffer as they
// were.
bool GLContext::ResizeHeadless(int width, int height)
{
    if (m_Native->window != nullptr || width <= 0 || height <= 0 || s_Current != this)
        return false;
    DestroyOwnFramebuffer();
    m_Width = width;
    m_Height = height;
    // A pbuffer keeps the size it was made with, so from now on the context renders into a framebuffer of its own
    // in any case.
    if (!CreateOwnFramebuffer())
        return false;
    BindMainFramebuffer();
    return true;
}

// Passes on the framebuffer's name, binds it and fits the viewport to the stored size. MakeCurrent
// and ResizeHeadless call it last, once name and size are settled.
void GLContext::BindMainFramebuffer()
{
    SetMainFramebufferName(static_cast<int32_t>(m_MainFramebuffer));
    FENRA_GL_CHK(gGLES2.BindFramebuffer(GL_FRAMEBUFFER, m_MainFramebuffer));
    FENRA_GL_CHK(gGLES2.Viewport(0, 0, m_Width, m_Height));
}

// Needs its context current, as GL names belong to a context. The names are zeroed afterwards, so
// a second call deletes nothing and CreateOwnFramebufferIfNeeded does not take a deleted one for
// usable.
void GLContext::DestroyOwnFramebuffer()
{
    if (!AreGLES20FunctionsLoaded())
        return;
    if (m_OwnFramebuffer != 0)
        FENRA_GL_CHK(gGLES2.DeleteFramebuffers(1, &m_OwnFramebuffer));
    const GLuint names[2] = {m_OwnColorBuffer, m_OwnDepthBuffer};
    if (names[0] != 0 || names[1] != 0)
        FENRA_GL_CHK(gGLES2.DeleteRenderbuffers(2, names));
    m_OwnFramebuffer = 0;
    m_OwnColorBuffer = 0;
    m_OwnDepthBuffer = 0;
}

// A window is swapped, and so is a pbuffer while it is the render target. With a framebuffer of
// our own there is nothing to swap, so the pending commands are only flushed to the driver.
void GLContext::Present()
{
    Native& native = *m_Native;
    if (native.window != nullptr)
        OpenedSDL().glSwapWindow(native.window);
    else if (native.surface != EGL_NO_SURFACE && m_OwnFramebuffer == 0)
        eglSwapBuffers(native.display, native.surface);
    else
        FENRA_GL_CHK(gGLES2.Flush());
}

SDL_Window* GLContext::GetWindow() const
{
    return m_Native->window;
}

// Updates the stored size alone; the viewport follows when BindMainFramebuffer next runs. Without
// a window the size stays as it is.
void GLContext::RefreshDrawableSize()
{
    if (m_Native->window != nullptr)
        OpenedSDL().glGetDrawableSize(m_Native->window, &m_Width, &m_Height);
}

GLContext* GLContext::GetCurrent()
{
    return s_Current;
}
