#pragma once
// What the device benchmarks share: one headless context with the process-wide device on it, made on first use
// and kept until the program ends (the device is process-wide: every benchmark draws on the same one).

#include "Runtime/GfxDevice/opengles20/GLES20TestSupport.h"

namespace GLES20Benchmark
{
    /// Null when no OpenGL ES 2.0 context can be created on this machine.
    inline GLES20TestSupport::DeviceSetup* SharedDevice()
    {
        static GLES20TestSupport::DeviceSetup* s_Setup = []
        {
            auto* setup = new GLES20TestSupport::DeviceSetup();
            if (!setup->Create())
            {
                delete setup;
                return static_cast<GLES20TestSupport::DeviceSetup*>(nullptr);
            }
            return setup;
        }();
        return s_Setup;
    }
} // namespace GLES20Benchmark
