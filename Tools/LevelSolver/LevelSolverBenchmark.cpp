// The grid model's run of a level's stored solution, against what the player's replay of the same level costs:
// "replay_s" is the replay's wall time for the level when FENRA_LEVEL_REPLAY_SECONDS gives it (one run of
// fenra_level_replay), and "vs_replay" that time over the model's. The search benchmark plays every placement of
// up to two arrows on the first shipped level.

#include "Tools/LevelSolver/LevelSolver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    struct LoadedLevel
    {
        LevelModel model;
        std::vector<LevelModelMove> moves;
    };

    LoadedLevel LoadModel(const std::string& path)
    {
        LoadedLevel loaded;
        LevelPieceTable table;
        LevelSource level;
        std::string messages;
        std::string why;
        if (!LoadPieceTable(std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/Pieces.yaml", table, messages) ||
            !LoadLevel(path, level, messages) || !loaded.model.Build(level, table, why) ||
            !LevelModel::SolutionMoves(level, loaded.moves, why))
        {
            std::fprintf(stderr, "%s%s\n", messages.c_str(), why.c_str());
            std::abort();
        }
        return loaded;
    }

    void BM_ModelRunOfAReplayedLevel(benchmark::State& state)
    {
        // Board-10 of the game tests: rescue walkers behind a start gate, two hostile walkers, two arrows.
        const LoadedLevel level =
            LoadModel(std::string(FENRA_SOURCE_DIR) + "/tests/managed/GameTests/Assets/Levels/Board-10.level");
        int64_t steps = 0;
        double seconds = 0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            const LevelModelOutcome outcome = level.model.Run(level.moves, LevelModelLimits());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(outcome.score);
            steps = outcome.endStep;
        }
        state.counters["end_step"] = static_cast<double>(steps);
        const char* replay = std::getenv("FENRA_LEVEL_REPLAY_SECONDS");
        if (replay != nullptr && seconds > 0)
        {
            const double replaySeconds = std::atof(replay);
            state.counters["replay_s"] = replaySeconds;
            state.counters["vs_replay"] = replaySeconds * static_cast<double>(state.iterations()) / seconds;
        }
    }
    BENCHMARK(BM_ModelRunOfAReplayedLevel)->Unit(benchmark::kMillisecond);

    void BM_SearchTwoArrowsOnTheFirstLevel(benchmark::State& state)
    {
        const LoadedLevel level = LoadModel(std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/Board-1.level");
        LevelSearchOptions options;
        options.maximumArrows = 2;
        options.leastStars = 3;
        int64_t nodes = 0;
        for (auto _ : state)
        {
            const LevelSearchResult result = SearchPlacements(level.model, options);
            benchmark::DoNotOptimize(result.outcome.score);
            nodes = result.nodes;
        }
        state.counters["placements"] = static_cast<double>(nodes);
    }
    BENCHMARK(BM_SearchTwoArrowsOnTheFirstLevel)->Unit(benchmark::kMillisecond);
} // namespace
