// The capability probe of the OpenGL ES 2.0 device: fills gGraphicsCaps from the current context.

#include "Runtime/GfxDevice/GLExtensions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESTextureFormatCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Queries the current OpenGL ES 2.0 context and records in gGraphicsCaps what the rest of the
    // device may use. ProbeGraphicsCapsGLES20 combines three sources: context strings and integer
    // limits, extension lookups, and fixed values. Where neither a limit nor an extension settles
    // the matter, CanRenderToFormat builds a small framebuffer and tests it. A context must be
    // current before the probe runs, and the render surface code reads the results when it picks
    // formats and refuses requests.
    std::string GetContextString(GLenum name, const char* fallback)
    {
        // glGetString returns null on an error, and a std::string must not be built from null, so
        // the fallback takes its place.
        const GLubyte* text = gGLES2.GetString(name);
        return text != nullptr ? reinterpret_cast<const char*>(text) : fallback;
    }

    GLint GetInteger(GLenum name)
    {
        // GL leaves the variable untouched when a query fails, so a failed query reads as 0.
        GLint value = 0;
        FENRA_GL_CHK(gGLES2.GetIntegerv(name, &value));
        return value;
    }

    // Renders into an 8 x 8 texture of the format, with a 16-bit depth buffer, and asks whether that framebuffer
    // is complete. The bindings are restored and the test objects deleted.
    bool CanRenderToFormat(GLenum format, GLenum type)
    {
        // The current bindings are read before anything is generated or bound, because the test
        // replaces all three. The texture binding is that of the active texture unit.
        const GLint previousFramebuffer = GetInteger(GL_FRAMEBUFFER_BINDING);
        const GLint previousRenderbuffer = GetInteger(GL_RENDERBUFFER_BINDING);
        const GLint previousTexture = GetInteger(GL_TEXTURE_BINDING_2D);

        GLuint framebuffer = 0;
        GLuint depth = 0;
        GLuint texture = 0;
        FENRA_GL_CHK(gGLES2.GenFramebuffers(1, &framebuffer));
        FENRA_GL_CHK(gGLES2.BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
        FENRA_GL_CHK(gGLES2.GenRenderbuffers(1, &depth));
        FENRA_GL_CHK(gGLES2.BindRenderbuffer(GL_RENDERBUFFER, depth));
        FENRA_GL_CHK(gGLES2.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8));
        FENRA_GL_CHK(gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth));
        FENRA_GL_CHK(gGLES2.GenTextures(1, &texture));
        FENRA_GL_CHK(gGLES2.BindTexture(GL_TEXTURE_2D, texture));
        // The default minifying filter expects mip levels, and this texture has only level 0, so a
        // filter without mip levels is set.
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        FENRA_GL_CHK(gGLES2.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // A null pointer allocates the 8 x 8 storage without uploading pixels. OpenGL ES 2.0
        // requires the internal format to equal the pixel format, hence format is passed twice.
        FENRA_GL_CHK(gGLES2.TexImage2D(GL_TEXTURE_2D, 0, format, 8, 8, 0, format, type, nullptr));
        FENRA_GL_CHK(gGLES2.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0));
        // Zero is not GL_FRAMEBUFFER_COMPLETE, so a status that is never assigned counts as
        // unsupported.
        GLenum status = 0;
        FENRA_GL_CHK(status = gGLES2.CheckFramebufferStatus(GL_FRAMEBUFFER));

        // The old bindings return before the deletions. Deleting an object that is still bound
        // would reset its binding to 0.
        FENRA_GL_CHK(gGLES2.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer)));
        FENRA_GL_CHK(gGLES2.BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer)));
        FENRA_GL_CHK(gGLES2.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture)));
        FENRA_GL_CHK(gGLES2.DeleteTextures(1, &texture));
        FENRA_GL_CHK(gGLES2.DeleteRenderbuffers(1, &depth));
        FENRA_GL_CHK(gGLES2.DeleteFramebuffers(1, &framebuffer));
        return status == GL_FRAMEBUFFER_COMPLETE;
    }
} // namespace

