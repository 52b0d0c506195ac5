// Cameras clearing a headless OpenGL ES 2.0 target through the real device, read back pixel by pixel.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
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

        CameraTest::Cameras m_Scene{Rectf(0.0f, 0.0f, GLES20TestSupport::kSize, GLES20TestSupport::kSize)};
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
    UseColorProgram();
    Camera& camera = AddCamera(0.0f, kBackground, CameraClearFlags::SolidColor);
    for (const Case& c : cases)
    {
        m_Device->Clear(ClearFlags::All, kOld, 0.0f, 0);
        camera.SetClearFlags(c.flags);
        m_Scene.Manager().RenderCameras();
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

    corner.SetDepth(-1.0f);
    m_Scene.Manager().RenderCameras();
    EXPECT_EQ(Pixel(48, 16), blue) << "rendered first now, the full-window camera clears over it";
}
