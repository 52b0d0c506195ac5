// The whole frame of the game's first board against the frame of an empty scene, in one player started in this
// process by the headless shell on the fixed clock, over the first board's data folder
// (tests/player/FirstBoardTestAssets over Assets/).
//
// The board plays as the game does: six recorded touches early on lay arrows at three corners so that the walker
// goes round the board for ever instead of walking off it, which keeps the scene the same from second to second.
// After the warm-up the measured frames alternate: a frame without rendering (the engine's frame in batch mode:
// scripts, physics, animation, audio, the renderers' updates, no cameras drawn and nothing presented), then a whole
// display frame of the shell (the same, the cameras drawn, the GUI and the present). Then the board is
// replaced by an empty scene, as loading a scene with nothing in it would, and the same frames are measured again.
//
// Times are the main thread's CPU time (llvmpipe, with LP_NUM_THREADS=0, rasterises on it). Reports the board's
// whole frame (the benchmark's time), its frame without rendering, both of the empty scene, the ratios against the
// empty scene ("vs_empty", "vs_empty_no_render") and the heap allocations (operator new on the main thread) per
// frame of each kind. Allocations of the managed heap are not counted here; the walker's log line at each cell it
// reaches is among what is.
//
// The player starts once per process (the managed runtime cannot start twice), and the managed benchmarks of
// fenra_bench share a runtime of their own, so this benchmark is a program of its own: build/release/bench/
// fenra_scene_bench.

