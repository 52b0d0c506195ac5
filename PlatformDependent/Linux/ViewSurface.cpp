/*
 * Sizes the window's drawing surface from its layer and the player settings, and ends each frame
 * by showing it. Creation fills a fresh record and then takes the same path as a resize. A present
 * resolves, takes any waiting screenshot, discards and swaps in that order, then adopts a changed
 * sample count for the next frame. One flag shared by the whole process holds presents back.
 */
#include "PlatformDependent/Linux/ViewSurface.h"

#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Player/PlayerStartup.h"

#include <cmath>
#include <cstdio>

namespace
{
    bool s_SuppressPresent = false;
    constexpr const char* kUnit = "ViewSurface";
} // namespace

bool CreateViewSurface(ViewLayer& layer, uint32_t colorFormat, uint32_t depthFormat, int32_t sampleCount,
                       ViewSurface& surface)
{
    surface = ViewSurface();
    // Any format other than RGBA8 falls back to RGB565.
    surface.colorFormat = colorFormat == kViewColorFormatRGBA8 ? kViewColorFormatRGBA8 : kViewColorFormatRGB565;
    surface.depthFormat = depthFormat;
    surface.sampleCount = sampleCount;
    if (!ResizeViewSurface(layer, surface))
        return false;
    // Reached only once the buffers exist, so a failed surface never becomes the screen.
    SetScreenViewSurface(&surface);
    return true;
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
        // A 32 by 16 layer at scale 2 gives a 64 by 32 surface.
        const float scale = layer.GetScreenScale();
        surface.width = std::round(surface.width * scale);
        surface.height = std::round(surface.height * scale);
        SetTouchContentScale(scale);
    }
    return BuildViewSurfaceBuffers(layer, surface);
}

void PresentViewSurface(ViewLayer& layer, ViewSurface& surface)
{
    // Leaves before the screenshot, so a waiting one stays pending until a frame is shown.
    if (s_SuppressPresent)
        return;
    ResolveViewSurface(surface);
    if (IsScreenshotPending() && surface.hasMainFramebuffer)
        WithViewSurfaceFramebufferBound(surface, &TakePendingScreenshot);
    // Must follow the screenshot, because discarded contents can no longer be read.
    DiscardViewSurface(surface);
    if (!layer.Present())
    {
        std::printf("failed to present renderbuffer (%s:%i)\n", kUnit, __LINE__);
        std::fflush(stdout);
    }
    UpdateMultisampleCount(surface, GetAntialiasingSampleCount(0));
}

int32_t GetAntialiasingSampleCount(int32_t defaultCount)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (!IsPlayerStarted() || quality == nullptr)
        return defaultCount;
    const int32_t count = quality->GetCurrent().antiAliasing;
    // Keeps the count within 0 to 4: -1 gives 0 and 8 gives 4.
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
