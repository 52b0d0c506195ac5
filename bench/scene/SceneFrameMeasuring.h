#pragma once
// What the scene benchmarks share: one player started in the benchmark's process by the headless shell on the fixed
// clock, a scene's frames measured alternately without rendering (the engine's frame in batch mode: scripts,
// physics, animation, audio, the renderers' updates, no cameras drawn and nothing presented) and whole (the shell's
// display frame: the same, the cameras drawn, the GUI and the present), the scene then replaced by an empty one, as
// loading a scene with nothing in it would, and the same frames measured again.
//
// Times are the main thread's CPU time (llvmpipe, with LP_NUM_THREADS=0, rasterises on it); allocations are
// operator new's on the main thread (bench/AllocationCounting.cpp); managed bytes are what the main thread allocated
// on the managed heap (GC.GetAllocatedBytesForCurrentThread, which counts every allocation; the heap's used size
// does not see the young generation's).

#include "PlatformDependent/Linux/AppController.h"
#include "PlatformDependent/Linux/PlayerPrefsLinux.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace SceneBench
{
    inline double ThreadCPUSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    /// The bytes this thread has allocated on the managed heap so far, through a thunk made on the first call (the
    /// runtime must be up by then): calling it allocates nothing itself, where a runtime invoke would box the
    /// result. -1 when the runtime has no such method.
    inline int64_t ManagedBytesAllocatedOnThisThread()
    {
        using Thunk = int64_t (*)(MonoException**);
        static const Thunk s_Thunk = []() -> Thunk
        {
            MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
            MonoMethod* method =
                gc != nullptr ? mono_class_get_method_from_name(gc, "GetAllocatedBytesForCurrentThread", 0) : nullptr;
            return method != nullptr ? reinterpret_cast<Thunk>(mono_method_get_unmanaged_thunk(method)) : nullptr;
        }();
        if (s_Thunk == nullptr)
            return -1;
        MonoException* exception = nullptr;
        const int64_t bytes = s_Thunk(&exception);
        return exception == nullptr ? bytes : -1;
    }

    /// The scene's game objects whose names start with `prefix` (copies are named "<prefab>(Clone)").
    inline std::vector<Fenra::GameObject*> FindSceneObjects(const char* prefix)
    {
        std::vector<Object*> gameObjects;
        Object::FindAllDerivedObjectPointers(Fenra::GameObject::kClassID, gameObjects);
        std::vector<Fenra::GameObject*> found;
        for (Object* object : gameObjects)
        {
            auto* gameObject = static_cast<Fenra::GameObject*>(object);
            if (!object->IsPersistent() && !gameObject->IsDestroying() &&
                std::strncmp(object->GetName(), prefix, std::strlen(prefix)) == 0)
                found.push_back(gameObject);
        }
        return found;
    }

    /// The scene's game object of that name, or null.
    inline Fenra::GameObject* FindSceneObject(const char* name)
    {
        for (Fenra::GameObject* gameObject : FindSceneObjects(name))
        {
            if (std::strcmp(gameObject->GetName(), name) == 0)
                return gameObject;
        }
        return nullptr;
    }

    /// The engine's frame without rendering, as the shell's display frame runs it otherwise: one frame period
    /// passes on the fixed clock (its sleep moves it without waiting), the frame's input, the player loop.
    inline void EngineFrameWithoutRendering()
    {
        SleepForSeconds(AppController::kFramePeriod);
        UpdatePlayerInput();
        PlayerLoop(true, true);
    }

    /// What loading a scene with no objects and no managers of its own leaves.
    inline void ReplaceSceneWithEmptyOne()
    {
        DestroyCurrentScene();
        CollectLevelManagers({});
        ResetSceneSystemsAfterLoad();
    }

    struct FrameFigures
    {
        double seconds = 0.0;
        uint64_t allocations = 0;
        int64_t managedBytes = 0;
        int32_t frames = 0;

        double MeanMilliseconds() const { return frames > 0 ? 1000.0 * seconds / frames : 0.0; }
        double AllocationsPerFrame() const { return frames > 0 ? static_cast<double>(allocations) / frames : 0.0; }
        double ManagedBytesPerFrame() const { return frames > 0 ? static_cast<double>(managedBytes) / frames : 0.0; }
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
        const int64_t managedBefore = ManagedBytesAllocatedOnThisThread();
        const double start = ThreadCPUSeconds();
        frame();
        figures.seconds += ThreadCPUSeconds() - start;
        figures.allocations += PhysicsBenchmark::ThreadAllocationCount() - allocationsBefore;
        figures.managedBytes += ManagedBytesAllocatedOnThisThread() - managedBefore;
        ++figures.frames;
    }

    /// That many frames of each kind, alternating; false when the shell quit on the way.
    inline bool MeasureScene(AppController& shell, int32_t frames, SceneFigures& figures)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            Measure(figures.withoutRendering, EngineFrameWithoutRendering);
            bool running = true;
            Measure(figures.whole, [&] { running = shell.RunFrame(); });
            if (!running)
                return false;
        }
        return true;
    }

    /// The benchmark's time is the scene's whole frame; its counters the frame without rendering, both of the
    /// empty scene, the ratios against the empty scene ("vs_empty", "vs_empty_no_render"), and the heap allocations
    /// and managed bytes per frame of each kind.
    inline void ReportFigures(benchmark::State& state, const SceneFigures& scene, const SceneFigures& empty)
    {
        state.SetIterationTime(scene.whole.MeanMilliseconds() / 1000.0);
        state.counters["no_render_ms"] = scene.withoutRendering.MeanMilliseconds();
        state.counters["empty_ms"] = empty.whole.MeanMilliseconds();
        state.counters["empty_no_render_ms"] = empty.withoutRendering.MeanMilliseconds();
        if (empty.whole.seconds > 0.0)
            state.counters["vs_empty"] = scene.whole.seconds / empty.whole.seconds;
        if (empty.withoutRendering.seconds > 0.0)
            state.counters["vs_empty_no_render"] = scene.withoutRendering.seconds / empty.withoutRendering.seconds;
        state.counters["allocs_per_frame"] = scene.whole.AllocationsPerFrame();
        state.counters["allocs_no_render"] = scene.withoutRendering.AllocationsPerFrame();
        state.counters["allocs_empty"] = empty.whole.AllocationsPerFrame();
        state.counters["allocs_empty_no_render"] = empty.withoutRendering.AllocationsPerFrame();
        state.counters["managed_bytes_per_frame"] = scene.whole.ManagedBytesPerFrame();
        state.counters["managed_bytes_no_render"] = scene.withoutRendering.ManagedBytesPerFrame();
        state.counters["managed_bytes_empty"] = empty.whole.ManagedBytesPerFrame();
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

    /// Runs one measured play (`play` fills the scene's and the empty scene's figures and returns the reason it
    /// could not, or empty) in a scratch home with the player's output silenced, and reports it.
    template <typename Play> void RunAndReport(benchmark::State& state, Play&& play)
    {
        for (auto _ : state)
        {
            ScratchHome home;
            if (!home.IsValid())
            {
                state.SkipWithError("no scratch folder for the player's preferences");
                return;
            }
            SceneFigures scene;
            SceneFigures empty;
            std::string failure;
            {
                QuietStandardOutput quiet;
                failure = play(scene, empty);
            }
            if (!failure.empty())
            {
                state.SkipWithError(failure.c_str());
                return;
            }
            ReportFigures(state, scene, empty);
        }
    }
} // namespace SceneBench
