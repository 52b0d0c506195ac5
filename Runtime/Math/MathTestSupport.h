/*
 * Gives the math tests a float distance counted in representable steps, tolerance checks for
 * vectors, quaternions and matrices, and random inputs. The checks stop at the first component out
 * of tolerance and return a result whose message shows the values, so they belong inside
 * EXPECT_TRUE. The random helpers advance a generator owned by the caller, so repeating a sweep
 * needs the same seed and the same order of calls.
 */
#pragma once
// Comparisons for the math tests (test code only).

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace MathTest
{
    /// How many representable floats lie between a and b (0 when equal, +0 and -0 count as equal).
    inline int64_t UlpDistance(float a, float b)
    {
        if (a == b)
            return 0;
        auto ordered = [](float f)
        {
            int32_t bits;
            std::memcpy(&bits, &f, sizeof(bits));
            // Maps the bits to integers that rise with the float's value: -0 has the bits
            // INT32_MIN and gives 0, and the next float below it gives -1. Neighbours thus differ
            // by 1 even across zero. The difference can exceed 32 bits, hence int64_t.
            return bits < 0 ? int64_t(INT32_MIN) - bits : int64_t(bits);
        };
        const int64_t distance = ordered(a) - ordered(b);
        return distance < 0 ? -distance : distance;
    }

    inline ::testing::AssertionResult Near(const Vector3f& actual, const Vector3f& expected, float tolerance)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Written as a negated <= so that a NaN difference fails; a plain > would let it pass.
            if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            {
                return ::testing::AssertionFailure()
                       << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") differs from (" << expected.x
                       << ", " << expected.y << ", " << expected.z << ") by more than " << tolerance;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Compares component by component, so q and -q count as different although they are the same
    // rotation.
    inline ::testing::AssertionResult Near(const Quaternionf& actual, const Quaternionf& expected, float tolerance)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            {
                return ::testing::AssertionFailure()
                       << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                       << ") differs from (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                       << expected.w << ") by more than " << tolerance;
            }
        }
        return ::testing::AssertionSuccess();
    }

    inline ::testing::AssertionResult Near(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            {
                return ::testing::AssertionFailure() << "element " << i << " is " << actual[i] << ", expected "
                                                     << expected[i] << " within " << tolerance;
            }
        }
        return ::testing::AssertionSuccess();
    }

    /// A unit quaternion from a seeded generator, for sweeps that must repeat.
    inline Quaternionf RandomRotation(std::mt19937& generator)
    {
        std::uniform_real_distribution<float> component(-1.0f, 1.0f);
        for (;;)
        {
            const Quaternionf q(component(generator), component(generator), component(generator), component(generator));
            // Short draws are thrown away and drawn again, so Normalize never gets a quaternion
            // close to zero.
            if (Magnitude(q) > 0.1f)
                return Normalize(q);
        }
    }

    inline Vector3f RandomVector(std::mt19937& generator, float range)
    {
        std::uniform_real_distribution<float> component(-range, range);
        return Vector3f(component(generator), component(generator), component(generator));
    }
} // namespace MathTest
