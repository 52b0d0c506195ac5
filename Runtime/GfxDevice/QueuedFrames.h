#pragma once
// How many frames the driver may queue ahead of the one being rendered, as scripts set it. Main thread only.

#include <cstdint>

/// -1 (the default) leaves it to the driver.
int32_t GetMaxQueuedFrames();
/// Values above 10 store 10, negative values -1.
void SetMaxQueuedFrames(int32_t frames);
