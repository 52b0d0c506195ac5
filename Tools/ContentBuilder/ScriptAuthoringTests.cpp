// Script components and scriptable objects authored in sources: built over the managed tests' assemblies
// (tests/managed/FenraEngineTests/FieldScripts.cs), refused with file, line and field when wrong, and loaded the
// way the player loads a scene, with their values in place before Awake.

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTestSupport.h"
#include "Runtime/Scripting/AnimationCurveHandle.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using ScriptFieldTesting::GetStatic;

    std::vector<std::string> TestAssemblies()
    {
        const std::string managed = std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/";
        return {managed + "FenraEngine.dll", managed + "FenraEngineTests.dll"};
    }

    const char* const kScriptSettings = R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Scenes/Main.yaml"]
  - class: MonoManager
    id: 2
    m_AssemblyNames: ["FenraEngine.dll", "", "FenraEngineTests.dll"]
)";

    const char* const kScripts = R"(objects:
  - class: MonoScript
    id: 1
    m_Name: "AuthoredValues"
    m_ClassName: "AuthoredValues"
    m_Namespace: "FenraEngineTests.Fields"
    m_AssemblyName: "FenraEngineTests.dll"
  - class: MonoScript
    id: 2
    m_Name: "SettingsAsset"
    m_ClassName: "SettingsAsset"
    m_Namespace: "FenraEngineTests.Fields"
    m_AssemblyName: "FenraEngineTests.dll"
  - class: MonoBehaviour
    id: 3
    m_Name: "Settings"
    m_Script: 2
    level: 8
  - class: MonoScript
    id: 4
    m_Name: "Nowhere"
    m_ClassName: "Nowhere"
    m_Namespace: "FenraEngineTests.Fields"
    m_AssemblyName: "FenraEngineTests.dll"
  - class: MonoScript
    id: 5
    m_Name: "NotAScript"
    m_ClassName: "NotAScript"
    m_Namespace: "FenraEngineTests.Fields"
    m_AssemblyName: "FenraEngineTests.dll"
)";

    /// A holder with a child and the script component; `fields` are the component's script fields.
    std::string Scene(const std::string& fields, const std::string& script = "\"Scripts.yaml:1\"")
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
  - class: GameObject
    id: 3
    m_Name: "Child"
    m_Component: [4]
    m_IsActive: 1
  - class: Transform
    id: 4
    m_GameObject: 3
    m_Father: 2
  - class: MonoBehaviour
    id: 7
    m_GameObject: 1
    m_Script: )" +
               script + "\n" + fields;
    }

    const char* const kAuthoredFields = R"(    count: 3
    score: -12
    title: "authored"
    path: [{x: 1, y: 2, z: 3}, {x: 4, y: 5, z: 6}]
    curve: {m_Curve: [{time: 0, value: 1, inSlope: 0, outSlope: 0}, {time: 1, value: 2, inSlope: 0, outSlope: 0}], m_PreInfinity: 2, m_PostInfinity: 2}
    child: 4
    partner: 7
)";

    class ScriptAuthoringTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ResetLoadingServices();
            m_Catalog.SetScriptAssemblies(TestAssemblies());
        }
        void TearDown() override
        {
            DeletePreloadManager();
            UnloadAllObjects();
            ResetLoadingServices();
            RegisterDefaultTagsAndLayers();
        }

        std::map<std::string, std::string> Tree(const std::string& scene) const
        {
            return {{"ProjectSettings.yaml", kScriptSettings}, {"Scripts.yaml", kScripts}, {"Scenes/Main.yaml", scene}};
        }

        bool Build(const std::map<std::string, std::string>& tree, BuildDiagnostics& diagnostics)
        {
            ContentTest::WriteTree(m_Sources, tree);
            DataFolderOptions options;
            options.sourceRoot = m_Sources.Path();
            options.dataFolder = m_Loading.Folder();
            options.assemblies = TestAssemblies();
            CommitReport report;
            return BuildDataFolder(options, m_Catalog, diagnostics, report);
        }

        ClassCatalog m_Catalog;
        TemporaryFolder m_Sources;
        LoadingTest::LoadingFixture m_Loading;
        ScopedPlayerPrefsFile m_Preferences;
    };

    TEST_F(ScriptAuthoringTest, ASceneWithAScriptLoadsWithItsAuthoredValuesBeforeAwake)
    {
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(Build(Tree(Scene(kAuthoredFields)), diagnostics)) << diagnostics.FormatAll();

        // The loading thread runs in the managed runtime, as in the player.
        LoadingServices& services = GetLoadingServices();
        services.getCurrentDomain = [] { return static_cast<void*>(mono_domain_get()); };
        services.attachThread = [](void* domain) { mono_thread_attach(static_cast<MonoDomain*>(domain)); };
        services.detachThread = []
        {
            if (MonoThread* thread = mono_thread_current())
                mono_thread_detach(thread);
        };
        // The builder's script manager and script assets give way to those of the data folder.
        m_Catalog.ReleaseScripts();
        ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
        MonoManager* manager = GetMonoManagerPtr();
        ASSERT_NE(manager, nullptr);
        std::set<PPtr<MonoScript>>& listed = manager->GetScriptSet();
        EXPECT_EQ(listed.size(), 4u) << "the manager of mainData lists every script asset written";

        MonoClass* klass = manager->FindClassInAssemblies("AuthoredValues", "FenraEngineTests.Fields");
        ASSERT_NE(klass, nullptr);
        const int32_t awakeBefore = GetStatic<int32_t>(klass, "awakeCount");
        GetLevelState().Reset(0);
        CollectLevelManagers({});
        LoadingTest::LoadLevelAndWait("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene)->Release();
        GetDelayedCallManager().Update(DelayedCallMode::kFrame);

        EXPECT_EQ(GetStatic<int32_t>(klass, "awakeCount"), awakeBefore + 1) << "Awake ran once";
        EXPECT_EQ(GetStatic<int32_t>(klass, "awakeCountValue"), 3) << "with the authored values in place";
        EXPECT_EQ(GetStatic<int32_t>(klass, "awakePathLength"), 2);
        EXPECT_TRUE(GetStatic<MonoBoolean>(klass, "awakeChildSet"));
        MonoString* title = GetStatic<MonoString*>(klass, "awakeTitle");
        ASSERT_NE(title, nullptr);
        char* text = mono_string_to_utf8(title);
        EXPECT_STREQ(text, "authored");
        mono_free(text);

        Fenra::GameObject* holder = LoadingTest::FindGameObject("Holder");
        Fenra::GameObject* child = LoadingTest::FindGameObject("Child");
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(child, nullptr);
        MonoBehaviour* behaviour = holder->GetComponent<MonoBehaviour>();
        ASSERT_NE(behaviour, nullptr);
        MonoObject* instance = behaviour->GetInstance();
        ASSERT_NE(instance, nullptr);
        MonoObject* childReference = nullptr;
        mono_field_get_value(instance, mono_class_get_field_from_name(klass, "child"), &childReference);
        EXPECT_EQ(childReference, ObjectToManagedWrapper(child->GetComponent<Transform>()))
            << "the reference names the child's transform";
        MonoObject* curveHandle = nullptr;
        mono_field_get_value(instance, mono_class_get_field_from_name(klass, "curve"), &curveHandle);
        const AnimationCurve* curve = AnimationCurveOfHandle(curveHandle);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->GetKeyCount(), 2u) << "the authored curve";
        EXPECT_EQ(curve->GetKey(1).value, 2.0f);
        int32_t score = 0;
        mono_field_get_value(instance, mono_class_get_field_from_name(klass, "score"), &score);
        EXPECT_EQ(score, -12);
    }

    TEST_F(ScriptAuthoringTest, TheDumpPrintsScriptComponentsAndBuildingItGivesTheSameBytes)
    {
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(Build(Tree(Scene(kAuthoredFields)), diagnostics)) << diagnostics.FormatAll();
        for (const char* name : {"mainData", "sharedassets0.assets"})
        {
            const std::string path = (std::filesystem::path(m_Loading.Folder()) / name).string();
            const std::vector<uint8_t> built = ContentTest::ReadBytes(path);
            std::string text;
            BuildDiagnostics dumped;
            ASSERT_TRUE(DumpObjectFile(built, path, m_Catalog, dumped, text)) << dumped.FormatAll();
            std::vector<uint8_t> rebuilt;
            BuildDiagnostics again;
            ASSERT_TRUE(BuildSingleObjectFileFromText(text, path, m_Catalog, again, rebuilt)) << again.FormatAll();
            EXPECT_EQ(rebuilt, built) << name << " dumps and builds back byte for byte:\n" << text;
            if (std::string(name) == "mainData")
            {
                EXPECT_NE(text.find("title: \"authored\""), std::string::npos) << text;
            }
        }
    }

    struct BadSourceCase
    {
        const char* name;
        std::string scene;
        /// The line of the scene the error is on, its field and its message.
        int32_t line;
        const char* context;
        const char* message;
    };

    void PrintTo(const BadSourceCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class BadScriptSourceTest : public ScriptAuthoringTest, public ::testing::WithParamInterface<BadSourceCase>
    {
    };

    TEST_P(BadScriptSourceTest, IsRefusedWithFileLineAndFieldAndNothingIsWritten)
    {
        const BadSourceCase& c = GetParam();
        BuildDiagnostics diagnostics;
        EXPECT_FALSE(Build(Tree(c.scene), diagnostics));
        EXPECT_TRUE(ContentTest::HasError(diagnostics, "Scenes/Main.yaml", c.line, c.context, c.message))
            << "expected line " << c.line << ", " << c.context << ": " << c.message << "; got\n"
            << diagnostics.FormatAll();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_Loading.Folder()) / "mainData"))
            << "nothing is written";
    }

    INSTANTIATE_TEST_SUITE_P(
        Cases, BadScriptSourceTest,
        ::testing::Values(
            BadSourceCase{"ClassMissingFromTheAssemblies", Scene("", "\"Scripts.yaml:4\""), 22,
                          "MonoBehaviour 7, m_Script",
                          "the assembly 'FenraEngineTests.dll' has no class 'FenraEngineTests.Fields.Nowhere'"},
            BadSourceCase{"ClassThatIsNoScript", Scene("", "\"Scripts.yaml:5\""), 22, "MonoBehaviour 7, m_Script",
                          "is neither a script component nor a scriptable object"},
            BadSourceCase{"FieldTheClassDoesNotStore", Scene("    awakeCount: 2\n"), 23, "MonoBehaviour 7, awakeCount",
                          "unknown field 'awakeCount'"},
            BadSourceCase{"WrongValueKind", Scene("    count: \"three\"\n"), 23, "MonoBehaviour 7, count", "expected"},
            BadSourceCase{"WrongReferenceClass", Scene("    child: 3\n"), 23, "MonoBehaviour 7, child",
                          "expects a Transform"},
            BadSourceCase{"WrongScriptClass", Scene("    partner: \"Scripts.yaml:3\"\n"), 23,
                          "MonoBehaviour 7, partner",
                          "expects a script component of AuthoredValues, but 3 runs SettingsAsset"}));
} // namespace
