#pragma once
// ParticleRenderer: draws the particles of the emitter on its game object, one quad each, in one of six render
// modes (ParticleQuadBuilder.h), straight into the device's dynamic buffer in camera space. It limits each
// particle's drawn size to m_MaxParticleSize of the view's width at its depth, picks a flip-book frame by the
// particle's age, and gives culling the emitter's particle bounds grown by the largest particle.
//
// Rules:
// - The renderer is visible while its emitter has particles; the emitter puts it on the update list every frame
//   it steps, so the scene's bounds follow the particles.
// - The render mode is stored as given (scripts and files read it back); values outside the six modes draw as
//   billboards.
// - A flip-book has at most kMaxParticleFrames frames: a larger grid logs an error and keeps none.
// Main thread only.

#include "Runtime/Filters/Particles/ParticleQuadBuilder.h"
#include "Runtime/Filters/Renderer.h"

#include <cstdint>
#include <vector>

class ParticleEmitter;

/// The flip-book grid of a particle renderer.
struct UVAnimation
{
    int xTile = 1;
    int yTile = 1;
    /// How many times the flip-book plays over a particle's life.
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile", 0x800);
        transfer.Transfer(yTile, "y Tile", 0x800);
        transfer.Transfer(cycles, "cycles", 0x800);
    }
};

class ParticleRenderer : public Renderer
{
    FENRA_OBJECT(ParticleRenderer, Renderer)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// The most frames a flip-book may have.
    static constexpr int64_t kMaxParticleFrames = 65536;

    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(m_StretchParticles, "m_StretchParticles", 0x800);
        transfer.Transfer(m_LengthScale, "m_LengthScale", 0x800);
        transfer.Transfer(m_VelocityScale, "m_VelocityScale");
        transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(m_UVAnimation, "UV Animation");
    }

    /// Billboards, length scale 2, velocity scale 0, max size 0.25, one tile, one cycle, camera velocity scale 0.
    void Reset() override;
    /// The renderer's step and CheckConsistency, then the flip-book is built again.
    void AfterLoad(AfterLoadMode mode) override;
    /// Max size at or below 0 becomes 0, tiles below 1 become 1, cycles at or below 0 (or not a number) become 0.
    void CheckConsistency() override;

    // [SECTION] Renderer

    /// Visible while the emitter has particles, and then the scene's bounds are refreshed; without an emitter
    /// the renderer leaves the update list.
    void UpdateRenderer() override;
    /// The subset index is ignored.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetWorldAABB(AABB& bounds) override;
    void GetLocalAABB(AABB& bounds) override;

    // [SECTION] Settings

    /// The stored render mode, whatever it is.
    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode) { m_StretchParticles = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    const UVAnimation& GetUVAnimation() const { return m_UVAnimation; }

    int GetXTile() const { return m_UVAnimation.xTile; }
    int GetYTile() const { return m_UVAnimation.yTile; }
    float GetCycles() const { return m_UVAnimation.cycles; }
    /// Below 1 becomes 1; a change builds the flip-book again.
    void SetXTile(int tiles);
    void SetYTile(int tiles);
    /// Negative (or not a number) stores 0.
    void SetCycles(float cycles);
    /// Replaces the frames by a copy of these; the tiles stay, and the next BuildUVFrames replaces them again. A
    /// negative count, or one whose byte size does not fit in 32 bits, leaves no frames.
    void SetUVTiles(const Rectf* frames, int64_t count);
    const std::vector<Rectf>& GetUVFrames() const { return m_UVFrames; }
    /// The frames of the tile grid, left to right along the top row, then row by row down; none for one tile.
    void BuildUVFrames();

    /// The settings one draw of these particles under this camera uses (public for the checks of the geometry).
    void FillQuadSettings(ParticleQuadSettings& settings, const ParticleEmitter& emitter, class Camera& camera,
                          const Matrix4x4f& viewMatrix) const;

private:
    /// The emitter of the game object; null without one.
    ParticleEmitter* GetEmitter() const;
    /// The particle bounds in simulation space (with the tails of stretched particles), grown by the largest
    /// particle; true when that space is the world. Without an emitter, an empty box at the origin of the world.
    bool GetSimulationAABB(AABB& bounds) const;

    int m_StretchParticles = 0;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    float m_CameraVelocityScale = 0.0f;
    UVAnimation m_UVAnimation;
    std::vector<Rectf> m_UVFrames;
};
