// The player: plays the game in a data folder.
//     fenra_player [options]      (fenra_player --help lists them)
// Exit status: 0 after an orderly quit, 1 when start-up failed (a --scene the build does not hold included), 2 for
// a bad command line or input file.

#include "PlatformDependent/Linux/AppController.h"
#include "PlatformDependent/Linux/PlayerOptions.h"
#include "PlatformDependent/Linux/RegisterMonoModules.h"
#include "PlatformDependent/Linux/TouchReplay.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The Mono runtime keeps its metadata, JIT and thread tables until the process ends and frees none of them at
// exit; only allocations made inside the runtime library are exempt from leak checking.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

namespace
{
    void OnTerminationSignal(int)
    {
        AppController::RequestTermination();
    }

    std::string ExecutablePath(const char* argv0)
    {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string(argv0) : self.string();
    }
} // namespace

int main(int argc, char** argv)
{
    const void* modules = RegisterMonoModules();
    std::fprintf(stderr, "-> registered mono modules %p\n", modules);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(arguments, options, error))
    {
        std::fprintf(stderr, "%s\n%s", error.c_str(), GetPlayerUsage(argv[0]).c_str());
        return 2;
    }
    if (options.help)
    {
        std::fputs(GetPlayerUsage(argv[0]).c_str(), stdout);
        return 0;
    }
    if (options.headless)
    {
        // No sound card either: the audio output writes nowhere.
        setenv("ALSOFT_DRIVERS", "null", 1);
    }

    std::signal(SIGINT, &OnTerminationSignal);
    std::signal(SIGTERM, &OnTerminationSignal);

    const std::string dataFolder = ResolveDataFolder(options, ExecutablePath(argv[0]));
    options.screenshotPath = ResolveScreenshotPath(options);
    TouchReplay replay;
    if (!options.inputPath.empty() && !replay.Load(ResolveInputPath(options), error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    PlayerFirstScene firstScene;
    firstScene.name = options.firstScene;
    firstScene.seeded = options.seeded;
    firstScene.seed = options.seed;
    SetPlayerFirstScene(firstScene);
    AppController shell(options, dataFolder);
    shell.SetTouchReplay(std::move(replay));
    return shell.Run();
}
