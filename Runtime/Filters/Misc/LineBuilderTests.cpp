/*
 * Runs the strip builder and its helpers on the CPU and compares the vertices they write with
 * hand-computed values. Most strip tests go through BuildStrip, which points the parameters at a
 * StripChunk, builds into it and returns the chunk for inspection by vertex or by raw byte. The
 * colour helpers are checked on their own, against packed constants and against StripModelChannel,
 * a plain one-channel version of the same rule. The expected red and blue order depends on the
 * global gGraphicsCaps, so the test that changes it must put it back.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    constexpr ColorRGBA32 kStripWhite(255, 255, 255, 255);
    constexpr ColorRGBA32 kStripClearBlack(0, 0, 0, 0);

    /// A chunk of 2 x points vertices and one spare pair, filled with a byte the builder never writes.
    struct StripChunk
    {
        // Two points give (2 x 2 + 2) x 24 = 144 bytes: 96 for the strip and 48 of guard that must
        // still read 0xCD afterwards.
        explicit StripChunk(size_t points) : bytes((points * 2 + 2) * sizeof(StripVertex), 0xCD) {}
        StripVertex* Vertices() { return reinterpret_cast<StripVertex*>(bytes.data()); }
        const StripVertex& At(size_t vertex) const
        {
            return *reinterpret_cast<const StripVertex*>(bytes.data() + vertex * sizeof(StripVertex));
        }
        std::vector<uint8_t> bytes;
    };

    /// Builds the strip with the camera at the origin looking along -z (identity camera matrix).
    StripChunk BuildStrip(const std::vector<Vector3f>& points, float startWidth, float endWidth, ColorRGBA32 start,
                          ColorRGBA32 end, MinMaxBounds* bounds = nullptr, const ColorRGBA32* gradient = nullptr)
    {
        // The chunk is sized before its address is taken; resizing the bytes after that would
        // leave outVertices dangling.
        StripChunk chunk(points.size());
        LineParameters parameters;
        parameters.outVertices = chunk.Vertices();
        parameters.bounds = bounds;
        parameters.gradient = gradient;
        parameters.startColor = start;
        parameters.endColor = end;
        parameters.startWidth = startWidth;
        parameters.endWidth = endWidth;
        BuildLineStrip(parameters, points.data(), points.size());
        return chunk;
    }

    // One row of the strip table. halfWidths and colors are indexed by point, so each needs as
    // many entries as points.
    struct StripCase
    {
        const char* name;
        std::vector<Vector3f> points;
        float startWidth;
        float endWidth;
        ColorRGBA32 start;
        ColorRGBA32 end;
        /// Per point: half the ribbon width, and the colour.
        std::vector<float> halfWidths;
        std::vector<ColorRGBA32> colors;
    };

    /// Points along x at depth 5 in front of the camera: every pair opens along y.
    std::vector<Vector3f> StripAlongX(int count)
    {
        // x starts at -1 and steps by 1: three points lie at -1, 0 and 1.
        std::vector<Vector3f> points;
        for (int i = 0; i < count; ++i)
            points.emplace_back(static_cast<float>(i) - 1.0f, 0.0f, -5.0f);
        return points;
    }

    uint8_t StripModelChannel(uint8_t a, uint8_t b, uint32_t fraction)
    {
        // Each channel moves by floor(fraction x (b - a) / 256).
        const int delta = static_cast<int>(fraction) * (static_cast<int>(b) - static_cast<int>(a));
        // Integer division truncates towards zero, so a falling channel is rounded away from zero
        // by hand to get the floor. From 255 to 0 at fraction 128, delta is -32640 and (32640 +
        // 255) / 256 = 128, giving 127; from 0 to 255 the same fraction adds 32640 / 256 = 127.
        const int moved = delta >= 0 ? delta / 256 : -((-delta + 255) / 256);
        return static_cast<uint8_t>(a + moved);
    }
} // namespace

TEST(LineBuilderTest, EachPointGivesAPairOfVerticesWithItsWidthColourAndTextureCoordinate)
{
    // The two end colours are expected rounded to nearest, unlike LerpColorRGBA32: halfway from
    // 255 to 0 is 127.5 and becomes 128, where the fixed-point blend gives 127. A quarter of the
    // way from red to blue, 191.25 becomes 191 and 63.75 becomes 64. Half widths follow the same
    // t: widths 0 to 4 over five points are 0, 1, 2, 3, 4, halved.
    const StripCase cases[] = {
        {"two points, constant",
         StripAlongX(2),
         2.0f,
         2.0f,
         kStripWhite,
         kStripWhite,
         {1.0f, 1.0f},
         {kStripWhite, kStripWhite}},
        {"three points, widths 1 to 0, white to transparent black",
         StripAlongX(3),
         1.0f,
         0.0f,
         kStripWhite,
         kStripClearBlack,
         {0.5f, 0.25f, 0.0f},
         {kStripWhite, ColorRGBA32(128, 128, 128, 128), kStripClearBlack}},
        {"five points, widths 0 to 4, red to blue",
         StripAlongX(5),
         0.0f,
         4.0f,
         ColorRGBA32(255, 0, 0, 255),
         ColorRGBA32(0, 0, 255, 255),
         {0.0f, 0.5f, 1.0f, 1.5f, 2.0f},
         {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(191, 0, 64, 255), ColorRGBA32(128, 0, 128, 255),
          ColorRGBA32(64, 0, 191, 255), ColorRGBA32(0, 0, 255, 255)}},
    };
    for (const StripCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const StripChunk chunk = BuildStrip(c.points, c.startWidth, c.endWidth, c.start, c.end);
        const size_t n = c.points.size();
        // 2n vertices of 24 bytes, and not a byte more.
        for (size_t i = n * 2 * sizeof(StripVertex); i < chunk.bytes.size(); ++i)
            ASSERT_EQ(chunk.bytes[i], 0xCD) << "byte " << i << " is past the strip";
        for (size_t i = 0; i < n; ++i)
        {
            // Point i owns vertices 2i and 2i + 1, the order the triangle strip relies on.
            const StripVertex& first = chunk.At(2 * i);
            const StripVertex& second = chunk.At(2 * i + 1);
            const Vector3f& p = c.points[i];
            const float h = c.halfWidths[i];
            // With 2, 3 or 5 points the steps are 1, 1/2 and 1/4, all exact in binary, so u can be
            // compared without a tolerance.
            const float t = static_cast<float>(i) / static_cast<float>(n - 1);
            EXPECT_NEAR(first.position.x, p.x, 1e-6f) << "point " << i;
            // For p = (x, 0, -5) and a tangent along +x the cross product's y is -5, so the first
            // vertex lies below the point and the second above it.
            EXPECT_NEAR(first.position.y, p.y - h, 1e-6f) << "point " << i;
            // The offset has no z part, so depth must pass through the identity matrix unchanged.
            EXPECT_EQ(first.position.z, p.z) << "point " << i;
            EXPECT_NEAR(second.position.x, p.x, 1e-6f) << "point " << i;
            EXPECT_NEAR(second.position.y, p.y + h, 1e-6f) << "point " << i;
            EXPECT_EQ(second.position.z, p.z) << "point " << i;
            EXPECT_EQ(first.color, c.colors[i]) << "point " << i;
            EXPECT_EQ(second.color, c.colors[i]) << "point " << i;
            EXPECT_EQ(first.uv.x, t);
            EXPECT_EQ(first.uv.y, 1.0f);
            EXPECT_EQ(second.uv.x, t);
            EXPECT_EQ(second.uv.y, 0.0f);
        }
    }
}

// Pins the interleaved layout by raw offset: position in bytes 0 to 11, colour in 12 to 15, uv
// from 16. Red comes first only while the device flag for BGRA colours is off.
TEST(LineBuilderTest, TheColourSitsInTheFifthTo8thBytesOfEachVertex)
{
    const StripChunk chunk = BuildStrip(StripAlongX(2), 1.0f, 1.0f, ColorRGBA32(10, 20, 30, 40), kStripWhite);
    EXPECT_EQ(chunk.bytes[12], 10);
    EXPECT_EQ(chunk.bytes[13], 20);
    EXPECT_EQ(chunk.bytes[14], 30);
    EXPECT_EQ(chunk.bytes[15], 40);
    float uv[2];
    // Copied out rather than read through a cast, so neither alignment nor aliasing matters.
    std::memcpy(uv, chunk.bytes.data() + 16, sizeof(uv));
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(uv[1], 1.0f);
}

TEST(LineBuilderTest, ALineSeenAlongItsDirectionCollapsesWithoutNaN)
{
    // Points and view rays share the z axis, so the cross product is zero and normalising it would
    // divide by zero. Both vertices of a pair must then land on the point itself, in spite of the
    // width of 1.
    const std::vector<Vector3f> points = {{0, 0, -1}, {0, 0, -2}, {0, 0, -3}};
    const StripChunk chunk = BuildStrip(points, 1.0f, 1.0f, kStripWhite, kStripWhite);
    for (size_t v = 0; v < 6; ++v)
    {
        const Vector3f& position = chunk.At(v).position;
        EXPECT_EQ(position.x, 0.0f) << "vertex " << v;
        EXPECT_EQ(position.y, 0.0f) << "vertex " << v;
        EXPECT_EQ(position.z, points[v / 2].z) << "vertex " << v;
    }
    // Starts at non-zero values to show that the zero offset is written, not merely left in place.
    float offset[2] = {1.0f, 1.0f};
    ComputeStripOffset(offset, Vector3f(0, 0, -2), Vector3f(0, 0, 1), 0.5f);
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_EQ(offset[1], 0.0f);
}

TEST(LineBuilderTest, TheOffsetIsPerpendicularToTheViewRayAndTheStrip)
{
    // For the call below, cross(p, tangent) is (-4, 0, -3). Only x and y are normalised, giving
    // (-2, 0) at half width 2; dividing by the full length of 5 would leave an offset of 1.6.
    float offset[2];
    // A strip along y seen from the side opens along x.
    ComputeStripOffset(offset, Vector3f(3, 1, -4), Vector3f(0, -1, 0), 2.0f);
    EXPECT_NEAR(std::hypot(offset[0], offset[1]), 2.0f, 1e-5f);
    EXPECT_NEAR(offset[1], 0.0f, 1e-6f);
}

TEST(LineBuilderTest, ADeviceThatReadsBGRAGetsRedAndBlueExchanged)
{
    // The flag is global and is read during the build, so it is restored straight after it and
    // before any check.
    const bool saved = gGraphicsCaps.vertexColorsBGRA;
    gGraphicsCaps.vertexColorsBGRA = true;
    const StripChunk chunk =
        BuildStrip(StripAlongX(2), 1.0f, 1.0f, ColorRGBA32(200, 100, 50, 25), ColorRGBA32(200, 100, 50, 25));
    gGraphicsCaps.vertexColorsBGRA = saved;
    // Green and alpha keep their places. Vertices 0 and 3 are the first of the first pair and the
    // second of the last.
    EXPECT_EQ(chunk.At(0).color, ColorRGBA32(50, 100, 200, 25));
    EXPECT_EQ(chunk.At(3).color, ColorRGBA32(50, 100, 200, 25));
}

TEST(LineBuilderTest, TheBoundsGrowByTheUntransformedPoints)
{
    const std::vector<Vector3f> points = {{1, 2, 3}, {-4, 5, 0}, {2, -1, 7}};
    StripChunk chunk(points.size());
    // The starting box is the origin, which the points already surround on each axis, so it does
    // not affect the expected result.
    MinMaxBounds bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    LineParameters parameters;
    parameters.outVertices = chunk.Vertices();
    parameters.bounds = &bounds;
    // A shift this large would push the box's maximum past 100 if the bounds were taken after the
    // camera matrix.
    parameters.cameraMatrix.SetTranslate(Vector3f(100, 100, 100));
    BuildLineStrip(parameters, points.data(), points.size());
    EXPECT_EQ(bounds.m_Min, Vector3f(-4, -1, 0));
    EXPECT_EQ(bounds.m_Max, Vector3f(2, 5, 7));
    // The vertices went through the camera matrix.
    EXPECT_NEAR(chunk.At(0).position.z, 103.0f, 1e-4f);
}

// With one point, t = i / (count - 1) would have a zero divisor. The whole chunk, not just the
// guard, must keep its fill.
TEST(LineBuilderTest, FewerThanTwoPointsWriteNothing)
{
    const StripChunk chunk = BuildStrip(StripAlongX(1), 1.0f, 1.0f, kStripWhite, kStripWhite);
    for (uint8_t byte : chunk.bytes)
        ASSERT_EQ(byte, 0xCD);
}

TEST(LineBuilderTest, LerpMovesEachChannelByTheFractionOver256)
{
    struct LerpCase
    {
        uint32_t a;
        uint32_t b;
        uint32_t fraction;
        uint32_t expected;
    };
    // The mixed row traces the rule by channel at fraction 100: 0x00 to 0xFF adds floor(99.6) = 99
    // (0x63), 0x64 stays, 0x0A to 0x00 takes off 4 because floor(-3.9) is -4 (0x06), and 0xC8 to
    // 0xFA adds 19 (0xDB). Two channels share a multiply, so a falling channel must not borrow
    // from its neighbour.
    const LerpCase cases[] = {
        {0x00000000u, 0xFFFFFFFFu, 0, 0x00000000u},   {0x00000000u, 0xFFFFFFFFu, 128, 0x7F7F7F7Fu},
        {0xFFFFFFFFu, 0x00000000u, 128, 0x7F7F7F7Fu}, {0x00000000u, 0xFFFFFFFFu, 255, 0xFEFEFEFEu},
        {0x10203040u, 0x50607080u, 64, 0x20304050u},  {0x00640AC8u, 0xFF6400FAu, 100, 0x636406DBu},
        {0x12345678u, 0x12345678u, 200, 0x12345678u},
    };
    for (const LerpCase& c : cases)
    {
        ColorRGBA32 a;
        ColorRGBA32 b;
        a.SetUInt32(c.a);
        b.SetUInt32(c.b);
        ColorRGBA32 out;
        LerpColorRGBA32(out, a, b, c.fraction);
        EXPECT_EQ(out.GetUInt32(), c.expected) << std::hex << c.a << " to " << c.b << " by " << std::dec << c.fraction;
    }
}

TEST(LineBuilderTest, LerpAgreesWithTheChannelRuleForEveryFraction)
{
    // Rising and falling channels sit side by side, and some differ by one. From 1 to 2 the
    // channel stays 1 at every fraction, since floor(f / 256) is 0; from 128 to 127 it drops as
    // soon as the fraction is above 0.
    const ColorRGBA32 pairs[][2] = {
        {ColorRGBA32(0, 255, 17, 200), ColorRGBA32(255, 0, 240, 3)},
        {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(0, 0, 0, 0)},
        {ColorRGBA32(1, 128, 254, 77), ColorRGBA32(2, 127, 0, 78)},
    };
    for (const auto& pair : pairs)
        for (uint32_t f = 0; f < 256; ++f)
        {
            ColorRGBA32 out;
            LerpColorRGBA32(out, pair[0], pair[1], f);
            const ColorRGBA32 expected(
                StripModelChannel(pair[0].r, pair[1].r, f), StripModelChannel(pair[0].g, pair[1].g, f),
                StripModelChannel(pair[0].b, pair[1].b, f), StripModelChannel(pair[0].a, pair[1].a, f));
            ASSERT_EQ(out, expected) << "fraction " << f;
        }
}

TEST(LineBuilderTest, TheFiveGradientKeysSitAtQuarterStepsAndTheEndStopsJustShortOfTheLast)
{
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                 ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 0)};
    // Stops at index 3: a position blends towards the key above it, and index 4 would have none.
    for (uint32_t k = 0; k < 4; ++k)
    {
        ColorRGBA32 out;
        SampleGradient(out, keys, k << 16);
        EXPECT_EQ(out, keys[k]) << "key " << k;
    }
    ColorRGBA32 end;
    // The index is 3 and the byte below it is 0xFF, the largest blend there is.
    SampleGradient(end, keys, 0x3FFFF);
    ColorRGBA32 expected;
    LerpColorRGBA32(expected, keys[3], keys[4], 255);
    EXPECT_EQ(end, expected);
    // Flooring makes the end uneven: 0 to 255 stops at 254, while alpha falling from 255 to 0 gets
    // all the way, since floor(-254.004) is -255.
    EXPECT_EQ(end, ColorRGBA32(254, 254, 254, 0));

    // Through the builder: t = 0 is key 0, t = 1 is key 3 moved 255/256 towards key 4.
    const StripChunk chunk = BuildStrip(StripAlongX(5), 1.0f, 1.0f, kStripWhite, kStripWhite, nullptr, keys);
    // The white end colours passed to BuildStrip must have no effect once keys are given.
    EXPECT_EQ(chunk.At(0).color, keys[0]);
    // Vertex 9 is the second of the fifth and last point.
    EXPECT_EQ(chunk.At(9).color, expected);
}

TEST(LineBuilderTest, TheScratchStaysOnTheStackUpTo166Points)
{
    // 166 points of 12 bytes take 1992 bytes; one more would take 2004 and pass the 2000-byte
    // limit.
    StripPointScratch small(166);
    EXPECT_TRUE(small.IsOnStack());
    StripPointScratch large(167);
    EXPECT_FALSE(large.IsOnStack());
    // Index 166 is the last of 167 points and lies beyond what the stack part could hold.
    large.Data()[166] = Vector3f(1, 2, 3);
    EXPECT_EQ(large.Data()[166], Vector3f(1, 2, 3));
}
