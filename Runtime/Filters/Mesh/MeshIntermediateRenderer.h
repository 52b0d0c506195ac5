#pragma once
// MeshIntermediateRenderer: the one-frame renderer of a mesh, as Graphics.DrawMesh and the terrain make them. It
// draws one sub-mesh of the mesh; an index outside the mesh's sub-meshes draws sub-mesh 0. It joins the mesh's list
// of one-frame users, so a mesh destroyed before the cameras render leaves it drawing nothing. Main thread only.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;

class MeshIntermediateRenderer final : public IntermediateRenderer
{
public:
    /// A renderer from the pool with its bounds computed: the mesh's bounds through the matrix (zero without a
    /// mesh). Null only when the pool cannot give memory. Queue it with AddIntermediateRenderer.
    static MeshIntermediateRenderer* Create(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer,
                                            bool castShadows, bool receiveShadows, int subMeshIndex);

    /// Draws the chosen sub-mesh; nothing without a mesh.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    /// The mesh's bounds; a zero box without a mesh.
    void GetLocalAABB(AABB& bounds) override;

    Mesh* GetMesh() const { return m_Mesh; }
    /// The mesh is being destroyed.
    void ForgetMesh();

private:
    MeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer, bool castShadows,
                             bool receiveShadows, int subMeshIndex);
    ~MeshIntermediateRenderer() override = default;

    Mesh* m_Mesh;
    ListNode<MeshIntermediateRenderer> m_MeshNode;
};
