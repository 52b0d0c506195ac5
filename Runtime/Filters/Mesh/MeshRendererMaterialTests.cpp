// A mesh renderer's own materials on a headless device: instances made through the renderer, and the property
// block laid over a material before its pass.

#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialTestSupport.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // The pass outputs the constant _Color and nothing of the texture, so a drawn pixel is the
    // material's colour itself, white unless set. Culling is off, so the quad's winding does not
    // matter.
    const char* const kTintShader = R"(Shader "Test/RendererTint" {
	Properties { _Color ("Color", Color) = (1,1,1,1) }
	SubShader { Pass { Cull Off SetTexture [_Dummy] { constantColor [_Color] combine constant } } }
})";

    // Keeps the scene, whose null value marks a skipped test, and the instance IDs of the shaders
    // and materials to destroy once the scene is gone.
    class MeshRendererMaterialTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // A skip in the base set-up only returns from that function, so it has to be checked
            // here. Leaving m_Scene null tells TearDown that nothing was built.
            if (IsSkipped())
                return;
            m_Scene = std::make_unique<RendererTestSupport::SceneFixture>();
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
        }
        void TearDown() override
        {
            if (m_Scene != nullptr)
            {
                // The renderers go first, while the materials they refer to still exist; then
                // materials and shaders, the built-in textures, and the base fixture last.
                m_Scene.reset();
                for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
                {
                    if (Object* object = InstanceIDToObject(*it))
                        DestroyObjectImmediate(object);
                }
                CleanupBuiltinTextures();
            }
            GLES20DrawTest::TearDown();
        }

        Material* TintMaterial(const char* name)
        {
            Material* material = CreateMaterialFromShaderText(kTintShader, 0);
            EXPECT_NE(material, nullptr);
            if (material == nullptr)
                return nullptr;
            // The shader is recorded ahead of its material: TearDown walks the list backwards, so
            // each material is destroyed before the shader it uses.
            m_Made.push_back(material->GetShader()->GetInstanceID());
            m_Made.push_back(material->GetInstanceID());
            material->SetName(name);
            return material;
        }

        /// The material's first pass over the whole target; the colour at its centre.
        std::vector<uint8_t> Drawn(Material& material)
        {
            // SetPass uses the properties the material has at this moment, so a colour or a
            // property block must be in place before this call.
            const Tintforge::ChannelBindings* channels = material.SetPass(0);
            EXPECT_NE(channels, nullptr);
            if (channels != nullptr)
                MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
            return Pixel(32, 32);
        }

        std::unique_ptr<RendererTestSupport::SceneFixture> m_Scene;
        std::vector<int32_t> m_Made;
    };
} // namespace

TEST_F(MeshRendererMaterialTest, AnInstantiatedMaterialIsTheRenderersOwnAndStoredInItsSlot)
{
    Material* shared = TintMaterial("Board");
    ASSERT_NE(shared, nullptr);
    MeshRenderer& renderer = m_Scene->AddRenderer(nullptr);
    MeshRenderer& neighbour = m_Scene->AddRenderer(nullptr);
    renderer.SetMaterial(shared, 0);
    neighbour.SetMaterial(shared, 0);

    Material* own = renderer.GetInstantiatedMaterial(0);
    ASSERT_NE(own, nullptr);
    // TintMaterial records only what it creates itself, so the renderer's copy is added by hand;
    // being last, it is destroyed before the material it came from.
    m_Made.push_back(own->GetInstanceID());
    EXPECT_NE(own, shared);
    EXPECT_EQ(std::string(own->GetName()), "Board (Instance)");
    EXPECT_EQ(own->GetOwner(), renderer.GetInstanceID());
    EXPECT_EQ(static_cast<Material*>(renderer.GetMaterial(0)), own) << "stored in the slot";
    EXPECT_EQ(renderer.GetInstantiatedMaterial(0), own) << "made once";

    own->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(Drawn(*own), Rgba(255, 0, 0, 255));
    EXPECT_EQ(Drawn(*static_cast<Material*>(neighbour.GetMaterial(0))), Rgba(255, 255, 255, 255))
        << "the neighbour still draws the shared material";
}

TEST_F(MeshRendererMaterialTest, AnInstanceBeyondTheListGrowsItToReachTheIndex)
{
    Material* shared = TintMaterial("Board");
    ASSERT_NE(shared, nullptr);
    MeshRenderer& renderer = m_Scene->AddRenderer(nullptr);
    renderer.SetMaterial(shared, 0);
    // No built-in resources here: the copy is made of the missing material.
    Material* own = renderer.GetInstantiatedMaterial(3);
    ASSERT_NE(own, nullptr);
    m_Made.push_back(own->GetInstanceID());
    // Index 3 needs four slots, so the list grows from 1 to 4: slot 0 keeps its material, 1 and 2
    // are empty and 3 holds the copy.
    EXPECT_EQ(renderer.GetMaterialCount(), 4);
    EXPECT_EQ(static_cast<Material*>(renderer.GetMaterial(0)), shared) << "earlier slots are kept";
    EXPECT_EQ(static_cast<Material*>(renderer.GetMaterial(1)), nullptr) << "new slots between stay empty";
    EXPECT_EQ(static_cast<Material*>(renderer.GetMaterial(3)), own);
    EXPECT_EQ(renderer.GetInstantiatedMaterial(-1), nullptr);
    EXPECT_EQ(renderer.GetMaterialCount(), 4);
}

TEST_F(MeshRendererMaterialTest, APropertyBlockIsLaidOverTheMaterialBeforeItsPass)
{
    Material* material = TintMaterial("Tint");
    ASSERT_NE(material, nullptr);
    MeshRenderer& renderer = m_Scene->AddRenderer(nullptr);
    // Two slots with only the first filled give both failing cases at the end: index 1 is an empty
    // slot, index 2 lies past the list.
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(material, 0);
    EXPECT_FALSE(renderer.HasCustomProperties());
    EXPECT_FALSE(renderer.ApplyCustomProperties(0)) << "no block";
    EXPECT_FALSE(renderer.HasCustomProperties()) << "asking does not make one";

    ASSERT_TRUE(renderer.GetPropertyBlock().AddVector(FastPropertyName("_Color"), Vector4f(0, 0, 1, 1)));
    EXPECT_EQ(Drawn(*material), Rgba(255, 255, 255, 255)) << "the material's own colour until the block applies";
    EXPECT_TRUE(renderer.HasCustomProperties());
    // Until here the override sits in the block alone. Applying it has to come before SetPass for
    // the same material to turn from white to blue.
    EXPECT_TRUE(renderer.ApplyCustomProperties(0));
    EXPECT_EQ(Drawn(*material), Rgba(0, 0, 255, 255)) << "the block's colour";
    EXPECT_FALSE(renderer.ApplyCustomProperties(1)) << "an empty slot";
    EXPECT_FALSE(renderer.ApplyCustomProperties(2)) << "past the list";
}
