// Skyboxes on a headless OpenGL ES 2.0 device: the box's projection and size, which pass shows in which direction,
// materials without six passes, orthographic cameras, the device matrices left as they were, and the cameras'
// choice of skybox material and clear.

#include "Runtime/Camera/Skybox.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // One colour per pass, so a read-back names the pass that drew it.
    const ColorRGBAf kPassColors[] = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
    };

    // The casts truncate, which loses nothing for the colours used here: 0.2, 0.4 and 0.6 give 51,
    // 102 and 153.
    std::vector<uint8_t> Bytes(const ColorRGBAf& color)
    {
        return Rgba(static_cast<uint8_t>(color.r * 255), static_cast<uint8_t>(color.g * 255),
                    static_cast<uint8_t>(color.b * 255), static_cast<uint8_t>(color.a * 255));
    }

    /// A shader of `passes` passes, pass i a solid kPassColors[i]; without culling or depth writes, as sky shaders
    /// are written (the single quad faces away from the eye).
    std::string SkyShaderText(int passes)
    {
        // The pass count is part of the name, so the 5, 6 and 7 pass shaders have different names.
        std::string text = "Shader \"Test/Sky" + std::to_string(passes) + "\" { SubShader {";
        for (int i = 0; i < passes; ++i)
        {
            // kPassColors has seven entries, so `passes` must not be above 7.
            const ColorRGBAf& c = kPassColors[i];
            text += " Pass { Cull Off ZWrite Off SetTexture[_Dummy] { constantColor (" + std::to_string(c.r) + "," +
                    std::to_string(c.g) + "," + std::to_string(c.b) + ",1) combine constant } }";
        }
        return text + " } }";
    }

    // Matches none of the pass colours, so a pixel that still has it was not painted by the sky.
    const ColorRGBAf kSkyboxBackground(0.2f, 0.4f, 0.6f, 1.0f);

    // Draws into the draw fixture's small target, with test cameras in m_Scene and a
    // RenderSettings object in its manager slot for the scene's skybox. Tests make materials with
    // SkyMaterial, which TearDown destroys together with their shaders.
    class SkyboxTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // Leaves m_Scene null, which is how TearDown knows that the rest of the set-up did not
            // run.
            if (IsSkipped())
                return;
            // The cameras' window has the size of the target, so a full-window camera covers the
            // pixels the tests read.
            m_Scene = std::make_unique<CameraTest::Cameras>(
                Rectf(0.0f, 0.0f, GLES20TestSupport::kSize, GLES20TestSupport::kSize));
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
            m_Settings = ObjectTest::Create<RenderSettings>(RenderSettings::kClassID);
            m_Settings->Reset();
            SetGameManager(ManagerSlot::kRenderSettings, m_Settings);
        }
        void TearDown() override
        {
            if (m_Scene != nullptr)
            {
                m_Scene.reset();
                // Materials are kept by instance ID and not by pointer, so one that is already
                // gone is looked up as null and skipped.
                for (int32_t id : m_Materials)
                {
                    if (auto* material = static_cast<Material*>(InstanceIDToObject(id)))
                    {
                        // Read before the material is destroyed, because afterwards it can no
                        // longer be asked for its shader.
                        Shader* shader = material->GetShaderPPtr();
                        DestroyObjectImmediate(material);
                        if (shader != nullptr)
                            DestroyObjectImmediate(shader);
                    }
                }
                // The slot is emptied before the object is destroyed, so it does not point at a
                // dead object in between.
                SetGameManager(ManagerSlot::kRenderSettings, nullptr);
                DestroyObjectImmediate(m_Settings);
                CleanupBuiltinTextures();
            }
            GLES20DrawTest::TearDown();
        }

        // The fatal ASSERT macros need a function that returns void, so a failure is reported with
        // EXPECT and handed on as null; the calling test then asserts on the result.
        Material* SkyMaterial(int passes)
        {
            Material* material = CreateMaterialFromShaderText(SkyShaderText(passes), 0);
            EXPECT_NE(material, nullptr);
            if (material == nullptr)
                return nullptr;
            m_Materials.push_back(material->GetInstanceID());
            EXPECT_EQ(material->GetPassCount(), passes);
            return material;
        }

        /// A camera at the origin turned by the rotation, as the render manager's current one with its matrices
        /// in the device, over a target cleared to the background.
        Camera& CurrentCamera(const Quaternionf& rotation, bool orthographic = false)
        {
            Camera& camera = m_Scene->AddWithTransform();
            camera.GetGameObject()->GetComponent<Transform>()->SetLocalRotation(rotation);
            camera.SetOrthographic(orthographic);
            camera.SetOrthographicSize(1.0f);
            camera.SetClearFlags(CameraClearFlags::Skybox);
            camera.SetupCurrent();
            // Cleared directly on the device and not with camera.Clear(), which would draw the sky
            // itself. Depth 1 lets the sky through the depth test.
            m_Device->Clear(ClearFlags::All, kSkyboxBackground, 1.0f, 0);
            return camera;
        }

        // The target is 64 pixels wide, so this is pixel (32, 32), straight ahead of the camera.
        std::vector<uint8_t> Centre() { return Pixel(GLES20TestSupport::kSize / 2, GLES20TestSupport::kSize / 2); }

        std::unique_ptr<CameraTest::Cameras> m_Scene;
        RenderSettings* m_Settings = nullptr;
        std::vector<int32_t> m_Materials;
    };

    // Takes degrees and hands on radians, so 90 becomes pi / 2. A positive turn about +y leads
    // from +z towards +x, and a positive one about +x leads from +z down to -y.
    Quaternionf Turn(const Vector3f& axis, float degrees)
    {
        return AxisAngleToQuaternion(axis, degrees * kPI / 180.0f);
    }
} // namespace

