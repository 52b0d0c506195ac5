#pragma once
// The native hooks behind FenraEngineTests.DeviceHooks: reference draws of the engine's generator, the time
// manager's level-load step, and input fed where the window's events enter.

#include <cstdint>

/// The test host's screen, and the window the fed events come from (one point per pixel), upright.
constexpr int32_t kTestScreenWidth = 320;
constexpr int32_t kTestScreenHeight = 480;

void RegisterDeviceHooks();
