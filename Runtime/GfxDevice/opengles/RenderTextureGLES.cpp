// Render surfaces of the OpenGL ES 1.1 device, through the framebuffer-object extension: the colour and depth
// surfaces of render textures, which render target is bound, and copies of the current target into a render
// texture. Setting a colour and a depth surface attaches them to the device's one framebuffer object; any other
// choice binds the main framebuffer (the screen).

#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // Checks the loaded entry points themselves, so it holds whatever gGraphicsCaps says.
    bool HasFramebufferObjectsGLES11()
    {
        return gGLES1.GenFramebuffersOES != nullptr && gGLES1.BindFramebufferOES != nullptr;
    }
} // namespace

// Makes the shared framebuffer on first use and returns the same name afterwards. The result stays
// 0 when render textures or the entry points are unavailable, and binding 0 selects the default
// framebuffer.
GLuint GfxDeviceGLES::GetSurfaceFramebuffer()
{
    if (m_SurfaceFramebuffer == 0 && gGraphicsCaps.canRenderToTexture && HasFramebufferObjectsGLES11())
        FENRA_GLES1_CHK(gGLES1.GenFramebuffersOES(1, &m_SurfaceFramebuffer));
    return m_SurfaceFramebuffer;
}

// Gives the caller's texture name its storage and returns a new surface describing it, to be
// released through DestroyRenderSurface. A refused request returns null with outSize 0 and
// allocates nothing. On success outSize is the estimated byte count, which the caller has to keep
// and hand back on destruction.
RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height,
                                                            RenderTextureFormat format, bool powerOfTwo, bool cube,
                                                            bool mipMap, int64_t& outSize)
{
    outSize = 0;
    // The range test on format must come before the table lookup, which uses it as an index.
    if (!gGraphicsCaps.canRenderToTexture || !HasFramebufferObjectsGLES11() ||
        (!powerOfTwo && gGraphicsCaps.npotLevel == 0) || cube || format < 0 || format >= RenderTexFormat::kCount ||
        !gGraphicsCaps.renderTextureFormatSupported[format] || width <= 0 || height <= 0)
        return nullptr;
    RenderSurfaceBase* surface = new RenderSurfaceBase();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->powerOfTwo = powerOfTwo;
    surface->colorSurface = true;
    surface->format = format;
    surface->mipMap = mipMap && gGraphicsCaps.hasMipMapRenderTextures;
    // A depth format used as the colour surface gets no colour storage: the surface only carries
    // size and format, outSize stays 0, and SetRenderTargets does not attach its texture as
    // colour.
    if (IsDepthRenderTextureFormat(format))
        return surface;

    GLenum pixelFormat = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    int bytesPerPixel = 4;
    if (format == RenderTexFormat::RGB565)
    {
        pixelFormat = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        bytesPerPixel = 2;
    }
    else if (format == RenderTexFormat::ARGB4444)
    {
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        bytesPerPixel = 2;
    }
    else if (format == RenderTexFormat::ARGB1555)
    {
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        bytesPerPixel = 2;
    }
    // The calls below act on whatever texture is bound, so the surface's texture has to be bound
    // first.
    SetTexture(0, texture, TextureDimension::Tex2D);
    FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    FENRA_GLES1_CHK(gGLES1.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(pixelFormat), width, height, 0, pixelFormat,
                                      type, nullptr));
    // Widening before multiplying keeps large sizes from overflowing int. A 256 x 256 RGB565
    // surface counts 256 * 256 * 2 = 131072 bytes.
    outSize = static_cast<int64_t>(width) * height * bytesPerPixel;
    if (surface->mipMap && gGLES1.GenerateMipmapOES != nullptr)
    {
        FENRA_GLES1_CHK(gGLES1.GenerateMipmapOES(GL_TEXTURE_2D));
        // The smaller levels add 1/4 + 1/16 and so on, which approaches a third: 262144 bytes grow
        // by 87381 to 349525.
        outSize += outSize / 3;
    }
    m_Stats.renderSurfaceBytes += outSize;
    return surface;
}

// Chooses the storage by the arguments: a texture name gets a 16-bit depth image, no texture with
// a real format gets a renderbuffer, and no texture with None gets a surface without storage.
// Refusals return null with outSize 0, as for colour surfaces.
RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                            DepthBufferFormat format, bool powerOfTwo, bool flag,
                                                            int64_t& outSize)
{
    outSize = 0;
    if (!gGraphicsCaps.canRenderToTexture || !HasFramebufferObjectsGLES11() ||
        (!powerOfTwo && gGraphicsCaps.npotLevel == 0) || width <= 0 || height <= 0)
        return nullptr;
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
        FENRA_GLES1_CHK(gGLES1.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT,
                                          GL_UNSIGNED_SHORT, nullptr));
        outSize = static_cast<int64_t>(width) * height * 2;
    }
    else if (format != DepthBufferFormat::None)
    {
        // Any format other than Depth16 asks for 24 bits, but falls back to 16 when the driver
        // lacks the extension.
        const bool deep = format != DepthBufferFormat::Depth16 && gGraphicsCaps.gles11.hasDepth24;
        FENRA_GLES1_CHK(gGLES1.GenRenderbuffersOES(1, &surface->renderbuffer));
        FENRA_GLES1_CHK(gGLES1.BindRenderbufferOES(GL_RENDERBUFFER, surface->renderbuffer));
        FENRA_GLES1_CHK(gGLES1.RenderbufferStorageOES(
            GL_RENDERBUFFER, deep ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16, width, height));
        // A 24-bit depth value is counted as 4 bytes, so 256 x 256 gives 262144 bytes against
        // 131072 at 16 bits.
        outSize = static_cast<int64_t>(width) * height * (deep ? 4 : 2);
    }
    m_Stats.renderSurfaceBytes += outSize;
    return surface;
}

