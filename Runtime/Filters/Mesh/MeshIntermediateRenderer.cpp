/*
 * Recycles one-frame renderers through a static pool. Create takes a free one or grows the pool,
 * then overwrites the state left by its last use; Release drops the references and puts it back on
 * the free list. Each Create must be matched by at most one Release, or the same object would be
 * handed out twice.
 */
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Shaders/Material.h"

#include <memory>
#include <vector>

namespace
{
    struct Pool
    {
        // Owns the renderers; free only borrows pointers into it. Each object has its own
        // allocation, so those pointers stay valid when this vector grows.
        std::vector<std::unique_ptr<MeshIntermediateRenderer>> all;
        std::vector<MeshIntermediateRenderer*> free;
    };
    Pool& GetPool()
    {
        static Pool pool;
        return pool;
    }
} // namespace

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& matrix, Mesh* mesh, Material* material,
                                                           int layer, bool castShadows, bool receiveShadows,
                                                           int subMesh)
{
    Pool& pool = GetPool();
    MeshIntermediateRenderer* renderer = nullptr;
    if (!pool.free.empty())
    {
        renderer = pool.free.back();
        pool.free.pop_back();
    }
    else
    {
        pool.all.push_back(std::make_unique<MeshIntermediateRenderer>());
        renderer = pool.all.back().get();
    }
    const int subMeshCount = mesh != nullptr ? static_cast<int>(mesh->GetSubMeshCount()) : 0;
    renderer->m_Mesh = PPtr<Mesh>(mesh);
    renderer->m_Material = PPtr<Material>(material);
    // With one sub-mesh, 0 stays 0 while 1 and -2 both become 0. A null mesh counts no sub-meshes,
    // so it gives 0 too.
    renderer->m_SubMesh = subMesh >= 0 && subMesh < subMeshCount ? subMesh : 0;
    renderer->SetCastShadows(castShadows);
    renderer->SetReceiveShadows(receiveShadows);
    // A recycled renderer may still carry the index set during its previous use.
    renderer->m_LightmapIndex = kNoLightmapIndex;
    renderer->Setup(matrix, mesh != nullptr ? mesh->GetBounds() : AABB(), layer);
    return renderer;
}

int MeshIntermediateRenderer::GetPoolSize()
{
    return static_cast<int>(GetPool().all.size());
}

void MeshIntermediateRenderer::Release()
{
    m_Mesh = PPtr<Mesh>();
    m_Material = PPtr<Material>();
    // Cleared so that a free renderer does not keep pointing at a slot from its finished frame.
    m_SceneNode.m_Slot = nullptr;
    GetPool().free.push_back(this);
}

void MeshIntermediateRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (Mesh* mesh = m_Mesh.Get())
        DrawMeshSubset(channels, *mesh, static_cast<uint32_t>(subsetIndex));
}
