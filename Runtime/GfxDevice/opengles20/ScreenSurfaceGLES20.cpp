// The screen surface's framebuffers on OpenGL ES 2.0 (multisampling where the context is OpenGL ES 3.0 or offers
// GL_APPLE_framebuffer_multisample).

#include "Runtime/GfxDevice/ScreenSurface.h"

#include "Runtime/GfxDevice/GLExtensions.h"
#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    // DetectSurfaceExtensions fills this group of flags and ResetSurfaceExtensions returns it to
    // these defaults. Until detection has run, the surface functions behave as if the context
    // offered neither discarding nor multisampling.
    bool s_HasDiscardExtension = false;
    bool s_HasMultisampleExtension = false;
    MultisamplePath s_MultisamplePath = MultisamplePath::None;
    // Keeps the log to one line however often the buffers are rebuilt; ResetSurfaceExtensions arms
    // it again.
    bool s_ToldNoMultisample = false;
    GLint s_MaxSamples = 0;
    // Borrowed, not owned: the caller keeps the surface alive, and DestroyViewSurface clears the
    // pointer when it names the surface being destroyed.
    const ViewSurface* s_ScreenSurface = nullptr;

    constexpr const char* kUnit = "ViewSurface";
    // OpenGL ES 3.0 names the 2.0 headers lack.
    constexpr GLenum kReadFramebuffer = 0x8CA8;
    constexpr GLenum kDrawFramebuffer = 0x8CA9;
    constexpr GLenum kMaxSamplesQuery = 0x8D57;
    // GL_EXT_discard_framebuffer names the window's own framebuffer's buffers differently from an object's
    // attachments.
    constexpr GLenum kWindowDepth = 0x1801;
    constexpr GLenum kWindowStencil = 0x1802;

    // The framebuffer name doubles as the flag, so a refused or deleted multisample set turns the
    // surface back into a plain one without a second field to keep in step.
    bool IsMultisampled(const ViewSurface& surface)
    {
        return surface.multisampleFramebuffer != 0;
    }

    /// The framebuffer the engine renders the next frame into.
    uint32_t RenderFramebuffer(const ViewSurface& surface)
    {
        return IsMultisampled(surface) ? surface.multisampleFramebuffer : surface.mainFramebuffer;
    }

    // Zeroing the name after the delete makes a second call a no-op, so the rebuild and destroy
    // paths can both call this without tracking what exists.
    void DeleteRenderbuffer(uint32_t& name)
    {
        if (name == 0)
            return;
        gGLES2.DeleteRenderbuffers(1, &name);
        CheckGLError(kUnit, __LINE__);
        name = 0;
    }

    void DeleteMultisampleBuffers(ViewSurface& surface)
    {
        DeleteRenderbuffer(surface.multisampleColorRenderbuffer);
        DeleteRenderbuffer(surface.multisampleDepthRenderbuffer);
        if (surface.multisampleFramebuffer != 0)
        {
            gGLES2.DeleteFramebuffers(1, &surface.multisampleFramebuffer);
            CheckGLError(kUnit, __LINE__);
            surface.multisampleFramebuffer = 0;
        }
    }

    void DeleteDepthBuffer(ViewSurface& surface)
    {
        DeleteRenderbuffer(surface.depthRenderbuffer);
    }

    // On success the framebuffer name may be 0, which is the window's own framebuffer. That is why
    // hasMainFramebuffer is kept apart from the name: testing the name against 0 would take a
    // valid window for a failure.
    bool CreateMainFramebuffer(ViewLayer& layer, ViewSurface& surface, bool& layerHasDepth)
    {
        uint32_t framebuffer = 0;
        if (!layer.AllocateColorStorage(surface.colorFormat, framebuffer, layerHasDepth))
        {
            std::printf("FAILED allocating render buffer storage from gles context\n");
            std::fflush(stdout);
            surface.hasMainFramebuffer = false;
            return false;
        }
        surface.mainFramebuffer = framebuffer;
        surface.hasMainFramebuffer = true;
        // Provisional: CreateDepthAndMultisampleBuffers publishes the name again once it knows
        // whether rendering goes to the multisampled framebuffer.
        SetMainFramebufferName(static_cast<int32_t>(framebuffer));
        return true;
    }

    // The layer's framebuffer may come without depth (a colour-only layer); the surface then attaches its own.
    void CreateDepthBuffer(ViewSurface& surface, bool layerHasDepth)
    {
        // A depth format of 0 means the surface wants no depth at all. When the layer brings its
        // own depth, attaching another here would replace it.
        if (surface.depthFormat == 0 || layerHasDepth)
            return;
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.mainFramebuffer);
        CheckGLError(kUnit, __LINE__);
        gGLES2.GenRenderbuffers(1, &surface.depthRenderbuffer);
        gGLES2.BindRenderbuffer(GL_RENDERBUFFER, surface.depthRenderbuffer);
        // The storage must have the colour buffer's size, because OpenGL ES 2.0 treats a
        // framebuffer whose attachments differ in size as incomplete.
        gGLES2.RenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, static_cast<GLsizei>(surface.width),
                                   static_cast<GLsizei>(surface.height));
        CheckGLError(kUnit, __LINE__);
        gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRenderbuffer);
        CheckGLError(kUnit, __LINE__);
    }

    // Returns a new renderbuffer that is still bound and not yet attached. The caller stores the
    // name in the surface, which is where DeleteMultisampleBuffers later finds it.
    GLuint MultisampledRenderbuffer(GLsizei samples, GLenum format, const ViewSurface& surface)
    {
        GLuint name = 0;
        gGLES2.GenRenderbuffers(1, &name);
        gGLES2.BindRenderbuffer(GL_RENDERBUFFER, name);
        const GLsizei width = static_cast<GLsizei>(surface.width);
        const GLsizei height = static_cast<GLsizei>(surface.height);
        // Both entry points take the same arguments, but only the chosen path's pointer was
        // checked for null in DetectSurfaceExtensions, so the other must not be called here.
        if (s_MultisamplePath == MultisamplePath::AppleExtension)
            gGLES2.RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, samples, format, width, height);
        else
            gGLES2.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        CheckGLError(kUnit, __LINE__);
        return name;
    }

    // Colour and (with a depth format) depth storage of the asked sample count, at most what the context offers.
    bool CreateMultisampleBuffers(ViewSurface& surface)
    {
        // The limit applies to this allocation alone. Asking for 8 samples on a context with a
        // maximum of 4 allocates 4, while surface.sampleCount stays 8, so UpdateMultisampleCount
        // sees no change when 8 is asked for again.
        const GLsizei samples = std::min<GLsizei>(surface.sampleCount, s_MaxSamples);
        gGLES2.GenFramebuffers(1, &surface.multisampleFramebuffer);
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.multisampleFramebuffer);
        surface.multisampleColorRenderbuffer = MultisampledRenderbuffer(samples, surface.colorFormat, surface);
        gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       surface.multisampleColorRenderbuffer);
        if (surface.depthFormat != 0)
        {
            surface.multisampleDepthRenderbuffer = MultisampledRenderbuffer(samples, kViewDepthFormat16, surface);
            gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                           surface.multisampleDepthRenderbuffer);
        }
        CheckGLError(kUnit, __LINE__);
        // A context may accept the individual storages and still reject the combination, so the
        // finished framebuffer is tested before the engine is pointed at it.
        if (gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            return true;
        FENRA_WARNING(FormatString("The context refuses a view surface of %d samples; it is not multisampled",
                                   static_cast<int>(samples)));
        // Clears the names as well, so IsMultisampled answers false and the caller falls back to
        // the main framebuffer.
        DeleteMultisampleBuffers(surface);
        return false;
    }

    // With more than one sample the engine renders into the multisampled framebuffer, otherwise into the main one
    // (with the surface's depth buffer when the layer has none).
    void CreateDepthAndMultisampleBuffers(ViewSurface& surface)
    {
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.mainFramebuffer);
        CheckGLError(kUnit, __LINE__);
        // The old buffers go first, since the creation functions overwrite the stored names and
        // would otherwise leak them. It also lets this function serve both the first build and a
        // later change of sample count.
        DeleteDepthBuffer(surface);
        DeleteMultisampleBuffers(surface);
        // The main framebuffer gets its own depth only when it is rendered into directly. With
        // multisampling it just receives the resolved colour, and depth testing happens in the
        // multisampled one.
        if (surface.sampleCount <= 1 || !CreateMultisampleBuffers(surface))
            CreateDepthBuffer(surface, surface.layerHasDepth);
        // From here on the engine's "main framebuffer" is whichever one it should draw into, so
        // code that binds it by that name needs no knowledge of multisampling.
        SetMainFramebufferName(static_cast<int32_t>(RenderFramebuffer(surface)));
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, RenderFramebuffer(surface));
        CheckGLError(kUnit, __LINE__);
    }

    // The colour of the multisampled framebuffer bound for reading into the one bound for drawing, both of the
    // surface's size. The extension resolves the whole framebuffer; the core path blits it.
    void ResolveBoundFramebuffers(const ViewSurface& surface)
    {
        if (s_MultisamplePath == MultisamplePath::AppleExtension)
        {
            gGLES2.ResolveMultisampleFramebufferAPPLE();
            CheckGLError(kUnit, __LINE__);
            return;
        }
        const GLint width = static_cast<GLint>(surface.width);
        const GLint height = static_cast<GLint>(surface.height);
        // Source and destination rectangles are equal because OpenGL ES 3.0 does not allow a
        // multisampled source to be scaled or shifted by the blit.
        gGLES2.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        CheckGLError(kUnit, __LINE__);
    }

    // The multisampled frame into the layer's framebuffer, which stays bound.
    void Resolve(const ViewSurface& surface)
    {
        // Reading and drawing are bound separately for the copy. The last bind, to GL_FRAMEBUFFER,
        // sets both to the main framebuffer, so later reads see the resolved pixels.
        gGLES2.BindFramebuffer(kReadFramebuffer, surface.multisampleFramebuffer);
        gGLES2.BindFramebuffer(kDrawFramebuffer, surface.mainFramebuffer);
        ResolveBoundFramebuffers(surface);
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.mainFramebuffer);
    }

    // "OpenGL ES 3.2 build" gives 3, as atoi stops at the dot. A null string or another prefix,
    // such as "OpenGL ES-CM 1.1", gives 0 and so never qualifies for the core path.
    int VersionMajor(const char* version)
    {
        const char* prefix = "OpenGL ES ";
        if (version == nullptr || std::strncmp(version, prefix, std::strlen(prefix)) != 0)
            return 0;
        return std::atoi(version + std::strlen(prefix));
    }
} // namespace

