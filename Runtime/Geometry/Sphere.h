/*
 * Holds a centre and radius as given; a negative radius is not rejected.
 */
#pragma once

#include "Runtime/Math/Vector3.h"

class Sphere
{
public:
    Vector3f m_Center;
    float m_Radius;

    constexpr Sphere() : m_Radius(0.0f) {}
    constexpr Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}
};
