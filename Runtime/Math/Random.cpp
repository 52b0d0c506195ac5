/*
 * Turns raw draws from the caller's Rand into integers, points and rotations; the order of the
 * draws decides what a seed produces, so reordering them changes results.
 */
#include "Runtime/Math/Random.h"

#include <cmath>

namespace
{
    constexpr float kTwoPi = 6.28318548f;
} // namespace

int32_t RangedRandomInt(Rand& r, int32_t min, int32_t max)
{
    if (min == max)
        return min;
    // Unsigned arithmetic wraps, so the width is right even beyond the int range: the full range
    // gives 4294967295.
    const uint32_t low = static_cast<uint32_t>(min);
    const uint32_t high = static_cast<uint32_t>(max);
    if (min < max)
        return static_cast<int32_t>(low + r.Get() % (high - low));
    return static_cast<int32_t>(low - r.Get() % (low - high));
}

Vector3f RandomUnitVector(Rand& r)
{
    const float z = RangedRandom(r, -1.0f, 1.0f);
    const float a = RangedRandom(r, 0.0f, kTwoPi);
    const float radius = std::sqrt(1.0f - z * z);
    return Vector3f(radius * std::cos(a), radius * std::sin(a), z);
}

Vector3f RandomPointInsideUnitSphere(Rand& r)
{
    const Vector3f onSphere = RandomUnitVector(r);
    // Volume grows with the cube of the radius, so the cube root avoids crowding at the centre.
    return onSphere * std::pow(r.GetFloat(), 0.333333343f);
}

Vector2f RandomPointInsideUnitCircle(Rand& r)
{
    const float a = RangedRandom(r, 0.0f, kTwoPi);
    const Vector2f direction(std::cos(a), std::sin(a));
    return direction * std::pow(RangedRandom(r, 0.0f, 1.0f), 0.5f);
}

Quaternionf RandomRotation(Rand& r)
{
    Quaternionf q;
    q.x = RangedRandom(r, -1.0f, 1.0f);
    q.y = RangedRandom(r, -1.0f, 1.0f);
    q.z = RangedRandom(r, -1.0f, 1.0f);
    q.w = RangedRandom(r, -1.0f, 1.0f);
    q = NormalizeSafe(q);
    // Negating all four components keeps the rotation.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}
