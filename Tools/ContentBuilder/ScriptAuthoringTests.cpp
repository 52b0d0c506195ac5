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
#include "Tools/ContentBuilder/ClassDescription.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "Tools/ContentBuilder/SourceEnumNames.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using ScriptFieldTesting::GetStatic;

    // Paths of the engine assembly and the test script assembly. SetUp gives them to the catalog
    // and each build gets them again through its options, so layouts and builds come from the same
    // pair.
    std::vector<std::string> TestAssemblies()
    {
        const std::string managed = std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/";
        return {managed + "FenraEngine.dll", managed + "FenraEngineTests.dll"};
    }

    // The one level listed here is the path under which Tree stores the scene, and the built scene
    // ends up in mainData with its assets in sharedassets0.assets. The assembly names are bare
    // file names, and they are the ones the script assets repeat in m_AssemblyName.
    const char* const kScriptSettings = R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Scenes/Main.yaml"]
  - class: MonoManager
    id: 2
    m_AssemblyNames: ["FenraEngine.dll", "", "FenraEngineTests.dll"]
)";

    // The ids matter, since the tests refer to them as "Scripts.yaml:1" and so on. Id 1 is the
    // working component script, and id 3 is a scriptable object running script 2, which also
    // serves as a reference of the wrong class. Ids 4 and 5 are for refusals: the assembly has no
    // class for 4, and the class of 5 is neither a component nor a scriptable object. The other
    // builds never attach them, yet they are still written as assets.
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

    /// Scene, with the script named by its class in `script` instead of m_Script.
    std::string SceneByClass(const std::string& name, const std::string& fields = std::string())
    {
        std::string scene = Scene(fields, "X");
        const std::string line = "    m_Script: X\n";
        scene.replace(scene.find(line), line.size(), "    script: " + name + "\n");
        return scene;
    }

    // The load test checks these values again, so change both together: count 3, score -12, two
    // path points and a second curve key of value 2. Reference 4 is the child's Transform, not its
    // GameObject (3), and 7 is the component itself, so the script holds a reference to its own
    // object.
    const char* const kAuthoredFields = R"(    count: 3
    score: -12
    title: "authored"
    path: [{x: 1, y: 2, z: 3}, {x: 4, y: 5, z: 6}]
    curve: {m_Curve: [{time: 0, value: 1, inSlope: 0, outSlope: 0}, {time: 1, value: 2, inSlope: 0, outSlope: 0}], m_PreInfinity: 2, m_PostInfinity: 2}
    child: 4
    partner: 7
)";

    // Shared ground for the script tests. Build writes a source tree into m_Sources and builds it
    // into the folder of m_Loading, from which the loading test then starts the player's load. One
    // catalog serves the builds, dumps and class descriptions of a test.
    class ScriptAuthoringTest : public ::testing::Test
    {
    protected:
        // The services are reset before the test as well as after it, so a test starts from the
        // defaults whatever ran earlier in the process.
        void SetUp() override
        {
            ResetLoadingServices();
            m_Catalog.SetScriptAssemblies(TestAssemblies());
        }
        // Puts back what lives outside the fixture: loaded objects, the preload manager, the
        // service callbacks and the tags and layers. It also runs after a failed ASSERT has left
        // the test body early, so tests need no clean-up of their own for these.
        void TearDown() override
        {
            DeletePreloadManager();
            UnloadAllObjects();
            ResetLoadingServices();
            RegisterDefaultTagsAndLayers();
        }

        // The keys are paths below the source root and double as names: the settings list
        // "Scenes/Main.yaml" as the level, and references such as "Scripts.yaml:1" need the script
        // file under exactly this key.
        std::map<std::string, std::string> Tree(const std::string& scene) const
        {
            return {{"ProjectSettings.yaml", kScriptSettings}, {"Scripts.yaml", kScripts}, {"Scenes/Main.yaml", scene}};
        }

        // Returns whether the build succeeded; the reasons for a refusal are in `diagnostics`. The
        // commit report is not passed on. Since the output goes straight to the loading folder, a
        // successful Build is all a test needs before loading "mainData".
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

    // Goes the whole way from text to running script: build, load the managers, load the level,
    // then look at the result from two sides. Static fields show what the script saw during Awake,
    // and the instance's own fields show what it holds afterwards.
    TEST_F(ScriptAuthoringTest, ASceneWithAScriptLoadsWithItsAuthoredValuesBeforeAwake)
    {
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(Build(Tree(Scene(kAuthoredFields)), diagnostics)) << diagnostics.FormatAll();

        // The loading thread runs in the managed runtime, as in the player.
        LoadingServices& services = GetLoadingServices();
        // A native thread must be attached to a Mono domain before it may touch managed objects.
        // The domain is fetched through one callback and handed to the attach callback as a plain
        // void pointer, so the loading code needs no Mono types.
        services.getCurrentDomain = [] { return static_cast<void*>(mono_domain_get()); };
        services.attachThread = [](void* domain) { mono_thread_attach(static_cast<MonoDomain*>(domain)); };
        services.detachThread = []
        {
            // Detaching needs the thread's Mono object, so a thread that has none is left alone.
            if (MonoThread* thread = mono_thread_current())
                mono_thread_detach(thread);
        };
        // The builder's script manager and script assets give way to those of the data folder.
        m_Catalog.ReleaseScripts();
        // The managers must be loaded before the level: the MonoManager read from mainData is the
        // one that finds the script classes below.
        ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
        MonoManager* manager = GetMonoManagerPtr();
        ASSERT_NE(manager, nullptr);
        std::set<PPtr<MonoScript>>& listed = manager->GetScriptSet();
        // Scripts.yaml holds five objects, but id 3 is a MonoBehaviour, which leaves the
        // MonoScripts 1, 2, 4 and 5. Scripts that no component uses are counted too.
        EXPECT_EQ(listed.size(), 4u) << "the manager of mainData lists every script asset written";

        MonoClass* klass = manager->FindClassInAssemblies("AuthoredValues", "FenraEngineTests.Fields");
        ASSERT_NE(klass, nullptr);
        // The counter is a static of the managed class and may already have been raised by another
        // test in the same process, so the test compares against its value before the load rather
        // than against 1.
        const int32_t awakeBefore = GetStatic<int32_t>(klass, "awakeCount");
        GetLevelState().Reset(0);
        CollectLevelManagers({});
        // Waits for the load to finish. The returned operation belongs to the caller, and as
        // nothing more is asked of it, it is released at once.
        LoadingTest::LoadLevelAndWait("mainData", "sharedassets0.assets", 0, LevelLoadMode::FirstScene)->Release();
        // No frame loop runs in this test, so calls queued for a frame have to be run by hand
        // before the results are read.
        GetDelayedCallManager().Update(DelayedCallMode::kFrame);

        EXPECT_EQ(GetStatic<int32_t>(klass, "awakeCount"), awakeBefore + 1) << "Awake ran once";
        // The script copies its fields into statics inside Awake. Reading the instance's count now
        // would not tell whether 3 arrived before or after Awake; the copy does.
        EXPECT_EQ(GetStatic<int32_t>(klass, "awakeCountValue"), 3) << "with the authored values in place";
        EXPECT_EQ(GetStatic<int32_t>(klass, "awakePathLength"), 2);
        EXPECT_TRUE(GetStatic<MonoBoolean>(klass, "awakeChildSet"));
        MonoString* title = GetStatic<MonoString*>(klass, "awakeTitle");
        ASSERT_NE(title, nullptr);
        // mono_string_to_utf8 allocates a new buffer that the caller owns, hence the mono_free
        // after the comparison.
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
        // For a field of a reference type Mono writes the object pointer itself, so the address of
        // a pointer is passed. For a value type such as score below, it writes the value into the
        // variable.
        MonoObject* childReference = nullptr;
        mono_field_get_value(instance, mono_class_get_field_from_name(klass, "child"), &childReference);
        // Compares object identity, not content: the field must hold the very wrapper that stands
        // for the child's Transform, which proves that file id 4 was resolved to the loaded
        // component.
        EXPECT_EQ(childReference, ObjectToManagedWrapper(child->GetComponent<Transform>()))
            << "the reference names the child's transform";
        MonoObject* curveHandle = nullptr;
        mono_field_get_value(instance, mono_class_get_field_from_name(klass, "curve"), &curveHandle);
        // The managed curve object is a handle around a native curve, so the keys are checked on
        // the native side.
        const AnimationCurve* curve = AnimationCurveOfHandle(curveHandle);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->GetKeyCount(), 2u) << "the authored curve";
        // Keys count from 0, so key 1 is the authored {time: 1, value: 2}.
        EXPECT_EQ(curve->GetKey(1).value, 2.0f);
        int32_t score = 0;
        mono_field_get_value(instance, mono_class_get_field_from_name(klass, "score"), &score);
        EXPECT_EQ(score, -12);
    }

    // Takes each built file through text and back, once in the hand-written form and once in the
    // default form. Comparing bytes rather than fields catches anything the dump leaves out, even
    // a value no other test looks at.
    TEST_F(ScriptAuthoringTest, TheDumpPrintsScriptComponentsAndBuildingItGivesTheSameBytes)
    {
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(Build(Tree(Scene(kAuthoredFields)), diagnostics)) << diagnostics.FormatAll();
        for (const char* name : {"mainData", "sharedassets0.assets"})
        {
            const std::string path = (std::filesystem::path(m_Loading.Folder()) / name).string();
            const std::vector<uint8_t> built = ContentTest::ReadBytes(path);
            // The scriptable object's script lies in its own file: by hand, it names the script by class.
            std::string handWritten;
            BuildDiagnostics written;
            ASSERT_TRUE(DumpObjectFile(built, path, m_Catalog, written, handWritten, DumpForm::HandWritten))
                << written.FormatAll();
            // Comparing two booleans checks both directions: the class name must appear in the
            // dump of sharedassets0.assets, where the scriptable object lies, and must not appear
            // in that of mainData.
            EXPECT_EQ(handWritten.find("script: SettingsAsset\n") != std::string::npos,
                      std::string(name) == "sharedassets0.assets")
                << handWritten;
            std::vector<uint8_t> rebuiltByHand;
            ASSERT_TRUE(BuildSingleObjectFileFromText(handWritten, path, m_Catalog, written, rebuiltByHand))
                << written.FormatAll();
            EXPECT_EQ(rebuiltByHand, built) << name << " dumps by hand and builds back byte for byte:\n" << handWritten;
            std::string text;
            BuildDiagnostics dumped;
            ASSERT_TRUE(DumpObjectFile(built, path, m_Catalog, dumped, text)) << dumped.FormatAll();
            std::vector<uint8_t> rebuilt;
            BuildDiagnostics again;
            ASSERT_TRUE(BuildSingleObjectFileFromText(text, path, m_Catalog, again, rebuilt)) << again.FormatAll();
            EXPECT_EQ(rebuilt, built) << name << " dumps and builds back byte for byte:\n" << text;
            // The scene's component is stored in mainData, so its authored title can be looked for
            // there and not in the shared assets.
            if (std::string(name) == "mainData")
            {
                EXPECT_NE(text.find("title: \"authored\""), std::string::npos) << text;
            }
        }
    }

    /// Builds a tree into folders of its own; every built file but the build state, or none with the messages.
    std::map<std::string, std::vector<uint8_t>>
    BuildScriptTree(ClassCatalog& catalog, const std::map<std::string, std::string>& tree, std::string& messages)
    {
        // New folders for each call keep files of one build out of the next, which matters because
        // callers compare the complete set of files. Both folders go away on return, so the
        // contents are read into memory first.
        TemporaryFolder sources;
        TemporaryFolder data;
        ContentTest::WriteTree(sources, tree);
        DataFolderOptions options;
        options.sourceRoot = sources.Path();
        options.dataFolder = data.Path();
        options.assemblies = TestAssemblies();
        BuildDiagnostics diagnostics;
        CommitReport report;
        const bool built = BuildDataFolder(options, catalog, diagnostics, report);
        messages = diagnostics.FormatAll();
        std::map<std::string, std::vector<uint8_t>> files;
        // After a failed build the loop runs over an empty list, so the returned map is empty.
        // Callers take an empty map as a refusal and find the reasons in `messages`, which each
        // call overwrites.
        for (const std::string& name : built ? data.Files() : std::vector<std::string>())
        {
            if (name != ".fenra-build-state")
                files[name] = ContentTest::ReadBytes(data / name);
        }
        return files;
    }

    // Just the one script the scene uses. With kScripts, the hand-written build would also contain
    // the unused script assets and could not equal a build that makes assets only for the classes
    // named.
    const char* const kOneScriptAsset = R"(objects:
  - class: MonoScript
    id: 1
    m_Name: "AuthoredValues"
    m_ClassName: "AuthoredValues"
    m_Namespace: "FenraEngineTests.Fields"
    m_AssemblyName: "FenraEngineTests.dll"
)";

    // A script named by its class, in any spelling, and a script asset written in the scene itself, build what a
    // hand-written script asset in an asset source builds: one script asset per class, which the MonoManager lists.
    TEST_F(ScriptAuthoringTest, AScriptNamedByClassBuildsTheBytesOfAHandWrittenScriptAsset)
    {
        // Builds a reference from a hand-written script asset, then requires every other way of
        // naming the script to give an equal map, which means the same file names with the same
        // bytes.
        std::string messages;
        const auto handWritten = BuildScriptTree(m_Catalog,
                                                 {{"ProjectSettings.yaml", kScriptSettings},
                                                  {"Scripts.yaml", kOneScriptAsset},
                                                  {"Scenes/Main.yaml", Scene(kAuthoredFields)}},
                                                 messages);
        ASSERT_FALSE(handWritten.empty()) << messages;
        // Here the script is a local reference to id 9, and the MonoScript with that id is
        // inserted just before the component. The marker text occurs once in the scene, so the
        // object lands between the child's Transform and component 7.
        std::string inScene = Scene(kAuthoredFields, "9");
        inScene.insert(inScene.find("  - class: MonoBehaviour"),
                       "  - class: MonoScript\n    id: 9\n    m_Name: \"AuthoredValues\"\n"
                       "    m_ClassName: \"AuthoredValues\"\n    m_Namespace: \"FenraEngineTests.Fields\"\n"
                       "    m_AssemblyName: \"FenraEngineTests.dll\"\n");
        const std::string variants[] = {
            SceneByClass("AuthoredValues", kAuthoredFields),
            SceneByClass("FenraEngineTests.Fields.AuthoredValues", kAuthoredFields),
            SceneByClass("\"FenraEngineTests.dll:AuthoredValues\"", kAuthoredFields),
            inScene,
        };
        for (const std::string& scene : variants)
        {
            // These trees have no Scripts.yaml, so the script asset in the result can come only
            // from the class name or from the scene itself.
            const auto built = BuildScriptTree(
                m_Catalog, {{"ProjectSettings.yaml", kScriptSettings}, {"Scenes/Main.yaml", scene}}, messages);
            ASSERT_FALSE(built.empty()) << messages << scene;
            EXPECT_EQ(built, handWritten) << scene;
        }

        // Two components of one class, in a scene and in a prefab it places: still one script asset.
        const std::string secondHolder = "  - class: GameObject\n    id: 20\n    m_Component: [21, 22]\n"
                                         "  - class: Transform\n    id: 21\n    m_GameObject: 20\n"
                                         "  - class: MonoBehaviour\n    id: 22\n    m_GameObject: 20\n";
        // secondHolder ends just before its script line, so each tree can add its own: a reference
        // to the asset here, the class name in the next build.
        const auto twoByHand = BuildScriptTree(
            m_Catalog,
            {{"ProjectSettings.yaml", kScriptSettings},
             {"Scripts.yaml", kOneScriptAsset},
             {"Scenes/Main.yaml", Scene(kAuthoredFields) + secondHolder + "    m_Script: \"Scripts.yaml:1\"\n"}},
            messages);
        ASSERT_FALSE(twoByHand.empty()) << messages;
        const auto twoByClass =
            BuildScriptTree(m_Catalog,
                            {{"ProjectSettings.yaml", kScriptSettings},
                             {"Scenes/Main.yaml", SceneByClass("AuthoredValues", kAuthoredFields) + secondHolder +
                                                      "    script: AuthoredValues\n"}},
                            messages);
        // No separate check that this build succeeded is needed: twoByHand is known not to be
        // empty, so the empty map of a failed build would differ from it.
        EXPECT_EQ(twoByClass, twoByHand) << messages;
    }

    // A script's enum fields take their managed names, and numbers still build.
    TEST_F(ScriptAuthoringTest, AScriptsEnumFieldsTakeTheirManagedNames)
    {
        auto everyKind = [](const std::string& fields)
        {
            return "objects:\n  - class: GameObject\n    id: 1\n    components:\n      - class: Transform\n"
                   "      - class: MonoBehaviour\n        script: EveryKind\n" +
                   fields;
        };
        std::string messages;
        // Lists of an enum (an array and a List<T>) take the names element by element.
        const auto byName = BuildScriptTree(m_Catalog,
                                            {{"ProjectSettings.yaml", kScriptSettings},
                                             {"Scenes/Main.yaml", everyKind("        intKind: Third\n"
                                                                            "        byteKind: High\n"
                                                                            "        byteKinds: [High, Low, 200]\n"
                                                                            "        intKinds: [Second, Third]\n")}},
                                            messages);
        ASSERT_FALSE(byName.empty()) << messages;
        // The same fields as numbers: Third is -5, Second is 1, High is 200 and Low is 0. The
        // negative value shows that names stand for the enum's values and not for positions in its
        // list.
        const auto byNumber = BuildScriptTree(m_Catalog,
                                              {{"ProjectSettings.yaml", kScriptSettings},
                                               {"Scenes/Main.yaml", everyKind("        intKind: -5\n"
                                                                              "        byteKind: 200\n"
                                                                              "        byteKinds: [200, 0, 200]\n"
                                                                              "        intKinds: [1, -5]\n")}},
                                              messages);
        EXPECT_EQ(byName, byNumber) << messages;

        // The dump prints the names again, the lists' elements included, and builds back into the same bytes.
        ASSERT_EQ(byName.count("mainData"), 1u);
        // The dump takes a path besides the bytes, so all files of the build are put in one folder
        // and mainData has its neighbours beside it.
        TemporaryFolder data;
        for (const auto& [name, bytes] : byName)
            data.Write(name, bytes);
        const std::vector<uint8_t>& built = byName.at("mainData");
        const std::string path = data / "mainData";
        std::string dumped;
        BuildDiagnostics dumpDiagnostics;
        ASSERT_TRUE(DumpObjectFile(built, path, m_Catalog, dumpDiagnostics, dumped, DumpForm::HandWritten))
            << dumpDiagnostics.FormatAll();
        // The source gave the last element of byteKinds as 200, yet High is expected here: the
        // file stores the number alone, so the dump cannot tell how it was written.
        for (const char* form :
             {"intKind: Third\n", "byteKind: High\n", "byteKinds: [High, Low, High]\n", "intKinds: [Second, Third]\n"})
            EXPECT_NE(dumped.find(form), std::string::npos) << form << " in\n" << dumped;
        std::string described;
        std::string describeError;
        ASSERT_TRUE(DescribeClass(m_Catalog, "EveryKind", described, describeError)) << describeError;
        // The two lists are described differently because elements of a byte enum are stored as
        // raw bytes and those of an int enum as a list of ints. Both lines still give the enum's
        // names.
        for (const char* line :
             {"  byteKinds: bytes (!!binary) or a list of ByteKind = no bytes; ByteKind: Low, High\n",
              "  intKinds: list of int = []; IntKind: First, Second, Third\n"})
            EXPECT_NE(described.find(line), std::string::npos) << line << " in\n" << described;

        std::vector<uint8_t> rebuilt;
        ASSERT_TRUE(BuildSingleObjectFileFromText(dumped, path, m_Catalog, dumpDiagnostics, rebuilt))
            << dumpDiagnostics.FormatAll();
        EXPECT_EQ(rebuilt, built) << dumped;

        const auto unknown = BuildScriptTree(
            m_Catalog,
            {{"ProjectSettings.yaml", kScriptSettings}, {"Scenes/Main.yaml", everyKind("        intKind: Fourth\n")}},
            messages);
        EXPECT_TRUE(unknown.empty());
        // The column is that of the value, not of the field: eight spaces and "intKind: " fill
        // columns 1 to 17, so Fourth starts at 18.
        EXPECT_NE(messages.find("Scenes/Main.yaml:8:18: error: MonoBehaviour "), std::string::npos) << messages;
        EXPECT_NE(messages.find("intKind: unknown IntKind 'Fourth'; the names are First, Second, Third"),
                  std::string::npos)
            << messages;

        const auto unknownInAList =
            BuildScriptTree(m_Catalog,
                            {{"ProjectSettings.yaml", kScriptSettings},
                             {"Scenes/Main.yaml", everyKind("        intKinds: [First, Fifth]\n")}},
                            messages);
        EXPECT_TRUE(unknownInAList.empty());
        // In a list the position is that of the bad element: the bracket is at column 19, First
        // starts at 20 and Fifth at 27. The index in the message counts from 0, so Fifth is
        // element 1.
        EXPECT_NE(messages.find("Scenes/Main.yaml:8:27: error: MonoBehaviour "), std::string::npos) << messages;
        EXPECT_NE(messages.find("intKinds[1]: unknown IntKind 'Fifth'; the names are First, Second, Third"),
                  std::string::npos)
            << messages;

        const auto byteOutOfRange =
            BuildScriptTree(m_Catalog,
                            {{"ProjectSettings.yaml", kScriptSettings},
                             {"Scenes/Main.yaml", everyKind("        byteKinds: [High, 300]\n")}},
                            messages);
        EXPECT_TRUE(byteOutOfRange.empty());
        // A number needs no name but must fit the enum's storage. 300 is above 255 and is refused
        // rather than cut down to a byte.
        EXPECT_NE(messages.find("byteKinds[1]: expected a byte (0 to 255), found 300"), std::string::npos) << messages;
    }

    // The names the builder gives the engine's classes' fields are those of the scripting interface's enums, and
    // each names a whole-number field of its class.
    TEST_F(ScriptAuthoringTest, TheEngineFieldsNamesAreThoseOfTheScriptingInterfacesEnums)
    {
        // Checks the builder's own table against the managed enums, so a change on one side alone
        // fails here. The scripts have to be started first, as the manager asked for below looks
        // the enums up in those assemblies.
        std::string error;
        ASSERT_TRUE(m_Catalog.StartScripts(TestAssemblies(), error)) << error;
        ASSERT_TRUE(ClassCatalog::EnsureScriptManager());
        MonoManager* manager = GetMonoManagerPtr();
        for (const EngineEnumField& entry : EngineEnumFields())
        {
            const std::string where = std::string(entry.className) + "." + entry.fieldPath;
            MonoClass* klass = manager->FindClassInAssemblies(entry.names.typeName.c_str(), "FenraEngine");
            ASSERT_NE(klass, nullptr) << where << ": " << entry.names.typeName;
            ASSERT_TRUE(mono_class_is_enum(klass)) << entry.names.typeName;
            MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
            size_t literals = 0;
            void* iterator = nullptr;
            // Enum members are literal fields. An enum also has an instance field for its value,
            // which is not literal and so is left out of the count.
            while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
                literals += (mono_field_get_flags(field) & MONO_FIELD_ATTR_LITERAL) != 0 ? 1 : 0;
            // The equal count catches a managed member missing from the table, and the lookups
            // below catch a table name the enum does not have. Neither check is enough alone.
            EXPECT_EQ(literals, entry.names.values.size()) << entry.names.typeName;
            for (const auto& [name, value] : entry.names.values)
            {
                MonoClassField* field = mono_class_get_field_from_name(klass, name.c_str());
                ASSERT_NE(field, nullptr) << entry.names.typeName << "." << name;
                int32_t stored = 0;
                // Reads the member's constant into 32 bits, so the enums in the table have to be
                // ones whose values fit an int32_t.
                mono_field_static_get_value(vtable, field, &stored);
                EXPECT_EQ(stored, value) << entry.names.typeName << "." << name;
            }

            std::string reason;
            const ClassLayout* layout = m_Catalog.Find(ClassCatalog::ClassIDForName(entry.className), reason);
            ASSERT_NE(layout, nullptr) << where << ": " << reason;
            const FieldLayout* field = &layout->root;
            std::string path = entry.fieldPath;
            // Walks the dotted path one name at a time from the root of the layout. For "a.b" the
            // first round takes "a" (start 0, end 1), the second "b" (start 2, end 3), and start 4
            // is then past the size 3 and ends the loop. An unknown name sets `field` to null,
            // which also ends it.
            for (size_t start = 0; field != nullptr && start <= path.size();)
            {
                // Without a further dot, find returns npos, and the minimum turns that into the
                // end of the path.
                const size_t end = std::min(path.find('.', start), path.size());
                const int index = field->FindField(path.substr(start, end - start));
                field = index >= 0 ? &field->fields[static_cast<size_t>(index)] : nullptr;
                start = end + 1;
            }
            ASSERT_NE(field, nullptr) << where << " is no field";
            // A name can only replace a single whole number, so an entry leading to a list, a
            // group of fields or a float would be wrong.
            EXPECT_EQ(field->shape, FieldShape::Value) << where;
            EXPECT_TRUE(field->valueKind == ValueKind::Signed || field->valueKind == ValueKind::Unsigned) << where;
        }
    }

    // One wrong scene and the error it must give. The rest of the tree is the same for all cases,
    // so the scene is what causes the refusal.
    struct BadSourceCase
    {
        const char* name;
        std::string scene;
        /// The line of the scene the error is on, its field and its message.
        int32_t line;
        // The object's class and file id followed by the field, as in "MonoBehaviour 7, count".
        const char* context;
        const char* message;
    };

    // GoogleTest finds this function through the argument's type and uses it to show the
    // parameter, so a failing case is reported by its name.
    void PrintTo(const BadSourceCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Adds the parameter to the script fixture, so each case gets its own folders and its own
    // SetUp and TearDown.
    class BadScriptSourceTest : public ScriptAuthoringTest, public ::testing::WithParamInterface<BadSourceCase>
    {
    };

    TEST_P(BadScriptSourceTest, IsRefusedWithFileLineAndFieldAndNothingIsWritten)
    {
        const BadSourceCase& c = GetParam();
        BuildDiagnostics diagnostics;
        // A plain EXPECT lets the test go on, so a build that wrongly succeeds also shows which
        // messages and files it left.
        EXPECT_FALSE(Build(Tree(c.scene), diagnostics));
        EXPECT_TRUE(ContentTest::HasError(diagnostics, "Scenes/Main.yaml", c.line, c.context, c.message))
            << "expected line " << c.line << ", " << c.context << ": " << c.message << "; got\n"
            << diagnostics.FormatAll();
        // The folder is new for each case, so a mainData found here could only have been written
        // by the refused build.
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
                          "expects a script component of AuthoredValues, but 3 runs SettingsAsset"},
            BadSourceCase{"UnknownClassNamesTheNearest", SceneByClass("AuthoredValue"), 22, "MonoBehaviour 7, script",
                          "no script class 'AuthoredValue' in the assemblies; the nearest are "
                          "\"FenraEngineTests.Fields.AuthoredValues\""},
            BadSourceCase{"ClassOfAnotherAssembly", SceneByClass("\"FenraEngine.dll:AuthoredValues\""), 22,
                          "MonoBehaviour 7, script", "no script class 'FenraEngine.dll:AuthoredValues'"},
            BadSourceCase{
                "NameTwoAssembliesOrNamespacesHold", SceneByClass("Twin"), 22, "MonoBehaviour 7, script",
                "the script class 'Twin' is ambiguous: \"FenraEngineTests.dll:FenraEngineTests.Authoring.Twin\", "
                "\"FenraEngineTests.dll:FenraEngineTests.AuthoringOther.Twin\""},
            BadSourceCase{"ClassAndScriptAssetBoth",
                          SceneByClass("AuthoredValues", "    m_Script: \"Scripts.yaml:1\"\n"), 22,
                          "MonoBehaviour 7, script",
                          "give the script either by class ('script') or as a MonoScript ('m_Script'), not both"}));
} // namespace
