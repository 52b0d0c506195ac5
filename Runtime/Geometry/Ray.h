#pragma once

#include "Runtime/Math/Vector3.h"

class Ray
{
public:
    Vector3f m_Origin;
    /// Not necessarily of unit length; distances along the ray are in multiples of it.
    Vector3f m_Direction;

    constexpr Ray() = default;
    constexpr Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }
};