void ProbeGraphicsCapsGLES20(const GLES20ProbeOptions& options)
{
    GraphicsCaps& caps = gGraphicsCaps;

    // An override replaces the context's own name everywhere below, including the PowerVR search
    // that sets hasBrokenAlphaTestNearZero.
    caps.rendererName =
        options.rendererOverride != nullptr ? options.rendererOverride : GetContextString(GL_RENDERER, "OpenGLES2.0");
    caps.vendorName = GetContextString(GL_VENDOR, "POWERVR");
    caps.versionText = GetContextString(GL_VERSION, "OpenGL ES 2.0");
    caps.deviceVersionText = caps.versionText;
    PrintConsole("Renderer: %s\n", caps.rendererName.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorName.c_str());
    PrintConsole("Version:  %s\n", caps.versionText.c_str());
    // This string is fetched only for the log. A null result is reported and the probe carries on.
    const GLubyte* extensions = gGLES2.GetString(GL_EXTENSIONS);
    if (extensions != nullptr)
        PrintConsole("%s\n", reinterpret_cast<const char*>(extensions));
    else
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");

    caps.shaderLevel = 30;
    caps.videoMemoryMB = 24.0f;
    caps.maxLights = 4;
    caps.hasAnisotropicFilter = IsGLExtensionSupported("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisotropy = 1;
    if (caps.hasAnisotropicFilter)
    {
        GLfloat maxAnisotropy = 1.0f;
        FENRA_GL_CHK(gGLES2.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy));
        // The float limit is truncated and held to at least 1: 16.0 gives 16, and 0.5 would give
        // 1.
        caps.maxAnisotropy = std::max(1, static_cast<int>(maxAnisotropy));
    }

    // The three texture unit limits share one value between 1 and 8. A context reporting 32 units
    // gives 8, and a failed query, which reads as 0, gives 1.
    const int units = std::clamp(GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 1, 8);
    caps.maxTextureUnits = units;
    caps.maxTextureImageUnits = units;
    caps.maxTextureCoords = units;
    caps.maxTextureSize = GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = GetInteger(GL_MAX_RENDERBUFFER_SIZE);

    caps.hasMipLodBias = IsGLExtensionSupported("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = IsGLExtensionSupported("GL_APPLE_texture_max_level");
    caps.hasMultisampledRenderTargets = IsGLExtensionSupported("GL_APPLE_framebuffer_multisample");
    // Either extension gives level 2, otherwise the level is 1. It is never 0 here, so
    // CanCreateSurface accepts sizes that are not powers of two after this probe.
    caps.npotLevel =
        IsGLExtensionSupported("GL_OES_texture_npot") || IsGLExtensionSupported("GL_ARB_texture_non_power_of_two") ? 2
                                                                                                                   : 1;
    caps.canRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    // While this is false, CreateRenderColorSurface clears mipMap on each surface it makes, and
    // the mip generation for render textures stays idle.
    caps.hasMipMapRenderTextures = false;
    // This flag also steers ChooseDepthFormat and IsPackedDepthStencil, which use one buffer for
    // both depth and stencil when it is set.
    caps.hasPackedDepthStencil = IsGLExtensionSupported("GL_OES_packed_depth_stencil");
    caps.hasTwoSidedStencil = caps.hasPackedDepthStencil;
    caps.hasShaders = true;
    caps.hasVertexPrograms = true;
    // Core OpenGL ES 2.0 takes every blend factor on either side.
    caps.hasBlendFactorsInAllPositions = true;
    // Cube maps are core OpenGL ES 2.0; without the flag cube-map uploads would be skipped.
    caps.hasCubemaps = true;
    caps.hasRGBMLightmaps = false;
    caps.vertexColorsBGRA = false;

    FillGLESTextureFormatSupport(caps.textureFormatSupported, &IsGLExtensionSupported);

    // CreateRenderColorSurface refuses a format whose entry here is false. ARGB32 is taken as
    // given, while the three 16-bit formats depend on the framebuffer test on this very context.
    bool* renderFormats = caps.renderTextureFormatSupported;
    renderFormats[RenderTexFormat::ARGB32] = true;
    renderFormats[RenderTexFormat::RGB565] = CanRenderToFormat(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    renderFormats[RenderTexFormat::ARGB4444] = CanRenderToFormat(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    renderFormats[RenderTexFormat::ARGB1555] = CanRenderToFormat(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);

    caps.hasDepthTextures =
        IsGLExtensionSupported("GL_OES_depth_texture") || IsGLExtensionSupported("GL_GOOGLE_depth_texture");
    // Stencil in a depth texture needs both abilities: depth data in a texture, and a format that
    // packs stencil beside it.
    caps.hasStencilInDepthTexture = caps.hasDepthTextures && caps.hasPackedDepthStencil;
    GraphicsCaps::GLES20Caps& gles20 = caps.gles20;
    gles20.hasDepth24 = IsGLExtensionSupported("GL_OES_depth24");
    gles20.hasVertexArrayObject = IsGLExtensionSupported("GL_OES_vertex_array_object");
    gles20.hasMapBuffer = IsGLExtensionSupported("GL_OES_mapbuffer");
    gles20.needsFullColorMaskWithMSAA = options.deviceGeneration == 10;
    gles20.hasBrokenAlphaTestNearZero = caps.rendererName.find("PowerVR") != std::string::npos;
    gles20.maxVertexAttribs = 16;
    gles20.maxVertexAttribs = GetInteger(GL_MAX_VERTEX_ATTRIBS);
}
