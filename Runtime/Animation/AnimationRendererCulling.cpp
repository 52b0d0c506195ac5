// Culling by renderers: an animation component claims the renderers of its hierarchy, animates while any of them
// was seen by the last culling, and hears from them when that changes. A renderer belongs to at most one
// component; a second component that meets a claimed renderer gives culling up.

#include "Runtime/Animation/AnimationCulling.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
    /// Depth first from the transform; false on meeting a renderer another component claimed.
    bool ClaimBelow(Transform& transform, Animation& animation)
    {
        Fenra::GameObject* gameObject = transform.GetGameObject();
        if (gameObject != nullptr)
        {
            auto* renderer = static_cast<Renderer*>(gameObject->FindComponentByClassID(Renderer::kClassID));
            if (renderer != nullptr)
            {
                if (renderer->GetCullingAnimation() != nullptr && renderer->GetCullingAnimation() != &animation)
                    return false;
                renderer->SetCullingAnimation(&animation);
                animation.GetCullingRenderers().push_back(renderer->GetInstanceID());
            }
        }
        for (CachedPPtr<Transform>& child : transform.GetChildrenInternal())
            if (Transform* found = child.Get(); found != nullptr && !ClaimBelow(*found, animation))
                return false;
        return true;
    }
} // namespace

bool ClaimCullingRenderers(Animation& animation)
{
    Renderer::SetCullingAnimationListener([](Animation& claimer) { claimer.UpdateVisibleFromRenderers(); });
    Fenra::GameObject* gameObject = animation.GetGameObject();
    Transform* root = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    return root == nullptr || ClaimBelow(*root, animation);
}

void ReleaseCullingRenderers(Animation& animation)
{
    for (const int32_t id : animation.GetCullingRenderers())
    {
        Object* object = InstanceIDToObject(id);
        if (Object::IsKindOf(object, Renderer::kClassID) &&
            static_cast<Renderer*>(object)->GetCullingAnimation() == &animation)
            static_cast<Renderer*>(object)->SetCullingAnimation(nullptr);
    }
    animation.GetCullingRenderers().clear();
}

bool AnyCullingRendererVisible(Animation& animation)
{
    for (const int32_t id : animation.GetCullingRenderers())
    {
        Object* object = InstanceIDToObject(id);
        if (Object::IsKindOf(object, Renderer::kClassID) && static_cast<Renderer*>(object)->IsVisible())
            return true;
    }
    return false;
}
