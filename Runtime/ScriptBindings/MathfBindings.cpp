// Bindings of FenraEngine.Mathf (scripting-api/math/Mathf.cs).

#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

#include <cstdint>

namespace
{
    // Scripts pass ints: the functions work on their bit patterns, so a negative value counts as a large one.
    int32_t Mathf_NextPowerOfTwo(int32_t value)
    {
        return static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(value)));
    }

    int32_t Mathf_ClosestPowerOfTwo(int32_t value)
    {
        return static_cast<int32_t>(ClosestPowerOfTwo(static_cast<uint32_t>(value)));
    }

    ScriptingBool Mathf_IsPowerOfTwo(int32_t value)
    {
        return IsPowerOfTwo(static_cast<uint32_t>(value)) ? 1 : 0;
    }

    float Mathf_PerlinNoise(float x, float y)
    {
        return PerlinNoiseNormalized(x, y);
    }
} // namespace

void RegisterMathfBindings()
{
    InternalCalls::Register("FenraEngine.Mathf::NextPowerOfTwo", Mathf_NextPowerOfTwo);
    InternalCalls::Register("FenraEngine.Mathf::ClosestPowerOfTwo", Mathf_ClosestPowerOfTwo);
    InternalCalls::Register("FenraEngine.Mathf::IsPowerOfTwo", Mathf_IsPowerOfTwo);
    InternalCalls::Register("FenraEngine.Mathf::PerlinNoise", Mathf_PerlinNoise);
}
