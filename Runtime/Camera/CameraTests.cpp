/*
 * Checks the values a camera stores and those it derives from them, without drawing anything. The
 * tests cover the serialised fields and defaults, the repair of unusable values, and the pixel
 * rect, aspect and validity that follow from the settings. Each test builds its own scene, whose
 * render manager holds the window that pixel rects and implicit aspects are derived from. Where a
 * test runs a table of cases, one camera goes through all the rows, so each row sets every input
 * its result depends on.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using CameraTest::Cameras;

    // The defaulted comparison lets whole lists be compared at once, so a missing, renamed,
    // retyped or reordered field fails the test.
    struct Field
    {
        std::string name;
        std::string type;
        bool operator==(const Field&) const = default;
    };

    // Keeps only the direct children of the type tree's root. A nested type such as Rectf counts
    // as one field, and its own members are left out.
    std::vector<Field> TopLevelFields(Object& object)
    {
        TypeTree tree;
        GenerateTypeTree(object, tree, 0);
        std::vector<Field> fields;
        for (const TypeTree& child : tree.m_Children)
            fields.push_back({child.m_Name, child.m_Type});
        return fields;
    }
} // namespace

TEST(Camera, StoresItsFieldsInFileOrderWithTheirDefaults)
{
    Cameras scene;
    Camera& camera = scene.Add();
    // These names are the ones in the serialised layout, spaces included, and the base class
    // fields come first.
    const std::vector<Field> expected = {
        {"m_GameObject", "PPtr<GameObject>"},
        {"m_Enabled", "UInt8"},
        {"m_ClearFlags", "int"},
        {"m_BackGroundColor", "ColorRGBA"},
        {"m_NormalizedViewPortRect", "Rectf"},
        {"near clip plane", "float"},
        {"far clip plane", "float"},
        {"field of view", "float"},
        {"orthographic", "bool"},
        {"orthographic size", "float"},
        {"m_Depth", "float"},
        {"m_CullingMask", "BitField"},
        {"m_RenderingPath", "int"},
        {"m_TargetTexture", "PPtr<RenderTexture>"},
    };
    EXPECT_EQ(TopLevelFields(camera), expected);

    EXPECT_EQ(camera.GetClearFlags(), CameraClearFlags::Skybox);
    EXPECT_EQ(camera.GetBackgroundColor(), ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_FLOAT_EQ(camera.GetOrthographicSize(), 100.0f);
    EXPECT_FLOAT_EQ(camera.GetDepth(), 0.0f);
    EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu) << "every layer";
    EXPECT_EQ(camera.GetRenderingPath(), RenderingPath::UsePlayerSettings);
    EXPECT_TRUE(camera.GetEnabled());
    EXPECT_FALSE(camera.HasResolvedTargetTexture());
}

TEST(Camera, ConsistencyKeepsThePathAndClipPlanesUsable)
{
    struct Case
    {
        bool orthographic;
        float nearPlane;
        float farPlane;
        int32_t path;
        float expectedNear;
        float expectedFar;
        int32_t expectedPath;
    };
    // In the first row the perspective near plane is raised from 0.005 to 0.01, and the far plane,
    // now behind it, becomes near + 0.01 = 0.02. An orthographic camera keeps its near plane, even
    // a negative one: -2 gives a far plane of -1.99. Paths are clamped to the range -1 to 2, so 5
    // becomes 2 and -3 becomes -1.
    const Case cases[] = {
        {false, 0.005f, 0.001f, 5, 0.01f, 0.02f, 2},
        {true, 0.005f, 0.001f, -3, 0.005f, 0.015f, -1},
        {false, 0.3f, 1000.0f, 1, 0.3f, 1000.0f, 1},
        {true, -2.0f, -5.0f, 0, -2.0f, -1.99f, 0},
    };
    Cameras scene;
    Camera& camera = scene.Add();
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        camera.SetRenderingPath(static_cast<RenderingPath>(c.path));
        camera.CheckConsistency();
        EXPECT_FLOAT_EQ(camera.GetNear(), c.expectedNear) << c.nearPlane;
        EXPECT_FLOAT_EQ(camera.GetFar(), c.expectedFar) << c.farPlane;
        EXPECT_EQ(static_cast<int32_t>(camera.GetRenderingPath()), c.expectedPath) << c.path;
    }
}

TEST(Camera, LoadingConvertsClearFlagsOfTheOlderEncoding)
{
    // 16640 is 16384 + 256, and the combination loads like 16384 alone. 0 clears nothing, while
    // numbers that belong to neither encoding, such as 5 and -7, fall back to Skybox.
    const std::pair<int32_t, CameraClearFlags> cases[] = {
        {1, CameraClearFlags::Skybox},         {2, CameraClearFlags::SolidColor}, {3, CameraClearFlags::Depth},
        {4, CameraClearFlags::Nothing},        {256, CameraClearFlags::Depth},    {16384, CameraClearFlags::SolidColor},
        {16640, CameraClearFlags::SolidColor}, {0, CameraClearFlags::Nothing},    {5, CameraClearFlags::Skybox},
        {-7, CameraClearFlags::Skybox},
    };
    Cameras scene;
    Camera& camera = scene.Add();
    for (const auto& [stored, loaded] : cases)
    {
        // The cast puts the raw number into the field as a file would, since several of these are
        // not values of the enum. AfterLoad then does the conversion.
        camera.SetClearFlags(static_cast<CameraClearFlags>(stored));
        camera.AfterLoad(AfterLoadMode::LoadedOnMainThread);
        EXPECT_EQ(camera.GetClearFlags(), loaded) << stored;
    }
}

TEST(Camera, PixelRectIsTheViewportOfTheWindowClippedToIt)
{
    struct Case
    {
        Rectf viewport;
        Rectf pixels;
    };
    // The window is 64 x 48. In the third row x runs from -16 to 16 and is cut to 0 to 16; in the
    // fourth, 48 to 80 is cut at 64, leaving a width of 16. A rect wholly to the right keeps its x
    // of 96 but has width 0, and a negative width also becomes 0.
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 64.0f, 48.0f}},
        {{0.5f, 0.25f, 0.5f, 0.5f}, {32.0f, 12.0f, 32.0f, 24.0f}},
        {{-0.25f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 16.0f, 48.0f}},
        {{0.75f, 0.5f, 0.5f, 1.0f}, {48.0f, 24.0f, 16.0f, 24.0f}},
        {{1.5f, 0.0f, 0.5f, 1.0f}, {96.0f, 0.0f, 0.0f, 48.0f}},
        {{0.0f, 0.0f, -0.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 48.0f}},
    };
    Cameras scene(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
    Camera& camera = scene.Add();
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        EXPECT_EQ(camera.GetPixelRect(), c.pixels) << c.viewport.x << ", " << c.viewport.width;
    }

    // The inverse direction divides by the window: 16/64, 12/48, 32/64 and 24/48.
    camera.SetPixelRect(Rectf(16.0f, 12.0f, 32.0f, 24.0f));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    scene.Manager().SetWindowRect(Rectf(0.0f, 0.0f, 0.0f, 48.0f));
    camera.SetPixelRect(Rectf(16.0f, 12.0f, 32.0f, 24.0f));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf()) << "an empty window has no viewport to divide";
}

TEST(Camera, AnImplicitAspectFollowsTheWindowAndAnExplicitOneStays)
{
    Cameras scene(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
    Camera& implicit = scene.Add();
    Camera& explicitAspect = scene.Add();
    EXPECT_FLOAT_EQ(implicit.GetAspect(), 64.0f / 48.0f) << "joining the render manager derives it";
    explicitAspect.SetAspect(2.5f);

    // Changing the window reaches the cameras at once: 48/64 = 0.75 for the implicit aspect.
    scene.Manager().SetWindowRect(Rectf(0.0f, 0.0f, 48.0f, 64.0f));
    EXPECT_FLOAT_EQ(implicit.GetAspect(), 0.75f);
    EXPECT_FLOAT_EQ(explicitAspect.GetAspect(), 2.5f);
    // Half the height gives 48 / 32 = 1.5.
    implicit.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(implicit.GetAspect(), 1.5f) << "a new viewport derives it again";

    // The reset derives the aspect straight away from the current window, without waiting for the
    // next change.
    explicitAspect.ResetAspect();
    EXPECT_TRUE(explicitAspect.IsAspectImplicit());
    EXPECT_FLOAT_EQ(explicitAspect.GetAspect(), 0.75f);
    // A window without height (minimised) keeps a finite aspect instead of dividing by zero.
    scene.Manager().SetWindowRect(Rectf(0.0f, 0.0f, 48.0f, 0.0f));
    EXPECT_FLOAT_EQ(explicitAspect.GetAspect(), 1.0f);
}

TEST(Camera, ValidToRenderOnlyWithAViewportAndUsableProjection)
{
    struct Case
    {
        const char* what;
        Rectf viewport;
        bool orthographic;
        float nearPlane;
        float farPlane;
        float size;
        float fov;
        bool valid;
    };
    // Equal planes count as far before near. A viewport that starts beyond 1 is outside, as is one
    // that ends before 0, such as -1.5 + 1 = -0.5. The orthographic row with near 0 also has a
    // field of view of 0, which shows that neither matters in that mode.
    const Case cases[] = {
        {"the defaults", {0, 0, 1, 1}, false, 0.3f, 1000.0f, 100.0f, 60.0f, true},
        {"no width", {0, 0, 0, 1}, false, 0.3f, 1000.0f, 100.0f, 60.0f, false},
        {"no height", {0, 0, 1, 0.000001f}, false, 0.3f, 1000.0f, 100.0f, 60.0f, false},
        {"right of the target", {1.01f, 0, 1, 1}, false, 0.3f, 1000.0f, 100.0f, 60.0f, false},
        {"left of the target", {-1.5f, 0, 1, 1}, false, 0.3f, 1000.0f, 100.0f, 60.0f, false},
        {"above the target", {0, 1.01f, 1, 1}, false, 0.3f, 1000.0f, 100.0f, 60.0f, false},
        {"below the target", {0, -2.0f, 1, 1}, false, 0.3f, 1000.0f, 100.0f, 60.0f, false},
        {"far before near", {0, 0, 1, 1}, false, 10.0f, 10.0f, 100.0f, 60.0f, false},
        {"perspective near 0", {0, 0, 1, 1}, false, 0.0f, 1000.0f, 100.0f, 60.0f, false},
        {"no field of view", {0, 0, 1, 1}, false, 0.3f, 1000.0f, 100.0f, 0.0f, false},
        {"orthographic near 0", {0, 0, 1, 1}, true, 0.0f, 1000.0f, 100.0f, 0.0f, true},
        {"orthographic size 0", {0, 0, 1, 1}, true, 0.3f, 1000.0f, 0.0f, 60.0f, false},
    };
    Cameras scene;
    Camera& camera = scene.Add();
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        camera.SetOrthographicSize(c.size);
        camera.SetFov(c.fov);
        EXPECT_EQ(camera.IsValidToRender(), c.valid) << c.what;
    }
}
