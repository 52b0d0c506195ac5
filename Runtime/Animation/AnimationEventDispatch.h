#pragma once
// What the animation system needs of the script host: delivery of animation events to scripts, and the release
// of a state's managed handle. The animation system finds the script components of the animated game
// object; calling a method by name on one belongs to the script host, which installs the sender at start-up.

#include <cstdint>

struct AnimationEvent;
class AnimationState;
class Animation;
namespace Fenra
{
    class Component;
}

struct AnimationEventServices
{
    /// Calls the event's method on one script component, when its script has a method of that name; null until
    /// the script host installs it (nothing is delivered then).
    void (*sendToScript)(AnimationEvent& event, Fenra::Component& script) = nullptr;
    /// A state with a managed handle is being deleted: the handle forgets its record and is let go.
    void (*releaseStateHandle)(uint32_t handle) = nullptr;
};

AnimationEventServices& GetAnimationEventServices();

/// Calls the event's method on every script of the component's game object, in component order; nothing when the
/// game object is inactive. The event refers to the state while the methods run.
void FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation& component);
