#pragma once
// MeshFilter: names the mesh of a game object. It draws nothing: it hands its mesh to the game object's mesh
// renderer and mesh particle emitter whenever the mesh is set, after loading and when a component is added, and
// answers which mesh the object has.
//
// The renderer and the emitter take the mesh through MeshFilterPeers, which their classes install; without them
// the filter only keeps its mesh.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/SerializeObject.h"

/// How the filter reaches the components it feeds: the current mesh of one and the setter.
struct MeshFilterPeer
{
    int32_t classID = 0;
    Mesh* (*getMesh)(Fenra::Component& peer) = nullptr;
    void (*setMesh)(Fenra::Component& peer, Mesh* mesh) = nullptr;
};

struct MeshFilterPeers
{
    /// The mesh renderer (class 23) and the mesh particle emitter (class 87).
    MeshFilterPeer renderer{23};
    MeshFilterPeer emitter{87};
};

void SetMeshFilterPeers(const MeshFilterPeers& peers);
/// Replaces only the peer of the same class, so the renderer's and the emitter's classes install theirs apart.
void SetMeshFilterPeer(const MeshFilterPeer& peer);

class MeshFilter : public Fenra::Component
{
    FENRA_OBJECT(MeshFilter, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}

    void AfterLoad(AfterLoadMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Mesh, "m_Mesh", 2050);
    }

    Mesh* GetSharedMesh() const { return m_Mesh.Get(); }
    /// Stores the mesh and hands it to the renderer and the emitter, even when they have it already.
    void SetSharedMesh(Mesh* mesh);
    /// The filter's own copy of its mesh, made on first request and kept as its mesh.
    Mesh* GetInstantiatedMesh();
    /// Hands the mesh to the renderer and the emitter that do not have it yet.
    void AssignMeshToRenderers();

    /// Registers the filter's "OnDidAddComponent" handler (once).
    static void RegisterMessages();

private:
    PPtr<Mesh> m_Mesh;
};
