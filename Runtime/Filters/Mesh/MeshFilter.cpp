/*
 * Passes one mesh to the components that draw it, through function pointers kept in a single
 * process-wide table. SetSharedMesh pushes unconditionally; loading and the component-added
 * message go through AssignMeshToRenderers, which skips a component that already reports the mesh.
 * Peers must be installed before a push, since one without a setter is passed over silently.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(MeshFilter, &MeshFilter::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
    // Built on the first call, so a class can install its peer before anything else here has run.
    MeshFilterPeers& Peers()
    {
        static MeshFilterPeers s_Peers;
        return s_Peers;
    }

    // A null setMesh marks a peer nobody installed. Callers may therefore call setMesh unchecked
    // on a non-null result, but getMesh can still be null.
    Fenra::Component* FindPeer(Fenra::GameObject* gameObject, const MeshFilterPeer& peer)
    {
        if (gameObject == nullptr || peer.setMesh == nullptr)
            return nullptr;
        return gameObject->FindComponentByClassID(peer.classID);
    }

    void OnDidAddComponent(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<MeshFilter*>(receiver)->AssignMeshToRenderers();
    }
} // namespace

void SetMeshFilterPeers(const MeshFilterPeers& peers)
{
    Peers() = peers;
}

void SetMeshFilterPeer(const MeshFilterPeer& peer)
{
    // A peer of class 23 lands in the renderer slot by default; one whose class matches neither
    // slot is dropped.
    for (MeshFilterPeer* slot : {&Peers().renderer, &Peers().emitter})
        if (slot->classID == peer.classID)
            *slot = peer;
}

void MeshFilter::RegisterMessages()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    MessageHandler::RegisterMessageHandler(kClassID, kDidAddComponent, &OnDidAddComponent, Fenra::Component::kClassID);
}

void MeshFilter::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    AssignMeshToRenderers();
}

void MeshFilter::SetSharedMesh(Mesh* mesh)
{
    // Stored before the hand-over, so without a game object the mesh is still kept and FindPeer
    // just returns null.
    m_Mesh = mesh;
    Fenra::GameObject* gameObject = GetGameObject();
    for (const MeshFilterPeer* peer : {&Peers().renderer, &Peers().emitter})
        if (Fenra::Component* component = FindPeer(gameObject, *peer))
            peer->setMesh(*component, mesh);
}

void MeshFilter::AssignMeshToRenderers()
{
    Fenra::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    Mesh* mesh = m_Mesh.Get();
    for (const MeshFilterPeer* peer : {&Peers().renderer, &Peers().emitter})
    {
        Fenra::Component* component = FindPeer(gameObject, *peer);
        if (component == nullptr)
            continue;
        // Without a getter the current mesh is unknown, so it counts as different and is set
        // again.
        if (peer->getMesh == nullptr || peer->getMesh(*component) != mesh)
            peer->setMesh(*component, mesh);
    }
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = InstantiateMeshForOwner(m_Mesh.Get(), *this);
    // On the first call the copy differs from m_Mesh, so it is stored and pushed to the peers.
    // Later calls get the stored copy back and push nothing.
    if (instance != m_Mesh.Get())
        SetSharedMesh(instance);
    return instance;
}
