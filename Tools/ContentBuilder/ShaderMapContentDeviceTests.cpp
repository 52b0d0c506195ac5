// Shaders in a started data folder: the shader-name map read with "mainData" finds every shader the build ships
// by its source name, so "UsePass" and "Fallback" resolve while the player loads them, the built-in shaders
// among them; and the game's own tinted transparent material draws blended in the transparent queue.

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Tools/ContentBuilder/StartedDataTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
    // The pass is named "Green" here, while the user shader below asks for "GREEN", so resolving
    // it also shows that a pass is found whatever the case of its name. Its colour is a constant,
    // so a drawn pixel doesn't depend on a texture.
    const char* const kBaseShader = "Shader \"Test/Base\" {\n"
                                    "\tSubShader { Pass { Name \"Green\" Cull Off SetTexture [_Dummy] { "
                                    "constantColor (0,1,0,1) combine constant } } }\n"
                                    "}\n";
    // Its own subshader is the base's pass; the fallback adds a copy of the base's subshader.
    const char* const kUserShader = "Shader \"Test/User\" {\n"
                                    "\tSubShader { UsePass \"Test/Base/GREEN\" }\n"
                                    "\tFallback \"Test/Base\"\n"
                                    "}\n";
    // The user shader has the lower id and comes before the base it refers to, so its references
    // can't lean on the order in which the sources list the shaders.
    const char* const kShaderMapShaders = "objects:\n  - class: Shader\n    id: 1\n    import: Shaders/User.shader\n"
                                          "  - class: Shader\n    id: 2\n    import: Shaders/Base.shader\n";

    /// The scene's objects after those of ContentTest::kSceneWithBlackCamera: a renderer that uses the game's
    /// tinted material, so that the game's material file ships.
    const char* const kShaderMapScene = R"(  - class: GameObject
    id: 4
    m_Name: "Glass"
    m_Component: [5, 6]
    m_IsActive: 1
  - class: Transform
    id: 5
    m_GameObject: 4
  - class: MeshRenderer
    id: 6
    m_GameObject: 4
    m_Materials: ["Materials.yaml:2"]
)";

    class ShaderMapContentTest : public StartedDataDeviceTest
    {
    protected:
        // Paths are relative to the source root, and the import lines in kShaderMapShaders must
        // match the two shader keys.
        std::map<std::string, std::string> Sources() const override
        {
            // The scene is one YAML list made of two strings: kShaderMapScene has no header of its
            // own, and its ids 4 to 6 must stay clear of those the first string uses.
            std::map<std::string, std::string> tree = {
                {"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                {"Scene.yaml", std::string(ContentTest::kSceneWithBlackCamera) + kShaderMapScene},
                {"Shaders.yaml", kShaderMapShaders},
                {"Shaders/Base.shader", kBaseShader},
                {"Shaders/User.shader", kUserShader}};
            // The game's materials as it ships them, with the board's assets their floor takes its texture from.
            ContentTest::AddGameSource(tree, "Materials.yaml");
            ContentTest::AddGameSource(tree, "BoardAssets.yaml");
            return tree;
        }

        // Gives null when there is no mapper, so a test asserts the result before it reads through
        // it.
        static Shader* Find(const char* name)
        {
            ScriptMapper* mapper = GetScriptMapperPtr();
            return mapper != nullptr ? mapper->FindShader(name) : nullptr;
        }
    };
} // namespace

TEST_F(ShaderMapContentTest, TheMapOfMainDataNamesEveryShippedShader)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    ASSERT_NE(mapper, nullptr) << "read with the global managers into its slot";
    // The second half of each map entry is the name; the set makes the lookups below independent
    // of the map's order.
    std::set<std::string> names;
    for (const auto& [shader, name] : mapper->GetShaders().GetObjectToName())
        names.insert(name);
    // Two shaders written by this test, one of the game's, and three that no source here declares.
    for (const char* name :
         {"Test/Base", "Test/User", "Game/Tinted Transparent", "Diffuse", "VertexLit", "Hidden/Internal-GUITexture"})
    {
        // A missing name is reported and the loop goes on, but a shader that doesn't load ends the
        // test, since the lines after it dereference the pointer.
        EXPECT_EQ(names.count(name), 1u) << name;
        Shader* shader = Find(name);
        ASSERT_NE(shader, nullptr) << name << " loads through its map entry";
        EXPECT_EQ(std::string(shader->GetName()), name);
        EXPECT_TRUE(shader->IsSupported()) << name;
    }
    // Two nulls would compare equal too; the loop above has already shown that "Diffuse" is found.
    EXPECT_EQ(Find(" Diffuse"), Find("Diffuse")) << "an older built-in name finds the current one";
    EXPECT_EQ(Find("Hidden/Internal-GUITexture"),
              GetBuiltinResourceManager().GetResource(Shader::kClassID, "Internal-GUITexture.shader"))
        << "the GUI texture's default material takes its shader from the built-in file";
}