// A 2.0 context may still answer the core entry points, so the version decides between the two paths.
MultisamplePath ChooseMultisamplePath(const char* version, bool coreEntryPoints, bool offersAppleExtension,
                                      bool appleEntryPoints)
{
    // The core path wins when both are available. The extension needs its name in the extension
    // list as well as its entry points, so a pointer alone does not select it.
    if (VersionMajor(version) >= 3 && coreEntryPoints)
        return MultisamplePath::Core;
    if (offersAppleExtension && appleEntryPoints)
        return MultisamplePath::AppleExtension;
    return MultisamplePath::None;
}

// Expects DetectSurfaceExtensions to have run for the current context. On false, nothing past the
// layer's storage has been attempted; on true, the framebuffer to render into is bound and
// published.
bool BuildViewSurfaceBuffers(ViewLayer& layer, ViewSurface& surface)
{
    bool layerHasDepth = false;
    // Answering true here without colour storage would leave the engine rendering into nothing: start-up must
    // see the failure.
    if (!CreateMainFramebuffer(layer, surface, layerHasDepth))
        return false;
    // Remembered because UpdateMultisampleCount rebuilds the buffers later without asking the
    // layer again.
    surface.layerHasDepth = layerHasDepth;
    if (!s_HasMultisampleExtension)
    {
        if (surface.sampleCount > 1 && !s_ToldNoMultisample)
        {
            FENRA_LOG("The context has no multisampled renderbuffers: the view surface is not multisampled");
            s_ToldNoMultisample = true;
        }
        // Dropping the count to 0 makes the build below take the single-sample branch, which never
        // reaches the multisample entry points.
        surface.sampleCount = 0;
    }
    CreateDepthAndMultisampleBuffers(surface);
    return true;
}

