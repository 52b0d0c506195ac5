#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/Filters/Particles/ParticleRandom.h"

FENRA_IMPLEMENT_CLASS(EllipsoidParticleEmitter)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

namespace
{
    constexpr float kEllipsoidTwoPi = 6.28318548f;
} // namespace

EllipsoidParticleEmitter::EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : ParticleEmitter(allocator, mode)
{
}

void EllipsoidParticleEmitter::InitNewParticles(ParticleArray& particles, const Vector3f& baseVelocity,
                                                const Matrix3x3f& rotation, size_t first)
{
    const float deltaTime = GetEmissionDeltaTime();
    for (size_t i = first; i < particles.size(); ++i)
    {
        InitParticle(particles[i], baseVelocity, rotation, deltaTime);
        m_Info.bounds.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::InitParticle(ParticleRecord& particle, const Vector3f& baseVelocity,
                                            const Matrix3x3f& rotation, float deltaTime)
{
    // The order of the draws is part of the behaviour: the same seed gives the same particles.
    Rand& random = ParticleRandom::Ellipsoid();
    AssignEnergy(particle, deltaTime, random);
    particle.position = m_PreviousEmitterPosition + baseVelocity * RangedRandom(random, 0.0f, deltaTime);
    particle.position += (m_EmitterPosition - m_PreviousEmitterPosition) * random.GetFloat();

    const Vector3f offset = RandomPointInEllipsoidShell(random, m_Ellipsoid, m_MinEmitterRange);
    particle.position += rotation.MultiplyVector3(offset);
    particle.velocity = baseVelocity + rotation.MultiplyVector3(RandomPointInEllipsoid(random, m_RndVelocity));
    particle.rotation = m_RndRotation ? RangedRandom(random, 0.0f, kEllipsoidTwoPi) : 0.0f;
    particle.angularVelocity =
        ParticleDegreesToRadians(m_AngularVelocity + RangedRandom(random, -m_RndAngularVelocity, m_RndAngularVelocity));

    // Two directions along the surface and the outward one. The second is built from x and -y, not as a second
    // perpendicular of the offset; kept so, authored effects rely on how it pushes.
    const Vector3f along = NormalizeSafe(Vector3f(offset.z, 0.0f, -offset.x));
    const Vector3f across = NormalizeSafe(Vector3f(offset.x, 0.0f, -offset.y));
    const Vector3f outward = NormalizeSafe(offset);
    particle.velocity += rotation.MultiplyVector3(m_TangentVelocity.x * along);
    particle.velocity += rotation.MultiplyVector3(m_TangentVelocity.y * across);
    particle.velocity += rotation.MultiplyVector3(m_TangentVelocity.z * outward);

    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RangedRandom(random, m_MinSize, m_MaxSize);
}
