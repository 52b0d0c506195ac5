// A scene written as text with a cube (the built-in cube mesh, a material, a lightmap index and tiling), a
// lightmap list and the culling scene: the builder makes a data folder, the player's start-up loads it, the loaded
// objects read back as written and the camera shows the lightmap texel the renderer's index and tiling select.

#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/StartedDataTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
    using LoadingTest::FindGameObject;

    /// The scene's objects after those of ContentTest::kSceneWithBlackCamera.
    const char* const kRendererScene = R"(  - class: GameObject
    id: 4
    m_Name: "Cube"
    m_Component: [5, 6, 7]
    m_IsActive: 1
  - class: Transform
    id: 5
    m_GameObject: 4
    m_LocalPosition: {x: 0, y: 0, z: 3}
  - class: MeshFilter
    id: 6
    m_GameObject: 4
    m_Mesh: "BuiltinResources.yaml:10202"
  - class: MeshRenderer
    id: 7
    m_GameObject: 4
    m_Materials: [9]
    m_LightmapIndex: 1
    m_LightmapTilingOffset: {x: 0.5, y: 0.5, z: 0.5, w: 0}
  - class: Shader
    id: 8
    import: Shaders/Lightmapped.shader
  - class: Material
    id: 9
    m_Name: "Lightmapped"
    import: {shader: "Test/Lightmapped"}
  - class: Texture2D
    id: 10
    m_Name: "First Lightmap"
    import: Textures/First.png
    m_TextureSettings: {m_FilterMode: 0, m_Aniso: 1, m_MipBias: 0, m_WrapMode: 1}
  - class: Texture2D
    id: 11
    m_Name: "Second Lightmap"
    import: Textures/Second.png
    m_TextureSettings: {m_FilterMode: 0, m_Aniso: 1, m_MipBias: 0, m_WrapMode: 1}
  - class: LightmapSettings
    id: 12
    m_Lightmaps: [{m_Lightmap: 10, m_IndirectLightmap: 0}, {m_Lightmap: 11, m_IndirectLightmap: 10}]
  - class: Scene
    id: 13
)";

    /// Every fragment shows the lightmap texel at (0.5, 0.5) moved by the renderer's tiling and offset.
    const char* const kLightmappedShader =
        "Shader \"Test/Lightmapped\" { SubShader { Pass { Program \"vp\" {\n"
        "SubProgram { \"!!GLES\n"
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "uniform mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "uniform sampler2D fenra_Lightmap;\n"
        "uniform mediump vec4 fenra_LightmapST;\n"
        "void main() {\n"
        "  mediump vec2 at = vec2(0.5) * fenra_LightmapST.xy + fenra_LightmapST.zw;\n"
        "  gl_FragColor = texture2D(fenra_Lightmap, at);\n"
        "}\n"
        "#endif\n"
        "\" } } } } }\n";

    using Texel = std::vector<uint8_t>;
    /// The second lightmap's texels: top left, top right, bottom left, bottom right.
    const Texel kSecond[4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 0, 255}};
    const Texel kFirst = {40, 80, 120, 255};

    /// A 2x2 RGBA picture, texels in file order (top row first).
    std::string Picture(const Texel (&texels)[4])
    {
        ImageFileTest::PNGFile file;
        file.width = 2;
        file.height = 2;
        file.colorType = PNG_COLOR_TYPE_RGBA;
        for (const Texel& texel : texels)
            file.samples.insert(file.samples.end(), texel.begin(), texel.end());
        const std::vector<uint8_t> bytes = ImageFileTest::WritePNG(file);
        return std::string(bytes.begin(), bytes.end());
    }

    class RendererAuthoringTest : public StartedDataDeviceTest
    {
    protected:
        std::map<std::string, std::string> Sources() const override
        {
            return {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                    {"Scene.yaml", std::string(ContentTest::kSceneWithBlackCamera) + kRendererScene},
                    {"Shaders/Lightmapped.shader", kLightmappedShader},
                    {"Textures/First.png", Picture({kFirst, kFirst, kFirst, kFirst})},
                    {"Textures/Second.png", Picture(kSecond)}};
        }
    };
} // namespace

TEST_F(RendererAuthoringTest, TheBuiltCubeReadsBackAndShowsTheLightmapItsIndexAndTilingSelect)
{
    Fenra::GameObject* cube = FindGameObject("Cube");
    ASSERT_NE(cube, nullptr);
    auto* renderer = cube->GetComponent<MeshRenderer>();
    auto* filter = cube->GetComponent<MeshFilter>();
    ASSERT_TRUE(renderer != nullptr && filter != nullptr);

    // The cube's fields as the source gives them.
    Mesh* mesh = filter->GetSharedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(std::string(mesh->GetName()), "Cube.fbx");
    EXPECT_EQ(mesh, GetBuiltinResourceManager().GetResource(Mesh::kClassID, "Cube.fbx")) << "the built-in cube";
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    Material* material = renderer->GetMaterial(0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(std::string(material->GetName()), "Lightmapped");
    EXPECT_EQ(renderer->GetLightmapIndex(), 1);
    EXPECT_TRUE(renderer->IsLightmapped());
    EXPECT_EQ(renderer->GetLightmapTilingOffset(), Vector4f(0.5f, 0.5f, 0.5f, 0.0f));

    // The level's managers are the scene's own, not run-time defaults.
    Fenra::Scene* scene = GetScenePtr();
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    ASSERT_TRUE(scene != nullptr && lightmaps != nullptr);
    EXPECT_GT(scene->GetInstanceID(), 0);
    EXPECT_GT(lightmaps->GetInstanceID(), 0);
    const std::vector<LightmapData>& list = lightmaps->GetLightmaps();
    ASSERT_EQ(list.size(), 2u);
    ASSERT_NE(list[0].m_Lightmap.Get(), nullptr);
    ASSERT_NE(list[1].m_Lightmap.Get(), nullptr);
    EXPECT_EQ(std::string(list[0].m_Lightmap->GetName()), "First Lightmap");
    EXPECT_EQ(list[0].m_IndirectLightmap.Get(), nullptr);
    EXPECT_EQ(std::string(list[1].m_Lightmap->GetName()), "Second Lightmap");
    EXPECT_EQ(list[1].m_IndirectLightmap.Get(), list[0].m_Lightmap.Get());

    // Drawn: the renderer joined the loaded scene, and its index and tiling pick the texel.
    struct Case
    {
        const char* what;
        int index;
        Vector4f tilingOffset;
        Texel shown;
    };
    const Case cases[] = {
        {"as loaded: the second lightmap's bottom right", 1, Vector4f(0.5f, 0.5f, 0.5f, 0.0f), kSecond[3]},
        {"the second lightmap's top left", 1, Vector4f(0.5f, 0.5f, 0.0f, 0.5f), kSecond[0]},
        {"the first lightmap", 0, Vector4f(0.5f, 0.5f, 0.0f, 0.5f), kFirst},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        renderer->SetLightmapIndex(c.index);
        renderer->SetLightmapTilingOffset(c.tilingOffset);
        Frame();
        EXPECT_TRUE(renderer->IsInScene());
        EXPECT_EQ(Pixel(32, 32), c.shown);
        EXPECT_EQ(Pixel(2, 2), Rgba(0, 0, 0, 255)) << "the camera's clear around the cube";
    }
}
