#pragma once
// What the device benchmarks share: one headless context with the process-wide device on it, made on first use
// and kept from benchmark to benchmark (the device is process-wide: every ES 2.0 benchmark draws on the same one).

#include "Runtime/GfxDevice/opengles20/GLES20TestSupport.h"

#include <memory>

namespace GLES20Benchmark
{
    /// Holds the benchmarks' ES 2.0 device between benchmarks. The holder is never destroyed: at exit the device
    /// would be torn down after the program caches it reaches, which are statics of their own.
    inline std::unique_ptr<GLES20TestSupport::DeviceSetup>& SharedDeviceSlot()
    {
        static auto* s_Setup = new std::unique_ptr<GLES20TestSupport::DeviceSetup>();
        return *s_Setup;
    }

    /// The ES 2.0 device the benchmarks share, made on first use; null when no OpenGL ES 2.0 context can be
    /// created on this machine.
    inline GLES20TestSupport::DeviceSetup* SharedDevice()
    {
        std::unique_ptr<GLES20TestSupport::DeviceSetup>& slot = SharedDeviceSlot();
        if (slot == nullptr)
        {
            auto setup = std::make_unique<GLES20TestSupport::DeviceSetup>();
            if (!setup->Create())
                return nullptr;
            slot = std::move(setup);
        }
        return slot.get();
    }

    /// The process has one graphics device: a benchmark of another device releases the shared one first, and the
    /// next ES 2.0 benchmark makes it again.
    inline void ReleaseSharedDevice()
    {
        SharedDeviceSlot().reset();
    }
} // namespace GLES20Benchmark
