#pragma once
// CPU skinning of interleaved vertex records by one, two or four bones.
//
// Every routine takes (bone palette, first input record, end of the input, bone weights, first output record),
// skins each record from the first up to the end address and writes one output record of the same layout per
// input record. A record holds, in order: position (3 floats); normal (3 floats, not in the _NoNormals forms);
// 2 copied 32-bit words (4 in the _Copy4Ints forms), carried over bit for bit; tangent (4 floats, only in the
// _Tangents forms).
//
// The vertex matrix is the palette entry (one bone, weights are 32-bit indices), or the weighted sum of the
// entries named by BoneInfluence2 / BoneInfluence, added element by element in bone order. Weights are used as
// stored: nothing normalises them, and a zero weight still reads its bone. Positions get the full transform,
// normals and the tangent's xyz the upper 3x3, never renormalised; the tangent's w passes through.
//
// The _NEON form is the vector form callers use (SSE on x86-64); the _VFP form its scalar twin with the same
// results. The palette and four-bone weight arrays should be 16-byte aligned; records need 4-byte alignment.

#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Matrix4x4.h"

using SkinVerticesFunc = void (*)(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                  const void* weights, void* destination);

// clang-format off
#define FENRA_SKIN_ROUTINE(name)                                                                                       \
    void name##_NEON(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* weights,          \
                     void* destination);                                                                               \
    void name##_VFP(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* weights,           \
                    void* destination);
// clang-format on

FENRA_SKIN_ROUTINE(s_SkinVertices)
FENRA_SKIN_ROUTINE(s_SkinVertices_Copy4Ints)
FENRA_SKIN_ROUTINE(s_SkinVertices_NoNormals)
FENRA_SKIN_ROUTINE(s_SkinVertices_NoNormals_Copy4Ints)
FENRA_SKIN_ROUTINE(s_SkinVertices_Tangents)
FENRA_SKIN_ROUTINE(s_SkinVertices_Tangents_Copy4Ints)

FENRA_SKIN_ROUTINE(s_SkinVertices2Bones)
FENRA_SKIN_ROUTINE(s_SkinVertices2Bones_Copy4Ints)
FENRA_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals)
FENRA_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals_Copy4Ints)
FENRA_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents)
FENRA_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents_Copy4Ints)

FENRA_SKIN_ROUTINE(s_SkinVertices4Bones)
FENRA_SKIN_ROUTINE(s_SkinVertices4Bones_Copy4Ints)
FENRA_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals)
FENRA_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals_Copy4Ints)
FENRA_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents)
FENRA_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents_Copy4Ints)

#undef FENRA_SKIN_ROUTINE
