#pragma once
// Blend weights of the playing animation states, layer by layer.
//
// States are walked in their sorted order, highest layer first. Each run of consecutive taking-part states on one
// layer forms a group; a group takes what the groups above it left over, shared in proportion to its states'
// weights, and the weights are then normalised to sum to 1.

#include "Runtime/Animation/AnimationState.h"

#include <cstdint>

/// 1 / x when x > 0.0001, else 0.
inline float SafeReciprocal(float x)
{
    return x > 0.0001f ? 1.0f / x : 0.0f;
}

/// The weights of the states for one curve: a state takes part when it has a clip, is enabled, weighs more than
/// 0.0001, its clip drives the curve and it blends. Returns the normalisation factor.
float ComputeLayerBlendWeights(AnimationState* const* states, int32_t count, int32_t curveIndex, float* outWeights);
/// The same for the states picked by the mask (bit i for state i; states from 32 on never take part).
float ComputeMaskedLayerBlendWeights(AnimationState* const* states, int32_t count, uint32_t mask, float* outWeights);

/// True when a sorts before b: a higher layer first, then on one layer the greater name (byte-wise).
bool CompareAnimationStateOrder(const AnimationState* a, const AnimationState* b);
