// fenra_level_replay: replays the solutions of levels in the player and checks that each ends as its stars say.
//   fenra_level_replay <level file or folder>... <probe data folder> [--player <fenra_player>] [--frames N]
//                      [--jobs N] [--scratch <folder>] [--serial-too]
// The probe data folder is a probe build (fenra_build --probe) of the tree the levels belong to. Each level plays
// in a player of its own with fresh preferences, --jobs of them at once (4 by default), until its probe tells the
// level's end or for --frames frames (1800, a minute of the level); --serial-too runs the suite again one player at a
// time and reports both wall times. Prints a line per level with its wall time, then the suite's; the exit status is 0
// when every level ended as its stars and score say, 1 when one did not, 2 for a wrong command line.

#include "Tools/LevelReplay/LevelReplay.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
    int Usage()
    {
        std::fprintf(stderr, "usage: fenra_level_replay <level file or folder>... <probe data folder> "
                             "[--player <fenra_player>] [--frames N] [--jobs N] [--scratch <folder>] [--serial-too]\n");
        return 2;
    }

    bool ParsePositive(const std::string& text, int32_t& value)
    {
        char* end = nullptr;
        const long parsed = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || parsed < 1 || parsed > 1000000)
            return false;
        value = static_cast<int32_t>(parsed);
        return true;
    }

    /// The player installed beside this program's folder (the build tree keeps the tools one folder down).
    std::string DefaultPlayer()
    {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            return "fenra_player";
        for (const std::filesystem::path& candidate :
             {self.parent_path() / "fenra_player", self.parent_path().parent_path() / "fenra_player"})
        {
            if (std::filesystem::is_regular_file(candidate, ec))
                return candidate.string();
        }
        return "fenra_player";
    }

    /// Runs the suite and prints its lines; the wall time in seconds, and whether every level passed.
    double RunSuite(const std::vector<std::string>& levels, const LevelReplayOptions& options, bool print,
                    bool& allPassed)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<LevelReplayResult> results = ReplayLevels(levels, options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        size_t passed = 0;
        size_t failed = 0;
        size_t skipped = 0;
        for (const LevelReplayResult& result : results)
        {
            if (result.skipped)
                ++skipped;
            else if (result.passed)
                ++passed;
            else
                ++failed;
            if (!print)
                continue;
            if (result.skipped)
                std::printf("skipped %s\n", result.message.c_str());
            else if (result.passed)
                std::printf("passed  %s in %.2f s\n", result.levelPath.c_str(), result.seconds);
            else
                std::printf("FAILED  %s in %.2f s\n", result.message.c_str(), result.seconds);
        }
        if (print)
            std::printf("%zu levels: %zu passed, %zu failed, %zu skipped in %.2f s, %d players at once\n",
                        results.size(), passed, failed, skipped, seconds, options.jobs);
        allPassed = failed == 0;
        return seconds;
    }
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    LevelReplayOptions options;
    options.player = DefaultPlayer();
    std::vector<std::string> positional;
    bool serialToo = false;
    for (size_t i = 0; i < arguments.size(); i++)
    {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--player" && hasValue)
            options.player = arguments[++i];
        else if (argument == "--scratch" && hasValue)
            options.scratchFolder = arguments[++i];
        else if (argument == "--frames" && hasValue)
        {
            if (!ParsePositive(arguments[++i], options.frames))
                return Usage();
        }
        else if (argument == "--jobs" && hasValue)
        {
            if (!ParsePositive(arguments[++i], options.jobs))
                return Usage();
        }
        else if (argument == "--serial-too")
            serialToo = true;
        else if (argument.rfind("--", 0) == 0)
            return Usage();
        else
            positional.push_back(argument);
    }
    if (positional.size() < 2)
        return Usage();
    options.probeData = std::filesystem::absolute(positional.back()).string();
    positional.pop_back();
    std::vector<std::string> levels;
    for (const std::string& path : positional)
    {
        for (const std::string& level : LevelReplayFiles(path))
            levels.push_back(std::filesystem::absolute(level).string());
    }
    if (levels.empty())
    {
        std::fprintf(stderr, "fenra_level_replay: no level files in %s\n", positional.front().c_str());
        return 1;
    }
    // The runs' input files and outputs, kept for a failure's inspection unless the folder is a temporary one.
    bool temporary = false;
    if (options.scratchFolder.empty())
    {
        char pattern[] = "/tmp/fenra_level_replay.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
        {
            std::fprintf(stderr, "fenra_level_replay: cannot make a scratch folder\n");
            return 1;
        }
        options.scratchFolder = made;
        temporary = true;
    }
    options.scratchFolder = std::filesystem::absolute(options.scratchFolder).string();

    bool allPassed = false;
    const double seconds = RunSuite(levels, options, true, allPassed);
    if (serialToo)
    {
        LevelReplayOptions serial = options;
        serial.jobs = 1;
        bool serialPassed = false;
        const double serialSeconds = RunSuite(levels, serial, false, serialPassed);
        std::printf("one player at a time: %.2f s (%.2f times the %d at once)\n", serialSeconds,
                    seconds > 0 ? serialSeconds / seconds : 0.0, options.jobs);
        allPassed = allPassed && serialPassed;
    }
    std::fflush(stdout);
    if (temporary && allPassed)
    {
        std::error_code ec;
        std::filesystem::remove_all(options.scratchFolder, ec);
    }
    else if (!allPassed)
        std::printf("the runs' files are in %s\n", options.scratchFolder.c_str());
    return allPassed ? 0 : 1;
}
