// The platform services the graphics device calls, and device creation.

#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxPlatform.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // -1 stands for no published framebuffer, as 0 is a valid name: that of a window.
    int32_t s_MainFramebufferName = -1;
    PresentRoutine s_PresentRoutine;
} // namespace

void SetPresentRoutine(PresentRoutine routine)
{
    s_PresentRoutine = std::move(routine);
}

int32_t GetMainFramebufferName()
{
    return s_MainFramebufferName;
}

void SetMainFramebufferName(int32_t name)
{
    s_MainFramebufferName = name;
}

// Without a current context the answer is false and both sizes stay untouched.
bool GetMainFramebufferSize(int& width, int& height)
{
    const GLContext* context = GLContext::GetCurrent();
    if (context == nullptr)
        return false;
    width = context->GetWidth();
    height = context->GetHeight();
    return true;
}

void PresentGfxFrame()
{
    // A routine that is set replaces the context's own Present, which is then not called here.
    if (s_PresentRoutine)
        s_PresentRoutine();
    else if (GLContext* context = GLContext::GetCurrent())
        context->Present();
}

GfxDevice* CreateGfxDevice(GfxApi api, const GLES20ProbeOptions& options)
{
    if (IsGfxDevice())
    {
        FENRA_ERROR("The graphics device exists already; there is one per process");
        return nullptr;
    }
    const GLContext* context = GLContext::GetCurrent();
    if (context == nullptr || context->GetApi() != api)
        return nullptr;
    GfxDevice* device = nullptr;
    // An ES 1.1 context loads part of the ES 2.0 table too, so the table has to be complete, not
    // merely loaded.
    if (api == GfxApi::OpenGLES20 && IsGLES20TableComplete())
        device = CreateGfxDeviceGLES20(options);
    else if (api == GfxApi::OpenGLES11 && AreGLES11FunctionsLoaded())
        device = CreateGfxDeviceGLES();
    // Nothing has been registered yet, so a later call can try again.
    if (device == nullptr)
        return nullptr;
    SetGfxDevice(device);
    return device;
}

void DestroyGfxDevice()
{
    // The process-wide pointer is cleared after the delete, so that it does not keep naming a
    // deleted device.
    delete GetGfxDevicePointer();
    SetGfxDevice(nullptr);
}
