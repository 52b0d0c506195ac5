#pragma once
// The screen rectangles textures size and place themselves by: the window that on-screen cameras divide and the
// pixel rectangle (and projection) of the camera being drawn. Declared here and defined by the render manager,
// which holds them and sits above textures.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

/// The render manager's window rectangle; empty while there is no render manager.
Rectf GetScreenWindowRect();
/// The pixel rectangle of the camera being drawn; false while no camera is.
bool GetCurrentCameraPixelRect(Rectf& rect);
/// The projection of the camera being drawn; identity while no camera is.
Matrix4x4f GetCurrentCameraProjection();
/// The device viewport over the window rectangle, rounded to pixels and in the device's convention.
void SetViewportToScreenWindow(GfxDevice& device);
