// Shader text and materials authored by name: the importers, the shader names the build resolves, and the
// shader-name map of "mainData".

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // The shader tests share this text. It declares the name Game/Tint, which differs from its
    // file name Tint.shader, and only the property _Color, so other saved values in a material
    // have no declaration here.
    const char* const kTintShader = "Shader \"Game/Tint\" {\n"
                                    "\tProperties { _Color (\"Color\", Color) = (1,1,1,1) }\n"
                                    "\tSubShader { Pass { Color [_Color] } }\n"
                                    "}\n";

    std::string SceneWith(const std::string& objects)
    {
        return "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Root\"\n    m_Component: [2]\n"
               "    m_IsActive: 1\n  - class: Transform\n    id: 2\n    m_GameObject: 1\n" +
               objects;
    }

    // The caller owns both folders through this struct and hands it to Build by reference, so the
    // built files are still there when the test opens them.
    struct BuiltMaterial
    {
        TemporaryFolder sources;
        TemporaryFolder data;
        std::string messages;
        bool ok = false;
    };

    // Keys are paths inside the source folder, values the whole text of each file. The class
    // registry is started before the build, which needs it to find classes. A failed build is not
    // asserted here: the caller judges ok and messages, since some tests want the failure.
    void Build(BuiltMaterial& built, const std::map<std::string, std::string>& files)
    {
        ObjectTest::StartClassRegistry();
        ContentTest::WriteTree(built.sources, files);
        built.ok = ContentTest::BuildData(built.sources, built.data, built.messages);
    }
} // namespace

TEST(MaterialImporterTest, AShaderFileBecomesItsScriptByteForByteAndTheMapListsItsSourceName)
{
    BuiltMaterial built;
    Build(built, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                  {"Shaders/Tint.shader", kTintShader},
                  {"Shaders.yaml", "objects:\n  - class: Shader\n    id: 1\n    import: Shaders/Tint.shader\n"},
                  {"Scene.yaml", SceneWith("")}});
    ASSERT_TRUE(built.ok) << built.messages;

    // Only the map uses the shader, so it ships with the first scene's assets.
    const ContentTest::LoadedObjectFile assets(built.data / "sharedassets0.assets");
    const Shader* shader = assets.FindFirst<Shader>();
    ASSERT_NE(shader, nullptr);
    // Compares the whole text, tabs and line breaks included, so an importer that normalised
    // whitespace would fail here.
    EXPECT_EQ(shader->GetScript(), kTintShader);
    const ContentTest::LoadedObjectFile mainData(built.data / "mainData");
    const ScriptMapper* map = mainData.FindFirst<ScriptMapper>();
    ASSERT_NE(map, nullptr);
    const auto& names = map->GetShaders().GetObjectToName();
    // Exactly one entry: the build has one shader, listed under the name its text declares and not
    // under its path.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.begin()->second, "Game/Tint");
}

TEST(MaterialImporterTest, AShaderThatDoesNotParseFailsTheBuildWithItsFileAndLine)
{
    BuiltMaterial built;
    Build(built, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                  {"Shaders/Broken.shader", "Shader \"Broken\" {\n\tSubShader { Pass { Cull Sideways } }\n}\n"},
                  {"Scene.yaml", SceneWith("  - class: Shader\n    id: 3\n    import: Shaders/Broken.shader\n")}});
    EXPECT_FALSE(built.ok);
    EXPECT_NE(built.messages.find("Scene.yaml:12: error: Shader 3, import: Shaders/Broken.shader: line 2: "),
              std::string::npos)
        << built.messages;
    EXPECT_NE(built.messages.find("Parse error"), std::string::npos) << built.messages;
    EXPECT_TRUE(built.data.Files().empty()) << "nothing is written";
}

TEST(MaterialImporterTest, AMaterialNamesItsShaderAndSetsPropertiesByName)
{
    BuiltMaterial built;
    // The material gives the shader's declared name, not its id 4. The value 0 still makes
    // _Unknown a texture slot, because the importer asks whether the texture key is present and
    // not what it holds; the offset is left out, so the importer fills in its default.
    Build(built, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                  {"Shaders/Tint.shader", kTintShader},
                  {"Scene.yaml", SceneWith("  - class: Shader\n    id: 4\n    import: Shaders/Tint.shader\n"
                                           "  - class: Material\n    id: 3\n    m_Name: \"Tinted\"\n"
                                           "    import:\n      shader: \"Game/Tint\"\n"
                                           "      _Color: [0.5, 1, 1, 1]\n      _Cutoff: 0.25\n"
                                           "      _Unknown: {texture: 0, scale: [2, 3]}\n")}});
    ASSERT_TRUE(built.ok) << built.messages;

    // The scene itself declares the shader this time, so both objects are looked up in mainData
    // and not in the shared assets.
    const ContentTest::LoadedObjectFile mainData(built.data / "mainData");
    const Material* material = mainData.FindFirst<Material>();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(std::string(material->GetName()), "Tinted");
    const Shader* shader = mainData.FindFirst<Shader>();
    ASSERT_NE(shader, nullptr);
    // Equal ids show that the stored name was resolved to a real reference to the shader loaded
    // from the same file.
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), shader->GetInstanceID()) << "the shader of that name";
    const FenraPropertySheet& saved = material->GetSavedProperties();
    // The numbers compare exactly because 0.5 and 0.25 have exact binary forms.
    EXPECT_EQ(saved.m_Colors.at(FastPropertyName("_Color")), ColorRGBAf(0.5f, 1, 1, 1));
    EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Cutoff")), 0.25f) << "kept though the shader declares none";
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_Unknown")).m_Scale, Vector2f(2, 3));
}

TEST(MaterialImporterTest, BadMaterialSourcesNameTheProblem)
{
    // The message is only a part of the expected output, so a case need not repeat the path and
    // line in front of it; what labels the case when it fails.
    struct Case
    {
        const char* what;
        const char* import;
        const char* message;
    };
    // The first case passes the importer and fails later, when the build looks up shader names.
    // The others fail while the map is read: two numbers fit no kind of property, tiling is
    // refused although its pair is well formed, and a list is no shader name.
    const Case cases[] = {
        {"an unknown shader", "{shader: \"Nobody\"}", "no shader of the build this material may use is named 'Nobody'"},
        {"a value of no kind", "{_Color: [1, 2]}", "the property '_Color' is neither a float"},
        {"a texture with a stray key", "{_MainTex: {texture: 0, tiling: [1, 1]}}", "not 'tiling'"},
        {"a shader that is no name", "{shader: [1]}", "'shader' names the shader by the name its text declares"},
    };
    for (const Case& c : cases)
    {
        BuiltMaterial built;
        // Each import is a one-line flow map, so it can follow the key directly without
        // indentation of its own.
        Build(built, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                      {"Scene.yaml",
                       SceneWith(std::string("  - class: Material\n    id: 3\n    import: ") + c.import + "\n")}});
        // Expectations, not assertions, so one failing case does not hide the ones after it.
        EXPECT_FALSE(built.ok) << c.what;
        EXPECT_NE(built.messages.find(c.message), std::string::npos) << c.what << ": " << built.messages;
    }
}
