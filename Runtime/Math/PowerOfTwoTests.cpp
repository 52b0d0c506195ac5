/*
 * Checks the power-of-two helpers in two ways: a table of hand-written edge cases, including zero,
 * ties and wrapped results, and a sweep that tests the defining property of the next power.
 */
#include "Runtime/Math/PowerOfTwo.h"

#include <gtest/gtest.h>

namespace
{
    struct PowerCase
    {
        uint32_t value;
        uint32_t next;
        uint32_t closest;
        bool isPower;
    };

    // Negative script values arrive as their bit patterns.
    constexpr PowerCase kCases[] = {
        {0, 0, 0, true},
        {1, 1, 1, true},
        {2, 2, 2, true},
        {3, 4, 4, false},
        {5, 8, 4, false},
        {6, 8, 8, false},
        {7, 8, 8, false},
        {64, 64, 64, true},
        {65, 128, 64, false},
        {(1u << 30) + 1, 0x80000000u, 1u << 30, false},
        {0x80000000u, 0x80000000u, 0x80000000u, true},
        {0x80000001u, 0, 0, false},
        {static_cast<uint32_t>(-3), 0, 0, false},
    };
} // namespace

// For 5 the distances are 1 down to 4 and 3 up to 8, so the closest is 4.
TEST(PowerOfTwo, NextClosestAndTestAgreeOnEveryCase)
{
    for (const PowerCase& c : kCases)
    {
        EXPECT_EQ(NextPowerOfTwo(c.value), c.next) << c.value;
        EXPECT_EQ(ClosestPowerOfTwo(c.value), c.closest) << c.value;
        EXPECT_EQ(IsPowerOfTwo(c.value), c.isPower) << c.value;
    }
}

TEST(PowerOfTwo, NextIsTheLeastPowerNotBelowTheValue)
{
    for (uint32_t v = 1; v <= 5000; ++v)
    {
        const uint32_t next = NextPowerOfTwo(v);
        ASSERT_TRUE(IsPowerOfTwo(next));
        ASSERT_GE(next, v);
        // Half the result must lie below v, or a smaller power would have done: 5 gives 8, and 4 <
        // 5. Zero would fail this, so the sweep starts at 1.
        ASSERT_LT(next / 2, v);
    }
}
