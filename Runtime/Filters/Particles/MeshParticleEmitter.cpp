/*
 * Turns the slots at the end of the particle array into particles lying on a mesh. One call
 * gathers the mesh arrays, the index range and the matrices into a Placement, then picks a vertex,
 * a list triangle or a strip triangle for each slot. All three paths draw the energy first and end
 * in FinishParticle, which sets the remaining values. They share one generator, so adding,
 * removing or moving a draw changes the particles that follow. A slot whose placement fails is
 * used again by the next attempt, and the slots left over are cut off.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Log.h"

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(MeshParticleEmitter, &MeshParticleEmitter::InstallMeshFilterPeer, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

namespace
{
    constexpr float kMeshTwoPi = 6.28318548f;

    // Compares indices, not positions. Strips use such triangles to join runs: 0 1 2 2 3 3 3 4 5
    // joins (0, 1, 2) to (3, 4, 5) through five of them.
    bool IsDegenerate(const uint32_t corners[3])
    {
        return corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2];
    }
} // namespace

// Filled once per PlaceNewParticles call and only read after that. The pointers are borrowed from
// the mesh, so a Placement must not outlive the call.
struct MeshParticleEmitter::Placement
{
    const Mesh* mesh = nullptr;
    // The limit that an index is checked against before positions or normals are read with it.
    uint32_t vertexCount = 0;
    const Vector3f* positions = nullptr;
    /// Null when the mesh has no normals.
    const Vector3f* normals = nullptr;
    /// Sub-mesh 0's first index in the buffer, and its index count.
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool strip = false;
    Vector3f baseVelocity;
    /// R: shape offsets into simulation space.
    Matrix3x3f rotation;
    /// S: the game object's world scale.
    Matrix4x4f scale;
    /// The transpose of the inverse of R x S, which keeps normals perpendicular to the scaled surface.
    Matrix3x3f normalMatrix;
    float deltaTime = 0.0f;

    // Takes a position within sub-mesh 0, from 0 to indexCount - 1. It makes no check of its own
    // and relies on the range test in PlaceNewParticles.
    uint32_t Index(uint32_t position) const { return mesh->GetIndex(firstIndex + position); }
};

MeshParticleEmitter::MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : ParticleEmitter(allocator, mode)
{
}

// The mesh reference and the systematic vertex are not touched here.
void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

// The casts hold because the peer is registered under this class's own id.
void MeshParticleEmitter::InstallMeshFilterPeer()
{
    MeshFilterPeer peer{kClassID};
    peer.getMesh = [](Fenra::Component& emitter) { return static_cast<MeshParticleEmitter&>(emitter).GetMesh(); };
    peer.setMesh = [](Fenra::Component& emitter, Mesh* mesh)
    { static_cast<MeshParticleEmitter&>(emitter).SetMesh(PPtr<Mesh>(mesh)); };
    SetMeshFilterPeer(peer);
}

// The returned count is never below first, so the particles already in the array survive.
void MeshParticleEmitter::InitNewParticles(ParticleArray& particles, const Vector3f& baseVelocity,
                                           const Matrix3x3f& rotation, size_t first)
{
    // Whatever cannot be placed is not emitted: the slots the emitter grew for it go again.
    particles.resize(PlaceNewParticles(particles, baseVelocity, rotation, first));
}

size_t MeshParticleEmitter::PlaceNewParticles(ParticleArray& particles, const Vector3f& baseVelocity,
                                              const Matrix3x3f& rotation, size_t first)
{
    const Mesh* mesh = m_Mesh.Get();
    // The order matters: sub-mesh 0 may only be asked for once the count shows that it exists.
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSubMesh(0).indexCount == 0)
        return first;
    // This also stops vertex placement, which reads no indices. The halving of firstByte below
    // depends on it.
    if (!mesh->GetUse16BitIndices())
    {
        FENRA_ERROR("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.");
        return first;
    }
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    Placement placement;
    placement.mesh = mesh;
    placement.vertexCount = static_cast<uint32_t>(mesh->GetVertexCount());
    placement.positions = mesh->GetVertices().data();
    // Normals count only if there is one for each vertex, so a vertex index that passes the
    // vertexCount check is valid for them too.
    if (mesh->GetNormals().size() >= placement.vertexCount && placement.vertexCount > 0)
        placement.normals = mesh->GetNormals().data();
    // An index takes two bytes: firstByte 12 means first index 6. The range test below adds in 64
    // bits, since a 32-bit sum could wrap round to a small number and pass.
    placement.firstIndex = subMesh.firstByte / 2;
    placement.indexCount = subMesh.indexCount;
    placement.strip = subMesh.isTriStrip != 0;
    // A range outside the buffer names no indices at all.
    if (static_cast<uint64_t>(placement.firstIndex) + placement.indexCount > mesh->GetIndexCount())
        return first;

    placement.baseVelocity = baseVelocity;
    placement.rotation = rotation;
    // The identity stays in place when the object has no transform, which leaves the mesh
    // unscaled.
    placement.scale.SetIdentity();
    if (const Transform* transform = GetGameObject()->GetComponent<Transform>())
        transform->GetWorldScaleMatrix(placement.scale);
    // Without rotation, a scale of (2, 1, 1) turns the normal (1, 1, 1) into (0.5, 1, 1), still at
    // right angles to the scaled edge (-2, 1, 0). The length changes, so the result is normalised
    // where it is used.
    placement.normalMatrix = rotation * Matrix3x3f(placement.scale);
    placement.normalMatrix.InvertTranspose();
    placement.deltaTime = GetEmissionDeltaTime();

    const uint32_t vertexCount = placement.vertexCount;
    // i counts attempts and used is the slot to write. With first = 1 and three new slots, a
    // failed second attempt leaves particles in slots 1 and 2 and returns 3.
    size_t used = first;
    for (size_t i = first; i < particles.size(); ++i)
    {
        ParticleRecord& particle = particles[used];
        bool placed = false;
        if (m_Systematic)
        {
            if (vertexCount == 0)
                return used;
            // The index lives on between calls while the mesh can be exchanged: 10 on a mesh of
            // three vertices starts again at 0.
            if (m_VertexIndex < 0 || static_cast<uint32_t>(m_VertexIndex) >= vertexCount)
                m_VertexIndex = 0;
            placed = InitParticleAtVertex(particle, placement, static_cast<uint32_t>(m_VertexIndex));
            ++m_VertexIndex;
            // Wrapping at once keeps GetSystematicVertex on an existing vertex: after 15 particles
            // on 12 vertices it gives 3.
            if (static_cast<uint32_t>(m_VertexIndex) >= vertexCount)
                m_VertexIndex = 0;
        }
        else if (m_InterpolateTriangles)
        {
            // Two indices hold no triangle, and the random choice further down would get an empty
            // range.
            if (placement.strip ? placement.indexCount < 3 : placement.indexCount / 3 == 0)
                return used;
            placed = placement.strip ? InitParticleOnStripTriangle(particle, placement)
                                     : InitParticleOnTriangle(particle, placement);
        }
        else
        {
            if (vertexCount == 0)
                return used;
            // A mesh keeps at most 65535 vertices: the count fits the generator's range.
            const int32_t vertex = RandomRangeInt(ParticleRandom::Mesh(), 0, static_cast<int32_t>(vertexCount));
            placed = InitParticleAtVertex(particle, placement, static_cast<uint32_t>(vertex));
        }
        if (!placed)
            continue;
        m_Info.bounds.Encapsulate(particle.position);
        ++used;
    }
    return used;
}

bool MeshParticleEmitter::InitParticleAtVertex(ParticleRecord& particle, const Placement& placement, uint32_t vertex)
{
    AssignEnergy(particle, placement.deltaTime, ParticleRandom::Mesh());
    if (vertex >= placement.vertexCount)
        return false;
    // The point is only scaled here; FinishParticle rotates it and adds the emitter's position.
    const Vector3f point = placement.scale.MultiplyPoint3(placement.positions[vertex]);
    // With a zero normal the normal velocity has no effect, though FinishParticle still draws it.
    const Vector3f normal = placement.normals != nullptr
                                ? NormalizeFast(placement.normalMatrix.MultiplyVector3(placement.normals[vertex]))
                                : Vector3f::zero;
    FinishParticle(particle, placement, point, normal);
    return true;
}

bool MeshParticleEmitter::InitParticleOnTriangle(ParticleRecord& particle, const Placement& placement)
{
    Rand& random = ParticleRandom::Mesh();
    AssignEnergy(particle, placement.deltaTime, random);
    // Left-over indices are ignored: 7 indices give 2 triangles. Each triangle is equally likely
    // whatever its area, so small ones are covered more densely.
    const int32_t triangleCount = static_cast<int32_t>(placement.indexCount / 3);
    const uint32_t triangle = static_cast<uint32_t>(RandomRangeInt(random, 0, triangleCount));
    const uint32_t corners[3] = {placement.Index(triangle * 3), placement.Index(triangle * 3 + 1),
                                 placement.Index(triangle * 3 + 2)};
    return PlaceOnTriangle(particle, placement, corners);
}

bool MeshParticleEmitter::InitParticleOnStripTriangle(ParticleRecord& particle, const Placement& placement)
{
    Rand& random = ParticleRandom::Mesh();
    AssignEnergy(particle, placement.deltaTime, random);
    const uint32_t indexCount = placement.indexCount;
    auto triangleAt = [&placement](uint32_t i, uint32_t corners[3])
    {
        corners[0] = placement.Index(i - 2);
        corners[1] = placement.Index(i - 1);
        corners[2] = placement.Index(i);
    };
    uint32_t corners[3];
    // A strip triangle is named by its last corner, so i runs from 2 to indexCount - 1. The caller
    // has made sure of at least three indices.
    uint32_t i = static_cast<uint32_t>(RandomRangeInt(random, 2, static_cast<int32_t>(indexCount)));
    triangleAt(i, corners);
    if (IsDegenerate(corners))
    {
        // A new start, then one pass over the strip from there, wrapping once: a strip of nothing but joins
        // between its runs has no triangle to offer, and the search ends instead of going on for ever.
        i = static_cast<uint32_t>(RandomRangeInt(random, 2, static_cast<int32_t>(indexCount)));
        // Nine indices hold seven overlapping triangles. That many steps try each one once, as the
        // walk goes from 8 back to 2.
        const uint32_t triangles = indexCount - 2;
        bool found = false;
        for (uint32_t step = 0; step < triangles && !found; ++step)
        {
            triangleAt(i, corners);
            found = !IsDegenerate(corners);
            if (!found)
                i = i + 1 < indexCount ? i + 1 : 2;
        }
        if (!found)
            return false;
    }
    return PlaceOnTriangle(particle, placement, corners);
}

bool MeshParticleEmitter::PlaceOnTriangle(ParticleRecord& particle, const Placement& placement,
                                          const uint32_t corners[3])
{
    // Drawn before the corners are checked, so a rejected triangle uses up these draws as well.
    const Vector3f weights = RandomBarycentric(ParticleRandom::Mesh());
    if (corners[0] >= placement.vertexCount || corners[1] >= placement.vertexCount ||
        corners[2] >= placement.vertexCount)
        return false;
    const Vector3f* p = placement.positions;
    const Vector3f point = placement.scale.MultiplyPoint3(weights.x * p[corners[0]] + weights.y * p[corners[1]] +
                                                          weights.z * p[corners[2]]);
    Vector3f normal = Vector3f::zero;
    // Blended normals are generally shorter than 1, so they are normalised again to keep the
    // normal speed as set.
    if (const Vector3f* n = placement.normals)
        normal = NormalizeFast(placement.normalMatrix.MultiplyVector3(
            weights.x * n[corners[0]] + weights.y * n[corners[1]] + weights.z * n[corners[2]]));
    FinishParticle(particle, placement, point, normal);
    return true;
}

void MeshParticleEmitter::FinishParticle(ParticleRecord& particle, const Placement& placement, const Vector3f& point,
                                         const Vector3f& normal)
{
    // The order of the draws is part of the behaviour: the same seed gives the same particles.
    Rand& random = ParticleRandom::Mesh();
    const Vector3f& velocity = placement.baseVelocity;
    // Spreads the burst over the frame: a speed of 2 and a delta time of 0.1 move a particle by up
    // to 0.2. The next line does the same along the emitter's own path.
    particle.position = m_PreviousEmitterPosition + velocity * RangedRandom(random, 0.0f, placement.deltaTime);
    particle.position += (m_EmitterPosition - m_PreviousEmitterPosition) * random.GetFloat();
    particle.position += placement.rotation.MultiplyVector3(point);
    // The normal already contains the rotation through normalMatrix and must not be rotated again,
    // unlike the point and the random velocity.
    particle.velocity = velocity + RangedRandom(random, m_MinNormalVelocity, m_MaxNormalVelocity) * normal;
    particle.velocity += placement.rotation.MultiplyVector3(RandomPointInEllipsoid(random, m_RndVelocity));
    // No draw is made while m_RndRotation is off, so switching it changes the draws that follow.
    particle.rotation = m_RndRotation ? RangedRandom(random, 0.0f, kMeshTwoPi) : 0.0f;
    // A setting of 90 with a random part of 10 gives 80 to 100 degrees, which is then turned into
    // radians.
    particle.angularVelocity =
        ParticleDegreesToRadians(m_AngularVelocity + RangedRandom(random, -m_RndAngularVelocity, m_RndAngularVelocity));
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RangedRandom(random, m_MinSize, m_MaxSize);
}
