/*
 * A pair of floats with component-wise arithmetic and the usual geometric helpers, all inline.
 * Lengths and the approximate comparison are built on Dot, and the normalising functions on
 * Magnitude. Pointer and index access start at x and step to y, so the two must stay adjacent and
 * in this order. Nothing here checks an index or a divisor.
 */
#pragma once

#include "Runtime/Math/FloatMath.h"

#include <cmath>

class Vector2f
{
public:
    float x;
    float y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    void Set(float inX, float inY)
    {
        x = inX;
        y = inY;
    }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Valid indices are 0 and 1.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    Vector2f operator-() const { return Vector2f(-x, -y); }
    // Exact comparison: +0 equals -0, and a vector holding a NaN is unequal even to itself.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    static const char* GetTypeString() { return "Vector2f"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
    static const Vector2f infinityVec;
    static constexpr float infinity = kInfinity;
    static constexpr float epsilon = kEpsilon;
};

// Defined after the class because the type is incomplete inside it. The constexpr constructor
// makes these constant-initialised, so other static initialisers can use them.
inline const Vector2f Vector2f::zero(0.0f, 0.0f);
inline const Vector2f Vector2f::xAxis(1.0f, 0.0f);
inline const Vector2f Vector2f::yAxis(0.0f, 1.0f);
inline const Vector2f Vector2f::infinityVec(kInfinity, kInfinity);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}

inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(Dot(v, v));
}
// Component-wise product: (1, 2) and (3, 4) give (3, 8).
inline Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
// t is not clamped: from (0, 0) to (10, 20), t = 1.5 gives (15, 30).
inline Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t)
{
    return from + (to - from) * t;
}
// Works per component, so (1, 5) and (3, 2) give (1, 2), which is neither input. If either
// component is NaN the comparison fails and b's is taken.
inline Vector2f Min(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
}
inline Vector2f Max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}

/// Divides by the length without a guard: callers pass non-degenerate vectors.
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}

/// The unit vector of v, or defaultValue when v is not longer than the engine epsilon.
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& defaultValue = Vector2f::zero)
{
    const float length = Magnitude(v);
    if (length > kEpsilon)
        return v / length;
    return defaultValue;
}

// Compares squared distance, which saves the root. With epsilon 0.1, a difference of (0.08, 0.08)
// fails, since 0.0128 is not below 0.01. The test is strict, so epsilon 0 rejects even equal
// vectors.
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = kEpsilon)
{
    return SqrMagnitude(b - a) < epsilon * epsilon;
}
