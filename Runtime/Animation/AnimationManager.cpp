#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Input/TimeManager.h"

FENRA_IMPLEMENT_CLASS(AnimationManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AnimationManager)

AnimationManager* GetAnimationManagerPtr()
{
    Object* manager = GetGameManager(ManagerSlot::kAnimationManager);
    return Object::IsKindOf(manager, AnimationManager::kClassID) ? static_cast<AnimationManager*>(manager) : nullptr;
}

bool AnimationManager::Holds(List<Animation>& list, const ListNode<Animation>& node)
{
    for (ListNode<Animation>& entry : list)
        if (&entry == &node)
            return true;
    return false;
}

bool AnimationManager::IsInFrameList(const ListNode<Animation>& node) const
{
    return Holds(const_cast<List<Animation>&>(m_Animations), node);
}

bool AnimationManager::IsInFixedList(const ListNode<Animation>& node) const
{
    return Holds(const_cast<List<Animation>&>(m_FixedAnimations), node);
}

void AnimationManager::Update()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    List<Animation>& list = time->IsUsingFixedTimeStep() ? m_FixedAnimations : m_Animations;
    const double now = time->GetCurTime();

    // Each component goes back to the end of its list just before its update, so one that leaves, moves or is
    // destroyed during an update takes only itself out of the walk.
    List<Animation> pending;
    while (!list.empty())
        pending.push_back(list.front());
    while (!pending.empty())
    {
        ListNode<Animation>& node = pending.front();
        list.push_back(node);
        node.GetData()->UpdateAnimation(now);
    }
}
