#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptHostTestFixture.h"

#include <cstddef>
#include <set>

using namespace ScriptHostTesting;

namespace
{
    class MonoManagerTest : public ScriptHostTest
    {
    };

    TEST_F(MonoManagerTest, StartupPrintsSearchFoldersAndCreatesTheRootDomain)
    {
        EXPECT_NE(StartupOutput().find("Mono path[0] = '" + TestDataFolder() + "/Managed'\n"), std::string::npos)
            << "start-up prints each search folder; got: " << StartupOutput();
        EXPECT_STREQ(mono_domain_get_friendly_name(mono_get_root_domain()), "Fenra Root Domain");
        EXPECT_TRUE(MonoManager::IsRuntimeRunning());
        EXPECT_EQ(MonoManager::GetSearchFolders(), std::vector<std::string>{TestDataFolder() + "/Managed"});
    }

    TEST_F(MonoManagerTest, SecondStartFails)
    {
        EXPECT_FALSE(MonoManager::InitializeDomain({"/nowhere"}, "/nowhere"))
            << "the runtime starts once per process";
        EXPECT_TRUE(MonoManager::IsRuntimeRunning()) << "the running runtime is untouched";
    }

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

    void PrintTo(const LoadCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class AssemblyLoadingTest : public ScriptHostTest, public ::testing::WithParamInterface<LoadCase>
    {
    };

    TEST_P(AssemblyLoadingTest, LoadsTheListedAssemblies)
    {
        const LoadCase& c = GetParam();
        TemporaryDataFolder data;
        data.CopyFromTestData("FenraEngine.dll");
        data.CopyFromTestData("FenraEngineTests.dll");
        data.Write("Corrupt.dll", "MZ this is no assembly");

        MonoManager manager(data.Path());
        manager.m_AssemblyNames = c.assemblyNames;
        const AssemblyMask mask = manager.GetAssembliesToLoad();
        ::testing::internal::CaptureStdout();
        const AssemblyLoadResult result = manager.LoadAssemblies(mask);
        const std::string output = ::testing::internal::GetCapturedStdout();

        EXPECT_EQ(result, c.expected);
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
        }
        else
        {
            EXPECT_EQ(CountContaining("Loading script assembly"), 0u) << "no load failure is reported";
        }
        EXPECT_EQ(manager.GetImage(1), nullptr) << "index 1 is never opened";
    }

