/*
 * Holds the switches in file-level variables and checks the device's capability at each query, so
 * a change to either shows at once.
 */
#include "Runtime/GfxDevice/DeviceSwitches.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>

namespace
{
    constexpr int32_t kMostQueuedFrames = 10;

    bool s_RenderTexturesEnabled = true;
    int32_t s_MaxQueuedFrames = -1;
} // namespace

bool IsRenderTextureAvailable()
{
    return s_RenderTexturesEnabled && gGraphicsCaps.canRenderToTexture;
}

void SetRenderTexturesEnabled(bool enabled)
{
    s_RenderTexturesEnabled = enabled;
}

int32_t GetMaxQueuedFrames()
{
    return s_MaxQueuedFrames;
}

void SetMaxQueuedFrames(int32_t frames)
{
    // 25 becomes 10, 0 stays 0 and -7 becomes -1.
    s_MaxQueuedFrames = frames < 0 ? -1 : std::min(frames, kMostQueuedFrames);
}
