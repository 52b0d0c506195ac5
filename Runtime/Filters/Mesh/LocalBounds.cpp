#include "Runtime/Filters/Mesh/LocalBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"

bool GetLocalBoundsOfGameObject(Fenra::GameObject& gameObject, AABB& bounds)
{
    MeshFilter* filter = gameObject.GetComponent<MeshFilter>();
    const Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return false;
    bounds = mesh->GetBounds();
    return true;
}
