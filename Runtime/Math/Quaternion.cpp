/*
 * Implements quaternion interpolation and the conversions between quaternions, axis and angle,
 * Euler angles and matrices. Several operations go through a 3x3 matrix: rotating a vector and
 * reading Euler angles expand the quaternion first, while the from-to and look rotations build a
 * matrix and convert it back. The matrix formulas assume unit quaternions, and most functions do
 * not check for that.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cmath>

Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // q and -q are the same rotation. A negative dot product means that -q2 lies nearer to q1, so
    // blending towards it takes the shorter arc.
    const Quaternionf target = Dot(q1, q2) < 0.0f ? -q2 : q2;
    return Normalize(q1 + (target - q1) * t);
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float cosine = Dot(q1, q2);
    Quaternionf target = q2;
    if (cosine < 0.0f)
    {
        cosine = -cosine;
        target = -q2;
    }
    // Close rotations (and a non-finite cosine) take the linear path: sin(theta) is too small to divide by.
    if (!(cosine < 0.95f))
        return Lerp(q1, target, t);

    // The cosine is now in [0, 0.95), so the angle is above about 0.317 and its sine above 0.31,
    // which makes the division below well behaved.
    const float angle = std::acos(cosine);
    return (q1 * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) / std::sin(angle);
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    // The half angle is used because a quaternion acts on a vector from both sides. A quarter turn
    // about y gives about (0, 0.707, 0, 0.707).
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float angle)
{
    const float length = Magnitude(axis);
    // Written as a negated comparison so that a NaN length also returns the identity.
    if (!(length > 0.000001f))
        return Quaternionf::identity;
    // Dividing the sine by the length normalizes the axis in the same step.
    const float s = std::sin(angle * 0.5f) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle)
{
    *angle = 2.0f * std::acos(q.w);
    if (std::fabs(*angle) < 0.000001f)
    {
        *axis = Vector3f::xAxis;
        return;
    }
    *axis = Vector3f(q.x, q.y, q.z) * (1.0f / std::sqrt(1.0f - q.w * q.w));
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const Quaternionf qx(std::sin(euler.x * 0.5f), 0.0f, 0.0f, std::cos(euler.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(euler.y * 0.5f), 0.0f, std::cos(euler.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(euler.z * 0.5f), std::cos(euler.z * 0.5f));
    // The rightmost factor acts first, so this order gives the turn about z, then x, then y.
    return qy * qx * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

namespace
{
    // Fills only the upper-left 3x3, so one body serves both matrix types. For a quarter turn
    // about z, with z and w about 0.707, element (1, 0) becomes 1 and (0, 1) becomes -1.
    template <class Matrix> void WriteRotation(const Quaternionf& q, Matrix& m)
    {
        const float xx = q.x * q.x;
        const float yy = q.y * q.y;
        const float zz = q.z * q.z;
        const float xy = q.x * q.y;
        const float xz = q.x * q.z;
        const float yz = q.y * q.z;
        const float xw = q.x * q.w;
        const float yw = q.y * q.w;
        const float zw = q.z * q.w;
        m.Get(0, 0) = 1.0f - 2.0f * (yy + zz);
        m.Get(0, 1) = 2.0f * (xy - zw);
        m.Get(0, 2) = 2.0f * (xz + yw);
        m.Get(1, 0) = 2.0f * (xy + zw);
        m.Get(1, 1) = 1.0f - 2.0f * (xx + zz);
        m.Get(1, 2) = 2.0f * (yz - xw);
        m.Get(2, 0) = 2.0f * (xz - yw);
        m.Get(2, 1) = 2.0f * (yz + xw);
        m.Get(2, 2) = 1.0f - 2.0f * (xx + yy);
    }
} // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    WriteRotation(q, m);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    // The identity must come first, since WriteRotation leaves the fourth row and column alone.
    m.SetIdentity();
    WriteRotation(q, m);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation the trace is 4w² - 1, so s is 2|w| and at least 1 in this branch. The
        // identity has trace 3, giving s = 2 and w = 1.
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * f;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * f;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * f;
    }
    else
    {
        // Start from the largest diagonal element, which keeps the square root away from zero.
        static const int s_Next[3] = {1, 2, 0};
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j and k stay in cyclic order, which keeps the sign of w right in the difference
        // below.
        const int j = s_Next[i];
        const int k = s_Next[j];
        // The radicand equals 4 q[i]². A half turn about x has the diagonal (1, -1, -1), so i is
        // 0, s is 2 and q.x is 1.
        const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        const float f = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * f;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * f;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * f;
    }
    // Takes out the length error left by rounding or by a matrix that is not quite orthonormal.
    return Normalize(q);
}

Quaternionf Matrix4x4ToQuaternion(const Matrix4x4f& m)
{
    return MatrixToQuaternion(Matrix3x3f(m));
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    // Tested before the divisions below, which need non-zero lengths.
    if (fromLength < kEpsilon || toLength < kEpsilon)
        return Quaternionf::identity;
    Matrix3x3f m;
    FromToRotationMatrix(from / fromLength, to / toLength, m);
    return MatrixToQuaternion(m);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    // The matrix is built in a local, so out is written only after success.
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    *out = MatrixToQuaternion(m);
    return true;
}
