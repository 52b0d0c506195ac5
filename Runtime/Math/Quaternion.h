#pragma once
// Rotations as quaternions (x, y, z, w), w the scalar part.
//
// q1 * q2 is the Hamilton product and rotates by q2 first. Euler angles are radians and stand for
// Ry(y) * Rx(x) * Rz(z): a vector is turned about z first, then about x, then about y, all about the fixed axes.

#include "Runtime/Math/Vector3.h"

#include <cmath>

class Matrix3x3f;
class Matrix4x4f;

class Quaternionf
{
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf& operator+=(const Quaternionf& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    Quaternionf& operator-=(const Quaternionf& q)
    {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    Quaternionf& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Quaternionf& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    /// this = this * q (q applied first).
    Quaternionf& operator*=(const Quaternionf& q);

    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static const char* GetTypeString() { return "Quaternionf"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Every "Quaternionf" node carries the compact-value flag on itself.
        transfer.AddMetaFlag(0x2000);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    static const Quaternionf identity;
};

inline const Quaternionf Quaternionf::identity(0.0f, 0.0f, 0.0f, 1.0f);

inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    *this = *this * q;
    return *this;
}

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator*(float s, const Quaternionf& q)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator/(const Quaternionf& q, float s)
{
    return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
/// The inverse of a unit quaternion.
inline Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q);
}

/// Divides by the length without a guard: callers pass non-degenerate quaternions.
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}

/// Divides by the length; a length below the engine epsilon gives the identity.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < kEpsilon)
        return Quaternionf::identity;
    return q / length;
}

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = kEpsilon)
{
    return SqrMagnitude(a - b) < epsilon * epsilon;
}

/// Normalized linear interpolation along the shorter arc.
Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t);
/// Spherical interpolation along the shorter arc; nearly equal rotations fall back to Lerp. t is not clamped.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);

/// Turns v by the unit quaternion q (the same as multiplying by QuaternionToMatrix (q)).
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

/// The rotation by angle radians about a unit axis.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);
/// The rotation by angle radians about an axis of any length; the identity when the axis is not longer than 1e-6.
Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float angle);
/// Angle (radians, 0 to 2 pi) and unit axis of a unit quaternion; an angle below 1e-6 gives the axis (1, 0, 0).
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle);

Quaternionf EulerToQuaternion(const Vector3f& euler);
/// Euler angles in radians, each in [0, 2*pi); at the poles z is 0 and y holds the combined turn.
Vector3f QuaternionToEuler(const Quaternionf& q);

/// The rotation matrix of a unit quaternion; the 4x4 form has no translation.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);

/// The quaternion of a 3x3 rotation matrix, normalized.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
/// MatrixToQuaternion of the upper-left 3x3.
Quaternionf Matrix4x4ToQuaternion(const Matrix4x4f& m);

/// The shortest rotation that turns from onto to; the identity when either is shorter than the epsilon.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);

/// The rotation that looks along forward with up as near as possible to up. False (out untouched) when the
/// vectors are degenerate or parallel.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out);
