#include "Tools/LevelReplay/LevelReplay.h"

#include "PlatformDependent/Linux/TouchReplay.h"
#include "Tools/ContentBuilder/BuildDiagnostics.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
    /// The frames after a lay's touch at which its move and its release play.
    constexpr int32_t kLayMoveFrames = 3;
    constexpr int32_t kLayReleaseFrames = 4;

    struct ReplayLine
    {
        int32_t frame;
        std::string text;
        size_t step;
    };

    std::string WorldPoint(const LevelCell& cell)
    {
        return std::to_string(cell.x) + " 0 " + std::to_string(cell.z);
    }

    std::string ReadWholeText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    /// The probe line without its " frame F" ending.
    std::string WithoutFrame(const std::string& line)
    {
        const size_t at = line.rfind(" frame ");
        if (at == std::string::npos)
            return line;
        const std::string number = line.substr(at + 7);
        const bool whole =
            !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
        return whole ? line.substr(0, at) : line;
    }

    bool IsComparedKind(const std::string& line)
    {
        return line.rfind("scene ", 0) == 0 || line.rfind("dive ", 0) == 0 || line.rfind("result ", 0) == 0 ||
               line.rfind("pace ", 0) == 0 || line.rfind("stars ", 0) == 0;
    }
} // namespace

int32_t LevelReplayFrameOfTime(double seconds)
{
    return static_cast<int32_t>(std::lround(30.0 * seconds)) + 1;
}

bool LevelReplayInput(const LevelSource& level, std::string& lines, std::string& error)
{
    lines.clear();
    if (level.solutionHasBareCells)
    {
        error = level.displayPath + ": the solution lists cells without times; write its moves as {t: ..., lay: ...}";
        return false;
    }
    std::vector<ReplayLine> replay;
    for (size_t i = 0; i < level.solutionSteps.size(); i++)
    {
        const LevelSolutionStep& step = level.solutionSteps[i];
        const int32_t frame = LevelReplayFrameOfTime(step.time);
        switch (step.kind)
        {
            case LevelSolutionStep::Kind::Lay:
            {
                const LevelCell next = {step.cell.x + step.direction.x, step.cell.z + step.direction.z};
                replay.push_back({frame, "world began " + WorldPoint(step.cell), i});
                replay.push_back({frame + kLayMoveFrames, "world moved " + WorldPoint(next), i});
                replay.push_back({frame + kLayReleaseFrames, "world ended " + WorldPoint(next), i});
                break;
            }
            case LevelSolutionStep::Kind::Tap:
                replay.push_back({frame, "world began " + WorldPoint(step.cell), i});
                replay.push_back({frame + 1, "world ended " + WorldPoint(step.cell), i});
                break;
            case LevelSolutionStep::Kind::Key:
                replay.push_back({frame, "key " + std::to_string(step.keyCode), i});
                break;
            case LevelSolutionStep::Kind::Close:
                replay.push_back({frame, "close", i});
                break;
        }
    }
    // A later move may play before an earlier one's release: the lines go in frame order, moves in their order
    // within a frame.
    std::stable_sort(replay.begin(), replay.end(),
                     [](const ReplayLine& a, const ReplayLine& b) { return a.frame < b.frame; });
    for (const ReplayLine& line : replay)
        lines += std::to_string(line.frame) + " " + line.text + "\n";

    // The player's own reader has the last word on what it can play.
    std::vector<TouchReplayEvent> events;
    std::string problem;
    if (!ParseTouchReplay(lines, events, problem))
    {
        int lineNumber = 0;
        const size_t colon = problem.find(": ");
        if (std::sscanf(problem.c_str(), "line %d", &lineNumber) == 1 && lineNumber >= 1 &&
            static_cast<size_t>(lineNumber) <= replay.size())
            problem = "solution[" + std::to_string(replay[static_cast<size_t>(lineNumber - 1)].step) +
                      "] cannot be replayed: " + (colon != std::string::npos ? problem.substr(colon + 2) : problem);
        error = level.displayPath + ": " + problem;
        lines.clear();
        return false;
    }
    return true;
}

std::string LevelReplaySceneName(const std::string& levelPath)
{
    const int64_t number = LevelNumberOfName(levelPath);
    return number < 0 ? std::string() : "Board-" + std::to_string(number);
}