// Detaches the surfaces from the shared framebuffer and then binds the screen's. It reads
// m_ActiveColorSurface to learn what was attached, so callers must run it before they change or
// clear that field.
void GfxDeviceGLES::BindMainFramebufferAfterSurfaces()
{
    const int32_t mainName = GetMainFramebufferName();
    // A negative name means the main framebuffer has not been recorded yet; 0, the default
    // framebuffer, is used then.
    const GLuint main = mainName >= 0 ? static_cast<GLuint>(mainName) : 0;
    GLint bound = 0;
    // Empties the error queue so that the check after the query speaks only of that query.
    while (gGLES1.GetError() != GL_NO_ERROR)
    {
    }
    gGLES1.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // If the binding cannot be read, the main framebuffer is assumed to be bound, which skips the
    // detaching below.
    if (gGLES1.GetError() != GL_NO_ERROR)
        bound = static_cast<GLint>(main);
    // Detaching changes the bound framebuffer, so it must not happen while the main one is bound,
    // or the screen would lose its own attachments.
    if (static_cast<GLuint>(bound) != main && m_ActiveColorSurface != nullptr)
    {
        if (m_ActiveColorSurface->textureID != 0 && !IsDepthRenderTextureFormat(m_ActiveColorSurface->format))
            FENRA_GLES1_CHK(gGLES1.FramebufferTexture2DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0));
        else
            FENRA_GLES1_CHK(
                gGLES1.FramebufferRenderbufferOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
        FENRA_GLES1_CHK(gGLES1.FramebufferRenderbufferOES(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0));
    }
    FENRA_GLES1_CHK(gGLES1.BindFramebufferOES(GL_FRAMEBUFFER, main));
}

// Returns true only when the target was switched; an unchanged request or a missing extension
// returns false and leaves the state alone. A surface framebuffer is used only when both surfaces
// are given, so a colour surface with a null depth selects the screen.
bool GfxDeviceGLES::SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int cubeFace)
{
    if (color == m_ActiveColorSurface && depth == m_ActiveDepthSurface && cubeFace == m_ActiveCubeFace)
        return false;
    if (!HasFramebufferObjectsGLES11())
        return false;
    // The name -1 means not recorded yet. The current binding is read here, before the first
    // switch to the surface framebuffer, because afterwards the query would return that
    // framebuffer instead of the screen's.
    if (GetMainFramebufferName() == -1)
    {
        GLint bound = 0;
        FENRA_GLES1_CHK(gGLES1.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound));
        SetMainFramebufferName(bound);
    }
    ++m_Stats.changes.renderTargetChanges;
    if (color != nullptr && depth != nullptr)
    {
        FENRA_GLES1_CHK(gGLES1.BindFramebufferOES(GL_FRAMEBUFFER, GetSurfaceFramebuffer()));
        if (color->textureID != 0 && !IsDepthRenderTextureFormat(color->format))
            FENRA_GLES1_CHK(gGLES1.FramebufferTexture2DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                                           color->textureID, 0));
        else if (color->renderbuffer != 0)
            FENRA_GLES1_CHK(gGLES1.FramebufferRenderbufferOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                              color->renderbuffer));
        // A depth surface made with format None has no renderbuffer, and attaching name 0 removes
        // the depth buffer left by the previous target.
        if (depth->textureID != 0)
            FENRA_GLES1_CHK(gGLES1.FramebufferTexture2DOES(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                                                           depth->textureID, 0));
        else
            FENRA_GLES1_CHK(gGLES1.FramebufferRenderbufferOES(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                                              depth->renderbuffer));
    }
    else
        BindMainFramebufferAfterSurfaces();

    // Mipmaps of the old colour surface are built when it stops being the target, since only then
    // is its level 0 finished. This comes after the new target is bound and before
    // m_ActiveColorSurface is overwritten.
    RenderSurfaceHandle previous = m_ActiveColorSurface;
    if (previous != nullptr && previous->powerOfTwo && previous->mipMap && gGLES1.GenerateMipmapOES != nullptr)
    {
        SetTexture(0, previous->textureID, TextureDimension::Tex2D);
        FENRA_GLES1_CHK(gGLES1.GenerateMipmapOES(GL_TEXTURE_2D));
    }
    // The fields are stored only now because the steps above still need the previous surfaces.
    m_ActiveColorSurface = color;
    m_ActiveDepthSurface = depth;
    m_ActiveCubeFace = cubeFace;
    // Forgets the cached blend state, so the next one set is not mistaken for the one already in
    // use.
    m_CurrentBlendState = nullptr;
    return true;
}

