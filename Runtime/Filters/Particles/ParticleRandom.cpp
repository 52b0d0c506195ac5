/*
 * Keeps four separate random generators for the particle code and turns draws from a given
 * generator into points and vectors. The accessors return references to file-level objects, so
 * callers of one accessor advance a common sequence, and SeedAll restarts the four together. The
 * sampling functions hold no state, but the number and order of their draws determine what later
 * callers receive.
 */
#include "Runtime/Filters/Particles/ParticleRandom.h"

#include <cmath>

namespace
{
    constexpr float kOneThird = 0.333333343f;

    Rand s_ParticleAnimatorRandom(ParticleRandom::kAnimatorSeed);
    Rand s_ParticleEllipsoidRandom(ParticleRandom::kEllipsoidSeed);
    Rand s_ParticleMeshRandom(ParticleRandom::kMeshSeed);
    Rand s_ParticleEmissionRandom(ParticleRandom::kEmissionSeed);
} // namespace

namespace ParticleRandom
{
    Rand& Animator()
    {
        return s_ParticleAnimatorRandom;
    }
    Rand& Ellipsoid()
    {
        return s_ParticleEllipsoidRandom;
    }
    Rand& Mesh()
    {
        return s_ParticleMeshRandom;
    }
    Rand& Emission()
    {
        return s_ParticleEmissionRandom;
    }

    void SeedAll(uint32_t animator, uint32_t ellipsoid, uint32_t mesh, uint32_t emission)
    {
        s_ParticleAnimatorRandom.SetSeed(animator);
        s_ParticleEllipsoidRandom.SetSeed(ellipsoid);
        s_ParticleMeshRandom.SetSeed(mesh);
        s_ParticleEmissionRandom.SetSeed(emission);
    }
} // namespace ParticleRandom

Vector3f RandomPointInEllipsoid(Rand& r, const Vector3f& scale)
{
    return Scale(RandomPointInsideUnitSphere(r), scale);
}

Vector3f RandomPointInEllipsoidShell(Rand& r, const Vector3f& scale, float minRange)
{
    const Vector3f direction = Scale(RandomUnitVector(r), scale);
    // The cube root spreads points evenly by volume, so minRange is a volume fraction: 0.125 keeps
    // them beyond half the radius.
    return direction * std::pow(RangedRandom(r, minRange, 1.0f), kOneThird);
}

Vector3f RandomBarycentric(Rand& r)
{
    float u = r.GetFloat();
    float v = r.GetFloat();
    if (u + v > 1.0f)
    {
        // Folds the unit square's far half back onto the triangle, keeping the spread even without
        // redrawing: (0.75, 0.5) becomes (0.25, 0.5), with third weight 0.25.
        u = 1.0f - u;
        v = 1.0f - v;
    }
    return Vector3f(u, v, 1.0f - u - v);
}

Vector3f RandomSymmetricVector(Rand& r, const Vector3f& range)
{
    // Separate statements fix the draw order as x, y, z; C++ leaves the order of constructor
    // arguments in parentheses unspecified.
    const float x = RangedRandom(r, -range.x, range.x);
    const float y = RangedRandom(r, -range.y, range.y);
    const float z = RangedRandom(r, -range.z, range.z);
    return Vector3f(x, y, z);
}
