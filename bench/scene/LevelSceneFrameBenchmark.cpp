// A level's whole frame against the frame of an empty scene, rendering excluded and included, in one player started
// in this process over the shipped sources with the benchmark's level laid over level 1
// (bench/scene/LevelBenchAssets/Levels/Board-1.level); the frames are measured as SceneFrameMeasuring.h says.
//
// The level holds what a level's frame runs: the level frame with its clock, score, menu, touch input and arrow
// stock, the start gate, a shut gate, the goal its chain shows, a free bonus pickup and a second chain whose item is
// out. Recorded touches lay four arrows during the start countdown, so that once the gate has opened the three
// rescue walkers go to and fro between two of them for ever; the level has no time limit, so nothing ends it. This is
// the frame the script test host's LevelFrameBenchmark measures the script passes of (tests/managed/GameTests), here
// with the engine's whole frame around them and the cameras drawn.
//
// Reports the level's whole frame (the benchmark's time), its frame without rendering, both of the empty scene, the
// ratios against the empty scene ("vs_empty", "vs_empty_no_render") and the heap allocations (operator new on the
// main thread) per frame of each kind. A program of its own, as the first board's (the player starts once per
// process): build/release/bench/fenra_level_bench.

#include "bench/scene/SceneFrameMeasuring.h"

#include "PlatformDependent/Linux/TouchReplay.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace SceneBench;

    // Frames before measuring: the arrows are laid, the gate opens in frame 46 or so, the three walkers are out
    // half a second apart and have reached their to and fro; the first pass of every cache is over.
    constexpr int32_t kWarmUpFrames = 300;
    constexpr int32_t kMeasuredFrames = 120;
    constexpr size_t kWalkers = 3;

    struct Lay
    {
        int32_t frame;
        int32_t x;
        /// The arrow's direction along x: the touch moves onto that neighbour.
        int32_t dx;
    };

    /// The arrows on row 0: the walkers from (0, 0) turn back at (4, 0) and again at (2, 0); the other two are
    /// never reached but run their checks each frame.
    constexpr Lay kLays[] = {{5, 2, +1}, {11, 4, -1}, {17, 7, +1}, {23, 9, -1}};

    /// A lay as the player makes it: a touch on the cell, moved onto the neighbour three frames later (the arrow
    /// stands by then) and released in the frame after.
    std::string ArrowTouches()
    {
        std::string touches;
        for (const Lay& lay : kLays)
        {
            const std::string at = " " + std::to_string(lay.x) + " 0 0\n";
            const std::string next = " " + std::to_string(lay.x + lay.dx) + " 0 0\n";
            touches += std::to_string(lay.frame) + " world began" + at;
            touches += std::to_string(lay.frame + 3) + " world moved" + next;
            touches += std::to_string(lay.frame + 4) + " world ended" + next;
        }
        return touches;
    }

    /// The walkers on the board with no result panel open: the level is still being played.
    bool LevelGoesOn()
    {
        return FindSceneObjects("Scout").size() == kWalkers && FindSceneObjects("LevelCompletePanel").empty() &&
               FindSceneObjects("LevelFailPanel").empty() && FindSceneObjects("TimeOutPanel").empty();
    }

    /// The reason the run cannot be reported, or empty when both scenes were measured.
    std::string PlayLevelThenEmptyScene(SceneFigures& level, SceneFigures& empty)
    {
        std::vector<TouchReplayEvent> events;
        std::string error;
        if (!ParseTouchReplay(ArrowTouches(), events, error))
            return "the recorded touches do not parse: " + error;
        TouchReplay replay;
        replay.SetEvents(std::move(events));

        PlayerOptions options;
        options.headless = true;
        options.fixedClock = true;
        options.width = 320;
        options.height = 240;
        PlayerFirstScene firstScene;
        firstScene.name = "Board-1";
        SetPlayerFirstScene(firstScene);
        AppController shell(options, FENRA_LEVEL_BENCH_DATA);
        shell.SetTouchReplay(std::move(replay));
        if (!shell.Launch())
            return std::string("the player did not start on ") + FENRA_LEVEL_BENCH_DATA;
        while (shell.GetFrameCount() < kWarmUpFrames)
        {
            if (!shell.RunFrame())
                return "the player quit during the warm-up";
        }
        if (FindSceneObjects("Player Arrow").size() != std::size(kLays))
            return "the recorded touches did not lay the four arrows";
        if (!LevelGoesOn())
            return "the level has not its three walkers, or has ended, after the warm-up";
        if (!MeasureScene(shell, kMeasuredFrames, level))
            return "the player quit on the level";
        // A walker that fell, or a level that ended, measured another frame.
        if (!LevelGoesOn())
            return "a walker left the board, or the level ended, while it was measured";

        ReplaceSceneWithEmptyOne();
        if (!FindSceneObjects("Scout").empty() || !FindSceneObjects("Player Arrow").empty())
            return "the level is still there after it was replaced";
        for (int32_t i = 0; i < kWarmUpFrames; ++i)
        {
            if (!shell.RunFrame())
                return "the player quit in the empty scene";
        }
        if (!MeasureScene(shell, kMeasuredFrames, empty))
            return "the player quit in the empty scene";
        return {};
    }

    void BM_LevelFrameAgainstEmptyScene(benchmark::State& state)
    {
        RunAndReport(state, PlayLevelThenEmptyScene);
    }
    // One run: the player starts once per process.
    BENCHMARK(BM_LevelFrameAgainstEmptyScene)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