// Frees the texture, renderbuffer and surface object, and sets the caller's handle to null; a null
// handle does nothing. The size must be the outSize given at creation, or renderSurfaceBytes
// drifts. Other copies of the handle dangle afterwards.
void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& handle, int64_t size)
{
    if (handle == nullptr)
        return;
    if (handle->textureID != 0)
        DeleteTexture(handle->textureID);
    // Losing either surface ends the whole pair, since a surface target needs both. The fields are
    // cleared so that none keeps pointing at the deleted object.
    if (handle == m_ActiveColorSurface || handle == m_ActiveDepthSurface)
    {
        FENRA_ERROR("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // Has to run before the fields are cleared, because it uses the active colour surface to
        // choose what to detach.
        BindMainFramebufferAfterSurfaces();
        m_ActiveColorSurface = nullptr;
        m_ActiveDepthSurface = nullptr;
        m_ActiveCubeFace = 0;
    }
    if (handle->renderbuffer != 0)
        FENRA_GLES1_CHK(gGLES1.DeleteRenderbuffersOES(1, &handle->renderbuffer));
    delete handle;
    handle = nullptr;
    m_Stats.renderSurfaceBytes -= size;
    // Deleting and rebinding objects changes GL state behind the device's cached copy, so that
    // copy is dropped.
    InvalidateState();
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface()
{
    return m_ActiveColorSurface;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return m_ActiveDepthSurface;
}

// Uses the same rule as SetRenderTargets: only a colour and depth pair counts as a surface target.
// With one of them null the main framebuffer is current, and its size is returned, along with that
// query's success or failure.
bool GfxDeviceGLES::GetCurrentTargetSize(int& width, int& height) const
{
    if (m_ActiveColorSurface != nullptr && m_ActiveDepthSurface != nullptr)
    {
        width = m_ActiveColorSurface->width;
        height = m_ActiveColorSurface->height;
        return true;
    }
    return GetMainFramebufferSize(width, height);
}

// Copies a rectangle of the current target into the colour surface. The multisample resolve is
// tried first, and a true result means the work is done. Otherwise pixels are read from the bound
// framebuffer into level 0, and this path copies colour only.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                          int height)
{
    if (color == nullptr)
        return;
    const GLuint framebuffer = GetSurfaceFramebuffer();
    // A depth format has no colour texture to resolve into, so 0 is passed in its place.
    const uint32_t colorTexture = IsDepthRenderTextureFormat(color->format) ? 0 : color->textureID;
    if (ResolveMultisampleInto(framebuffer, colorTexture, color->renderbuffer, depth != nullptr ? depth->textureID : 0,
                               depth != nullptr ? depth->renderbuffer : 0))
        return;
    SetTexture(0, color->textureID, TextureDimension::Tex2D);
    FENRA_GLES1_CHK(gGLES1.PixelStorei(GL_UNPACK_ALIGNMENT, 1));
    // x and y are the source corner, while the destination is always 0, 0: grabbing 64 x 64 from
    // 100, 50 fills texels 0 to 63 in both directions. The texture must already have storage at
    // least that large.
    FENRA_GLES1_CHK(gGLES1.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height));
}

// Returns the active colour surface's format if there is one. Otherwise it derives the format from
// the internal format of the bound renderbuffer, and ARGB32 stands when none is bound, the query
// is unavailable or the format is not one of the three 16-bit ones.
RenderTextureFormat GfxDeviceGLES::GetDefaultRenderTextureFormat()
{
    if (m_ActiveColorSurface != nullptr)
        return m_ActiveColorSurface->format;
    GLint renderbuffer = 0;
    FENRA_GLES1_CHK(gGLES1.GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer));
    RenderTextureFormat format = RenderTexFormat::ARGB32;
    if (renderbuffer != 0 && gGLES1.GetRenderbufferParameterivOES != nullptr)
    {
        GLint internalFormat = 0;
        FENRA_GLES1_CHK(
            gGLES1.GetRenderbufferParameterivOES(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internalFormat));
        if (internalFormat == GL_RGBA4)
            format = RenderTexFormat::ARGB4444;
        else if (internalFormat == GL_RGB5_A1)
            format = RenderTexFormat::ARGB1555;
        else if (internalFormat == GL_RGB565)
            format = RenderTexFormat::RGB565;
    }
    // A 16-bit format that failed its probe is replaced by ARGB32, so the result can be used to
    // create a render texture.
    return gGraphicsCaps.renderTextureFormatSupported[format] ? format : RenderTexFormat::ARGB32;
}
