// The camera's matrices and its conversions between world, viewport and screen space.

#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

namespace
{
    using CameraTest::Cameras;

    // The tolerance is absolute and applies to each component by itself, so a failure shows which
    // axis is off.
    void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    }

    /// A camera on a game object with a transform at the origin, looking along +z, in a 1024 x 768 window.
    class CameraConversionTest : public ::testing::Test
    {
    protected:
        // Runs once before the first fixture of the suite is built, so the class registry and the
        // message tables exist before the camera and its transform are created. The tables are
        // built last, after the step that registers the camera's handler.
        static void SetUpTestSuite()
        {
            // The camera's handler of transform changes is registered with the engine's post-start steps.
            ObjectTest::StartClassRegistry();
            Object::CallPostInitializeClasses();
            MessageHandler::BuildTables();
        }

        CameraConversionTest() : m_Camera(m_Scene.AddWithTransform()) {}

        // Must stay declared before m_Camera: members are initialised in declaration order, and
        // the constructor gets m_Camera from this scene. The scene also destroys the camera, so
        // the reference owns nothing.
        Cameras m_Scene{Rectf(0.0f, 0.0f, 1024.0f, 768.0f)};
        Camera& m_Camera;
    };
} // namespace

TEST_F(CameraConversionTest, WorldPointsMapToPixelsAndBack)
{
    // Starts as the opposite of the expected result, so only the call can make the check below
    // pass.
    bool projected = false;
    // Half of 1024 x 768 is (512, 384). The z that comes back is the distance ahead in world
    // units, not a depth between 0 and 1, and the inverse conversion needs the same distance to
    // find the point again.
    ExpectNear(m_Camera.WorldToScreenPoint(Vector3f(0.0f, 0.0f, 10.0f), &projected), Vector3f(512.0f, 384.0f, 10.0f),
               1e-3f, "the point ahead maps to the centre, 10 in front");
    EXPECT_TRUE(projected);

    ExpectNear(m_Camera.ScreenToWorldPoint(Vector3f(512.0f, 384.0f, 10.0f)), Vector3f(0.0f, 0.0f, 10.0f), 1e-3f,
               "and back");
    // Well inside the view: with the default 60 degree field of view, the half height at z = 25 is
    // 25 * tan(30°), about 14.4. The tolerance is looser here because rounding adds up over the
    // projection and its inverse.
    const Vector3f corner(3.0f, -2.0f, 25.0f);
    ExpectNear(m_Camera.ScreenToWorldPoint(m_Camera.WorldToScreenPoint(corner)), corner, 1e-2f,
               "any point in view round-trips");
    ExpectNear(m_Camera.ViewportToWorldPoint(m_Camera.WorldToViewportPoint(corner)), corner, 1e-2f,
               "through the viewport too");
    ExpectNear(m_Camera.WorldToViewportPoint(Vector3f(0.0f, 0.0f, 10.0f)), Vector3f(0.5f, 0.5f, 10.0f), 1e-5f,
               "the centre is the viewport's middle");
}

TEST_F(CameraConversionTest, APointInTheCameraPlaneDoesNotProject)
{
    // Starts true, so the call has to write false itself. At z = 0 the perspective divide would be
    // by zero, so the result is the zero vector instead of an infinite point.
    bool projected = true;
    EXPECT_EQ(m_Camera.WorldToScreenPoint(Vector3f(1.0f, 1.0f, 0.0f), &projected), Vector3f::zero);
    EXPECT_FALSE(projected);
}

TEST_F(CameraConversionTest, ARayThroughTheCentreStartsOnTheNearPlaneAndPointsAhead)
{
    const Ray ray = m_Camera.ScreenPointToRay(Vector2f(512.0f, 384.0f));
    // The origin is at the default near plane distance, 0.3, and not at the camera's own position.
    ExpectNear(ray.m_Origin, Vector3f(0.0f, 0.0f, 0.3f), 1e-4f, "origin");
    ExpectNear(ray.m_Direction, Vector3f(0.0f, 0.0f, 1.0f), 1e-5f, "direction");

    const Ray corner = m_Camera.ViewportPointToRay(Vector2f(1.0f, 1.0f));
    EXPECT_GT(corner.m_Direction.x, 0.0f) << "the top-right corner leans right";
    EXPECT_GT(corner.m_Direction.y, 0.0f) << "and up";
}

