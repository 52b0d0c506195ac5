/*
 * Checks the default colours and both conversions between float and byte channels, including that
 * each of the 256 values of r survives the trip through float and back.
 */
#include "Runtime/Math/Color.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Color, DefaultIsAllZero)
{
    const ColorRGBAf c;
    EXPECT_EQ(c, ColorRGBAf(0, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(), ColorRGBA32(0, 0, 0, 0));
}

TEST(Color, FloatToBytesClampsAndRounds)
{
    struct Case
    {
        float channel;
        uint8_t expected;
    };
    // 0.5 * 255 is 127.5 and must give 128, and 0.498 * 255 is 126.99 and must give 127, so plain
    // truncation would fail both. NaN must give 0.
    const Case cases[] = {
        {0.0f, 0},  {1.0f, 255}, {0.5f, 128},        {0.498f, 127},
        {-3.0f, 0}, {7.0f, 255}, {1.0f / 255.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(ColorRGBAf(c.channel, 0, 0, c.channel));
        EXPECT_EQ(bytes.r, c.expected) << "channel " << c.channel;
        EXPECT_EQ(bytes.a, c.expected) << "channel " << c.channel;
    }
}

TEST(Color, BytesToFloatDividesBy255)
{
    const ColorRGBAf c(ColorRGBA32(0, 51, 255, 128));
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0.2f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    for (int value = 0; value < 256; ++value)
    {
        const ColorRGBA32 original(uint8_t(value), 0, 0, 0);
        EXPECT_EQ(ColorRGBA32::FromColorRGBAf(ColorRGBAf(original)), original) << "byte " << value;
    }
}