TEST_F(ShaderMapContentTest, UsePassAndFallbackResolveWhileThePlayerLoads)
{
    Shader* base = Find("Test/Base");
    Shader* user = Find("Test/User");
    ASSERT_TRUE(base != nullptr && user != nullptr);
    const Tintforge::IntShader* parsed = user->GetParsedShader();
    ASSERT_NE(parsed, nullptr);
    // One subshader comes from the shader's own text and one from "Test/Base", which has a single
    // subshader to add.
    ASSERT_EQ(parsed->GetSubShaderCount(), 2) << "its own and the fallback's";
    ASSERT_EQ(parsed->GetSubShader(0).GetPassCount(), 1);
    EXPECT_EQ(parsed->GetSubShader(0).GetPass(0), base->GetParsedShader()->GetSubShader(0).GetPass(0))
        << "the base's own pass";
    // The base is listed twice because the user shader refers to it twice, by UsePass and by
    // Fallback; the list keeps the repeat.
    EXPECT_EQ(parsed->GetUsedShaders(), (std::vector<int32_t>{base->GetInstanceID(), base->GetInstanceID()}));

    // Drawn over black, the base's constant colour (0,1,0,1) must come out as (0,255,0,255), which
    // shows that the borrowed pass works and not just that it is linked.
    Material* material = Material::CreateMaterialFromShader(user, 0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(DrawMaterialOver(ColorRGBAf(0, 0, 0, 1), *material), Rgba(0, 255, 0, 255));
    // The test created this material itself, so it destroys it too.
    DestroyObjectImmediate(material);
}

TEST_F(ShaderMapContentTest, TheBuiltInDiffuseFallsBackToVertexLit)
{
    Shader* diffuse = Find("Diffuse");
    Shader* vertexLit = Find("VertexLit");
    ASSERT_TRUE(diffuse != nullptr && vertexLit != nullptr);
    // The map and the built-in resource manager must lead to the same object, not to two loaded
    // copies of one shader.
    EXPECT_EQ(diffuse, GetBuiltinResourceManager().GetResource(Shader::kClassID, "Normal-Diffuse.shader"));
    EXPECT_EQ(vertexLit, GetBuiltinResourceManager().GetResource(Shader::kClassID, "Normal-VertexLit.shader"));
    ASSERT_EQ(diffuse->GetSubShaderCount(), 4) << "its own two subshaders and the vertex-lit one's two";
    // One reference, the fallback, gives one entry; compare the user shader above, whose two
    // references give two.
    EXPECT_EQ(diffuse->GetParsedShader()->GetUsedShaders(), std::vector<int32_t>{vertexLit->GetInstanceID()});
    const Tintforge::PropertySheet* defaults = diffuse->GetDefaultProperties();
    ASSERT_NE(defaults, nullptr);
    // Both properties must have a default in the shader itself, before a material sets anything.
    EXPECT_NE(defaults->GetVector(FastPropertyName("_Color")), nullptr);
    EXPECT_NE(defaults->GetTexEnv(FastPropertyName("_MainTex")), nullptr);
}

TEST_F(ShaderMapContentTest, TheGamesTintedMaterialBlendsInTheTransparentQueue)
{
    // The material is looked up by its name among the loaded ones; it stays null when none
    // matches, which the assertion after the loop catches.
    Material* tinted = nullptr;
    std::vector<Object*> materials;
    Object::FindAllDerivedObjectPointers(Material::kClassID, materials);
    for (Object* object : materials)
    {
        if (std::string(object->GetName()) == "Tinted")
            tinted = static_cast<Material*>(object);
    }
    ASSERT_NE(tinted, nullptr) << "shipped with the scene that uses it";
    ASSERT_EQ(std::string(tinted->GetShader()->GetName()), "Game/Tinted Transparent");
    EXPECT_EQ(tinted->GetRenderQueue(), 3000);
    // The tint as shipped is read before the lines below overwrite it, so this must stay ahead of
    // the SetColor calls.
    EXPECT_EQ(tinted->GetColor(FastPropertyName("_TintColor")), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));

    // The white default texture times the tint, doubled, over the background by the tint's alpha.
    const ColorRGBAf background(0.2f, 0.4f, 0.6f, 1);
    // With alpha 0 the tint adds nothing and the background stays: 0.2, 0.4 and 0.6 times 255 are
    // 51, 102 and 153.
    tinted->SetColor(FastPropertyName("_TintColor"), ColorRGBAf(0.25f, 0.5f, 0.125f, 0));
    GLES20ProgramTestSupport::ExpectPixelNear(DrawMaterialOver(background, *tinted), Rgba(51, 102, 153, 255), 1);
    // With alpha 1 the background is gone and the doubled tint remains: 0.5, 1 and 0.25 times 255
    // round to 128, 255 and 64.
    tinted->SetColor(FastPropertyName("_TintColor"), ColorRGBAf(0.25f, 0.5f, 0.125f, 1));
    GLES20ProgramTestSupport::ExpectPixelNear(DrawMaterialOver(background, *tinted), Rgba(128, 255, 64, 255), 2);
}
