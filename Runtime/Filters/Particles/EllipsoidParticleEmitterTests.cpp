/*
 * Checks where an ellipsoid emitter starts its particles and what velocity, spin, size and energy
 * it gives them. The tests get an emitter from the fixture, set what the case needs, emit a burst
 * or run a frame, and read the particle array back. Placement draws from a shared generator, so
 * the test with literal positions holds only while that generator starts from its known seed. The
 * other tests use bounds or settings that leave nothing to chance.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/Filters/Particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using ParticleTestSupport::ParticleSystemTest;

    class EllipsoidParticleEmitterTest : public ParticleSystemTest
    {
    protected:
        /// A resting emitter whose particles start at rest unless a test gives them a velocity.
        EllipsoidParticleEmitter& AddEllipsoid(const Vector3f& radii, const Vector3f& position = Vector3f())
        {
            EllipsoidParticleEmitter& emitter = AddSystem({}, position);
            emitter.SetEllipsoid(radii);
            return emitter;
        }
    };
} // namespace

TEST_F(EllipsoidParticleEmitterTest, RangeOnePutsEveryParticleOnTheSurface)
{
    const Vector3f radii(2.0f, 1.0f, 3.0f);
    EllipsoidParticleEmitter& emitter = AddEllipsoid(radii, Vector3f(1, 1, 1));
    emitter.SetMinEmitterRange(1.0f);
    emitter.EmitParticles(200, 0.0f);
    ASSERT_EQ(emitter.GetParticleCount(), 200u);
    for (const ParticleRecord& particle : emitter.GetParticles())
    {
        // The emitter rests at (1, 1, 1), so taking that away leaves the offset from the
        // ellipsoid's centre.
        const Vector3f o = particle.position - Vector3f(1, 1, 1);
        // Dividing by the radii maps the surface onto the unit sphere: the offset (2, 0, 0)
        // becomes (1, 0, 0), with squared length 1.
        EXPECT_NEAR(SqrMagnitude(Vector3f(o.x / radii.x, o.y / radii.y, o.z / radii.z)), 1.0f, 1e-4f);
    }
}

TEST_F(EllipsoidParticleEmitterTest, RangeZeroFillsTheVolume)
{
    EllipsoidParticleEmitter& emitter = AddEllipsoid(Vector3f(1, 1, 1));
    emitter.EmitParticles(400, 0.0f);
    // Of 400 particles about 50 should count as inner. The bounds leave room for random spread,
    // yet a radius drawn evenly from 0 to 1 would give about 200 and fail.
    size_t inner = 0;
    for (const ParticleRecord& particle : emitter.GetParticles())
    {
        const float radius = Magnitude(particle.position);
        ASSERT_LE(radius, 1.0f + 1e-5f);
        if (radius < 0.5f)
            ++inner;
    }
    // Uniform density: an eighth of the volume lies within half the radius.
    EXPECT_GT(inner, 25u);
    EXPECT_LT(inner, 80u);
}

// Without an offset the three surface directions have no length to normalise and come out as zero,
// so even a tangent velocity of (3, 3, 3) adds nothing. The emitter neither moves nor has a
// velocity, which is why exact comparison works.
TEST_F(EllipsoidParticleEmitterTest, ZeroRadiiStartOnThePathWithoutTangentVelocity)
{
    EllipsoidParticleEmitter& emitter = AddEllipsoid(Vector3f::zero, Vector3f(5, 0, 0));
    emitter.SetTangentVelocity(Vector3f(3, 3, 3));
    emitter.EmitParticles(20, 0.0f);
    for (const ParticleRecord& particle : emitter.GetParticles())
    {
        EXPECT_EQ(particle.position, Vector3f(5, 0, 0));
        EXPECT_EQ(particle.velocity, Vector3f::zero);
        EXPECT_EQ(particle.rotation, 0.0f);
        EXPECT_EQ(particle.angularVelocity, 0.0f);
        EXPECT_EQ(particle.color, ColorRGBA32(255, 255, 255, 255));
    }
}

TEST_F(EllipsoidParticleEmitterTest, TheFirstTangentDirectionIsZeroOnTheYAxis)
{
    struct TangentCase
    {
        Vector3f tangent;
        float speed;
    };
    // Offsets on the y axis: a = (0, 0, 0), b = (0, 0, -y) normalised, c = (0, y, 0) normalised.
    for (const TangentCase& c : {TangentCase{Vector3f(1, 0, 0), 0.0f}, TangentCase{Vector3f(0, 1, 0), 1.0f},
                                 TangentCase{Vector3f(0, 0, 2), 2.0f}})
    {
        // Zero radii along x and z leave offsets of the form (0, y, 0), the one place where the
        // first direction vanishes.
        EllipsoidParticleEmitter& emitter = AddEllipsoid(Vector3f(0, 2, 0));
        emitter.SetMinEmitterRange(0.5f);
        emitter.SetTangentVelocity(c.tangent);
        emitter.EmitParticles(20, 0.0f);
        // Only the length is compared, because the sign of y, and with it the direction of the
        // push, differs between particles.
        for (const ParticleRecord& particle : emitter.GetParticles())
            EXPECT_NEAR(Magnitude(particle.velocity), c.speed, 1e-5f) << c.tangent.x << c.tangent.y << c.tangent.z;
    }
}

TEST_F(EllipsoidParticleEmitterTest, RotationSpinAndSizeFollowTheSettings)
{
    EllipsoidParticleEmitter& emitter = AddEllipsoid(Vector3f(1, 1, 1));
    emitter.SetAngularVelocity(90.0f);
    emitter.SetMinSize(0.5f);
    emitter.SetMaxSize(1.5f);
    emitter.EmitParticles(50, 0.0f);
    for (const ParticleRecord& particle : emitter.GetParticles())
    {
        EXPECT_EQ(particle.rotation, 0.0f) << "rndRotation is off";
        // The setting is in degrees and the particle holds radians, so 90 becomes pi / 2.
        EXPECT_FLOAT_EQ(particle.angularVelocity, kPI / 2.0f) << "and rndAngularVelocity 0";
        EXPECT_GE(particle.size, 0.5f);
        EXPECT_LE(particle.size, 1.5f);
        EXPECT_FLOAT_EQ(particle.startEnergy, 3.0f);
        // The energy lies above startEnergy: a delta time of 0.02 would make it 3.021.
        EXPECT_FLOAT_EQ(particle.energy, 3.0f + m_Time->GetDeltaTime() + 0.001f) << "e + dt + 0.001";
    }
}

TEST_F(EllipsoidParticleEmitterTest, ALocalEmitterPlacesParticlesInItsOwnFrame)
{
    // Zero radii leave the motion as the only source of displacement. The object's position (7, 8,
    // 9) must not show up in the particles, since they are kept relative to it.
    EllipsoidParticleEmitter& emitter = AddEllipsoid(Vector3f::zero, Vector3f(7, 8, 9));
    emitter.SetUseWorldSpace(false);
    emitter.SetLocalVelocity(Vector3f(0, 0, 2));
    Frame(emitter, 0.1f);
    // Without this the loop below would pass on an empty array.
    ASSERT_GT(emitter.GetParticleCount(), 0u);
    // Spread along their own motion over the frame: v x RangedRandom(0, dt) from the origin.
    const float reach = 2.0f * m_Time->GetDeltaTime();
    for (const ParticleRecord& particle : emitter.GetParticles())
    {
        EXPECT_EQ(particle.position.x, 0.0f);
        EXPECT_EQ(particle.position.y, 0.0f);
        EXPECT_GE(particle.position.z, 0.0f);
        EXPECT_LE(particle.position.z, reach);
        EXPECT_EQ(particle.velocity, Vector3f(0, 0, 2));
    }
}

TEST_F(EllipsoidParticleEmitterTest, ASeededEmitterGivesTheSameParticlesEveryRun)
{
    // The first three particles of the ellipsoid generator's seed: a change of the draw order changes them.
    EllipsoidParticleEmitter& emitter = AddEllipsoid(Vector3f(1, 2, 3));
    // Only positions are compared, but a particle's velocity draws come before the next particle's
    // position draws, so the second and third positions pin those as well.
    emitter.SetRndVelocity(Vector3f(1, 1, 1));
    emitter.EmitParticles(3, 0.0f);
    ASSERT_EQ(emitter.GetParticleCount(), 3u);
    const Vector3f positions[3] = {Vector3f(-0.5254652f, 0.6538677f, -0.0480084f),
                                   Vector3f(-0.1954891f, -1.1313262f, 0.1646589f),
                                   Vector3f(0.2685218f, 0.6037374f, -0.6794167f)};
    for (size_t i = 0; i < 3; ++i)
    {
        const Vector3f& p = emitter.GetParticles()[i].position;
        EXPECT_NEAR(p.x, positions[i].x, 1e-5f) << i;
        EXPECT_NEAR(p.y, positions[i].y, 1e-5f) << i;
        EXPECT_NEAR(p.z, positions[i].z, 1e-5f) << i;
    }
}
