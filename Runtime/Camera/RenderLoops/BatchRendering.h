#pragma once
// Merged draws of small meshes. The render loops hand every object they draw to a BatchCollector, which holds
// mesh-renderer objects back until something incompatible arrives and then passes the run to the mesh renderer
// (MeshRenderer::RenderMultiple). That merges runs of one static batch through one shared index buffer, and runs
// of small dynamic meshes by transforming their vertices on the CPU into the device's dynamic buffer.
//
// Indices are 16-bit throughout: a dynamic run never holds more than 65,535 vertices. Main thread only.

#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseRenderer;
class ChannelAssigns;
class Mesh;
class MeshRenderer;
struct IndexBufferData;
struct RenderObjectEntry;
struct SubMesh;

struct BatchEntry
{
    Matrix4x4f matrix;
    BaseRenderer* renderer = nullptr;
    /// The renderer's mesh and static batch, read when the entry is made (MakeMeshBatchEntry): a held run of
    /// thousands is drawn without going back to renderers that have left the cache by then.
    Mesh* mesh = nullptr;
    int32_t staticBatchIndex = 0;
    int32_t subsetIndex = 0;
    /// The transform-type bits SetupObjectTransform understands.
    int32_t transformType = 0;
};

/// The entry of one sub-mesh of a mesh renderer.
BatchEntry MakeMeshBatchEntry(MeshRenderer& renderer, int subsetIndex, const Matrix4x4f& matrix, int transformType);

class BatchCollector
{
public:
    void Reserve(size_t count) { m_Entries.reserve(count); }
    /// Holds a mesh renderer's object back; draws anything else at once. A new channel assignment flushes first.
    void Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& matrix,
             int transformType);
    /// The same for an object of a render-object list, from what the list took of its renderer.
    void Add(const RenderObjectEntry& object, const ChannelAssigns* channels);
    /// Draws what is held: one entry alone, more as one run.
    void Flush();
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    /// Holds the entry back when `mesh` says it is a mesh renderer's that needs no texture coordinates generated
    /// on the CPU; else draws it at once.
    void Add(const BatchEntry& entry, bool mesh, const ChannelAssigns* channels);

    std::vector<BatchEntry> m_Entries;
    const ChannelAssigns* m_Channels = nullptr;
};

/// The shared index buffer of static batch draws: 98,304 bytes of 16-bit indices.
struct StaticIndexBuffer
{
    static constexpr int kCapacityBytes = 98304;
    uint16_t* indices = nullptr;
    int count = 0;
};

/// Transforms one sub-mesh's vertices by the matrix into an open dynamic chunk and appends its indices rebased
/// onto them (strips joined by repeated indices). The pointers and counts advance by what was written.
void AppendMeshToBatch(uint8_t*& vertexOut, uint16_t*& indexOut, int& verticesWritten, int& indicesWritten,
                       const Matrix4x4f& matrix, Mesh& mesh, const SubMesh& subMesh, const ChannelAssigns& channels,
                       int destinationStride);
/// Copies one sub-mesh's indices of the combined mesh into the static buffer (they already address it); the
/// caller made room. Returns the sub-mesh's vertex count.
uint32_t AppendSubMeshIndices(StaticIndexBuffer& buffer, const SubMesh& subMesh, const IndexBufferData& indices);
