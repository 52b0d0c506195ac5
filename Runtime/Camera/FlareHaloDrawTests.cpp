// Flares and halos drawn on a real headless OpenGL ES 2.0 device with the shipped flare and halo shaders: what
// reaches the screen, how flares share pass set-ups, and that a flare with nothing to draw with stays dark.

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderLayers/GUIDrawTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <gtest/gtest.h>

#include <memory>

using GLES20ProgramTestSupport::ExpectPixelNear;

namespace
{
    // The shader lives in a static because the lookup lambdas in SetUp capture nothing and so
    // could not reach a fixture member. Returning a reference to the pointer lets SetUp assign it
    // anew for each test.
    Shader*& FlareShader()
    {
        static Shader* s_Shader = nullptr;
        return s_Shader;
    }
    Shader*& HaloShader()
    {
        static Shader* s_Shader = nullptr;
        return s_Shader;
    }

    class FlareHaloDrawTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture may skip the test; nothing below may then run, as it uses the
            // device without checking it.
            GLES20DrawTest::SetUp();
            if (IsSkipped())
                return;
            cameras = std::make_unique<CameraTest::Cameras>(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
            world = std::make_unique<GUIDrawTest::World>();
            FlareShader() = world->shaders.MakeFromText(
                GUIDrawTest::ReadSourceFile("BuiltinResources/Shaders/Internal-Flare.shader"));
            HaloShader() = world->shaders.MakeFromText(
                GUIDrawTest::ReadSourceFile("BuiltinResources/Shaders/Internal-Halo.shader"));
            FlareManager::SetShaderLookup([] { return FlareShader(); });
            HaloManager::SetShaderLookup([] { return HaloShader(); });
            InitializeBuiltinTextures();
            camera = &cameras->AddWithTransform();
            // The tests call the managers' draw methods directly, so the current camera and both
            // matrices have to be put in place here by hand.
            cameras->Manager().SetCurrentCamera(camera);
            m_Device->SetProjectionMatrix(camera->GetProjectionMatrix(), false);
            m_Device->SetViewMatrix(camera->GetWorldToCameraMatrix());
        }
        void TearDown() override
        {
            // Google Test calls TearDown even after a skipped SetUp. Without a device the camera
            // was never set, and dereferencing it below would be invalid.
            if (m_Device != nullptr)
            {
                // Runs for every test, including those that never added the camera to the flare
                // manager. It has to come before cameras is reset, which would leave the reference
                // dangling.
                GetFlareManager().RemoveCamera(*camera);
                // Handles go before the objects, so the manager is not left with entries for
                // flares already destroyed.
                for (const int handle : m_Flares)
                    GetFlareManager().RemoveFlare(handle);
                for (Object* object : m_Objects)
                    DestroyObjectImmediate(object);
                // The lookups return shaders made through world, so they are cleared before world
                // goes.
                FlareManager::SetShaderLookup(nullptr);
                HaloManager::SetShaderLookup(nullptr);
                world.reset();
                cameras.reset();
                CleanupBuiltinTextures();
            }
            GLES20DrawTest::TearDown();
        }

        /// A one-element flare of the texture (or none), big enough to cover the middle of the screen.
        Flare* MakeFlare(Texture* texture)
        {
            auto* flare = ObjectTest::Create<Flare>(Flare::kClassID);
            // Reset supplies the single default element that the indexing below relies on.
            flare->Reset();
            flare->AfterLoad(AfterLoadMode::CreatedOrCopied);
            flare->SetTexture(texture);
            // Layout 2 is the 1 x 1 grid, so image 0 is the whole texture.
            flare->SetTextureLayout(2);
            flare->SetUseFog(false);
            // With zoom off, brightness does not affect the size: at a depth of 10 the quad
            // reaches 20 x 10 x 0.01 = 2 units to each side of its centre.
            flare->GetElements()[0].m_Size = 20.0f;
            flare->GetElements()[0].m_Zoom = false;
            m_Objects.push_back(flare);
            return flare;
        }
        void AddFlare(Flare* flare, const ColorRGBAf& color)
        {
            const int handle = GetFlareManager().AddFlare();
            // The point has x and y of 0, so the tests read the flare at the middle pixel of the
            // 64 x 64 screen.
            GetFlareManager().UpdateFlare(handle, flare, Vector3f(0, 0, 10), false, 1.0f, color, 1, 6);
            m_Flares.push_back(handle);
        }

