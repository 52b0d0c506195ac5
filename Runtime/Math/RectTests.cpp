/*
 * Runs IntersectRects over overlapping, nested, touching and separate rectangles and compares the
 * results exactly.
 */
#include "Runtime/Math/Rect.h"

#include <gtest/gtest.h>

TEST(Rect, IntersectRectsKeepsTheOverlap)
{
    struct Case
    {
        const char* name;
        Rectf r, other, expected;
    };
    // In the first case the far edges are 10 and 6, giving 10 - 5 = 5 by 6 - 2 = 4.
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 2, 10, 4}, {5, 2, 5, 4}},
        {"inside", {0, 0, 10, 10}, {2, 3, 1, 1}, {2, 3, 1, 1}},
        {"touching edges", {0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
        {"apart", {0, 0, 1, 1}, {5, 6, 1, 1}, {5, 6, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Rectf r = c.r;
        IntersectRects(r, c.other);
        EXPECT_EQ(r, c.expected) << c.name;
    }
}
