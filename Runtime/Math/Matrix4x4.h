#pragma once
// 4x4 matrices, column-major: element (row r, column c) is at index r + 4 * c and the translation is elements
// 12, 13 and 14. Vectors are columns, so a * b applies b first.
//
// Serialized row by row as "e00", "e01", ... "e33" (eRC is row R, column C), while memory stays column-major.

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Matrix4x4f
{
public:
    float m_Data[16];

    /// The identity.
    constexpr Matrix4x4f()
        : m_Data{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}
    {
    }
    /// Sixteen values in memory (column-major) order.
    explicit Matrix4x4f(const float* data);
    /// m in the upper left, the identity elsewhere.
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    /// Replaces the translation (elements 12, 13, 14) and nothing else.
    Matrix4x4f& SetPosition(const Vector3f& t);

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    /// The identity with translation t.
    Matrix4x4f& SetTranslate(const Vector3f& t);
    /// The diagonal (s.x, s.y, s.z, 1).
    Matrix4x4f& SetScale(const Vector3f& s);
    /// Translation times rotation (T * R).
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    /// T * R * S.
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    /// (T * R) inverse, for a unit quaternion.
    Matrix4x4f& SetTRInverse(const Vector3f& t, const Quaternionf& q);
    /// Rows 0 to 2 of the upper left are x, y and z; the rest is the identity.
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);

    /// this = this * translation(t).
    Matrix4x4f& Translate(const Vector3f& t);
    /// this = this * scale(s).
    Matrix4x4f& Scale(const Vector3f& s);
    /// this = this * other.
    Matrix4x4f& operator*=(const Matrix4x4f& other);
    /// Transposes in place.
    Matrix4x4f& Transpose();

    /// Orthographic projection onto -1..1 on every axis.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    /// Perspective projection; the vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    /// Perspective projection from the cotangent of the half angle, with a square aspect.
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);

    /// True when every diagonal element is within epsilon of 1 and every other within epsilon of 0.
    bool IsIdentity(float epsilon = kEpsilon) const;

    /// The first three rows times (v, 1).
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    /// The upper-left 3x3 times v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const;
    /// (x, y, z) / w of this * (v, 1); false, with out the zero point, when |w| is not above 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;

    static const char* GetTypeString() { return "Matrix4x4f"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Data[0], "e00");
        transfer.Transfer(m_Data[4], "e01");
        transfer.Transfer(m_Data[8], "e02");
        transfer.Transfer(m_Data[12], "e03");
        transfer.Transfer(m_Data[1], "e10");
        transfer.Transfer(m_Data[5], "e11");
        transfer.Transfer(m_Data[9], "e12");
        transfer.Transfer(m_Data[13], "e13");
        transfer.Transfer(m_Data[2], "e20");
        transfer.Transfer(m_Data[6], "e21");
        transfer.Transfer(m_Data[10], "e22");
        transfer.Transfer(m_Data[14], "e23");
        transfer.Transfer(m_Data[3], "e30");
        transfer.Transfer(m_Data[7], "e31");
        transfer.Transfer(m_Data[11], "e32");
        transfer.Transfer(m_Data[15], "e33");
    }

    static const Matrix4x4f identity;
};

inline const Matrix4x4f Matrix4x4f::identity;

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

/// True when all 16 elements differ by less than epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = kEpsilon);

/// Inverse of an affine matrix (bottom row 0, 0, 0, 1). False, with out all zeros, when the 3x3 part is
/// singular. m and out may be the same matrix.
bool InvertAffineMatrix4x4(const Matrix4x4f& m, Matrix4x4f& out);

/// General inverse by elimination with partial pivoting. False, with out all zeros, when a pivot is exactly 0.
/// m and out may be the same matrix.
bool InvertMatrix4x4_Full(const float* m, float* out);
inline bool InvertMatrix4x4_Full(const Matrix4x4f& m, Matrix4x4f& out)
{
    return InvertMatrix4x4_Full(m.GetPtr(), out.GetPtr());
}

/// out[i] = the first three rows of m times (in[i], 1). in and out may be the same array.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
/// out[i] = the upper-left 3x3 of m times in[i]. in and out may be the same array.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
