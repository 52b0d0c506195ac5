// Viewports, pixel and orthographic projections, and the device matrices, on the headless context.

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"

#include <gtest/gtest.h>

using GLES20TestSupport::kSize;

TEST(CameraUtilTest, PixelRectsRoundToTheNearestPixel)
{
    struct Case
    {
        Rectf rect;
        RectInt expected;
    };
    // Adding 0.5 and taking the floor, -0.6 gives floor(-0.1) = -1 and -1.5 gives floor(-1.0) =
    // -1, so halves go up for negative positions too. In the last case the sizes -4.0 and -0.2
    // both end at 0.
    const Case cases[] = {
        {Rectf(-0.6f, 0.5f, 10.4f, 10.5f), {-1, 1, 10, 11}},
        {Rectf(0.49f, -0.5f, 0.0f, 1.49f), {0, 0, 0, 1}},
        {Rectf(-1.5f, -2.0f, 3.5f, 7.0f), {-1, -2, 4, 7}},
        {Rectf(2.0f, 3.0f, -4.0f, -0.2f), {2, 3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const RectInt rounded = RoundPixelRect(c.rect);
        EXPECT_EQ(rounded, c.expected) << c.rect.x << " " << c.rect.y << " " << c.rect.width << " " << c.rect.height
                                       << " gave " << rounded.x << " " << rounded.y << " " << rounded.width << " "
                                       << rounded.height;
    }
}

TEST(CameraUtilTest, PlanesAreNormalized)
{
    // The normal (0, 3, 4) has length 5, so d shrinks from 10 to 2 along with it; scaling only the
    // normal would move the plane.
    Plane plane(0.0f, 3.0f, 4.0f, 10.0f);
    NormalizePlane(plane);
    EXPECT_FLOAT_EQ(plane.a, 0.0f);
    EXPECT_FLOAT_EQ(plane.b, 0.6f);
    EXPECT_FLOAT_EQ(plane.c, 0.8f);
    EXPECT_FLOAT_EQ(plane.d, 2.0f);
}

class CameraUtilDeviceTest : public GLES20DeviceTest
{
protected:
    // Clears the whole target to black before drawing the white quad, so each pixel check sees
    // only the latest quad. The corners are in the units of whichever projection is loaded.
    void FillCorner(float x0, float y0, float x1, float y1)
    {
        m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        DrawQuad(0.0f, ColorRGBAf(1, 1, 1, 1), x0, y0, x1, y1);
    }
};

TEST_F(CameraUtilDeviceTest, ViewportsKeepTheBottomLeftOrigin)
{
    RectInt rect = {3, 5, 20, 10};
    FlipRectForDevice(*m_Device, rect);
    EXPECT_EQ(rect, (RectInt{3, 5, 20, 10})) << "the GL window convention needs no flip";

    // Each value rounds by itself: 31.6 to 32, 0.2 to 0 and 32.4 to 32, which puts the left edge
    // in column 32.
    GLViewport(Rectf(31.6f, 0.2f, 32.4f, 64.0f));
    int viewport[4];
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[0], 32);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 64);

    // The whole viewport: the right half of the target.
    GLLoadOrtho(-1.0f, 100.0f, false);
    FillCorner(0.0f, 0.0f, 1.0f, 1.0f);
    // Column 33 lies inside the viewport that starts at 32 and column 30 lies left of it, so a
    // quad over the full 0..1 range must stop at the viewport's edge.
    EXPECT_EQ(Pixel(33, 1), Rgba(255, 255, 255, 255));
    EXPECT_EQ(Pixel(30, 1), Rgba(0, 0, 0, 255));
}

TEST_F(CameraUtilDeviceTest, OrthoMapsTheUnitSquareOntoTheViewport)
{
    m_Device->SetViewport(0, 0, kSize, kSize);
    // A view that is not the identity goes in first, so the check below fails unless GLLoadOrtho
    // replaces it.
    m_Device->SetViewMatrix(Matrix4x4f().SetTranslate(Vector3f(5, 5, 5)));
    GLLoadOrtho(-1.0f, 100.0f, false);
    EXPECT_TRUE(m_Device->GetViewMatrix()->IsIdentity()) << "with an identity view";

    // (0, 0) is the bottom-left corner, (1, 1) the top-right one.
    FillCorner(0.0f, 0.0f, 0.25f, 0.25f);
    EXPECT_EQ(Pixel(1, 1), Rgba(255, 255, 255, 255));
    EXPECT_EQ(Pixel(kSize - 2, kSize - 2), Rgba(0, 0, 0, 255));
    FillCorner(0.75f, 0.75f, 1.0f, 1.0f);
    EXPECT_EQ(Pixel(kSize - 2, kSize - 2), Rgba(255, 255, 255, 255));
    // The corner filled by the first quad is black again because FillCorner cleared it, not
    // because the projection moved.
    EXPECT_EQ(Pixel(1, 1), Rgba(0, 0, 0, 255));
}

