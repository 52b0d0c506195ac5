#pragma once
// The particle renderer's geometry: each particle becomes one quad of four vertices V0..V3 (top left, top right,
// bottom right, bottom left as seen on a billboard), written in camera space so that the whole system draws under
// an identity view matrix. Separate from the component so the geometry can be checked without a device.
//
// The drawn size of a particle is limited to a fraction of the view's width at its depth; the texture frame comes
// from its age when the renderer has a flip-book; the sorted mode orders particles back to front in place.

#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// Render modes, the stored values of a particle renderer.
enum class ParticleRenderMode : int
{
    Billboard = 0,
    /// From the particle forward along its velocity, its width perpendicular on screen.
    ScreenStretched = 1,
    /// A billboard, after sorting back to front.
    SortedBillboard = 2,
    /// From a tail behind the particle up to it, facing the camera.
    Stretched = 3,
    /// A square in the x-z plane of the simulation space.
    HorizontalBillboard = 4,
    /// An upright square turned towards the camera's forward direction.
    VerticalBillboard = 5,
};

/// One particle vertex: position, normal, colour and first uv interleaved (channel mask 15).
struct ParticleVertex
{
    /// Camera space.
    Vector3f position;
    /// Always (0, 0, 1).
    Vector3f normal;
    /// Red and blue exchanged when the device reads colours as BGRA.
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(ParticleVertex) == 36, "a particle vertex is the 36 bytes of channel mask 15");

/// The dynamic-buffer channels of particles: vertex, normal, colour and uv0.
constexpr uint32_t kParticleChannelMask = 15;
/// Half the diagonal of a unit square: how far a quad of size s reaches beyond its centre, per unit of size.
constexpr float kParticleHalfDiagonal = 0.70710677f;

/// Everything the builder reads besides the particles.
struct ParticleQuadSettings
{
    /// Simulation space to camera space.
    Matrix4x4f modelView;
    /// Any stored value: those outside 0..5 draw as billboards.
    int mode = 0;
    /// The largest drawn size at view depth z is limitConstant + limitPerDepth x z (one of the two is 0).
    float limitConstant = 0.0f;
    float limitPerDepth = 0.0f;
    /// The plane axes of the horizontal and vertical billboards, in simulation space.
    Vector3f planeA = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f planeB = Vector3f(0.0f, 0.0f, 1.0f);
    /// The camera's velocity in simulation space, and how much of it stretching takes off.
    Vector3f cameraVelocity = Vector3f::zero;
    float cameraVelocityScale = 0.0f;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    /// The flip-book; no frames means uv (0, 1), (1, 1), (1, 0), (0, 0) on every quad.
    const Rectf* frames = nullptr;
    size_t frameCount = 0;
    /// Frames over a particle's life: frame count x cycles.
    float totalFrames = 0.0f;
    bool swapColorBytes = false;
};

/// The size limit of a camera: the view's width at the far plane, the renderer's fraction of it, and the far
/// distance (unused for orthographic cameras, whose limit is the same at every depth).
void SetParticleSizeLimit(ParticleQuadSettings& settings, float farPlaneWidth, float maxParticleSize, float farPlane,
                          bool orthographic);

/// Writes 4 x count vertices to out.
void BuildParticleQuads(const ParticleQuadSettings& settings, const ParticleRecord* particles, size_t count,
                        ParticleVertex* out);

/// The flip-book frame of a particle at this energy ratio (energy / start energy, clamped to 0..1).
size_t ParticleFrameIndex(float energyRatio, float totalFrames, size_t frameCount);

/// Sorts the particles by ascending view depth (row 2 of the model-view without translation, farthest first),
/// equal depths keeping their order. An almost sorted array (the usual frame, since the order persists) costs
/// about one pass of adjacent exchanges; any other falls back to a stable sort. depths is scratch, grown as
/// needed; a depth that is not a number sorts as nearest.
void SortParticlesByDepth(ParticleArray& particles, const Matrix4x4f& modelView, std::vector<float>& depths);
