// Bindings of FenraEngine.Matrix4x4 (scripting-api/math/Matrix4x4.cs). The managed matrix is the engine's
// Matrix4x4f byte for byte (column by column).

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

// Forwards the script's matrix calls to the engine's Matrix4x4f. Arguments come as pointers to
// managed values and results go back by value, which works only while both sides agree on size.
// The asserts stop the build otherwise: 16 floats make 64 bytes, 4 make 16 and 3 make 12.
static_assert(sizeof(Matrix4x4f) == 64 && sizeof(Quaternionf) == 16 && sizeof(Vector3f) == 12, "managed mirrors");

namespace
{
    // Rounding rarely leaves an exact identity, so the test allows a small deviation.
    constexpr float kIdentityTolerance = 0.00001f;

    ScriptingBool Matrix4x4_get_isIdentity(const Matrix4x4f* self)
    {
        return self->IsIdentity(kIdentityTolerance) ? 1 : 0;
    }

    // A singular matrix writes sixteen zeros and answers false.
    ScriptingBool Matrix4x4_INTERNAL_CALL_Invert(const Matrix4x4f* matrix, Matrix4x4f* dest)
    {
        // The input is copied first, so dest may be the very matrix being inverted.
        const Matrix4x4f input = *matrix;
        return InvertMatrix4x4_Full(input, *dest) ? 1 : 0;
    }

    Matrix4x4f Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f* matrix)
    {
        Matrix4x4f result = *matrix;
        // The success flag is dropped here: a script that must detect a singular matrix needs
        // Invert.
        InvertMatrix4x4_Full(result, result);
        return result;
    }

    Matrix4x4f Matrix4x4_INTERNAL_CALL_Transpose(const Matrix4x4f* matrix)
    {
        // Transpose works in place, so it runs on a copy and the script's matrix keeps its values.
        Matrix4x4f result = *matrix;
        result.Transpose();
        return result;
    }

    Matrix4x4f Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
    {
        Matrix4x4f result;
        result.SetTRS(*position, *rotation, *scale);
        return result;
    }

    Matrix4x4f Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
    {
        Matrix4x4f result;
        result.SetOrtho(left, right, bottom, top, zNear, zFar);
        return result;
    }

    Matrix4x4f Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
    {
        Matrix4x4f result;
        result.SetPerspective(fov, aspect, zNear, zFar);
        return result;
    }
} // namespace

void RegisterMatrix4x4Bindings()
{
    // Invert and Inverse are separate entries: one reports success, the other just returns the
    // matrix.
    InternalCalls::Register("FenraEngine.Matrix4x4::get_isIdentity", Matrix4x4_get_isIdentity);
    InternalCalls::Register("FenraEngine.Matrix4x4::INTERNAL_CALL_Invert", Matrix4x4_INTERNAL_CALL_Invert);
    InternalCalls::Register("FenraEngine.Matrix4x4::INTERNAL_CALL_Inverse", Matrix4x4_INTERNAL_CALL_Inverse);
    InternalCalls::Register("FenraEngine.Matrix4x4::INTERNAL_CALL_Transpose", Matrix4x4_INTERNAL_CALL_Transpose);
    InternalCalls::Register("FenraEngine.Matrix4x4::INTERNAL_CALL_TRS", Matrix4x4_INTERNAL_CALL_TRS);
    InternalCalls::Register("FenraEngine.Matrix4x4::Ortho", Matrix4x4_Ortho);
    InternalCalls::Register("FenraEngine.Matrix4x4::Perspective", Matrix4x4_Perspective);
}
