/*
 * Sends values on and around both bounds through the setter and reads them back.
 */
#include "Runtime/GfxDevice/QueuedFrames.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(QueuedFrames, StayWithinTheDriversRange)
{
    const struct
    {
        int32_t set;
        int32_t stored;
    } cases[] = {{25, 10}, {10, 10}, {3, 3}, {0, 0}, {-1, -1}, {-7, -1}, {INT32_MIN, -1}};
    for (const auto& c : cases)
    {
        SetMaxQueuedFrames(c.set);
        EXPECT_EQ(GetMaxQueuedFrames(), c.stored) << c.set;
    }
    // Puts the default back, as the value outlives this test.
    SetMaxQueuedFrames(-1);
}
