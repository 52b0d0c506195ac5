/*
 * Checks the script manager against a real Mono runtime: start-up, selecting and loading
 * assemblies, the class tables filled by a load, and the lookups that read them. A typical test
 * creates a manager over a data folder, sets the assembly names, derives the mask from them,
 * loads, and then inspects images, tables, console output and log. The names must be set before
 * the mask is taken, and the lookups have classes to find only after a successful load. The
 * runtime starts once per process, so the fixture tests share whatever runtime is running. The
 * MonoManagerObject tests at the end need only the class registry, and the last of them requires a
 * process in which the runtime was never started.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptHostTestSupport.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/Thread.h"

#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <algorithm>
#include <cstddef>
#include <set>

using namespace ScriptHostTesting;

namespace
{
    // Adds nothing to ScriptHostTest; it gives the TEST_F cases below their suite name, apart from
    // the parameterised load cases.
    class MonoManagerTest : public ScriptHostTest
    {
    };

    TEST_F(MonoManagerTest, StartupPrintsSearchFoldersAndCreatesTheRootDomain)
    {
        // The closing quote and line break belong to the expected text, so the whole path must
        // match: a folder that merely begins with "Managed" would not pass.
        EXPECT_NE(StartupOutput().find("Mono path[0] = '" + TestDataFolder() + "/Managed'\n"), std::string::npos)
            << "start-up prints each search folder; got: " << StartupOutput();
        EXPECT_STREQ(mono_domain_get_friendly_name(mono_get_root_domain()), "Fenra Root Domain");
        EXPECT_TRUE(MonoManager::IsRuntimeRunning());
        // Comparing the whole vector also fixes the count: the one folder with the assemblies and
        // nothing beside it.
        EXPECT_EQ(MonoManager::GetSearchFolders(), std::vector<std::string>{TestDataFolder() + "/Managed"});
    }

    TEST_F(MonoManagerTest, SecondStartFails)
    {
        // A refused start must not tear down the domain that is already there, because other tests
        // in the same process go on using it.
        EXPECT_FALSE(MonoManager::InitializeDomain({"/nowhere"})) << "the runtime starts once per process";
        EXPECT_TRUE(MonoManager::IsRuntimeRunning()) << "the running runtime is untouched";
    }

    // One row of the load test. The position of a name decides how it is treated: index 0 is the
    // engine assembly, index 1 is passed over, and script assemblies start at index 2. An empty
    // text in a row is a check too, as the test then asserts that no such message appeared.
    struct LoadCase
    {
        const char* name;
        std::vector<std::string> assemblyNames;
        AssemblyLoadResult expected;
        /// Printed to the console, or empty.
        const char* printed;
        /// Logged as an error, or empty.
        const char* logged;
    };

    // GoogleTest finds this function by argument-dependent lookup, so it has to stay in the
    // namespace of LoadCase. Without it a failing case would be shown as a dump of the struct's
    // bytes.
    void PrintTo(const LoadCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Uses WithParamInterface instead of TestWithParam because ScriptHostTest already brings the
    // ::testing::Test base, and a second one would make the base ambiguous.
    class AssemblyLoadingTest : public ScriptHostTest, public ::testing::WithParamInterface<LoadCase>
    {
    };

    TEST_P(AssemblyLoadingTest, LoadsTheListedAssemblies)
    {
        const LoadCase& c = GetParam();
        TemporaryDataFolder data;
        // The folder holds two real assemblies and one file that exists but cannot be opened as an
        // assembly. "Missing.dll" is deliberately absent from this list, so the cases can tell a
        // missing file from a broken one.
        data.CopyFromTestData("FenraEngine.dll");
        data.CopyFromTestData("FenraEngineTests.dll");
        data.Write("Corrupt.dll", "MZ this is no assembly");

        MonoManager& manager = CreateManager(data.Path());
        manager.m_AssemblyNames = c.assemblyNames;
        // Taken after the names are set, since the mask has one bit per name and depends on which
        // of the files exist.
        const AssemblyMask mask = manager.GetAssembliesToLoad();
        // Declared outside the inner scope so that the records outlive the recorder.
        std::vector<ObjectTest::LogRecord> records;
        ::testing::internal::CaptureStdout();
        AssemblyLoadResult result;
        {
            // The recorder lives just for the load, so the records hold what LoadAssemblies logged
            // and nothing from the set-up or the checks.
            ObjectTest::LogRecorder recorder;
            result = manager.LoadAssemblies(mask);
            records = recorder.Entries();
        }
        const std::string output = ::testing::internal::GetCapturedStdout();

        EXPECT_EQ(result, c.expected);
        // The empty text needs its own branch: searching for an empty string succeeds at position
        // 0, so the check would pass whatever was printed.
        if (c.printed[0] != '\0')
        {
            EXPECT_NE(output.find(c.printed), std::string::npos) << "printed: " << output;
        }
        else
        {
            EXPECT_EQ(output.find("Failed loading assembly"), std::string::npos) << "nothing printed: " << output;
        }
        if (c.logged[0] != '\0')
        {
            EXPECT_TRUE(Logged(c.logged, LogType::Error)) << "logged: " << c.logged;
            // The record itself is looked up by its message, because the mode bits and the context
            // object have to be checked on the same entry.
            auto entry = std::find_if(records.begin(), records.end(),
                                      [&c](const ObjectTest::LogRecord& r) { return r.message == c.logged; });
            // An assertion that ends the test here, as the next lines dereference the iterator and
            // must not do so at the end of the vector.
            ASSERT_NE(entry, records.end());
            EXPECT_EQ(entry->mode, 0x44u);
            EXPECT_EQ(entry->instanceID, manager.GetInstanceID()) << "the manager is named as the context";
        }
        else
        {
            EXPECT_EQ(CountContaining("Loading script assembly"), 0u) << "no load failure is reported";
        }
        // This says most in the first case, where index 1 names Corrupt.dll: the file exists and
        // would fail to open, yet the load succeeds and the image stays null.
        EXPECT_EQ(manager.GetImage(1), nullptr) << "index 1 is never opened";
    }

    // The same absent file gives two results. At index 2 "Missing.dll" gets a false mask bit, is
    // never tried and leaves Success. At index 0 the bit is set without a look at the disk, so the
    // load is tried, logged, and ends in EngineAssemblyMissing. "Corrupt.dll" at index 2 exists,
    // so its bit is set and opening it fails, which gives SomeFailed and is the one case with a
    // console line. The case names become part of the test names, so they must be unique and
    // purely alphanumeric.
    INSTANTIATE_TEST_SUITE_P(Cases, AssemblyLoadingTest,
                             ::testing::Values(LoadCase{"IndexOneIsNeverLoaded",
                                                        {"FenraEngine.dll", "Corrupt.dll", "FenraEngineTests.dll"},
                                                        AssemblyLoadResult::Success,
                                                        "",
                                                        ""},
                                               LoadCase{"MissingGameAssemblyIsNotReported",
                                                        {"FenraEngine.dll", "", "Missing.dll"},
                                                        AssemblyLoadResult::Success,
                                                        "",
                                                        ""},
                                               LoadCase{"CorruptGameAssembly",
                                                        {"FenraEngine.dll", "", "Corrupt.dll"},
                                                        AssemblyLoadResult::SomeFailed,
                                                        "Failed loading assembly Managed/Corrupt.dll\n",
                                                        "Loading script assembly \"Managed/Corrupt.dll\" failed!"},
                                               LoadCase{"MissingEngineAssembly",
                                                        {"Missing.dll", "", "FenraEngineTests.dll"},
                                                        AssemblyLoadResult::EngineAssemblyMissing,
                                                        "",
                                                        "Loading script assembly \"Managed/Missing.dll\" failed!"}),
                             [](const ::testing::TestParamInfo<LoadCase>& info)
                             { return std::string(info.param.name); });

    TEST_F(MonoManagerTest, AssemblySelection)
    {
        TemporaryDataFolder data;
        data.CopyFromTestData("FenraEngineTests.dll");
        MonoManager& manager = CreateManager(data.Path());
        // The same existing file stands at indexes 1 and 2, and neither of the outer names is on
        // disk. The differences in the mask therefore show the rule per index: index 0 is set
        // although missing, index 1 is clear although present, and indexes 2 and 3 follow the
        // disk.
        manager.m_AssemblyNames = {"Missing.dll", "FenraEngineTests.dll", "FenraEngineTests.dll", "Absent.dll"};
        EXPECT_EQ(manager.GetAssembliesToLoad(), (AssemblyMask{true, false, true, false}))
            << "the engine always, index 1 never, the others when the file exists";
        EXPECT_EQ(manager.GetAssemblyPath(2), "Managed/FenraEngineTests.dll");
        // The index comes from the name list and not from the disk, so a file that does not exist
        // still has one.
        EXPECT_EQ(manager.GetAssemblyIndexFromName("Absent.dll"), 3);
        EXPECT_EQ(manager.GetAssemblyIndexFromName("Other.dll"), -1);
    }

    TEST_F(MonoManagerTest, MissingEngineAssemblyEmptiesEveryTable)
    {
        TemporaryDataFolder data;
        data.CopyFromTestData("FenraEngineTests.dll");
        MonoManager& manager = CreateManager(data.Path());
        // The script assembly at index 2 is present and selected, so a null image there shows that
        // a missing engine assembly leaves nothing loaded at all.
        manager.m_AssemblyNames = {"FenraEngine.dll", "", "FenraEngineTests.dll"};
        EXPECT_EQ(manager.LoadAssemblies(manager.GetAssembliesToLoad()), AssemblyLoadResult::EngineAssemblyMissing);

        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(manager.GetImage(i), nullptr) << "image " << i;
        for (const NativeClassInfo& info : FixtureClasses())
            EXPECT_EQ(manager.ClassIDToScriptClass(info.classID), nullptr) << "class " << info.name;
        EXPECT_EQ(CreateManagedObjectForClassID(2), nullptr);
        const CommonMonoClasses& common = manager.GetCommonClasses();
        // Walks the struct as an array of pointers, which holds only while each member is a
        // pointer. A member of another type would upset both the slot count and the comparison
        // with null.
        const void* const* slots = reinterpret_cast<const void* const*>(&common);
        for (size_t i = 0; i < sizeof(CommonMonoClasses) / sizeof(void*); ++i)
            EXPECT_EQ(slots[i], nullptr) << "common slot " << i;
    }

    TEST_F(MonoManagerTest, SecondLoadIsReportedAndCarriedOut)
    {
        // The helper has already carried out the first load, so the count of zero on the next line
        // shows that a first load is not reported.
        MonoManager& manager = LoadTestAssemblies();
        EXPECT_EQ(CountContaining("Reload Assembly"), 0u);
        EXPECT_EQ(manager.LoadAssemblies(manager.GetAssembliesToLoad()), AssemblyLoadResult::Success);
        // The error is a report and not a refusal: the same call returned Success above, and the
        // engine image is still there below.
        EXPECT_TRUE(Logged("Reload Assembly may not be called multiple times in the player", LogType::Error));
        EXPECT_NE(manager.GetEngineImage(), nullptr);
    }

    // Keeps the loading thread busy for a while, so that the load of the assemblies meets an
    // operation still in progress. SetDone comes last, so an operation seen as done has finished
    // its work.
    class SlowOperation final : public PreloadManagerOperation
    {
    public:
        void Perform() override
        {
            Thread::Sleep(0.2);
            SetProgress(1.0f);
            SetDone();
        }
    };

    TEST_F(MonoManagerTest, AssembliesLoadOnlyOnceTheBackgroundLoaderHasFinishedAndStopped)
    {
        // The test keeps a reference of its own beside the one the queue takes. That is why the
        // object can still be queried after the queue is finished with it, and why the count is
        // then 1.
        SlowOperation* operation = new SlowOperation();
        PreloadManager& loader = GetPreloadManager();
        loader.AddToQueue(operation);
        loader.UpdateStep();
        // Pins the starting state: if the thread were not running here, finding it stopped after
        // the load would prove nothing.
        ASSERT_TRUE(loader.IsThreadRunning());

        // The test does no waiting of its own, so any wait for the operation and the stopping of
        // the thread must happen inside this call.
        LoadTestAssemblies();
        EXPECT_TRUE(operation->IsDone()) << "the queued operation finished before the assemblies loaded";
        EXPECT_FALSE(loader.IsThreadRunning()) << "the loading thread was stopped";
        EXPECT_FALSE(loader.IsLoadingOrQueued());
        EXPECT_EQ(operation->GetReferenceCount(), 1) << "the queue handed its reference back";
        // Gives up the last reference, so the operation must not be touched after this line.
        operation->Release();
        DeletePreloadManager();
    }

    TEST_F(MonoManagerTest, CommonClassesOfTheShippedAssemblyAreFound)
    {
        MonoManager& manager = LoadTestAssemblies();
        EXPECT_EQ(CountContaining("couldn't be found"), 0u) << "no class or method of the common table is missing";

        // The quiet lookups name classes that other parts of the engine bring; all others must be there.
        const CommonMonoClasses& c = manager.GetCommonClasses();
        // Holds the addresses of the slots and not their values. Several of these slots may be
        // null at once, and null values could not tell one slot from another. A new member with an
        // optional lookup has to be entered here, or the loop below fails on it.
        const std::set<const void*> quiet = {&c.raycastHit,
                                             &c.animationState,
                                             &c.www,
                                             &c.mesh,
                                             &c.collision,
                                             &c.contactPoint,
                                             &c.controllerColliderHit,
                                             &c.rpc,
                                             &c.hostData,
                                             &c.bitStream,
                                             &c.networkPlayer,
                                             &c.networkViewID,
                                             &c.networkMessageInfo,
                                             &c.beginGUI,
                                             &c.endGUI,
                                             &c.beginWindows,
                                             &c.beginTabControlSearch,
                                             &c.endTabControlSearch,
                                             &c.endWindows,
                                             &c.cullAllTerrains,
                                             &c.cullAllTerrainsShadowCaster,
                                             &c.detailPrototype,
                                             &c.treePrototype,
                                             &c.treeInstance,
                                             &c.splatPrototype,
                                             &c.cachedFile,
                                             &c.proceduralPropertyDescription};
        void* const* slots = reinterpret_cast<void* const*>(&c);
        // The bound comes from the size of the struct, so a newly added member is checked without
        // any change here.
        for (size_t i = 0; i < sizeof(CommonMonoClasses) / sizeof(void*); ++i)
        {
            if (quiet.count(&slots[i]) == 0)
            {
                EXPECT_NE(slots[i], nullptr) << "common slot " << i;
            }
        }
        // Compares the class pointers themselves, so both tables must hand out the same class and
        // not just one of the same name.
        EXPECT_EQ(c.monoBehaviour, manager.ClassIDToScriptClass(114)) << "MonoBehaviour comes from the class table";
        EXPECT_STREQ(mono_class_get_name(c.iEnumerator), "IEnumerator");
        EXPECT_EQ(c.systemEnum, mono_get_enum_class());
    }

    TEST_F(MonoManagerTest, ClassIDTableMapsToTheNearestManagedClass)
    {
        MonoManager& manager = LoadTestAssemblies();
        // ID 115 expects "Object", the same class as ID 0: a native class without a managed class
        // of its own gets that of its nearest base, not null.
        const struct
        {
            int32_t classID;
            const char* managedName;
        } cases[] = {
            {0, "Object"},       {1, "GameObject"},      {2, "Component"},  {8, "Behaviour"},
            {20, "Camera"},      {33, "MeshFilter"},     {54, "Rigidbody"}, {56, "Collider"},
            {65, "BoxCollider"}, {114, "MonoBehaviour"}, {115, "Object"},
        };
        for (const auto& c : cases)
        {
            MonoClass* klass = manager.ClassIDToScriptClass(c.classID);
            // Ends the test on a null class, which the name query on the next line could not take.
            ASSERT_NE(klass, nullptr) << "class ID " << c.classID;
            EXPECT_STREQ(mono_class_get_name(klass), c.managedName) << "class ID " << c.classID;
        }
        // ID 3 lies between registered IDs, so it tests an empty entry inside the table. The next
        // two values, -1 and 10000, test the bounds below and above it.
        EXPECT_EQ(manager.ClassIDToScriptClass(3), nullptr) << "an unregistered ID has no class";
        EXPECT_EQ(manager.ClassIDToScriptClass(-1), nullptr);
        EXPECT_EQ(manager.ClassIDToScriptClass(10000), nullptr);
    }

    TEST_F(MonoManagerTest, ManagedObjectsForClassIDsSkipTheConstructor)
    {
        MonoManager& manager = LoadTestAssemblies();
        MonoObject* object = CreateManagedObjectForClassID(115);
        ASSERT_NE(object, nullptr);
        // The object's class is the one entered for ID 0, which agrees with the class table giving
        // ID 115 the "Object" class.
        EXPECT_EQ(mono_object_get_class(object), manager.ClassIDToScriptClass(0))
            << "a script asset, which scripts know only as an Object";
        // An ID without a class and a null class both yield null, so callers have to test the
        // result before using it.
        EXPECT_EQ(CreateManagedObjectForClassID(3), nullptr);
        EXPECT_EQ(MonoObjectNew(nullptr), nullptr);
        EXPECT_NE(MonoObjectNew(mono_get_object_class()), nullptr);
    }

    TEST_F(MonoManagerTest, ScriptClassesByAssemblyFileOrDisplayName)
    {
        MonoManager& manager = LoadTestAssemblies();
        EXPECT_NE(manager.GetScriptClass("FenraEngineTests.dll", "FenraEngineTests.Scripts", "PlainStart"), nullptr);
        // A full display name is not a file name, so this goes the second way of GetScriptClass,
        // which compares it with the assemblies already loaded.
        EXPECT_NE(manager.GetScriptClass("FenraEngineTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                                         "FenraEngineTests.Scripts", "PlainStart"),
                  nullptr)
            << "an assembly outside the list is found by its display name";
        EXPECT_NE(manager.GetScriptClass("mscorlib", "System", "String"), nullptr);
        // Two different misses with the same answer: here the assembly is known and the class is
        // not, on the next line the assembly itself is unknown.
        EXPECT_EQ(manager.GetScriptClass("FenraEngineTests.dll", "FenraEngineTests.Scripts", "Nope"), nullptr);
        EXPECT_EQ(manager.GetScriptClass("Unknown.dll", "", "X"), nullptr);
        EXPECT_EQ(manager.GetImageIndex(manager.GetImage(2)), 2);
        // Index 1 has no image, so a plain search for null could stop at that empty entry and
        // answer 1. The expected answer is -1.
        EXPECT_EQ(manager.GetImageIndex(nullptr), -1);
    }

    TEST_F(MonoManagerTest, EngineLookupsReportWhatIsMissing)
    {
        MonoManager& manager = LoadTestAssemblies();
        // The optional lookup has to come first, because the count of zero below would no longer
        // hold once the second lookup has logged its error.
        EXPECT_EQ(manager.FindEngineClass("NoSuchClass", true), nullptr);
        EXPECT_EQ(CountContaining("couldn't be found"), 0u) << "an optional lookup is quiet";
        EXPECT_EQ(manager.FindEngineClass("NoSuchClass", false), nullptr);
        EXPECT_TRUE(Logged("Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!",
                           LogType::Error));
        EXPECT_EQ(manager.FindEngineMethod("Debug", "NoSuchMethod"), nullptr);
        EXPECT_TRUE(Logged("Mono Class Debug and method NoSuchMethod couldn't be found! This might lead to random "
                           "crashes later on!",
                           LogType::Error));
        // The class is named without its namespace, so the test passes whichever of the three
        // engine namespaces holds it.
        EXPECT_NE(FindMethodInEngineNamespaces("StackTraceUtility", "PostprocessStacktrace"), nullptr);
    }

    TEST_F(MonoManagerTest, PlatformAssemblies)
    {
        ::testing::internal::CaptureStdout();
        // Both answers print a line, so the output of the two calls is captured together and
        // searched for each text separately.
        EXPECT_TRUE(IsPlatformAssemblyCallback((TestDataFolder() + "/Managed/FenraEngine.dll").c_str()));
        EXPECT_FALSE(IsPlatformAssemblyCallback("/elsewhere/Game.dll"));
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("Platform assembly: " + TestDataFolder() +
                              "/Managed/FenraEngine.dll (this message is "
                              "harmless)\n"),
                  std::string::npos);
        EXPECT_NE(output.find("Non platform assembly: /elsewhere/Game.dll (this message is harmless)\n"),
                  std::string::npos);
    }

    // [SECTION] The manager object

    TEST(MonoManagerObject, IsTheGlobalManagerOfSlotFive)
    {
        // The class registry must be started before any object can be created by its class ID;
        // these tests use no fixture that would do it for them.
        ObjectTest::StartClassRegistry();
        // Needs an empty slot at the start, so each test that fills the slot has to leave it empty
        // again.
        EXPECT_EQ(GetMonoManagerPtr(), nullptr) << "none before one is in the table";
        auto* manager = ObjectTest::Create<MonoManager>(MonoManager::kClassID);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(MonoManager::kClassID, 116);
        EXPECT_STREQ(manager->GetClassName().c_str(), "MonoManager");
        EXPECT_TRUE(Object::IsKindOf(manager, GlobalGameManager::kClassID));
        EXPECT_EQ(GetGameManagerTable().expectedClassIDs[ManagerSlot::kMonoManager], MonoManager::kClassID);

        SetGameManager(ManagerSlot::kMonoManager, manager);
        EXPECT_EQ(GetMonoManagerPtr(), manager);
        // No call to clear the slot is needed here, since the next line shows that the manager's
        // own destruction does it.
        DestroyObjectImmediate(manager);
        EXPECT_EQ(GetMonoManagerPtr(), nullptr) << "destroying the manager empties its slot";

        // Another kind of object in the slot is not taken for the manager.
        Object* other = ObjectTest::Create(NativeClassTables::kMonoScriptClassID);
        // The slot accepts an object of the wrong class; it is GetMonoManagerPtr that checks the
        // kind and answers null instead of casting blindly.
        SetGameManager(ManagerSlot::kMonoManager, other);
        EXPECT_EQ(GetMonoManagerPtr(), nullptr);
        // Cleared by hand before the object is destroyed, so that the table does not keep a
        // pointer to a deleted object.
        SetGameManager(ManagerSlot::kMonoManager, nullptr);
        DestroyObjectImmediate(other);
    }

    TEST(MonoManagerObject, SerializedFields)
    {
        ObjectTest::StartClassRegistry();
        auto* written = ObjectTest::Create<MonoManager>(MonoManager::kClassID);
        written->Reset();
        written->m_AssemblyNames = {"FenraEngine.dll", "Unused.dll", "Game.dll"};
        // One negative and one positive ID, so the check after reading also covers the sign:
        // compared as signed numbers, -40 comes before 12.
        written->GetScriptSet() = {PPtr<MonoScript>::FromInstanceID(-40), PPtr<MonoScript>::FromInstanceID(12)};

        TypeTree tree;
        GenerateTypeTree(*written, tree, 0);
        EXPECT_EQ(tree.m_Name, "Base");
        EXPECT_EQ(tree.m_Type, "MonoManager");
        EXPECT_EQ(tree.m_Version, 2);
        std::vector<std::string> order;
        for (const TypeTree& child : tree.m_Children)
            order.push_back(child.m_Name);
        // The order is that of the calls in Transfer, not of the declarations in the class, where
        // m_AssemblyNames comes first. Swapping the two calls would change the layout of the
        // stored data.
        EXPECT_EQ(order, (std::vector<std::string>{"m_Scripts", "m_AssemblyNames"}));
        const struct
        {
            const char* path;
            const char* type;
        } nodes[] = {
            {"m_Scripts", "set"},
            {"m_Scripts.Array", "Array"},
            {"m_Scripts.Array.data", "PPtr<MonoScript>"},
            {"m_AssemblyNames", "vector"},
            {"m_AssemblyNames.Array.data", "string"},
        };
        for (const auto& node : nodes)
        {
            const TypeTree* found = FindTypeTreeNode(tree, node.path);
            // Ends the test when the path leads to no node, as the next line reads the node's type
            // through the pointer.
            ASSERT_NE(found, nullptr) << node.path;
            EXPECT_EQ(found->m_Type, node.type) << node.path;
        }

        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(*written, bytes, 0));
        // Ties the two results together: the tree and the bytes both come from Transfer, and the
        // tree has to describe exactly what was written.
        EXPECT_TRUE(SerializeTest::TypeTreeDescribes(tree, bytes));
        // Reads into a fresh object, so the names and scripts compared below can have come only
        // from the bytes.
        auto* read = ObjectTest::Create<MonoManager>(MonoManager::kClassID);
        ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        EXPECT_EQ(read->m_AssemblyNames, written->m_AssemblyNames);
        std::vector<int32_t> ids;
        for (const PPtr<MonoScript>& script : read->GetScriptSet())
            ids.push_back(script.GetInstanceID());
        EXPECT_EQ(ids, (std::vector<int32_t>{-40, 12})) << "kept in instance-ID order";
        DestroyObjectImmediate(read);
        DestroyObjectImmediate(written);
    }

    TEST(MonoManagerObject, LoadingWithoutARuntimeLeavesEveryTableEmpty)
    {
        ObjectTest::StartClassRegistry();
        // With a running runtime the error expected below would not be logged, so the test stops
        // here instead of failing in a misleading way.
        ASSERT_FALSE(MonoManager::IsRuntimeRunning()) << "this process never starts the runtime";
        ObjectTest::LogRecorder log;
        auto* manager = ObjectTest::Create<MonoManager>(MonoManager::kClassID);
        manager->m_AssemblyNames = {"FenraEngine.dll"};
        // Loads through the path used after the data has been read; the name list is filled first
        // because the load works from it.
        manager->AfterLoad(AfterLoadMode::CreatedOrCopied);
        EXPECT_EQ(log.Count("The script runtime is not running; no script assembly can be loaded"), 1);
        EXPECT_EQ(manager->GetEngineImage(), nullptr);
        EXPECT_EQ(manager->ClassIDToScriptClass(0), nullptr);
        // Comes after the message count on purpose: this is a second load attempt, and logging
        // from it must not disturb the expected count of 1.
        EXPECT_EQ(manager->LoadAssemblies(manager->GetAssembliesToLoad()), AssemblyLoadResult::EngineAssemblyMissing);
        DestroyObjectImmediate(manager);
    }
} // namespace
