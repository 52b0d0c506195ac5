// Bindings of FenraEngine.Quaternion (scripting-api/math/Quaternion.cs). The managed quaternion and vector are the
// engine's Quaternionf and Vector3f byte for byte. Angles are radians unless a member says otherwise.

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Utilities/Log.h"

// Four floats make 16 bytes and three make 12. The calls below read managed memory directly
// through engine pointers, so a padded or widened engine type must stop the build. The check
// covers size only, not the order of the fields.
static_assert(sizeof(Quaternionf) == 16 && sizeof(Vector3f) == 12, "managed mirrors");

namespace
{
    // Scripts and tools match the entry by this location.
    const char* const kMathSourcePath = "Runtime/ExportGenerated/iPhonePlayer-armv7/Math";
    // A fixed part of the logged location, unrelated to where the code below stands, so it must
    // not follow edits to this file.
    constexpr int32_t kMathSourceLine = 38;

    // Limits t to 0..1: -0.5 gives 0, 1.5 gives 1 and 0.25 is kept. A NaN fails both comparisons
    // and is returned as it is.
    float Clamp01(float t)
    {
        return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }

    // The conjugate: the three sign bits flipped, no division by the squared length.
    Quaternionf Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* rotation)
    {
        return Conjugate(*rotation);
    }

    Quaternionf Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler)
    {
        return EulerToQuaternion(*euler);
    }

    Vector3f Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation)
    {
        // Scripts can fill in a quaternion of any length, while the conversion works on a rotation
        // of unit length. Normalising first makes (0, 0, 0, 2) read as (0, 0, 0, 1).
        return QuaternionToEuler(NormalizeSafe(*rotation));
    }

    void Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* rotation, Vector3f* axis, float* angle)
    {
        // Normalised for the same reason as in the Euler conversion; the two results are written
        // through the caller's pointers.
        QuaternionToAxisAngle(NormalizeSafe(*rotation), axis, angle);
    }

    // Takes radians with the axis first, whereas AngleAxis below takes degrees with the angle
    // first.
    Quaternionf Quaternion_INTERNAL_CALL_AxisAngle(const Vector3f* axis, float angle)
    {
        return AxisAngleToQuaternionSafe(*axis, angle);
    }

    // Degrees, converted in this order in single precision.
    Quaternionf Quaternion_INTERNAL_CALL_AngleAxis(float degrees, const Vector3f* axis)
    {
        // For 90 degrees: 90 / 360 = 0.25, times 2 = 0.5, times pi = about 1.5708. Regrouping the
        // factors could change the last bits of the result.
        const float radians = degrees / 360.0f * 2.0f * kPI;
        return AxisAngleToQuaternionSafe(*axis, radians);
    }

    Quaternionf Quaternion_INTERNAL_CALL_Slerp(const Quaternionf* from, const Quaternionf* to, float t)
    {
        // With t = 1.5 the clamp gives 1, so the result does not go past the end rotation;
        // UnclampedSlerp passes 1.5 on.
        return Slerp(*from, *to, Clamp01(t));
    }

    Quaternionf Quaternion_INTERNAL_CALL_UnclampedSlerp(const Quaternionf* from, const Quaternionf* to, float t)
    {
        return Slerp(*from, *to, t);
    }

    Quaternionf Quaternion_INTERNAL_CALL_Lerp(const Quaternionf* from, const Quaternionf* to, float t)
    {
        return Lerp(*from, *to, Clamp01(t));
    }

    Quaternionf Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to)
    {
        return FromToRotation(*from, *to);
    }

    // Without a usable up the rotation still looks along forward (turned from the z axis); without a forward
    // there is nothing to look along.
    Quaternionf Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up)
    {
        Quaternionf result = Quaternionf::identity;
        // The result is used only on success; both ways out below build their own value.
        if (LookRotationToQuaternion(*forward, *up, &result))
            return result;
        // The length is both the test and the divisor, so the division below is reached only with
        // a length above kEpsilon.
        const float length = Magnitude(*forward);
        if (length > kEpsilon)
        {
            Matrix3x3f m;
            // For a forward of (0, 3, 0) the length is 3 and the direction (0, 1, 0), so the
            // matrix turns the z axis onto the y axis. The up vector plays no part, which leaves
            // the roll to FromToRotationMatrix.
            FromToRotationMatrix(Vector3f::zAxis, *forward / length, m);
            return MatrixToQuaternion(m);
        }
        // Logged as an ordinary message, not raised as an exception, so the script carries on with
        // the identity rotation.
        LogEntryToConsole("Look rotation viewing vector is zero", 0, kMathSourcePath, kMathSourceLine, LogMode::Log);
        return Quaternionf::identity;
    }
} // namespace

void RegisterQuaternionBindings()
{
    // The strings carry the INTERNAL_CALL_ prefix as part of the managed method name.
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_Inverse", Quaternion_INTERNAL_CALL_Inverse);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                            Quaternion_INTERNAL_CALL_Internal_FromEulerRad);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
                            Quaternion_INTERNAL_CALL_Internal_ToEulerRad);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad",
                            Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_AxisAngle", Quaternion_INTERNAL_CALL_AxisAngle);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_AngleAxis", Quaternion_INTERNAL_CALL_AngleAxis);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_Slerp", Quaternion_INTERNAL_CALL_Slerp);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp",
                            Quaternion_INTERNAL_CALL_UnclampedSlerp);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_Lerp", Quaternion_INTERNAL_CALL_Lerp);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_FromToRotation",
                            Quaternion_INTERNAL_CALL_FromToRotation);
    InternalCalls::Register("FenraEngine.Quaternion::INTERNAL_CALL_LookRotation",
                            Quaternion_INTERNAL_CALL_LookRotation);
}
