#pragma once
// The Bullet side of the kit's height fields, for the kit's own code only (it includes Bullet).

#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"

#include <btBulletCollisionCommon.h>

#include <memory>

namespace PhysicsKit
{
    /// The rule ShapeDesc::IsValid applies to a height-field description.
    bool IsValidHeightFieldShape(const ShapeDesc& desc);
    /// The Bullet shape of a valid height-field description. Bullet centres a height field on its bounds, so the
    /// grid sits in a compound of one child moved back by half the grid: the shape's origin is the first sample at
    /// height 0. The shape holds the samples it reads.
    std::unique_ptr<btCollisionShape> MakeHeightFieldShape(const ShapeDesc& desc);
} // namespace PhysicsKit
