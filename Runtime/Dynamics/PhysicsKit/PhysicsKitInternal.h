#pragma once
// The Bullet objects behind the kit's scenes and actors, for the kit's own code and the components of this
// folder that need more of Bullet than the kit offers yet (joints, for instance). Nothing outside
// Runtime/Dynamics/ includes this header.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"

#include <btBulletDynamicsCommon.h>

namespace PhysicsKit
{
    btDiscreteDynamicsWorld& GetBulletWorld(Scene& scene);
    btCollisionObject& GetBulletObject(Actor& actor);
} // namespace PhysicsKit
