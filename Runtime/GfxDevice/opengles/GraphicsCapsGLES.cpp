// The capability probe of the OpenGL ES 1.1 device: fills gGraphicsCaps from the current context.

#include "Runtime/GfxDevice/GLExtensions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESTextureFormatCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <string>

namespace
{
    // Copies the driver's text into a std::string. A null result takes the fallback, because a
    // std::string cannot be built from a null pointer.
    std::string GetGLES11String(GLenum name, const char* fallback)
    {
        const GLubyte* text = gGLES1.GetString(name);
        return text != nullptr ? reinterpret_cast<const char*>(text) : fallback;
    }

    /// The API's value, or the fallback when the query leaves it unset.
    GLint GetGLES11Integer(GLenum name, GLint fallback)
    {
        GLint value = -1;
        FENRA_GLES1_CHK(gGLES1.GetIntegerv(name, &value));
        return value > 0 ? value : fallback;
    }

    // Renders into an 8 x 8 texture of the format, with a 16-bit depth buffer, and asks whether that framebuffer
    // is complete. The bindings are restored and the test objects deleted.
    bool CanRenderToFormatGLES11(GLenum format, GLenum type)
    {
        // The probe needs the framebuffer extension; without its entry points the format counts as
        // not renderable.
        if (gGLES1.GenFramebuffersOES == nullptr)
            return false;
        GLint previousFramebuffer = 0;
        GLint previousRenderbuffer = 0;
        FENRA_GLES1_CHK(gGLES1.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer));
        FENRA_GLES1_CHK(gGLES1.GetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer));

        GLuint framebuffer = 0;
        GLuint depth = 0;
        GLuint texture = 0;
        FENRA_GLES1_CHK(gGLES1.GenFramebuffersOES(1, &framebuffer));
        FENRA_GLES1_CHK(gGLES1.BindFramebufferOES(GL_FRAMEBUFFER, framebuffer));
        FENRA_GLES1_CHK(gGLES1.GenRenderbuffersOES(1, &depth));
        FENRA_GLES1_CHK(gGLES1.BindRenderbufferOES(GL_RENDERBUFFER, depth));
        // The depth buffer has the same 8 x 8 size as the texture, since the extension calls a
        // framebuffer with attachments of different sizes incomplete.
        FENRA_GLES1_CHK(gGLES1.RenderbufferStorageOES(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8));
        FENRA_GLES1_CHK(gGLES1.GenTextures(1, &texture));
        FENRA_GLES1_CHK(gGLES1.BindTexture(GL_TEXTURE_2D, texture));
        // The default minifying filter expects mipmaps. Only level 0 is given here, so a filter
        // without mipmaps is needed for the texture to be complete.
        FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        FENRA_GLES1_CHK(gGLES1.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // The null pointer allocates storage without uploading pixels. ES 1.1 wants the internal
        // format equal to the pixel format, so the type alone separates 4444 from 5551.
        FENRA_GLES1_CHK(gGLES1.TexImage2D(GL_TEXTURE_2D, 0, format, 8, 8, 0, format, type, nullptr));
        FENRA_GLES1_CHK(
            gGLES1.FramebufferTexture2DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0));
        FENRA_GLES1_CHK(gGLES1.FramebufferRenderbufferOES(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth));
        // Zero is not GL_FRAMEBUFFER_COMPLETE, so a status that is never filled in reads as
        // unsupported.
        GLenum status = 0;
        FENRA_GLES1_CHK(status = gGLES1.CheckFramebufferStatusOES(GL_FRAMEBUFFER));

        // Attachment calls act on the bound framebuffer, so both detach calls must come before the
        // previous framebuffer is bound again.
        FENRA_GLES1_CHK(gGLES1.FramebufferTexture2DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0));
        FENRA_GLES1_CHK(gGLES1.FramebufferRenderbufferOES(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0));
        FENRA_GLES1_CHK(gGLES1.BindFramebufferOES(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer)));
        FENRA_GLES1_CHK(gGLES1.BindRenderbufferOES(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer)));
        FENRA_GLES1_CHK(gGLES1.DeleteTextures(1, &texture));
        FENRA_GLES1_CHK(gGLES1.DeleteRenderbuffersOES(1, &depth));
        FENRA_GLES1_CHK(gGLES1.DeleteFramebuffersOES(1, &framebuffer));
        return status == GL_FRAMEBUFFER_COMPLETE;
    }

    // Some ES 1.1 implementations list the vertex-array-object extension but refuse its calls; only a name that
    // can be made and bound counts.
    bool VertexArrayObjectsWorkGLES11()
    {
        if (gGLES1.GenVertexArraysOES == nullptr || gGLES1.BindVertexArrayOES == nullptr ||
            gGLES1.DeleteVertexArraysOES == nullptr)
            return false;
        // Clears errors left by earlier calls, which would otherwise be blamed on the vertex array
        // calls below. The limit of 8 ends the loop even if GetError keeps reporting an error.
        for (int guard = 0; guard < 8 && gGLES1.GetError() != GL_NO_ERROR; ++guard)
        {
        }
        GLuint name = 0;
        gGLES1.GenVertexArraysOES(1, &name);
        // Both conditions are needed: a driver may raise no error and still leave the name at 0.
        bool works = gGLES1.GetError() == GL_NO_ERROR && name != 0;
        if (works)
        {
            gGLES1.BindVertexArrayOES(name);
            gGLES1.BindVertexArrayOES(0);
            works = gGLES1.GetError() == GL_NO_ERROR;
            gGLES1.DeleteVertexArraysOES(1, &name);
        }
        // Takes away errors the refused calls raised, so that later checks do not report them.
        for (int guard = 0; guard < 8 && gGLES1.GetError() != GL_NO_ERROR; ++guard)
        {
        }
        return works;
    }
} // namespace