// Deletes only what this code created. The main framebuffer came from the layer, so its name is
// forgotten here and not deleted.
void DestroyViewSurface(ViewSurface& surface)
{
    // After the GL functions have been unloaded the delete calls cannot be made, so the surface is
    // then only reset.
    if (surface.hasMainFramebuffer && AreGLES20FunctionsLoaded())
    {
        DeleteDepthBuffer(surface);
        DeleteMultisampleBuffers(surface);
    }
    if (s_ScreenSurface == &surface)
        s_ScreenSurface = nullptr;
    surface.mainFramebuffer = 0;
    surface.mainColorRenderbuffer = 0;
    surface.depthRenderbuffer = 0;
    surface.hasMainFramebuffer = false;
}

// Leaves the main framebuffer bound when it resolves and touches no binding otherwise.
// UpdateMultisampleCount puts the render framebuffer back for the next frame.
void ResolveViewSurface(const ViewSurface& surface)
{
    if (IsMultisampled(surface))
        Resolve(surface);
}

// Gives the callback the single-sample framebuffer even while the engine renders multisampled. It
// does not resolve first, so the callback sees whatever the last resolve left there.
void WithViewSurfaceFramebufferBound(const ViewSurface& surface, void (*work)())
{
    GLint previous = 0;
    gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.mainFramebuffer);
    work();
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    CheckGLError(kUnit, __LINE__);
}