std::vector<std::string> LevelReplayExpectedLines(const std::string& sceneName, int32_t dives, int32_t stars,
                                                  int64_t score)
{
    std::vector<std::string> lines = {"scene " + sceneName};
    // A dive is seen begun with the level at half speed; a level that never dives misses the line.
    lines.insert(lines.end(), static_cast<size_t>(std::max(dives, 0)), "dive pace 0.5");
    // A won level runs at its normal pace when its result comes: no slow motion outlives what started it.
    lines.insert(lines.end(),
                 {"result complete", "pace 1", "stars " + std::to_string(stars) + " score " + std::to_string(score)});
    return lines;
}

std::vector<std::string> LevelReplayExitLines(const std::string& sceneName, const std::string& exitScene)
{
    return {"scene " + sceneName, "scene " + exitScene};
}

std::string LevelReplayCompare(const std::vector<std::string>& expected, const std::string& output)
{
    std::vector<std::string> printed;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
    {
        // The probe's lines share the player's output with other threads' console lines, and one of those may
        // have begun on the same line (seen under the sanitizers on two loaded cores): the probe's text is taken
        // from its marker on, wherever the marker stands.
        const size_t marker = line.find("probe: ");
        if (marker == std::string::npos)
            continue;
        const std::string text = line.substr(marker + 7);
        if (IsComparedKind(WithoutFrame(text)))
            printed.push_back(text);
    }
    for (size_t i = 0; i < std::max(expected.size(), printed.size()); i++)
    {
        if (i >= printed.size())
            return "the probe printed nothing where \"" + expected[i] + "\" was expected";
        if (i >= expected.size())
            return "the probe printed \"" + printed[i] + "\" after the lines expected";
        if (WithoutFrame(printed[i]) != expected[i])
            return "the probe printed \"" + printed[i] + "\" where \"" + expected[i] + "\" was expected";
    }
    return {};
}

std::vector<std::string> LevelReplayFiles(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        return {path};
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(path, ec))
    {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".level")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b)
              {
                  const int64_t na = LevelNumberOfName(a);
                  const int64_t nb = LevelNumberOfName(b);
                  return na != nb ? na < nb : a < b;
              });
    return files;
}

namespace
{
    struct PreparedRun
    {
        size_t index = 0;
        std::string folder;
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
        bool retried = false;
        /// Asked to end (the system's termination, an orderly forced quit) once its probe told the level's end.
        bool stopped = false;
        /// A level that leads out to another scene ends when that scene starts.
        std::string exitScene;
    };

    constexpr int kPollMilliseconds = 20;

    /// The probe has printed the last line a level gives: its stars, or a result that is no win.
    bool HasToldTheEnd(const std::string& output, const std::string& exitScene)
    {
        // Found anywhere on a line, as the comparison takes them.
        if (!exitScene.empty() && output.find("probe: scene " + exitScene + " frame ") != std::string::npos)
            return true;
        for (const char* end : {"probe: stars ", "probe: result failed", "probe: result timeup"})
        {
            if (output.find(end) != std::string::npos)
                return true;
        }
        return false;
    }

    /// Reads the level and writes its input file; false with the result's message when it cannot be run.
    bool PrepareRun(const std::string& levelPath, size_t index, const LevelReplayOptions& options, PreparedRun& run,
                    LevelReplayResult& result)
    {
        LevelSource level;
        level.displayPath = levelPath;
        BuildDiagnostics diagnostics;
        if (!ParseLevelSource(ReadWholeText(levelPath), level, diagnostics))
        {
            result.message = diagnostics.FormatAll();
            return false;
        }
        if (level.stars == 0 && level.exitScene.empty())
        {
            result.skipped = true;
            result.message = levelPath + ": no stars: to check, not replayed";
            return false;
        }
        const std::string scene = LevelReplaySceneName(levelPath);
        if (scene.empty())
        {
            result.message = levelPath + ": the file's name ends in no level number";
            return false;
        }
        if (level.hasSeed && (level.seed < INT32_MIN || level.seed > INT32_MAX))
        {
            result.message = levelPath + ": the seed is out of the player's range";
            return false;
        }
        std::string input;
        if (!LevelReplayInput(level, input, result.message))
            return false;
        run.index = index;
        run.folder = (fs::path(options.scratchFolder) / (std::to_string(index) + "-" + scene)).string();
        std::error_code ec;
        fs::remove_all(run.folder, ec);
        fs::create_directories(run.folder, ec);
        std::ofstream(run.folder + "/input.txt") << input;
        // A small window of the game's 4:3 shape: the board's rules never read the window, and the software
        // rasterizer that draws headless runs spends most of a level's run filling pixels at full size.
        run.arguments = {options.player,
                         "--data",
                         options.probeData,
                         "--headless",
                         "--fixed-clock",
                         "--width",
                         "160",
                         "--height",
                         "120",
                         "--scene",
                         scene,
                         "--input",
                         run.folder + "/input.txt",
                         "--frames",
                         std::to_string(options.frames)};
        if (level.hasSeed)
            run.arguments.insert(run.arguments.end(), {"--seed", std::to_string(level.seed)});
        run.exitScene = level.exitScene;
        run.expected = level.exitScene.empty() ? LevelReplayExpectedLines(scene, level.dives, level.stars, level.score)
                                               : LevelReplayExitLines(scene, level.exitScene);
        return true;
    }

