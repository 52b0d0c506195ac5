// Grab passes in a camera's frame on the headless device: an object's grab passes copy the screen the camera has
// drawn so far, and every texture they borrowed is back in the pool when the camera is done, before the next
// camera of the same frame draws.

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    /// An opaque surface that grabs the screen twice (the unnamed grab and a named one) and shows the named grab
    /// under each of its pixels with red and blue swapped. A named grab is taken once until the textures go back,
    /// so what it shows tells whether they went back before this draw.
    std::string GrabbingShader()
    {
        return "Shader \"Test/Grabbing\" {\n"
               " SubShader {\n  Tags { \"RenderType\" = \"Opaque\" }\n"
               "  GrabPass { }\n"
               "  GrabPass { \"_ScreenCopy\" }\n"
               "  Pass { Program \"vp\" { SubProgram { \"!!GLES\n"
               "#ifdef VERTEX\n"
               "attribute vec4 _glesVertex;\n"
               "uniform mat4 glstate_matrix_mvp;\n"
               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
               "#endif\n"
               "#ifdef FRAGMENT\n"
               "uniform sampler2D _ScreenCopy;\n"
               "uniform mediump vec4 _ScreenParams;\n"
               "void main() { gl_FragColor = texture2D(_ScreenCopy, gl_FragCoord.xy / _ScreenParams.xy).bgra; }\n"
               "#endif\n\" } } }\n"
               " }\n}\n";
    }

    class CameraGrabPassTest : public RenderLoopTest::WorldTest
    {
    protected:
        void SetUp() override
        {
            RenderLoopTest::WorldTest::SetUp();
            if (m_Device == nullptr)
                return;
            InitRenderBufferManager();
            Material& material = m_World->MakeMaterial(GrabbingShader());
            m_World->AddRenderer(m_World->Square(2.0f), Vector3f(0.0f, 0.0f, 4.0f), {&material});
        }
        void TearDown() override
        {
            if (m_Device != nullptr)
            {
                m_World.reset();
                Tintforge::ReleaseGrabTextures();
                CleanupRenderBufferManager();
            }
            RenderLoopTest::WorldTest::TearDown();
        }

        /// A camera at the origin clearing to blue, drawing after the cameras of lower depth.
        Camera& AddBlueCamera(float depth)
        {
            Camera& camera = m_World->AddCamera();
            camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
            camera.SetDepth(depth);
            return camera;
        }
    };
} // namespace

TEST_F(CameraGrabPassTest, TheTexturesACameraGrabbedAreBackInThePoolWhenItIsDone)
{
    AddBlueCamera(0.0f);
    m_World->Frame();
    EXPECT_EQ(Pixel(32, 32), Rgba(255, 0, 0, 255)) << "the square shows the grabbed blue screen, swapped to red";
    EXPECT_EQ(Pixel(1, 1), Rgba(0, 0, 255, 255)) << "around it the camera's clear colour";
    EXPECT_EQ(Tintforge::GetGrabTextureCount(), 0) << "the camera holds no grab after its render";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "both grab textures went back to the pool";
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2u) << "one for each grab pass";

    m_World->Frame();
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2u) << "the next frame borrows the same two again";
    EXPECT_EQ(Pixel(32, 32), Rgba(255, 0, 0, 255));
}

TEST_F(CameraGrabPassTest, ALaterCameraOfTheSameFrameGrabsItsOwnScreenIntoTheTexturesGivenBack)
{
    AddBlueCamera(0.0f);
    // Drawing over the first camera's picture without clearing it: its grab copies the red square on blue.
    AddBlueCamera(1.0f).SetClearFlags(CameraClearFlags::Depth);
    m_World->Frame();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2u)
        << "the second camera borrowed the textures the first gave back, not two more";
    EXPECT_EQ(Pixel(32, 32), Rgba(0, 0, 255, 255))
        << "the second camera's named grab copied the screen anew: its square shows the first one's red, swapped";
}
