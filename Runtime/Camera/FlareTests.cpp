// The flare asset: image rectangles of every layout, and the quads Flare::BuildVertices strings along the line
// from the flare through the view centre (direction, placement, size, brightness, fog).

#include "Runtime/Camera/Flare.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/RenderSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // One row of the table: a layout, an image index, the inset used for both axes, and the
    // rectangle that should come out.
    struct LayoutCase
    {
        int32_t layout;
        uint32_t image;
        float halfTexel;
        FlareImageRect expected;
    };

    TEST(FlareImageRectTest, LayoutsPlaceTheirImages)
    {
        constexpr float h = 1.0f / 512.0f; // half a texel of a 256 x 256 texture
        // The decimals in the second row are edges moved by h: 0.001953125 is h itself and
        // 0.751953125 is 0.75 + h. In the grid layouts the column count is the layout less one, so
        // layout 64 has 63 columns and image 63 wraps to the first column of the second row.
        const LayoutCase cases[] = {
            // Layout 0: one image of half the texture, then four of an eighth.
            {0, 0, h, {h, 1.0f - h, h, 0.5f - h}},
            {0, 3, h, {0.001953125f, 0.498046875f, 0.751953125f, 0.998046875f}},
            {0, 2, 0.0f, {0.5f, 1.0f, 0.5f, 0.75f}},
            // Layout 1: the three large images are inset on their larger edges only.
            {1, 0, h, {0.0f, 1.0f - h, 0.0f, 0.5f - h}},
            {1, 1, h, {0.0f, 0.5f - h, 0.5f, 0.75f - h}},
            {1, 2, h, {0.0f, 0.5f - h, 0.75f, 1.0f - h}},
            {1, 3, h, {0.5f + h, 0.75f - h, 0.5f + h, 0.625f - h}},
            {1, 6, 0.0f, {0.75f, 1.0f, 0.625f, 0.75f}},
            // Layout 2 is one image over the whole texture; layout 3 a 2 x 2 grid.
            {2, 0, 0.0f, {0.0f, 1.0f, 0.0f, 1.0f}},
            {3, 0, 0.0f, {0.0f, 0.5f, 0.0f, 0.5f}},
            {3, 1, 0.0f, {0.5f, 1.0f, 0.0f, 0.5f}},
            {3, 3, 0.0f, {0.5f, 1.0f, 0.5f, 1.0f}},
            // Indices beyond a layout's images follow the same formula.
            {3, 4, 0.0f, {0.0f, 0.5f, 1.0f, 1.5f}},
            {64, 63, 0.0f, {0.0f, 1.0f / 63.0f, 1.0f / 63.0f, 2.0f / 63.0f}},
        };
        for (const LayoutCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.image);
            FlareImageRect r{};
            // Fatal on failure, since the rectangle means nothing when the layout is refused.
            ASSERT_TRUE(GetFlareImageRect(c.layout, c.image, c.halfTexel, c.halfTexel, r));
            EXPECT_NEAR(r.uMin, c.expected.uMin, 1e-6f);
            EXPECT_NEAR(r.uMax, c.expected.uMax, 1e-6f);
            EXPECT_NEAR(r.sMin, c.expected.sMin, 1e-6f);
            EXPECT_NEAR(r.sMax, c.expected.sMax, 1e-6f);
        }
    }

    TEST(FlareImageRectTest, LayoutsOutsideTheRuleHaveNoImages)
    {
        FlareImageRect r{};
        // The refused values lie just outside both ends, -1 and 65. INT32_MIN is the extreme case,
        // where even subtracting one would overflow.
        EXPECT_FALSE(GetFlareImageRect(-1, 0, 0.0f, 0.0f, r));
        EXPECT_FALSE(GetFlareImageRect(65, 0, 0.0f, 0.0f, r));
        EXPECT_FALSE(GetFlareImageRect(INT32_MIN, 5, 0.0f, 0.0f, r));
    }

    // Gives each test a flare with one default element and without fog. The render settings stay
    // null unless a test makes them.
    class FlareBuildTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The class registry has to be running before an object can be created by class ID.
            ObjectTest::StartClassRegistry();
            flare = ObjectTest::Create<Flare>(Flare::kClassID);
            flare->Reset();
            flare->AfterLoad(AfterLoadMode::CreatedOrCopied);
            // Reset switches fog on, which could dim the colours, so it is switched off here and
            // the fog test turns it back on.
            flare->SetUseFog(false);
        }
        void TearDown() override
        {
            if (settings != nullptr)
            {
                // The slot is emptied before the settings are destroyed, so that it never points
                // at a dead object.
                SetGameManager(ManagerSlot::kRenderSettings, nullptr);
                DestroyObjectImmediate(settings);
            }
            DestroyObjectImmediate(flare);
        }

        // The first element, and the only one after Reset.
        FlareElement& Only() { return flare->GetElements()[0]; }

        std::vector<FlareVertex> Build(const Vector3f& p, float brightness,
                                       const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
        {
            // BuildVertices writes into the caller's buffer, so there must be room for four
            // vertices per element. The buffer is then cut to the returned count, which is 0 for a
            // refused layout.
            std::vector<FlareVertex> out(4 * flare->GetElements().size());
            out.resize(static_cast<size_t>(flare->BuildVertices(p, brightness, color, out.data())));
            return out;
        }

        // The mean of four corners, in which size and rotation cancel out. The quad must hold four
        // vertices from the given index on.
        static Vector3f Centre(const std::vector<FlareVertex>& quad, size_t first = 0)
        {
            Vector3f sum(0, 0, 0);
            for (size_t i = first; i < first + 4; ++i)
                sum += Vector3f(quad[i].x, quad[i].y, quad[i].z);
            return sum / 4.0f;
        }

        Flare* flare = nullptr;
        RenderSettings* settings = nullptr;
    };

    TEST_F(FlareBuildTest, WithoutTextureTheImagesAreNotInset)
    {
        // Layout 2 spreads the whole texture over the quad, so any inset would show as a
        // coordinate off 0 or 1.
        flare->SetTextureLayout(2);
        const std::vector<FlareVertex> quad = Build(Vector3f(1, 1, -10), 1.0f);
        ASSERT_EQ(quad.size(), 4u);
        // uMax / uMin and 1 - sMin / 1 - sMax of the whole texture, with a zero half texel.
        EXPECT_FLOAT_EQ(quad[0].u, 1.0f);
        EXPECT_FLOAT_EQ(quad[0].v, 1.0f);
        EXPECT_FLOAT_EQ(quad[1].u, 0.0f);
        EXPECT_FLOAT_EQ(quad[2].v, 0.0f);
        EXPECT_FLOAT_EQ(quad[3].u, 1.0f);
    }

    TEST_F(FlareBuildTest, OnTheViewAxisRotatingElementsAreNotTurned)
    {
        Only().m_Rotate = true;
        Only().m_Zoom = false;
        Only().m_Size = 1.0f;
        // On the axis the line from the flare to the view centre has no length and so no direction
        // to turn towards.
        const std::vector<FlareVertex> quad = Build(Vector3f(0, 0, -10), 1.0f);
        ASSERT_EQ(quad.size(), 4u);
        // Direction (1, 0): X = 1.4 S, Y = 0 with S = 1 x -10 x 0.01.
        const float s = -0.1f;
        // With S = -0.1 the corners are (0.14, 0), (0, 0.14), (-0.14, 0) and (0, -0.14): a square
        // standing on its tip.
        EXPECT_NEAR(quad[0].x, -1.4f * s, 1e-6f);
        EXPECT_NEAR(quad[0].y, 0.0f, 1e-6f);
        EXPECT_NEAR(quad[1].x, 0.0f, 1e-6f);
        EXPECT_NEAR(quad[1].y, -1.4f * s, 1e-6f);
        EXPECT_NEAR(quad[2].x, 1.4f * s, 1e-6f);
        EXPECT_NEAR(quad[3].y, 1.4f * s, 1e-6f);
    }

    TEST_F(FlareBuildTest, PositionsRunFromTheFlareThroughTheViewAxis)
    {
        // The centre's x and y are the flare's times one minus the position, and z stays. For (4,
        // 2), position 0.5 gives (2, 1) and -0.5 gives (6, 3), on the far side of the flare.
        const struct
        {
            float position;
            Vector3f centre;
        } cases[] = {
            {0.0f, Vector3f(4, 2, -10)},
            {1.0f, Vector3f(0, 0, -10)},
            {0.5f, Vector3f(2, 1, -10)},
            {-0.5f, Vector3f(6, 3, -10)},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.position);
            Only().m_Position = c.position;
            const Vector3f centre = Centre(Build(Vector3f(4, 2, -10), 1.0f));
            EXPECT_NEAR(centre.x, c.centre.x, 1e-5f);
            EXPECT_NEAR(centre.y, c.centre.y, 1e-5f);
            EXPECT_NEAR(centre.z, c.centre.z, 1e-5f);
        }
    }

    TEST_F(FlareBuildTest, OnlyZoomingElementsScaleWithBrightness)
    {
        Only().m_Size = 2.0f;
        Only().m_Zoom = false;
        // Brightness 0 is included: an element that does not zoom keeps its full size even then.
        for (const float brightness : {1.0f, 0.25f, 0.0f})
        {
            const std::vector<FlareVertex> quad = Build(Vector3f(3, 0, -20), brightness);
            // S = 2 x -20 x 0.01 = -0.4: the first corner sits at (c.x - S, c.y - S).
            EXPECT_NEAR(quad[0].x, 3.0f + 0.4f, 1e-5f);
            EXPECT_NEAR(quad[0].y, 0.4f, 1e-5f);
        }
        Only().m_Zoom = true;
        // Half the brightness halves S to -0.2, which puts the first corner at x = 3.2.
        const std::vector<FlareVertex> half = Build(Vector3f(3, 0, -20), 0.5f);
        EXPECT_NEAR(half[0].x, 3.0f + 0.2f, 1e-5f);
        // S becomes 0 here, so the corners all fall on the centre (3, 0).
        const std::vector<FlareVertex> gone = Build(Vector3f(3, 0, -20), 0.0f);
        for (const FlareVertex& v : gone)
        {
            EXPECT_FLOAT_EQ(v.x, 3.0f);
            EXPECT_FLOAT_EQ(v.y, 0.0f);
        }
    }

    TEST_F(FlareBuildTest, ColoursFollowTheLightAndTheBrightness)
    {
        Only().m_Color = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);
        const ColorRGBAf light(0.5f, 1.0f, 0.0f, 1.0f);
        // Element colour times light colour is (0.5, 0.5, 0, 1), and the brightness of 0.5 makes
        // it (0.25, 0.25, 0, 0.5). Scaled to bytes and rounded, that is 64, 64, 0, 128.
        EXPECT_EQ(Build(Vector3f(1, 0, -5), 0.5f, light)[0].color, ColorRGBA32(64, 64, 0, 128));
        Only().m_Fade = false;
        // Without fading the brightness drops out, and (0.5, 0.5, 0, 1) becomes 128, 128, 0, 255.
        EXPECT_EQ(Build(Vector3f(1, 0, -5), 0.5f, light)[0].color, ColorRGBA32(128, 128, 0, 255));
        Only().m_UseLightColor = false;
        // Fading is still off, yet the brightness counts again once the light colour is not used:
        // (1, 0.5, 1, 1) times 0.5 gives 128, 64, 128, 128.
        EXPECT_EQ(Build(Vector3f(1, 0, -5), 0.5f, light)[0].color, ColorRGBA32(128, 64, 128, 128));
    }

    TEST_F(FlareBuildTest, FogDimsTheFlareByItsDepth)
    {
        settings = ObjectTest::Create<RenderSettings>(RenderSettings::kClassID);
        settings->Reset();
        // The flare is not handed the settings directly, so they must be in the slot before
        // anything is built. TearDown takes them out again.
        SetGameManager(ManagerSlot::kRenderSettings, settings);
        settings->SetFog(true);
        settings->SetFogDensity(0.01f);
        flare->SetUseFog(true);
        Only().m_UseLightColor = false;
        Only().m_Color = ColorRGBAf(1, 1, 1, 1);
        // 1 - (1 - e^-(0.01 x 100)^2) = e^-1 of the brightness.
        const uint8_t expected = static_cast<uint8_t>(std::exp(-1.0f) * 255.0f + 0.5f);
        // The depth of 100 times the density 0.01 makes the exponent -1, so about 0.368 of 255
        // remains, which rounds to 94.
        EXPECT_EQ(Build(Vector3f(1, 1, -100), 1.0f)[0].color, ColorRGBA32(expected, expected, expected, expected));
        // Fog stays on in the settings; the flare's own switch alone brings back the full 255.
        flare->SetUseFog(false);
        EXPECT_EQ(Build(Vector3f(1, 1, -100), 1.0f)[0].color, ColorRGBA32(255, 255, 255, 255));
    }

    TEST_F(FlareBuildTest, ALayoutOutsideTheRuleDrawsNothing)
    {
        for (const int32_t layout : {-1, -100, 65})
        {
            flare->SetTextureLayout(layout);
            // A refused layout is not an error here: the build simply yields no vertices.
            EXPECT_TRUE(Build(Vector3f(1, 1, -10), 1.0f).empty()) << layout;
        }
    }

    TEST_F(FlareBuildTest, ResetLeavesOneDefaultElement)
    {
        // The values are moved away from their defaults first, so that the checks below can only
        // pass if Reset puts them back.
        flare->GetElements().resize(3);
        flare->SetTextureLayout(5);
        flare->SetUseFog(false);
        flare->Reset();
        ASSERT_EQ(flare->GetElements().size(), 1u);
        const FlareElement& e = Only();
        EXPECT_EQ(e.m_ImageIndex, 0u);
        EXPECT_FLOAT_EQ(e.m_Size, 0.5f);
        // The default colour has zero alpha, so tests that compare colours set their own.
        EXPECT_FLOAT_EQ(e.m_Color.a, 0.0f);
        EXPECT_TRUE(e.m_UseLightColor && e.m_Zoom && e.m_Fade && !e.m_Rotate);
        EXPECT_EQ(flare->GetTextureLayout(), 0);
        EXPECT_TRUE(flare->GetUseFog());
    }
} // namespace
