/*
 * Builds, multiplies and inverts 3x3 matrices, reads Euler angles out of a rotation, and makes
 * rotations from directions. The setters work in place and return the matrix, so calls can be
 * chained. Inversion is handed to the 4x4 code. A false result means different things in the free
 * functions: MatrixToEuler has still written usable angles, while LookRotationToMatrix has left
 * the output untouched.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    }
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = Matrix3x3f();
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* columns[3] = {&x, &y, &z};
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = (*columns[column])[row];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetBasis(x, y, z);
    return Transpose();
}

// Sums cos * identity, (1 - cos) * axis * axis^T and sin * the cross-product matrix of the axis.
// The axis is not normalized here, and another length gives no rotation. For the z axis and a
// quarter turn, c = 0 and s = t = 1, so (0, 1) is -1 and (1, 0) is 1: x turns onto y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = c + t * y * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int row = 0; row < 3; ++row)
    {
        Get(row, 0) *= s.x;
        Get(row, 1) *= s.y;
        Get(row, 2) *= s.z;
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The added row and column are those of the identity, so the upper-left block of the 4x4
    // inverse is the 3x3 inverse. The block is copied back on failure too, which is how the zeros
    // get here.
    Matrix4x4f embedded(*this);
    const bool success = InvertMatrix4x4_Full(embedded, embedded);
    *this = Matrix3x3f(embedded);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool success = Invert();
    Transpose();
    return success;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f product;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            product.Get(row, column) =
                a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
        }
    }
    return product;
}

namespace
{
    // Brings an angle into [0, 2*pi) for angles that came out of asin or atan2 (one turn at most).
    float MakePositive(float angle)
    {
        // The margin of 0.0001 at both ends keeps rounding noise around 0 from turning into almost
        // a full turn, so a result may be slightly negative. -0.5 becomes 5.7832.
        if (angle < -0.0001f)
            return angle + kTwoPI;
        if (angle > 6.2830853f)
            return angle - kTwoPI;
        return angle;
    }

    Vector3f MakePositive(const Vector3f& euler)
    {
        return Vector3f(MakePositive(euler.x), MakePositive(euler.y), MakePositive(euler.z));
    }
} // namespace

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    // This element is -sin(x). The limit 0.999 is reached about 2.6 degrees from a pole, where
    // cos(x), the common factor in both atan2 calls below, gets too small to rely on.
    const float m12 = m.Get(1, 2);
    if (m12 < 0.999f && m12 > -0.999f)
    {
        euler.x = std::asin(-m12);
        euler.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        euler.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        euler = MakePositive(euler);
        return true;
    }
    // At the poles z and y turn about the same axis: z is set to 0 and y carries the combined turn.
    if (m12 <= -0.999f)
    {
        euler.x = kHalfPI;
        // With sin(x) = 1 these elements are sin(y - z) and cos(y - z): y = 0.2 and z = 0.3 give
        // -0.1, which MakePositive turns into 6.1832.
        euler.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
    }
    else
    {
        euler.x = -kHalfPI;
        // With sin(x) = -1 the angles add instead: 0.2 and 0.3 give 0.5.
        euler.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
    }
    euler.z = 0.0f;
    euler = MakePositive(euler);
    return false;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* m)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < kEpsilon)
        return false;
    const Vector3f z = forward / forwardLength;

    // up needs neither unit length nor a right angle to forward. The product vanishes when up is
    // zero or parallel to forward, and then no right axis exists.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < kEpsilon)
        return false;
    x /= xLength;

    const Vector3f y = Cross(z, x);
    // Negated so that NaN from the inputs is rejected as well.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f))
        return false;

    m->SetBasis(x, y, z);
    return true;
}

void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& m)
{
    const float e = Dot(from, to);
    // For nearly equal vectors the cross product is too short to give an axis. The identity is
    // then off by at most about 0.0014 radians.
    if (e > 0.999999f)
    {
        m.SetIdentity();
        return;
    }

    if (e < -0.999999f)
    {
        // Nearly opposite: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // The first choice vanishes when from lies along x; the second then has a length near 1.
        if (Dot(left, left) < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        const Vector3f up = Cross(left, from);
        for (int row = 0; row < 3; ++row)
        {
            // from, up and left are orthonormal. The sum flips from and left and keeps up;
            // flipping two axes keeps the determinant at 1, where flipping one would mirror.
            for (int column = 0; column < 3; ++column)
                m.Get(row, column) = -from[row] * from[column] + up[row] * up[column] - left[row] * left[column];
        }
        return;
    }

    const Vector3f v = Cross(from, to);
    // For unit vectors Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e). From x to y, e = 0, v =
    // (0, 0, 1) and h = 1, which gives the quarter turn about z.
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;
    m.Get(0, 0) = e + hvx * v.x;
    m.Get(0, 1) = hvxy - v.z;
    m.Get(0, 2) = hvxz + v.y;
    m.Get(1, 0) = hvxy + v.z;
    m.Get(1, 1) = e + h * v.y * v.y;
    m.Get(1, 2) = hvyz - v.x;
    m.Get(2, 0) = hvxz - v.y;
    m.Get(2, 1) = hvyz + v.x;
    m.Get(2, 2) = e + hvz * v.z;
}
