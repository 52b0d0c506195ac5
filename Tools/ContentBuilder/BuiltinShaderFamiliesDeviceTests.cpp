// The built-in shader families drawn on the headless device: one sphere on the built-in mesh, 1.5 units before a
// camera that clears to red, lit by a white directional light of intensity 0.5 shining the way the camera looks
// (so a surface facing the camera gets the light's full 2 x 0.5), with no ambient light. Each family is checked at
// a few pixels against what its lighting gives there.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tools/ContentBuilder/StartedDataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
    using GLES20TestSupport::kSize;

    /// The scene's objects after those of ContentTest::kSceneWithBlackCamera.
    const char* const kShaderFamiliesScene = R"(
  - class: RenderSettings
    id: 4
    m_AmbientLight: {r: 0, g: 0, b: 0, a: 1}
  - class: GameObject
    id: 5
    m_Name: "Sun"
    m_Component: [6, 7]
    m_IsActive: 1
  - class: Transform
    id: 6
    m_GameObject: 5
  - class: Light
    id: 7
    m_GameObject: 5
    m_Type: 1
    m_Color: {r: 1, g: 1, b: 1, a: 1}
    m_Intensity: 0.5
)";

    constexpr int kCentre = kSize / 2;
    /// Pixels this far left and right of the centre are on the sphere, about 0.6 of its radius out.
    constexpr int kSide = 10;

    class BuiltinShaderFamilyTest : public StartedDataDeviceTest
    {
    protected:
        std::map<std::string, std::string> Sources() const override
        {
            return {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                    {"Scene.yaml", std::string(ContentTest::kSceneWithBlackCamera) + kShaderFamiliesScene}};
        }

        void SetUp() override
        {
            StartedDataDeviceTest::SetUp();
            if (IsSkipped() || HasFatalFailure())
                return;
            Camera* camera = MainCamera();
            ASSERT_NE(camera, nullptr);
            camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        }

        void TearDown() override
        {
            for (Object* object : m_Made)
                DestroyObjectImmediate(object);
            StartedDataDeviceTest::TearDown();
        }

        /// A material on the built-in shader of that name.
        Material& MaterialOn(const char* shaderName)
        {
            Shader* shader = GetScriptMapper().FindShader(shaderName);
            EXPECT_NE(shader, nullptr) << shaderName;
            Material* material = Material::CreateMaterialFromShader(shader, 0);
            m_Made.push_back(material);
            return *material;
        }

        /// A point-sampled 2 x 2 texture of one colour.
        Texture2D* Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
        {
            Texture2D* texture = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
            texture->Reset();
            m_Made.push_back(texture);
            EXPECT_TRUE(texture->InitTexture(2, 2, TexFormat::RGBA32, 0, 1));
            for (int i = 0; i < 4; ++i)
            {
                const uint8_t texel[4] = {r, g, b, a};
                std::memcpy(texture->GetRawImageData() + i * 4, texel, 4);
            }
            texture->SetFilterMode(static_cast<int32_t>(TextureFilterMode::Point));
            texture->UploadTexture(false);
            return texture;
        }

        /// Draws one frame with a sphere of the material before the camera; the pixels of the row through its
        /// centre at the centre and kSide either side.
        struct Row
        {
            std::vector<uint8_t> left, centre, right;
        };
        Row DrawSphere(Material& material)
        {
            Fenra::GameObject* sphere = CreatePrimitive(static_cast<int32_t>(PrimitiveType::Sphere));
            EXPECT_NE(sphere, nullptr);
            if (sphere == nullptr)
                return {};
            sphere->GetComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 1.5f));
            sphere->GetComponent<MeshRenderer>()->SetMaterial(&material, 0);
            Frame();
            Row row{Pixel(kCentre - kSide, kCentre), Pixel(kCentre, kCentre), Pixel(kCentre + kSide, kCentre)};
            DestroyGameObjectHierarchy(*sphere);
            return row;
        }

        static Camera* MainCamera()
        {
            const std::vector<int32_t>& cameras = GetRenderManager().GetOnscreenCameras();
            return cameras.empty() ? nullptr : dynamic_cast<Camera*>(InstanceIDToObject(cameras.front()));
        }

        static Light* Sun()
        {
            const auto& lights = GetLightManager().GetEntries();
            return lights.empty() ? nullptr : lights.front().light;
        }

        std::vector<Object*> m_Made;
    };

    std::string Describe(const std::vector<uint8_t>& pixel)
    {
        return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
    }

    /// Every colour channel within `tolerance` of the expected one.
    void ExpectNear(const std::vector<uint8_t>& pixel, int r, int g, int b, int tolerance, const char* what)
    {
        ASSERT_GE(pixel.size(), 3u);
        EXPECT_TRUE(std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
                    std::abs(pixel[2] - b) <= tolerance)
            << what << ": " << Describe(pixel) << ", expected " << r << " " << g << " " << b;
    }

    void ExpectSame(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance, const char* what)
    {
        ASSERT_GE(a.size(), 3u);
        ASSERT_GE(b.size(), 3u);
        ExpectNear(a, b[0], b[1], b[2], tolerance, what);
    }

    // Each test is a suite of its own, so that every one gets a process of its own wherever suites share one: the
    // built-in list registers its objects once per process, with the first started data folder.
    using DiffuseFamilyTest = BuiltinShaderFamilyTest;
    using BumpedDiffuseFamilyTest = BuiltinShaderFamilyTest;
    using SpecularFamilyTest = BuiltinShaderFamilyTest;
    using TransparentFamilyTest = BuiltinShaderFamilyTest;
    using CutoutFamilyTest = BuiltinShaderFamilyTest;
    using SelfIlluminFamilyTest = BuiltinShaderFamilyTest;
    using ReflectiveFamilyTest = BuiltinShaderFamilyTest;
    using DecalFamilyTest = BuiltinShaderFamilyTest;
    using SkyboxFamilyTest = BuiltinShaderFamilyTest;
} // namespace

