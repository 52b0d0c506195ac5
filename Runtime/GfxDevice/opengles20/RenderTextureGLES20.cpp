// Render surfaces of the OpenGL ES 2.0 device: the colour and depth surfaces of render textures, which render
// target is bound, and copies of the current target into a render texture.
//
// Rendering into a texture goes through the device's one framebuffer object: setting a colour and a depth surface
// attaches them to it; any other choice binds the main framebuffer (the screen).

#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>

namespace
{
    // Creates, binds, copies into and destroys the surfaces that render textures draw to. A
    // surface is backed by either a texture or a renderbuffer, and SetRenderTargets looks at which
    // one it has to choose the attachment call. The active colour surface, depth surface and cube
    // face are shared state: SetRenderTargets updates them, while destruction, size queries and
    // grabs rely on them. Each creator reports a byte size, and the caller must hand the same size
    // back to DestroyRenderSurface to keep the memory statistics balanced.
    struct ColorFormatGLES20
    {
        // Serves as both internal format and pixel format in TexImage2D, since OpenGL ES 2.0
        // requires the two to match.
        GLenum format;
        GLenum type;
        // Used only when the surface has no texture and gets a renderbuffer instead.
        GLenum renderbufferFormat;
        int bytesPerPixel;
    };

    // Returns false and leaves out untouched for a format without a row here. Depth formats have
    // none, so the caller must sort them out first.
    bool FindColorFormat(RenderTextureFormat format, ColorFormatGLES20& out)
    {
        switch (format)
        {
            case RenderTexFormat::ARGB32:
                // Renderbuffers have no 8-bit format without an extension; textures always do.
                out = {GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA4, 4};
                return true;
            case RenderTexFormat::RGB565:
                out = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565, 2};
                return true;
            case RenderTexFormat::ARGB4444:
                out = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4, 2};
                return true;
            case RenderTexFormat::ARGB1555:
                out = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1, 2};
                return true;
            default:
                return false;
        }
    }

    struct DepthFormatGLES20
    {
        GLenum textureFormat;
        GLenum textureType;
        GLenum renderbufferFormat;
        int bytesPerPixel;
        bool packedStencil;
    };

    // Picks the best depth format the context offers. A Depth24 request tries packed
    // depth-stencil, then plain 24-bit depth, and ends at the 16-bit row when neither extension
    // exists. Every other format, None included, goes straight to that last row.
    DepthFormatGLES20 ChooseDepthFormat(DepthBufferFormat format)
    {
        if (format == DepthBufferFormat::Depth24)
        {
            // Packed comes first because it supplies a stencil buffer along with the 24-bit depth.
            if (gGraphicsCaps.hasPackedDepthStencil)
                return {GL_DEPTH_STENCIL_OES, GL_UNSIGNED_INT_24_8_OES, GL_DEPTH24_STENCIL8_OES, 4, true};
            // A depth-component texture takes unsigned short or unsigned int data; 24 bits need the wider one.
            if (gGraphicsCaps.gles20.hasDepth24)
                return {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_COMPONENT24_OES, 4, false};
        }
        return {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_COMPONENT16, 2, false};
    }

    // A surface stores only the requested format, so the packed choice is worked out again here.
    // The condition must stay in step with the first branch of ChooseDepthFormat.
    bool IsPackedDepthStencil(const RenderSurfaceBase& depth)
    {
        return depth.format == static_cast<int32_t>(DepthBufferFormat::Depth24) && gGraphicsCaps.hasPackedDepthStencil;
    }

    // The new renderbuffer stays bound and its contents are undefined. The caller owns the name.
    GLuint CreateRenderbuffer(GLenum format, int width, int height)
    {
        GLuint renderbuffer = 0;
        FENRA_GL_CHK(gGLES2.GenRenderbuffers(1, &renderbuffer));
        FENRA_GL_CHK(gGLES2.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer));
        FENRA_GL_CHK(gGLES2.RenderbufferStorage(GL_RENDERBUFFER, format, width, height));
        return renderbuffer;
    }

    // Power-of-two sizes need only render-to-texture support; other sizes also need a non-zero
    // npotLevel.
    bool CanCreateSurface(bool powerOfTwo)
    {
        return gGraphicsCaps.canRenderToTexture && (powerOfTwo || gGraphicsCaps.npotLevel != 0);
    }

    // Names the whole cube map, as mip generation needs. Attaching to a framebuffer takes a single
    // face target instead.
    GLenum TargetOf(const RenderSurfaceBase& surface)
    {
        return surface.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    }
} // namespace

