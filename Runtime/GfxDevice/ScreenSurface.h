#pragma once
// The screen surface: the framebuffer the engine renders into and that the window shows. Its colour storage
// belongs to the view's layer (the window's own framebuffer, or the headless context's framebuffer object), the
// surface adds what the layer lacks. With antialiasing on and a context that has multisampled renderbuffers, the
// engine renders into a multisampled framebuffer of the surface instead, which is resolved into the layer's before
// each present. The device owns every API call on it; the platform layer only sizes it, shows the finished frame
// through the layer and follows its settings. Everything here runs with the shell's context current. Main thread
// only.

#include <cstdint>

constexpr uint32_t kViewColorFormatRGBA8 = 0x8058;
constexpr uint32_t kViewColorFormatRGB565 = 0x8D62;
constexpr uint32_t kViewDepthFormat16 = 0x81A5;

/// What the window system gives a surface.
class ViewLayer
{
public:
    virtual ~ViewLayer() = default;
    /// The layer's size in points.
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    /// Pixels per point of the screen the layer is on.
    virtual float GetScreenScale() const = 0;
    /// Gives the surface the layer's colour storage in the format: answers the framebuffer that holds it and
    /// whether that framebuffer brings a depth buffer of its own; false when the layer cannot.
    virtual bool AllocateColorStorage(uint32_t colorFormat, uint32_t& framebuffer, bool& hasDepth) = 0;
    /// Shows the finished frame; false when it could not.
    virtual bool Present() = 0;
};

struct ViewSurface
{
    uint32_t colorFormat = kViewColorFormatRGBA8;
    /// 0 for none.
    uint32_t depthFormat = kViewDepthFormat16;
    uint32_t mainFramebuffer = 0;
    /// The layer's framebuffer holds the colour storage; the surface owns no colour renderbuffer then.
    uint32_t mainColorRenderbuffer = 0;
    /// Made by the surface only when the layer's framebuffer has no depth buffer.
    uint32_t depthRenderbuffer = 0;
    /// 0 (or 1): no multisampling. The count asked for; the storage takes at most what the context offers.
    int32_t sampleCount = 0;
    /// The framebuffer the engine renders into while multisampled, with its colour and depth storage; 0 for none.
    uint32_t multisampleFramebuffer = 0;
    uint32_t multisampleColorRenderbuffer = 0;
    uint32_t multisampleDepthRenderbuffer = 0;
    /// Whether the layer's framebuffer brings a depth buffer of its own.
    bool layerHasDepth = false;
    float width = 0.0f;
    float height = 0.0f;
    /// True once the layer's colour storage was allocated.
    bool hasMainFramebuffer = false;
};

/// Takes the layer's colour storage for a surface already sized in pixels, then builds the depth and multisample
/// storage it lacks. False when the layer's colour storage cannot be allocated ("FAILED allocating render buffer
/// storage from gles context" is printed).
bool BuildViewSurfaceBuffers(ViewLayer& layer, ViewSurface& surface);
/// Frees what the surface made and forgets the surface as the screen.
void DestroyViewSurface(ViewSurface& surface);
/// A multisampled frame into the layer's framebuffer, which stays bound; nothing otherwise.
void ResolveViewSurface(const ViewSurface& surface);
/// Runs work with the layer's framebuffer bound (a screenshot of the finished frame), then binds the previous
/// framebuffer again.
void WithViewSurfaceFramebufferBound(const ViewSurface& surface, void (*work)());
/// Rebuilds the depth and multisample storage when the count differs from the surface's, and binds the
/// framebuffer the engine renders into next. Nothing changes without multisample support.
void UpdateMultisampleCount(ViewSurface& surface, int32_t sampleCount);

/// Makes the surface's framebuffer the target of drawing.
void BindViewSurface(const ViewSurface& surface);
/// Sets the viewport to the whole surface; nothing before the API functions are loaded.
void SetViewportToViewSurface(const ViewSurface& surface);
/// Reads a rectangle of the bound framebuffer as RGBA8 rows; false before the API functions are loaded or when
/// the context reports an error.
bool ReadViewSurfacePixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba);

/// Whether the surface renders multisampled and framebuffer is none of its own: the screen can then be resolved
/// into it.
bool CanResolveBackBufferInto(const ViewSurface& surface, uint32_t framebuffer);
/// With CanResolveBackBufferInto: attaches the colour (texture, else renderbuffer) and depth (texture, else
/// renderbuffer) to the framebuffer, resolves the screen's colour into it, binds the previous framebuffer again
/// and answers true. Otherwise answers false.
bool ResolveBackBufferInto(const ViewSurface& surface, uint32_t framebuffer, uint32_t colorTexture,
                           uint32_t colorRenderbuffer, uint32_t depthTexture, uint32_t depthRenderbuffer);
/// The surface that stands for the screen (the last one built and not yet destroyed), or null.
const ViewSurface* GetScreenViewSurface();
void SetScreenViewSurface(const ViewSurface* surface);

/// Before a present, after the resolve and any screenshot: tells the context, when it has the discard extension,
/// that the frame's multisampled colour, depth and stencil need not be kept (on the multisampled framebuffer when
/// there is one, else depth and stencil of the bound one). Nothing without the extension.
void DiscardViewSurface(const ViewSurface& surface);

/// How a context gives multisampled renderbuffers and their resolve.
enum class MultisamplePath
{
    None,
    Core,           // OpenGL ES 3.0: multisampled storage and a blit
    AppleExtension, // GL_APPLE_framebuffer_multisample on a context before 3.0
};
/// The path for a context of the given GL_VERSION text: the core one from 3.0 on (when its entry points exist),
/// else the extension when offered with its entry points, else none.
MultisamplePath ChooseMultisamplePath(const char* version, bool coreEntryPoints, bool offersAppleExtension,
                                      bool appleEntryPoints);

/// Remembers whether the context has the discard extension and multisampled renderbuffers with a resolve
/// (OpenGL ES 3.0 or GL_APPLE_framebuffer_multisample), both false until then, so the first surface is never
/// multisampled.
void DetectSurfaceExtensions();
bool HasMultisampleExtension();
bool HasDiscardExtension();
MultisamplePath GetMultisamplePath();
/// Back to the state before DetectSurfaceExtensions, for a context that is gone: no extension known, and the
/// next surface that asks for multisampling without it says so again.
void ResetSurfaceExtensions();

/// Prints "OpenGLES error 0x%04X in %s:%i" when the context reports an error.
void CheckGLError(const char* unit, int line);
