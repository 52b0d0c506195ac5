/*
 * Keeps one process-wide limit, normalised when stored, so the getter answers -1 or 0 to 10.
 */
#include "Runtime/GfxDevice/QueuedFrames.h"

#include <algorithm>

namespace
{
    constexpr int32_t kMostQueuedFrames = 10;

    int32_t s_MaxQueuedFrames = -1;
} // namespace

int32_t GetMaxQueuedFrames()
{
    return s_MaxQueuedFrames;
}

void SetMaxQueuedFrames(int32_t frames)
{
    s_MaxQueuedFrames = frames < 0 ? -1 : std::min(frames, kMostQueuedFrames);
}