    /// Starts the player with its output in the run's folder and its preferences there too, fresh for each run.
    pid_t StartRun(PreparedRun& run)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (run.folder + "/player.out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (run.folder + "/player.err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text = *entry;
            if (text.rfind("XDG_CONFIG_HOME=", 0) != 0 && text.rfind("XDG_DATA_HOME=", 0) != 0 &&
                text.rfind("XDG_CACHE_HOME=", 0) != 0)
                environment.push_back(text);
        }
        for (const char* name : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME="})
            environment.push_back(name + run.folder);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (std::string& argument : run.arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    /// The leak checker's stop-the-world now and then crashes in its own tracer at the exit of a process that had a
    /// GL context, after the run itself ended well: both of its lines, and nothing of the run.
    bool IsLeakTracerCrash(int status, const std::string& errors)
    {
        return !(WIFEXITED(status) && WEXITSTATUS(status) == 0) &&
               errors.find("Tracer caught signal") != std::string::npos &&
               errors.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
    }

    void FinishRun(const PreparedRun& run, int status, const std::string& levelPath, LevelReplayResult& result)
    {
        const std::string output = ReadWholeText(run.folder + "/player.out");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            const std::string errors = ReadWholeText(run.folder + "/player.err");
            result.message = levelPath + ": the player ended with status " +
                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n" +
                             errors.substr(errors.size() > 2000 ? errors.size() - 2000 : 0);
            return;
        }
        const std::string difference = LevelReplayCompare(run.expected, output);
        result.passed = difference.empty();
        result.message = result.passed ? std::string() : levelPath + ": " + difference;
    }
} // namespace

std::vector<LevelReplayResult> ReplayLevels(const std::vector<std::string>& levelPaths,
                                            const LevelReplayOptions& options)
{
    using Clock = std::chrono::steady_clock;
    std::vector<LevelReplayResult> results(levelPaths.size());
    std::vector<PreparedRun> runs(levelPaths.size());
    std::vector<size_t> pending;
    for (size_t i = 0; i < levelPaths.size(); i++)
    {
        results[i].levelPath = levelPaths[i];
        if (PrepareRun(levelPaths[i], i, options, runs[i], results[i]))
            pending.push_back(i);
    }
    std::map<pid_t, std::pair<size_t, Clock::time_point>> running;
    size_t next = 0;
    const size_t jobs = static_cast<size_t>(std::max(1, options.jobs));
    while (next < pending.size() || !running.empty())
    {
        while (next < pending.size() && running.size() < jobs)
        {
            const size_t index = pending[next++];
            const Clock::time_point start = Clock::now();
            const pid_t pid = StartRun(runs[index]);
            if (pid <= 0)
            {
                results[index].message = levelPaths[index] + ": cannot start the player " + options.player;
                continue;
            }
            running.emplace(pid, std::make_pair(index, start));
        }
        if (running.empty())
            continue;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == 0)
        {
            // Nothing ended yet: a run whose probe has told the level's end needs none of its remaining frames.
            for (const auto& [runningPid, run] : running)
            {
                PreparedRun& prepared = runs[run.first];
                if (!prepared.stopped &&
                    HasToldTheEnd(ReadWholeText(prepared.folder + "/player.out"), prepared.exitScene))
                {
                    kill(runningPid, SIGTERM);
                    prepared.stopped = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
            continue;
        }
        const auto found = running.find(pid);
        if (found == running.end())
        {
            if (pid < 0)
                break;
            continue;
        }
        const auto [index, start] = found->second;
        running.erase(found);
        // Such a crash is the checker's, not the level's: the run is played again, once.
        if (IsLeakTracerCrash(status, ReadWholeText(runs[index].folder + "/player.err")) && !runs[index].retried)
        {
            runs[index].retried = true;
            runs[index].stopped = false;
            pending.push_back(index);
            continue;
        }
        results[index].seconds = std::chrono::duration<double>(Clock::now() - start).count();
        FinishRun(runs[index], status, levelPaths[index], results[index]);
    }
    return results;
}
