#pragma once
// Run-time switches of the graphics device that scripts reach: whether render textures may be used at all (they
// also need the device's support) and how many frames the driver may queue ahead. Main thread only.

#include <cstdint>

/// Render textures are usable: the device can render to textures and they are not switched off.
bool IsRenderTextureAvailable();
/// On by default.
void SetRenderTexturesEnabled(bool enabled);

/// -1 (the default) leaves it to the driver.
int32_t GetMaxQueuedFrames();
/// Values above 10 store 10, negative values -1.
void SetMaxQueuedFrames(int32_t frames);