// Returns a surface the caller owns, or null with outSize 0 when the size, format or capabilities
// rule it out. Texture 0 asks for a renderbuffer; any other ID gets its storage allocated here,
// and the surface then owns that texture.
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID texture, int width, int height,
                                                              RenderTextureFormat format, bool powerOfTwo, bool cube,
                                                              bool mipMap, int64_t& outSize)
{
    outSize = 0;
    if (!CanCreateSurface(powerOfTwo) || width <= 0 || height <= 0)
        return nullptr;
    // The range tests must precede the table lookup, because format is used as an index.
    if (format < 0 || format >= RenderTexFormat::kCount || !gGraphicsCaps.renderTextureFormatSupported[format])
        return nullptr;
    ColorFormatGLES20 api = {};
    const bool depthType = IsDepthRenderTextureFormat(format);
    if (!depthType && !FindColorFormat(format, api))
        return nullptr;

    // Allocated only after the last refusal, so none of the early returns has anything to free.
    RenderSurfaceBase* surface = new RenderSurfaceBase();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->powerOfTwo = powerOfTwo;
    surface->colorSurface = true;
    surface->format = format;
    surface->cube = cube;
    surface->mipMap = mipMap && gGraphicsCaps.hasMipMapRenderTextures;

    // Widening width first makes the product 64-bit: 65536 x 65536 is 4294967296, which an int
    // cannot hold.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (depthType)
    {
        // Depth-only render textures still need a colour attachment; it is never written.
        surface->textureID = 0;
        surface->renderbuffer = CreateRenderbuffer(GL_RGBA4, width, height);
        outSize = pixels * 4;
    }
    else if (texture == 0)
    {
        surface->renderbuffer = CreateRenderbuffer(api.renderbufferFormat, width, height);
        outSize = pixels * api.bytesPerPixel;
    }
    else if (cube)
    {
        SetTexture(0, texture, TextureDimension::Cube);
        // The six face targets have consecutive values starting at positive X. Each face needs
        // storage of the same size and format for the cube map to be complete.
        for (int face = 0; face < 6; ++face)
        {
            FENRA_GL_CHK(gGLES2.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, static_cast<GLint>(api.format),
                                           width, height, 0, api.format, api.type, nullptr));
        }
        // A 256 x 256 ARGB32 cube counts 65536 * 4 * 6 = 1572864 bytes.
        outSize = pixels * api.bytesPerPixel * 6;
    }
    else
    {
        SetTexture(0, texture, TextureDimension::Tex2D);
        // Only level 0 exists so far, so the filter must not ask for mip levels. Clamping also
        // keeps sizes that are not powers of two usable where the context has only core support
        // for them.
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        FENRA_GL_CHK(gGLES2.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(api.format), width, height, 0, api.format,
                                       api.type, nullptr));
        outSize = pixels * api.bytesPerPixel;
        if (surface->mipMap)
        {
            PrintConsole("WARNING: Render target created with mip-map chain - potential performance penalty!\n");
            FENRA_GL_CHK(gGLES2.GenerateMipmap(GL_TEXTURE_2D));
            // Each smaller level has a quarter of the pixels of the one above, so the chain adds
            // about a third: 256 x 256 at 4 bytes is 262144, plus 87381.
            outSize += pixels * api.bytesPerPixel / 3;
        }
    }
    m_Stats.renderSurfaceBytes += outSize;
    return surface;
}

