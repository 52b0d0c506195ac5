#pragma once

#include "Runtime/Math/Vector3.h"

/// The plane a*x + b*y + c*z + d = 0. A point lies in front when its signed distance is not negative.
class Plane
{
public:
    float a;
    float b;
    float c;
    float d;

    constexpr Plane() : a(0.0f), b(0.0f), c(0.0f), d(0.0f) {}
    constexpr Plane(float inA, float inB, float inC, float inD) : a(inA), b(inB), c(inC), d(inD) {}
    constexpr Plane(const Vector3f& normal, float distance) : a(normal.x), b(normal.y), c(normal.z), d(distance) {}

    Vector3f GetNormal() const { return Vector3f(a, b, c); }
    float GetDistanceToPoint(const Vector3f& p) const { return a * p.x + b * p.y + c * p.z + d; }
    /// True when p lies in front of the plane or on it.
    bool GetSide(const Vector3f& p) const { return GetDistanceToPoint(p) >= 0.0f; }
};
