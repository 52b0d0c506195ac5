// Cameras clearing a headless OpenGL ES 2.0 target through the real device, read back pixel by pixel.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUIElementTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
    // The components are multiples of 1/255, so the pixels can be compared exactly: 0.2, 0.4 and
    // 0.6 become 51, 102 and 153. kOld is what the target holds before a camera renders, and kQuad
    // is the colour of the depth probe; all three differ, so a pixel tells which one wrote it
    // last.
    constexpr ColorRGBAf kBackground(0.2f, 0.4f, 0.6f, 1.0f);
    const std::vector<uint8_t> kBackgroundBytes = Rgba(51, 102, 153, 255);
    constexpr ColorRGBAf kOld(1.0f, 0.0f, 0.0f, 1.0f);
    const std::vector<uint8_t> kOldBytes = Rgba(255, 0, 0, 255);
    constexpr ColorRGBAf kQuad(0.0f, 1.0f, 0.0f, 1.0f);
    const std::vector<uint8_t> kQuadBytes = Rgba(0, 255, 0, 255);

    /// The device on a 64 x 64 target, and a window of the same size for the cameras.
    class CameraRenderTest : public GLES20DeviceTest
    {
    protected:
        // The camera gets no transform, so tests that use it see a camera position of zero.
        Camera& AddCamera(float depth, const ColorRGBAf& background, CameraClearFlags flags)
        {
            Camera& camera = m_Scene.Add(depth);
            camera.SetBackgroundColor(background);
            camera.SetClearFlags(flags);
            return camera;
        }

        /// Whether depth was cleared to 1 where the target held 0: a quad halfway in depth passes "less or equal".
        bool DepthWasCleared(int x, int y)
        {
            // The quad at clip z = 0 has window depth 0.5, which passes against 1 and fails
            // against 0. Depth writes are off so the probe leaves the depth buffer as it found it,
            // but it does overwrite the colour: read any colour of interest first.
            GfxDepthState test;
            test.depthWrite = 0;
            test.depthFunc = CompareFunction::LessEqual;
            m_Device->SetDepthState(m_Device->CreateDepthState(test));
            // The quad is given in clip space; the camera left its own matrices in the device.
            m_Device->SetWorldMatrix(Matrix4x4f::identity);
            m_Device->SetViewMatrix(Matrix4x4f::identity);
            m_Device->SetProjectionMatrix(Matrix4x4f::identity, false);
            DrawQuad(0.0f, kQuad);
            return Pixel(x, y) == kQuadBytes;
        }

        /// A GUI layer on the camera and one recording element over the whole window.
        void AddGUILayerAndElement(Camera& camera)
        {
            camera.GetGameObject()->AddComponentInternal(ObjectTest::Create<GUILayer>(GUILayer::kClassID));
            GUIElementTest::AddRecordingElement(m_Elements, 0.0f,
                                                Rectf(0.0f, 0.0f, GLES20TestSupport::kSize, GLES20TestSupport::kSize));
            // The record of drawn elements is shared between tests, so it is emptied here and each
            // test counts from zero.
            GUIElementTest::DrawOrder().clear();
        }

        // Elements are looked up by instance ID, so one that is already gone is skipped. The
        // registry then applies the pending removals, and the device goes last. The cameras are
        // destroyed later still, with m_Scene, when the fixture itself is destructed.
        void TearDown() override
        {
            for (int32_t instanceID : m_Elements)
                if (auto* gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(instanceID)))
                    DestroyGameObjectHierarchy(*gameObject);
            GetGUIElementRegistry().ApplyChanges();
            GLES20DeviceTest::TearDown();
        }

        CameraTest::Cameras m_Scene{Rectf(0.0f, 0.0f, GLES20TestSupport::kSize, GLES20TestSupport::kSize)};
        std::vector<int32_t> m_Elements;
    };
} // namespace

TEST_F(CameraRenderTest, ClearFlagsChooseTheBuffersTheCameraClears)
{
    struct Case
    {
        CameraClearFlags flags;
        bool clearsColor;
        bool clearsDepth;
    };
    // Without a skybox material a skybox camera clears its colour as a solid-colour one does.
    const Case cases[] = {
        {CameraClearFlags::SolidColor, true, true},
        {CameraClearFlags::Skybox, true, true},
        {CameraClearFlags::Depth, false, true},
        {CameraClearFlags::Nothing, false, false},
    };
    // The quad in DepthWasCleared is drawn with this program, so it is set up before the cases
    // run.
    UseColorProgram();
    Camera& camera = AddCamera(0.0f, kBackground, CameraClearFlags::SolidColor);
    for (const Case& c : cases)
    {
        // Red and depth 0 differ from what any camera clear would write (the background colour and
        // depth 1), so each buffer shows by itself whether it was touched.
        m_Device->Clear(ClearFlags::All, kOld, 0.0f, 0);
        camera.SetClearFlags(c.flags);
        m_Scene.Manager().RenderCameras();
        // The colour has to be read before DepthWasCleared, which may paint the same pixel green.
        EXPECT_EQ(Pixel(5, 60), c.clearsColor ? kBackgroundBytes : kOldBytes) << static_cast<int>(c.flags);
        EXPECT_EQ(DepthWasCleared(5, 60), c.clearsDepth) << static_cast<int>(c.flags);
    }
    EXPECT_FALSE(m_Device->IsScissorEnabled()) << "the clear's scissor is switched off again";
}

