#pragma once
// CPU skinning: one job deforms one skinned renderer's vertices for a frame.
//
// A job is described completely by its SkinMeshInfo, prepared on the main thread; DeformSkinnedMesh then runs on
// any thread and touches nothing but what the record points to (its source and destination streams, influences,
// matrices and bounds output), so jobs of different renderers share nothing writable.
//
// Vertex layout: both streams hold the same channels at the same offsets: position (12 bytes, first), normal
// (12), the channels that do not deform (colour, uv0, uv1 as present), then tangent (16). Positions get the blended
// bone matrix, normals and the tangent's xyz its 3x3 part (not renormalised), the tangent's w and the bytes in
// between are copied 32 bits at a time.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SkinningRoutines.h"

#include <cstddef>
#include <cstdint>

class SkinnedMeshRenderer;

struct SkinMeshInfo
{
    /// Applied after each bone: the renderer's world-to-local rotation-translation matrix.
    Matrix4x4f baseMatrix;
    /// World matrix of each bone, boneCount entries.
    const Matrix4x4f* boneMatrices = nullptr;
    /// One per bone; null means identity bind poses.
    const Matrix4x4f* bindPoses = nullptr;
    /// 1, 2 or 4; the layout of `skin` (int32 indices, BoneInfluence2 or BoneInfluence records).
    int bonesPerVertex = 4;
    const void* skin = nullptr;
    int boneCount = 0;

    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    int sourceStride = 0;
    int destinationStride = 0;
    /// The bytes that do not deform: where they start within a vertex and how many (a multiple of 4).
    int copyOffset = 0;
    int copyBytes = 0;
    int normalOffset = 12;
    int tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    /// The destination is the renderer's mapped vertex buffer (else a temporary positions array).
    bool mapped = false;

    /// Where the bounds of the deformed positions go; null when not wanted.
    AABB* bounds = nullptr;
    int vertexCount = 0;
    /// Per-bone skin matrices, 32-byte aligned, filled by DeformSkinnedMesh (only valid during it).
    Matrix4x4f* skinMatrices = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
};

/// Fills the layout fields of a job for a channel mask of interleaved vertices (MeshChannel bits): offsets,
/// copied bytes, normal and tangent flags, and both strides.
void SetSkinLayout(SkinMeshInfo& info, uint32_t channels);

/// Skin matrices of up to this many scratch bytes (bones x 64 + 31 for alignment) live on the job's stack.
constexpr size_t kSkinMatricesStackBytes = 2000;
inline size_t GetSkinMatrixScratchBytes(int boneCount)
{
    return boneCount > 0 ? static_cast<size_t>(boneCount) * sizeof(Matrix4x4f) + 31 : 0;
}

enum class SkinScratch
{
    None,
    Stack,
    Heap,
};

/// The job body: skin matrices (base x bone x bind pose) into aligned scratch, then SkinMesh. Answers where the
/// scratch lived.
SkinScratch DeformSkinnedMesh(SkinMeshInfo& info);
/// DeformSkinnedMesh as a job-scheduler function over a SkinMeshInfo.
uint32_t DeformSkinnedMeshJob(void* info);

enum class SkinLoop
{
    Scalar,
    Vector,
};

/// Deforms with the skin matrices already in the record: the vector routine the layout allows when no bounds are
/// wanted, else the scalar loop. A job without vertices writes a zero box as its bounds.
SkinLoop SkinMesh(const SkinMeshInfo& info);

/// The vector routine for the record's bone count and layout, or null when the layout does not fit one (copied
/// words other than 2 or 4, strides that are not the packed record size, tangents without normals).
SkinVerticesFunc GetVectorSkinRoutine(const SkinMeshInfo& info);