// With no texture and format None this still returns a surface, one with no buffer and size 0.
// SetRenderTargets needs a non-null depth surface to render into a texture, so such a surface
// stands for "no depth".
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                              DepthBufferFormat format, bool powerOfTwo, bool flag,
                                                              int64_t& outSize)
{
    outSize = 0;
    if (!CanCreateSurface(powerOfTwo) || width <= 0 || height <= 0)
        return nullptr;
    // Only a depth texture needs the extension; a depth renderbuffer is core.
    if (texture != 0 && !gGraphicsCaps.hasDepthTextures)
        return nullptr;

    const DepthFormatGLES20 api = ChooseDepthFormat(format);
    RenderSurfaceBase* surface = new RenderSurfaceBase();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->powerOfTwo = powerOfTwo;
    surface->colorSurface = false;
    surface->format = static_cast<int32_t>(format);

    if (texture != 0)
    {
        SetTexture(0, texture, TextureDimension::Tex2D);
        FENRA_GL_CHK(gGLES2.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(api.textureFormat), width, height, 0,
                                       api.textureFormat, api.textureType, nullptr));
        // Linear filtering reads just the one level that was allocated, so the texture is complete
        // without mip levels.
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    }
    else if (format != DepthBufferFormat::None)
    {
        surface->renderbuffer = CreateRenderbuffer(api.renderbufferFormat, width, height);
    }
    // The size stays 0 when nothing was allocated. A packed 512 x 512 surface counts 262144 * 4 =
    // 1048576 bytes.
    if (texture != 0 || format != DepthBufferFormat::None)
        outSize = static_cast<int64_t>(width) * height * api.bytesPerPixel;
    m_Stats.renderSurfaceBytes += outSize;
    return surface;
}