TEST_F(CameraRenderTest, EachCameraClearsItsPixelRectInDepthOrder)
{
    m_Device->Clear(ClearFlags::All, kOld, 1.0f, 0);
    AddCamera(0.0f, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), CameraClearFlags::SolidColor);
    Camera& corner = AddCamera(1.0f, kBackground, CameraClearFlags::SolidColor);
    // On the 64 x 64 window this is the pixel rect (32, 0, 32, 32), with y counted from the
    // bottom. It covers x from 32 to 63 and y from 0 to 31, so (31, 16) and (48, 32) are the first
    // pixels outside it.
    corner.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    m_Scene.Manager().RenderCameras();

    const std::vector<uint8_t> blue = Rgba(0, 0, 255, 255);
    EXPECT_EQ(Pixel(10, 10), blue);
    EXPECT_EQ(Pixel(48, 16), kBackgroundBytes) << "the corner camera renders last, over its bottom-right quarter";
    EXPECT_EQ(Pixel(31, 16), blue) << "just left of its rectangle";
    EXPECT_EQ(Pixel(48, 32), blue) << "just above it";
    int viewport[4] = {};
    m_Device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{32, 0, 32, 32}))
        << "the viewport is the pixel rect of the camera rendered last";
    EXPECT_EQ(m_Scene.Manager().GetCurrentCamera(), &corner);

    // A lower depth renders earlier. The order changes from (0, 1) to (-1, 0), and the change must
    // reach the manager's list before the next render.
    corner.SetDepth(-1.0f);
    m_Scene.Manager().RenderCameras();
    EXPECT_EQ(Pixel(48, 16), blue) << "rendered first now, the full-window camera clears over it";
}

TEST_F(CameraRenderTest, EachCameraIsCurrentFromItsCullOnAndTheLastStaysCurrent)
{
    // Static, so the lambda can use it without a capture. It outlives the test, so it is cleared
    // in case the test runs more than once.
    static std::vector<Camera*> s_CurrentWhileCulling;
    s_CurrentWhileCulling.clear();
    // The terrains are culled inside the camera's cull, before anything of it is drawn.
    GetCameraRenderServices().cullAllTerrains = [](uint32_t)
    { s_CurrentWhileCulling.push_back(GetRenderManager().GetCurrentCamera()); };
    Camera& first = AddCamera(0.0f, kBackground, CameraClearFlags::SolidColor);
    Camera& second = AddCamera(1.0f, kBackground, CameraClearFlags::SolidColor);
    second.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    // Without this, a camera left current earlier could be recorded and hide a render that sets it
    // too late.
    m_Scene.Manager().SetCurrentCamera(nullptr);
    m_Scene.Manager().RenderCameras();
    // The services are shared, so the hook is removed before another test's cull can call it.
    GetCameraRenderServices().cullAllTerrains = nullptr;
    EXPECT_EQ(s_CurrentWhileCulling, (std::vector<Camera*>{&first, &second}));
    EXPECT_EQ(m_Scene.Manager().GetCurrentCamera(), &second);
    // Half of the 64 pixel window; the first camera covers the full 64, as checked after its own
    // render below.
    EXPECT_EQ(m_Scene.Manager().GetCurrentViewport().width, 32) << "the viewport of the camera drawn last";

    // A camera drawn on its own, without a cull, makes itself current for its draw.
    first.Render(CameraRenderFlags::kSetupTarget);
    EXPECT_EQ(m_Scene.Manager().GetCurrentCamera(), &first);
    EXPECT_EQ(m_Scene.Manager().GetCurrentViewport().width, 64);
}

