// Recorded touch files: parsed, and what parses played into the touch table.
#include "PlatformDependent/Linux/TouchReplay.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<TouchReplayEvent> events;
    std::string error;
    if (!ParseTouchReplay(text, events, error))
    {
        if (error.empty() || !events.empty())
            __builtin_trap();
        return 0;
    }
    int32_t lastFrame = 1;
    for (const TouchReplayEvent& event : events)
    {
        if (event.frame < lastFrame || !std::isfinite(event.location.x) || !std::isfinite(event.location.y) ||
            event.phase == TouchPhase::Stationary)
            __builtin_trap();
        lastFrame = event.frame;
    }
    InitializeTouchInput();
    TouchReplay replay;
    replay.SetEvents(std::move(events));
    for (int32_t frame = 1; !replay.IsDone() && frame <= lastFrame && frame < 64; ++frame)
    {
        replay.DeliverFrame(frame, frame / 30.0);
        AdvanceTouchFrame();
    }
    replay.DeliverFrame(lastFrame, lastFrame / 30.0);
    AdvanceTouchFrame();
    if (!replay.IsDone() || GetTouchCount() > kTouchSlotCount)
        __builtin_trap();
    return 0;
}