// Half grey at the centre, where the surface faces the light; darker, and alike, either side.
TEST_F(DiffuseFamilyTest, DiffuseIsTheAlbedoTimesTheLightAtNDotL)
{
    Material& diffuse = MaterialOn("Diffuse");
    diffuse.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    const Row row = DrawSphere(diffuse);
    ExpectNear(row.centre, 128, 128, 128, 3, "centre");
    EXPECT_LT(row.left[0], row.centre[0]);
    ExpectSame(row.left, row.right, 3, "the two sides");
}

TEST_F(BumpedDiffuseFamilyTest, BumpedDiffuseWithAFlatMapIsDiffuseAndWithATiltedOneDarkerOnOneSide)
{
    Material& diffuse = MaterialOn("Diffuse");
    diffuse.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    const Row plain = DrawSphere(diffuse);

    Material& flat = MaterialOn("Bumped Diffuse");
    flat.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    flat.SetTexture(FastPropertyName("_BumpMap"), Solid(128, 128, 255, 255));
    const Row bumped = DrawSphere(flat);
    ExpectSame(bumped.left, plain.left, 2, "left");
    ExpectSame(bumped.centre, plain.centre, 2, "centre");
    ExpectSame(bumped.right, plain.right, 2, "right");

    // Normals tilted 30 degrees along the surface's tangent: one side turns to the light, the other away.
    Material& tilted = MaterialOn("Bumped Diffuse");
    tilted.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    tilted.SetTexture(FastPropertyName("_BumpMap"), Solid(191, 128, 238, 255));
    const Row turned = DrawSphere(tilted);
    const int darker = std::min(turned.left[0], turned.right[0]);
    const int lighter = std::max(turned.left[0], turned.right[0]);
    EXPECT_GT(lighter - darker, 40) << Describe(turned.left) << " / " << Describe(turned.right);
    EXPECT_LT(darker, plain.left[0] - 20) << "darker than the flat surface on that side";
}

// The highlight sits where the light reflects into the camera: the centre. Away from it (a narrow highlight, of
// shininess 0.7) only the diffuse remains.
TEST_F(SpecularFamilyTest, SpecularIsBrighterThanDiffuseAtTheHighlightOnly)
{
    Material& diffuse = MaterialOn("Diffuse");
    diffuse.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    const Row plain = DrawSphere(diffuse);
    Material& specular = MaterialOn("Specular");
    specular.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    specular.SetFloat(FastPropertyName("_Shininess"), 0.7f);
    const Row glossy = DrawSphere(specular);
    EXPECT_GT(glossy.centre[0], plain.centre[0] + 60) << Describe(glossy.centre);
    ExpectSame(glossy.left, plain.left, 3, "left of the highlight");
    ExpectSame(glossy.right, plain.right, 3, "right of the highlight");
}

// Blue lit at full strength, half over the red background.
TEST_F(TransparentFamilyTest, TransparentDiffuseBlendsByItsAlpha)
{
    Material& transparent = MaterialOn("Transparent/Diffuse");
    transparent.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f));
    const Row row = DrawSphere(transparent);
    ExpectNear(row.centre, 128, 0, 128, 3, "centre");
}

