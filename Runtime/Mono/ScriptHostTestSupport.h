#pragma once
// Shared set-up of the script-host unit tests: the runtime starts once per process over the test data folder
// (FenraEngine.dll and the test assembly, built by tests/managed), the native class and message tables hold a
// small fixture, and every log entry is recorded after the runtime's own preprocessing (its stack traces), through
// the log callback.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/LogInternal.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ScriptHostTesting
{
    struct RecordedEntry
    {
        std::string message;
        std::string stackTrace;
        LogType type;
    };

    inline std::vector<RecordedEntry>& Entries()
    {
        static std::vector<RecordedEntry> s_Entries;
        return s_Entries;
    }

    inline void Record(const std::string& message, const std::string& stackTrace, LogType type)
    {
        Entries().push_back({message, stackTrace, type});
    }

    inline bool ConsoleReady()
    {
        return true;
    }

    inline std::string TestDataFolder()
    {
        return FENRA_MANAGED_TEST_DATA;
    }

    /// What the first start printed; the runtime starts once per process, whichever test comes first.
    inline std::string& StartupOutput()
    {
        static std::string s_Output;
        return s_Output;
    }

    inline bool& StartupSucceeded()
    {
        static bool s_Succeeded = false;
        return s_Succeeded;
    }

    inline void EnsureRuntime()
    {
        static bool s_Started = false;
        if (s_Started)
            return;
        s_Started = true;
        const std::string managed = TestDataFolder() + "/Managed";
        ::testing::internal::CaptureStdout();
        StartupSucceeded() = MonoManager::InitializeDomain({managed});
        StartupOutput() = ::testing::internal::GetCapturedStdout();
    }

    // A slice of the engine's class tree: enough for the class-ID table and the message parameter rules.
    inline std::vector<NativeClassInfo> FixtureClasses()
    {
        return {
            {0, -1, "Object"},       {1, 0, "GameObject"},      {2, 0, "Component"},    {8, 2, "Behaviour"},
            {20, 8, "Camera"},       {33, 2, "MeshFilter"},     {54, 2, "Rigidbody"},   {56, 2, "Collider"},
            {65, 56, "BoxCollider"}, {114, 8, "MonoBehaviour"}, {115, 0, "MonoScript"},
        };
    }

    inline std::vector<ScriptMessageInfo> FixtureMessages()
    {
        return {
            {"OnTriggerEnter", "", 56, 1},
            {"OnApplicationPause", "", MessageParameterType::Bool, 1},
            {"OnBecameVisible", "", MessageParameterType::None, 1},
            {"OnCollisionEnter", "", MessageParameterType::Collision, 1},
            {"OnTransformChanged", "", MessageParameterType::Int, 0},
        };
    }

    /// A data folder of its own, with a Managed folder.
    class TemporaryDataFolder
    {
    public:
        TemporaryDataFolder() { std::filesystem::create_directory(m_Folder / "Managed"); }
        const std::string& Path() const { return m_Folder.Path(); }

        void CopyFromTestData(const std::string& name) const
        {
            std::filesystem::copy_file(TestDataFolder() + "/Managed/" + name, m_Folder / ("Managed/" + name));
        }
        void Write(const std::string& name, const std::string& bytes) const
        {
            std::ofstream(m_Folder / ("Managed/" + name), std::ios::binary) << bytes;
        }

    private:
        TemporaryFolder m_Folder;
    };

    class ScriptHostTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            CurrentThread::RecordAsMainThread();
            ObjectTest::StartClassRegistry();
            SetConsoleReadyQuery(ConsoleReady);
            LogInternal::ForgetConsoleStream();
            NativeClassTables::SetClasses(FixtureClasses());
            NativeClassTables::SetMessages(FixtureMessages());
            EnsureRuntime();
            ASSERT_TRUE(StartupSucceeded()) << "the runtime starts over the test data folder";
            Entries().clear();
            SetLogCallback(Record, false);
        }

        void TearDown() override
        {
            SetLogCallback(nullptr, false);
            DestroyManager();
            SetLogPreprocessCallback(nullptr);
            SetConsoleReadyQuery(nullptr);
            LogInternal::ForgetConsoleStream();
        }

        /// A new manager in the manager table over the data folder (which becomes the base directory); the
        /// previous one is destroyed.
        MonoManager& CreateManager(const std::string& dataFolder)
        {
            DestroyManager();
            SetBaseDirectory(dataFolder);
            m_Manager = ObjectTest::Create<MonoManager>(MonoManager::kClassID);
            SetGameManager(ManagerSlot::kMonoManager, m_Manager);
            return *m_Manager;
        }

        void DestroyManager()
        {
            if (m_Manager != nullptr)
                DestroyObjectImmediate(m_Manager);
            m_Manager = nullptr;
        }

        /// The manager over the test data folder with the engine and test assemblies loaded.
        MonoManager& LoadTestAssemblies()
        {
            CreateManager(TestDataFolder());
            m_Manager->m_AssemblyNames = {"FenraEngine.dll", "", "FenraEngineTests.dll"};
            m_LoadResult = m_Manager->LoadAssemblies(m_Manager->GetAssembliesToLoad());
            EXPECT_EQ(m_LoadResult, AssemblyLoadResult::Success) << "the test assemblies load";
            return *m_Manager;
        }

        MonoClass* TestClass(const char* space, const char* name)
        {
            MonoClass* klass = m_Manager->FindClassInAssemblies(name, space);
            EXPECT_NE(klass, nullptr) << space << "." << name << " exists in the test assembly";
            return klass;
        }

        bool Logged(const std::string& text, LogType type) const
        {
            for (const RecordedEntry& entry : Entries())
            {
                if (entry.message == text && entry.type == type)
                    return true;
            }
            return false;
        }

        size_t CountContaining(const std::string& text) const
        {
            size_t count = 0;
            for (const RecordedEntry& entry : Entries())
                count += entry.message.find(text) != std::string::npos ? 1 : 0;
            return count;
        }

        MonoManager* m_Manager = nullptr;
        AssemblyLoadResult m_LoadResult = AssemblyLoadResult::Success;
    };
} // namespace ScriptHostTesting
