#pragma once
// The native hooks behind FenraEngineTests.DeviceHooks: reference draws of the engine's generator, the time
// manager's level-load step, and input fed where the window's events enter.

void RegisterDeviceHooks();
