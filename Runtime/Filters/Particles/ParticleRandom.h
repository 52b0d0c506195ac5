#pragma once
// The random generators of the particle components and the draws only they make.
//
// Four generators exist for the whole program, one per kind of caller, so that one kind of draw never shifts the
// sequence of another: the animator's (seed 2), the ellipsoid emitter's (3), the mesh emitter's (4) and the
// emission-count generator (5). Loading a level seeds all four again, so the same level with the same frame times
// gives the same particles. The order of the draws inside each helper is part of its behaviour. Main thread only.

#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

namespace ParticleRandom
{
    /// The seeds the four generators start from, and get again after every level load.
    constexpr uint32_t kAnimatorSeed = 2;
    constexpr uint32_t kEllipsoidSeed = 3;
    constexpr uint32_t kMeshSeed = 4;
    constexpr uint32_t kEmissionSeed = 5;

    Rand& Animator();
    Rand& Ellipsoid();
    Rand& Mesh();
    Rand& Emission();

    /// Seeds the animator's, ellipsoid's, mesh's and emission generators, in that order (the level loader passes
    /// 2, 3, 4, 5).
    void SeedAll(uint32_t animator, uint32_t ellipsoid, uint32_t mesh, uint32_t emission);
} // namespace ParticleRandom

/// RandomPointInsideUnitSphere scaled by scale per axis (three draws).
Vector3f RandomPointInEllipsoid(Rand& r, const Vector3f& scale);
/// A point between the fraction minRange of the ellipsoid and its surface: a unit vector scaled per axis, times
/// RangedRandom(minRange, 1) to the power 1/3 (three draws). minRange 1 is the surface.
Vector3f RandomPointInEllipsoidShell(Rand& r, const Vector3f& scale, float minRange);
/// (u, v, 1 - u - v) with u drawn before v, folded back into the triangle when u + v > 1.
Vector3f RandomBarycentric(Rand& r);
/// RangedRandom(-range, range) per axis, x, y, z in that order.
Vector3f RandomSymmetricVector(Rand& r, const Vector3f& range);

/// a < b: a + (word mod (b - a)); a = b: a without a draw; a > b: a - (word mod (a - b)).
inline int32_t RandomRangeInt(Rand& r, int32_t a, int32_t b)
{
    return RangedRandomInt(r, a, b);
}
