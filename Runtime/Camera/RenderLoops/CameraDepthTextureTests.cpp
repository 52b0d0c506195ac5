// A camera's depth textures on the headless device: drawn from its visible list with the built-in depth shaders
// before its opaque objects, sampled by a shader as the encoding says, the soft-particles keyword while one
// exists, and every borrowed texture back in the pool when the camera is done.

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    constexpr float kDepthCameraFar = 10.0f;

    std::string BuiltinDepthShaderText(const std::string& file)
    {
        std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/BuiltinResources/Shaders/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// An opaque surface that shows what the camera's depth texture holds under each of its pixels.
    std::string ShowDepthShader()
    {
        return "Shader \"Test/Show Depth\" {\n"
               " SubShader {\n  Tags { \"RenderType\" = \"Opaque\" }\n"
               "  Pass { Program \"vp\" { SubProgram { \"!!GLES\n"
               "#ifdef VERTEX\n"
               "attribute vec4 _glesVertex;\n"
               "uniform mat4 glstate_matrix_mvp;\n"
               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
               "#endif\n"
               "#ifdef FRAGMENT\n"
               "uniform sampler2D _CameraDepthTexture;\n"
               "uniform mediump vec4 _ScreenParams;\n"
               "void main() { gl_FragColor = texture2D(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy); }\n"
               "#endif\n\" } } }\n"
               " }\n}\n";
    }

    class CameraDepthTextureTest : public RenderLoopTest::WorldTest
    {
    protected:
        void SetUp() override
        {
            RenderLoopTest::WorldTest::SetUp();
            if (m_Device == nullptr)
                return;
            InitRenderBufferManager();
            m_World->shaders.MakeFromText(BuiltinDepthShaderText("Camera-DepthTexture.shader"));
            m_World->shaders.MakeFromText(BuiltinDepthShaderText("Camera-DepthNormalTexture.shader"));
        }
        void TearDown() override
        {
            if (m_Device != nullptr)
            {
                m_World.reset();
                CleanupRenderBufferManager();
            }
            RenderLoopTest::WorldTest::TearDown();
        }

        /// A camera at the origin with its far plane at kDepthCameraFar, asking for the textures of the mode.
        Camera& AddDepthCamera(int mode)
        {
            Camera& camera = m_World->AddCamera();
            camera.SetFar(kDepthCameraFar);
            camera.SetDepthTextureMode(mode);
            return camera;
        }

        /// The square facing the camera at the distance.
        void AddPlane(Material& material, float distance)
        {
            m_World->AddRenderer(m_World->Square(2.0f), Vector3f(0.0f, 0.0f, distance), {&material});
        }

        /// The depth packed into the red, green and blue bytes, as a fraction of the far plane's.
        static float DecodeDepth(const std::vector<uint8_t>& rgba)
        {
            return static_cast<float>(rgba[0]) / 255.0f + static_cast<float>(rgba[1]) / (255.0f * 255.0f) +
                   static_cast<float>(rgba[2]) / (255.0f * 255.0f * 255.0f);
        }

        /// The device texture the global property names; 0 when it names none.
        static TextureID GlobalTexture(const char* name)
        {
            const Tintforge::TexEnv* env = Tintforge::GetGlobalProperties()->GetTexEnv(FastPropertyName(name));
            return env != nullptr ? env->GetEffectiveTextureID() : 0;
        }

        static bool SoftParticles()
        {
            return GetGlobalShaderKeywords().IsEnabled(GetShaderKeyword("SOFTPARTICLES_ON"));
        }
    };
} // namespace

TEST_F(CameraDepthTextureTest, AnOpaqueSurfaceReadsItsOwnDistanceFromTheDepthTextureDrawnBeforeIt)
{
    ASSERT_TRUE(gGraphicsCaps.hasDepthTextures) << "the headless device renders depth textures";
    Material& material = m_World->MakeMaterial(ShowDepthShader());
    AddPlane(material, 4.0f);
    Camera& camera = AddDepthCamera(1);

    m_World->Frame();
    // The eye distance over the far plane's, in the encoding's 1/65025 steps and the rounding of the bytes.
    EXPECT_NEAR(DecodeDepth(Pixel(32, 32)), 4.0f / kDepthCameraFar, 0.0005f) << "the plane's own depth";
    EXPECT_EQ(Pixel(1, 1), Rgba(0, 0, 0, 255)) << "the background stays the camera's clear colour";
    EXPECT_NE(GlobalTexture("_CameraDepthTexture"), 0u);
    EXPECT_EQ(camera.GetDepthTexture(), nullptr) << "the camera holds no texture after its render";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "the depth texture went back to the pool";
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1u);

    m_World->Frame();
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1u) << "the next frame borrows the same texture again";
}

TEST_F(CameraDepthTextureTest, EachModeDrawsItsTexturesAndEveryOneGoesBackToThePool)
{
    struct Case
    {
        int mode;
        size_t textures;
    };
    for (const Case c : {Case{0, 0u}, Case{1, 1u}, Case{2, 1u}, Case{3, 2u}})
    {
        SCOPED_TRACE(c.mode);
        TearDown();
        SetUp();
        Material& material = m_World->MakeMaterial(ShowDepthShader());
        AddPlane(material, 4.0f);
        AddDepthCamera(c.mode);
        m_World->Frame();
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
        EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), c.textures);
        EXPECT_EQ(GlobalTexture("_CameraDepthNormalsTexture") != 0, (c.mode & 2) != 0);
    }
}

TEST_F(CameraDepthTextureTest, SoftParticlesAreOnOnlyWhileADepthTextureIsDrawnWithThemEnabled)
{
    Material& material = m_World->MakeMaterial(ShowDepthShader());
    AddPlane(material, 4.0f);
    Camera& camera = AddDepthCamera(1);
    QualitySettings& quality = *GetQualitySettingsPtr();
    struct Case
    {
        bool soft;
        int mode;
        bool on;
    };
    for (const Case c : {Case{true, 1, true}, Case{false, 1, false}, Case{true, 0, false}, Case{true, 2, false}})
    {
        quality.GetLevel(quality.GetCurrentIndex()).softParticles = c.soft;
        camera.SetDepthTextureMode(c.mode);
        m_World->Frame();
        EXPECT_EQ(SoftParticles(), c.on) << "soft particles " << c.soft << ", mode " << c.mode;
    }
}

TEST_F(CameraDepthTextureTest, ADeviceThatCannotDrawDepthTexturesDrawsNone)
{
    Material& material = m_World->MakeMaterial(ShowDepthShader());
    AddPlane(material, 4.0f);
    AddDepthCamera(1);
    const GraphicsCaps saved = gGraphicsCaps;
    for (void (*disable)(GraphicsCaps&) : {+[](GraphicsCaps& caps) { caps.hasDepthTextures = false; },
                                           +[](GraphicsCaps& caps) { caps.canRenderToTexture = false; },
                                           +[](GraphicsCaps& caps) { caps.shaderLevel = 6; }})
    {
        disable(gGraphicsCaps);
        m_World->Frame();
        EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0u) << "no texture was borrowed";
        gGraphicsCaps = saved;
    }
}
