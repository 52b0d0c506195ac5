// Bindings of FenraEngine.Random (scripting-api/math/Random.cs). Scripts draw from one generator of their own,
// seeded from the calendar time when the engine's static data is set up, so runs started in different seconds
// differ and nothing else in the engine shifts the scripts' sequence; a seeded run (the player's --seed) sets it
// before the first scene wakes. Main thread only: the state is not locked.

#include "Runtime/Math/Random.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptingRandom.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

#include <ctime>

namespace
{
    Rand s_ScriptingRandom(static_cast<uint32_t>(std::time(nullptr)));

    int32_t Random_get_seed()
    {
        return static_cast<int32_t>(s_ScriptingRandom.GetSeed());
    }

    void Random_set_seed(int32_t seed)
    {
        s_ScriptingRandom.SetSeed(static_cast<uint32_t>(seed));
    }

    float Random_Range(float min, float max)
    {
        return RangedRandom(s_ScriptingRandom, min, max);
    }

    int32_t Random_RandomRangeInt(int32_t min, int32_t max)
    {
        return RangedRandomInt(s_ScriptingRandom, min, max);
    }

    float Random_get_value()
    {
        return s_ScriptingRandom.GetFloat();
    }

    Vector3f Random_get_insideUnitSphere()
    {
        return RandomPointInsideUnitSphere(s_ScriptingRandom);
    }

    Vector3f Random_get_onUnitSphere()
    {
        return RandomUnitVector(s_ScriptingRandom);
    }

    void Random_GetRandomUnitCircle(Vector2f* output)
    {
        // The draws happen whether or not there is a place to write to, so the sequence stays the same.
        const Vector2f point = RandomPointInsideUnitCircle(s_ScriptingRandom);
        if (output != nullptr)
            *output = point;
    }

    Quaternionf Random_get_rotation()
    {
        return RandomRotation(s_ScriptingRandom);
    }
} // namespace

void SeedScriptingRandom(int32_t seed)
{
    Random_set_seed(seed);
}

void RegisterRandomBindings()
{
    InternalCalls::Register("FenraEngine.Random::get_seed", Random_get_seed);
    InternalCalls::Register("FenraEngine.Random::set_seed", Random_set_seed);
    InternalCalls::Register("FenraEngine.Random::Range", Random_Range);
    InternalCalls::Register("FenraEngine.Random::RandomRangeInt", Random_RandomRangeInt);
    InternalCalls::Register("FenraEngine.Random::get_value", Random_get_value);
    InternalCalls::Register("FenraEngine.Random::get_insideUnitSphere", Random_get_insideUnitSphere);
    InternalCalls::Register("FenraEngine.Random::get_onUnitSphere", Random_get_onUnitSphere);
    InternalCalls::Register("FenraEngine.Random::GetRandomUnitCircle", Random_GetRandomUnitCircle);
    InternalCalls::Register("FenraEngine.Random::get_rotation", Random_get_rotation);
}
