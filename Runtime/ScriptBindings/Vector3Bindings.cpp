// Bindings of FenraEngine.Vector3 (scripting-api/math/Vector3.cs). The managed vector is the engine's Vector3f
// byte for byte.

#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

// Vectors cross the boundary as raw memory, so added padding or a fourth component must stop the
// build. Three 4-byte floats make 12 bytes; the order of the fields is not checked by this.
static_assert(sizeof(Vector3f) == 12, "managed mirror");

namespace
{
    // Limits t to 0 to 1: -0.2 gives 0 and 1.5 gives 1. NaN fails both comparisons and comes back
    // unchanged.
    float Clamp01(float t)
    {
        return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }

    Vector3f Vector3_INTERNAL_CALL_Slerp(const Vector3f* from, const Vector3f* to, float t)
    {
        // Clamping first keeps the result between the two ends, with no run past either of them.
        return SlerpVector3(*from, *to, Clamp01(t));
    }

    Vector3f Vector3_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                                                 float maxMagnitudeDelta)
    {
        // Both limits are passed on unclamped, unlike t in Slerp.
        return RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
    }

    void Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b)
    {
        // The vectors are changed in place through the pointers, so the caller's originals are
        // overwritten.
        OrthoNormalize(a, b);
    }

    void Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
    {
        OrthoNormalize3(a, b, c);
    }
} // namespace

void RegisterVector3Bindings()
{
    InternalCalls::Register("FenraEngine.Vector3::INTERNAL_CALL_Slerp", Vector3_INTERNAL_CALL_Slerp);
    InternalCalls::Register("FenraEngine.Vector3::INTERNAL_CALL_RotateTowards", Vector3_INTERNAL_CALL_RotateTowards);
    // The 2 and 3 in the names keep the two forms apart by the number of vectors they take.
    InternalCalls::Register("FenraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
                            Vector3_INTERNAL_CALL_Internal_OrthoNormalize2);
    InternalCalls::Register("FenraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3",
                            Vector3_INTERNAL_CALL_Internal_OrthoNormalize3);
}
