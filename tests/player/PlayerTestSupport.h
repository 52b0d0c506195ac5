#pragma once
// Test support for the player: a data folder made by the content builder from the tests' own source tree
// (PlayerTestAssets/ beside this file) or from a tree a test writes, and a run of the player executable with its output
// and exit status. Included by tests only.
//
// The data folder is built in a child process: building creates engine objects, which needs the class registry,
// while the player under test starts the engine itself (registry included) in this process.

#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ToolEngine.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace PlayerTest
{
    /// The tests' source tree: a first scene with a game object "Start" and a camera that clears the window in
    /// kBackground.
    inline std::string SourceTree()
    {
        return std::string(FENRA_SOURCE_DIR) + "/tests/player/PlayerTestAssets";
    }

    /// The camera's background colour in 8 bits a channel.
    constexpr uint8_t kBackground[3] = {51, 102, 153};

    /// The engine assembly, when the managed build made one, and the scripts of the tests' scenes.
    inline std::vector<std::string> TestAssemblies()
    {
        std::vector<std::string> assemblies;
#ifdef FENRA_MANAGED_TEST_DATA
        assemblies.push_back(std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/FenraEngine.dll");
#endif
#ifdef FENRA_PLAYER_TEST_SCRIPTS
        assemblies.push_back(FENRA_PLAYER_TEST_SCRIPTS);
#endif
        return assemblies;
    }

    /// Builds the data folder from a source tree with the assemblies in "Managed" and the built-in resources of
    /// `builtinFolder` (empty: none), in a child process. The builder's messages go to standard error; with
    /// `quiet`, any of them fails the build.
    inline bool BuildDataFolder(const std::string& folder, const std::string& sourceRoot,
                                const std::vector<std::string>& assemblies,
                                const std::string& builtinFolder = std::string(), bool quiet = false)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            StartToolEngine();
            DataFolderOptions options;
            options.sourceRoot = sourceRoot;
            options.dataFolder = folder;
            options.assemblies = assemblies;
            options.builtinFolder = builtinFolder;
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            CommitReport report;
            const bool built = ::BuildDataFolder(options, catalog, diagnostics, report);
            std::fputs(diagnostics.FormatAll().c_str(), stderr);
            std::fflush(stderr);
            _exit(built && (!quiet || diagnostics.Entries().empty()) ? 0 : 1);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    /// The same from a source tree (the tests' own by default), with TestAssemblies, and the built-in resources
    /// from builtinFolder when one is given.
    inline bool BuildDataFolder(const std::string& folder, const std::string& sourceRoot = SourceTree(),
                                const std::string& builtinFolder = std::string())
    {
        return BuildDataFolder(folder, sourceRoot, TestAssemblies(), builtinFolder);
    }

    /// The picture of a PNG file (a screenshot) as 8-bit RGB rows, top row first; empty when it does not decode.
    inline std::vector<uint8_t> DecodeRgb(const std::string& png)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
            return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
            return {};
        return rgb;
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

    /// Starts `program` with the arguments in the scratch folder as its working directory, its output and errors
    /// going to "player.out" and "player.err" there; the process, or 0 when it could not start.
    inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& scratchFolder)
    {
        const std::string outPath = scratchFolder + "/player.out";
        const std::string errPath = scratchFolder + "/player.err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, scratchFolder.c_str());
        std::vector<std::string> all = {program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    /// The player with the arguments, as StartProgram starts it.
    inline pid_t StartPlayer(const std::vector<std::string>& arguments, const std::string& scratchFolder)
    {
        return StartProgram(FENRA_PLAYER_EXECUTABLE, arguments, scratchFolder);
    }

    /// Runs `program` with the arguments until it ends, in the scratch folder as its working directory; its output
    /// and errors go through files there.
    inline PlayerRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& scratchFolder)
    {
        PlayerRun run;
        const pid_t pid = StartProgram(program, arguments, scratchFolder);
        int status = 0;
        if (pid != 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.exitStatus = WEXITSTATUS(status);
        run.output = ReadAll(scratchFolder + "/player.out");
        run.errors = ReadAll(scratchFolder + "/player.err");
        return run;
    }

    /// Runs the player with the arguments until it ends, as RunProgram does.
    inline PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::string& scratchFolder)
    {
        return RunProgram(FENRA_PLAYER_EXECUTABLE, arguments, scratchFolder);
    }

    /// The lines a test script printed with the "probe: " mark, without it, in order.
    inline std::vector<std::string> ProbeLines(const std::string& output)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < output.size())
        {
            size_t end = output.find('\n', at);
            if (end == std::string::npos)
                end = output.size();
            if (output.compare(at, 7, "probe: ") == 0)
                lines.push_back(output.substr(at + 7, end - at - 7));
            at = end + 1;
        }
        return lines;
    }

    /// A test whose player runs keep their preferences and caches in the test's own scratch folder.
    class ScratchHomeTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setenv("XDG_CONFIG_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Home.Path().c_str(), 1);
        }

        /// Writes a source of the tree the test builds, "Sources" in the scratch folder.
        void WriteSource(const std::string& name, const std::string& text) { m_Home.Write("Sources/" + name, text); }

        /// Builds the data folder of an asset folder beside this file (its name, e.g. "WalkerTestAssets") and plays
        /// it headless on the fixed clock for that many frames; false when the folder could not be built.
        bool BuildAndPlay(const std::string& assets, int frames, PlayerRun& run)
        {
            const std::string data = m_Home.Path() + "/Data";
            if (!BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/" + assets))
                return false;
            run = RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", std::to_string(frames)},
                            m_Home.Path());
            return true;
        }

        /// Builds a project of one scene of an asset folder beside this file (with the folder's Shaders/ and
        /// Scripts.yaml when it has them, in a landscape window so that it keeps the size it is given) and plays it
        /// headless on the fixed clock for that many frames at size x size, with a screenshot of the last frame in
        /// `png`; false when it could not be built. A sceneText, when given, is played in place of the scene file's.
        bool PlaySceneWithScreenshot(const std::string& assets, const std::string& scene, int frames, int size,
                                     PlayerRun& run, std::string& png, const std::string& sceneText = std::string())
        {
            const std::string from = std::string(FENRA_SOURCE_DIR) + "/tests/player/" + assets;
            const std::string sources = m_Home.Path() + "/Sources";
            std::filesystem::create_directories(sources + "/Scenes");
            if (std::filesystem::exists(from + "/Shaders"))
                std::filesystem::copy(from + "/Shaders", sources + "/Shaders",
                                      std::filesystem::copy_options::recursive |
                                          std::filesystem::copy_options::overwrite_existing);
            if (std::filesystem::exists(from + "/Scripts.yaml"))
                std::filesystem::copy_file(from + "/Scripts.yaml", sources + "/Scripts.yaml",
                                           std::filesystem::copy_options::overwrite_existing);
            if (sceneText.empty())
                std::filesystem::copy_file(from + "/Scenes/" + scene, sources + "/Scenes/" + scene,
                                           std::filesystem::copy_options::overwrite_existing);
            else
                std::ofstream(sources + "/Scenes/" + scene) << sceneText;
            std::ofstream(sources + "/ProjectSettings.yaml")
                << "objects:\n  - class: PlayerSettings\n    id: 2\n    defaultScreenOrientation: 3\n"
                   "  - class: BuildSettings\n    id: 1\n    levels: [\"Scenes/"
                << scene << "\"]\n";
            const std::string data = m_Home.Path() + "/Data";
            if (!BuildDataFolder(data, sources))
                return false;
            const std::string side = std::to_string(size);
            run = RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", std::to_string(frames),
                             "--width", side, "--height", side, "--screenshot", "shot.png"},
                            m_Home.Path());
            png = ReadAll(m_Home.Path() + "/shot.png");
            return true;
        }

        TemporaryFolder m_Home;
    };
} // namespace PlayerTest