    INSTANTIATE_TEST_SUITE_P(
        Cases, AssemblyLoadingTest,
        ::testing::Values(
            LoadCase{"IndexOneIsNeverLoaded", {"FenraEngine.dll", "Corrupt.dll", "FenraEngineTests.dll"},
                     AssemblyLoadResult::Success, "", ""},
            LoadCase{"MissingGameAssemblyIsNotReported", {"FenraEngine.dll", "", "Missing.dll"},
                     AssemblyLoadResult::Success, "", ""},
            LoadCase{"CorruptGameAssembly", {"FenraEngine.dll", "", "Corrupt.dll"}, AssemblyLoadResult::SomeFailed,
                     "Failed loading assembly Managed/Corrupt.dll\n",
                     "Loading script assembly \"Managed/Corrupt.dll\" failed!"},
            LoadCase{"MissingEngineAssembly", {"Missing.dll", "", "FenraEngineTests.dll"},
                     AssemblyLoadResult::EngineAssemblyMissing, "",
                     "Loading script assembly \"Managed/Missing.dll\" failed!"}),
        [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

    TEST_F(MonoManagerTest, AssemblySelection)
    {
        TemporaryDataFolder data;
        data.CopyFromTestData("FenraEngineTests.dll");
        MonoManager manager(data.Path());
        manager.m_AssemblyNames = {"Missing.dll", "FenraEngineTests.dll", "FenraEngineTests.dll", "Absent.dll"};
        EXPECT_EQ(manager.GetAssembliesToLoad(), (AssemblyMask{true, false, true, false}))
            << "the engine always, index 1 never, the others when the file exists";
        EXPECT_EQ(manager.GetAssemblyPath(2), "Managed/FenraEngineTests.dll");
        EXPECT_EQ(manager.GetAssemblyIndexFromName("Absent.dll"), 3);
        EXPECT_EQ(manager.GetAssemblyIndexFromName("Other.dll"), -1);
    }

    TEST_F(MonoManagerTest, MissingEngineAssemblyEmptiesEveryTable)
    {
        TemporaryDataFolder data;
        data.CopyFromTestData("FenraEngineTests.dll");
        MonoManager manager(data.Path());
        manager.m_AssemblyNames = {"FenraEngine.dll", "", "FenraEngineTests.dll"};
        EXPECT_EQ(manager.LoadAssemblies(manager.GetAssembliesToLoad()), AssemblyLoadResult::EngineAssemblyMissing);

        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(manager.GetImage(i), nullptr) << "image " << i;
        for (const NativeClassInfo& info : FixtureClasses())
            EXPECT_EQ(manager.ClassIDToScriptClass(info.classID), nullptr) << "class " << info.name;
        EXPECT_EQ(CreateManagedObjectForClassID(2), nullptr);
        const CommonMonoClasses& common = manager.GetCommonClasses();
        const void* const* slots = reinterpret_cast<const void* const*>(&common);
        for (size_t i = 0; i < sizeof(CommonMonoClasses) / sizeof(void*); ++i)
            EXPECT_EQ(slots[i], nullptr) << "common slot " << i;
    }

    TEST_F(MonoManagerTest, SecondLoadIsReportedAndCarriedOut)
    {
        MonoManager& manager = LoadTestAssemblies();
        EXPECT_EQ(CountContaining("Reload Assembly"), 0u);
        EXPECT_EQ(manager.LoadAssemblies(manager.GetAssembliesToLoad()), AssemblyLoadResult::Success);
        EXPECT_TRUE(Logged("Reload Assembly may not be called multiple times in the player", LogType::Error));
        EXPECT_NE(manager.GetEngineImage(), nullptr);
    }

    TEST_F(MonoManagerTest, CommonClassesOfTheShippedAssemblyAreFound)
    {
        MonoManager& manager = LoadTestAssemblies();
        EXPECT_EQ(CountContaining("couldn't be found"), 0u) << "no class or method of the common table is missing";

        // The quiet lookups name classes that other parts of the engine bring; all others must be there.
        const CommonMonoClasses& c = manager.GetCommonClasses();
        const std::set<const void*> quiet = {
            &c.raycastHit, &c.animationState, &c.www, &c.mesh, &c.collision, &c.contactPoint,
            &c.controllerColliderHit, &c.rpc, &c.hostData, &c.bitStream, &c.networkPlayer, &c.networkViewID,
            &c.networkMessageInfo, &c.beginGUI, &c.endGUI, &c.beginWindows, &c.beginTabControlSearch,
            &c.endTabControlSearch, &c.endWindows, &c.cullAllTerrains, &c.cullAllTerrainsShadowCaster,
            &c.detailPrototype, &c.treePrototype, &c.treeInstance, &c.splatPrototype, &c.cachedFile,
            &c.proceduralPropertyDescription};
        void* const* slots = reinterpret_cast<void* const*>(&c);
        for (size_t i = 0; i < sizeof(CommonMonoClasses) / sizeof(void*); ++i)
        {
            if (quiet.count(&slots[i]) == 0)
            {
                EXPECT_NE(slots[i], nullptr) << "common slot " << i;
            }
        }
        EXPECT_EQ(c.monoBehaviour, manager.ClassIDToScriptClass(114)) << "MonoBehaviour comes from the class table";
        EXPECT_STREQ(mono_class_get_name(c.iEnumerator), "IEnumerator");
        EXPECT_EQ(c.systemEnum, mono_get_enum_class());
    }

    TEST_F(MonoManagerTest, ClassIDTableMapsToTheNearestManagedClass)
    {
        MonoManager& manager = LoadTestAssemblies();
        const struct
        {
            int32_t classID;
            const char* managedName;
        } cases[] = {
            {0, "Object"},     {1, "GameObject"}, {2, "Component"},  {8, "Behaviour"},     {20, "Camera"},
            {54, "Component"}, {56, "Collider"},  {65, "BoxCollider"}, {114, "MonoBehaviour"}, {115, "Object"},
        };
        for (const auto& c : cases)
        {
            MonoClass* klass = manager.ClassIDToScriptClass(c.classID);
            ASSERT_NE(klass, nullptr) << "class ID " << c.classID;
            EXPECT_STREQ(mono_class_get_name(klass), c.managedName) << "class ID " << c.classID;
        }
        EXPECT_EQ(manager.ClassIDToScriptClass(3), nullptr) << "an unregistered ID has no class";
        EXPECT_EQ(manager.ClassIDToScriptClass(-1), nullptr);
        EXPECT_EQ(manager.ClassIDToScriptClass(10000), nullptr);
    }

    TEST_F(MonoManagerTest, ManagedObjectsForClassIDsSkipTheConstructor)
    {
        MonoManager& manager = LoadTestAssemblies();
        MonoObject* object = CreateManagedObjectForClassID(54);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(mono_object_get_class(object), manager.ClassIDToScriptClass(2)) << "a Rigidbody is a Component";
        EXPECT_EQ(CreateManagedObjectForClassID(3), nullptr);
        EXPECT_EQ(MonoObjectNew(nullptr), nullptr);
        EXPECT_NE(MonoObjectNew(mono_get_object_class()), nullptr);
    }

    TEST_F(MonoManagerTest, ScriptClassesByAssemblyFileOrDisplayName)
    {
        MonoManager& manager = LoadTestAssemblies();
        EXPECT_NE(manager.GetScriptClass("FenraEngineTests.dll", "FenraEngineTests.Scripts", "PlainStart"), nullptr);
        EXPECT_NE(manager.GetScriptClass("FenraEngineTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                                         "FenraEngineTests.Scripts", "PlainStart"),
                  nullptr)
            << "an assembly outside the list is found by its display name";
        EXPECT_NE(manager.GetScriptClass("mscorlib", "System", "String"), nullptr);
        EXPECT_EQ(manager.GetScriptClass("FenraEngineTests.dll", "FenraEngineTests.Scripts", "Nope"), nullptr);
        EXPECT_EQ(manager.GetScriptClass("Unknown.dll", "", "X"), nullptr);
        EXPECT_EQ(manager.GetImageIndex(manager.GetImage(2)), 2);
        EXPECT_EQ(manager.GetImageIndex(nullptr), -1);
    }

    TEST_F(MonoManagerTest, EngineLookupsReportWhatIsMissing)
    {
        MonoManager& manager = LoadTestAssemblies();
        EXPECT_EQ(manager.FindEngineClass("NoSuchClass", true), nullptr);
        EXPECT_EQ(CountContaining("couldn't be found"), 0u) << "an optional lookup is quiet";
        EXPECT_EQ(manager.FindEngineClass("NoSuchClass", false), nullptr);
        EXPECT_TRUE(Logged("Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!",
                           LogType::Error));
        EXPECT_EQ(manager.FindEngineMethod("Debug", "NoSuchMethod"), nullptr);
        EXPECT_TRUE(Logged("Mono Class Debug and method NoSuchMethod couldn't be found! This might lead to random "
                           "crashes later on!",
                           LogType::Error));
        EXPECT_NE(FindMethodInEngineNamespaces("StackTraceUtility", "PostprocessStacktrace"), nullptr);
    }

    TEST_F(MonoManagerTest, PlatformAssemblies)
    {
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(IsPlatformAssemblyCallback((TestDataFolder() + "/Managed/FenraEngine.dll").c_str()));
        EXPECT_FALSE(IsPlatformAssemblyCallback("/elsewhere/Game.dll"));
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("Platform assembly: " + TestDataFolder() + "/Managed/FenraEngine.dll (this message is "
                              "harmless)\n"),
                  std::string::npos);
        EXPECT_NE(output.find("Non platform assembly: /elsewhere/Game.dll (this message is harmless)\n"),
                  std::string::npos);
    }
}
