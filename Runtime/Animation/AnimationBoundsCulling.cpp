// Culling by bounds: an animation component of culling type 2 or 3 stands in the culling scene's list as a box
// (its clips' bounds or bounds of its own, in its transform's space) on its game object's layer. The scene makes
// it visible in a frame in which a camera sees the box and invisible in the first frame in which none does; the
// component then animates, or waits, as for any other culling.
//
// The scene keeps a pointer to its entry, so each listed component has one entry here, made when it joins and
// freed when it leaves (the component leaves when its culling changes and when it is destroyed).

#include "Runtime/Animation/AnimationCulling.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"

#include <memory>
#include <unordered_map>

namespace
{
    class AnimationCullingEntry final : public BoundsCulledAnimation
    {
    public:
        explicit AnimationCullingEntry(Animation& animation) : m_Animation(animation) {}

        AABB GetCullingBounds() override
        {
            const AABB local = m_Animation.GetLocalBounds();
            Fenra::GameObject* gameObject = m_Animation.GetGameObject();
            const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
            if (transform == nullptr)
                return local;
            AABB world;
            TransformAABBByMatrix(local, transform->GetLocalToWorldMatrix(), world);
            return world;
        }

        int GetCullingLayer() const override
        {
            const Fenra::GameObject* gameObject = m_Animation.GetGameObject();
            return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
        }

        // Coming into view updates the component at once, and an event handler of that update may destroy it
        // and with it this entry: nothing here is touched after the call.
        void SetVisibleByCulling(bool visible) override { m_Animation.SetVisible(visible); }

    private:
        Animation& m_Animation;
    };

    using CullingEntries = std::unordered_map<const Animation*, std::unique_ptr<AnimationCullingEntry>>;
    CullingEntries& Entries()
    {
        static CullingEntries s_Entries;
        return s_Entries;
    }
} // namespace

void AddToBoundsCulling(Animation& animation)
{
    std::unique_ptr<AnimationCullingEntry>& entry = Entries()[&animation];
    if (entry == nullptr)
        entry = std::make_unique<AnimationCullingEntry>(animation);
    if (Fenra::Scene* scene = GetScenePtr())
        scene->AddBoundsCulledAnimation(*entry);
}

void RemoveFromBoundsCulling(Animation& animation)
{
    const auto found = Entries().find(&animation);
    if (found == Entries().end())
        return;
    // Taken out of the map first: the scene's list may be walked by a culling that called us.
    std::unique_ptr<AnimationCullingEntry> entry = std::move(found->second);
    Entries().erase(found);
    if (Fenra::Scene* scene = GetScenePtr())
        scene->RemoveBoundsCulledAnimation(*entry);
}
