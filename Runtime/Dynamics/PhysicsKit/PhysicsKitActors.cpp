// The kit's actors: static actors and bodies, their shapes, mass, velocities, forces and what each step
// does before and after Bullet moves them.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheelsBullet.h"

#include "Runtime/Math/FloatMath.h"

#include <algorithm>
#include <cmath>

namespace PhysicsKit
{
    namespace
    {
        // Works out the volume used to share out mass. Box sizes are half extents, so 0.5, 0.5,
        // 0.5 gives 8 x 0.125 = 1. Types that return 0 add no mass, and UpdateMassFromShapes fails
        // when the total stays 0.
        float ShapeVolume(ShapeType type, const Vector3f& d, const CollisionMesh* mesh)
        {
            constexpr float kPi = 3.14159265358979f;
            switch (type)
            {
                case ShapeType::Box:
                    return 8.0f * d.x * d.y * d.z;
                case ShapeType::Sphere:
                    return 4.0f / 3.0f * kPi * d.x * d.x * d.x;
                case ShapeType::Capsule:
                    // x is the radius and y the full length of the cylinder between the two
                    // half-sphere caps: radius 0.5 and y 1 give about 0.785 + 0.524 = 1.309.
                    return kPi * d.x * d.x * d.y + 4.0f / 3.0f * kPi * d.x * d.x * d.x;
                case ShapeType::Convex:
                    return mesh != nullptr ? mesh->GetVolume() : 0.0f;
                case ShapeType::TriangleMesh:
                case ShapeType::HeightField:
                case ShapeType::Wheel:
                    return 0.0f;
            }
            return 0.0f;
        }
    } // namespace

