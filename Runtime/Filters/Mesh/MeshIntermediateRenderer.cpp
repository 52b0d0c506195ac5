#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"

#include <new>

static_assert(sizeof(MeshIntermediateRenderer) <= IntermediateRenderer::kPoolElementSize,
              "the mesh's one-frame renderer must fit an element of the pool");

namespace
{
    /// Sub-mesh 0 for an index the mesh does not have.
    int ClampedSubMesh(const Mesh* mesh, int subMeshIndex)
    {
        if (mesh == nullptr || subMeshIndex < 0 || static_cast<uint32_t>(subMeshIndex) >= mesh->GetSubMeshCount())
            return 0;
        return subMeshIndex;
    }
} // namespace

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& matrix, Mesh* mesh,
                                                           PPtr<Material> material, int layer, bool castShadows,
                                                           bool receiveShadows, int subMeshIndex)
{
    void* memory = AllocateFromPool(sizeof(MeshIntermediateRenderer));
    if (memory == nullptr)
        return nullptr;
    return new (memory)
        MeshIntermediateRenderer(matrix, mesh, material, layer, castShadows, receiveShadows, subMeshIndex);
}

MeshIntermediateRenderer::MeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                   int layer, bool castShadows, bool receiveShadows, int subMeshIndex)
    : IntermediateRenderer(matrix, material, layer, castShadows, receiveShadows, ClampedSubMesh(mesh, subMeshIndex)),
      m_Mesh(mesh), m_MeshNode(this)
{
    if (m_Mesh != nullptr)
        m_Mesh->AddIntermediateUser(m_MeshNode);
    InitializeBounds();
}

void MeshIntermediateRenderer::ForgetMesh()
{
    m_Mesh = nullptr;
    m_MeshNode.RemoveFromList();
}

void MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh != nullptr)
        DrawMeshSubset(channels, *m_Mesh, static_cast<uint32_t>(m_SubMeshIndex));
}

void MeshIntermediateRenderer::GetLocalAABB(AABB& bounds)
{
    bounds = m_Mesh != nullptr ? m_Mesh->GetBounds() : AABB();
}
