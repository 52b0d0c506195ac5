#pragma once
// EllipsoidParticleEmitter: the particle emitter that spawns particles inside an ellipsoid around its game object,
// or only in the shell between the fraction m_MinEmitterRange of the radii and the surface, and can push them
// along the ellipsoid (tangentVelocity). Its draws come from the ellipsoid generator, in a fixed order, so the
// same seed gives the same particles.

#include "Runtime/Filters/Particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    FENRA_OBJECT(EllipsoidParticleEmitter, ParticleEmitter)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x800);
        transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
    }

    const Vector3f& GetEllipsoid() const { return m_Ellipsoid; }
    void SetEllipsoid(const Vector3f& radii) { m_Ellipsoid = radii; }
    float GetMinEmitterRange() const { return m_MinEmitterRange; }
    void SetMinEmitterRange(float range) { m_MinEmitterRange = range; }

    /// Sets up one new particle from the base velocity v and the rotation R into simulation space.
    void InitParticle(ParticleRecord& particle, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                      float deltaTime);

protected:
    void InitNewParticles(ParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                          size_t first) override;

private:
    /// The radii along x, y and z.
    Vector3f m_Ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);
    /// 0 fills the volume, 1 is the surface only.
    float m_MinEmitterRange = 0.0f;
};
