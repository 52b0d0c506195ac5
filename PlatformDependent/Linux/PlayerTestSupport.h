#pragma once
// Test support for the player: a small data folder written with the engine's own file writer, and a run of the
// player executable with its output and exit status. Included by tests only.
//
// The data folder is written in a child process: writing creates engine objects, which needs the class
// registry, while the player under test starts the engine itself (registry included) in this process.

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

extern char** environ;

namespace PlayerTest
{
    /// Sets the top-level 32-bit integer fields of one name while an object's transfer walks them.
    class IntFieldSetter
    {
    public:
        IntFieldSetter(const char* name, int32_t value) : m_Name(name), m_Value(value) {}
        void SetVersion(int32_t) {}
        void Align() {}
        bool IsReading() const { return true; }
        bool IsWriting() const { return false; }
        template <class T> void Transfer(T& value, const char* name, uint32_t = 0)
        {
            if constexpr (std::is_same_v<T, int32_t>)
            {
                if (m_Depth == 0 && std::string(name) == m_Name)
                    value = m_Value;
            }
            else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string> &&
                               requires(T& t, IntFieldSetter& s) { t.Transfer(s); })
            {
                ++m_Depth;
                value.Transfer(*this);
                --m_Depth;
            }
        }

    private:
        std::string m_Name;
        int32_t m_Value;
        int m_Depth = 0;
    };

    struct DataFolderContents
    {
        /// The player settings' default orientation (3: landscape left).
        int32_t defaultOrientation = 3;
        /// Copies the engine assembly into "Managed", so the script host loads it.
        bool withEngineAssembly = true;
    };

    /// "mainData" with the settings managers the player reads first (the others are made with their defaults)
    /// and a first scene of one game object "Start" with a transform; "Managed" beside it.
    inline bool WriteDataFolder(const std::string& folder, const DataFolderContents& contents = DataFolderContents())
    {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(folder) / "Managed", error);
#ifdef FENRA_MANAGED_TEST_DATA
        if (contents.withEngineAssembly)
            std::filesystem::copy_file(std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll",
                                       std::filesystem::path(folder) / "Managed/FenraEngine.dll", error);
#endif
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            LoadingTest::StartRegistryWithTestClasses();
            LoadingTest::FileBuilder mainData;
            PlayerSettings& player = mainData.Create<PlayerSettings>(PlayerSettings::kClassID, 1);
            IntFieldSetter orientation("defaultScreenOrientation", contents.defaultOrientation);
            player.Transfer(orientation);
            mainData.Create(InputManager::kClassID, 2).Reset();
            auto& build = mainData.Create<BuildSettings>(BuildSettings::kClassID, 12);
            build.GetLevels() = {"Assets/Main.scene"};
            mainData.Create(QualitySettings::kClassID, 14).Reset();
            mainData.CreateGameObject("Start", 18, {Transform::kClassID});
            const std::vector<uint8_t> bytes = mainData.Bytes();
            std::ofstream file(std::filesystem::path(folder) / "mainData", std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            _exit(file.good() && !bytes.empty() ? 0 : 1);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    struct PlayerRun
    {
        int exitStatus = -1;
        std::string output;
        std::string errors;
    };

    inline std::string ReadAll(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    /// Runs the player with the arguments until it ends; its output and errors go through files in the folder.
    inline PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::string& scratchFolder)
    {
        const std::string outPath = scratchFolder + "/player.out";
        const std::string errPath = scratchFolder + "/player.err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all = {FENRA_PLAYER_EXECUTABLE};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        PlayerRun run;
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        {
            int status = 0;
            if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
                run.exitStatus = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        run.output = ReadAll(outPath);
        run.errors = ReadAll(errPath);
        return run;
    }
} // namespace PlayerTest
