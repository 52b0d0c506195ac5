#pragma once

#include "Runtime/Math/FloatMath.h"

#include <cmath>

class Vector3f
{
public:
    float x;
    float y;
    float z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    explicit Vector3f(const float* values) : x(values[0]), y(values[1]), z(values[2]) {}

    void Set(float inX, float inY, float inZ)
    {
        x = inX;
        y = inY;
        z = inZ;
    }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static const char* GetTypeString() { return "Vector3f"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Marks this value's own node as a small compact value (every "Vector3f" node carries 0x2000).
        transfer.AddMetaFlag(0x2000);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
    static constexpr float infinity = kInfinity;
    static constexpr float epsilon = kEpsilon;
};

inline const Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
inline const Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
inline const Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
inline const Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
inline const Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);
inline const Vector3f Vector3f::infinityVec(kInfinity, kInfinity, kInfinity);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
/// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t)
{
    return from + (to - from) * t;
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

/// Divides by the length without a guard: callers pass non-degenerate vectors.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}

/// out = v divided by its length, unguarded: a zero vector gives non-finite components.
inline void NormalizeVector3f(Vector3f& out, const Vector3f& v)
{
    out = v / Magnitude(v);
}

/// The unit vector of v, or defaultValue when v is not longer than the engine epsilon.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& defaultValue = Vector3f::zero)
{
    const float length = Magnitude(v);
    if (length > kEpsilon)
        return v / length;
    return defaultValue;
}

/// v times 1 / sqrt(its squared length); the zero vector stays zero.
inline Vector3f NormalizeFast(const Vector3f& v)
{
    const float sqrLength = SqrMagnitude(v);
    if (sqrLength == 0.0f)
        return Vector3f::zero;
    return v * (1.0f / std::sqrt(sqrLength));
}

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = kEpsilon)
{
    return SqrMagnitude(b - a) < epsilon * epsilon;
}

inline bool IsFinite(const Vector3f& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

/// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);

/// Makes a unit length ((1, 0, 0) when it is not longer than the epsilon) and b a unit vector perpendicular to it.
void OrthoNormalize(Vector3f* a, Vector3f* b);
/// OrthoNormalize for a and b, then c perpendicular to both (a x b when what is left of c is degenerate).
void OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c);

/// Moves current towards target by at most step (a distance), never past it.
Vector3f MoveTowardsVector3(const Vector3f& current, const Vector3f& target, float step);

/// Spherical interpolation of direction and linear interpolation of length; t is not clamped.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);

/// Turns current towards target by at most maxRadians and changes its length by at most maxMagnitude.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude);
