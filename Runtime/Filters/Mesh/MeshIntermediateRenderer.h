#pragma once
// The one-frame renderer that draws one sub-mesh of a mesh with one material. Made from a pool that keeps every
// renderer it ever handed out, so a steady stream of draws (a terrain's patches each frame) reaches the general
// heap only while the stream grows.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/IntermediateRenderer.h"

class Material;
class Mesh;

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    /// A renderer from the pool: layer outside 0..31 becomes 0, a sub-mesh out of the mesh's range 0. Queue it
    /// with AddIntermediateRenderer; it goes back to the pool when the frame's queues are emptied.
    static MeshIntermediateRenderer* Create(const Matrix4x4f& matrix, Mesh* mesh, Material* material, int layer,
                                            bool castShadows, bool receiveShadows, int subMesh);
    /// Renderers the pool holds, in use or free.
    static int GetPoolSize();

    Mesh* GetMesh() const { return m_Mesh.Get(); }
    int GetSubMesh() const { return m_SubMesh; }

    // IntermediateRenderer
    void Release() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    int GetSubsetIndex(int) const override { return m_SubMesh; }

private:
    PPtr<Mesh> m_Mesh;
    PPtr<Material> m_Material;
    int m_SubMesh = 0;
};