// Needs the ES 1.1 context to be current and its entry points loaded, because the answers come
// from live queries and test objects. The surface code reads the results from gGraphicsCaps, so
// this has to run before render surfaces are created.
void ProbeGraphicsCapsGLES()
{
    GraphicsCaps& caps = gGraphicsCaps;

    caps.rendererName = GetGLES11String(GL_RENDERER, "OpenGLES");
    caps.vendorName = GetGLES11String(GL_VENDOR, "POWERVR");
    caps.versionText = GetGLES11String(GL_VERSION, "MBXlite");
    caps.deviceVersionText = caps.versionText;
    PrintConsole("Renderer: %s\n", caps.rendererName.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorName.c_str());
    PrintConsole("Version:  %s\n", caps.versionText.c_str());
    // The raw pointer is kept beside the string so that a failed query can be logged differently
    // from an empty list.
    const GLubyte* extensionText = gGLES1.GetString(GL_EXTENSIONS);
    // Asked of this context's own string: the process-wide extension cache may hold another API's.
    const std::string extensions = extensionText != nullptr ? reinterpret_cast<const char*>(extensionText) : "";
    if (extensionText != nullptr)
        PrintConsole("%s\n", extensions.c_str());
    else
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
    // Matches whole names, so a longer extension name that merely begins with the one asked for
    // does not count. The lambda refers to the local string and must not outlive this function.
    auto has = [&extensions](const char* name) { return ContainsWholeWord(extensions.c_str(), name); };

    caps.shaderLevel = 6;
    caps.maxLights = kMaxLightsGLES;
    caps.hasAnisotropicFilter = has("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisotropy = 1;
    if (caps.hasAnisotropicFilter)
    {
        GLfloat maxAnisotropy = 1.0f;
        FENRA_GLES1_CHK(gGLES1.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy));
        // The cast drops the fraction and the lower bound keeps the result usable: 16.0 gives 16,
        // while 0.5 would give 0 and becomes 1.
        caps.maxAnisotropy = std::max(1, static_cast<int>(maxAnisotropy));
    }
    caps.maxTextureUnits = 0;
    caps.maxTextureImageUnits = 2;
    // The driver's count, or 2 if it gives none, is held between 1 and kMaxTextureUnitsGLES,
    // however many units the driver reports.
    caps.maxTextureCoords = std::clamp(GetGLES11Integer(GLES11::kMaxTextureUnits, 2), 1, kMaxTextureUnitsGLES);
    caps.maxTextureSize = GetGLES11Integer(GL_MAX_TEXTURE_SIZE, 1024);
    caps.maxCubemapSize = 0;
    caps.maxRenderTextureSize = GetGLES11Integer(GL_MAX_RENDERBUFFER_SIZE, 1024);

    caps.hasMipLodBias = has("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = has("GL_APPLE_texture_max_level");
    caps.hasMultisampledRenderTargets = false;
    // Full support is tested first, so a driver listing both a full and a limited extension gets
    // 2. At level 0 the surface creators refuse sizes not flagged as power of two.
    if (has("GL_OES_texture_npot") || has("GL_ARB_texture_non_power_of_two"))
        caps.npotLevel = 2;
    else if (has("GL_APPLE_texture_2D_limited_npot") || has("GL_IMG_texture_npot"))
        caps.npotLevel = 1;
    else
        caps.npotLevel = 0;
    // Set without a test; the surface code also checks for the framebuffer entry points before it
    // relies on this.
    caps.canRenderToTexture = true;
    caps.hasRenderToCubemap = false;
    // While this is false, CreateRenderColorSurface drops a request for mipmaps and makes a
    // single-level surface.
    caps.hasMipMapRenderTextures = false;
    caps.hasPackedDepthStencil = false;
    caps.hasDepthTextures = false;
    caps.hasStencilInDepthTexture = false;
    caps.hasTwoSidedStencil = false;
    caps.hasCubemaps = false;
    caps.has3DTextures = false;
    caps.hasShaders = false;
    caps.hasVertexPrograms = false;
    caps.hasFixedFunction = true;

    FillGLESTextureFormatSupport(caps.textureFormatSupported, has);

    bool* renderFormats = caps.renderTextureFormatSupported;
    // Taken as supported without a probe. GetDefaultRenderTextureFormat falls back on this format,
    // so it must stay true.
    renderFormats[RenderTexFormat::ARGB32] = true;
    renderFormats[1] = false;
    renderFormats[2] = false;
    renderFormats[3] = false;
    // The 16-bit formats are optional for drivers, so each is tried on a real framebuffer.
    renderFormats[RenderTexFormat::RGB565] = CanRenderToFormatGLES11(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    renderFormats[RenderTexFormat::ARGB4444] = CanRenderToFormatGLES11(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    renderFormats[RenderTexFormat::ARGB1555] = CanRenderToFormatGLES11(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);

    GraphicsCaps::GLES11Caps& gles11 = caps.gles11;
    // The extension list is asked first, so the vertex array calls are tried only on drivers that
    // claim them.
    gles11.hasVertexArrayObject = has("GL_OES_vertex_array_object") && VertexArrayObjectsWorkGLES11();
    // Decides whether CreateRenderDepthSurface may ask for 24-bit storage.
    gles11.hasDepth24 = has("GL_OES_depth24");
    // Goes by a case-sensitive search of the renderer name, so the fallback name "OpenGLES" leaves
    // it false.
    gles11.hasBrokenAlphaTestNearZero = caps.rendererName.find("PowerVR") != std::string::npos;
}
