#pragma once
// The engine's pseudo-random generator and the draws made from it.
//
// Rand is xorshift128 over four 32-bit words: cheap, repeatable from a seed, and good enough for gameplay and
// effects (not for anything that must be unpredictable). Every caller owns its own generator, so one kind of
// draw never shifts the sequence of another. A unit draw takes the low 23 bits times the float one step above
// 2^-23, so the largest draw gives exactly 1: unit draws cover [0, 1] with both ends.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <bit>
#include <cstdint>

class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        m_X = seed;
        m_Y = m_X * kSeedMultiplier + 1;
        m_Z = m_Y * kSeedMultiplier + 1;
        m_W = m_Z * kSeedMultiplier + 1;
    }

    /// The first state word: the seed right after seeding, then the second word of the state before each draw.
    uint32_t GetSeed() const { return m_X; }

    uint32_t Get()
    {
        const uint32_t t = m_X ^ (m_X << 11);
        m_X = m_Y;
        m_Y = m_Z;
        m_Z = m_W;
        m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
        return m_W;
    }

    /// A float in [0, 1], both ends reachable.
    float GetFloat() { return static_cast<float>(Get() & kUnitMask) * kUnitScale; }

    static constexpr uint32_t kUnitMask = 0x7FFFFF;
    /// One step above 2^-23, so that kUnitMask itself scales to exactly 1.
    static constexpr float kUnitScale = std::bit_cast<float>(0x34000001u);

private:
    static constexpr uint32_t kSeedMultiplier = 1812433253u;

    uint32_t m_X;
    uint32_t m_Y;
    uint32_t m_Z;
    uint32_t m_W;
};

/// min * u + max * (1 - u) for one unit draw u: u = 1 gives min, u = 0 gives max; min above max is fine.
inline float RangedRandom(Rand& r, float min, float max)
{
    const float u = r.GetFloat();
    return min * u + max * (1.0f - u);
}

/// min < max: min..max - 1; min > max: max + 1..min; min == max: min without a draw. The width and the remainder
/// are unsigned, so the whole int range works.
int32_t RangedRandomInt(Rand& r, int32_t min, int32_t max);

/// A point on the unit sphere: z first, then the angle about z.
Vector3f RandomUnitVector(Rand& r);
/// A point of the unit ball: a sphere point scaled by the cube root of a further unit draw.
Vector3f RandomPointInsideUnitSphere(Rand& r);
/// A point of the unit disc: the angle, then the square root of a unit draw as the radius.
Vector2f RandomPointInsideUnitCircle(Rand& r);
/// A unit quaternion with w >= 0, from four draws in [-1, 1] (x, y, z, w), normalised.
Quaternionf RandomRotation(Rand& r);
