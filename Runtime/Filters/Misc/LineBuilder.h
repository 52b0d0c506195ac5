#pragma once
// The strip builder of lines and trails: a polyline becomes a camera-facing ribbon of two vertices per point,
// written in camera space straight into the dynamic buffer's chunk and drawn as one triangle strip with an
// identity view matrix. Nothing stays on the GPU between frames.
//
// Each point's pair is pushed apart along the direction perpendicular both to the view ray through the point and
// to the strip, so the ribbon faces the camera wherever it is. Width and colour run linearly from the first point
// (t = 0) to the last (t = 1); colours come from the two end colours or, when given, a five-key gradient.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class ChannelAssigns;

/// One vertex of a strip: the channels position, colour and first texture coordinate, interleaved.
struct StripVertex
{
    /// Camera space.
    Vector3f position;
    /// Red and blue exchanged when the device reads colours as BGRA.
    ColorRGBA32 color;
    /// u: 0 at the first point, 1 at the last; v: 1 on the first vertex of a pair, 0 on the second.
    Vector2f uv;
};
static_assert(sizeof(StripVertex) == 24, "a strip vertex is the 24 bytes of channel mask 13");

/// The dynamic-buffer channels of a strip: vertex, colour and uv0.
constexpr uint32_t kStripChannelMask = 13;
/// The most points a strip may have: two vertices each must stay within the 16-bit vertex range.
constexpr size_t kMaxStripPoints = 32767;
/// The keys of a strip gradient, from the first point to the last.
constexpr int kStripGradientKeys = 5;

/// What BuildLineStrip reads. The widths and colours are serialized; the rest is set just before each build.
struct LineParameters
{
    /// Where the builder writes 2 x count vertices.
    StripVertex* outVertices = nullptr;
    /// Grown by every input point (before the camera matrix); may be null.
    MinMaxBounds* bounds = nullptr;
    /// Five keys; when set the colours come from them instead of the two end colours.
    const ColorRGBA32* gradient = nullptr;
    ColorRGBA32 startColor;
    ColorRGBA32 endColor;
    /// World to camera, applied to every point.
    Matrix4x4f cameraMatrix;
    /// Full ribbon widths at the first and the last point.
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 0x800);
        transfer.Transfer(endWidth, "endWidth", 0x800);
        transfer.Transfer(startColor, "m_StartColor", 0x800);
        transfer.Transfer(endColor, "m_EndColor", 0x800);
    }
};

/// Writes 2 x count strip vertices to the parameters' output and grows their bounds. Fewer than 2 points write
/// nothing.
void BuildLineStrip(LineParameters& parameters, const Vector3f* points, size_t count);

/// The 2D offset of a vertex pair at camera-space position p: the x and y of cross(p, tangent), normalised and
/// scaled by halfWidth. A zero cross product (the strip seen along itself) gives a zero offset.
void ComputeStripOffset(float offset[2], const Vector3f& p, const Vector3f& tangent, float halfWidth);

/// Each channel moved from a towards b by fraction/256 (fraction 0..255), two channels per multiply.
void LerpColorRGBA32(ColorRGBA32& out, ColorRGBA32 a, ColorRGBA32 b, uint32_t fraction);

/// The colour of five keys at a 2.16 fixed-point position (key index in the upper bits, 0..3; the blend towards
/// the next key in the byte below): keys sit at positions 0, 0x10000, 0x20000, 0x30000, and 0x3FFFF is keys[3]
/// moved 255/256 of the way to keys[4].
void SampleGradient(ColorRGBA32& out, const ColorRGBA32* keys, uint32_t position);

/// The world points of one strip: on the stack for up to kStackPoints points (under 2000 bytes), else on the heap
/// for the life of the scratch.
class StripPointScratch
{
public:
    static constexpr size_t kStackPoints = 166;

    explicit StripPointScratch(size_t count);
    StripPointScratch(const StripPointScratch&) = delete;
    StripPointScratch& operator=(const StripPointScratch&) = delete;

    Vector3f* Data() { return m_Points; }
    bool IsOnStack() const { return m_Heap == nullptr; }

private:
    // Raw bytes: every point is written before it is read, so the stack part is never cleared.
    alignas(Vector3f) unsigned char m_Stack[sizeof(Vector3f) * kStackPoints];
    std::unique_ptr<Vector3f[]> m_Heap;
    Vector3f* m_Points;
};
static_assert(sizeof(Vector3f) * StripPointScratch::kStackPoints < 2000, "the stack part stays under 2000 bytes");

/// Builds the strip of the points into the device's dynamic buffer with the current camera's world-to-camera
/// matrix and draws it as a triangle strip under an identity view (the device's view is restored afterwards).
/// The bounds, when given, are grown by the points. False, with nothing drawn, without a camera, with fewer than
/// 2 or more than kMaxStripPoints points, or when the buffer gives no chunk.
bool DrawLineStrip(LineParameters& parameters, const Vector3f* points, size_t count, const ChannelAssigns& channels);