TEST_F(CameraConversionTest, AnEmptyViewportGivesTheFallbackRay)
{
    // No width or height is left to divide a pixel position by. The fallback starts at z = 0,
    // which tells it apart from an ordinary ray of this camera, whose origin would be at z = 0.3.
    m_Camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    const Ray ray = m_Camera.ScreenPointToRay(Vector2f(10.0f, 10.0f));
    EXPECT_EQ(ray.m_Origin, Vector3f::zero);
    EXPECT_EQ(ray.m_Direction, Vector3f(0.0f, 0.0f, 1.0f));
}

TEST_F(CameraConversionTest, MovingTheTransformRederivesTheView)
{
    // This first conversion makes the camera derive its matrices, so the move below has something
    // to invalidate.
    EXPECT_NEAR(m_Camera.WorldToScreenPoint(Vector3f(0.0f, 0.0f, 10.0f)).z, 10.0f, 1e-4f);
    m_Camera.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    // Checked before the next conversion, which rebuilds the matrix. The same point is then 10 -
    // (-10) = 20 ahead.
    EXPECT_TRUE(m_Camera.IsWorldToClipDirty());
    EXPECT_NEAR(m_Camera.WorldToScreenPoint(Vector3f(0.0f, 0.0f, 10.0f)).z, 20.0f, 1e-4f);
    ExpectNear(m_Camera.GetCameraToWorldMatrix().GetPosition(), Vector3f(0.0f, 0.0f, -10.0f), 1e-5f, "position");
}

TEST_F(CameraConversionTest, AnExplicitMatrixStaysUntilItIsReset)
{
    Matrix4x4f projection;
    projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.5f, 50.0f);
    m_Camera.SetProjectionMatrix(projection);
    // Neither setter may replace the explicit matrix, but both values are still stored: the
    // perspective expected after the reset uses 30 degrees and aspect 2, with the default planes
    // 0.3 and 1000.
    m_Camera.SetFov(30.0f);
    m_Camera.SetAspect(2.0f);
    EXPECT_FALSE(m_Camera.IsProjectionImplicit());
    EXPECT_TRUE(CompareApproximately(m_Camera.GetProjectionMatrix(), projection));
    // The projection is on the left: a point goes through the view first, then through the
    // projection.
    EXPECT_TRUE(CompareApproximately(m_Camera.GetWorldToClipMatrix(), projection * m_Camera.GetWorldToCameraMatrix()));

    m_Camera.ResetProjectionMatrix();
    Matrix4x4f perspective;
    perspective.SetPerspective(30.0f, 2.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(m_Camera.GetProjectionMatrix(), perspective));

    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    m_Camera.SetWorldToCameraMatrix(view);
    m_Camera.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(7.0f, 0.0f, 0.0f));
    EXPECT_TRUE(CompareApproximately(m_Camera.GetWorldToCameraMatrix(), view)) << "the transform no longer drives it";
    // After the reset the view follows the transform again, including the move made while the
    // explicit view was set, so the point at x = 7 lies at x = 0 for the camera.
    m_Camera.ResetWorldToCameraMatrix();
    EXPECT_NEAR(m_Camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(7.0f, 0.0f, 0.0f)).x, 0.0f, 1e-5f);
}

