// Building a project with the engine's built-in resources folder: every project gets the same "fenra default
// resources", its materials may use the built-in shaders by name, and a folder that is missing or has no list stops
// the build with a message naming it. A shader's "Fallback" or "UsePass" naming no shader of the build fails it.

#include "Runtime/Shaders/Shader.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace
{
    using ContentTest::LoadedObjectFile;

    /// A project of its own: one scene with a cube whose material uses the built-in "Diffuse" by name.
    std::map<std::string, std::string> CubeProject()
    {
        return {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                {"Scene.yaml", R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Cube"
    m_Component: [2, 3, 4]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: MeshFilter
    id: 3
    m_GameObject: 1
    m_Mesh: "BuiltinResources.yaml:10202"
  - class: MeshRenderer
    id: 4
    m_GameObject: 1
    m_Materials: ["Looks.yaml:1"]
)"},
                {"Looks.yaml", R"(objects:
  - class: Material
    id: 1
    m_Name: "Orange"
    import: {shader: "Diffuse", _Color: [1, 0.5, 0, 1]}
)"}};
    }

    class BuiltinResourcesBuildTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            ContentTest::WriteTree(m_Sources, CubeProject());
        }

        bool Build(const std::string& builtinFolder)
        {
            return ContentTest::BuildData(m_Sources, m_Data, m_Messages, builtinFolder);
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
        std::string m_Messages;
    };
} // namespace

TEST_F(BuiltinResourcesBuildTest, AProjectOfItsOwnUsesTheBuiltinShaderAndMeshByName)
{
    ASSERT_TRUE(Build(ContentTest::BuiltinFolder())) << m_Messages;
    EXPECT_EQ(m_Messages, "");

    LoadedObjectFile resources(m_Data / "fenra default resources");
    ASSERT_TRUE(resources.IsOpen());
    auto* diffuse = resources.Get<Shader>(7);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_NE(diffuse->GetScript().find("Shader \"Diffuse\""), std::string::npos);

    // The material names the shader in the built-in resources file by its fixed path ID, as does the cube's
    // mesh filter the cube.
    ClassCatalog catalog;
    BuildDiagnostics diagnostics;
    std::string shared;
    ASSERT_TRUE(DumpObjectFile(ContentTest::ReadBytes(m_Data / "sharedassets0.assets"), "sharedassets0.assets", catalog,
                               diagnostics, shared))
        << diagnostics.FormatAll();
    EXPECT_NE(shared.find("m_Shader: \"library/fenra default resources:7\""), std::string::npos) << shared;
    std::string mainData;
    ASSERT_TRUE(DumpObjectFile(ContentTest::ReadBytes(m_Data / "mainData"), "mainData", catalog, diagnostics, mainData))
        << diagnostics.FormatAll();
    EXPECT_NE(mainData.find("m_Mesh: \"library/fenra default resources:10202\""), std::string::npos) << mainData;
}

TEST_F(BuiltinResourcesBuildTest, WithoutTheBuiltinFolderTheBuiltinNamesAreUnknown)
{
    EXPECT_FALSE(Build(std::string()));
    EXPECT_NE(m_Messages.find("no shader of the build this material may use is named 'Diffuse'"), std::string::npos)
        << m_Messages;
}

TEST_F(BuiltinResourcesBuildTest, AMissingFolderOrListStopsTheBuildNamingIt)
{
    const std::string missing = m_Sources / "no such folder";
    EXPECT_FALSE(Build(missing));
    EXPECT_EQ(m_Messages, missing + ": error: the built-in resources folder does not exist\n");

    TemporaryFolder withoutList;
    withoutList.Write("Shaders/Normal-Diffuse.shader", ContentTest::ReadBuiltinSource("Shaders/Normal-Diffuse.shader"));
    EXPECT_FALSE(Build(withoutList.Path()));
    EXPECT_EQ(m_Messages,
              withoutList.Path() + ": error: the built-in resources folder has no list 'BuiltinResources.yaml'\n");
    EXPECT_TRUE(m_Data.Files().empty()) << "nothing is written";
}

