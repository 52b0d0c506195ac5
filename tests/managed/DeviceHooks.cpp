// Native ends of the test assembly's FenraEngineTests.DeviceHooks. The random references are written from the
// generator's formulas, step by step in their draw order, on a generator of their own; the scripts' generator is
// never touched here.

#include "tests/managed/DeviceHooks.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
    // [SECTION] Random references

    uint32_t DeviceHooks_RandDraw(int32_t seed, int32_t index)
    {
        Rand reference(static_cast<uint32_t>(seed));
        uint32_t draw = 0;
        for (int32_t i = 0; i <= index; ++i)
            draw = reference.Get();
        return draw;
    }

    float Unit(Rand& r)
    {
        return static_cast<float>(r.Get() & 0x7FFFFFu) * 1.19209304e-07f;
    }

    float Between(Rand& r, float min, float max)
    {
        const float u = Unit(r);
        return min * u + max * (1.0f - u);
    }

    std::vector<float> OnSphere(Rand& r)
    {
        const float z = Between(r, -1.0f, 1.0f);
        const float a = Between(r, 0.0f, 6.28318548f);
        const float radius = std::sqrt(1.0f - z * z);
        return {radius * std::cos(a), radius * std::sin(a), z};
    }

    std::vector<float> Shape(Rand& r, const std::string& shape)
    {
        if (shape == "value")
            return {Unit(r)};
        if (shape == "onUnitSphere")
            return OnSphere(r);
        if (shape == "insideUnitSphere")
        {
            std::vector<float> point = OnSphere(r);
            const float scale = std::pow(Unit(r), 0.333333343f);
            for (float& c : point)
                c *= scale;
            return point;
        }
        if (shape == "insideUnitCircle")
        {
            const float a = Between(r, 0.0f, 6.28318548f);
            const float radius = std::pow(Between(r, 0.0f, 1.0f), 0.5f);
            return {std::cos(a) * radius, std::sin(a) * radius};
        }
        if (shape == "rotation")
        {
            float q[4];
            for (float& c : q)
                c = Between(r, -1.0f, 1.0f);
            const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            const float sign = q[3] / length < 0.0f ? -1.0f : 1.0f;
            return {sign * q[0] / length, sign * q[1] / length, sign * q[2] / length, sign * q[3] / length};
        }
        return {};
    }

    // The shape drawn first from a generator seeded with seed, into output.
    void DeviceHooks_RandomReference(int32_t seed, MonoString* shapeName, MonoArray* output)
    {
        Rand reference(static_cast<uint32_t>(seed));
        const std::string shape = MonoStringToStd(shapeName);
        const std::vector<float> values = Shape(reference, shape);
        if (values.empty() || output == nullptr || mono_array_length(output) < values.size())
        {
            RaiseFenraException("No reference for %s, or no room for it", shape.c_str());
            return;
        }
        for (size_t i = 0; i < values.size(); ++i)
            mono_array_set(output, float, i, values[i]);
    }

    // [SECTION] Time

    // What the level loader tells the time manager once a level is in.
    void DeviceHooks_LevelWasLoaded()
    {
        GetTimeManager().DidLoadLevel();
    }
} // namespace

void RegisterDeviceHooks()
{
    InternalCalls::Register("FenraEngineTests.DeviceHooks::RandDraw", DeviceHooks_RandDraw);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::RandomReference", DeviceHooks_RandomReference);
    InternalCalls::Register("FenraEngineTests.DeviceHooks::LevelWasLoaded", DeviceHooks_LevelWasLoaded);
}
