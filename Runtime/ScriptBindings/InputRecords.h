#pragma once
// The touch and accelerometer records that FenraEngine.Input and FenraEngine.iPhoneInput both hand to scripts,
// with the index checks both raise from. The managed records mirror the engine's byte for byte.

#include "Runtime/Input/DeviceMotion.h"
#include "Runtime/Input/TouchInput.h"

#include <cstdint>

static_assert(sizeof(Touch) == 32, "FenraEngine.Touch and FenraEngine.iPhoneTouch are 32 bytes");
static_assert(sizeof(AccelerationEvent) == 16, "FenraEngine.AccelerationEvent is 16 bytes");

namespace InputRecords
{
    /// The index-th touch visible this frame; a bad index raises FenraException and answers a zero record.
    Touch VisibleTouch(int32_t index);
    /// The index-th queued sample, oldest first; a bad index raises FenraException and answers a zero record.
    AccelerationEvent QueuedAccelerationEvent(int32_t index);
} // namespace InputRecords