TEST_F(BuiltinResourcesBuildTest, AProjectSourceCannotTakeTheNameOfTheBuiltinList)
{
    m_Sources.Write("BuiltinResources.yaml", "objects: []\n");
    EXPECT_FALSE(Build(ContentTest::BuiltinFolder()));
    EXPECT_EQ(m_Messages, m_Sources / "BuiltinResources.yaml" +
                              ": error: the name 'BuiltinResources.yaml' belongs to the built-in resources\n");
}

// The built-in resources are the same bytes whatever project they are built with.
TEST_F(BuiltinResourcesBuildTest, EveryProjectGetsTheSameBuiltinResourcesFile)
{
    ASSERT_TRUE(Build(ContentTest::BuiltinFolder())) << m_Messages;
    TemporaryFolder emptyProject;
    TemporaryFolder emptyData;
    emptyProject.Write("ProjectSettings.yaml", "objects: []\n");
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(emptyProject, emptyData, messages, ContentTest::BuiltinFolder())) << messages;
    const std::vector<uint8_t> bytes = ContentTest::ReadBytes(m_Data / "fenra default resources");
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes, ContentTest::ReadBytes(emptyData / "fenra default resources"));
}

namespace
{
    struct FallbackCase
    {
        const char* label;
        /// The body of the project's shader "Project/Mine", after its header line.
        const char* body;
        /// Empty when the build succeeds; else the message after "Shaders/Mine.shader:".
        const char* error;
    };

    void PrintTo(const FallbackCase& c, std::ostream* out)
    {
        *out << c.label;
    }

    class ShaderReferenceCheck : public ::testing::TestWithParam<FallbackCase>
    {
    };
} // namespace

// The player finds a shader's "Fallback" and "UsePass" shaders by name; the build finds a missing one first, at the
// line of the shader text.
TEST_P(ShaderReferenceCheck, AFallbackOrUsePassNamingNoShaderOfTheBuildFailsIt)
{
    const FallbackCase& c = GetParam();
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                                     {"Scene.yaml", "objects:\n  - class: GameObject\n    id: 1\n"},
                                     {"Shaders.yaml", "objects:\n  - class: Shader\n    id: 1\n"
                                                      "    import: Shaders/Mine.shader\n"},
                                     {"Shaders/Mine.shader", std::string("Shader \"Project/Mine\" {\n") + c.body}});
    std::string messages;
    const bool built = ContentTest::BuildData(sources, data, messages, ContentTest::BuiltinFolder());
    if (std::string(c.error).empty())
    {
        EXPECT_TRUE(built) << messages;
        return;
    }
    EXPECT_FALSE(built);
    EXPECT_EQ(messages, sources / "Shaders/Mine.shader" + ":" + c.error + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShaderReferenceCheck,
    ::testing::Values(FallbackCase{"BuiltinFallback", "SubShader { Pass { } }\nFallback \"Diffuse\"\n}", ""},
                      FallbackCase{"FallbackOff", "SubShader { Pass { } }\nFallback Off\n}", ""},
                      FallbackCase{"ProjectFallback", "SubShader { Pass { } }\nFallback \"Project/Mine\"\n}", ""},
                      FallbackCase{"BuiltinUsePass", "SubShader { UsePass \"VertexLit/BASE\" }\n}", ""},
                      FallbackCase{"MissingFallback", "SubShader { Pass { } }\n\nFallback \"Difuse\"\n}",
                                   "4: error: Shader 1: the Fallback names no shader of the build: 'Difuse'"},
                      FallbackCase{
                          "MissingUsePass", "SubShader {\n  Pass { }\n  UsePass \"Nowhere/Shader/BASE\"\n}\n}",
                          "4: error: Shader 1: the UsePass 'Nowhere/Shader/BASE' names no shader of the build: "
                          "'Nowhere/Shader'"},
                      FallbackCase{"UsePassWithoutShader", "SubShader { UsePass \"BASE\" }\n}",
                                   "2: error: Shader 1: the UsePass 'BASE' names no shader and pass"}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.label); });