        std::unique_ptr<CameraTest::Cameras> cameras;
        std::unique_ptr<GUIDrawTest::World> world;
        Camera* camera = nullptr;
        std::vector<int> m_Flares;
        std::vector<Object*> m_Objects;
    };

    TEST_F(FlareHaloDrawTest, FlaresAddTheirTextureTimesColourAndShareAPassPerTexture)
    {
        Texture2D* white = world->MakeTexture(4, 4, &GUIDrawTest::White);
        Texture2D* other = world->MakeTexture(4, 4, &GUIDrawTest::White);
        GetFlareManager().AddCamera(*camera);
        AddFlare(MakeFlare(white), ColorRGBAf(0.25f, 0, 0, 1));
        AddFlare(MakeFlare(white), ColorRGBAf(0.25f, 0, 0, 1));
        AddFlare(MakeFlare(other), ColorRGBAf(0, 0, 0.5f, 1));
        GetFlareManager().RenderFlares();
        EXPECT_EQ(GetFlareManager().GetLastFlaresDrawn(), 3);
        // Three flares but two textures: the two that use white share one set-up.
        EXPECT_EQ(GetFlareManager().GetLastPassSetups(), 2);
        // Blending adds up: red is 0.25 + 0.25 = 0.5, about 128 of 255, and blue is 0.5 from the
        // third flare alone. The tolerance of 3 absorbs rounding.
        ExpectPixelNear(Pixel(32, 32), {128, 0, 128, 255}, 3);
        // The corner keeps the clear colour, so the quads do not simply fill the screen.
        EXPECT_EQ(Pixel(1, 1), (std::vector<uint8_t>{0, 0, 0, 255}));
    }

    TEST_F(FlareHaloDrawTest, AnUntexturedFlareBeforeAnyPassIsSkippedNotDrawnWithAStalePass)
    {
        Texture2D* white = world->MakeTexture(4, 4, &GUIDrawTest::White);
        GetFlareManager().AddCamera(*camera);
        AddFlare(MakeFlare(nullptr), ColorRGBAf(1, 1, 1, 1));
        GetFlareManager().RenderFlares();
        EXPECT_EQ(GetFlareManager().GetLastFlaresDrawn(), 0);
        EXPECT_EQ(GetFlareManager().GetLastPassSetups(), 0);
        EXPECT_EQ(Pixel(32, 32), (std::vector<uint8_t>{0, 0, 0, 255}));

        // After a textured flare has set the pass up, an untextured one sets it up again for itself.
        AddFlare(MakeFlare(white), ColorRGBAf(0.25f, 0.25f, 0.25f, 1));
        std::swap(m_Flares[0], m_Flares[1]);
        GetFlareManager().RenderFlares();
        // Two flares are registered by now, yet only one counts as drawn.
        EXPECT_EQ(GetFlareManager().GetLastFlaresDrawn(), 1);
    }

    TEST_F(FlareHaloDrawTest, ACameraWithoutBrightnessesDrawsNoFlares)
    {
        // AddCamera is left out on purpose here; the flare itself has a texture and full white
        // colour, so it would show if it were drawn.
        AddFlare(MakeFlare(world->MakeTexture(4, 4, &GUIDrawTest::White)), ColorRGBAf(1, 1, 1, 1));
        GetFlareManager().RenderFlares();
        EXPECT_EQ(GetFlareManager().GetLastFlaresDrawn(), 0);
        EXPECT_EQ(Pixel(32, 32), (std::vector<uint8_t>{0, 0, 0, 255}));
    }

    TEST_F(FlareHaloDrawTest, AHaloIsABrightDiscFadingToNothingAtItsRim)
    {
        auto* halos = ObjectTest::Create<HaloManager>(HaloManager::kClassID);
        // Listing the manager with the other objects makes TearDown destroy it, even when an
        // expectation fails.
        m_Objects.push_back(halos);
        const int handle = halos->AddHalo();
        halos->UpdateHalo(handle, Vector3f(0, 0, 10), ColorRGBA32(255, 255, 255, 255), 3.0f, 1);
        halos->RenderRenderable();
        EXPECT_EQ(halos->GetLastHalosDrawn(), 1);
        const std::vector<uint8_t> centre = Pixel(32, 32);
        EXPECT_GT(centre[0], 200);
        // Halfway to the rim dimmer, beyond the rim nothing.
        const std::vector<uint8_t> half = Pixel(32 + 8, 32);
        EXPECT_LT(half[0], centre[0]);
        // Without this lower bound, a halo that was black at this pixel would also pass as dimmer
        // than the centre.
        EXPECT_GT(half[0], 0);
        EXPECT_EQ(Pixel(32 + 24, 32)[0], 0);

        // A camera that does not see the halo's layer draws nothing.
        m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // Clears bit 0 of the mask and leaves the others set, which excludes the halo added with 1
        // as its last argument.
        camera->SetCullingMask(~1u);
        halos->RenderRenderable();
        EXPECT_EQ(halos->GetLastHalosDrawn(), 0);
        EXPECT_EQ(Pixel(32, 32)[0], 0);
    }
} // namespace
