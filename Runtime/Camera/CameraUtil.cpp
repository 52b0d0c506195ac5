/*
 * Sets the graphics device's viewport and matrices. A float rectangle is rounded to whole pixels,
 * turned into the device's window convention and set as the viewport; the projection loaders build
 * an orthographic matrix and shift it by half a texel on devices that use such an offset.
 * GLLoadOrtho may read the viewport back from the device, so the viewport has to be set first.
 */
#include "Runtime/Camera/CameraUtil.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ScreenManager.h"

#include <cmath>

namespace
{
    // The device renders into a render texture's surface rather than the screen.
    bool IsRenderTextureActive(GfxDevice& device)
    {
        return device.GetActiveRenderColorSurface() != nullptr;
    }

    int RoundSize(float value)
    {
        // Negative sizes end at 0: -4 + 0.5 = -3.5 fails the test below, while -0.2 + 0.5 = 0.3
        // passes it and truncates to 0.
        const float rounded = value + 0.5f;
        return rounded > 0.0f ? static_cast<int>(static_cast<unsigned>(rounded)) : 0;
    }
} // namespace

RectInt RoundPixelRect(const Rectf& rect)
{
    RectInt result;
    result.x = static_cast<int>(std::floor(rect.x + 0.5f));
    result.y = static_cast<int>(std::floor(rect.y + 0.5f));
    result.width = RoundSize(rect.width);
    result.height = RoundSize(rect.height);
    return result;
}

void FlipRectForDevice(GfxDevice& device, RectInt& rect)
{
    if ((device.UsesOpenGLConventions() && !device.IsProjectionFlipped()) || IsRenderTextureActive(device))
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    const int screenHeight = screen != nullptr ? screen->GetHeight() : 0;
    // Measures y from the opposite edge: on a screen 100 high, y 10 with height 30 becomes 100 -
    // 10 - 30 = 60.
    rect.y = screenHeight - rect.y - rect.height;
    rect.height = std::abs(rect.height);
}

void GLViewport(const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    RectInt pixels = RoundPixelRect(rect);
    FlipRectForDevice(device, pixels);
    device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
}

void GLLoadOrtho(float zNear, float zFar, bool noHalfTexel)
{
    GfxDevice& device = GetGfxDevice();
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (device.UsesHalfTexelOffset() && !noHalfTexel)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // Half a pixel in the 0..1 range: a viewport 64 wide gives 0.5 / 64 = 0.0078125. An empty
        // viewport gets no offset instead of a division by zero.
        offsetX = viewport[2] != 0 ? 0.5f / static_cast<float>(viewport[2]) : 0.0f;
        offsetY = viewport[3] != 0 ? 0.5f / static_cast<float>(viewport[3]) : 0.0f;
        if (!IsRenderTextureActive(device))
            offsetY = -offsetY;
    }
    Matrix4x4f projection;
    projection.SetOrtho(offsetX, offsetX + 1.0f, offsetY, offsetY + 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection, true);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void GLLoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool loadIdentityView, bool flipOffsetY)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    if (device.UsesHalfTexelOffset())
    {
        const float offsetX = 0.5f;
        float offsetY = 0.5f;
        if (!IsRenderTextureActive(device))
            offsetY = -offsetY;
        if (flipOffsetY)
            offsetY = -offsetY;
        // Half a pixel in clip space: for a width of 40 the x scale is 2 / 40 = 0.05, so 0.025
        // comes off the translation.
        projection.Get(0, 3) -= projection.Get(0, 0) * offsetX;
        projection.Get(1, 3) -= projection.Get(1, 1) * offsetY;
    }
    device.SetProjectionMatrix(projection, true);
    if (loadIdentityView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void SetupPixelCorrectCoordinates()
{
    const RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const Rectf rect = manager->GetWindowRect();
    RectInt pixels = RoundPixelRect(rect);
    FlipRectForDevice(device, pixels);
    device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
    // The projection takes the rectangle as it was before rounding and flipping, so drawing
    // coordinates stay bottom-left based.
    GLLoadPixelMatrix(rect, device, true, false);
}

void SaveDeviceMatrices(DeviceMatrices& out)
{
    GfxDevice& device = GetGfxDevice();
    out.world = *device.GetWorldMatrix();
    out.view = *device.GetViewMatrix();
    out.projection = *device.GetProjectionMatrix();
}

void RestoreDeviceMatrices(const DeviceMatrices& saved)
{
    GfxDevice& device = GetGfxDevice();
    // The view goes first, so that whatever setting it does to the world matrix is overwritten by
    // the saved world.
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    device.SetProjectionMatrix(saved.projection, false);
}

void NormalizePlane(Plane& plane)
{
    const float length = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
    // A plane without a normal is left as it is, which avoids dividing by zero.
    if (length <= 0.0f)
        return;
    const float inverse = 1.0f / length;
    plane.a *= inverse;
    plane.b *= inverse;
    plane.c *= inverse;
    plane.d *= inverse;
}