// Also serves as the rebind after a frame's resolve, so it has work to do even when the count is
// unchanged. Without multisample support the request is ignored and sampleCount stays as it was.
void UpdateMultisampleCount(ViewSurface& surface, int32_t sampleCount)
{
    if (!s_HasMultisampleExtension || !surface.hasMainFramebuffer)
        return;
    if (sampleCount != surface.sampleCount)
    {
        surface.sampleCount = sampleCount;
        CreateDepthAndMultisampleBuffers(surface);
    }
    // The resolve left the layer's framebuffer bound.
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, RenderFramebuffer(surface));
    CheckGLError(kUnit, __LINE__);
}

// The surface's own two framebuffers are excluded: resolving the multisampled one into itself is
// meaningless, and the main one is served by ResolveViewSurface.
bool CanResolveBackBufferInto(const ViewSurface& surface, uint32_t framebuffer)
{
    return IsMultisampled(surface) && framebuffer != surface.multisampleFramebuffer &&
           framebuffer != surface.mainFramebuffer;
}

// Attaches the target's buffers to the given framebuffer and resolves the screen's colour into it.
// A texture takes precedence over a renderbuffer, and passing 0 for both detaches that attachment.
// These attachments remain after the call.
bool ResolveBackBufferInto(const ViewSurface& surface, uint32_t framebuffer, uint32_t colorTexture,
                           uint32_t colorRenderbuffer, uint32_t depthTexture, uint32_t depthRenderbuffer)
{
    if (!CanResolveBackBufferInto(surface, framebuffer))
        return false;
    GLint previous = 0;
    gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gGLES2.BindFramebuffer(kDrawFramebuffer, framebuffer);
    if (colorTexture != 0)
        gGLES2.FramebufferTexture2D(kDrawFramebuffer, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    else
        gGLES2.FramebufferRenderbuffer(kDrawFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
    if (depthTexture != 0)
        gGLES2.FramebufferTexture2D(kDrawFramebuffer, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    else
        gGLES2.FramebufferRenderbuffer(kDrawFramebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
    gGLES2.BindFramebuffer(kReadFramebuffer, surface.multisampleFramebuffer);
    // Colour only: a depth resolve needs the exact depth format on both sides, which a grab target need not have,
    // and a refused depth part would drop the colour with it.
    ResolveBoundFramebuffers(surface);
    // Binding to GL_FRAMEBUFFER resets the separate read and draw bindings together, so no later
    // read is left on the multisampled framebuffer.
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

const ViewSurface* GetScreenViewSurface()
{
    return s_ScreenSurface;
}

void SetScreenViewSurface(const ViewSurface* surface)
{
    s_ScreenSurface = surface;
}

// The screen is multisampled when the view surface is.
bool IsMultisampleActive(uint32_t framebuffer)
{
    const ViewSurface* surface = GetScreenViewSurface();
    return surface != nullptr && CanResolveBackBufferInto(*surface, framebuffer);
}

bool ResolveMultisampleInto(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer,
                            uint32_t depthTexture, uint32_t depthRenderbuffer)
{
    const ViewSurface* surface = GetScreenViewSurface();
    return surface != nullptr && ResolveBackBufferInto(*surface, framebuffer, colorTexture, colorRenderbuffer,
                                                       depthTexture, depthRenderbuffer);
}

// Multisampled pixels cannot be read directly, so this resolves them and leaves the main
// framebuffer bound for the read. True means the caller owes a call to EndResolvedScreenRead;
// false means the bindings are unchanged.
bool BeginResolvedScreenRead()
{
    const ViewSurface* surface = GetScreenViewSurface();
    if (surface == nullptr || !IsMultisampled(*surface) || !AreGLES20FunctionsLoaded())
        return false;
    GLint bound = 0;
    gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // If something other than the screen is bound, such as a render texture, the caller means to
    // read that, and resolving would switch the binding away from it.
    if (static_cast<GLuint>(bound) != surface->multisampleFramebuffer)
        return false;
    Resolve(*surface);
    return true;
}

// Does not know what BeginResolvedScreenRead answered: on a multisampled surface it binds the
// multisampled framebuffer regardless, so call it only after a true.
void EndResolvedScreenRead()
{
    const ViewSurface* surface = GetScreenViewSurface();
    if (surface != nullptr && IsMultisampled(*surface))
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface->multisampleFramebuffer);
}

// Tells the driver which contents need not be kept, which spares tiled GPUs from writing them back
// to memory. Call it after ResolveViewSurface, because the multisampled colour is among what is
// dropped.
void DiscardViewSurface(const ViewSurface& surface)
{
    if (!s_HasDiscardExtension || gGLES2.DiscardFramebufferEXT == nullptr || !surface.hasMainFramebuffer)
        return;
    const bool multisampled = IsMultisampled(surface);
    const bool window = !multisampled && surface.mainFramebuffer == 0;
    GLenum attachments[3];
    GLsizei count = 0;
    // The multisampled colour has already been copied by the resolve. Without multisampling the
    // colour buffer is the picture to be shown, so it is left out of the list.
    if (multisampled)
        attachments[count++] = GL_COLOR_ATTACHMENT0;
    if (surface.depthFormat != 0)
        attachments[count++] = window ? kWindowDepth : GL_DEPTH_ATTACHMENT;
    attachments[count++] = window ? kWindowStencil : GL_STENCIL_ATTACHMENT;
    if (multisampled)
    {
        gGLES2.BindFramebuffer(kReadFramebuffer, surface.multisampleFramebuffer);
        gGLES2.DiscardFramebufferEXT(kReadFramebuffer, count, attachments);
        // Returns the read binding to the main framebuffer, where Resolve had left it. The draw
        // binding was not touched.
        gGLES2.BindFramebuffer(kReadFramebuffer, surface.mainFramebuffer);
    }
    else
    {
        gGLES2.DiscardFramebufferEXT(GL_FRAMEBUFFER, count, attachments);
    }
    CheckGLError(kUnit, __LINE__);
}

void DetectSurfaceExtensions()
{
    s_HasDiscardExtension = IsGLExtensionSupported("GL_EXT_discard_framebuffer");
    s_MultisamplePath = ChooseMultisamplePath(
        reinterpret_cast<const char*>(gGLES2.GetString(GL_VERSION)),
        gGLES2.RenderbufferStorageMultisample != nullptr && gGLES2.BlitFramebuffer != nullptr,
        IsGLExtensionSupported("GL_APPLE_framebuffer_multisample"),
        gGLES2.RenderbufferStorageMultisampleAPPLE != nullptr && gGLES2.ResolveMultisampleFramebufferAPPLE != nullptr);
    s_MaxSamples = 0;
    if (s_MultisamplePath != MultisamplePath::None)
        gGLES2.GetIntegerv(kMaxSamplesQuery, &s_MaxSamples);
    // A maximum of 0 or 1 brings no smoothing, so the path is withdrawn and callers see one
    // consistent answer from both getters.
    if (s_MaxSamples <= 1)
        s_MultisamplePath = MultisamplePath::None;
    s_HasMultisampleExtension = s_MultisamplePath != MultisamplePath::None;
}

bool HasMultisampleExtension()
{
    return s_HasMultisampleExtension;
}

bool HasDiscardExtension()
{
    return s_HasDiscardExtension;
}

MultisamplePath GetMultisamplePath()
{
    return s_MultisamplePath;
}

void ResetSurfaceExtensions()
{
    s_HasDiscardExtension = false;
    s_HasMultisampleExtension = false;
    s_MultisamplePath = MultisamplePath::None;
    s_MaxSamples = 0;
    s_ToldNoMultisample = false;
}

// Reading the error also clears it, so a report can stem from any GL call since the previous
// check, not just from the one directly above the reported line.
void CheckGLError(const char* unit, int line)
{
    if (!AreGLES20FunctionsLoaded())
        return;
    const GLenum error = gGLES2.GetError();
    if (error != GL_NO_ERROR)
    {
        std::printf("OpenGLES error 0x%04X in %s:%i\n", error, unit, line);
        std::fflush(stdout);
    }
}

void BindViewSurface(const ViewSurface& surface)
{
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.mainFramebuffer);
}

void SetViewportToViewSurface(const ViewSurface& surface)
{
    if (AreGLES20FunctionsLoaded())
        gGLES2.Viewport(0, 0, static_cast<GLsizei>(surface.width), static_cast<GLsizei>(surface.height));
}

bool ReadViewSurfacePixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba)
{
    if (!AreGLES20FunctionsLoaded())
        return false;
    // Alignment 1 packs the rows without padding, so the buffer needs exactly width * height * 4
    // bytes: 24 for 3 by 2 pixels. With an alignment of 8, the 12-byte rows would be spaced 16
    // bytes apart.
    gGLES2.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGLES2.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return gGLES2.GetError() == GL_NO_ERROR;
}
