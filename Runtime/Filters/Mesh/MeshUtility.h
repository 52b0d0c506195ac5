#pragma once
// Free functions around meshes: drawing one sub-mesh, drawing a mesh at once at a given place, transforming a
// strided vertex stream, normals from triangles, and converting between strips and lists. The geometry functions
// touch only their arguments; the drawing ones run on the main thread.

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

class Mesh;
class VBO;

// [SECTION] Drawing

/// Draws one sub-mesh from the buffer; the index is clamped to the last sub-mesh, a mesh without any draws
/// nothing.
void DrawSubMeshFromVBO(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, uint32_t subMesh,
                        uint32_t missingChannels);
/// One sub-mesh from the mesh's own buffer; nothing without a buffer (a mesh without indices).
void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, uint32_t subMesh);
/// The mesh (one sub-mesh, or all for -1) at once, placed by a position and rotation, seen by the current
/// camera when there is one; the device's view and world matrices are restored afterwards.
void DrawMeshNowPosRot(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                       const Quaternionf& rotation, int subMesh);
/// The same with a full matrix.
void DrawMeshNowMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);

// [SECTION] Geometry

/// Which way TransformVerticesStrided went, for tests.
struct StridedTransformPath
{
    /// -1 for the scalar path, else the table index (form x 6 + k).
    int routine = -1;
    int copiedWords = 0;
};

/// Each vertex written packed: position, normal, colour, uv0, uv1, tangent (each when given). Returns the path.
StridedTransformPath TransformVerticesStrided(const void* positions, const void* normals, const void* colors,
                                              const void* uv0, const void* uv1, const void* tangents, void* destination,
                                              const Matrix4x4f& matrix, int vertexCount, int stride);
/// Area-weighted normals, normalised; a vertex used by no triangle gets (0, 0, 0). Indices must be below the
/// vertex count.
void ComputeVertexNormals(const Vector3f* positions, const uint32_t* triangles, int vertexCount, int triangleCount,
                          Vector3f* normals);
/// Non-degenerate windows of a strip.
int CountTrianglesInStrip(const uint16_t* strip, int count);
int CountTrianglesInStrip(const uint32_t* strip, int count);
/// Appends the strip's triangles, odd windows turned back to the list's winding.
void Destripify(const uint16_t* strip, int count, std::vector<uint32_t>& out);
void Destripify(const uint32_t* strip, int count, std::vector<uint32_t>& out);
/// The list as one strip; false (out untouched) when it cannot be one.
bool Stripify(const uint32_t* indices, int count, std::vector<uint32_t>& out);