TEST_F(CameraConversionTest, EachSettingOfTheProjectionRebuildsIt)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(Camera&);
    };
    // The flag is the mode the camera is in before the change. The orthographic size row starts in
    // orthographic mode, since the size has no effect on a perspective matrix.
    const Case cases[] = {
        {"near", false, [](Camera& c) { c.SetNear(1.0f); }},
        {"far", false, [](Camera& c) { c.SetFar(20.0f); }},
        {"field of view", false, [](Camera& c) { c.SetFov(90.0f); }},
        {"orthographic", false, [](Camera& c) { c.SetOrthographic(true); }},
        {"orthographic size", true, [](Camera& c) { c.SetOrthographicSize(3.0f); }},
        {"aspect", false, [](Camera& c) { c.SetAspect(3.0f); }},
    };
    for (const Case& c : cases)
    {
        // Each row starts from the defaults, so no change carries over into the next one.
        m_Camera.Reset();
        m_Camera.SetOrthographic(c.orthographic);
        // Reading the matrix also brings it up to date, so a dirty flag seen after the change
        // comes from that change alone.
        const Matrix4x4f before = m_Camera.GetWorldToClipMatrix();
        c.change(m_Camera);
        EXPECT_TRUE(m_Camera.IsWorldToClipDirty()) << c.name;
        EXPECT_FALSE(CompareApproximately(m_Camera.GetWorldToClipMatrix(), before)) << c.name;
        // Compares the stored projection with one calculated afresh from the current settings.
        EXPECT_TRUE(CompareApproximately(m_Camera.GetProjectionMatrix(),
                                         m_Camera.CalculateProjectionMatrixWithNear(m_Camera.GetNear())))
            << c.name;
    }
}

TEST_F(CameraConversionTest, CopyFromTakesTheSettingsButNotThePathOrLayerDistances)
{
    Camera& other = m_Scene.AddWithTransform();
    other.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    other.GetGameObject()->SetLayer(5);
    other.SetFov(40.0f);
    other.SetNear(2.0f);
    other.SetFar(70.0f);
    other.SetDepth(3.0f);
    other.SetCullingMask(0x10u);
    other.SetClearFlags(CameraClearFlags::Depth);
    other.SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    other.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    other.SetRenderingPath(RenderingPath::VertexLit);
    // Zero for every layer but 3, so the last check can tell a copied array from the camera's own
    // zeros.
    float distances[kCullingLayerCount] = {};
    distances[3] = 50.0f;
    other.SetLayerCullDistances(distances);

    m_Camera.CopyFrom(other);
    // The position belongs to the transform and the layer to the game object, so the copy reaches
    // beyond the camera component.
    ExpectNear(m_Camera.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f), 1e-6f, "position");
    EXPECT_EQ(m_Camera.GetGameObject()->GetLayer(), 5u);
    EXPECT_FLOAT_EQ(m_Camera.GetFov(), 40.0f);
    EXPECT_FLOAT_EQ(m_Camera.GetNear(), 2.0f);
    EXPECT_FLOAT_EQ(m_Camera.GetFar(), 70.0f);
    EXPECT_FLOAT_EQ(m_Camera.GetDepth(), 3.0f);
    EXPECT_EQ(m_Camera.GetCullingMask(), 0x10u);
    EXPECT_EQ(m_Camera.GetClearFlags(), CameraClearFlags::Depth);
    EXPECT_EQ(m_Camera.GetBackgroundColor(), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m_Camera.GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(CompareApproximately(m_Camera.GetWorldToClipMatrix(), other.GetWorldToClipMatrix()));

    EXPECT_EQ(m_Camera.GetRenderingPath(), RenderingPath::UsePlayerSettings) << "the path stays the camera's own";
    EXPECT_FLOAT_EQ(m_Camera.GetLayerCullDistances()[3], 0.0f) << "so do the layer cull distances";
}

TEST_F(CameraConversionTest, LayerCullDistancesReachTheCullerRelativeToTheFarPlane)
{
    float distances[kCullingLayerCount] = {};
    distances[2] = 50.0f;
    m_Camera.SetLayerCullDistances(distances);
    float forCuller[kCullingLayerCount];
    m_Camera.GetLayerCullDistancesForCuller(forCuller);
    // The culler gets the distance minus the far plane, 50 - 1000 = -950. A stored 0 means no
    // distance of its own and is passed on as 0, not as -1000.
    EXPECT_FLOAT_EQ(forCuller[2], 50.0f - 1000.0f);
    EXPECT_FLOAT_EQ(forCuller[0], 0.0f) << "a layer without its own distance keeps the far plane";
}