TEST_F(CameraRenderTest, ARenderPublishesTheCamerasShaderValues)
{
    auto* time = ObjectTest::Create<TimeManager>(TimeManager::kClassID);
    SetGameManager(ManagerSlot::kTimeManager, time);
    time->SetTime(2.0);
    // Set apart from the 64 x 64 target, so the expected screen values can only come from the
    // window.
    m_Scene.Manager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    AddCamera(0.0f, kBackground, CameraClearFlags::SolidColor);
    m_Scene.Manager().RenderCameras();

    struct Case
    {
        const char* name;
        Vector4f expected;
        float tolerance;
    };
    // With time t = 2, _Time is (t/20, t, 2t, 3t) and _SinTime takes the sines of t/8, t/4, t/2
    // and t. _ScreenParams ends in 1 + 1/480 and 1 + 1/320. With near 0.3 and far 1000,
    // _ZBufferParams is (1 - far/near, far/near) followed by the same two values divided by far.
    const Case cases[] = {
        {"_Time", Vector4f(0.1f, 2.0f, 4.0f, 6.0f), 1e-6f},
        {"_ProjectionParams", Vector4f(1.0f, 0.3f, 1000.0f, 0.001f), 1e-6f},
        {"_ScreenParams", Vector4f(480.0f, 320.0f, 1.0020833f, 1.003125f), 1e-6f},
        {"_ZBufferParams", Vector4f(-3332.3333f, 3333.3333f, -3.3323333f, 3.3333333f), 1e-3f},
        {"_SinTime", Vector4f(std::sin(0.25f), std::sin(0.5f), std::sin(1.0f), std::sin(2.0f)), 1e-6f},
        {"_WorldSpaceCameraPos", Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases)
    {
        int index = -1;
        // An assertion rather than an expectation: without a valid index the lookup below makes no
        // sense.
        ASSERT_TRUE(FindBuiltinVector(c.name, &index)) << c.name;
        const Vector4f& value = m_Device->GetBuiltinParamValues().GetVector(index);
        // The tolerance is relative for values above 1 and absolute below. For the 3333.3 of
        // _ZBufferParams, 1e-3 allows about 3.3; for a 0 it is taken as it stands.
        EXPECT_NEAR(value.x, c.expected.x, c.tolerance * std::max(1.0f, std::fabs(c.expected.x))) << c.name;
        EXPECT_NEAR(value.y, c.expected.y, c.tolerance * std::max(1.0f, std::fabs(c.expected.y))) << c.name;
        EXPECT_NEAR(value.z, c.expected.z, c.tolerance * std::max(1.0f, std::fabs(c.expected.z))) << c.name;
        EXPECT_NEAR(value.w, c.expected.w, c.tolerance * std::max(1.0f, std::fabs(c.expected.w))) << c.name;
    }
    // The slot is emptied first, so it does not point to a destroyed manager.
    SetGameManager(ManagerSlot::kTimeManager, nullptr);
    DestroyObjectImmediate(time);
}

TEST_F(CameraRenderTest, AnExplicitReplacementSendsNoMessagesAndDrawsNoGUILayer)
{
    Camera& camera = AddCamera(0.0f, kBackground, CameraClearFlags::SolidColor);
    AddGUILayerAndElement(camera);
    // Never parsed: the replacement draws nothing, and only the GUI layer is watched here.
    auto* replacement = ObjectTest::Create<Shader>(Shader::kClassID);

    camera.Render(CameraRenderFlags::kSetupTarget);
    EXPECT_EQ(GUIElementTest::DrawOrder().size(), 1u) << "an ordinary render draws the GUI layer";
    camera.Render(CameraRenderFlags::kSetupTarget, replacement, "RenderType");
    // Still 1: the count runs on from the ordinary render above, so the replacement render added
    // nothing.
    EXPECT_EQ(GUIElementTest::DrawOrder().size(), 1u);
    DestroyObjectImmediate(replacement);
}

TEST_F(CameraRenderTest, TheCamerasOwnReplacementKeepsTheGUILayer)
{
    Camera& camera = AddCamera(0.0f, kBackground, CameraClearFlags::SolidColor);
    AddGUILayerAndElement(camera);
    // A real shader object: the camera keeps it by reference.
    auto* own = ObjectTest::Create<Shader>(Shader::kClassID);
    // Set on the camera instead of passed to Render, so the manager's normal render picks it up.
    // That is the difference from the explicit replacement in the test before.
    camera.SetReplacementShader(own, "RenderType");
    EXPECT_EQ(camera.GetReplacementShader(), own);

    m_Scene.Manager().RenderCameras();
    EXPECT_EQ(GUIElementTest::DrawOrder().size(), 1u) << "not an explicit replacement: the GUI layer still draws";
    // Taken off the camera before the shader is destroyed, so the camera is not left with a
    // reference to it.
    camera.SetReplacementShader(nullptr, "");
    DestroyObjectImmediate(own);
}

TEST_F(CameraRenderTest, RenderObjectScriptsAreCalledOncePerCamera)
{
    static int s_Calls = 0;
    // The counter keeps its value between runs of the test, so it starts again here.
    s_Calls = 0;
    RenderManager::SetInvokeRenderObjectScripts([] { ++s_Calls; });
    AddCamera(0.0f, kBackground, CameraClearFlags::SolidColor);
    AddCamera(1.0f, kBackground, CameraClearFlags::SolidColor);
    m_Scene.Manager().RenderCameras();
    // The callback is set on the class, not on this scene's manager, so it would outlast the test.
    RenderManager::SetInvokeRenderObjectScripts(nullptr);
    // One call for each of the two cameras, not one for the whole RenderCameras.
    EXPECT_EQ(s_Calls, 2);
}