#include "PlatformDependent/Linux/AppController.h"
#include "PlatformDependent/Linux/PlayerPrefsLinux.h"
#include "PlatformDependent/Linux/TouchReplay.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    // Frames before measuring: the recorded touches, their sounds and the first pass of every cache are over.
    constexpr int32_t kWarmUpFrames = 90;
    // Measured frames of each kind and scene: eight seconds of game time, the walker's log line eight times.
    constexpr int32_t kMeasuredFrames = 120;

    double ThreadCPUSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    /// Arrows at three corners: (4, 4) towards -Z, (4, 0) towards -X and (0, 0) towards +Z. The walker starts on
    /// (0, 0) towards +Z, and the fence turns it towards +X at (0, 4), so it goes round the board's edge.
    std::string LoopingTouches()
    {
        // A touch on a cell's centre, placed through the scene's camera: down in the frame, up in the next.
        const auto tap = [](int32_t frame, int x, int z)
        {
            const std::string at = " " + std::to_string(x) + " 0 " + std::to_string(z) + "\n";
            return std::to_string(frame) + " world began" + at + std::to_string(frame + 1) + " world ended" + at;
        };
        std::string touches = tap(5, 4, 4);
        for (int32_t frame : {8, 11})
            touches += tap(frame, 4, 0);
        for (int32_t frame : {14, 17, 20})
            touches += tap(frame, 0, 0);
        return touches;
    }

    /// The scene's game object of that name, or null.
    Fenra::GameObject* FindSceneObject(const char* name)
    {
        std::vector<Object*> gameObjects;
        Object::FindAllDerivedObjectPointers(Fenra::GameObject::kClassID, gameObjects);
        for (Object* object : gameObjects)
        {
            auto* gameObject = static_cast<Fenra::GameObject*>(object);
            if (!object->IsPersistent() && !gameObject->IsDestroying() && std::strcmp(object->GetName(), name) == 0)
                return gameObject;
        }
        return nullptr;
    }

    /// The engine's frame without rendering, as the shell's display frame runs it otherwise: one frame period
    /// passes on the fixed clock (its sleep moves it without waiting), the frame's input, the player loop.
    void EngineFrameWithoutRendering()
    {
        SleepForSeconds(AppController::kFramePeriod);
        UpdatePlayerInput();
        PlayerLoop(true, true);
    }

    /// What loading a scene with no objects and no managers of its own leaves.
    void ReplaceSceneWithEmptyOne()
    {
        DestroyCurrentScene();
        CollectLevelManagers({});
        ResetSceneSystemsAfterLoad();
    }

    struct FrameFigures
    {
        double seconds = 0.0;
        uint64_t allocations = 0;
        int32_t frames = 0;

        double MeanMilliseconds() const { return frames > 0 ? 1000.0 * seconds / frames : 0.0; }
        double AllocationsPerFrame() const { return frames > 0 ? static_cast<double>(allocations) / frames : 0.0; }
    };

    struct SceneFigures
    {
        FrameFigures withoutRendering;
        FrameFigures whole;
    };

    template <typename Frame> void Measure(FrameFigures& figures, Frame&& frame)
    {
        // The frames run on this thread; the audio mixer's and the job threads' allocations are not the frame's.
        const uint64_t allocationsBefore = PhysicsBenchmark::ThreadAllocationCount();
        const double start = ThreadCPUSeconds();
        frame();
        figures.seconds += ThreadCPUSeconds() - start;
        figures.allocations += PhysicsBenchmark::ThreadAllocationCount() - allocationsBefore;
        ++figures.frames;
    }

    /// False when the shell quit on the way.
    bool MeasureScene(AppController& shell, SceneFigures& figures)
    {
        for (int32_t i = 0; i < kMeasuredFrames; ++i)
        {
            Measure(figures.withoutRendering, EngineFrameWithoutRendering);
            bool running = true;
            Measure(figures.whole, [&] { running = shell.RunFrame(); });
            if (!running)
                return false;
        }
        return true;
    }

    /// The player's standard output (its life-cycle lines and the game's log) goes nowhere while it runs, so the
    /// benchmark's own report stays readable; errors still reach standard error.
    class QuietStandardOutput
    {
    public:
        QuietStandardOutput()
        {
            std::fflush(stdout);
            m_Saved = dup(STDOUT_FILENO);
            const int sink = open("/dev/null", O_WRONLY);
            if (sink >= 0)
            {
                dup2(sink, STDOUT_FILENO);
                close(sink);
            }
        }
        ~QuietStandardOutput()
        {
            std::fflush(stdout);
            if (m_Saved >= 0)
            {
                dup2(m_Saved, STDOUT_FILENO);
                close(m_Saved);
            }
        }
        QuietStandardOutput(const QuietStandardOutput&) = delete;
        QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

    private:
        int m_Saved = -1;
    };

    /// A private home for the run: the player's preferences and the desktop folders it may write.
    class ScratchHome
    {
    public:
        ScratchHome()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "fenra-scene-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                return;
            m_Folder = pattern;
            for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
                setenv(variable, m_Folder.c_str(), 1);
            PlayerPrefsLinux::SetFilePath(m_Folder + "/playerprefs");
        }
        ~ScratchHome()
        {
            std::error_code ignored;
            if (!m_Folder.empty())
                std::filesystem::remove_all(m_Folder, ignored);
        }
        ScratchHome(const ScratchHome&) = delete;
        ScratchHome& operator=(const ScratchHome&) = delete;

        bool IsValid() const { return !m_Folder.empty(); }

    private:
        std::string m_Folder;
    };

    /// The reason the run cannot be reported, or empty when both scenes were measured.
    std::string PlayBoardThenEmptyScene(SceneFigures& board, SceneFigures& empty)
    {
        std::vector<TouchReplayEvent> events;
        std::string error;
        if (!ParseTouchReplay(LoopingTouches(), events, error))
            return "the recorded touches do not parse: " + error;
        TouchReplay replay;
        replay.SetEvents(std::move(events));

        PlayerOptions options;
        options.headless = true;
        options.fixedClock = true;
        options.width = 320;
        options.height = 240;
        AppController shell(options, FENRA_SCENE_BENCH_DATA);
        shell.SetTouchReplay(std::move(replay));
        if (!shell.Launch())
            return std::string("the player did not start on ") + FENRA_SCENE_BENCH_DATA;
        while (shell.GetFrameCount() < kWarmUpFrames)
        {
            if (!shell.RunFrame())
                return "the player quit during the warm-up";
        }
        if (FindSceneObject("Walker") == nullptr)
            return "the board has no walker after the warm-up";
        if (!MeasureScene(shell, board))
            return "the player quit on the board";
        // The arrows keep the walker on the board; a walker that fell measured another scene.
        if (FindSceneObject("Walker") == nullptr)
            return "the walker left the board while it was measured";

        ReplaceSceneWithEmptyOne();
        if (FindSceneObject("Walker") != nullptr || FindSceneObject("Board") != nullptr)
            return "the board is still there after it was replaced";
        for (int32_t i = 0; i < kWarmUpFrames; ++i)
        {
            if (!shell.RunFrame())
                return "the player quit in the empty scene";
        }
        if (!MeasureScene(shell, empty))
            return "the player quit in the empty scene";
        return {};
    }

    void BM_FirstSceneFrameAgainstEmptyScene(benchmark::State& state)
    {
        for (auto _ : state)
        {
            ScratchHome home;
            if (!home.IsValid())
            {
                state.SkipWithError("no scratch folder for the player's preferences");
                return;
            }
            SceneFigures board;
            SceneFigures empty;
            std::string failure;
            {
                QuietStandardOutput quiet;
                failure = PlayBoardThenEmptyScene(board, empty);
            }
            if (!failure.empty())
            {
                state.SkipWithError(failure.c_str());
                return;
            }
            state.SetIterationTime(board.whole.MeanMilliseconds() / 1000.0);
            state.counters["no_render_ms"] = board.withoutRendering.MeanMilliseconds();
            state.counters["empty_ms"] = empty.whole.MeanMilliseconds();
            state.counters["empty_no_render_ms"] = empty.withoutRendering.MeanMilliseconds();
            if (empty.whole.seconds > 0.0)
                state.counters["vs_empty"] = board.whole.seconds / empty.whole.seconds;
            if (empty.withoutRendering.seconds > 0.0)
                state.counters["vs_empty_no_render"] = board.withoutRendering.seconds / empty.withoutRendering.seconds;
            state.counters["allocs_per_frame"] = board.whole.AllocationsPerFrame();
            state.counters["allocs_no_render"] = board.withoutRendering.AllocationsPerFrame();
            state.counters["allocs_empty"] = empty.whole.AllocationsPerFrame();
            state.counters["allocs_empty_no_render"] = empty.withoutRendering.AllocationsPerFrame();
        }
    }
    // One run: the player starts once per process.
    BENCHMARK(BM_FirstSceneFrameAgainstEmptyScene)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
