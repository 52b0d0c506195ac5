// A ready-made cube in a started data folder: it takes the built-in cube mesh and "Default-Diffuse.mat" from the
// built-in resources file the game's sources make, and a camera of the loaded scene shows it lit by the scene's
// ambient light.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/StartedDataTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
    /// The scene's objects after those of ContentTest::kSceneWithBlackCamera.
    const char* const kPrimitiveScene = R"(  - class: RenderSettings
    id: 4
    m_AmbientLight: {r: 0.5, g: 0.25, b: 1, a: 1}
)";

    class PrimitiveContentTest : public StartedDataDeviceTest
    {
    protected:
        std::map<std::string, std::string> Sources() const override
        {
            return {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                    {"Scene.yaml", std::string(ContentTest::kSceneWithBlackCamera) + kPrimitiveScene}};
        }
    };
} // namespace

TEST_F(PrimitiveContentTest, ACubeShowsTheBuiltInMeshAndDefaultDiffuse)
{
    Fenra::GameObject* cube = CreatePrimitive(static_cast<int32_t>(PrimitiveType::Cube));
    ASSERT_NE(cube, nullptr);
    auto* filter = cube->GetComponent<MeshFilter>();
    auto* renderer = cube->GetComponent<MeshRenderer>();
    ASSERT_TRUE(filter != nullptr && renderer != nullptr);

    Object* builtinMesh = GetBuiltinResourceManager().GetResource(Mesh::kClassID, "Cube.fbx");
    Object* builtinMaterial = GetBuiltinResourceManager().GetResource(Material::kClassID, kPrimitiveMaterialFile);
    ASSERT_TRUE(builtinMesh != nullptr && builtinMaterial != nullptr);
    EXPECT_EQ(filter->GetSharedMesh(), builtinMesh);
    EXPECT_EQ(renderer->GetCachedMesh(), builtinMesh);
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    Material* material = renderer->GetMaterial(0);
    ASSERT_EQ(material, builtinMaterial);
    EXPECT_EQ(std::string(material->GetShader()->GetName()), "Diffuse");

    // The unit cube three units ahead, with no light: its forward base pass shows the scene's ambient on the white
    // default texture.
    cube->GetComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 3.0f));
    Frame();
    EXPECT_TRUE(renderer->IsInScene());
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(32, 32), Rgba(128, 64, 255, 255), 2);
    EXPECT_EQ(Pixel(2, 2), Rgba(0, 0, 0, 255)) << "the camera's clear around the cube";
}
