// The flare manager's fading by visibility (screen, far plane, layers, colliders in the way), its handles and
// cameras, and the owners that register with it: LensFlare, FlareLayer and lights with a flare.

#include "Runtime/Camera/FlareManager.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LightTestSupport.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    /// 3 x the frame time of a fixed 30 frames per second clock.
    constexpr float kStep = 3.0f / 30.0f;
    constexpr uint32_t kLayer0 = 1u;

    // Works on its own manager, so handles start at 0 in every test and nothing is shared with the
    // process-wide list. Brightness reads through flareManager(), which lets a derived fixture
    // look at another manager.
    class FlareManagerTest : public PhysicsTest::World
    {
    protected:
        /// Flares and lights hear their transforms move.
        void RegisterTestHandlers() override
        {
            LensFlare::InitializeLensFlareClass();
            Light::InitializeLightClass();
        }
        void SetUp() override
        {
            // The physics world comes up first and goes down last; the flare and the cameras live
            // inside that span.
            PhysicsTest::World::SetUp();
            cameras = std::make_unique<CameraTest::Cameras>();
            camera = &cameras->AddWithTransform();
            flare = ObjectTest::Create<Flare>(Flare::kClassID);
            flare->Reset();
        }
        void TearDown() override
        {
            DestroyObjectImmediate(flare);
            cameras.reset();
            PhysicsTest::World::TearDown();
        }

        /// A point flare on layer 0 at the position, as the manager's entry.
        int AddPoint(const Vector3f& position, uint32_t layerMask = kLayer0, uint32_t ignoreLayers = 6)
        {
            const int handle = flares.AddFlare();
            // The default ignoreLayers of 6 has bits 1 and 2 set, so layers 1 and 2 are neither
            // drawn from nor able to block the ray.
            flares.UpdateFlare(handle, flare, position, false, 1.0f, ColorRGBAf(1, 1, 1, 1), layerMask, ignoreLayers);
            return handle;
        }
        // Gives -1 for a camera that is not registered, a value no fade can reach since levels are
        // clamped to 0 and 1. The handle itself is not checked.
        float Brightness(int handle, const Camera* of = nullptr)
        {
            const std::vector<float>* values = flareManager().GetBrightnesses(of != nullptr ? *of : *camera);
            return values != nullptr ? (*values)[static_cast<size_t>(handle)] : -1.0f;
        }
        // Steps the fixture's own manager, whatever flareManager() returns.
        void Frames(int count)
        {
            for (int i = 0; i < count; ++i)
                flares.Update(*camera, kStep);
        }
        virtual FlareManager& flareManager() { return flares; }

        FlareManager flares;
        std::unique_ptr<CameraTest::Cameras> cameras;
        Camera* camera = nullptr;
        Flare* flare = nullptr;
    };

    TEST_F(FlareManagerTest, AVisibleFlareIsFullAfterTenFramesAndACoveredOneDarkAfterTwenty)
    {
        flares.AddCamera(*camera);
        const int handle = AddPoint(Vector3f(0, 0, 10));
        // Each frame adds 0.1, so nine reach about 0.9 and the tenth gets to 1.
        Frames(9);
        EXPECT_LT(Brightness(handle), 1.0f);
        Frames(1);
        EXPECT_FLOAT_EQ(Brightness(handle), 1.0f);

        // The box stands between the camera and the flare, so the target drops to 0 and each frame
        // takes off 0.05: about 0.05 is left after 19.
        NewBox("cover", Vector3f(0, 0, 5));
        Frames(19);
        EXPECT_GT(Brightness(handle), 0.0f);
        Frames(1);
        // Twenty rounded subtractions may leave a tiny remainder, hence a tolerance instead of an
        // exact 0.
        EXPECT_NEAR(Brightness(handle), 0.0f, 1e-6f);
    }

    TEST_F(FlareManagerTest, ACoverOnAnIgnoredLayerHidesNothing)
    {
        flares.AddCamera(*camera);
        const int handle = AddPoint(Vector3f(0, 0, 10));
        // The box is on layer 1, whose bit is cleared in the ray's mask ~6, so the ray passes
        // through it.
        NewBox("transparent cover", Vector3f(0, 0, 5), 1);
        Frames(10);
        EXPECT_FLOAT_EQ(Brightness(handle), 1.0f);
    }

    TEST_F(FlareManagerTest, FlaresOnIgnoredLayersAreNeverUpdated)
    {
        flares.AddCamera(*camera);
        for (const uint32_t layer : {1u, 2u})
        {
            // The masks are 2 and 4, and both become 0 once the ignored bits of 6 are taken out.
            // The flare is in plain view, so only the layer test can keep it dark.
            const int handle = AddPoint(Vector3f(0, 0, 10), 1u << layer);
            Frames(10);
            EXPECT_FLOAT_EQ(Brightness(handle), 0.0f) << "layer " << layer;
        }
    }

    TEST_F(FlareManagerTest, OffScreenOrBeyondTheFarPlanePointFlaresFadeOut)
    {
        flares.AddCamera(*camera);
        const int handle = AddPoint(Vector3f(0, 0, 10));
        // Brought to full first, so that the fade out has something to take away.
        Frames(10);
        camera->SetFar(50.0f);
        // Still in the middle of the viewport but at depth 100 with the far plane at 50: only the
        // depth test can drop it.
        flares.UpdateFlare(handle, flare, Vector3f(0, 0, 100), false, 1.0f, ColorRGBAf(1, 1, 1, 1), kLayer0, 6);
        Frames(20);
        EXPECT_NEAR(Brightness(handle), 0.0f, 1e-6f);

        // Now behind the camera. It is already dark, so this checks that ten frames do not light
        // it up again.
        flares.UpdateFlare(handle, flare, Vector3f(0, 0, -10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), kLayer0, 6);
        Frames(10);
        EXPECT_FLOAT_EQ(Brightness(handle), 0.0f);
    }

    TEST_F(FlareManagerTest, DirectionalFlaresHaveNoFarTest)
    {
        flares.AddCamera(*camera);
        // The directional flare is tested one unit ahead, beyond this far plane. The point flare
        // added at the same depth serves as the contrast and stays at 0.
        camera->SetFar(0.5f);
        const int handle = flares.AddFlare();
        // A light shining back at the camera: its flare is seen ahead, however near the far plane.
        flares.UpdateFlare(handle, flare, Vector3f(0, 0, -1), true, 1.0f, ColorRGBAf(1, 1, 1, 1), kLayer0, 6);
        const int point = AddPoint(Vector3f(0, 0, 1));
        Frames(10);
        EXPECT_FLOAT_EQ(Brightness(handle), 1.0f);
        EXPECT_FLOAT_EQ(Brightness(point), 0.0f);

        // A light shining the way the camera looks comes from behind it: its flare is not seen.
        flares.UpdateFlare(handle, flare, Vector3f(0, 0, 1), true, 1.0f, ColorRGBAf(1, 1, 1, 1), kLayer0, 6);
        // Twenty frames, because fading from 1 goes at half the step.
        Frames(20);
        EXPECT_NEAR(Brightness(handle), 0.0f, 1e-6f);
    }

    TEST_F(FlareManagerTest, WithoutPhysicsEveryOnScreenFlareIsUnobstructed)
    {
        flares.AddCamera(*camera);
        NewBox("cover", Vector3f(0, 0, 5));
        const int handle = AddPoint(Vector3f(0, 0, 10));
        Frames(10);
        // With physics present the box blocks the ray, which shows that the light gained next
        // comes from the missing manager alone.
        EXPECT_FLOAT_EQ(Brightness(handle), 0.0f);
        // An empty slot makes the visibility check answer yes without casting, so ten frames fill
        // the flare despite the box.
        SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
        Frames(10);
        SetGameManager(ManagerSlot::kPhysicsManager, PhysicsTest::World::manager);
        EXPECT_FLOAT_EQ(Brightness(handle), 1.0f);
    }

    TEST_F(FlareManagerTest, AddFlareHandsOutTheLowestFreeHandle)
    {
        const int a = flares.AddFlare();
        const int b = flares.AddFlare();
        const int c = flares.AddFlare();
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(c, 2);
        // Freed in the order 1, 0 but handed out as 0, 1: the search goes by index, not by time of
        // release. With nothing free left, the next handle is 3.
        flares.RemoveFlare(b);
        flares.RemoveFlare(a);
        EXPECT_EQ(flares.AddFlare(), a);
        EXPECT_EQ(flares.AddFlare(), b);
        EXPECT_EQ(flares.AddFlare(), 3);
    }

    TEST_F(FlareManagerTest, AReusedHandleStartsDarkForEveryCamera)
    {
        flares.AddCamera(*camera);
        const int handle = AddPoint(Vector3f(0, 0, 10));
        Frames(10);
        // Removal leaves the brightness at 1; it is AddFlare that sets it back to 0.
        flares.RemoveFlare(handle);
        EXPECT_EQ(flares.AddFlare(), handle);
        EXPECT_FLOAT_EQ(Brightness(handle), 0.0f);
    }

    TEST_F(FlareManagerTest, ACameraWithoutFlareLayerHasNoBrightnesses)
    {
        AddPoint(Vector3f(0, 0, 10));
        // Update looks the camera up without inserting it, so stepping an unregistered camera must
        // not create a list.
        Frames(3);
        EXPECT_EQ(flares.GetBrightnesses(*camera), nullptr);
    }

    // The owners register with the process-wide flares.
    class FlareOwnersTest : public FlareManagerTest
    {
    protected:
        // Redirects Brightness to the list that components register with.
        FlareManager& flareManager() override { return GetFlareManager(); }
        // Fades one given camera in the process-wide manager; the inherited Frames would step the
        // fixture's own one instead.
        void GlobalFrames(Camera& of, int count)
        {
            for (int i = 0; i < count; ++i)
                GetFlareManager().Update(of, kStep);
        }
    };

    TEST_F(FlareOwnersTest, EnablingAFlareLayerAgainZeroesThatCameraOnly)
    {
        Camera& other = cameras->AddWithTransform(1.0f);
        auto* layer = static_cast<FlareLayer*>(AddComponent(*camera->GetGameObject(), FlareLayer::kClassID));
        AddComponent(*other.GetGameObject(), FlareLayer::kClassID);
        Fenra::GameObject& owner = NewObject("flare", Vector3f(0, 0, 10));
        auto* lens = static_cast<LensFlare*>(AddComponent(owner, LensFlare::kClassID));
        lens->SetFlare(flare);
        // Fatal on failure, because the handle is used as an index below.
        ASSERT_NE(lens->GetHandle(), -1);
        GlobalFrames(*camera, 10);
        GlobalFrames(other, 10);
        ASSERT_FLOAT_EQ(Brightness(lens->GetHandle()), 1.0f);

        // Disabling drops the camera's list and enabling makes a new one filled with 0. The other
        // camera has a list of its own and stays at 1.
        layer->SetEnabled(false);
        EXPECT_EQ(GetFlareManager().GetBrightnesses(*camera), nullptr);
        layer->SetEnabled(true);
        EXPECT_FLOAT_EQ(Brightness(lens->GetHandle()), 0.0f);
        EXPECT_FLOAT_EQ(Brightness(lens->GetHandle(), &other), 1.0f);
    }

    TEST_F(FlareOwnersTest, ALensFlareSendsItsValuesAndLeavesWhenDisabled)
    {
        Fenra::GameObject& owner = NewObject("flare", Vector3f(1, 2, 3), 4);
        auto* lens = static_cast<LensFlare*>(AddComponent(owner, LensFlare::kClassID));
        lens->SetFlare(flare);
        lens->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        lens->SetBrightness(0.75f);
        const int handle = lens->GetHandle();
        ASSERT_GE(handle, 0);
        // This reference points into the manager's vector, so it holds only until a flare is
        // added, which may move the entries.
        const FlareEntry& entry = GetFlareManager().GetEntries()[static_cast<size_t>(handle)];
        EXPECT_TRUE(entry.used);
        EXPECT_EQ(entry.flare.Get(), flare);
        EXPECT_EQ(entry.position, Vector3f(1, 2, 3));
        EXPECT_FALSE(entry.directional);
        EXPECT_FLOAT_EQ(entry.brightness, 0.75f);
        EXPECT_FLOAT_EQ(entry.color.g, 0.25f);
        // The object's layer number 4 becomes the single bit 16.
        EXPECT_EQ(entry.layerMask, 1u << 4);
        EXPECT_EQ(entry.ignoreLayers, 6u);

        // Moving the transform is enough to update the entry, with no call on the flare itself.
        // This depends on the handlers registered by the fixture.
        owner.GetComponent<Transform>()->SetPosition(Vector3f(4, 5, 6));
        EXPECT_EQ(GetFlareManager().GetEntries()[static_cast<size_t>(handle)].position, Vector3f(4, 5, 6));

        lens->SetEnabled(false);
        EXPECT_EQ(lens->GetHandle(), -1);
        // The local copy of the handle still indexes the entry, because freeing only clears its
        // flag.
        EXPECT_FALSE(GetFlareManager().GetEntries()[static_cast<size_t>(handle)].used);
    }

    TEST_F(FlareOwnersTest, ALightWithAFlareRegistersItsStrengthColourAndIgnoreLayers)
    {
        auto* settings = ObjectTest::Create<RenderSettings>(RenderSettings::kClassID);
        settings->Reset();
        SetGameManager(ManagerSlot::kRenderSettings, settings);
        settings->SetFlareStrength(0.5f);
        {
            // The inner scope ends the lights before the settings are taken out of their slot and
            // destroyed.
            LightTest::Scene lights;
            Light& light = lights.Add(LightType::Point, 2.0f, Vector3f(0, 1, 0));
            light.SetColor(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
            // A light without a flare takes up no entry.
            EXPECT_EQ(light.GetFlareHandle(), -1);
            light.SetFlare(flare);
            const int handle = light.GetFlareHandle();
            ASSERT_GE(handle, 0);
            const FlareEntry& entry = GetFlareManager().GetEntries()[static_cast<size_t>(handle)];
            // The brightness is the flare strength of the settings. The light's intensity of 2
            // goes into the colour instead: (0.5, 0.25, 0.125) becomes (1, 0.5, 0.25).
            EXPECT_FLOAT_EQ(entry.brightness, 0.5f);
            EXPECT_FLOAT_EQ(entry.color.r, 1.0f);
            EXPECT_FLOAT_EQ(entry.color.g, 0.5f);
            EXPECT_FLOAT_EQ(entry.color.b, 0.25f);
            EXPECT_EQ(entry.ignoreLayers, 6u);
            EXPECT_EQ(entry.position, Vector3f(0, 1, 0));

            // A changed strength has to reach flares that are already registered, without the
            // light being touched.
            settings->SetFlareStrength(0.25f);
            EXPECT_FLOAT_EQ(GetFlareManager().GetEntries()[static_cast<size_t>(handle)].brightness, 0.25f);

            light.SetType(LightType::Directional);
            EXPECT_TRUE(GetFlareManager().GetEntries()[static_cast<size_t>(handle)].directional);

            // Taking the flare away frees the entry although the light itself stays.
            light.SetFlare(nullptr);
            EXPECT_EQ(light.GetFlareHandle(), -1);
            EXPECT_FALSE(GetFlareManager().GetEntries()[static_cast<size_t>(handle)].used);
        }
        SetGameManager(ManagerSlot::kRenderSettings, nullptr);
        DestroyObjectImmediate(settings);
    }
} // namespace
