/*
 * Turns a row of points into a camera-facing triangle strip and draws it. The draw call borrows
 * vertex memory from the device's dynamic buffer, has the builder fill it with two vertices per
 * point in camera space, gives the chunk back and draws it with the view matrix replaced for that
 * one call. The builder moves each point into camera space, widens it across the line of sight and
 * blends its colour from two end colours or a gradient. The parameters carry the output pointer
 * and camera matrix between these steps.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cmath>
#include <utility>

namespace
{
    constexpr uint32_t kChannels02 = 0x00FF00FFu;
    constexpr uint32_t kChannels13 = 0xFF00FF00u;
    /// t in 0..1 as the gradient's fixed-point position: the top of key 3's span at t = 1.
    constexpr double kGradientScale = 262143.0;

    ColorRGBA32 SwapRedAndBlue(ColorRGBA32 color)
    {
        std::swap(color.r, color.b);
        return color;
    }
} // namespace

// With the eye at the origin, p is also the line of sight, and p x tangent is perpendicular to
// both. Its x and y are scaled to the length halfWidth. For p = (0, 0, -10) and tangent (1, 0, 0)
// the product is (0, -10), so the offset is (0, -halfWidth): a horizontal line widens vertically.
void ComputeStripOffset(float offset[2], const Vector3f& p, const Vector3f& tangent, float halfWidth)
{
    const float dx = p.y * tangent.z - p.z * tangent.y;
    const float dy = p.z * tangent.x - p.x * tangent.z;
    const float squared = dx * dx + dy * dy;
    // Seen along the strip the cross product vanishes: the pair collapses instead of dividing by zero.
    const float scale = squared > 0.0f ? halfWidth / std::sqrt(squared) : 0.0f;
    offset[0] = dx * scale;
    offset[1] = dy * scale;
}

void LerpColorRGBA32(ColorRGBA32& out, ColorRGBA32 a, ColorRGBA32 b, uint32_t fraction)
{
    // Bytes 0 and 2 blend in one word and bytes 1 and 3 in another: each channel has 8 spare bits above it for
    // the product, and unsigned wrap-around carries the sign of a falling channel.
    const uint32_t wordA = a.GetUInt32();
    const uint32_t wordB = b.GetUInt32();
    const uint32_t a02 = wordA & kChannels02;
    const uint32_t b02 = wordB & kChannels02;
    const uint32_t a13 = wordA & kChannels13;
    const uint32_t b13 = (wordB >> 8) & kChannels02;
    const uint32_t r02 = (a02 + ((fraction * (b02 - a02)) >> 8)) & kChannels02;
    // a13 stays in its upper position while b13 and a13 >> 8 are shifted down, so the product
    // lands in bytes 1 and 3 without a shift back.
    const uint32_t r13 = (a13 + fraction * (b13 - (a13 >> 8))) & kChannels13;
    out.SetUInt32(r02 | r13);
}

// The bits from 16 up pick the key and the next 8 are the fraction. Position 131071, from t = 0.5,
// gives key 1 and fraction 255. The top position 262143 gives key 3 and reads keys[4], so the
// array needs five keys; one position more would read a sixth.
void SampleGradient(ColorRGBA32& out, const ColorRGBA32* keys, uint32_t position)
{
    const uint32_t key = position >> 16;
    const uint32_t fraction = (position >> 8) & 255u;
    LerpColorRGBA32(out, keys[key], keys[key + 1], fraction);
}

void BuildLineStrip(LineParameters& parameters, const Vector3f* points, size_t count)
{
    // Fewer than two points have no direction, and a single one would make lastIndex a zero
    // divisor.
    if (count < 2 || parameters.outVertices == nullptr)
        return;
    const Matrix4x4f& camera = parameters.cameraMatrix;
    const bool swapColorBytes = gGraphicsCaps.vertexColorsBGRA;
    const ColorRGBAf startColor(parameters.startColor);
    const ColorRGBAf endColor(parameters.endColor);
    const float lastIndex = static_cast<float>(count - 1);
    StripVertex* out = parameters.outVertices;

    Vector3f next = camera.MultiplyPoint3(points[0]);
    Vector3f tangent = next - camera.MultiplyPoint3(points[1]);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f p = next;
        // The last point has no successor and keeps the tangent of the segment before it.
        if (i + 1 < count)
        {
            next = camera.MultiplyPoint3(points[i + 1]);
            tangent = p - next;
        }
        const float t = static_cast<float>(i) / lastIndex;
        // Widths are full widths, hence the half: from 2 to 4 at t = 0.5 the width is 3 and each
        // side gets 1.5.
        const float halfWidth = (t * parameters.endWidth + (1.0f - t) * parameters.startWidth) * 0.5f;
        float offset[2];
        ComputeStripOffset(offset, p, tangent, halfWidth);

        ColorRGBA32 color;
        if (parameters.gradient != nullptr)
            SampleGradient(color, parameters.gradient, static_cast<uint32_t>(t * kGradientScale));
        else
            color = ColorRGBA32::FromColorRGBAf((1.0f - t) * startColor + t * endColor);
        if (swapColorBytes)
            color = SwapRedAndBlue(color);

        out[0].position = Vector3f(p.x - offset[0], p.y - offset[1], p.z);
        out[0].color = color;
        out[0].uv = Vector2f(t, 1.0f);
        out[1].position = Vector3f(p.x + offset[0], p.y + offset[1], p.z);
        out[1].color = color;
        out[1].uv = Vector2f(t, 0.0f);
        out += 2;

        // The bounds take the points as passed in, before the camera matrix, and without the
        // strip's width.
        if (parameters.bounds != nullptr)
            parameters.bounds->Encapsulate(points[i]);
    }
}

// Up to kStackPoints the points live inside the object itself; beyond that a heap array, freed
// with the object, takes over.
StripPointScratch::StripPointScratch(size_t count) : m_Points(reinterpret_cast<Vector3f*>(m_Stack))
{
    if (count > kStackPoints)
    {
        m_Heap = std::make_unique<Vector3f[]>(count);
        m_Points = m_Heap.get();
    }
}

bool DrawLineStrip(LineParameters& parameters, const Vector3f* points, size_t count, const ChannelAssigns& channels)
{
    // Checked before the count is doubled and narrowed to int.
    if (count < 2 || count > kMaxStripPoints)
        return false;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& buffer = device.GetDynamicVBO();
    const int vertexCount = static_cast<int>(count * 2);
    void* vertices = nullptr;
    if (!buffer.GetChunk(kStripChannelMask, vertexCount, 0, DynamicVBOMode::TriangleStrip, &vertices, nullptr) ||
        vertices == nullptr)
        return false;
    parameters.outVertices = static_cast<StripVertex*>(vertices);
    parameters.cameraMatrix = camera->GetWorldToCameraMatrix();
    BuildLineStrip(parameters, points, count);
    // The chunk goes back to the buffer next, so the pointer must not outlive this step.
    parameters.outVertices = nullptr;
    buffer.ReleaseChunk(vertexCount, 0);

    // The vertices are already in camera space.
    const Matrix4x4f view = *device.GetViewMatrix();
    device.SetViewMatrix(Matrix4x4f());
    // A strip of n vertices makes n - 2 triangles: 3 points give 6 vertices and 4 triangles.
    buffer.DrawChunk(channels, vertexCount - 2);
    device.SetViewMatrix(view);
    return true;
}