// Frees the GL objects and the surface, then clears the caller's handle. A null handle is ignored,
// so a failed creation may be passed in. The size must be the one reported at creation.
void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& handle, int64_t size)
{
    if (handle == nullptr)
        return;
    // Leave the surface's framebuffer before its buffers go away.
    if (handle == m_ActiveColorSurface || handle == m_ActiveDepthSurface)
    {
        FENRA_WARNING("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // Being half of the active pair is enough to trigger the switch. It also detaches both
        // surfaces from the device's framebuffer while their GL names are still valid.
        SetRenderTargets(nullptr, nullptr, 0);
    }
    if (handle->textureID != 0)
        DeleteTexture(handle->textureID);
    if (handle->renderbuffer != 0)
    {
        const GLuint renderbuffer = handle->renderbuffer;
        FENRA_GL_CHK(gGLES2.DeleteRenderbuffers(1, &renderbuffer));
    }
    delete handle;
    handle = nullptr;
    m_Stats.renderSurfaceBytes -= size;
    // Deleting a bound GL object resets its binding to 0, so state remembered from before the
    // deletion may no longer match the context.
    InvalidateState();
}

// Returns true when the target changed and false when it was already current. Rendering into a
// texture needs both surfaces; if either is null, the main framebuffer is bound.
bool GfxDeviceGLES20::SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int cubeFace)
{
    // A cube surface asked for without a face (a caller binding "the camera's target" again, such as the last blit
    // of an image filter chain) keeps the face it has bound now, else the first: a cube has no face -1 to attach.
    if (color != nullptr && color->cube && (cubeFace < 0 || cubeFace > 5))
    {
        // With face 3 of this cube bound, a request for face -1 becomes 3 and can match the
        // current target below. A cube that is not the active colour surface starts at face 0.
        const bool faceBound = color == m_ActiveColorSurface && m_ActiveCubeFace >= 0 && m_ActiveCubeFace <= 5;
        cubeFace = faceBound ? m_ActiveCubeFace : 0;
    }
    // Must follow the face correction, or an unresolved -1 would never equal the stored face and
    // would count as a change.
    if (color == m_ActiveColorSurface && depth == m_ActiveDepthSurface && cubeFace == m_ActiveCubeFace)
        return false;

    // The main framebuffer's name is not necessarily 0, so it is read from the context while -1
    // marks it as unknown. This has to happen before the device's own framebuffer is bound below,
    // or that name would be recorded instead.
    if (GetMainFramebufferName() == -1)
    {
        GLint bound = 0;
        FENRA_GL_CHK(gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound));
        SetMainFramebufferName(bound);
    }
    ++m_Stats.changes.renderTargetChanges;

    if (color != nullptr && depth != nullptr)
    {
        // Created on first use and then reused for later pairs of surfaces.
        if (m_Framebuffer == 0)
            FENRA_GL_CHK(gGLES2.GenFramebuffers(1, &m_Framebuffer));
        FENRA_GL_CHK(gGLES2.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer));

        if (IsDepthRenderTextureFormat(color->format) || color->textureID == 0)
        {
            FENRA_GL_CHK(gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                        color->renderbuffer));
        }
        else
        {
            // A framebuffer takes one cube face at a time. Face 2, for example, is positive X + 2,
            // which is positive Y.
            const GLenum target = color->cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + cubeFace : GL_TEXTURE_2D;
            FENRA_GL_CHK(
                gGLES2.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, color->textureID, 0));
        }

        // A packed depth-stencil buffer serves both attachments; anything else leaves no stencil attached.
        const bool packed = IsPackedDepthStencil(*depth);
        if (depth->textureID != 0)
        {
            FENRA_GL_CHK(
                gGLES2.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->textureID, 0));
            // Attaching 0 is needed because the framebuffer is reused: a stencil buffer from an
            // earlier packed surface would otherwise stay attached.
            FENRA_GL_CHK(gGLES2.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                                     packed ? depth->textureID : 0, 0));
        }
        else
        {
            FENRA_GL_CHK(gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                                        depth->renderbuffer));
            FENRA_GL_CHK(gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                        packed ? depth->renderbuffer : 0));
        }
    }
    else
    {
        GLint bound = 0;
        FENRA_GL_CHK(gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound));
        // Attachment calls act on whichever framebuffer is bound, so they run only when that is
        // the device's own. Framebuffer 0 accepts no attachments, and the main one must keep its
        // buffers.
        if (bound != GetMainFramebufferName() && bound != 0 && static_cast<GLuint>(bound) == m_Framebuffer)
        {
            // GL detaches a deleted object only from the framebuffer bound at that moment.
            // Emptying the attachments now keeps this one from holding on to surfaces destroyed
            // later.
            FENRA_GL_CHK(gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
            FENRA_GL_CHK(gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0));
            FENRA_GL_CHK(gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0));
        }
        FENRA_GL_CHK(gGLES2.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(GetMainFramebufferName())));
    }

    // What was rendered into a mip-mapped texture reaches its smaller levels now.
    RenderSurfaceHandle previous = m_ActiveColorSurface;
    // Relies on m_ActiveColorSurface still naming the old target, so this must stay above the
    // assignments below. A call that returned early for an unchanged target never gets here and
    // generates no levels.
    if (previous != nullptr && previous->powerOfTwo && previous->mipMap && previous->textureID != 0)
    {
        SetTexture(0, previous->textureID, previous->cube ? TextureDimension::Cube : TextureDimension::Tex2D);
        FENRA_GL_CHK(gGLES2.GenerateMipmap(TargetOf(*previous)));
    }

    m_ActiveColorSurface = color;
    m_ActiveDepthSurface = depth;
    m_ActiveCubeFace = cubeFace;
    // No blend state counts as current after a target switch, so the next one cannot be mistaken
    // for already set.
    m_CurrentBlendState = nullptr;
    return true;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface()
{
    return m_ActiveColorSurface;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface()
{
    return m_ActiveDepthSurface;
}

// Uses the same both-surfaces test as SetRenderTargets, so a lone colour surface reports the main
// framebuffer's size. In that case the result says whether that size is known.
bool GfxDeviceGLES20::GetCurrentTargetSize(int& width, int& height) const
{
    if (m_ActiveColorSurface != nullptr && m_ActiveDepthSurface != nullptr)
    {
        width = m_ActiveColorSurface->width;
        height = m_ActiveColorSurface->height;
        return true;
    }
    return GetMainFramebufferSize(width, height);
}

// Copies a rectangle of the current target into a render texture by one of three routes: a direct
// resolve for the whole multisampled screen, a resolve through temporary surfaces for part of it,
// or a plain copy. Only the direct resolve passes on the caller's depth surface. A null colour
// surface does nothing.
void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (color == nullptr)
        return;

    const bool multisampled = IsMultisampleActive(m_Framebuffer);
    int screenWidth = 0;
    int screenHeight = 0;
    const bool knowsScreen = GetMainFramebufferSize(screenWidth, screenHeight);
    if (multisampled && knowsScreen && x == 0 && y == 0 && width == screenWidth && height == screenHeight)
    {
        // The framebuffer may not exist yet if no render texture has been bound so far.
        if (m_Framebuffer == 0)
            FENRA_GL_CHK(gGLES2.GenFramebuffers(1, &m_Framebuffer));
        ResolveMultisampleInto(m_Framebuffer, color->textureID, color->renderbuffer,
                               depth != nullptr ? depth->textureID : 0, depth != nullptr ? depth->renderbuffer : 0);
        return;
    }
    // The copy goes into level 0 of a 2D texture; renderbuffers and cube maps have none to take it.
    if (color->textureID == 0 || color->cube)
        return;

    // The copy must fit the texture, or the API refuses all of it.
    const int copyWidth = std::min(width, color->width);
    // The copy crops and does not scale: a 1024 x 768 request into a 512 x 512 texture takes the
    // 512 x 512 pixels starting at x, y.
    const int copyHeight = std::min(height, color->height);
    if (copyWidth <= 0 || copyHeight <= 0)
        return;

    if (multisampled && knowsScreen)
    {
        // The multisampled screen is resolved into screen-sized surfaces first; the rectangle is copied from
        // there.
        const RenderSurfaceHandle previousColor = m_ActiveColorSurface;
        // Both surfaces and the face are saved because the SetRenderTargets call below overwrites
        // them.
        const RenderSurfaceHandle previousDepth = m_ActiveDepthSurface;
        const int previousFace = m_ActiveCubeFace;
        int64_t colorSize = 0;
        int64_t depthSize = 0;
        // Screen-sized, so the caller's x and y address the same pixels in the resolved copy.
        // Sharing the destination's colour format keeps the later copy between matching
        // components.
        RenderSurfaceHandle tempColor = CreateRenderColorSurface(CreateTextureID(), screenWidth, screenHeight,
                                                                 color->format, false, false, false, colorSize);
        const DepthBufferFormat depthFormat =
            depth != nullptr ? static_cast<DepthBufferFormat>(depth->format) : DepthBufferFormat::None;
        RenderSurfaceHandle tempDepth =
            CreateRenderDepthSurface(gGraphicsCaps.hasDepthTextures ? CreateTextureID() : 0, screenWidth, screenHeight,
                                     depthFormat, false, false, depthSize);
        // If either surface was refused, the copy is skipped. The destroy calls below still
        // release whichever one exists.
        if (tempColor != nullptr && tempDepth != nullptr)
        {
            if (m_Framebuffer == 0)
                FENRA_GL_CHK(gGLES2.GenFramebuffers(1, &m_Framebuffer));
            ResolveMultisampleInto(m_Framebuffer, tempColor->textureID, tempColor->renderbuffer, tempDepth->textureID,
                                   tempDepth->renderbuffer);
            // CopyTexSubImage2D reads from the bound framebuffer, so the resolved surfaces must
            // become the target before the copy.
            SetRenderTargets(tempColor, tempDepth, 0);
            SetTexture(0, color->textureID, TextureDimension::Tex2D);
            FENRA_GL_CHK(gGLES2.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, copyWidth, copyHeight));
            // Restoring the target before the temporaries are destroyed keeps DestroyRenderSurface
            // from finding them active, which would log its warning and switch to the main
            // framebuffer.
            SetRenderTargets(previousColor, previousDepth, previousFace);
        }
        DestroyRenderSurface(tempColor, colorSize);
        DestroyRenderSurface(tempDepth, depthSize);
        return;
    }

    // Without multisampling the bound framebuffer can be read directly. The rectangle lands at the
    // texture's origin, whatever x and y were.
    SetTexture(0, color->textureID, TextureDimension::Tex2D);
    FENRA_GL_CHK(gGLES2.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, copyWidth, copyHeight));
}
