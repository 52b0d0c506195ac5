/*
 * Checks how a script asset resolves its class and fills its method table, using a managed fixture
 * assembly loaded into a running script host. Most tests name a fixture class, run Rebuild on a
 * fresh script and compare the status, the table entries and the logged errors. The log entries
 * are shared state, so they are emptied after the assemblies load and before a test body starts.
 * Further tests cover class names and native class IDs, the load modes, the serialized fields, and
 * the script set with its finds. The field test uses neither the host nor a managed class.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Mono/ScriptHostTestSupport.h"

#include <map>
#include <memory>

using namespace ScriptHostTesting;

namespace
{
    // Registered messages of the fixture, as table indexes.
    constexpr int32_t kOnTriggerEnter = ScriptMethodIndex::kFixedMethodCount + 0;
    // With 19 fixed methods this is index 20, and OnTriggerEnter is 19. The offsets 0 and 1 must
    // follow the order of the registered fixture messages, because message m sits at
    // kFixedMethodCount + m; reordering those messages breaks the cases below.
    constexpr int32_t kOnApplicationPause = ScriptMethodIndex::kFixedMethodCount + 1;

    // One fixture class together with the whole result expected of its table. An index missing
    // from the list is a claim too: that entry has to be null.
    struct TableCase
    {
        // Doubles as the name of the generated test, so it must be unique among the cases and hold
        // nothing but letters, digits and underscores, as googletest requires.
        const char* className;
        /// Entries that must be set; every other entry must be empty.
        std::vector<int32_t> present;
        /// The one error the table reports, or empty.
        const char* error;
    };

    // Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
    // TableCase. Without it a failing case would be printed as raw bytes.
    void PrintTo(const TableCase& c, std::ostream* os)
    {
        *os << c.className;
    }

    // Shared by the plain tests and, through MethodTableTest, by the parameterized ones.
    class MonoScriptTest : public ScriptHostTest
    {
    protected:
        // The order matters: the host has to be up before assemblies can load, and the entries are
        // cleared last so that whatever was logged on the way does not count as an error of the
        // class under test.
        void SetUp() override
        {
            ScriptHostTest::SetUp();
            LoadTestAssemblies();
            Entries().clear();
        }

        // Fills in the names first and then resolves, since Rebuild looks the class up by them. A
        // class that cannot be used still gives a script back, with the reason in its status. The
        // caller owns the script and must keep it alive while reading its table.
        std::unique_ptr<MonoScript> Build(const char* className, bool editorScript = false)
        {
            auto script = NewScript();
            script->m_AssemblyName = "FenraEngineTests.dll";
            script->m_Namespace = "FenraEngineTests.Scripts";
            script->m_ClassName = className;
            script->m_IsEditorScript = editorScript;
            script->Rebuild();
            return script;
        }

        // An unresolved script with empty names, made directly and not through
        // CreateMonoScriptForClass, for tests that set the names or trigger the resolving
        // themselves.
        static std::unique_ptr<MonoScript> NewScript()
        {
            return std::make_unique<MonoScript>(nullptr, ObjectCreationMode::Normal);
        }
    };

    // Kept apart from MonoScriptTest because TEST_P needs the parameter interface, while the
    // TEST_F tests have no parameter.
    class MethodTableTest : public MonoScriptTest, public ::testing::WithParamInterface<TableCase>
    {
    };

    // Compares the table in both directions: a listed entry must be set and an unlisted one must
    // be null, so a method accepted by mistake fails the case just as a missing one does.
    TEST_P(MethodTableTest, HoldsExactlyTheAcceptedMethods)
    {
        const TableCase& c = GetParam();
        auto script = Build(c.className);
        ASSERT_EQ(script->GetStatus(), ScriptClassStatus::MonoBehaviour);
        // The size does not depend on what the class implements: each fixed method and each
        // registered message has its slot. This is an assertion because the loop below takes its
        // range from the table and would pass over missing slots.
        ASSERT_EQ(script->GetMethodTableSize(), ScriptMethodIndex::kFixedMethodCount + FixtureMessages().size());
        for (int32_t i = 0; i < static_cast<int32_t>(script->GetMethodTableSize()); ++i)
        {
            const bool expected = std::find(c.present.begin(), c.present.end(), i) != c.present.end();
            EXPECT_EQ(script->GetMethod(i) != nullptr, expected) << "entry " << i;
        }
        if (c.error[0] == '\0')
        {
            // The streamed text is evaluated when the check fails, so entry 0 is not touched while
            // the list is empty.
            EXPECT_TRUE(Entries().empty()) << Entries()[0].message;
        }
        else
        {
            // Asserted before entry 0 is read. Two entries would mean that one rejected method was
            // reported twice or that a second method was rejected as well.
            ASSERT_EQ(Entries().size(), 1u) << "one report per rejected method";
            EXPECT_EQ(Entries()[0].message, c.error);
            EXPECT_EQ(Entries()[0].type, LogType::Error);
        }
    }

    // The cases come in contrasting pairs. PlainStart fills both Start and StartCoroutine,
    // CoroutineStart just the latter. For OnTriggerEnter, whose parameter is a Collider, a
    // parameter of a base type (Component, Object) is accepted because any Collider fits it, while
    // BoxCollider is refused because a Collider need not be one. A rejected method leaves its
    // entry null and gives one error, whose text is compared in full, line breaks included.
    INSTANTIATE_TEST_SUITE_P(
        Cases, MethodTableTest,
        ::testing::Values(TableCase{"CoroutineStart", {ScriptMethodIndex::StartCoroutine}, ""},
                          TableCase{"PlainStart", {ScriptMethodIndex::Start, ScriptMethodIndex::StartCoroutine}, ""},
                          TableCase{"UpdateAsCoroutine", {}, "Script error: Update() can not be a coroutine."},
                          TableCase{"UpdateWithParameter", {}, "Script error: Update() can not take parameters."},
                          TableCase{"TriggerTakesComponent", {kOnTriggerEnter}, ""},
                          TableCase{"TriggerTakesObject", {kOnTriggerEnter}, ""},
                          TableCase{"TriggerTakesBoxCollider",
                                    {},
                                    "Script error: OnTriggerEnter\nThis message parameter has to be of type: Collider\n"
                                    "The message will be ignored."},
                          TableCase{"PauseTakesBool", {kOnApplicationPause}, ""},
                          TableCase{"PauseTakesInt",
                                    {},
                                    "Script error: OnApplicationPause\nThis message parameter has to be of type: \n"
                                    "The message will be ignored."},
                          TableCase{"MessageWithTwoParameters",
                                    {},
                                    "Script error: OnApplicationPause\nThe message must have 0 or 1 parameters.\n"
                                    "The message will be ignored."},
                          TableCase{"ParameterlessMessageTakesOne",
                                    {},
                                    "Script error: OnBecameVisible\nThe message may not have any parameters.\n"},
                          TableCase{
                              "CollisionTakesCollider",
                              {},
                              "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\n"
                              "The message will be ignored."},
                          TableCase{"RenderImage", {ScriptMethodIndex::OnRenderImage}, ""},
                          TableCase{"RenderImageWrongParameters",
                                    {},
                                    "Script error: OnRenderImage.\nThe function must have exactly 2 parameters.\n"
                                    "The function will be ignored."},
                          TableCase{"BaseScript", {ScriptMethodIndex::Awake, ScriptMethodIndex::Update}, ""}),
        [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.className); });

    // Update has to come from the derived class and Awake from its base, which shows that the
    // collection walks up the bases and keeps the most derived method of a name.
    TEST_F(MonoScriptTest, DerivedMethodWinsAndBaseMethodsAreFound)
    {
        auto script = Build("DerivedScript");
        ASSERT_NE(script->GetMethod(ScriptMethodIndex::Update), nullptr);
        ASSERT_NE(script->GetMethod(ScriptMethodIndex::Awake), nullptr);
        // Asks Mono for the class that declares the method, which tells an override from the base
        // method of the same name.
        EXPECT_STREQ(mono_class_get_name(mono_method_get_class(script->GetMethod(ScriptMethodIndex::Update))),
                     "DerivedScript");
        EXPECT_STREQ(mono_class_get_name(mono_method_get_class(script->GetMethod(ScriptMethodIndex::Awake))),
                     "BaseScript");
        EXPECT_EQ(script->FindMethod("Update"), script->GetMethod(ScriptMethodIndex::Update));
        EXPECT_EQ(script->FindMethod("GetInstanceID"), nullptr) << "the map stops below FenraEngine.MonoBehaviour";
    }

    // The editor flag changes the outcome for the same class: Asset turns from ScriptableObject
    // into EditorScriptableObject and keeps its table, while PlainStart turns from MonoBehaviour
    // into NotAScript and gets none.
    TEST_F(MonoScriptTest, ClassStatus)
    {
        const struct
        {
            const char* className;
            bool editorScript;
            ScriptClassStatus::Value status;
            // Whether a table was built at all. A built one has at least the 19 fixed slots, so a
            // size of zero means none.
            bool table;
        } cases[] = {
            {"PlainStart", false, ScriptClassStatus::MonoBehaviour, true},
            {"Asset", false, ScriptClassStatus::ScriptableObject, true},
            {"Asset", true, ScriptClassStatus::EditorScriptableObject, true},
            {"PlainStart", true, ScriptClassStatus::NotAScript, false},
            {"NotAScript", false, ScriptClassStatus::NotAScript, false},
            {"AbstractScript", false, ScriptClassStatus::ClassIsAbstract, false},
            {"Missing", false, ScriptClassStatus::ClassNotFound, false},
        };
        for (const auto& c : cases)
        {
            auto script = Build(c.className, c.editorScript);
            EXPECT_EQ(script->GetStatus(), c.status) << c.className << (c.editorScript ? " as editor script" : "");
            EXPECT_EQ(script->GetMethodTableSize() != 0, c.table) << c.className;
        }
        EXPECT_EQ(Build("Asset")->GetMethod(ScriptMethodIndex::OnEnable) != nullptr, true)
            << "scriptable objects get their messages too";
    }

    TEST_F(MonoScriptTest, NamesAndClassIDs)
    {
        auto script = Build("PlainStart");
        EXPECT_EQ(script->GetScriptFullClassName(), "FenraEngineTests.Scripts.PlainStart");
        // With an empty namespace the full name must be the bare class name, without a leading
        // dot.
        script->m_Namespace.clear();
        EXPECT_EQ(script->GetScriptFullClassName(), "PlainStart");

        auto fromClass = NewScript();
        // Both fields start away from their defaults, otherwise the checks below could not show
        // that InitFromClass resets them.
        fromClass->m_PropertiesHash = 7;
        fromClass->m_IsEditorScript = true;
        fromClass->InitFromClass(TestClass("FenraEngineTests.Scripts", "PauseTakesBool"));
        EXPECT_EQ(fromClass->m_ClassName, "PauseTakesBool");
        EXPECT_EQ(fromClass->m_Namespace, "FenraEngineTests.Scripts");
        EXPECT_EQ(fromClass->m_AssemblyName, "FenraEngineTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
        EXPECT_EQ(fromClass->m_PropertiesHash, 0u);
        EXPECT_FALSE(fromClass->m_IsEditorScript);
        fromClass->Rebuild();
        EXPECT_EQ(fromClass->GetStatus(), ScriptClassStatus::MonoBehaviour) << "a display name resolves too";

        // PlainStart is outside the engine namespace, so the walk passes over it and stops at its
        // MonoBehaviour base.
        EXPECT_EQ(ClassIDForScriptClass(TestClass("FenraEngineTests.Scripts", "PlainStart")), 114);
        EXPECT_EQ(ClassIDForScriptClass(TestClass("FenraEngineTests.Scripts", "Asset")), 114)
            << "ScriptableObject reads as MonoBehaviour";
        EXPECT_EQ(ClassIDForScriptClass(TestClass("FenraEngine", "BoxCollider")), 65);
        EXPECT_EQ(ClassIDForScriptClass(TestClass("FenraEngine", "RenderTexture")), 0) << "nearest registered base";
        // Neither Int32 nor its bases lie in the engine namespace, so the walk runs out.
        EXPECT_EQ(ClassIDForScriptClass(mono_get_int32_class()), -1);
    }

    // A mode with the bit of value 2 leaves the resolving to AfterLoadThreaded, so the status must
    // still be Unresolved after it. The same script is then loaded with the default mode, which
    // shows that the names were good and the mode alone held it back.
    TEST_F(MonoScriptTest, AfterLoadWithModeTwoKeepsTheTable)
    {
        auto script = NewScript();
        script->m_AssemblyName = "FenraEngineTests.dll";
        script->m_Namespace = "FenraEngineTests.Scripts";
        script->m_ClassName = "PlainStart";
        script->AfterLoad(static_cast<AfterLoadMode>(2));
        EXPECT_EQ(script->GetStatus(), ScriptClassStatus::Unresolved);
        script->AfterLoad(AfterLoadMode::Default);
        EXPECT_EQ(script->GetStatus(), ScriptClassStatus::MonoBehaviour);
    }
} // namespace

namespace
{
    // A plain TEST without the script host: describing the fields resolves no class.
    TEST(MonoScriptFields, TheNamedObjectFieldsThenTheScriptsOwn)
    {
        MonoScript script(nullptr, ObjectCreationMode::Normal);
        const ObjectTest::RecordingTransfer transfer = ObjectTest::DescribeFields(script);
        // Vectors compare in order, so moving a field fails this test as well as renaming one. The
        // number beside a name is the last argument given to Transfer for that field.
        const std::vector<ObjectTest::FieldRecord> expected = {
            {"m_Name", 1},       {"m_ExecutionOrder", 16}, {"m_PropertiesHash", 16}, {"m_ClassName", 16},
            {"m_Namespace", 16}, {"m_AssemblyName", 16},   {"m_IsEditorScript", 1},
        };
        EXPECT_EQ(transfer.fields, expected) << "the text asset's own fields are no part of a script asset";
        // Written as a literal and not as kVersion, so that changing the constant shows up here.
        EXPECT_EQ(transfer.version, 4);
        EXPECT_EQ(script.GetStatus(), ScriptClassStatus::Unresolved) << "unresolved until loaded";

        TextAsset text(nullptr, ObjectCreationMode::Normal);
        const std::vector<ObjectTest::FieldRecord> textFields = {{"m_Name", 1}, {"m_Script", 1}, {"m_PathName", 1}};
        EXPECT_EQ(ObjectTest::DescribeFields(text).fields, textFields);
        EXPECT_EQ(text.GetScriptClassName(), "") << "a text asset stands for no class";
    }

    // Follows one asset from creation to destruction. The finds by class, by class name and by all
    // three names must agree on it, and a wrong namespace, a class without an asset and a null
    // class must give null.
    TEST_F(MonoScriptTest, TheScriptSetFindsAssetsByClassAndNamesAndForgetsDestroyedOnes)
    {
        // Has to come before the script is created, as this test makes and destroys a real object
        // through the engine and not through a unique_ptr.
        ObjectTest::StartClassRegistry();
        MonoClass* plain = TestClass("FenraEngineTests.Scripts", "PlainStart");
        MonoScript* script = CreateMonoScriptForClass(plain);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->GetStatus(), ScriptClassStatus::MonoBehaviour) << "resolved when made";
        EXPECT_EQ(script->GetScriptClassName(), "PlainStart");
        EXPECT_EQ(FindMonoScriptForClass(plain), script);
        EXPECT_EQ(FindMonoScriptByClassName("PlainStart"), script);
        EXPECT_EQ(FindMonoScript("PlainStart", "FenraEngineTests.Scripts", script->m_AssemblyName), script);
        EXPECT_EQ(FindMonoScript("PlainStart", "Elsewhere", script->m_AssemblyName), nullptr);
        EXPECT_EQ(FindMonoScriptForClass(TestClass("FenraEngineTests.Scripts", "CoroutineStart")), nullptr);
        EXPECT_EQ(FindMonoScriptForClass(nullptr), nullptr);

        // From here on the pointer dangles and must not be read again.
        DestroyObjectImmediate(script);
        // This find has to run before the set is checked: the walk is what drops the entry of the
        // destroyed asset.
        EXPECT_EQ(FindMonoScriptByClassName("PlainStart"), nullptr);
        EXPECT_TRUE(m_Manager->GetScriptSet().empty()) << "the destroyed asset's entry is erased on the way";
    }
} // namespace
