/*
 * Finds the box of a game object in local or world space by trying sources in a fixed order. An
 * active, visible renderer answers with its own box; failing that, the mesh filter's shared mesh
 * supplies one; failing both, the caller gets a default box and false. Both public functions use
 * the same two helpers, so they agree on which source comes first.
 */
#include "Runtime/Filters/Mesh/LocalBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
    Renderer* ShownRenderer(Fenra::GameObject& gameObject)
    {
        Renderer* renderer = gameObject.GetComponent<Renderer>();
        return renderer != nullptr && renderer->IsActive() && renderer->GetVisibleFlag() ? renderer : nullptr;
    }

    const Mesh* FilterMesh(Fenra::GameObject& gameObject)
    {
        MeshFilter* filter = gameObject.GetComponent<MeshFilter>();
        return filter != nullptr ? filter->GetSharedMesh() : nullptr;
    }
} // namespace

bool GetLocalBoundsOfGameObject(Fenra::GameObject& gameObject, AABB& bounds)
{
    if (Renderer* renderer = ShownRenderer(gameObject))
    {
        renderer->GetLocalAABB(bounds);
        return true;
    }
    if (const Mesh* mesh = FilterMesh(gameObject))
    {
        bounds = mesh->GetBounds();
        return true;
    }
    bounds = AABB();
    return false;
}

bool GetWorldBoundsOfGameObject(Fenra::GameObject& gameObject, AABB& bounds)
{
    if (Renderer* renderer = ShownRenderer(gameObject))
    {
        renderer->GetWorldAABB(bounds);
        return true;
    }
    // This fallback also needs a Transform, so it can fail for an object whose local bounds are
    // found.
    const Mesh* mesh = FilterMesh(gameObject);
    const Transform* transform = gameObject.GetComponent<Transform>();
    if (mesh != nullptr && transform != nullptr)
    {
        TransformAABBByMatrix(mesh->GetBounds(), transform->GetLocalToWorldMatrix(), bounds);
        return true;
    }
    bounds = AABB();
    return false;
}
