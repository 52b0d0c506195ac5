#pragma once
// The OpenGL ES rendering context of the player and the tests: ES 2.0, or the fixed-function ES 1.1 when asked for
// or when no ES 2.0 context can be made. A context made here loads the engine's GL function tables (on ES 1.1 the
// ES 2.0 table holds only the entries both APIs share) and publishes the framebuffer that stands for the screen.
// A headless context without a window framebuffer gets a framebuffer object of its own (colour and packed
// depth-stencil) in its place.

#include <cstdint>
#include <memory>

struct SDL_Window;

/// The graphics API a context speaks.
enum class GfxApi
{
    None = 0,
    OpenGLES11 = 1,
    OpenGLES20 = 2,
};

class GLContext
{
public:
    struct Settings
    {
        int width = 64;
        int height = 64;
        /// OpenGLES20 falls back to OpenGLES11 (with one log line) when no ES 2.0 context can be made;
        /// OpenGLES11 makes an ES 1.1 context only.
        GfxApi api = GfxApi::OpenGLES20;
    };

    /// No window at all: an EGL context without surfaces (or on a pbuffer where that is not possible). Null when
    /// no context of the API (nor its fallback) can be made; the reason is logged.
    static std::unique_ptr<GLContext> CreateHeadless(const Settings& settings);
    /// An SDL window with a context of the API (or its fallback). SDL_VIDEODRIVER=offscreen gives one without a
    /// display.
    static std::unique_ptr<GLContext> CreateWindowed(const char* title, const Settings& settings);

    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    GfxApi GetApi() const { return m_Api; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    /// The framebuffer standing for the screen: 0 for a window, the own framebuffer object otherwise.
    uint32_t GetMainFramebuffer() const { return m_MainFramebuffer; }
    bool HasOwnFramebuffer() const { return m_OwnFramebuffer != 0; }

    /// The window of a windowed context, else null.
    SDL_Window* GetWindow() const;
    /// A window's drawable may change size (resizing, rotation): takes its size again.
    void RefreshDrawableSize();
    /// A context without a window, current on this thread: makes its own framebuffer again at the new size (a
    /// rotation swaps the sides). False for a window's context, whose drawable follows the window, or when the
    /// framebuffer cannot be made.
    bool ResizeHeadless(int width, int height);

    /// Makes the context current on this thread and loads the GL function table from it.
    bool MakeCurrent();
    /// Shows the finished frame: swaps a window's buffers, or finishes submitting into the own framebuffer.
    void Present();

    /// The context made current last, or null.
    static GLContext* GetCurrent();

private:
    struct Native;

    GLContext();
    static std::unique_ptr<GLContext> CreateHeadlessOfApi(const Settings& settings, GfxApi api);
    static std::unique_ptr<GLContext> CreateWindowedOfApi(const char* title, const Settings& settings, GfxApi api);
    bool CreateOwnFramebufferIfNeeded();
    bool CreateOwnFramebuffer();
    void DestroyOwnFramebuffer();
    /// Makes the main framebuffer the device's and the bound one, with a viewport over all of it.
    void BindMainFramebuffer();

    std::unique_ptr<Native> m_Native;
    GfxApi m_Api = GfxApi::None;
    int m_Width = 0;
    int m_Height = 0;
    uint32_t m_MainFramebuffer = 0;
    uint32_t m_OwnFramebuffer = 0;
    uint32_t m_OwnColorBuffer = 0;
    uint32_t m_OwnDepthBuffer = 0;
};
