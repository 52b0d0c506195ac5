#include "Runtime/Animation/AnimationEventDispatch.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
    constexpr int32_t kScriptComponentClassID = 114;
} // namespace

AnimationEventServices& GetAnimationEventServices()
{
    static AnimationEventServices services;
    return services;
}

void FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation& component)
{
    const AnimationEventServices& services = GetAnimationEventServices();
    Fenra::GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive() || services.sendToScript == nullptr)
        return;
    const int32_t gameObjectID = gameObject->GetInstanceID();
    event.stateSender = &state;
    // A handler may add or remove components, or destroy the game object: the game object is looked up again
    // after every call and the count read again for every step.
    for (int i = 0;; ++i)
    {
        gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(gameObjectID));
        if (gameObject == nullptr || i >= gameObject->GetComponentCount())
            break;
        Fenra::Component* script = gameObject->GetComponentAtIndex(i);
        if (script != nullptr && Object::IsKindOf(script, kScriptComponentClassID))
            services.sendToScript(event, *script);
    }
    event.stateSender = nullptr;
}
