// A field of scripted objects against an empty scene, rendering excluded and included, in the program's one player
// (ScenePlayer.h); the frames are measured as SceneFrameMeasuring.h says.
//
// Each object has a transform, a mesh renderer (a small box, diffuse) and a script (BenchMover) whose Update reads
// its transform's position and Time.deltaTime and sets the position again; a spawner makes the objects from an
// inactive prefab in its Start (bench/scene/ScriptedObjectsBenchAssets). The field of 1000 objects and the one of
// 10,000 are scenes of their own; the ratio of their figures says whether the per-object cost stays flat.
//
// Reports the field's whole frame (the benchmark's time), its frame without rendering, both of the empty scene, the
// ratios against the empty scene and the heap allocations (operator new on the main thread) per frame of each kind,
// as the first board's benchmark does.

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Vector3.h"
#include "bench/scene/SceneFrameMeasuring.h"
#include "bench/scene/ScenePlayer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace
{
    using namespace SceneBench;

    // Frames before measuring: the spawner's Start has run and the first pass of every cache is over.
    constexpr int32_t kWarmUpFrames = 30;

    /// The reason the run cannot be reported, or empty when both scenes were measured.
    std::string PlayFieldThenEmptyScene(int32_t objects, int32_t measuredFrames, SceneFigures& field,
                                        SceneFigures& empty)
    {
        std::string failure;
        AppController* shell = SharedPlayer(failure);
        if (shell == nullptr)
            return failure;
        failure = LoadScene(*shell, "ScriptedObjects" + std::to_string(objects));
        if (!failure.empty())
            return failure;
        for (int32_t i = 0; i < kWarmUpFrames; ++i)
        {
            if (!shell->RunFrame())
                return "the player quit during the warm-up";
        }
        // The copies are named "Mover(Clone)"; the prefab is an asset and not among the scene's objects.
        if (FindSceneObjects("Mover").size() != static_cast<size_t>(objects))
            return "the spawner did not make " + std::to_string(objects) + " objects";
        // A mover that stood still (its script failed, say) would measure a field with no scripts running.
        Transform* mover = FindSceneObjects("Mover").front()->GetComponent<Transform>();
        const Vector3f before = mover != nullptr ? mover->GetPosition() : Vector3f();
        if (!MeasureScene(*shell, measuredFrames, field))
            return "the player quit on the field";
        if (mover == nullptr || mover->GetPosition() == before)
            return "the movers did not move while they were measured";

        ReplaceSceneWithEmptyOne();
        if (!FindSceneObjects("Mover").empty())
            return "the field is still there after it was replaced";
        for (int32_t i = 0; i < kWarmUpFrames; ++i)
        {
            if (!shell->RunFrame())
                return "the player quit in the empty scene";
        }
        if (!MeasureScene(*shell, measuredFrames, empty))
            return "the player quit in the empty scene";
        return {};
    }

    /// Arguments: the objects, the measured frames of each kind.
    void BM_ScriptedObjectsAgainstEmptyScene(benchmark::State& state)
    {
        const auto objects = static_cast<int32_t>(state.range(0));
        const auto frames = static_cast<int32_t>(state.range(1));
        RunAndReport(state, [objects, frames](SceneFigures& field, SceneFigures& empty)
                     { return PlayFieldThenEmptyScene(objects, frames, field, empty); });
    }
    // One run each: the player starts once per process. The large field draws slowly under the software
    // rasteriser, so it measures fewer frames.
    BENCHMARK(BM_ScriptedObjectsAgainstEmptyScene)
        ->Args({1000, 300})
        ->Args({10000, 60})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
} // namespace
