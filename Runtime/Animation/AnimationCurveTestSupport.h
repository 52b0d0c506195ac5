#pragma once
// Test helper: float curves written out key by key.

#include "Runtime/Animation/AnimationCurve.h"

#include <initializer_list>
#include <limits>

namespace CurveTest
{
    constexpr float kInf = std::numeric_limits<float>::infinity();

    /// The keys as given, unsorted.
    inline AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
    {
        AnimationCurve curve;
        curve.Assign(keys.begin(), keys.end());
        return curve;
    }
} // namespace CurveTest
