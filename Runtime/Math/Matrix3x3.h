#pragma once
// 3x3 matrices, column-major: element (row r, column c) is at index r + 3 * c.

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    /// The identity.
    constexpr Matrix3x3f() : m_Data{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    /// Nine values in row order.
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    /// The upper-left 3x3 of m.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int column) const { return Vector3f(m_Data + column * 3); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    /// The diagonal matrix of s.
    Matrix3x3f& SetScale(const Vector3f& s);
    /// Columns x, y and z.
    Matrix3x3f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    /// Rows x, y and z.
    Matrix3x3f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    /// The rotation by angle radians about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);

    /// this = this * diag(s): columns 0, 1, 2 multiplied by s.x, s.y, s.z.
    Matrix3x3f& Scale(const Vector3f& s);
    Matrix3x3f& Transpose();
    /// this = this * other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);

    /// Inverts in place; false, with all elements 0, for a singular matrix.
    bool Invert();
    /// Invert, then transpose; false, with all elements 0, for a singular matrix.
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }

    static const Matrix3x3f identity;
};

inline const Matrix3x3f Matrix3x3f::identity;

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

/// Euler angles in radians (see Quaternion.h for the convention) of a rotation matrix, each in [0, 2*pi).
/// False at the poles, where z is 0 and y holds the combined turn.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);

/// The rotation with columns right = up x forward, up' = forward x right and forward, all normalized.
/// False when forward or the cross product is degenerate.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* m);

/// The rotation that turns the unit vector from onto the unit vector to.
void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& m);
