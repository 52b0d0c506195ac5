/*
 * Runs both switches through tables of inputs and expected results. The switches and the
 * capability are process-wide, so each test puts them back for whatever runs next.
 */
#include "Runtime/GfxDevice/DeviceSwitches.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

TEST(DeviceSwitches, RenderTexturesNeedTheDeviceAndTheSwitch)
{
    const bool canRender = gGraphicsCaps.canRenderToTexture;
    // All four combinations; only device and switch together give true.
    const struct
    {
        bool device;
        bool enabled;
        bool available;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases)
    {
        gGraphicsCaps.canRenderToTexture = c.device;
        SetRenderTexturesEnabled(c.enabled);
        EXPECT_EQ(IsRenderTextureAvailable(), c.available) << "device " << c.device << ", switch " << c.enabled;
    }
    // The capability returns to its saved value, the switch to its default.
    gGraphicsCaps.canRenderToTexture = canRender;
    SetRenderTexturesEnabled(true);
}

TEST(DeviceSwitches, QueuedFramesStayWithinTheDriversRange)
{
    const struct
    {
        int32_t set;
        // INT32_MIN checks that the far end of the negative range also collapses to -1.
        int32_t stored;
    } cases[] = {{25, 10}, {10, 10}, {3, 3}, {0, 0}, {-1, -1}, {-7, -1}, {INT32_MIN, -1}};
    for (const auto& c : cases)
    {
        SetMaxQueuedFrames(c.set);
        EXPECT_EQ(GetMaxQueuedFrames(), c.stored) << c.set;
    }
    SetMaxQueuedFrames(-1);
}
