/*
 * Turns an emitter's particles into camera-space quads and keeps the renderer's visibility and
 * bounds in step with them. UpdateRenderer sets visibility from the particle count and has the
 * bounds refreshed, which the two AABB getters derive from one box in simulation space. Render
 * gathers the settings, sorts if the mode asks for it, fills a chunk of the device's dynamic
 * buffer and draws it under an identity view. The flip-book frames are derived data, built from
 * the tile counts on load and on a tile change, or replaced by a caller's own list.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

FENRA_IMPLEMENT_CLASS(ParticleRenderer)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

namespace
{
    // The squared speed, about 0.003 units per second, at or below which a stretched particle adds
    // no tail to the bounds. It also keeps the division by the speed away from 0.
    constexpr float kMinTailSpeedSquared = 1e-5f;
    /// The most a particle's quad reaches beyond its centre in the bounds.
    constexpr float kLargestParticleReach = 1e18f;

    /// Depths of the sorted mode; shared by every particle renderer and used only while one draws.
    std::vector<float>& SortDepthScratch()
    {
        // The vector outlives the draw so that its capacity can be used again by the next sort.
        static std::vector<float> s_Depths;
        return s_Depths;
    }
} // namespace

ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, RendererType::Particle)
{
    // A new renderer stays hidden until UpdateRenderer finds particles on its emitter.
    SetVisible(false);
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = static_cast<int>(ParticleRenderMode::Billboard);
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
    m_CameraVelocityScale = 0.0f;
}

void ParticleRenderer::AfterLoad(AfterLoadMode mode)
{
    Renderer::AfterLoad(mode);
    // What a file holds is taken as CheckConsistency would take it.
    CheckConsistency();
    // The frames are not serialized, so they are made here from the loaded tile counts, after the
    // clamping.
    BuildUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // Written as a negated comparison so that a NaN, which fails every comparison, also becomes 0.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    // The emitter is looked up on each call and no pointer is kept, so adding or removing the
    // component needs no notice here.
    Fenra::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->GetComponent<ParticleEmitter>() : nullptr;
}

// [SECTION] The flip-book

void ParticleRenderer::BuildUVFrames()
{
    // Clamped here too, because this method can be called without CheckConsistency and divides by
    // both counts below.
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    // In 64 bits: the product of two large tile counts does not fit an int.
    const int64_t count = static_cast<int64_t>(m_UVAnimation.xTile) * m_UVAnimation.yTile;
    // Cleared before the early returns, so one tile or too many tiles leave no frames instead of
    // the previous grid's.
    m_UVFrames.clear();
    if (count == 1)
        return;
    if (count > kMaxParticleFrames)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Particle flip-book of %d x %d tiles has more than %lld frames: the particles draw without one",
                      m_UVAnimation.xTile, m_UVAnimation.yTile, static_cast<long long>(kMaxParticleFrames));
        FENRA_ERROR_OBJECT(message, GetInstanceID());
        return;
    }
    const int columns = m_UVAnimation.xTile;
    const float width = 1.0f / static_cast<float>(m_UVAnimation.xTile);
    const float height = 1.0f / static_cast<float>(m_UVAnimation.yTile);
    m_UVFrames.resize(static_cast<size_t>(count));
    for (int i = 0; i < static_cast<int>(count); ++i)
    {
        const int row = i / columns;
        const int column = i - row * columns;
        // Rows count down from the top while v grows upwards, hence the subtraction from 1. In a 2
        // x 2 grid, frame 1 is row 0, column 1 at (0.5, 0.5), and frame 2 is row 1, column 0 at
        // (0, 0).
        m_UVFrames[static_cast<size_t>(i)] =
            Rectf(static_cast<float>(column) * width, 1.0f - height - static_cast<float>(row) * height, width, height);
    }
}

void ParticleRenderer::SetXTile(int tiles)
{
    tiles = std::max(tiles, 1);
    // An unchanged count returns before the rebuild, so frames given through SetUVTiles survive
    // it.
    if (tiles == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = tiles;
    BuildUVFrames();
}

void ParticleRenderer::SetYTile(int tiles)
{
    tiles = std::max(tiles, 1);
    if (tiles == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = tiles;
    BuildUVFrames();
}

void ParticleRenderer::SetCycles(float cycles)
{
    // NaN fails the comparison and so stores 0.
    m_UVAnimation.cycles = cycles >= 0.0f ? cycles : 0.0f;
}

void ParticleRenderer::SetUVTiles(const Rectf* frames, int64_t count)
{
    m_UVFrames.clear();
    // The sign is tested first, so the cast to unsigned never sees a negative count. The limit is
    // divided instead of the count multiplied, which cannot overflow.
    if (count <= 0 || frames == nullptr ||
        static_cast<uint64_t>(count) > UINT32_MAX / static_cast<uint64_t>(sizeof(Rectf)))
        return;
    m_UVFrames.assign(frames, frames + count);
}

// [SECTION] Renderer

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        const bool hasParticles = emitter->GetParticleCount() > 0;
        SetVisible(hasParticles);
        // Particles move without the transform changing, so the change is signalled by hand to
        // have the bounds taken again.
        if (hasParticles)
            TransformChanged();
    }
    else
        SetInUpdateList(false);
    Renderer::UpdateRenderer();
}

bool ParticleRenderer::GetSimulationAABB(AABB& bounds) const
{
    const ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
    {
        // The empty box is reported as world space, so GetWorldAABB passes it on without a
        // transform.
        bounds = AABB(Vector3f::zero, Vector3f::zero);
        return true;
    }
    const ParticleSystemInfo& info = emitter->GetInfo();
    MinMaxBounds box = info.bounds;
    // A system whose particles were all dropped has no box: it stands at the origin of its space.
    if (box.IsEmpty())
        box = MinMaxBounds(Vector3f::zero, Vector3f::zero);
    // The other modes add no tail here; their quads are covered by the growth below alone.
    if (m_StretchParticles == static_cast<int>(ParticleRenderMode::Stretched))
    {
        for (const ParticleRecord& particle : emitter->GetParticles())
        {
            const float speedSquared = SqrMagnitude(particle.velocity);
            if (!(speedSquared > kMinTailSpeedSquared))
                continue;
            // The tail lies velocity scale x speed + length scale x size behind the particle;
            // dividing by the speed turns the second part into a factor of the velocity. At size
            // 1, length scale 2, velocity scale 0 and velocity (0, 1, 0), k is 2 and the tail is 2
            // units below.
            const float k = m_VelocityScale + m_LengthScale * particle.size / std::sqrt(speedSquared);
            box.Encapsulate(particle.position - particle.velocity * k);
        }
    }
    // Particles that grow over a very long life reach sizes beyond any float: such a box is kept finite (it still
    // holds every view), and one that is not a number does not grow.
    const float reach = info.maxParticleSize * kParticleHalfDiagonal;
    // An infinite reach is cut to 1e18, while a NaN fails the comparison and grows the box by 0.
    const float grow = reach >= 0.0f ? std::min(reach, kLargestParticleReach) : 0.0f;
    box.m_Min -= Vector3f(grow, grow, grow);
    box.m_Max += Vector3f(grow, grow, grow);
    bounds = box.ToAABB();
    return info.useWorldSpace;
}

void ParticleRenderer::GetWorldAABB(AABB& bounds)
{
    AABB box;
    if (GetSimulationAABB(box))
    {
        bounds = box;
        return;
    }
    // Position and rotation alone are applied, matching FillQuadSettings, which leaves the scale
    // out as well.
    const Transform& transform = GetTransformForRendering();
    TransformAABB(box, transform.GetPosition(), transform.GetRotation(), bounds);
}

void ParticleRenderer::GetLocalAABB(AABB& bounds)
{
    AABB box;
    // False means the box is already in the emitter's local space; a world-space box has to be
    // taken back through the transform.
    if (!GetSimulationAABB(box))
    {
        bounds = box;
        return;
    }
    const Transform& transform = GetTransformForRendering();
    InverseTransformAABB(box, transform.GetPosition(), transform.GetRotation(), bounds);
}

void ParticleRenderer::FillQuadSettings(ParticleQuadSettings& settings, const ParticleEmitter& emitter, Camera& camera,
                                        const Matrix4x4f& viewMatrix) const
{
    settings.mode = m_StretchParticles;
    if (m_StretchParticles == static_cast<int>(ParticleRenderMode::VerticalBillboard))
    {
        settings.planeB = Vector3f(0.0f, 1.0f, 0.0f);
        const Transform* cameraTransform =
            camera.GetGameObject() != nullptr ? camera.GetGameObject()->GetComponent<Transform>() : nullptr;
        const Vector3f forward = cameraTransform != nullptr
                                     ? RotateVectorByQuat(cameraTransform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f))
                                     : Vector3f(0.0f, 0.0f, 1.0f);
        // The quad stands upright and turns about the world's y axis to face the camera. A forward
        // of (0, 0, 1) gives the axis (1, 0, 0); looking straight down, the cross product is 0 and
        // the quad has no width.
        settings.planeA = NormalizeSafe(Cross(settings.planeB, forward));
    }
    else
    {
        settings.planeA = Vector3f(1.0f, 0.0f, 0.0f);
        settings.planeB = Vector3f(0.0f, 0.0f, 1.0f);
    }

    const Transform& transform = GetTransformForRendering();
    if (emitter.GetUseWorldSpace())
    {
        settings.modelView = viewMatrix;
        settings.cameraVelocity = camera.GetVelocity();
    }
    else
    {
        // Scale is not applied to particles.
        settings.modelView = viewMatrix * transform.GetLocalToWorldMatrixNoScale();
        // The velocity goes into the particles' own space, since it is used together with
        // velocities held there.
        settings.cameraVelocity = transform.InverseTransformDirection(camera.GetVelocity());
    }
    SetParticleSizeLimit(settings, camera.CalculateFarPlaneWorldSpaceLength(), m_MaxParticleSize, camera.GetFar(),
                         camera.GetOrthographic());
    settings.cameraVelocityScale = m_CameraVelocityScale;
    settings.lengthScale = m_LengthScale;
    settings.velocityScale = m_VelocityScale;
    // The settings borrow the frames, so they must be used up before the flip-book is built again
    // or replaced.
    settings.frames = m_UVFrames.empty() ? nullptr : m_UVFrames.data();
    settings.frameCount = m_UVFrames.size();
    // Frames shown over a whole life: 4 frames at 2 cycles make 8, which the builder wraps back
    // into the 4.
    settings.totalFrames = static_cast<float>(m_UVFrames.size()) * m_UVAnimation.cycles;
    settings.swapColorBytes = gGraphicsCaps.vertexColorsBGRA;
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    // A copy, not the device's pointer, because the view matrix is replaced below and must be put
    // back afterwards.
    const Matrix4x4f view = *device.GetViewMatrix();
    ParticleQuadSettings settings;
    FillQuadSettings(settings, *emitter, *camera, view);

    ParticleArray& particles = emitter->GetParticles();
    // This reorders the emitter's own array, not a copy, and needs the model-view matrix filled in
    // above to know the depths.
    if (m_StretchParticles == static_cast<int>(ParticleRenderMode::SortedBillboard))
        SortParticlesByDepth(particles, settings.modelView, SortDepthScratch());

    const size_t count = particles.size();
    const int vertexCount = static_cast<int>(count * 4);
    DynamicVBO& buffer = device.GetDynamicVBO();
    void* vertices = nullptr;
    if (!buffer.GetChunk(kParticleChannelMask, vertexCount, 0, DynamicVBOMode::Quads, &vertices, nullptr) ||
        vertices == nullptr)
        return;
    BuildParticleQuads(settings, particles.data(), count, static_cast<ParticleVertex*>(vertices));
    // The chunk is released with the count written before it is drawn; vertices must not be
    // touched after this.
    buffer.ReleaseChunk(vertexCount, 0);

    // The vertices are already in camera space.
    device.SetViewMatrix(Matrix4x4f());
    // Two triangles for each quad.
    buffer.DrawChunk(channels, static_cast<int>(count * 2));
    // Restored so that whatever draws next finds the camera's view again.
    device.SetViewMatrix(view);
}
