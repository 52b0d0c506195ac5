// Animation::Sample of 1, 4 and 33 playing states (33 takes the general path) on a hierarchy of 20 transforms, each
// state's clip moving every transform, against a plain loop over the same curves that blends them with fixed equal
// weights into the same transforms. Both run in every iteration; the report gives the sample's microseconds
// ("sample_us"), "ratio" = sample time / plain loop time, and the heap allocations per sample after the first
// ("allocs_per_sample", 0 expected; also measured at 499 states, the most the stack scratch holds).

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
    constexpr int kTransforms = 20;
    constexpr int32_t kTransformClassID = 4;
    using Clock = std::chrono::steady_clock;

    // The transforms form one chain, each a child of the one before, so the hierarchy is as deep
    // as it is long. Entry i of paths names entry i of transforms.
    struct Rig
    {
        Fenra::GameObject* root = nullptr;
        std::vector<Transform*> transforms;
        std::vector<std::string> paths;
        std::vector<AnimationClip*> clips;
        Animation* animation = nullptr;

        explicit Rig(int states)
        {
            ObjectTest::StartClassRegistry();
            root = &CreateGameObject("Rig", {"Transform", "Animation"});
            Transform* parent = root->GetComponent<Transform>();
            transforms.push_back(parent);
            paths.push_back("");
            for (int i = 1; i < kTransforms; ++i)
            {
                const std::string name = "b" + std::to_string(i);
                Transform* child = CreateGameObject(name, {"Transform"}).GetComponent<Transform>();
                child->SetParent(parent, false);
                // Extends the previous path because the parent is the previous transform. The
                // separator is added only after a non-empty prefix.
                paths.push_back(paths.back().empty() ? name : paths.back() + "/" + name);
                transforms.push_back(child);
                parent = child;
            }
            animation = root->GetComponent<Animation>();
            for (int s = 0; s < states; ++s)
            {
                auto* clip = static_cast<AnimationClip*>(Object::CreateByClassID(AnimationClip::kClassID));
                clip->Reset();
                clip->SetName(("clip" + std::to_string(s)).c_str());
                const float v = float(s);
                // State s rises from s to s + 1 at half time and falls back, so state 3 runs 3, 4,
                // 3. The offset gives each state values of its own.
                const AnimationCurve curve =
                    CurveTest::MakeCurve({{0.0f, v, 0.0f, 0.0f}, {0.5f, v + 1.0f, 1.0f, 1.0f}, {1.0f, v, 0.0f, 0.0f}});
                // Curves are set in the order of paths, since PlainBlend pairs position curve i
                // with transform i and does no lookup by path.
                for (const std::string& path : paths)
                    for (const char* attribute : {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z"})
                        clip->SetCurve(path, kTransformClassID, 0, attribute, &curve);
                animation->AddClip(*clip, clip->GetName(), Animation::kWholeClipFirst, Animation::kWholeClipLast,
                                   false);
                clips.push_back(clip);
            }
            // A state comes out of Init disabled and with weight 0, so both must be set before
            // Sample has anything to blend.
            for (AnimationState* state : animation->GetStates())
            {
                state->SetEnabled(true);
                state->SetWeight(1.0f);
            }
        }
        // The hierarchy goes first, taking the Animation with it. The clips are then destroyed one
        // by one through the raw pointers kept for this.
        ~Rig()
        {
            DestroyGameObjectHierarchy(*root);
            for (AnimationClip* clip : clips)
                DestroyObjectImmediate(clip);
        }

        // Sets the time directly instead of calling Update, so no fade, stop or event handler runs
        // and the weights stay at 1.
        void SetTime(float t)
        {
            for (AnimationState* state : animation->GetStates())
                state->SetTime(t);
        }
    };

    /// The baseline: every state's curve for every transform, blended with the weight 1/n, written once.
    void PlainBlend(Rig& rig, float t)
    {
        // Four clips give 0.25 each. There must be at least one clip, which the smallest
        // registered argument, 1, ensures.
        const float weight = 1.0f / float(rig.clips.size());
        for (size_t i = 0; i < rig.transforms.size(); ++i)
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (AnimationClip* clip : rig.clips)
                sum += clip->GetPositionCurves()[i].curve.EvaluateClamp(t) * weight;
            rig.transforms[i]->SetLocalPosition(sum);
        }
    }

    void CompareWithPlainBlend(benchmark::State& state)
    {
        Rig rig(static_cast<int>(state.range(0)));
        // Sampling once before the loop keeps the work of a first sample out of both the times and
        // the allocation count.
        rig.animation->Sample();
        double sampleSeconds = 0.0;
        double plainSeconds = 0.0;
        uint64_t allocations = 0;
        int frame = 0;
        for (auto _ : state)
        {
            // Sweeps the clip in 60 steps from 0 to 59/60 and starts again, so the end key at 1 is
            // never reached. Frame 30 gives 0.5, the middle key.
            const float t = float(frame++ % 60) / 60.0f;
            // Stays ahead of the first clock reading, so moving the states is charged to neither
            // side.
            rig.SetTime(t);
            const Clock::time_point start = Clock::now();
            PlainBlend(rig, t);
            const Clock::time_point middle = Clock::now();
            // The counter is read right around Sample, so allocations made by PlainBlend or the
            // benchmark library are not counted.
            const uint64_t before = PhysicsBenchmark::AllocationCount();
            rig.animation->Sample();
            allocations += PhysicsBenchmark::AllocationCount() - before;
            const Clock::time_point end = Clock::now();
            const double sampleTime = std::chrono::duration<double>(end - middle).count();
            sampleSeconds += sampleTime;
            plainSeconds += std::chrono::duration<double>(middle - start).count();
            // Hands over the sample's time alone. The plain loop runs in the same iteration but
            // must not count towards the reported time.
            state.SetIterationTime(sampleTime);
        }
        const double samples = double(state.iterations());
        // Guards the divisions below. Without a finished iteration or a measurable plain time, no
        // counters are reported.
        if (samples > 0.0 && plainSeconds > 0.0)
        {
            state.counters["sample_us"] = sampleSeconds * 1e6 / samples;
            state.counters["ratio"] = sampleSeconds / plainSeconds;
            state.counters["allocs_per_sample"] = double(allocations) / samples;
        }
    }
    // Each argument reaches the function as state.range(0), the number of states. UseManualTime
    // makes the library use the value given to SetIterationTime instead of its own clock.
    BENCHMARK(CompareWithPlainBlend)->Arg(1)->Arg(4)->Arg(33)->Arg(499)->UseManualTime();
} // namespace
