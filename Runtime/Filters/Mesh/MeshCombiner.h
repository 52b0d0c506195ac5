#pragma once
// The mesh combiner: one mesh built from chosen sub-meshes of several meshes, each optionally placed by a matrix,
// either as one sub-mesh or as one sub-mesh per input. Every check runs before the output is cleared, so a refused
// combine leaves the output exactly as it was. The output always has 16-bit indices; inputs are read at their own
// index width. Main thread only (it sends the output's mesh messages).

#include "Runtime/Math/Matrix4x4.h"

#include <vector>

class Mesh;

/// One input: a mesh (none is skipped everywhere), which of its sub-meshes, and where to put it.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform;
};

using CombineInstances = std::vector<CombineInstance>;

/// Clears `output` and fills it from the instances; errors are logged and leave the output untouched.
void CombineMeshes(const CombineInstances& instances, Mesh& output, bool mergeSubMeshes, bool useTransforms);
