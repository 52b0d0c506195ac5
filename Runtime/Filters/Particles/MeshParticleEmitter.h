#pragma once
// MeshParticleEmitter: the particle emitter that spawns particles on a mesh, at its vertices (at random or one
// after the other) or at random points of its triangles, and can push them out along the surface normal. It reads
// the positions, the normals and the indices of sub-mesh 0; other sub-meshes never receive particles. The game
// object's world scale applies to the mesh. Its draws come from the mesh generator, in a fixed order, so the same
// seed gives the same particles.
//
// A frame whose particles cannot be placed (no mesh, no sub-mesh, an empty or 32-bit sub-mesh 0, no vertices, no
// whole triangle) emits nothing: the array shrinks back to the count it had. A particle whose triangle or vertex
// names a vertex the mesh does not have is left out, so a damaged mesh never makes placement read past its arrays.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Math/Matrix4x4.h"

class MeshParticleEmitter : public ParticleEmitter
{
    FENRA_OBJECT(MeshParticleEmitter, ParticleEmitter)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    /// Both switches off, both normal velocities 0; the emitter's own settings keep their values.
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
        transfer.Transfer(m_Systematic, "m_Systematic");
        transfer.Align();
        transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
        transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
        transfer.Transfer(m_Mesh, "m_Mesh");
    }

    /// Installs the mesh filter's hand-over, so the emitter follows the mesh of a filter on its game object.
    static void InstallMeshFilterPeer();

    Mesh* GetMesh() const { return m_Mesh.Get(); }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    bool GetInterpolateTriangles() const { return m_InterpolateTriangles; }
    void SetInterpolateTriangles(bool value) { m_InterpolateTriangles = value; }
    bool GetSystematic() const { return m_Systematic; }
    void SetSystematic(bool value) { m_Systematic = value; }
    float GetMinNormalVelocity() const { return m_MinNormalVelocity; }
    void SetMinNormalVelocity(float value) { m_MinNormalVelocity = value; }
    float GetMaxNormalVelocity() const { return m_MaxNormalVelocity; }
    void SetMaxNormalVelocity(float value) { m_MaxNormalVelocity = value; }
    /// The vertex systematic emission places its next particle at.
    int32_t GetSystematicVertex() const { return m_VertexIndex; }

protected:
    void InitNewParticles(ParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                          size_t first) override;

private:
    /// What one frame's placement reads: the mesh's arrays, sub-mesh 0's indices and the frame's matrices.
    struct Placement;

    /// Places the particles from first on, each placed one moved down over those that could not be; the count of
    /// particles that remain.
    size_t PlaceNewParticles(ParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                             size_t first);
    /// The particle at vertex k; false (nothing set) when k is not a vertex.
    bool InitParticleAtVertex(ParticleRecord& particle, const Placement& placement, uint32_t vertex);
    /// The particle at a random point of a random triangle of the list.
    bool InitParticleOnTriangle(ParticleRecord& particle, const Placement& placement);
    /// The particle at a random point of a random whole triangle of the strip.
    bool InitParticleOnStripTriangle(ParticleRecord& particle, const Placement& placement);
    /// The particle at the barycentric point of the corners, after its energy was drawn.
    bool PlaceOnTriangle(ParticleRecord& particle, const Placement& placement, const uint32_t corners[3]);
    /// The steps every placement shares once the mesh point q and the world normal m are known.
    void FinishParticle(ParticleRecord& particle, const Placement& placement, const Vector3f& point,
                        const Vector3f& normal);

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;
    /// The next vertex of systematic emission; not stored.
    int32_t m_VertexIndex = 0;
    PPtr<Mesh> m_Mesh;
};
