/*
 * Builds perpendicular unit vectors and moves or turns one vector towards another. The turning
 * functions separate direction from length: they rotate the unit vector about an axis taken from
 * the cross product, then scale it to the new length. Where no usable axis exists they fall back
 * to straight-line movement or to OrthoNormalVectorFast, which the orthonormalising functions also
 * use for degenerate input.
 */
#include "Runtime/Math/Vector3.h"

#include "Runtime/Math/Matrix3x3.h"

#include <cmath>

// For unit n, whichever pair is kept has a squared length of about 0.5 or more, so the root is
// never near zero: (0, 0, 1) gives (0, -1, 0). The result jumps where |n.z| crosses the threshold.
Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // Drop the component that is largest for sure, so the remaining pair never degenerates.
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

namespace
{
    void NormalizeOrXAxis(Vector3f* a)
    {
        const float length = Magnitude(*a);
        if (length > kEpsilon)
            *a /= length;
        else
            *a = Vector3f::xAxis;
    }
} // namespace

void OrthoNormalize(Vector3f* a, Vector3f* b)
{
    // a must be unit length first, or the projection below would remove the wrong amount.
    NormalizeOrXAxis(a);
    *b -= *a * Dot(*a, *b);
    const float length = Magnitude(*b);
    if (length < kEpsilon)
        *b = OrthoNormalVectorFast(*a);
    else
        *b /= length;
}

void OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    NormalizeOrXAxis(a);

    *b -= *a * Dot(*a, *b);
    const float bLength = Magnitude(*b);
    if (bLength > kEpsilon)
        *b /= bLength;
    else
        *b = OrthoNormalVectorFast(*a);

    // Both projections are taken from the original c.
    const float alongA = Dot(*a, *c);
    const float alongB = Dot(*b, *c);
    *c -= *a * alongA + *b * alongB;
    const float cLength = Magnitude(*c);
    // c keeps its side of the a-b plane, so the basis can be left-handed; only the fallback fixes
    // it to a x b.
    if (cLength > kEpsilon)
        *c /= cLength;
    else
        *c = Cross(*a, *b);
}

Vector3f MoveTowardsVector3(const Vector3f& current, const Vector3f& target, float step)
{
    const Vector3f delta = target - current;
    const float sqrDistance = SqrMagnitude(delta);
    // From (0, 0, 0) to (10, 0, 0), step 3 gives (3, 0, 0), while step 12 returns target itself
    // without rounding.
    if (sqrDistance > step * step)
    {
        const float distance = std::sqrt(sqrDistance);
        if (distance > kEpsilon)
            return current + delta / distance * step;
        return current;
    }
    return target;
}

Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    const float lengthA = Magnitude(a);
    const float lengthB = Magnitude(b);
    if (lengthA < kEpsilon || lengthB < kEpsilon)
        return a * (1.0f - t) + b * t;

    const float cosine = Dot(a, b) / (lengthA * lengthB);
    // Nearly parallel vectors have a cross product too short for a stable axis. This branch and
    // the opposite one also keep acos within its domain.
    if (cosine > 0.99999f)
        return a * (1.0f - t) + b * t;

    const Vector3f unitA = a / lengthA;
    Vector3f axis;
    float angle;
    if (cosine < -0.99999f)
    {
        // Opposite vectors define no single plane, so any perpendicular axis serves for the half
        // turn.
        axis = OrthoNormalVectorFast(unitA);
        angle = t * kPI;
    }
    else
    {
        NormalizeVector3f(axis, Cross(a, b));
        angle = t * std::acos(cosine);
    }

    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    return rotation.MultiplyVector3(unitA) * (t * lengthB + (1.0f - t) * lengthA);
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude)
{
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    // Without a usable direction only maxMagnitude limits the move. The negated form also catches
    // NaN lengths.
    if (!(currentLength > kEpsilon && targetLength > kEpsilon))
        return MoveTowardsVector3(current, target, maxMagnitude);

    const Vector3f currentUnit = current / currentLength;
    const Vector3f targetUnit = target / targetLength;
    const float cosine = Dot(currentUnit, targetUnit);
    if (cosine > 0.99999f)
        return MoveTowardsVector3(current, target, maxMagnitude);

    Vector3f axis;
    float angle;
    if (cosine < -0.99999f)
    {
        axis = OrthoNormalVectorFast(currentUnit);
        angle = maxRadians;
    }
    else
    {
        NormalizeVector3f(axis, Cross(currentUnit, targetUnit));
        const float between = std::acos(cosine);
        angle = between < maxRadians ? between : maxRadians;
    }

    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    // From (2, 0, 0) towards (0, 5, 0) with limits 0.5 and 1, the direction turns 0.5 radians and
    // the length becomes 3.
    return rotation.MultiplyVector3(currentUnit) * MoveTowards(currentLength, targetLength, maxMagnitude);
}