TEST_F(CutoutFamilyTest, CutoutLeavesTheBackgroundWhereTheAlphaIsBelowTheCutoff)
{
    struct Case
    {
        uint8_t alpha;
        bool drawn;
    };
    for (const Case c : {Case{77, false}, Case{179, true}})
    {
        Material& cutout = MaterialOn("Transparent/Cutout/Diffuse");
        cutout.SetTexture(FastPropertyName("_MainTex"), Solid(255, 255, 255, c.alpha));
        cutout.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
        const Row row = DrawSphere(cutout);
        if (c.drawn)
            ExpectNear(row.centre, 255, 255, 255, 3, "alpha above the cutoff");
        else
            ExpectNear(row.centre, 255, 0, 0, 0, "alpha below the cutoff");
    }
}

// With the light off, "Diffuse" is black and the self-illuminated one shows its albedo times the illumination.
TEST_F(SelfIlluminFamilyTest, SelfIlluminShowsItsIlluminationWithoutLight)
{
    Light* sun = Sun();
    ASSERT_NE(sun, nullptr);
    sun->SetEnabled(false);
    Material& diffuse = MaterialOn("Diffuse");
    diffuse.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f));
    ExpectNear(DrawSphere(diffuse).centre, 0, 0, 0, 1, "unlit diffuse");
    Material& glowing = MaterialOn("Self-Illumin/Diffuse");
    glowing.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f));
    ExpectNear(DrawSphere(glowing).centre, 64, 128, 255, 3, "self-illuminated");
}

// A cube map of one colour reflects that colour, as strong as the texture's alpha; the light is off.
TEST_F(ReflectiveFamilyTest, ReflectiveShowsTheCubeMapsColour)
{
    Light* sun = Sun();
    ASSERT_NE(sun, nullptr);
    sun->SetEnabled(false);
    Cubemap* cube = ObjectTest::Create<Cubemap>(Cubemap::kClassID);
    cube->Reset();
    m_Made.push_back(cube);
    ASSERT_TRUE(cube->InitTexture(2, 2, TexFormat::RGBA32, 0, 6));
    for (int i = 0; i < 6 * 4; ++i)
    {
        const uint8_t texel[4] = {0, 200, 100, 255};
        std::memcpy(cube->GetRawImageData() + i * 4, texel, 4);
    }
    cube->UploadTexture(false);
    Material& reflective = MaterialOn("Reflective/Diffuse");
    reflective.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    reflective.SetColor(FastPropertyName("_ReflectColor"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    reflective.SetTexture(FastPropertyName("_Cube"), cube);
    const Row row = DrawSphere(reflective);
    ExpectNear(row.centre, 0, 200, 100, 3, "centre");
    ExpectNear(row.left, 0, 200, 100, 3, "left");
}

// Green at a quarter over the white base, lit at full strength.
TEST_F(DecalFamilyTest, DecalBlendsTheDecalByItsAlpha)
{
    Material& decal = MaterialOn("Decal");
    decal.SetTexture(FastPropertyName("_DecalTex"), Solid(0, 255, 0, 64));
    ExpectNear(DrawSphere(decal).centre, 191, 255, 191, 3, "centre");
}

// The camera's sky on "RenderFX/Skybox" with a colour per face, untinted (0.5): looking along +z it shows the
// front face, turned to +x the left one, turned up the up one.
TEST_F(SkyboxFamilyTest, SkyboxDrawsEachFacesColourInItsDirection)
{
    Material& sky = MaterialOn("RenderFX/Skybox");
    sky.SetTexture(FastPropertyName("_FrontTex"), Solid(255, 0, 0, 255));
    sky.SetTexture(FastPropertyName("_BackTex"), Solid(0, 255, 0, 255));
    sky.SetTexture(FastPropertyName("_LeftTex"), Solid(0, 0, 255, 255));
    sky.SetTexture(FastPropertyName("_RightTex"), Solid(255, 255, 0, 255));
    sky.SetTexture(FastPropertyName("_UpTex"), Solid(0, 255, 255, 255));
    sky.SetTexture(FastPropertyName("_DownTex"), Solid(255, 0, 255, 255));
    GetRenderSettings().SetSkybox(&sky);
    Camera* camera = MainCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetClearFlags(CameraClearFlags::Skybox);
    Transform* eye = camera->GetGameObject()->GetComponent<Transform>();

    struct Case
    {
        Quaternionf rotation;
        int r, g, b;
        const char* face;
    };
    const Case cases[] = {
        {Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 255, 0, 0, "front"},
        {Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f), 0, 0, 255, "left (+x)"},
        {Quaternionf(0.0f, 1.0f, 0.0f, 0.0f), 0, 255, 0, "back"},
        {Quaternionf(-0.70710678f, 0.0f, 0.0f, 0.70710678f), 0, 255, 255, "up"},
    };
    for (const Case& c : cases)
    {
        eye->SetRotation(c.rotation);
        Frame();
        ExpectNear(Pixel(kCentre, kCentre), c.r, c.g, c.b, 2, c.face);
    }
}
