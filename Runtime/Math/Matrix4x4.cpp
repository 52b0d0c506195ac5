/*
 * Builds, combines, applies and inverts column-major 4x4 matrices. The setters and in-place
 * operations return *this so calls can be chained, and several fill the whole matrix before
 * overwriting chosen elements, which makes their order matter. Products and the general inverse go
 * through shared array routines whose code path depends on FENRA_MATH_SSE; the affine inverse is
 * worked out here from cofactors. Both inverses answer a singular input with false and a zeroed
 * result.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/MatrixRoutines.h"

#include <cmath>
#include <cstring>
#include <utility>

Matrix4x4f::Matrix4x4f(const float* data)
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
        // This constructor gives m_Data no initial values, so the bottom row and last column must
        // be written too or they would stay indeterminate.
        Get(3, column) = 0.0f;
    }
    m_Data[12] = 0.0f;
    m_Data[13] = 0.0f;
    m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = Matrix4x4f();
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPosition(const Vector3f& t)
{
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    return SetPosition(t);
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    return SetPosition(t);
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    // Scaling each column by its component gives R * S without a matrix product; column 3 is left
    // alone, so the scale never reaches the translation.
    for (int row = 0; row < 3; ++row)
    {
        Get(row, 0) *= s.x;
        Get(row, 1) *= s.y;
        Get(row, 2) *= s.z;
    }
    return SetPosition(t);
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q)
{
    // The inverse of T * R is the inverse rotation times the inverse translation. Translate
    // multiplies on the right, so the position becomes the rotated -t; SetPosition(-t) would leave
    // it unrotated.
    QuaternionToMatrix(Conjugate(q), *this);
    return Translate(-t);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            Get(row, column) = (*rows[row])[column];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Column 3 becomes this * (t, 1). With a scale of 2 and t = (10, 0, 0), element 12 goes from 0
    // to 20. Row 3 is included so that projections are handled too.
    for (int row = 0; row < 4; ++row)
        Get(row, 3) = Get(row, 0) * t.x + Get(row, 1) * t.y + Get(row, 2) * t.z + Get(row, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= s.x;
        Get(row, 1) *= s.y;
        Get(row, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    float product[16];
    MultiplyMatrices4x4_NEON(m_Data, other.m_Data, product);
    CopyMatrix_NEON(product, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    // Each extent is a divisor, so opposite planes must differ. The view looks down -z, so z =
    // -zNear lands on -1 and z = -zFar on 1.
    const float deltaX = right - left;
    const float deltaY = top - bottom;
    const float deltaZ = zFar - zNear;
    Get(0, 0) = 2.0f / deltaX;
    Get(0, 3) = -(right + left) / deltaX;
    Get(1, 1) = 2.0f / deltaY;
    Get(1, 3) = -(top + bottom) / deltaY;
    Get(2, 2) = -2.0f / deltaZ;
    Get(2, 3) = -(zFar + zNear) / deltaZ;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    const float halfAngle = fovy * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    // Zero rather than identity, because element (3, 3) must be 0 for w to equal -z.
    SetZero();
    // With zNear 1 and zFar 10 this is -9: z = -1 gives (11 - 20) / 9 = -1 with w = 1, and z = -10
    // gives (110 - 20) / 9 = 10 with w = 10, so depth runs from -1 to 1.
    const float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            const float expected = row == column ? 1.0f : 0.0f;
            // The negated test also rejects NaN, whose comparisons are false, and an epsilon of 0
            // rejects even an exact identity.
            if (!(std::fabs(Get(row, column) - expected) < epsilon))
                return false;
        }
    }
    return true;
}

Vector4f Matrix4x4f::MultiplyVector4(const Vector4f& v) const
{
    Vector4f result;
    for (int row = 0; row < 4; ++row)
        result[row] = Get(row, 0) * v.x + Get(row, 1) * v.y + Get(row, 2) * v.z + Get(row, 3) * v.w;
    return result;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    const float w = m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15];
    // Only the size of w is checked, so a point behind the eye, with negative w, is divided as
    // well and returns true.
    if (std::fabs(w) > 1.0e-7f)
    {
        out = MultiplyPoint3(v) / w;
        return true;
    }
    out = Vector3f::zero;
    return false;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f product;
    MultiplyMatrices4x4_NEON(a.GetPtr(), b.GetPtr(), product.GetPtr());
    return product;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(std::fabs(a[i] - b[i]) < epsilon))
            return false;
    }
    return true;
}

bool InvertAffineMatrix4x4(const Matrix4x4f& m, Matrix4x4f& out)
{
    // The determinant's six products are summed by sign, which keeps cancellation visible to the
    // singularity test instead of hiding it in the order of the additions.
    float positive = 0.0f;
    float negative = 0.0f;
    const float products[6] = {
        m.Get(0, 0) * m.Get(1, 1) * m.Get(2, 2),  m.Get(1, 0) * m.Get(2, 1) * m.Get(0, 2),
        m.Get(2, 0) * m.Get(0, 1) * m.Get(1, 2),  -m.Get(2, 0) * m.Get(1, 1) * m.Get(0, 2),
        -m.Get(1, 0) * m.Get(0, 1) * m.Get(2, 2), -m.Get(0, 0) * m.Get(2, 1) * m.Get(1, 2),
    };
    for (float product : products)
    {
        if (product >= 0.0f)
            positive += product;
        else
            negative += product;
    }
    const float determinant = negative + positive;
    // Squaring drops the sign; the limit is about 3.2e-13 on the determinant's size, whatever the
    // matrix's scale. A uniform scale of 1e-4 gives 1e-12 and passes, while 5e-5 gives 1.25e-13
    // and counts as singular.
    if (determinant * determinant < 1e-25f)
    {
        out.SetZero();
        return false;
    }

    const float inverse = 1.0f / determinant;
    Matrix4x4f result;
    result.Get(0, 0) = (m.Get(1, 1) * m.Get(2, 2) - m.Get(2, 1) * m.Get(1, 2)) * inverse;
    result.Get(0, 1) = -(m.Get(0, 1) * m.Get(2, 2) - m.Get(2, 1) * m.Get(0, 2)) * inverse;
    result.Get(0, 2) = (m.Get(0, 1) * m.Get(1, 2) - m.Get(1, 1) * m.Get(0, 2)) * inverse;
    result.Get(1, 0) = -(m.Get(1, 0) * m.Get(2, 2) - m.Get(2, 0) * m.Get(1, 2)) * inverse;
    result.Get(1, 1) = (m.Get(0, 0) * m.Get(2, 2) - m.Get(2, 0) * m.Get(0, 2)) * inverse;
    result.Get(1, 2) = -(m.Get(0, 0) * m.Get(1, 2) - m.Get(1, 0) * m.Get(0, 2)) * inverse;
    result.Get(2, 0) = (m.Get(1, 0) * m.Get(2, 1) - m.Get(2, 0) * m.Get(1, 1)) * inverse;
    result.Get(2, 1) = -(m.Get(0, 0) * m.Get(2, 1) - m.Get(2, 0) * m.Get(0, 1)) * inverse;
    result.Get(2, 2) = (m.Get(0, 0) * m.Get(1, 1) - m.Get(1, 0) * m.Get(0, 1)) * inverse;

    for (int row = 0; row < 3; ++row)
    {
        // The translation is minus the inverse 3x3 times m's translation, so the 3x3 part must be
        // finished first: scale 2 with position 10 gives 0.5 and -5.
        result.Get(row, 3) =
            -(result.Get(row, 0) * m.Get(0, 3) + result.Get(row, 1) * m.Get(1, 3) + result.Get(row, 2) * m.Get(2, 3));
    }
    // The bottom row of m is never read, so a projection must go through InvertMatrix4x4_Full
    // instead.
    result.Get(3, 0) = 0.0f;
    result.Get(3, 1) = 0.0f;
    result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    out = result;
    return true;
}

bool InvertMatrix4x4_Full(const float* m, float* out)
{
#if FENRA_MATH_SSE
    return InvertMatrix4x4_FullSSE(m, out);
#else
    return InvertMatrix4x4_FullScalar(m, out);
#endif
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    // Each result is complete before out[i] is stored, which is why in-place use works; if out
    // began partway into in, later reads would see overwritten points. There is no divide by w.
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyPoint3(in[i]);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}
