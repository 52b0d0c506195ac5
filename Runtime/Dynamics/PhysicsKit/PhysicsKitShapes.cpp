// The kit's shapes: the Bullet shape behind each, its pose, group, flags and size in its actor.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitHeightFieldShape.h"

#include "Runtime/Math/FloatMath.h"

namespace PhysicsKit
{
    namespace
    {
        // Dimensions mean something different for each type, and the result can be null, as for a
        // wheel or for a height field without its description. The caller must attach the kit
        // shape to the result.
        std::unique_ptr<btCollisionShape> MakeBulletShape(ShapeType type, const Vector3f& dimensions,
                                                          const CollisionMesh* mesh, const ShapeDesc* desc = nullptr)
        {
            switch (type)
            {
                case ShapeType::Box:
                    // Bullet takes half extents, so dimensions of (1, 2, 3) make a box of 2 by 4
                    // by 6.
                    return std::make_unique<btBoxShape>(ToBullet(dimensions));
                case ShapeType::Sphere:
                    return std::make_unique<btSphereShape>(dimensions.x);
                case ShapeType::Capsule:
                    // The height Bullet takes is the distance between the centres of the two caps:
                    // radius 0.5 and y = 1 stand 2 high in all.
                    return std::make_unique<btCapsuleShape>(dimensions.x, dimensions.y);
                case ShapeType::TriangleMesh:
                case ShapeType::Convex:
                    // The mesh is used without a test, so it must be set for these two types.
                    return mesh->MakeShape();
                case ShapeType::HeightField:
                    return desc != nullptr ? MakeHeightFieldShape(*desc) : nullptr;
                case ShapeType::Wheel:
                    break;
            }
            return nullptr;
        }

        bool IsMeshKind(ShapeType type)
        {
            return type == ShapeType::TriangleMesh || type == ShapeType::Convex;
        }
    } // namespace

    // The Bullet shape is made from m_Mesh, so m_Mesh has to stay declared ahead of m_Shape. For
    // types without a mesh, a mesh in the description is dropped and not counted as used.
    BulletShape::BulletShape(BulletActor& actor, const ShapeDesc& desc)
        : m_Actor(actor), m_Type(desc.type), m_Dimensions(desc.dimensions), m_LocalPose(desc.localPose),
          m_Group(desc.group), m_Material(desc.material), m_Flags(desc.flags), m_TypeFlags(desc.typeFlags),
          m_Mesh(IsMeshKind(desc.type) ? desc.mesh : nullptr), m_CcdSkeletonRadius(desc.ccdSkeletonRadius),
          m_UserData(desc.userData), m_Shape(MakeBulletShape(desc.type, desc.dimensions, m_Mesh, &desc))
    {
        // The contact hook gets back to this object through the pointer, so it must be set before
        // the shape can meet another.
        m_Shape->setUserPointer(this);
        if (m_Mesh != nullptr)
            ++m_Mesh->users;
    }

    BulletShape::~BulletShape()
    {
        // The Bullet shape references the mesh's tree: it goes first.
        m_Shape.reset();
        if (m_Mesh != nullptr)
        {
            // Counted down before the call, so that the SDK sees the number of shapes still using
            // the mesh.
            --m_Mesh->users;
            m_Actor.GetBulletScene().MeshUnused(*m_Mesh);
        }
    }

    // A trigger on a body has an object of its own; any other shape shares its actor's. Callers
    // that refresh pairs need the one the shape is really in.
    btCollisionObject& BulletShape::GetCollisionObject() const
    {
        return m_TriggerObject != nullptr ? *m_TriggerObject : m_Actor.GetObject();
    }

    btTransform BulletShape::GetWorldTransform() const
    {
        return m_Actor.GetActorTransform() * ToBullet(m_LocalPose);
    }

    Actor& BulletShape::GetActor() const
    {
        return m_Actor;
    }

    void BulletShape::SetLocalPose(const Pose& pose)
    {
        if (!pose.IsFinite())
        {
            m_Actor.Error("Shape::SetLocalPose: the pose must be finite", __LINE__);
            return;
        }
        m_LocalPose = pose;
        // The stored pose alone moves nothing in the world; the actor has to place the Bullet
        // shape by it.
        m_Actor.PlaceShape(*this);
    }

    Pose BulletShape::GetGlobalPose() const
    {
        return FromBullet(m_Actor.GetActorTransform() * ToBullet(m_LocalPose));
    }

    void BulletShape::SetGlobalPose(const Pose& pose)
    {
        if (!pose.IsFinite())
        {
            m_Actor.Error("Shape::SetGlobalPose: the pose must be finite", __LINE__);
            return;
        }
        if (!m_Actor.IsDynamic())
        {
            // The static actor has only this shape: it moves as a whole.
            m_LocalPose = Pose();
            // The shape's own offset is reset first, so the actor's pose and the shape's pose are
            // the same afterwards.
            m_Actor.SetGlobalPose(pose);
            return;
        }
        // Takes the actor's transform out of the wanted pose. Without rotation, an actor at x = 10
        // and a wanted x = 12 give a local x of 2.
        SetLocalPose(FromBullet(m_Actor.GetActorTransform().inverse() * ToBullet(pose)));
    }

    void BulletShape::SetGroup(uint16_t group)
    {
        if (group >= kGroupCount)
        {
            m_Actor.Error("Shape::SetGroup: groups must be between 0 and 31", __LINE__);
            return;
        }
        m_Group = group;
        // The actor's pairs were found with the old group, so its shapes are attached again.
        m_Actor.RefreshShapes();
    }

    void BulletShape::SetFlag(uint32_t flag, bool on)
    {
        // Remembered before the change, since only a real switch to or from trigger needs the
        // shapes attached again. Setting a flag that is already set does not.
        const bool wasTrigger = IsTrigger();
        m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag);
        if (wasTrigger != IsTrigger())
            m_Actor.RefreshShapes();
        else if ((flag & ShapeFlag::kDynamicDynamicCCD) != 0)
            m_Actor.ApplyContinuousCollision();
    }

    void BulletShape::SetDimensions(const Vector3f& dimensions)
    {
        // Borrows the description's own validity rules by filling in just the type and the new
        // size.
        ShapeDesc check;
        check.type = m_Type;
        check.dimensions = dimensions;
        if (IsMeshKind(m_Type) || !check.IsValid())
        {
            m_Actor.Error("Shape::SetDimensions: the dimensions are invalid", __LINE__);
            return;
        }
        m_Dimensions = dimensions;
        // The compound or the trigger object still references the old Bullet shape: it lives until the
        // actor has re-attached the new one.
        const std::unique_ptr<btCollisionShape> previous = std::move(m_Shape);
        // No mesh is passed, as mesh types were refused above. The new Bullet shape starts without
        // a user pointer, so it is set again before the actor attaches it.
        m_Shape = MakeBulletShape(m_Type, dimensions, nullptr);
        m_Shape->setUserPointer(this);
        m_Actor.RefreshShapes();
    }

    void BulletShape::GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const
    {
        btVector3 low, high;
        // The box is aligned to the world's axes, so a turned shape gets a larger one than its own
        // size. It is worked out from the current pose and does not depend on the broadphase being
        // up to date.
        m_Shape->getAabb(m_Actor.GetActorTransform() * ToBullet(m_LocalPose), low, high);
        minimum = FromBullet(low);
        maximum = FromBullet(high);
    }
} // namespace PhysicsKit
