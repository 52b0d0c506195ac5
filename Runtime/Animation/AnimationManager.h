#pragma once
// AnimationManager: drives the animation components that should advance, one list once per frame and another in
// every fixed step (components that animate physics). A component is in a list only while it is enabled, active,
// has states and is visible or always animates.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

class AnimationManager : public GlobalGameManager
{
    FENRA_OBJECT(AnimationManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    /// The fixed-step list while the time manager runs a fixed step, else the frame list: each component is
    /// updated once with the current time. Components that join or leave during the walk do not disturb it.
    void Update();

    void AddAnimation(ListNode<Animation>& node) { m_Animations.push_back(node); }
    void AddFixedAnimation(ListNode<Animation>& node) { m_FixedAnimations.push_back(node); }
    bool IsInFrameList(const ListNode<Animation>& node) const;
    bool IsInFixedList(const ListNode<Animation>& node) const;

private:
    static bool Holds(List<Animation>& list, const ListNode<Animation>& node);

    List<Animation> m_Animations;
    List<Animation> m_FixedAnimations;
};

AnimationManager* GetAnimationManagerPtr();
