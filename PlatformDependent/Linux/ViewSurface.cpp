#include "PlatformDependent/Linux/ViewSurface.h"

#include "PlatformDependent/Linux/PlayerStartup.h"
#include "Runtime/GfxDevice/GLExtensions.h"
#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/Screenshot.h"

#include <cmath>
#include <cstdio>

namespace
{
    bool s_HasDiscardExtension = false;
    bool s_HasMultisampleExtension = false;
    bool s_SuppressPresent = false;

    constexpr const char* kUnit = "ViewSurface";

    void DeleteDepthBuffer(ViewSurface& surface)
    {
        if (surface.depthRenderbuffer == 0)
            return;
        gGLES2.DeleteRenderbuffers(1, &surface.depthRenderbuffer);
        CheckGLError(kUnit, __LINE__);
        surface.depthRenderbuffer = 0;
    }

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
        SetMainFramebufferName(static_cast<int32_t>(framebuffer));
        return true;
    }

    // The layer's framebuffer may come without depth (a colour-only layer); the surface then attaches its own.
    void CreateDepthBuffer(ViewSurface& surface, bool layerHasDepth)
    {
        DeleteDepthBuffer(surface);
        if (surface.depthFormat == 0 || layerHasDepth)
            return;
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.mainFramebuffer);
        CheckGLError(kUnit, __LINE__);
        gGLES2.GenRenderbuffers(1, &surface.depthRenderbuffer);
        gGLES2.BindRenderbuffer(GL_RENDERBUFFER, surface.depthRenderbuffer);
        gGLES2.RenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, static_cast<GLsizei>(surface.width),
                                   static_cast<GLsizei>(surface.height));
        CheckGLError(kUnit, __LINE__);
        gGLES2.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRenderbuffer);
        CheckGLError(kUnit, __LINE__);
    }
} // namespace

bool CreateViewSurface(ViewLayer& layer, uint32_t colorFormat, uint32_t depthFormat, int32_t sampleCount,
                       ViewSurface& surface)
{
    surface = ViewSurface();
    surface.colorFormat = colorFormat == kViewColorFormatRGBA8 ? kViewColorFormatRGBA8 : kViewColorFormatRGB565;
    surface.depthFormat = depthFormat;
    surface.sampleCount = sampleCount;
    return ResizeViewSurface(layer, surface);
}

bool ResizeViewSurface(ViewLayer& layer, ViewSurface& surface)
{
    surface.width = std::round(static_cast<float>(layer.GetWidth()));
    surface.height = std::round(static_cast<float>(layer.GetHeight()));
    // Target resolution 1 keeps the point size; 0 and 2 render at the screen's full pixel density.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const int32_t targetResolution = settings != nullptr ? settings->GetTargetResolution() : 0;
    if (targetResolution == 0 || targetResolution == 2)
    {
        const float scale = layer.GetScreenScale();
        surface.width = std::round(surface.width * scale);
        surface.height = std::round(surface.height * scale);
        SetTouchContentScale(scale);
    }

    bool layerHasDepth = false;
    // Answering true here without colour storage would leave the engine rendering into nothing: start-up must
    // see the failure.
    if (!CreateMainFramebuffer(layer, surface, layerHasDepth))
        return false;
    // The multisample extension is a handheld one; without it the surface is never multisampled.
    if (!s_HasMultisampleExtension)
        surface.sampleCount = 0;
    CreateDepthBuffer(surface, layerHasDepth);
    gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.mainFramebuffer);
    CheckGLError(kUnit, __LINE__);
    return true;
}

void DestroyViewSurface(ViewSurface& surface)
{
    if (surface.hasMainFramebuffer && AreGLES20FunctionsLoaded())
        DeleteDepthBuffer(surface);
    surface.mainFramebuffer = 0;
    surface.mainColorRenderbuffer = 0;
    surface.depthRenderbuffer = 0;
    surface.hasMainFramebuffer = false;
}

void PresentViewSurface(ViewLayer& layer, ViewSurface& surface)
{
    if (s_SuppressPresent)
        return;
    if (IsScreenshotPending() && surface.hasMainFramebuffer)
    {
        GLint previous = 0;
        gGLES2.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, surface.mainFramebuffer);
        TakePendingScreenshot();
        gGLES2.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        CheckGLError(kUnit, __LINE__);
    }
    if (!layer.Present())
    {
        std::printf("failed to present renderbuffer (%s:%i)\n", kUnit, __LINE__);
        std::fflush(stdout);
    }
}

void DetectSurfaceExtensions()
{
    s_HasDiscardExtension = IsGLExtensionSupported("GL_EXT_discard_framebuffer");
    s_HasMultisampleExtension = IsGLExtensionSupported("GL_APPLE_framebuffer_multisample");
}

bool HasMultisampleExtension()
{
    return s_HasMultisampleExtension;
}

int32_t GetAntialiasingSampleCount(int32_t defaultCount)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (!IsPlayerStarted() || quality == nullptr)
        return defaultCount;
    const int32_t count = quality->GetCurrent().antiAliasing;
    return count < 0 ? 0 : (count > 4 ? 4 : count);
}

void SetSuppressPresent(bool suppress)
{
    s_SuppressPresent = suppress;
}

bool IsPresentSuppressed()
{
    return s_SuppressPresent;
}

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
    gGLES2.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGLES2.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return gGLES2.GetError() == GL_NO_ERROR;
}
