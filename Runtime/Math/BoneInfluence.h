#pragma once
// Per-vertex bone weights as meshes keep them and the skinning routines read them.

#include <cstdint>

/// Four bones: the weights, then the palette indices they apply to.
struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneInfluence) == 32, "meshes store four-bone weights as 32-byte records");

/// Two bones, for two-bone skinning.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
static_assert(sizeof(BoneInfluence2) == 16, "two-bone weights are 16-byte records");
