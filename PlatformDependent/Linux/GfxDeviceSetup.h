#pragma once
// Creating the one graphics device of the process for a rendering context.

#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include <functional>

class GfxDevice;

/// The device for the API of the current context (OpenGL ES 2.0 gives GfxDeviceGLES20, OpenGL ES 1.1
/// GfxDeviceGLES), after the capability probe has filled GraphicsCaps. Null when the API is not the current
/// context's, without a current context, or when a device exists already. The new device becomes the process-wide one
/// (GetGfxDevice).
GfxDevice* CreateGfxDevice(GfxApi api, const GLES20ProbeOptions& options = GLES20ProbeOptions());

/// Deletes the process-wide device and forgets it.
void DestroyGfxDevice();

/// The shell's present routine, which PresentGfxFrame calls; empty: the current context presents itself.
using PresentRoutine = std::function<void()>;
void SetPresentRoutine(PresentRoutine routine);
