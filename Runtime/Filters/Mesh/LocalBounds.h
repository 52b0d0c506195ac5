#pragma once

// The bounds of a game object: what a collider added at run time fits itself to, and what scripts read as a
// renderer's bounds.

#include "Runtime/Geometry/AABB.h"

namespace Fenra
{
    class GameObject;
}

/// The local bounds of the object's renderer when the renderer is on an active object and visible, else of its
/// mesh filter's mesh; a zero box and false when it has neither.
bool GetLocalBoundsOfGameObject(Fenra::GameObject& gameObject, AABB& bounds);
/// The same in world space: the renderer's world bounds, or the mesh's bounds through the object's world matrix.
bool GetWorldBoundsOfGameObject(Fenra::GameObject& gameObject, AABB& bounds);
