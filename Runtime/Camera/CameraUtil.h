#pragma once
// Viewports and simple projections shared by the cameras, image filters, the screen-space GUI and the scripts'
// immediate drawing. Pixel rectangles have their origin at the bottom-left of the screen or render texture.

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

/// A rectangle of whole pixels.
struct RectInt
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const RectInt& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

/// x and y to the nearest pixel (halves up: the floor of v + 0.5); width and height rounded the same way and never
/// below 0.
RectInt RoundPixelRect(const Rectf& rect);

/// Turns a bottom-left rectangle into the device's window convention. The GL devices share the convention, so
/// nothing changes there, nor while a render texture is active.
void FlipRectForDevice(GfxDevice& device, RectInt& rect);

/// Rounds, adapts and sets the device viewport.
void GLViewport(const Rectf& rect);

/// An orthographic projection of 0..1 in x and y onto the viewport, with an identity view.
void GLLoadOrtho(float zNear, float zFar, bool noHalfTexel);

/// A projection that maps the rectangle's pixels onto the viewport.
void GLLoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool loadIdentityView, bool flipOffsetY);

/// The viewport over the render manager's window rectangle and a pixel projection of it with an identity view:
/// what the GUI draws with. Nothing happens without a render manager.
void SetupPixelCorrectCoordinates();

/// The device's world, view and projection matrices.
struct DeviceMatrices
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
};
void SaveDeviceMatrices(DeviceMatrices& out);
/// View, then world, then projection (not orthographic).
void RestoreDeviceMatrices(const DeviceMatrices& saved);

/// Divides the plane by the length of its normal.
void NormalizePlane(Plane& plane);
