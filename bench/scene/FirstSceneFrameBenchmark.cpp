// The whole frame of the game's first board against the frame of an empty scene, in the program's one player
// (ScenePlayer.h), whose first scene is the board (tests/player/FirstBoardTestAssets over Assets/); the frames are
// measured as SceneFrameMeasuring.h says.
//
// The board plays as the game does: six recorded touches early on lay arrows at three corners so that the walker
// goes round the board for ever instead of walking off it, which keeps the scene the same from second to second.
// After the warm-up the measured frames alternate, without rendering and whole; then the board is replaced by an
// empty scene and the same frames are measured again.
//
// Reports the board's whole frame (the benchmark's time), its frame without rendering, both of the empty scene, the
// ratios against the empty scene ("vs_empty", "vs_empty_no_render") and the heap allocations (operator new on the
// main thread) per frame of each kind. Allocations of the managed heap are not counted here; the walker's log line
// at each cell it reaches is among what is.
//
// The player starts once per process (the managed runtime cannot start twice), and the managed benchmarks of
// fenra_bench share a runtime of their own, so this benchmark is a program of its own: build/release/bench/
// fenra_scene_bench. When another case has played before it, the board is loaded again and its touches and
// warm-up count from there.

#include "bench/scene/SceneFrameMeasuring.h"
#include "bench/scene/ScenePlayer.h"

#include "PlatformDependent/Linux/TouchReplay.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace SceneBench;

    // Frames before measuring: the recorded touches, their sounds and the first pass of every cache are over.
    constexpr int32_t kWarmUpFrames = 90;
    // Measured frames of each kind and scene: eight seconds of game time, the walker's log line eight times.
    constexpr int32_t kMeasuredFrames = 120;

    /// Arrows at three corners: (4, 4) towards -Z, (4, 0) towards -X and (0, 0) towards +Z. The walker starts on
    /// (0, 0) towards +Z, and the fence turns it towards +X at (0, 4), so it goes round the board's edge. Frames
    /// count from `start`, the shell's frame count when the board came in (0 when the player launched on it).
    std::string LoopingTouches(int32_t start)
    {
        // A touch on a cell's centre, placed through the scene's camera: down in the frame, up in the next.
        const auto tap = [start](int32_t frame, int x, int z)
        {
            const std::string at = " " + std::to_string(x) + " 0 " + std::to_string(z) + "\n";
            return std::to_string(start + frame) + " world began" + at + std::to_string(start + frame + 1) +
                   " world ended" + at;
        };
        std::string touches = tap(5, 4, 4);
        for (int32_t frame : {8, 11})
            touches += tap(frame, 4, 0);
        for (int32_t frame : {14, 17, 20})
            touches += tap(frame, 0, 0);
        return touches;
    }

    /// The reason the run cannot be reported, or empty when both scenes were measured.
    std::string PlayBoardThenEmptyScene(SceneFigures& board, SceneFigures& empty)
    {
        std::string failure;
        AppController* shell = SharedPlayer(failure);
        if (shell == nullptr)
            return failure;
        int32_t start = 0;
        if (!PlayerIsFresh(*shell))
        {
            failure = LoadScene(*shell, "Main");
            if (!failure.empty())
                return failure;
            start = shell->GetFrameCount();
        }

        std::vector<TouchReplayEvent> events;
        std::string error;
        if (!ParseTouchReplay(LoopingTouches(start), events, error))
            return "the recorded touches do not parse: " + error;
        TouchReplay replay;
        replay.SetEvents(std::move(events));
        shell->SetTouchReplay(std::move(replay));
        while (shell->GetFrameCount() < start + kWarmUpFrames)
        {
            if (!shell->RunFrame())
                return "the player quit during the warm-up";
        }
        if (FindSceneObject("Walker") == nullptr)
            return "the board has no walker after the warm-up";
        if (!MeasureScene(*shell, kMeasuredFrames, board))
            return "the player quit on the board";
        // The arrows keep the walker on the board; a walker that fell measured another scene.
        if (FindSceneObject("Walker") == nullptr)
            return "the walker left the board while it was measured";

        ReplaceSceneWithEmptyOne();
        if (FindSceneObject("Walker") != nullptr || FindSceneObject("Board") != nullptr)
            return "the board is still there after it was replaced";
        for (int32_t i = 0; i < kWarmUpFrames; ++i)
        {
            if (!shell->RunFrame())
                return "the player quit in the empty scene";
        }
        if (!MeasureScene(*shell, kMeasuredFrames, empty))
            return "the player quit in the empty scene";
        return {};
    }

    void BM_FirstSceneFrameAgainstEmptyScene(benchmark::State& state)
    {
        RunAndReport(state, PlayBoardThenEmptyScene);
    }
    // One run: the player starts once per process.
    BENCHMARK(BM_FirstSceneFrameAgainstEmptyScene)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
