#pragma once

// The local bounds of a game object: what a collider added at run time fits itself to.

#include "Runtime/Geometry/AABB.h"

namespace Fenra
{
    class GameObject;
}

/// The local bounds of the object's mesh filter's mesh; false when the object has none. (Renderers, once they
/// exist, come first: an enabled renderer's local bounds win over the mesh's.)
bool GetLocalBoundsOfGameObject(Fenra::GameObject& gameObject, AABB& bounds);
