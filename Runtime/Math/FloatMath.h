#pragma once
// Scalar constants and helpers shared by the math value types.
//
// Angles are radians everywhere in the math code; degree conversions belong to the callers. Lengths below
// kEpsilon count as degenerate: the operations that guard against them say which fallback they give.

#include <cmath>
#include <limits>

constexpr float kPI = 3.14159265358979323846f;     // 3.1415927 in single precision
constexpr float kTwoPI = 6.28318530717958647692f;  // 6.2831855
constexpr float kHalfPI = 1.57079632679489661923f; // 1.5707964
/// The length below which vectors and quaternions count as zero (9.9999997e-06 in single precision).
constexpr float kEpsilon = 1e-5f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline float Sqr(float value)
{
    return value * value;
}

inline bool CompareApproximately(float a, float b, float epsilon = kEpsilon)
{
    return std::fabs(a - b) < epsilon;
}

inline float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

/// Moves current towards target by at most step, never past it.
inline float MoveTowards(float current, float target, float step)
{
    const float delta = target - current;
    if (delta > 0.0f)
        return current + (step < delta ? step : delta);
    return current - (step < -delta ? step : -delta);
}

inline bool IsFinite(float value)
{
    return std::isfinite(value);
}

/// t wrapped into [0, length): t - floor(t / length) * length.
inline float Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}

/// t bounced back and forth between 0 and length.
inline float PingPong(float t, float length)
{
    return length - std::fabs(Repeat(t, 2.0f * length) - length);
}
