#pragma once
// Test and benchmark support for the OpenGL ES 1.1 device: a headless ES 1.1 context with the device on it.

#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <memory>

namespace GLES11TestSupport
{
    constexpr int kSize = 64;

    /// A headless ES 1.1 context with the process-wide device on it.
    struct DeviceSetup
    {
        std::unique_ptr<GLContext> context;
        GfxDeviceGLES* device = nullptr;

        /// False when no OpenGL ES 1.1 context can be made on this machine (context stays null then).
        bool Create()
        {
            GLContext::Settings settings;
            settings.width = kSize;
            settings.height = kSize;
            settings.api = GfxApi::OpenGLES11;
            context = GLContext::CreateHeadless(settings);
            if (context == nullptr)
                return false;
            gGraphicsCaps = GraphicsCaps();
            device = static_cast<GfxDeviceGLES*>(CreateGfxDevice(GfxApi::OpenGLES11));
            return device != nullptr;
        }

        /// Destroys the device only when this setup made it: a Create that found the process's one device taken
        /// must not tear down its owner's.
        void Destroy()
        {
            if (device != nullptr)
                DestroyGfxDevice();
            device = nullptr;
            context.reset();
        }

        ~DeviceSetup() { Destroy(); }
    };
} // namespace GLES11TestSupport
