#pragma once
// One-off sampling of a clip onto a game object's hierarchy, outside any animation component: every curve binds
// on its own, and what does not bind is skipped.

#include <cstdint>

class AnimationClip;
namespace Fenra
{
    class GameObject;
}

/// Writes the clip's values at the time, wrapped into the clip's range by the wrap mode, onto the game object
/// and the transforms below it.
void SampleAnimation(Fenra::GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode);
