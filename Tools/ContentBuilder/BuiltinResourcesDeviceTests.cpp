// The engine's built-in resources in a project of its own, started on the headless device: its cube lit by the
// built-in "Diffuse", every entry of the built-in list found by class and name, every built-in shader compiled and
// found by its name, the older names of the built-in shaders finding their current ones, and the terrain's shaders
// found by their names.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tools/ContentBuilder/StartedDataTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
    using GLES20TestSupport::kSize;

    /// A camera looking along +z at a cube 3 units away, whose front face meets a white directional light of
    /// intensity 0.5 at 60 degrees (N.L = 0.5), with no ambient light; the cube's material is the built-in
    /// "Diffuse" in orange.
    const char* const kCubeScene = R"(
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
    m_LocalRotation: {x: 0, y: 0.5, z: 0, w: 0.8660254}
  - class: Light
    id: 7
    m_GameObject: 5
    m_Type: 1
    m_Color: {r: 1, g: 1, b: 1, a: 1}
    m_Intensity: 0.5
  - class: GameObject
    id: 8
    m_Name: "Cube"
    m_Component: [9, 10, 11]
    m_IsActive: 1
  - class: Transform
    id: 9
    m_GameObject: 8
    m_LocalPosition: {x: 0, y: 0, z: 3}
  - class: MeshFilter
    id: 10
    m_GameObject: 8
    m_Mesh: "BuiltinResources.yaml:10202"
  - class: MeshRenderer
    id: 11
    m_GameObject: 8
    m_Materials: ["Looks.yaml:1"]
)";

    class BuiltinResourcesProjectTest : public StartedDataDeviceTest
    {
    protected:
        std::map<std::string, std::string> Sources() const override
        {
            return {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                    {"Scene.yaml", std::string(ContentTest::kSceneWithBlackCamera) + kCubeScene},
                    {"Looks.yaml", "objects:\n  - class: Material\n    id: 1\n    m_Name: \"Orange\"\n"
                                   "    import: {shader: \"Diffuse\", _Color: [1, 0.5, 0, 1]}\n"}};
        }
    };

    /// One entry of the built-in list this engine fills: its file name, class and, for shaders, the shader name.
    struct ListEntry
    {
        const char* name;
        int32_t classID;
        const char* shaderName;
    };

    const ListEntry kBuiltinShaderEntries[] = {
        {"Normal-DiffuseFast.shader", Shader::kClassID, "Legacy Shaders/Diffuse Fast"},
        {"Normal-Bumped.shader", Shader::kClassID, "Bumped Diffuse"},
        {"Normal-Glossy.shader", Shader::kClassID, "Specular"},
        {"Normal-BumpSpec.shader", Shader::kClassID, "Bumped Specular"},
        {"Normal-DiffuseDetail.shader", Shader::kClassID, "Diffuse Detail"},
        {"Normal-VertexLit.shader", Shader::kClassID, "VertexLit"},
        {"Normal-Diffuse.shader", Shader::kClassID, "Diffuse"},
        {"Normal-Parallax.shader", Shader::kClassID, "Parallax Diffuse"},
        {"Normal-ParallaxSpec.shader", Shader::kClassID, "Parallax Specular"},
        {"Illumin-Diffuse.shader", Shader::kClassID, "Self-Illumin/Diffuse"},
        {"Illumin-Bumped.shader", Shader::kClassID, "Self-Illumin/Bumped Diffuse"},
        {"Illumin-Glossy.shader", Shader::kClassID, "Self-Illumin/Specular"},
        {"Illumin-BumpSpec.shader", Shader::kClassID, "Self-Illumin/Bumped Specular"},
        {"Illumin-VertexLit.shader", Shader::kClassID, "Self-Illumin/VertexLit"},
        {"Illumin-Parallax.shader", Shader::kClassID, "Self-Illumin/Parallax Diffuse"},
        {"Illumin-ParallaxSpec.shader", Shader::kClassID, "Self-Illumin/Parallax Specular"},
        {"Reflect-Diffuse.shader", Shader::kClassID, "Reflective/Diffuse"},
        {"Reflect-Bumped.shader", Shader::kClassID, "Reflective/Bumped Diffuse"},
        {"Reflect-Glossy.shader", Shader::kClassID, "Reflective/Specular"},
        {"Reflect-BumpSpec.shader", Shader::kClassID, "Reflective/Bumped Specular"},
        {"Reflect-VertexLit.shader", Shader::kClassID, "Reflective/VertexLit"},
        {"Reflect-BumpNolight.shader", Shader::kClassID, "Reflective/Bumped Unlit"},
        {"Reflect-BumpVertexLit.shader", Shader::kClassID, "Reflective/Bumped VertexLit"},
        {"Reflect-Parallax.shader", Shader::kClassID, "Reflective/Parallax Diffuse"},
        {"Reflect-ParallaxSpec.shader", Shader::kClassID, "Reflective/Parallax Specular"},
        {"Alpha-Diffuse.shader", Shader::kClassID, "Transparent/Diffuse"},
        {"Alpha-Bumped.shader", Shader::kClassID, "Transparent/Bumped Diffuse"},
        {"Alpha-Glossy.shader", Shader::kClassID, "Transparent/Specular"},
        {"Alpha-BumpSpec.shader", Shader::kClassID, "Transparent/Bumped Specular"},
        {"Alpha-VertexLit.shader", Shader::kClassID, "Transparent/VertexLit"},
        {"Alpha-Parallax.shader", Shader::kClassID, "Transparent/Parallax Diffuse"},
        {"Alpha-ParallaxSpec.shader", Shader::kClassID, "Transparent/Parallax Specular"},
        {"AlphaTest-VertexLit.shader", Shader::kClassID, "Transparent/Cutout/VertexLit"},
        {"AlphaTest-Diffuse.shader", Shader::kClassID, "Transparent/Cutout/Diffuse"},
        {"AlphaTest-Bumped.shader", Shader::kClassID, "Transparent/Cutout/Bumped Diffuse"},
        {"AlphaTest-Glossy.shader", Shader::kClassID, "Transparent/Cutout/Specular"},
        {"AlphaTest-BumpSpec.shader", Shader::kClassID, "Transparent/Cutout/Bumped Specular"},
        {"Shadow-ScreenBlur.shader", Shader::kClassID, "Hidden/Shadow-ScreenBlur"},
        {"Camera-DepthTexture.shader", Shader::kClassID, "Hidden/Camera-DepthTexture"},
        {"Camera-DepthNormalTexture.shader", Shader::kClassID, "Hidden/Camera-DepthNormalTexture"},
        {"Internal-PrePassLighting.shader", Shader::kClassID, "Hidden/Internal-PrePassLighting"},
        {"Internal-PrePassCollectShadows.shader", Shader::kClassID, "Hidden/Internal-PrePassCollectShadows"},
        {"Internal-CombineDepthNormals.shader", Shader::kClassID, "Hidden/Internal-CombineDepthNormals"},
        {"Internal-BlitCopy.shader", Shader::kClassID, "Hidden/BlitCopy"},
        {"Decal.shader", Shader::kClassID, "Decal"},
        {"Flare.shader", Shader::kClassID, "FX/Flare"},
        {"Internal-Flare.shader", Shader::kClassID, "Hidden/Internal-Flare"},
        {"skybox cubed.shader", Shader::kClassID, "RenderFX/Skybox Cubed"},
        {"skybox.shader", Shader::kClassID, "RenderFX/Skybox"},
        {"Internal-Halo.shader", Shader::kClassID, "Hidden/Internal-Halo"},
        {"Internal-GUITextureClip.shader", Shader::kClassID, "Hidden/Internal-GUITextureClip"},
        {"Internal-GUITextureClipText.shader", Shader::kClassID, "Hidden/Internal-GUITextureClipText"},
        {"Internal-GUITexture.shader", Shader::kClassID, "Hidden/Internal-GUITexture"},
        {"Internal-GUITextureBlit.shader", Shader::kClassID, "Hidden/Internal-GUITextureBlit"},
        {"Font.shader", Shader::kClassID, "Fenra/Font"},
        {"Particle Add.shader", Shader::kClassID, "Fenra/Particle Add"},
        {"Particle Alpha Blend.shader", Shader::kClassID, "Fenra/Particle Alpha Blend"},
        {"Particle VertexLit Blended.shader", Shader::kClassID, "Fenra/Particle VertexLit Blended"},
    };

    const ListEntry kOthers[] = {
        {"Soft.psd", Texture2D::kClassID, nullptr},
        {"Arial.ttf", Texture2D::kClassID, nullptr},
        {"EscToExit_back.png", Texture2D::kClassID, nullptr},
        {"EscToExit_text.png", Texture2D::kClassID, nullptr},
        {"Arial.ttf", Material::kClassID, nullptr},
        {"Default-Diffuse.mat", Material::kClassID, nullptr},
        {"Default-Particle.psd", Texture2D::kClassID, nullptr},
        {"Default-Particle.mat", Material::kClassID, nullptr},
        {"Arial.ttf", Font::kClassID, nullptr},
        {"Sphere.fbx", Mesh::kClassID, nullptr},
        {"Cube.fbx", Mesh::kClassID, nullptr},
        {"Cylinder.fbx", Mesh::kClassID, nullptr},
        {"Plane.fbx", Mesh::kClassID, nullptr},
        {"Capsule.fbx", Mesh::kClassID, nullptr},
        {"New-Cylinder.fbx", Mesh::kClassID, nullptr},
        {"New-Sphere.fbx", Mesh::kClassID, nullptr},
        {"New-Capsule.fbx", Mesh::kClassID, nullptr},
        {"New-Plane.fbx", Mesh::kClassID, nullptr},
        {"Terrain", MonoScript::kClassID, nullptr},
        {"GUISkin", MonoScript::kClassID, nullptr},
    };

    /// The older names of the built-in shaders with the current names they find.
    const std::pair<const char*, const char*> kOldNames[] = {
        {" VertexLit", "VertexLit"},
        {" Diffuse", "Diffuse"},
        {" Glossy", "Specular"},
        {" Bumped", "Bumped Diffuse"},
        {" BumpedSpecular", "Bumped Specular"},
        {"ParallaxBump/Diffuse", "Parallax Diffuse"},
        {"ParallaxBump/Specular", "Parallax Specular"},
        {"Alpha/VertexLit", "Transparent/VertexLit"},
        {"Alpha/Diffuse", "Transparent/Diffuse"},
        {"Alpha/Glossy", "Transparent/Specular"},
        {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
        {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
        {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
        {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
        {"Reflective/Glossy", "Reflective/Specular"},
        {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
        {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
        {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
        {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
        {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
        {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
        {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
        {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
        {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
        {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
        {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
        {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
        {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
        {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
        {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
        {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
        {" DiffuseDetail", "Diffuse Detail"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {" Decal", "Decal"},
    };

    // Each test is a suite of its own, so that every one gets a process of its own wherever suites share one: the
    // built-in list registers its objects once per process, with the first started data folder.
    using BuiltinCubeProjectTest = BuiltinResourcesProjectTest;
    using BuiltinListTest = BuiltinResourcesProjectTest;
    using BuiltinOlderNamesTest = BuiltinResourcesProjectTest;
    using BuiltinTerrainShadersTest = BuiltinResourcesProjectTest;

    bool Near(int value, int expected)
    {
        return std::abs(value - expected) <= 3;
    }
} // namespace

// A project's own scene with a cube on the built-in mesh and a material on the built-in "Diffuse" by name: the
// cube's face shows the orange lit at N.L = 0.5 (half of 2 x 0.5 x colour), around it the camera's black.
TEST_F(BuiltinCubeProjectTest, TheCubeOnBuiltinDiffuseIsLitByTheLight)
{
    Frame();
    const std::vector<uint8_t> face = Pixel(kSize / 2, kSize / 2);
    EXPECT_TRUE(Near(face[0], 128) && Near(face[1], 64) && face[2] <= 3)
        << int(face[0]) << " " << int(face[1]) << " " << int(face[2]);
    EXPECT_EQ(Pixel(1, 1), (std::vector<uint8_t>{0, 0, 0, 255}));
}

// Every entry of the built-in list this engine fills comes back as an object of its class; every shader among them
// compiled without an error to something the device runs, carries its shader name and is found by it.
TEST_F(BuiltinListTest, EveryEntryIsItsClassAndEveryShaderCompilesAndIsFoundByName)
{
    ObjectTest::LogRecorder log;
    auto check = [&](const ListEntry& entry)
    {
        Object* object = GetBuiltinResourceManager().GetResource(entry.classID, entry.name);
        ASSERT_NE(object, nullptr) << entry.name;
        EXPECT_EQ(object->GetDynamicClassID(), entry.classID) << entry.name;
        if (entry.shaderName == nullptr)
            return;
        auto* shader = static_cast<Shader*>(object);
        EXPECT_EQ(std::string(shader->GetName()), entry.shaderName) << entry.name;
        EXPECT_TRUE(shader->IsSupported()) << entry.name;
        EXPECT_FALSE(Shader::IsDefaultParsedShader(shader->GetParsedShader())) << entry.name;
        EXPECT_EQ(GetScriptMapper().FindShader(entry.shaderName), shader) << entry.shaderName;
    };
    for (const ListEntry& entry : kBuiltinShaderEntries)
        check(entry);
    for (const ListEntry& entry : kOthers)
        check(entry);
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{});
}

// Each older name finds the shader of its current name; the lightmapped ones name shaders the built-in list does
// not have, and find nothing.
TEST_F(BuiltinOlderNamesTest, EachOlderNameFindsItsCurrentShader)
{
    for (const auto& [old, current] : kOldNames)
    {
        Shader* found = GetScriptMapper().FindShader(old);
        if (std::string(current).starts_with("Legacy Shaders/Lightmapped/"))
        {
            EXPECT_EQ(found, nullptr) << old;
            continue;
        }
        ASSERT_NE(found, nullptr) << old;
        EXPECT_EQ(std::string(found->GetName()), current) << old;
    }
}

// The terrain's shaders, which the terrain code finds by name alone: each compiles to something the device runs.
// The three detail shaders take the atlas as "_MainTex" and start with the cutoff the detail renderer sets. The lit
// tree shader names a built-in shader for the imposter's pictures, and not the billboard shader: that one draws
// camera-facing quads and would leave a tree's picture empty.
TEST_F(BuiltinTerrainShadersTest, EachTerrainShaderCompilesAndTheDetailShadersCutAtTheirCutoff)
{
    ObjectTest::LogRecorder log;
    const struct
    {
        const char* name;
        bool detail;
    } shaders[] = {
        {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", false},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", false},
        {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", true},
        {"Hidden/TerrainEngine/Details/Vertexlit", true},
        {"Hidden/TerrainEngine/Details/WavingDoublePass", true},
        {"Terrain/Tree Lit", false},
        {"Hidden/TerrainEngine/BillboardTree", false},
        {"Hidden/TerrainEngine/TreeImposterPicture", false},
    };
    for (const auto& entry : shaders)
    {
        Shader* shader = GetScriptMapper().FindShader(entry.name);
        ASSERT_NE(shader, nullptr) << entry.name;
        EXPECT_EQ(std::string(shader->GetName()), entry.name);
        EXPECT_TRUE(shader->IsSupported()) << entry.name;
        EXPECT_FALSE(Shader::IsDefaultParsedShader(shader->GetParsedShader())) << entry.name;
        if (!entry.detail)
            continue;
        Material* material = Material::CreateMaterialFromShader(shader, 13);
        ASSERT_NE(material, nullptr) << entry.name;
        EXPECT_TRUE(material->HasProperty(FastPropertyName("_MainTex"))) << entry.name;
        EXPECT_FLOAT_EQ(material->GetFloat(FastPropertyName("_Cutoff")), 0.375f) << entry.name;
        DestroyObjectImmediate(material);
    }
    Material* tree = Material::CreateMaterialFromShader(GetScriptMapper().FindShader("Terrain/Tree Lit"), 13);
    ASSERT_NE(tree, nullptr);
    const std::string picture = tree->GetShaderDependency("BillboardShader");
    DestroyObjectImmediate(tree);
    EXPECT_EQ(picture, "Hidden/TerrainEngine/TreeImposterPicture");
    EXPECT_NE(GetScriptMapper().FindShader(picture), nullptr);
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{});
}
