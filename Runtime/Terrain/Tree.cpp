/*
 * Registers one message handler for the class and, on each message, passes the wind over the mesh
 * renderer's world bounds to its property block. The free function only casts the receiver, so the
 * work is done in the member function.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Terrain/WindZone.h"

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Tree, &Tree::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Tree)

namespace
{
    void OnWillRenderObjectMessage(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<Tree*>(receiver)->OnWillRenderObject();
    }
} // namespace

void Tree::RegisterMessages()
{
    MessageHandler::RegisterMessageHandler(kClassID, kOnWillRenderObject, &OnWillRenderObjectMessage, 0);
}

void Tree::OnWillRenderObject()
{
    Fenra::GameObject* gameObject = GetGameObject();
    MeshRenderer* renderer = gameObject != nullptr ? gameObject->GetComponent<MeshRenderer>() : nullptr;
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const Vector4f wind = ComputeTotalWindForce(GetWindZoneList(), bounds);
    const FastPropertyName kWind("_Wind");
    MaterialPropertyBlock& block = renderer->GetPropertyBlock();
    // Cleared first, so repeated draws replace the wind entry; anything else stored in the block
    // is lost.
    block.Clear();
    block.AddVector(kWind, wind);
}