// A plain TEST without the device fixture: it only compares matrix entries and draws nothing.
TEST(Skybox, TheBoxIsProjectedWithAHundredthOfTheNearPlaneAndNoFarPlane)
{
    CameraTest::Cameras scene;
    Camera& camera = scene.Add();
    camera.SetNear(0.3f);
    camera.SetFar(1000.0f);
    const Matrix4x4f projection = Skybox::CalculateSkyboxProjection(camera);
    // A hundredth of the near plane of 0.3 is 0.003.
    const Matrix4x4f camerasOwn = camera.CalculateProjectionMatrixWithNear(0.003f);
    EXPECT_FLOAT_EQ(projection.Get(0, 0), camerasOwn.Get(0, 0)) << "the camera's field of view and aspect";
    EXPECT_FLOAT_EQ(projection.Get(1, 1), camerasOwn.Get(1, 1));
    // The far plane of 1000 appears in none of the expected depth terms; they depend on the near
    // plane at most.
    EXPECT_FLOAT_EQ(projection.Get(2, 2), -0.999999f);
    EXPECT_FLOAT_EQ(projection.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(projection.Get(2, 3), 0.003f * -1.999999f);

    camera.SetOrthographic(true);
    const Matrix4x4f square = Skybox::CalculateSkyboxProjection(camera);
    // A scale of 1 is the cotangent of 45 degrees, half the field of view. The orthographic case
    // keeps the identity's x and y scale.
    EXPECT_FLOAT_EQ(square.Get(0, 0), 1.0f) << "a 90-degree field of view whatever the size";
    EXPECT_FLOAT_EQ(square.Get(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(square.Get(2, 2), -0.999999f);
    EXPECT_FLOAT_EQ(square.Get(3, 2), -1.0f);
    // The near plane still counts for an orthographic camera: 0.3 * 0.01 * -1.999999 is about
    // -0.006.
    EXPECT_FLOAT_EQ(square.Get(2, 3), 0.003f * -1.999999f);
}

TEST_F(SkyboxTest, EachPassOfASixPassMaterialShowsInItsDirection)
{
    struct Case
    {
        Quaternionf rotation;
        int pass;
        const char* direction;
    };
    const Vector3f up(0, 1, 0);
    const Vector3f right(1, 0, 0);
    // The turns bring each face of the box to the centre once. Turning 90 degrees about `up`, for
    // example, looks along +x, which is face 2 and so the blue of pass 2.
    const Case cases[] = {
        {Quaternionf::identity, 0, "+z"}, {Turn(up, 180), 1, "-z"},    {Turn(up, 90), 2, "+x"},
        {Turn(up, -90), 3, "-x"},         {Turn(right, -90), 4, "+y"}, {Turn(right, 90), 5, "-y"},
    };
    Material* sky = SkyMaterial(6);
    ASSERT_NE(sky, nullptr);
    for (const Case& c : cases)
    {
        // Also clears the target, so a colour left by the previous direction cannot make this one
        // pass.
        Camera& camera = CurrentCamera(c.rotation);
        Skybox::RenderSkybox(sky, camera);
        EXPECT_EQ(Centre(), Bytes(kPassColors[c.pass])) << "looking along " << c.direction;
        // The far corners too: the whole view is sky, although the box lies ten times beyond the far plane.
        EXPECT_EQ(Pixel(1, 1), Bytes(kPassColors[c.pass])) << c.direction;
        EXPECT_EQ(Pixel(62, 62), Bytes(kPassColors[c.pass])) << c.direction;
    }
}

TEST_F(SkyboxTest, OtherPassCountsDrawOneQuadAheadWithTheFirstPass)
{
    // One count below six and one above it: anything but exactly six passes takes the single-quad
    // path.
    for (int passes : {5, 7})
    {
        Material* sky = SkyMaterial(passes);
        ASSERT_NE(sky, nullptr);
        // Looking up: a box would show its +y face, the single quad follows the eye.
        Camera& camera = CurrentCamera(Turn(Vector3f(1, 0, 0), -90));
        Skybox::RenderSkybox(sky, camera);
        // Red is pass 0. Had the box been drawn, its +y face would show the cyan of pass 4 here.
        EXPECT_EQ(Centre(), Bytes(kPassColors[0])) << passes << " passes";
    }
}

TEST_F(SkyboxTest, AnOrthographicCameraSeesTheBoxInANinetyDegreePerspective)
{
    Material* sky = SkyMaterial(6);
    ASSERT_NE(sky, nullptr);
    // Turned 30 degrees towards +x: the edge between the +z and +x faces lies 45 degrees off the z axis, at
    // tan(15) of the half width right of the centre (pixel 40.6) when the field of view is 90 degrees.
    Camera& camera = CurrentCamera(Turn(Vector3f(0, 1, 0), 30), true);
    Skybox::RenderSkybox(sky, camera);
    // Columns 38 and 43 lie close on either side of the edge at 40.6, so a field of view clearly
    // wider or narrower than 90 degrees would move the edge past one of them.
    EXPECT_EQ(Pixel(38, 32), Bytes(kPassColors[0])) << "left of the edge: +z";
    EXPECT_EQ(Pixel(43, 32), Bytes(kPassColors[2])) << "right of it: +x";
    // Column 2 looks about 43 degrees left of the camera's heading, which is 30 degrees right of
    // +z. That makes 13 degrees left of +z, still on the +z face.
    EXPECT_EQ(Pixel(2, 32), Bytes(kPassColors[0]));
}

TEST_F(SkyboxTest, TheDeviceMatricesAreAsBefore)
{
    // Covers both paths of RenderSkybox: the box changes world and projection, the single quad
    // replaces the view as well.
    for (int passes : {6, 5})
    {
        Material* sky = SkyMaterial(passes);
        ASSERT_NE(sky, nullptr);
        Camera& camera = CurrentCamera(Turn(Vector3f(0, 1, 0), 20));
        // A world matrix other than the identity, so that resetting it instead of restoring it
        // would be noticed.
        m_Device->SetWorldMatrix(Matrix4x4f().SetTranslate(Vector3f(1, 2, 3)));
        DeviceMatrices before;
        SaveDeviceMatrices(before);
        Skybox::RenderSkybox(sky, camera);
        DeviceMatrices after;
        SaveDeviceMatrices(after);
        for (int i = 0; i < 16; ++i)
        {
            // Compared without tolerance: the saved values have to come back unchanged.
            EXPECT_EQ(after.world[i], before.world[i]) << passes << " passes, world " << i;
            EXPECT_EQ(after.view[i], before.view[i]) << passes << " passes, view " << i;
            EXPECT_EQ(after.projection[i], before.projection[i]) << passes << " passes, projection " << i;
        }
    }
}

TEST_F(SkyboxTest, ANullMaterialDrawsNothing)
{
    Camera& camera = CurrentCamera(Quaternionf::identity);
    Skybox::RenderSkybox(nullptr, camera);
    EXPECT_EQ(Centre(), Bytes(kSkyboxBackground));
}

// One camera goes through the choices a step at a time: no skybox at all, the scene's, a component
// without a material, one with a material, and a disabled one. The component wins only while it is
// enabled and has a material.
TEST_F(SkyboxTest, ACameraTakesItsOwnEnabledSkyboxElseTheScenes)
{
    Material* scene = SkyMaterial(6);
    Material* own = SkyMaterial(5);
    ASSERT_TRUE(scene != nullptr && own != nullptr);
    Camera& camera = CurrentCamera(Quaternionf::identity);
    EXPECT_EQ(camera.GetSkyboxMaterial(), nullptr);
    EXPECT_FALSE(camera.HasSkybox());

    m_Settings->SetSkybox(scene);
    EXPECT_EQ(camera.GetSkyboxMaterial(), scene);
    auto* skybox = ObjectTest::Create<Skybox>(Skybox::kClassID);
    skybox->Reset();
    camera.GetGameObject()->AddComponentInternal(skybox);
    EXPECT_EQ(camera.GetSkyboxMaterial(), scene) << "a skybox component without a material";
    skybox->SetMaterial(own);
    EXPECT_EQ(camera.GetSkyboxMaterial(), own);
    skybox->SetEnabled(false);
    EXPECT_EQ(camera.GetSkyboxMaterial(), scene) << "a disabled component";
}

TEST_F(SkyboxTest, ASkyboxCameraClearsOnlyDepthAndStencilAndTheSkyShows)
{
    Material* sky = SkyMaterial(6);
    ASSERT_NE(sky, nullptr);
    Camera& camera = m_Scene->AddWithTransform();
    camera.SetBackgroundColor(kSkyboxBackground);
    camera.SetClearFlags(CameraClearFlags::Skybox);
    m_Scene->Manager().RenderCameras();
    EXPECT_EQ(Centre(), Bytes(kSkyboxBackground)) << "without a skybox material the colour is cleared";

    m_Settings->SetSkybox(sky);
    // Black with depth 0: the sky shows only if the camera resets the depth, and an unpainted
    // pixel matches neither the background nor a pass colour.
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 0.0f, 0);
    {
        // The scope limits the recording to this one RenderCameras call and ends it before the
        // pixel is read back.
        GLES20CallRecorder recorder;
        m_Scene->Manager().RenderCameras();
        // Together with the next check this rules out a colour clear: there is one clear in all,
        // and it names depth and stencil.
        EXPECT_EQ(recorder.Count(GLES20Function::Clear), 1);
        EXPECT_EQ(recorder.Count(GLES20Function::Clear, {GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}), 1)
            << "depth and stencil only: the sky paints the colour";
    }
    EXPECT_EQ(Centre(), Bytes(kPassColors[0])) << "the sky over a depth cleared to 1";

    camera.SetClearFlags(CameraClearFlags::SolidColor);
    m_Scene->Manager().RenderCameras();
    EXPECT_EQ(Centre(), Bytes(kSkyboxBackground)) << "only skybox cameras draw the sky";

    // Clearing by script: the camera's clear, then the sky.
    camera.SetClearFlags(CameraClearFlags::Skybox);
    camera.SetupCurrent();
    // Back to black and depth 0, so the sky of the earlier render cannot satisfy the last check;
    // Clear has to reset the depth and draw.
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 0.0f, 0);
    camera.Clear();
    EXPECT_EQ(Centre(), Bytes(kPassColors[0]));
}

TEST_F(SkyboxTest, ClearWithSkyboxClearsDepthWhenAskedAndDrawsTheSky)
{
    Material* sky = SkyMaterial(6);
    ASSERT_NE(sky, nullptr);
    Camera& camera = CurrentCamera(Turn(Vector3f(0, 1, 0), 90));
    // Neither a null camera nor a camera without a skybox material may change the colour, so one
    // check after both calls is enough.
    ClearWithSkybox(true, nullptr);
    ClearWithSkybox(true, &camera);
    EXPECT_EQ(Centre(), Bytes(kSkyboxBackground)) << "nothing without a skybox material";

    m_Settings->SetSkybox(sky);
    // A depth of 0 keeps every face out unless the clear resets it.
    m_Device->Clear(ClearFlags::All, kSkyboxBackground, 0.0f, 0);
    // The depth of 0 stays in place, so the faces fail the depth test although a material is now
    // set.
    ClearWithSkybox(false, &camera);
    EXPECT_EQ(Centre(), Bytes(kSkyboxBackground)) << "depth not cleared";
    ClearWithSkybox(true, &camera);
    EXPECT_EQ(Centre(), Bytes(kPassColors[2])) << "looking along +x";
}

TEST_F(SkyboxTest, OldClearFlagsBecomeSkyboxForAPerspectiveCameraWithBothSkyboxes)
{
    // `stored` is the raw number put into the camera's clear flags and `loaded` is what AfterLoad
    // has to turn it into. The three bools are the conditions the conversion depends on.
    struct Case
    {
        int32_t stored;
        bool component;
        bool sceneSkybox;
        bool orthographic;
        CameraClearFlags loaded;
    };
    // With both skyboxes and a perspective camera, 256, 16384 and 0 become Skybox, while 2 stays
    // SolidColor. The last four rows each lack one condition: 256 then loads as Depth and 0 as
    // Nothing.
    const Case cases[] = {
        {256, true, true, false, CameraClearFlags::Skybox}, {16384, true, true, false, CameraClearFlags::Skybox},
        {0, true, true, false, CameraClearFlags::Skybox},   {2, true, true, false, CameraClearFlags::SolidColor},
        {256, false, true, false, CameraClearFlags::Depth}, {256, true, false, false, CameraClearFlags::Depth},
        {256, true, true, true, CameraClearFlags::Depth},   {0, true, true, true, CameraClearFlags::Nothing},
    };
    Material* sky = SkyMaterial(6);
    ASSERT_NE(sky, nullptr);
    for (const Case& c : cases)
    {
        // A new camera for each case, because AfterLoad rewrites the flags and an added component
        // would stay on the object.
        Camera& camera = m_Scene->AddWithTransform();
        if (c.component)
        {
            auto* skybox = ObjectTest::Create<Skybox>(Skybox::kClassID);
            skybox->Reset();
            // The component gets no material: for the conversion its presence is enough.
            camera.GetGameObject()->AddComponentInternal(skybox);
        }
        // The settings are shared by all cases, so null is set explicitly; otherwise the skybox of
        // the case before would remain.
        m_Settings->SetSkybox(c.sceneSkybox ? sky : nullptr);
        camera.SetOrthographic(c.orthographic);
        camera.SetClearFlags(static_cast<CameraClearFlags>(c.stored));
        // Called by hand because the camera is created here and not loaded; this call does the
        // conversion.
        camera.AfterLoad(AfterLoadMode::LoadedOnMainThread);
        EXPECT_EQ(camera.GetClearFlags(), c.loaded)
            << c.stored << (c.component ? " component" : "") << (c.sceneSkybox ? " scene sky" : "")
            << (c.orthographic ? " orthographic" : "");
    }
}
