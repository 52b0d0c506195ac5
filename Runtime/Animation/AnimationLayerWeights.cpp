/*
 * Turns sorted animation states into blend weights that sum to 1, or are all 0 when no state takes
 * part, and supplies the order for that sort. Both public functions run ComputeWeights and differ
 * only in the test that picks states. It sums the weights by group, turns the sums into scales
 * from the top down, then applies the scales and normalises. Groups come from neighbouring states,
 * so the array must already be sorted.
 */
#include "Runtime/Animation/AnimationLayerWeights.h"

#include <algorithm>
#include <memory>

namespace
{
    // Scratch arrays of this many bytes or more come from the heap instead of the stack.
    constexpr size_t kStackScratchBytes = 2000;

    bool TakesPartBase(const AnimationState& state)
    {
        return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > 0.0001f &&
               state.GetBlendMode() == AnimationBlendMode::Blend;
    }

    // Needs room for count floats in outWeights. Returns the factor applied last, or 0 when
    // nothing takes part.
    template <class TakesPart>
    float ComputeWeights(AnimationState* const* states, int32_t count, float* outWeights, TakesPart takesPart)
    {
        // The code below reads states[0]. With no states, outWeights is left untouched.
        if (count <= 0)
            return 0.0f;

        const size_t scratchBytes = size_t(count) * sizeof(float);
        int32_t stackGroups[kStackScratchBytes / sizeof(int32_t)];
        float stackSums[kStackScratchBytes / sizeof(float)];
        std::unique_ptr<int32_t[]> heapGroups;
        std::unique_ptr<float[]> heapSums;
        int32_t* groupOf = stackGroups;
        float* groupSum = stackSums;
        // Both element types take 4 bytes, so one size serves both arrays: up to 499 states fit on
        // the stack.
        if (scratchBytes >= kStackScratchBytes)
        {
            heapGroups = std::make_unique<int32_t[]>(count);
            heapSums = std::make_unique<float[]>(count);
            groupOf = heapGroups.get();
            groupSum = heapSums.get();
        }
        std::fill(groupSum, groupSum + count, 0.0f);

        // A taking-part state opens a new group when its layer differs from the state just before it, whether or
        // not that state took part.
        int32_t group = 0;
        // The first state thus never opens a group, which keeps the group index below count. Group
        // 0 may stay empty; its sum of 0 then uses up nothing.
        int32_t previousLayer = states[0]->GetLayer();
        for (int32_t i = 0; i < count; ++i)
        {
            const AnimationState& state = *states[i];
            if (takesPart(state, i))
            {
                if (state.GetLayer() != previousLayer)
                    ++group;
                groupSum[group] += state.GetWeight();
                groupOf[i] = group;
                outWeights[i] = state.GetWeight();
            }
            else
            {
                groupOf[i] = 0;
                outWeights[i] = 0.0f;
            }
            previousLayer = state.GetLayer();
        }

        // Each group's scale becomes its share of what the groups above left over.
        float remaining = 1.0f;
        for (int32_t g = 0; g <= group; ++g)
        {
            const float sum = groupSum[g];
            // A sum below 1 keeps its weights and passes the rest on; a larger one is scaled down
            // to fit. Sums of 0.7 and 1.5 give the scales 1 and 0.3 / 1.5 = 0.2.
            groupSum[g] = remaining * SafeReciprocal(std::max(sum, 1.0f));
            remaining -= remaining * sum;
            // A sum above 1 drives the rest below 0. The negated test catches NaN too.
            if (!(remaining > 0.0f))
                remaining = 0.0f;
        }

        float total = 0.0f;
        for (int32_t i = 0; i < count; ++i)
        {
            outWeights[i] *= groupSum[groupOf[i]];
            total += outWeights[i];
        }
        const float normalization = SafeReciprocal(total);
        for (int32_t i = 0; i < count; ++i)
            outWeights[i] *= normalization;
        return normalization;
    }
} // namespace

float ComputeLayerBlendWeights(AnimationState* const* states, int32_t count, int32_t curveIndex, float* outWeights)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return ComputeWeights(states, count, outWeights,
                          [curveIndex](const AnimationState& state, int32_t)
                          { return TakesPartBase(state) && curveIndex >= 0 && state.DrivesCurve(size_t(curveIndex)); });
}

float ComputeMaskedLayerBlendWeights(AnimationState* const* states, int32_t count, uint32_t mask, float* outWeights)
{
    // The index is tested before the shift, because shifting a 32-bit value by 32 or more is
    // undefined.
    return ComputeWeights(states, count, outWeights,
                          [mask](const AnimationState& state, int32_t index)
                          { return index < 32 && (mask & (1u << index)) != 0 && TakesPartBase(state); });
}

bool CompareAnimationStateOrder(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return a->GetName().compare(b->GetName()) > 0;
}
