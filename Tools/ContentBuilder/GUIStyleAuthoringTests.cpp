// GUI styles authored as script fields: a style of a script component
// (tests/managed/FenraEngineTests/GUIStyleFieldScripts.cs) builds with some of its looks and insets, and a bad value is
// refused naming the object and the field inside the style.

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/EngineSetup.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    // Names the two assemblies whose paths SetUp hands to the catalog; the script below comes from
    // FenraEngineTests.dll.
    const char* const kStyledSettings = R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Scenes/Main.yaml"]
  - class: MonoManager
    id: 2
    m_AssemblyNames: ["FenraEngine.dll", "", "FenraEngineTests.dll"]
)";

    // The scene refers to this object as "Scripts.yaml:1", the file followed by the object's id.
    const char* const kStyledScripts = R"(objects:
  - class: MonoScript
    id: 1
    m_Name: "StyledValues"
    m_ClassName: "StyledValues"
    m_Namespace: "FenraEngineTests.Fields"
    m_AssemblyName: "FenraEngineTests.dll"
)";

    /// A holder with the styled script component (id 7, its fields from line 13); `fields` are its script fields.
    std::string StyledScene(const std::string& fields)
    {
        return R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Holder"
    m_Component: [2, 7]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: MonoBehaviour
    id: 7
    m_GameObject: 1
    m_Script: "Scripts.yaml:1"
)" + fields;
    }

    // Builds a one-scene project with script classes taken from the managed test assemblies, and
    // cleans up the process-wide loading state around each test.
    class GUIStyleAuthoringTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Reset here as well as in TearDown, so a test does not depend on what ran before it
            // in the same process.
            ResetLoadingServices();
            const std::string managed = std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/";
            m_Assemblies = {managed + "FenraEngine.dll", managed + "FenraEngineTests.dll"};
            // The catalog has to know the assemblies before Build uses it; Build passes the same
            // list again in its options.
            m_Catalog.SetScriptAssemblies(m_Assemblies);
        }
        void TearDown() override
        {
            DeletePreloadManager();
            UnloadAllObjects();
            ResetLoadingServices();
            // Puts the default tags and layers back for tests that run later in the process.
            RegisterDefaultTagsAndLayers();
        }

        // Returns the builder's verdict and leaves the details in diagnostics, so a caller can
        // check both that a build failed and why. The output goes into the loading fixture's
        // folder.
        bool Build(const std::string& scene, BuildDiagnostics& diagnostics)
        {
            ContentTest::WriteTree(m_Sources, {{"ProjectSettings.yaml", kStyledSettings},
                                               {"Scripts.yaml", kStyledScripts},
                                               {"Scenes/Main.yaml", scene}});
            DataFolderOptions options;
            options.sourceRoot = m_Sources.Path();
            options.dataFolder = m_Loading.Folder();
            options.assemblies = m_Assemblies;
            CommitReport report;
            return BuildDataFolder(options, m_Catalog, diagnostics, report);
        }

        std::vector<std::string> m_Assemblies;
        ClassCatalog m_Catalog;
        TemporaryFolder m_Sources;
        LoadingTest::LoadingFixture m_Loading;
    };

    // Passing means that the build accepts a partly written style; the stored values are not read
    // back.
    TEST_F(GUIStyleAuthoringTest, AStyleWithSomeOfItsLooksAndInsetsBuilds)
    {
        BuildDiagnostics diagnostics;
        // Looks and insets left out take their defaults.
        const std::string fields = R"(    style:
      m_Name: "authored"
      m_Normal: {m_TextColor: {r: 1, g: 0, b: 0, a: 1}}
      m_Padding: {m_Left: 1, m_Right: 2, m_Top: 3, m_Bottom: 4}
      m_WordWrap: 1
)";
        EXPECT_TRUE(Build(StyledScene(fields), diagnostics)) << diagnostics.FormatAll();
    }

    // One bad value and the error it must cause. The line counts within the whole scene file, not
    // within fields, and the context gives the object's class and id followed by the path to the
    // field inside the style.
    struct StyledBadCase
    {
        const char* name;
        std::string fields;
        int line;
        std::string context;
        std::string message;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's
    // namespace. A failing case is then shown by its name instead of as raw bytes.
    void PrintTo(const StyledBadCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Adds GetParam to the shared fixture, so the refused cases go through the same Build as the
    // accepted one.
    class GUIStyleBadSourceTest : public GUIStyleAuthoringTest, public ::testing::WithParamInterface<StyledBadCase>
    {
    };

    TEST_P(GUIStyleBadSourceTest, IsRefusedNamingTheObjectAndTheFieldInsideTheStyle)
    {
        const StyledBadCase& c = GetParam();
        BuildDiagnostics diagnostics;
        EXPECT_FALSE(Build(StyledScene(c.fields), diagnostics));
        EXPECT_TRUE(ContentTest::HasError(diagnostics, "Scenes/Main.yaml", c.line, c.context, c.message))
            << "expected line " << c.line << ", " << c.context << ": " << c.message << "; got\n"
            << diagnostics.FormatAll();
    }

    INSTANTIATE_TEST_SUITE_P(
        Cases, GUIStyleBadSourceTest,
        ::testing::Values(StyledBadCase{"TextColourThatIsNoColour",
                                        "    style:\n      m_Normal: {m_TextColor: \"red\"}\n", 15,
                                        "MonoBehaviour 7, style.m_Normal.m_TextColor", "expected"},
                          StyledBadCase{"BackgroundThatIsNoTexture", "    style:\n      m_Hover: {m_Background: 2}\n",
                                        15, "MonoBehaviour 7, style.m_Hover.m_Background", "expects a Texture2D"},
                          StyledBadCase{"InsetThatIsNoNumber", "    style:\n      m_Border: {m_Left: \"wide\"}\n", 15,
                                        "MonoBehaviour 7, style.m_Border.m_Left", "expected"}));
} // namespace