TEST_F(CameraUtilDeviceTest, PixelMatricesDrawInPixels)
{
    m_Device->SetViewport(0, 0, kSize, kSize);
    GLLoadPixelMatrix(Rectf(0, 0, kSize, kSize), *m_Device, true, false);
    // The quad from 10 to 12 and 20 to 22 covers the pixel centres 10.5, 11.5 and 20.5, 21.5, so
    // exactly two columns and two rows are lit. Column 12, row 22 and column 9 catch an error of
    // one pixel either way.
    FillCorner(10, 20, 12, 22);
    EXPECT_EQ(Pixel(10, 20), Rgba(255, 255, 255, 255));
    EXPECT_EQ(Pixel(11, 21), Rgba(255, 255, 255, 255));
    EXPECT_EQ(Pixel(12, 20), Rgba(0, 0, 0, 255));
    EXPECT_EQ(Pixel(10, 22), Rgba(0, 0, 0, 255));
    EXPECT_EQ(Pixel(9, 20), Rgba(0, 0, 0, 255));
}

TEST_F(CameraUtilDeviceTest, DeviceMatricesAreSavedAndRestored)
{
    const Matrix4x4f world = Matrix4x4f().SetTranslate(Vector3f(1, 2, 3));
    const Matrix4x4f view = Matrix4x4f().SetScale(Vector3f(2, 2, 2));
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // View before world, the same order RestoreDeviceMatrices uses.
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    m_Device->SetProjectionMatrix(projection, false);

    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    GLLoadOrtho(-1.0f, 100.0f, true);
    // Makes sure the projection really was replaced, since otherwise the checks after the restore
    // would pass without it doing anything.
    EXPECT_FALSE(CompareApproximately(*m_Device->GetProjectionMatrix(), projection));
    RestoreDeviceMatrices(saved);
    EXPECT_TRUE(CompareApproximately(*m_Device->GetWorldMatrix(), world)) << "the world survives the view";
    EXPECT_TRUE(CompareApproximately(*m_Device->GetViewMatrix(), view));
    EXPECT_TRUE(CompareApproximately(*m_Device->GetProjectionMatrix(), projection));
}

TEST_F(CameraUtilDeviceTest, PixelCorrectCoordinatesCoverTheWindowPixelForPixel)
{
    m_Device->SetViewport(1, 2, 3, 4);
    // No render manager exists yet at this point, so the call has to return before it touches the
    // viewport set above.
    SetupPixelCorrectCoordinates();
    int viewport[4];
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 3) << "without a render manager nothing changes";

    // A window smaller than the target, so the viewport visibly follows the window rectangle.
    CameraTest::Cameras scene(Rectf(0.0f, 0.0f, 40.0f, 24.0f));
    m_Device->SetViewMatrix(Matrix4x4f().SetTranslate(Vector3f(5, 5, 5)));
    SetupPixelCorrectCoordinates();
    m_Device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 40, 24}));
    EXPECT_TRUE(m_Device->GetViewMatrix()->IsIdentity());
    Matrix4x4f expected;
    // The bounds are the window's own pixels, 0 to 40 and 0 to 24, with the depth range
    // GLLoadPixelMatrix uses and no half-texel shift.
    expected.SetOrtho(0.0f, 40.0f, 0.0f, 24.0f, -1.0f, 100.0f);
    EXPECT_TRUE(CompareApproximately(*m_Device->GetProjectionMatrix(), expected));

    struct Case
    {
        int x;
        int y;
    };
    // The first and last pixel of the 40 by 24 window and one inside it, so an error in scale
    // shows at the far corner even if the origin is right.
    for (const Case& c : {Case{0, 0}, Case{17, 9}, Case{39, 23}})
    {
        FillCorner(float(c.x), float(c.y), float(c.x + 1), float(c.y + 1));
        EXPECT_EQ(Pixel(c.x, c.y), Rgba(255, 255, 255, 255)) << c.x << ", " << c.y;
        for (const Case& n : {Case{c.x + 1, c.y}, Case{c.x, c.y + 1}, Case{c.x - 1, c.y}, Case{c.x, c.y - 1}})
        {
            // Neighbours left of or below the target cannot be read. Those at column 40 or row 24
            // are outside the window but still inside the larger target, so they are checked.
            if (n.x >= 0 && n.y >= 0)
            {
                EXPECT_EQ(Pixel(n.x, n.y), Rgba(0, 0, 0, 255)) << "beside " << c.x << ", " << c.y;
            }
        }
    }
}
