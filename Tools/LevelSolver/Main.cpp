// fenra_level_solve: plays levels on the grid model and searches their arrows.
//   fenra_level_solve <level file or folder>... [--pieces <Pieces.yaml>] [--budget N] [--arrows N]
//                     [--write | --check [--solution-only] [--against-replay <folder>]]
// Without --check each level is searched for its best placement of up to --arrows arrows (5) and the result
// printed; --write stores it in the level as its solution, stars and score. With --check each level is checked
// instead: its stored solution gives exactly its stars and score, no placement of fewer arrows earns three stars,
// and it is not won with no arrow at all (--solution-only: the first check alone). Levels the model does not play
// are skipped with a line saying why. --against-replay compares each checked level's run with the player's replay of
// it, kept in the folder by fenra_level_replay --scratch: saved, lost, bonus and the result frame within one frame. The
// piece table is the one beside the level unless --pieces names one.
// --budget caps the placements one search plays (60000). The exit status is 0 when every level solved (or passed),
// 1 when one did not, 2 for a wrong command line.

#include "Tools/LevelReplay/LevelReplay.h"
#include "Tools/LevelSolver/LevelSolver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    int Usage()
    {
        std::fprintf(stderr,
                     "usage: fenra_level_solve <level file or folder>... [--pieces <Pieces.yaml>] "
                     "[--budget N] [--arrows N] [--write] [--check [--solution-only] [--against-replay <folder>]]\n");
        return 2;
    }

    bool ParseCount(const std::string& text, int64_t least, int64_t most, int64_t& value)
    {
        char* end = nullptr;
        const long long parsed = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || parsed < least || parsed > most)
            return false;
        value = parsed;
        return true;
    }

    std::string TableFor(const std::string& level, const std::string& given)
    {
        if (!given.empty())
            return given;
        return (std::filesystem::path(level).parent_path() / "Pieces.yaml").string();
    }

    bool WriteText(const std::string& path, const std::string& text)
    {
        const std::string temporary = path + ".solving";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out)
                return false;
        }
        std::error_code ec;
        std::filesystem::rename(temporary, path, ec);
        return !ec;
    }

    /// The player's output of the level's run in a replay's scratch folder ("<index>-Board-<n>/player.out").
    std::string ReplayOutput(const std::string& folder, const std::string& level)
    {
        const std::string suffix = "-" + LevelReplaySceneName(level);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        {
            const std::string name = entry.path().filename().string();
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            std::ifstream in(entry.path() / "player.out", std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return std::string();
    }

    /// Searches one level; prints its line. False when it has no win or could not be searched.
    bool SolveOne(const std::string& path, const LevelPieceTable& table, const LevelSearchOptions& options, bool write)
    {
        LevelSource level;
        std::string messages;
        if (!LoadLevel(path, level, messages))
        {
            std::fprintf(stderr, "%s", messages.c_str());
            return false;
        }
        LevelModel model;
        std::string why;
        if (!model.Build(level, table, why))
        {
            std::printf("%s: not modelled: %s\n", path.c_str(), why.c_str());
            return true;
        }
        const LevelSearchResult best = SolveLevel(model, options);
        if (best.status == LevelSearchStatus::BudgetExceeded)
        {
            std::printf("%s: the search stopped at its node budget of %lld placements without a result\n", path.c_str(),
                        static_cast<long long>(options.nodeBudget));
            return false;
        }
        if (best.status == LevelSearchStatus::None)
        {
            std::printf("%s: no win within %d arrows (%lld placements played)\n", path.c_str(), options.maximumArrows,
                        static_cast<long long>(best.nodes));
            return false;
        }
        std::string placement;
        for (const LevelArrow& arrow : best.arrows)
            placement += (placement.empty() ? "" : ", ") + DescribeArrow(arrow);
        std::printf("%s: %s with %zu arrow%s%s%s (%lld placements played)\n", path.c_str(),
                    DescribeOutcome(best.outcome).c_str(), best.arrows.size(), best.arrows.size() == 1 ? "" : "s",
                    placement.empty() ? "" : ": ", placement.c_str(), static_cast<long long>(best.nodes));
        if (!write)
            return true;
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string written = WithSolution(text, best.arrows, best.outcome.stars, best.outcome.score);
        // What is written must read back as a level with that solution.
        LevelSource check;
        check.displayPath = path;
        BuildDiagnostics diagnostics;
        if (!ParseLevelSource(written, check, diagnostics) || check.stars != best.outcome.stars)
        {
            std::fprintf(stderr, "%s: the level with its solution would not read back; left as it was\n%s",
                         path.c_str(), diagnostics.FormatAll().c_str());
            return false;
        }
        if (!WriteText(path, written))
        {
            std::fprintf(stderr, "%s: cannot write the level\n", path.c_str());
            return false;
        }
        std::printf("%s: solution written\n", path.c_str());
        return true;
    }
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::vector<std::string> positional;
    std::string pieces;
    LevelSearchOptions options;
    bool write = false;
    bool check = false;
    bool solutionOnly = false;
    std::string replays;
    for (size_t i = 0; i < arguments.size(); i++)
    {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        int64_t value = 0;
        if (argument == "--pieces" && hasValue)
            pieces = arguments[++i];
        else if (argument == "--budget" && hasValue)
        {
            if (!ParseCount(arguments[++i], 1, 100000000, value))
                return Usage();
            options.nodeBudget = value;
        }
        else if (argument == "--arrows" && hasValue)
        {
            if (!ParseCount(arguments[++i], 0, 5, value))
                return Usage();
            options.maximumArrows = static_cast<int32_t>(value);
        }
        else if (argument == "--write")
            write = true;
        else if (argument == "--check")
            check = true;
        else if (argument == "--solution-only")
            solutionOnly = true;
        else if (argument == "--against-replay" && hasValue)
            replays = arguments[++i];
        else if (argument.rfind("--", 0) == 0)
            return Usage();
        else
            positional.push_back(argument);
    }
    if (positional.empty() || (write && check) || ((solutionOnly || !replays.empty()) && !check))
        return Usage();
    std::vector<std::string> levels;
    for (const std::string& path : positional)
    {
        for (const std::string& level : LevelReplayFiles(path))
            levels.push_back(level);
    }
    size_t passed = 0;
    size_t failed = 0;
    size_t skipped = 0;
    for (const std::string& level : levels)
    {
        LevelPieceTable table;
        std::string messages;
        if (!LoadPieceTable(TableFor(level, pieces), table, messages))
        {
            std::fprintf(stderr, "%s: no piece table to read it with\n%s", level.c_str(), messages.c_str());
            failed++;
            continue;
        }
        if (!check)
        {
            if (SolveOne(level, table, options, write))
                passed++;
            else
                failed++;
            continue;
        }
        LevelCheckResult result = CheckLevel(level, table, options.nodeBudget, solutionOnly);
        if (result.passed && !replays.empty())
        {
            const std::string differences = CompareWithReplay(result.solution, ReplayOutput(replays, level));
            if (!differences.empty())
            {
                result.passed = false;
                result.message = level + ": the model differs from the replay: " + differences;
            }
            else
                result.message += ", as its replay";
        }
        if (result.skipped)
        {
            skipped++;
            std::printf("skipped %s\n", result.message.c_str());
        }
        else if (result.passed)
        {
            passed++;
            if (result.nodes > 0)
                std::printf("passed  %s (%lld placements played)\n", result.message.c_str(),
                            static_cast<long long>(result.nodes));
            else
                std::printf("passed  %s\n", result.message.c_str());
        }
        else
        {
            failed++;
            std::printf("FAILED  %s\n", result.message.c_str());
        }
    }
    if (check)
        std::printf("%zu passed, %zu failed, %zu skipped\n", passed, failed, skipped);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}