    // The object must not be null. m_Body is a second view of m_Object, and is null when the
    // object is not a rigid body; the other methods tell a static actor from a body by that null.
    BulletActor::BulletActor(BulletScene& scene, std::unique_ptr<btCollisionObject> object, void* userData)
        : m_Scene(scene), m_Object(std::move(object)), m_Body(btRigidBody::upcast(m_Object.get())), m_UserData(userData)
    {
        // The user index tells what the user pointer holds: the actor here, but the shape itself
        // for the trigger objects AttachShape makes. Code that reads the pointer back has to check
        // the index before casting.
        m_Object->setUserPointer(this);
        m_Object->setUserIndex(kActorObject);
        // The compound belongs to the actor and stays the object's shape for its whole life.
        // Shapes come and go as its children, so the object's own shape pointer is never changed
        // here.
        m_Object->setCollisionShape(&m_Compound);
        // With this flag Bullet calls the global contact-added callback for this object's new
        // contact points.
        m_Object->setCollisionFlags(m_Object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    }

    // Uses m_Scene throughout, so the scene must outlive its actors.
    BulletActor::~BulletActor()
    {
        // The shapes' Bullet objects leave the world before the compound that references them goes.
        for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
        {
            if (shape->GetTriggerObject() != nullptr)
                m_Scene.RemoveObject(*shape->GetTriggerObject(), false);
            m_Scene.ForgetShape(*shape);
        }
        m_Scene.RemoveObject(*m_Object, m_Body != nullptr);
    }

    Scene& BulletActor::GetScene() const
    {
        return m_Scene;
    }

    void BulletActor::Error(const char* message, int32_t line) const
    {
        m_Scene.Error(message, line);
    }

    // Returns null, after reporting an error, for an invalid description or a second shape on a
    // static actor. Wheels take their own path and are not added to m_Shapes here; other shapes
    // are owned by the actor through that list.
    Shape* BulletActor::CreateShape(const ShapeDesc& desc)
    {
        if (!desc.IsValid())
        {
            Error("Actor::CreateShape: the shape description is invalid", __LINE__);
            return nullptr;
        }
        if (m_Body == nullptr && !m_Shapes.empty())
        {
            Error("Actor::CreateShape: a static actor has one shape", __LINE__);
            return nullptr;
        }
        if (desc.type == ShapeType::Wheel)
            return CreateWheel(desc);
        m_Shapes.push_back(std::make_unique<BulletShape>(*this, desc));
        BulletShape& shape = *m_Shapes.back();
        AttachShape(shape);
        // The new shape may change both the sweep radius and the group bits, so these are settled
        // before the scene refreshes the object.
        ApplyContinuousCollision();
        m_Scene.RefreshObject(*m_Object);
        return &shape;
    }

    // Wheels are tried first; a shape this actor does not hold is then ignored without an error. A
    // shape that is found is destroyed by the erase, so the caller's reference is dead on return.
    void BulletActor::ReleaseShape(Shape& shape)
    {
        if (ReleaseWheel(shape))
            return;
        auto found = std::find_if(m_Shapes.begin(), m_Shapes.end(),
                                  [&shape](const std::unique_ptr<BulletShape>& s) { return s.get() == &shape; });
        if (found == m_Shapes.end())
            return;
        DetachShape(**found);
        // The scene drops what it knows of the shape while the shape still exists; after the erase
        // there would be nothing valid to pass.
        m_Scene.ForgetShape(**found);
        m_Shapes.erase(found);
        // Bullet fills the gap of a removed child with the last one, which breaks the match
        // between child order and shape order. With shapes A, B, C, removing A leaves the children
        // as C, B until this rebuild.
        RefreshShapes();
    }

    // A shape goes one of two ways: a trigger on a body gets a collision object of its own, while
    // the rest become children of the compound. DetachShape tells the two apart by whether a
    // trigger object exists.
    void BulletActor::AttachShape(BulletShape& shape)
    {
        if (m_Body != nullptr && shape.IsTrigger())
        {
            // A trigger on a body: a no-response object of its own, placed before each step.
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(&shape.GetBulletShape());
            object->setUserPointer(&shape);
            object->setUserIndex(kTriggerObject);
            object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                      btCollisionObject::CF_KINEMATIC_OBJECT);
            // Bullet skips a pair when both objects are inactive, so the trigger is kept active
            // and can still meet a sleeping body.
            object->setActivationState(DISABLE_DEACTIVATION);
            object->setWorldTransform(GetActorTransform() * ToBullet(shape.GetLocalPose()));
            // The reference is taken before ownership moves to the shape, as the local pointer is
            // empty after the move.
            btCollisionObject& added = *object;
            shape.SetTriggerObject(std::move(object));
            m_Scene.AddObject(added, false);
        }
        else
        {
            // Children are placed relative to the centre of mass, since that is where Bullet keeps
            // a body's origin. With a mass frame at (0, 1, 0) and no rotation, a shape at local
            // (0, 1, 0) becomes a child at the origin.
            m_Compound.addChildShape(ToBullet(m_MassFrame).inverse() * ToBullet(shape.GetLocalPose()),
                                     &shape.GetBulletShape());
            // A static trigger meets others by its own group; a body's trigger objects carry theirs.
            if (!shape.IsTrigger() || m_Body == nullptr)
                m_GroupBits |= 1u << shape.GetGroup();
            // The flag covers the whole object, which suits a static actor because CreateShape
            // lets it have only one shape.
            if (m_Body == nullptr && shape.IsTrigger())
                m_Object->setCollisionFlags(m_Object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
    }

    void BulletActor::DetachShape(BulletShape& shape)
    {
        if (shape.GetTriggerObject() != nullptr)
        {
            // The object leaves the world before the next line destroys it; the other order would
            // leave the world with a dangling pointer.
            m_Scene.RemoveObject(*shape.GetTriggerObject(), false);
            shape.SetTriggerObject(nullptr);
        }
        else
            m_Compound.removeChildShape(&shape.GetBulletShape());
    }

    // Detaches every shape and attaches it again, so each trigger on a body gets a new collision
    // object, and pointers to the old ones are no longer valid.
    void BulletActor::RefreshShapes()
    {
        // Rebuilt in shape order, so that compound child i is the i-th contact shape.
        for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
            DetachShape(*shape);
        while (m_Compound.getNumChildShapes() > 0)
            m_Compound.removeChildShapeByIndex(m_Compound.getNumChildShapes() - 1);
        // AttachShape only ever adds group bits and the no-response flag, so both are cleared
        // first; otherwise those of a released or changed shape would remain.
        m_GroupBits = 0;
        if (m_Body == nullptr)
            m_Object->setCollisionFlags(m_Object->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
        for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
            AttachShape(*shape);
        ApplyContinuousCollision();
        m_Scene.RefreshObject(*m_Object);
    }

    // Derives the sweep settings from the shapes alone, so it has to run again when shapes are
    // added, removed or changed. A radius of 0 means the body is not swept: skeletons of 0.5, 0
    // and 0.2 give 0.2, and triggers are left out.
    void BulletActor::ApplyContinuousCollision()
    {
        if (m_Body == nullptr)
            return;
        // Bullet sweeps one sphere about the body's centre of mass, and only when the body moves further in a
        // step than the threshold: the smallest skeleton is the one that could jump over something first.
        float radius = 0.0f;
        bool againstBodies = false;
        for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
        {
            const float skeleton = shape->GetCcdSkeletonRadius();
            // Written as a negated comparison so that a NaN radius is skipped along with zero and
            // negative ones.
            if (shape->IsTrigger() || !(skeleton > 0.0f))
                continue;
            radius = radius > 0.0f ? std::min(radius, skeleton) : skeleton;
            // One contributing shape with the flag is enough to make the whole body sweep against
            // other bodies.
            againstBodies = againstBodies || (shape->GetFlags() & ShapeFlag::kDynamicDynamicCCD) != 0;
        }
        m_CcdSkeletonRadius = radius;
        m_SweepsAgainstBodies = againstBodies;
    }

    // Runs after the solver has moved the body: it sweeps a sphere along the straight path of the
    // centre of mass and pulls the body back to the first hit.
    void BulletActor::StopAtFirstTouch()
    {
        // Bullet's own motion clamping only serves bodies of one convex shape; every body here is a compound.
        if (!(m_CcdSkeletonRadius > 0.0f) || !m_Scene.GetWorld().getDispatchInfo().m_useContinuous)
            return;
        const btVector3 from = m_PoseAtStepStart.getOrigin();
        const btVector3 to = m_Body->getWorldTransform().getOrigin();
        // Squared lengths avoid a square root. With a radius of 0.2, a move of 0.15 is skipped
        // (0.0225 against 0.04), while a move of 1 is swept.
        if ((to - from).length2() <= m_CcdSkeletonRadius * m_CcdSkeletonRadius)
            return;
        float fraction = 1.0f;
        if (!m_Scene.SweepSkeleton(*this, m_CcdSkeletonRadius, from, to, fraction))
            return;
        btTransform placed = m_Body->getWorldTransform();
        // Only the position is pulled back; the rotation and velocity the step produced stay. A
        // move of 1 along x with a fraction of 0.3 ends 0.3 from the start.
        placed.setOrigin(from.lerp(to, fraction));
        m_Body->setWorldTransform(placed);
        m_Body->setInterpolationWorldTransform(placed);
        m_Scene.MarkBoundsDirty(false);
    }

    // Moves an attached shape to its current local pose without rebuilding the compound, so the
    // child order is kept. A trigger object is placed in the world directly and has no child to
    // update.
    void BulletActor::PlaceShape(BulletShape& shape)
    {
        m_Scene.MarkBoundsDirty(m_Body == nullptr);
        if (btCollisionObject* trigger = shape.GetTriggerObject())
        {
            trigger->setWorldTransform(GetActorTransform() * ToBullet(shape.GetLocalPose()));
            return;
        }
        for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
        {
            if (m_Compound.getChildShape(i) == &shape.GetBulletShape())
            {
                // Left at its default, the last argument makes Bullet recompute the compound's
                // local bounds as well.
                m_Compound.updateChildTransform(i, ToBullet(m_MassFrame).inverse() * ToBullet(shape.GetLocalPose()));
                break;
            }
        }
    }

    // Puts the actor at the pose at once and leaves its velocities alone, unlike
    // SetKinematicTarget, which waits for the step. A pose that is not finite is refused and the
    // actor stays put.
    void BulletActor::SetGlobalPose(const Pose& pose)
    {
        if (!Accept(pose.IsFinite(), "Actor::SetGlobalPose: the pose must be finite", __LINE__))
            return;
        if (m_Body != nullptr)
        {
            // Bullet's transform for a body is that of its centre of mass, not of the actor, so
            // the mass frame is applied on the right. A static object takes the pose as it is.
            const btTransform world = ToBullet(pose) * ToBullet(m_MassFrame);
            m_Body->setWorldTransform(world);
            // Bullet keeps a separate transform for interpolation; left behind, it would still
            // describe the old place after the jump.
            m_Body->setInterpolationWorldTransform(world);
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
                if (btCollisionObject* trigger = shape->GetTriggerObject())
                    trigger->setWorldTransform(ToBullet(pose) * ToBullet(shape->GetLocalPose()));
        }
        else
        {
            m_Object->setWorldTransform(ToBullet(pose));
            m_Scene.MarkTreeMoved();
        }
        m_Scene.GetWorld().updateSingleAabb(m_Object.get());
    }

    // Only stores the target; BeforeStep turns it into motion and then clears it. Several calls
    // before one step leave the last one in force. On anything but a kinematic body the call does
    // nothing.
    void BulletActor::SetKinematicTarget(const Pose& pose)
    {
        if (m_Body == nullptr || (m_BodyFlags & BodyFlag::kKinematic) == 0)
            return;
        if (!Accept(pose.IsFinite(), "Actor::SetKinematicTarget: the pose must be finite", __LINE__))
            return;
        m_KinematicTarget = ToBullet(pose) * ToBullet(m_MassFrame);
        m_HasKinematicTarget = true;
    }

    void BulletActor::SetActorGroup(uint16_t group)
    {
        if (Accept(group < kActorGroupCount, "Actor::SetActorGroup: actor groups must be between 0 and 2", __LINE__))
            m_ActorGroup = group;
    }

    // The flag may hold several bits. The scene refreshes the object only when the mask includes
    // kDisableCollision.
    void BulletActor::SetActorFlag(uint32_t flag, bool on)
    {
        m_ActorFlags = on ? (m_ActorFlags | flag) : (m_ActorFlags & ~flag);
        if (flag & ActorFlag::kDisableCollision)
            m_Scene.RefreshObject(*m_Object);
    }

    // For a static actor only the pose is written, and the other fields keep what the caller had
    // in them.
    void BulletActor::SaveToDesc(BodyDesc& desc) const
    {
        desc.pose = GetGlobalPose();
        if (m_Body == nullptr)
            return;
        desc.mass = m_Mass;
        desc.massFrame = m_MassFrame;
        desc.inertia = m_Inertia;
        desc.linearDamping = m_LinearDamping;
        desc.angularDamping = m_AngularDamping;
        desc.bodyFlags = m_BodyFlags;
        desc.actorFlags = m_ActorFlags;
        desc.solverIterationCount = m_SolverIterations;
        desc.linearVelocity = GetLinearVelocity();
        desc.angularVelocity = GetAngularVelocity();
        desc.maxAngularVelocity = m_MaxAngularVelocity;
        desc.sleepLinearVelocity = m_Body->getLinearSleepingThreshold();
        desc.sleepAngularVelocity = m_Body->getAngularSleepingThreshold();
        desc.actorGroup = m_ActorGroup;
        desc.userData = m_UserData;
    }

    // The one place here that hands mass and inertia to Bullet. m_Mass and m_Inertia keep their
    // values while the body is kinematic, so calling this after the flag is cleared brings them
    // back.
    void BulletActor::ApplyMassProperties()
    {
        if (m_Body == nullptr)
            return;
        if ((m_BodyFlags & BodyFlag::kKinematic) != 0)
        {
            // Kinematic bodies push without being pushed: no inverse mass, but still no static object.
            m_Body->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
            m_Body->setCollisionFlags(m_Body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        }
        else
            m_Body->setMassProps(m_Mass, ToBullet(m_Inertia));
        // Setting the mass only changes the inertia in the body's own axes; this call recomputes
        // the world-space inverse from the current rotation.
        m_Body->updateInertiaTensor();
        ApplyFactors();
    }

    // Turns the lock bits into per-axis factors, 0 for locked and 1 for free: 2, 4, 8 lock
    // movement along x, y, z and 16, 32, 64 lock turning about them. Flags 4 and 64 give linear
    // (1, 0, 1) and angular (1, 1, 0).
    void BulletActor::ApplyFactors()
    {
        const uint32_t f = m_BodyFlags;
        m_Body->setLinearFactor(btVector3((f & 2) ? 0.0f : 1.0f, (f & 4) ? 0.0f : 1.0f, (f & 8) ? 0.0f : 1.0f));
        m_Body->setAngularFactor(btVector3((f & 16) ? 0.0f : 1.0f, (f & 32) ? 0.0f : 1.0f, (f & 64) ? 0.0f : 1.0f));
    }

    // Changes the mass only; the inertia is not scaled with it. UpdateMassFromShapes sets the two
    // together.
    void BulletActor::SetMass(float mass)
    {
        if (m_Body == nullptr ||
            !Accept(IsFinite(mass) && mass > 0.0f, "Actor::SetMass: the mass must be finite and above 0", __LINE__))
            return;
        m_Mass = mass;
        ApplyMassProperties();
    }

    // Moves the centre of mass within the actor while the actor and its shapes stay where they
    // are. With an unrotated actor at (5, 0, 0), a frame at (0, 1, 0) puts the body at (5, 1, 0)
    // and shifts the children back by the same amount.
    void BulletActor::SetMassFrame(const Pose& frame)
    {
        if (m_Body == nullptr || !Accept(frame.IsFinite(), "Actor::SetMassFrame: the frame must be finite", __LINE__))
            return;
        // Read before m_MassFrame changes, because the actor's pose follows from the body's
        // transform and the old frame.
        const btTransform actorPose = GetActorTransform();
        Pose normalized = frame;
        normalized.rotation = NormalizeSafe(frame.rotation);
        m_MassFrame = normalized;
        const btTransform world = actorPose * ToBullet(m_MassFrame);
        m_Body->setWorldTransform(world);
        m_Body->setInterpolationWorldTransform(world);
        for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
        {
            const BulletShape* shape = ShapeOfChild(i);
            // Passing false puts off the bounds, which are recomputed once after the loop instead
            // of once per child.
            m_Compound.updateChildTransform(i, ToBullet(m_MassFrame).inverse() * ToBullet(shape->GetLocalPose()),
                                            false);
        }
        m_Compound.recalculateLocalAabb();
        m_Scene.MarkBoundsDirty(false);
    }

    // A component of 0 is allowed: Bullet takes its inverse as 0, so torques do not turn the body
    // about that axis.
    void BulletActor::SetInertia(const Vector3f& inertia)
    {
        if (m_Body == nullptr ||
            !Accept(IsFinite(inertia) && inertia.x >= 0.0f && inertia.y >= 0.0f && inertia.z >= 0.0f,
                    "Actor::SetInertia: the inertia must be finite and not negative", __LINE__))
            return;
        m_Inertia = inertia;
        ApplyMassProperties();
    }

    // A positive totalMass wins and density is then ignored. Volumes 1 and 3 with density 2 give
    // mass 8, split 2 and 6; with totalMass 12 the split is 3 and 9. Returns false, with the mass
    // properties unchanged, when no shape gives volume or the mass is not positive.
    bool BulletActor::UpdateMassFromShapes(float density, float totalMass)
    {
        if (m_Body == nullptr || !IsFinite(density) || !IsFinite(totalMass))
            return false;
        // Each contact shape weighs by its volume; the principal axes of the whole give the mass frame.
        btCompoundShape placed(false, static_cast<int>(m_Shapes.size()));
        std::vector<btScalar> masses;
        float volume = 0.0f;
        for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
        {
            if (!shape->HasMass())
                continue;
            const float v = ShapeVolume(shape->GetType(), shape->GetDimensions(), shape->GetMesh());
            placed.addChildShape(ToBullet(shape->GetLocalPose()), &shape->GetBulletShape());
            masses.push_back(v);
            volume += v;
        }
        if (masses.empty() || volume <= 0.0f)
            return false;
        const float mass = totalMass > 0.0f ? totalMass : density * volume;
        if (!(mass > 0.0f))
            return false;
        for (btScalar& m : masses)
            m *= mass / volume;
        btTransform principal;
        btVector3 inertia;
        placed.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
        m_Mass = mass;
        m_Inertia = FromBullet(inertia);
        // The frame goes first because it turns the body's transform, and ApplyMassProperties
        // computes the world inertia from that rotation.
        SetMassFrame(FromBullet(principal));
        ApplyMassProperties();
        return true;
    }

    // The value is kept here and not handed to Bullet; AfterStep applies it.
    void BulletActor::SetLinearDamping(float damping)
    {
        if (m_Body != nullptr && Accept(IsFinite(damping) && damping >= 0.0f,
                                        "Actor::SetLinearDamping: damping must be finite and not negative", __LINE__))
            m_LinearDamping = damping;
    }

    void BulletActor::SetAngularDamping(float damping)
    {
        if (m_Body != nullptr && Accept(IsFinite(damping) && damping >= 0.0f,
                                        "Actor::SetAngularDamping: damping must be finite and not negative", __LINE__))
            m_AngularDamping = damping;
    }

    // Sets or clears the bits, then acts on gravity and kinematic only if they really changed, so
    // repeating a call does not stop a kinematic body or wake a dynamic one.
    void BulletActor::SetBodyFlag(uint32_t flag, bool on)
    {
        if (m_Body == nullptr)
            return;
        const uint32_t before = m_BodyFlags;
        m_BodyFlags = on ? (m_BodyFlags | flag) : (m_BodyFlags & ~flag);
        if ((before ^ m_BodyFlags) & BodyFlag::kDisableGravity)
        {
            if (m_BodyFlags & BodyFlag::kDisableGravity)
            {
                // The flag keeps Bullet from giving the body the world's gravity again, when it is
                // added to the world or the world's gravity changes; the next line removes what it
                // already has.
                m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                m_Body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
            }
            else
            {
                m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
                m_Body->setGravity(m_Scene.GetWorld().getGravity());
            }
        }
        if ((before ^ m_BodyFlags) & BodyFlag::kKinematic)
        {
            int flags = m_Body->getCollisionFlags();
            if (m_BodyFlags & BodyFlag::kKinematic)
            {
                m_Body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
                m_Body->setActivationState(DISABLE_DEACTIVATION);
                m_Body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                m_Body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            }
            else
            {
                m_Body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
                // The plain setter does not leave DISABLE_DEACTIVATION, so the state is forced;
                // otherwise the body could never sleep again.
                m_Body->forceActivationState(ACTIVE_TAG);
                m_HasKinematicTarget = false;
            }
        }
        // Run for any flag, since the lock bits reach Bullet through it too. It comes after the
        // gravity change because Bullet stores gravity as a force, and setting the mass recomputes
        // that force from the mass and the acceleration.
        ApplyMassProperties();
    }

    void BulletActor::SetLinearVelocity(const Vector3f& velocity)
    {
        if (m_Body != nullptr && Accept(IsFinite(velocity), "Actor::SetLinearVelocity: must be finite", __LINE__))
            m_Body->setLinearVelocity(ToBullet(velocity));
    }

    void BulletActor::SetAngularVelocity(const Vector3f& velocity)
    {
        if (m_Body != nullptr && Accept(IsFinite(velocity), "Actor::SetAngularVelocity: must be finite", __LINE__))
            m_Body->setAngularVelocity(ToBullet(velocity));
    }

    // Stored for LimitedSpin, which applies it before and after each step; a spin already above
    // the new limit is not cut here.
    void BulletActor::SetMaxAngularVelocity(float value)
    {
        if (m_Body != nullptr &&
            Accept(IsFinite(value) && value >= 0.0f, "Actor::SetMaxAngularVelocity: must be finite", __LINE__))
            m_MaxAngularVelocity = value;
    }

    void BulletActor::SetSolverIterationCount(int32_t count)
    {
        if (m_Body != nullptr &&
            Accept(count >= 1 && count <= 255, "Actor::SetSolverIterationCount: must be between 1 and 255", __LINE__))
            m_SolverIterations = count;
    }

    void BulletActor::SetSleepLinearVelocity(float value)
    {
        // Bullet sets both thresholds in one call, so the other is read and passed back unchanged.
        // Negative values become 0.
        if (m_Body != nullptr && Accept(IsFinite(value), "Actor::SetSleepLinearVelocity: must be finite", __LINE__))
            m_Body->setSleepingThresholds(std::max(0.0f, value), m_Body->getAngularSleepingThreshold());
    }

    void BulletActor::SetSleepAngularVelocity(float value)
    {
        if (m_Body != nullptr && Accept(IsFinite(value), "Actor::SetSleepAngularVelocity: must be finite", __LINE__))
            m_Body->setSleepingThresholds(m_Body->getLinearSleepingThreshold(), std::max(0.0f, value));
    }

    // Velocities are cleared first so that the body does not resume its old motion when it wakes.
    // Kinematic bodies are left out, as they are kept active.
    void BulletActor::PutToSleep()
    {
        if (m_Body != nullptr && (m_BodyFlags & BodyFlag::kKinematic) == 0)
        {
            m_Body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            m_Body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            m_Body->setActivationState(ISLAND_SLEEPING);
        }
    }

    // The argument has no effect. Waking also restarts Bullet's count of time spent at rest.
    void BulletActor::WakeUp(float)
    {
        if (m_Body != nullptr && (m_BodyFlags & BodyFlag::kKinematic) == 0)
            m_Body->activate(true);
    }

    // Force and Acceleration add to the force Bullet uses in the next step, while the other modes
    // change the velocity at once. The smooth modes act just like their plain forms. A refused
    // force or an unknown mode does not wake the body.
    void BulletActor::AddForce(const Vector3f& force, ForceMode mode, bool local)
    {
        if (m_Body == nullptr || (m_BodyFlags & BodyFlag::kKinematic) != 0 ||
            !Accept(IsFinite(force), "Actor::AddForce: the force must be finite", __LINE__))
            return;
        // Local means the actor's axes, not those of the mass frame, which may be rotated against
        // them.
        const btVector3 f = local ? GetActorTransform().getBasis() * ToBullet(force) : ToBullet(force);
        const btVector3 linear = m_Body->getLinearVelocity();
        const btVector3 angular = m_Body->getAngularVelocity();
        switch (mode)
        {
            case ForceMode::Force:
                m_Body->applyCentralForce(f);
                break;
            case ForceMode::Acceleration:
                // Multiplying by the mass cancels Bullet's division: an acceleration of 10 on a
                // mass of 2 is a force of 20.
                m_Body->applyCentralForce(f * m_Mass);
                break;
            case ForceMode::Impulse:
            case ForceMode::SmoothImpulse:
                m_Body->applyCentralImpulse(f);
                break;
            case ForceMode::VelocityChange:
            case ForceMode::SmoothVelocityChange:
                // Setting a velocity bypasses the axis locks that Bullet's force and impulse calls
                // apply, so the factor is multiplied in here.
                m_Body->setLinearVelocity(m_Body->getLinearVelocity() + f * m_Body->getLinearFactor());
                break;
            default:
                Error("Actor::AddForce: unknown force mode", __LINE__);
                return;
        }
        if (!VelocitiesStayFinite(linear, angular, "Actor::AddForce: the velocity it gives is not finite", __LINE__))
            return;
        m_Body->activate(true);
    }

    void BulletActor::AddTorque(const Vector3f& torque, ForceMode mode, bool local)
    {
        if (m_Body == nullptr || (m_BodyFlags & BodyFlag::kKinematic) != 0 ||
            !Accept(IsFinite(torque), "Actor::AddTorque: the torque must be finite", __LINE__))
            return;
        const btVector3 t = local ? GetActorTransform().getBasis() * ToBullet(torque) : ToBullet(torque);
        const btMatrix3x3 frame = m_Body->getWorldTransform().getBasis();
        const btMatrix3x3 worldInertia = frame.scaled(ToBullet(m_Inertia)) * frame.transpose();
        const btVector3 linear = m_Body->getLinearVelocity();
        const btVector3 angular = m_Body->getAngularVelocity();
        switch (mode)
        {
            case ForceMode::Force:
                m_Body->applyTorque(t);
                break;
            case ForceMode::Acceleration:
                m_Body->applyTorque(worldInertia * t);
                break;
            case ForceMode::Impulse:
            case ForceMode::SmoothImpulse:
                m_Body->applyTorqueImpulse(t);
                break;
            case ForceMode::VelocityChange:
            case ForceMode::SmoothVelocityChange:
                m_Body->setAngularVelocity(m_Body->getAngularVelocity() + t * m_Body->getAngularFactor());
                break;
            default:
                Error("Actor::AddTorque: unknown force mode", __LINE__);
                return;
        }
        if (!VelocitiesStayFinite(linear, angular, "Actor::AddTorque: the velocity it gives is not finite", __LINE__))
            return;
        m_Body->activate(true);
    }

    // Both force and position are in world space. The part that turns the body is arm x force: a
    // force of (0, 0, 10) at an arm of (1, 0, 0) gives a torque of (0, -10, 0).
    void BulletActor::AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode)
    {
        if (m_Body == nullptr || (m_BodyFlags & BodyFlag::kKinematic) != 0 ||
            !Accept(IsFinite(force) && IsFinite(position), "Actor::AddForceAtPosition: must be finite", __LINE__))
            return;
        const btVector3 f = ToBullet(force);
        // Bullet expects the arm as a world-space offset from the centre of mass, not as a point.
        const btVector3 arm = ToBullet(position) - m_Body->getCenterOfMassPosition();
        const btVector3 linear = m_Body->getLinearVelocity();
        const btVector3 angular = m_Body->getAngularVelocity();
        switch (mode)
        {
            case ForceMode::Force:
                m_Body->applyForce(f, arm);
                break;
            case ForceMode::Acceleration:
                m_Body->applyForce(f * m_Mass, arm);
                break;
            case ForceMode::Impulse:
            case ForceMode::SmoothImpulse:
                m_Body->applyImpulse(f, arm);
                break;
            case ForceMode::VelocityChange:
            case ForceMode::SmoothVelocityChange:
                // As an impulse of mass times the change, the centre's velocity changes by exactly
                // f on free axes, and the spin follows from the arm and the inertia.
                m_Body->applyImpulse(f * m_Mass, arm);
                break;
            default:
                Error("Actor::AddForceAtPosition: unknown force mode", __LINE__);
                return;
        }
        if (!VelocitiesStayFinite(linear, angular, "Actor::AddForceAtPosition: the velocity it gives is not finite",
                                  __LINE__))
            return;
        m_Body->activate(true);
    }

    // The caller must read both velocities before applying anything, as they are what is put back.
    // On false it returns without waking the body.
    bool BulletActor::VelocitiesStayFinite(const btVector3& linear, const btVector3& angular, const char* message,
                                           int32_t line)
    {
        // An impulse or a velocity change acts at once, and a large one at a long arm can overflow the body's
        // velocity: the body keeps the velocity it had.
        if (VelocitiesAreFinite())
            return true;
        m_Body->setLinearVelocity(linear);
        m_Body->setAngularVelocity(angular);
        Error(message, line);
        return false;
    }

    // Adds spin x arm to the centre's velocity. Moving at (1, 0, 0) with spin (0, 0, 2), a point 3
    // above the centre along y moves at (-5, 0, 0). A static actor gives zero.
    Vector3f BulletActor::GetPointVelocity(const Vector3f& worldPoint) const
    {
        if (m_Body == nullptr)
            return Vector3f(0.0f, 0.0f, 0.0f);
        return FromBullet(m_Body->getVelocityInLocalPoint(ToBullet(worldPoint) - m_Body->getCenterOfMassPosition()));
    }

    // Prepares the actor for one step: a kinematic body is moved to its target, a dynamic one has
    // its spin limited, and then the start pose and the triggers are set from the result.
    void BulletActor::BeforeStep(float dt)
    {
        if (m_Body == nullptr)
            return;
        if ((m_BodyFlags & BodyFlag::kKinematic) != 0)
        {
            // Moving to the target within the step gives the velocity that pushes other bodies.
            if (m_HasKinematicTarget && dt > 0.0f)
            {
                btVector3 linear, angular;
                // The velocity is the whole move divided by the step: 0.1 in a step of 0.02 gives
                // 5. It must be computed before the transform is overwritten with the target.
                btTransformUtil::calculateVelocity(m_Body->getWorldTransform(), m_KinematicTarget, dt, linear, angular);
                m_Body->setLinearVelocity(linear);
                m_Body->setAngularVelocity(angular);
                // A jump too long for a float velocity moves the body without pushing anything.
                if (!VelocitiesAreFinite())
                    StopMoving();
                m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
                m_Body->setWorldTransform(m_KinematicTarget);
                // A target serves one step; without a new one the next step takes the other branch
                // and the body stops pushing.
                m_HasKinematicTarget = false;
            }
            else
                StopMoving();
        }
        else
        {
            // A script's velocity or impulse may ask for any finite spin, and Bullet's solver starts from the
            // spin as it finds it: the limit holds when the step begins as well as when it ends.
            m_Body->setAngularVelocity(LimitedSpin(m_Body->getAngularVelocity()));
            // Follows the limit because its estimate uses the spin the solver will start from.
            KeepGyroscopicTermInRange(dt);
        }
        // Taken after a kinematic body has moved, so for it this is the target pose. AfterStep
        // falls back to this pose, and StopAtFirstTouch starts its sweep from it.
        m_PoseAtStepStart = m_Body->getWorldTransform();
        for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
            if (btCollisionObject* trigger = shape->GetTriggerObject())
                trigger->setWorldTransform(GetActorTransform() * ToBullet(shape->GetLocalPose()));
    }

    // Cubed this is 1e36, which leaves room below the largest float, about 3.4e38, for sums of
    // such products.
    constexpr float kLargestGyroscopicEntry = 1e12f;

    void BulletActor::KeepGyroscopicTermInRange(float dt)
    {
        // Bullet solves the gyroscopic term through a 3x3 system whose entries are about inertia x (1 + spin
        // x dt), in single precision, forming products of three entries: past the cube root of the largest
        // float (about 7e12) they overflow and the spin turns to NaN. A body that heavy turns without the term.
        const btVector3 inertia = m_Body->getLocalInertia();
        const float largest = std::max({inertia.x(), inertia.y(), inertia.z()});
        // An inertia of 1e10 with spin 100 and a step of 0.02 gives 3e10 and keeps the term; 5e11
        // gives 1.5e12 and drops it. An infinite or NaN estimate fails the comparison below and
        // drops it too.
        const float entry = largest * (1.0f + m_Body->getAngularVelocity().length() * dt);
        const int flags = m_Body->getFlags();
        // Decided anew before each step, so the term comes back once the spin or inertia has
        // fallen.
        m_Body->setFlags(entry < kLargestGyroscopicEntry ? flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                                                         : flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    }

    bool BulletActor::VelocitiesAreFinite() const
    {
        return IsFinite(FromBullet(m_Body->getLinearVelocity())) && IsFinite(FromBullet(m_Body->getAngularVelocity()));
    }

    // Looks at the position, the three rows of the rotation and both velocities, since any of them
    // can fail while the others still look normal.
    bool BulletActor::MotionIsFinite() const
    {
        const btTransform& pose = m_Body->getWorldTransform();
        const btMatrix3x3& basis = pose.getBasis();
        return IsFinite(FromBullet(pose.getOrigin())) && IsFinite(FromBullet(basis[0])) &&
               IsFinite(FromBullet(basis[1])) && IsFinite(FromBullet(basis[2])) && VelocitiesAreFinite();
    }

    void BulletActor::StopMoving()
    {
        const btVector3 zero(0.0f, 0.0f, 0.0f);
        m_Body->setLinearVelocity(zero);
        m_Body->setAngularVelocity(zero);
        // Bullet holds a second pair of velocities for interpolation; left alone, they could still
        // carry the old or non-finite motion.
        m_Body->setInterpolationLinearVelocity(zero);
        m_Body->setInterpolationAngularVelocity(zero);
    }

    // Scales the whole vector, so the axis of spin is kept: a speed of 14 with a limit of 7 is
    // halved. The test for a speed above 0 keeps the division from meeting zero.
    btVector3 BulletActor::LimitedSpin(const btVector3& angular) const
    {
        const float speed = angular.length();
        return speed > m_MaxAngularVelocity && speed > 0.0f ? angular * (m_MaxAngularVelocity / speed) : angular;
    }

    // Checks that the motion is finite before anything else, because the sweep and the damping
    // would only carry a NaN further. Static actors and steps of no length are left alone.
    void BulletActor::AfterStep(float dt)
    {
        if (m_Body == nullptr || dt <= 0.0f)
            return;
        const bool kinematic = (m_BodyFlags & BodyFlag::kKinematic) != 0;
        if (!MotionIsFinite())
        {
            // Whatever the solver met on the way (a body of extreme size or speed, a contact far out), no
            // body leaves a step with a non-finite pose or velocity: it goes back to where the step began,
            // at rest, before the next step's bounds and contacts see it. A kinematic body meets this too:
            // the solver adds its contacts' impulses to its velocity, and the pushes that part overlapping
            // bodies to its pose, each times a zero inverse mass. Its pose was never the solver's to change,
            // so it ends the step at its target's as its script asked, and nothing is reported.
            m_Body->setWorldTransform(m_PoseAtStepStart);
            m_Body->setInterpolationWorldTransform(m_PoseAtStepStart);
            StopMoving();
            if (!kinematic)
                m_Scene.Error("Scene::Simulate: a body's motion stopped being finite; it stays where the step "
                              "began, at rest",
                              __LINE__, ErrorCode::Internal);
            return;
        }
        // A kinematic body moves only as its target says, so it is neither swept nor damped.
        if (kinematic)
            return;
        StopAtFirstTouch();
        // Damping as v (1 - c dt), never reversing; Bullet's own damping would clamp c to 1.
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() * std::max(0.0f, 1.0f - m_LinearDamping * dt));
        // The limit is applied to the spin after damping, so a spin that damping already brings
        // under it is not cut further.
        m_Body->setAngularVelocity(
            LimitedSpin(m_Body->getAngularVelocity() * std::max(0.0f, 1.0f - m_AngularDamping * dt)));
    }
} // namespace PhysicsKit
