/*
 * Owns the kit body behind a component and keeps it in step with the stored settings and the
 * object's transform. AfterLoad makes the body, replays the settings and then calls the colliders
 * to it; Deactivate parks it in another scene, and the destructor releases it. Setters of stored
 * settings write the field and then the body if there is one, while getters ask the body and give
 * a neutral answer without it. Transform changes arrive through TransformChanged and
 * ApplyTeleport, and m_TransformDriven notes whether a kinematic pose came from the transform or
 * from a call here.
 */
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/RigidbodyNetworkState.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Rigidbody, &Rigidbody::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
    constexpr float kWakeCounter = 0.4f;
    constexpr int32_t kRaycastColliderClassID = 140;

    void OnTransformChanged(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
    }

    PhysicsKit::ForceMode ToForceMode(int32_t mode)
    {
        // The caller's numbers are taken as the kit's own enumeration values, so the two sets must
        // stay in step.
        return static_cast<PhysicsKit::ForceMode>(mode);
    }

    namespace ChangeMask
    {
        // The bits combine: a mask of 3 means that both position and rotation changed.
        constexpr int32_t kPosition = 1;
        constexpr int32_t kRotation = 2;
        constexpr int32_t kScale = 8;
        constexpr int32_t kAnimatedPhysics = 16;
    } // namespace ChangeMask
} // namespace

void Rigidbody::RegisterMessages()
{
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &OnTransformChanged, MessageData::kInt);
    InstallRigidbodyNetworkState();
}

Rigidbody::Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode)
    : Fenra::Component(allocator, mode), m_DepthNode(this)
{
}

Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    LeaveDepthBucket();
}

Transform* Rigidbody::GetTransform() const
{
    Fenra::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
}

// [SECTION] The kit body

void Rigidbody::CreateOrMoveActor(bool active)
{
    // A body already in the wanted scene is left alone, so AfterLoad and Deactivate can call this
    // repeatedly.
    if (m_Actor != nullptr && m_InMainScene == active)
        return;
    PhysicsKit::Scene* scene = active ? GetPhysicsScene() : GetParkedPhysicsScene();
    if (scene == nullptr)
        return;
    PhysicsKit::BodyDesc desc;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        desc.solverIterationCount = manager->GetSolverIterationCount();
    if (m_Actor != nullptr)
    {
        // Moving between the scenes keeps the body's state.
        m_Actor->SaveToDesc(desc);
        // The state must be saved before this call, which clears m_Actor. The colliders are
        // recreated without this body and come back to it when AfterLoad broadcasts on activation.
        ReleaseActor(true);
    }
    else
    {
        // Stored values may be unusable, and the new body must not start with them: a NaN or
        // negative mass becomes 1, a negative drag 0 and a non-finite angular drag 0.05. The
        // fields themselves are not changed.
        desc.mass = IsFinite(m_Mass) && m_Mass > 0.0f ? m_Mass : 1.0f;
        desc.linearDamping = IsFinite(m_Drag) ? std::max(0.0f, m_Drag) : 0.0f;
        desc.angularDamping = IsFinite(m_AngularDrag) ? std::max(0.0f, m_AngularDrag) : 0.05f;
        desc.bodyFlags = (m_UseGravity ? 0u : PhysicsKit::BodyFlag::kDisableGravity) |
                         (m_IsKinematic ? PhysicsKit::BodyFlag::kKinematic : 0u) |
                         (static_cast<uint32_t>(m_Constraints) & PhysicsKit::BodyFlag::kFrozen);
        if (Transform* transform = GetTransform())
            transform->GetPositionAndRotation(desc.pose.position, desc.pose.rotation);
        if (!desc.pose.IsFinite())
            desc.pose = PhysicsKit::Pose();
    }
    // Set after both branches, so a moved body points back at this component just as a new one
    // does.
    desc.userData = this;
    m_Actor = scene->CreateBody(desc);
    m_InMainScene = active;
    if (m_Actor != nullptr && active)
    {
        Fenra::GameObject* gameObject = GetGameObject();
        if (gameObject != nullptr)
        {
            // A mask of 0 is taken as not yet worked out, so it is calculated before the actor
            // group is chosen from it.
            uint32_t mask = gameObject->GetSupportedMessages();
            if (mask == 0)
                mask = gameObject->RecalculateSupportedMessages();
            OnSupportedMessagesChanged(mask);
        }
    }
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool reattach)
{
    if (m_Actor != nullptr)
    {
        // The colliders are listed first because releasing their shapes changes the list being
        // walked. They let go before the actor does, and are recreated only after m_Actor is null,
        // so that none can find the old body.
        std::vector<Collider*> colliders;
        colliders.reserve(static_cast<size_t>(m_Actor->GetShapeCount()));
        for (int32_t i = 0; i < m_Actor->GetShapeCount(); ++i)
            colliders.push_back(static_cast<Collider*>(m_Actor->GetShape(i)->GetUserData()));
        for (Collider* collider : colliders)
            if (collider != nullptr)
                collider->ReleaseShape();
        m_Actor->GetScene().ReleaseActor(*m_Actor);
        m_Actor = nullptr;
        if (reattach)
            for (Collider* collider : colliders)
                if (collider != nullptr)
                    collider->RecreateIgnoringBody(this);
        m_InterpolationNode.reset();
        // Shapes made for the next body use the stored mode from the start. Marking it as applied
        // lets SetCollisionDetectionMode return early instead of rebuilding them all.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    LeaveDepthBucket();
}

void Rigidbody::OnSupportedMessagesChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    // Bit 1 wins over bit 2: a mask of 3 gives group 2, a mask of 2 gives group 1, and a mask with
    // neither gives 0.
    m_Actor->SetActorGroup((mask & 1) != 0 ? 2 : (mask & 2) != 0 ? 1 : 0);
}

void Rigidbody::UpdateMassDistribution()
{
    if (!m_AutomaticMassDistribution || m_Actor == nullptr)
        return;
    // Looks for one shape that may carry mass, which is enough because the kit calculates for the
    // whole body at once. With only triggers and ray colliders, or none at all, the loop ends and
    // the body gets its mass, a default mass frame and unit inertia.
    for (int32_t i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        const PhysicsKit::Shape& shape = *m_Actor->GetShape(i);
        const Collider* collider = static_cast<const Collider*>(shape.GetUserData());
        if ((shape.GetFlags() & PhysicsKit::ShapeFlag::kTrigger) != 0 ||
            (collider != nullptr && collider->GetDynamicClassID() == kRaycastColliderClassID))
            continue;
        // Density 0 with a mass asks for that total mass; SetDensity passes the pair the other way
        // round.
        if (m_Actor->UpdateMassFromShapes(0.0f, m_Mass))
            return;
        // The calculation covers the whole body, so trying it again for another shape would fail
        // the same way.
        break;
    }
    m_Actor->SetMass(m_Mass);
    m_Actor->SetMassFrame(PhysicsKit::Pose());
    m_Actor->SetInertia(Vector3f(1.0f, 1.0f, 1.0f));
}

void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The node exists only while interpolation is on, the body is in the main scene and a manager
    // holds the list. Each change to one of these has to come through here.
    if (m_Interpolate == kNoInterpolation || !IsInMainScene() || manager == nullptr)
    {
        m_InterpolationNode.reset();
        return;
    }
    // An existing node stays in the list, so repeated calls never enter the body twice.
    if (m_InterpolationNode == nullptr)
    {
        m_InterpolationNode = std::make_unique<InterpolationNode>(this);
        manager->GetInterpolationList().push_back(m_InterpolationNode->node);
    }
}

void Rigidbody::SetPoseFromTransform()
{
    Transform* transform = GetTransform();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    PhysicsKit::Pose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    m_Actor->SetGlobalPose(pose);
    // A kinematic body gets the pose as its target too, so that the two agree and an older target
    // does not pull it away.
    if (m_IsKinematic)
    {
        m_Actor->SetKinematicTarget(pose);
        m_TransformDriven = true;
    }
}

void Rigidbody::ApplyTeleport(const PhysicsKit::Pose& pose, bool moveActor)
{
    if (m_IsKinematic)
    {
        // Without moveActor only the target is set, and the kit carries the body there during its
        // step instead of placing it at once.
        if (moveActor)
            m_Actor->SetGlobalPose(pose);
        m_Actor->SetKinematicTarget(pose);
        m_TransformDriven = true;
    }
    else
    {
        m_Actor->SetGlobalPose(pose);
        // The jump is not real motion, so the node is told to skip it rather than blend from the
        // old pose.
        if (m_InterpolationNode != nullptr)
            m_InterpolationNode->skip = true;
    }
}

void Rigidbody::TransformChanged(int32_t mask)
{
    Transform* transform = GetTransform();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Silenced handlers mean the physics writes this body's own pose.
    if (manager != nullptr && !manager->GetColliderTransformMessagesEnabled() && !m_IsKinematic &&
        !m_Actor->IsSleeping())
        return;
    // Starting from the body's pose keeps the part that did not change: with mask 2 the rotation
    // comes from the transform and the position stays the body's own. A scale change reads both
    // again, and a mask with none of these bits does nothing.
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    const bool both = (mask & ChangeMask::kPosition) != 0 && (mask & ChangeMask::kRotation) != 0;
    if (both || (mask & ChangeMask::kScale) != 0)
        transform->GetPositionAndRotation(pose.position, pose.rotation);
    else if ((mask & ChangeMask::kRotation) != 0)
        pose.rotation = transform->GetRotation();
    else if ((mask & ChangeMask::kPosition) != 0)
        pose.position = transform->GetPosition();
    else
        return;
    // Mask 19 is position, rotation and the animated-physics bit: a kinematic body then only
    // receives a target, while mask 3 places it directly.
    ApplyTeleport(pose, (mask & ChangeMask::kAnimatedPhysics) == 0);
}

void Rigidbody::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The body has to exist before the settings below, since their setters write through to it.
    CreateOrMoveActor(IsActive());
    if ((static_cast<int32_t>(mode) & 1) == 0)
    {
        // The fields may have been loaded under a body that already exists, so each is sent again.
        // This also clears m_TransformDriven, which SetPoseFromTransform may set afterwards; the
        // order matters.
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    if (IsActive())
        SetPoseFromTransform();
    if (!m_IsKinematic)
        m_TransformDriven = false;
    // A body that appears on an active object (activated, or added at run time) takes over the colliders
    // already there, which were static until now.
    const bool activated = (static_cast<int32_t>(mode) & static_cast<int32_t>(AfterLoadMode::Activated)) != 0;
    const bool created = mode == AfterLoadMode::CreatedOrCopied && IsActive();
    // Sent after the body is made and posed, so that the recreated colliders find it in its final
    // place.
    if ((activated || created) && GetTransform() != nullptr)
        GetTransform()->BroadcastMessage(kForceRecreateCollider);
    // The depth may differ from the last time, so the node leaves its old bucket before it joins
    // the one for the current depth.
    LeaveDepthBucket();
    if (IsInMainScene() && GetTransform() != nullptr)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddToDepthBucket(GetTransform()->GetDepth(), m_DepthNode);
}

void Rigidbody::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // Parking recreates the colliders, which is wasted on an object being destroyed; there the
    // destructor releases the body.
    if (mode != DeactivateMode::DestroyingGameObject)
        CreateOrMoveActor(false);
    LeaveDepthBucket();
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With a body the defaults go through the setters to reach the kit as well; without one the
    // plain fields are enough, because the body is made from them later.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
    }
    m_Interpolate = kNoInterpolation;
}

// [SECTION] Settings

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    // Inertia depends on mass, so automatic distribution recalculates both. Once a centre or
    // inertia has been set by hand, only the mass number changes.
    if (m_Actor == nullptr)
        return;
    // The kit refuses a mass that is not finite and above 0 and keeps the old one.
    if (m_AutomaticMassDistribution && IsFinite(mass) && mass > 0.0f)
        UpdateMassDistribution();
    else
        m_Actor->SetMass(mass);
}

float Rigidbody::GetMass() const
{
    // Reads what the kit accepted, which can differ from m_Mass, and gives 0 without a body.
    return m_Actor != nullptr ? m_Actor->GetMass() : 0.0f;
}

void Rigidbody::SetDensity(float density)
{
    // The mass follows from the shapes and the density; the result lives in the body, and m_Mass
    // is not touched.
    if (m_Actor != nullptr)
        m_Actor->UpdateMassFromShapes(density, 0.0f);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetLinearDamping(drag);
}

float Rigidbody::GetDrag() const
{
    return m_Actor != nullptr ? m_Actor->GetLinearDamping() : 0.0f;
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetAngularDamping(drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? m_Actor->GetAngularDamping() : 0.0f;
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (m_Actor == nullptr)
        return;
    m_Actor->SetBodyFlag(PhysicsKit::BodyFlag::kDisableGravity, !use);
    // A sleeping body would hang where it is when gravity returns. Switching gravity off needs no
    // wake-up.
    if (use)
        m_Actor->WakeUp(kWakeCounter);
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor != nullptr && (m_Actor->GetBodyFlags() & PhysicsKit::BodyFlag::kDisableGravity) == 0;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor != nullptr)
        m_Actor->SetBodyFlag(PhysicsKit::BodyFlag::kKinematic, kinematic);
    UpdateInterpolationNode();
    m_TransformDriven = false;
}

bool Rigidbody::GetIsKinematic() const
{
    return m_Actor != nullptr && (m_Actor->GetBodyFlags() & PhysicsKit::BodyFlag::kKinematic) != 0;
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    // Bits outside the freeze set are dropped, so that a constraint value cannot switch gravity or
    // the kinematic state.
    m_Constraints = constraints & static_cast<int32_t>(PhysicsKit::BodyFlag::kFrozen);
    if (m_Actor == nullptr)
        return;
    // Visits the bits 2, 4, 8, 16, 32 and 64 and clears as well as sets: a value of 80 turns on 16
    // and 64 and turns the other four off.
    for (uint32_t bit = 2; bit <= 64; bit <<= 1)
        m_Actor->SetBodyFlag(bit, (static_cast<uint32_t>(m_Constraints) & bit) != 0);
}

int32_t Rigidbody::GetConstraints() const
{
    if (m_Actor == nullptr)
        return 0;
    return static_cast<int32_t>(m_Actor->GetBodyFlags() & PhysicsKit::BodyFlag::kFrozen);
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Built from the stored constraints, so frozen position axes keep their state.
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

bool Rigidbody::GetFreezeRotation() const
{
    // Each rotation bit must be set; a partly frozen rotation answers false.
    return (GetConstraints() & kFreezeRotation) == kFreezeRotation;
}

void Rigidbody::SetInterpolation(int32_t interpolation)
{
    m_Interpolate = static_cast<uint8_t>(interpolation);
    UpdateInterpolationNode();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // Compared with the mode the shapes were built with, not the stored one, because loading can
    // change the stored mode without touching the shapes.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // Rebuilding replaces shapes on this actor, so the colliders are copied out before the first
    // one is rebuilt.
    std::vector<Collider*> colliders;
    for (int32_t i = 0; i < m_Actor->GetShapeCount(); ++i)
        colliders.push_back(static_cast<Collider*>(m_Actor->GetShape(i)->GetUserData()));
    for (Collider* collider : colliders)
        if (collider != nullptr)
            collider->RebuildShape();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    // The kit's flag has the opposite sense. The setting lives in the body alone, and without one
    // GetDetectCollisions answers true.
    if (m_Actor != nullptr)
        m_Actor->SetActorFlag(PhysicsKit::ActorFlag::kDisableCollision, !detect);
}

bool Rigidbody::GetDetectCollisions() const
{
    return m_Actor == nullptr || (m_Actor->GetActorFlags() & PhysicsKit::ActorFlag::kDisableCollision) == 0;
}

void Rigidbody::SetUseConeFriction(bool use)
{
    if (m_Actor != nullptr)
        m_Actor->SetActorFlag(PhysicsKit::ActorFlag::kForceConeFriction, !use);
}

bool Rigidbody::GetUseConeFriction() const
{
    return m_Actor == nullptr || (m_Actor->GetActorFlags() & PhysicsKit::ActorFlag::kForceConeFriction) == 0;
}

// [SECTION] State

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetLinearVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->SetLinearVelocity(velocity);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetAngularVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->SetAngularVelocity(velocity);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? m_Actor->GetGlobalPose().position : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? m_Actor->GetGlobalPose().rotation : Quaternionf::identity;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    pose.position = position;
    ApplyTeleport(pose, true);
    // Must follow ApplyTeleport, which marks a kinematic body as driven by its transform; this
    // pose came from the caller.
    m_TransformDriven = false;
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    // A pose needs a unit quaternion, so the caller's value is normalized first.
    pose.rotation = NormalizeSafe(rotation);
    ApplyTeleport(pose, true);
    m_TransformDriven = false;
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    pose.position = position;
    // A kinematic body travels to the target during the step. Another body is placed at once, and
    // unlike in SetPosition its interpolation is not told to skip.
    if (m_IsKinematic)
    {
        m_Actor->SetKinematicTarget(pose);
        m_TransformDriven = false;
    }
    else
        m_Actor->SetGlobalPose(pose);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    pose.rotation = NormalizeSafe(rotation);
    if (m_IsKinematic)
    {
        m_Actor->SetKinematicTarget(pose);
        m_TransformDriven = false;
    }
    else
        m_Actor->SetGlobalPose(pose);
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? m_Actor->GetMassFrame().position : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (m_Actor == nullptr)
        return;
    // A centre set by hand has to survive later mass updates, so UpdateMassDistribution returns
    // early from now on. The inertia setters do the same.
    m_AutomaticMassDistribution = false;
    // Centre and inertia axes share one frame, so it is read back and only the position is
    // replaced.
    PhysicsKit::Pose frame = m_Actor->GetMassFrame();
    frame.position = center;
    m_Actor->SetMassFrame(frame);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor != nullptr ? m_Actor->GetWorldCenterOfMass() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? m_Actor->GetInertia() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    if (m_Actor == nullptr)
        return;
    m_AutomaticMassDistribution = false;
    m_Actor->SetInertia(inertia);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? m_Actor->GetMassFrame().rotation : Quaternionf::identity;
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    m_AutomaticMassDistribution = false;
    PhysicsKit::Pose frame = m_Actor->GetMassFrame();
    frame.rotation = rotation;
    m_Actor->SetMassFrame(frame);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->IsSleeping();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->PutToSleep();
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->WakeUp(kWakeCounter);
}

// [SECTION] Forces

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    // Forces have no use on a kinematic body, which follows its target. The last argument tells
    // whether the vector is in the body's own space.
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddForce(force, ToForceMode(mode), false);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddForce(force, ToForceMode(mode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddTorque(torque, ToForceMode(mode), false);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddTorque(torque, ToForceMode(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddForceAtPosition(force, position, ToForceMode(mode));
}

Vector3f Rigidbody::ClosestPointOnBounds(const Vector3f& p, float* squaredDistance) const
{
    // Without shapes the centre of mass stands in for the bounds; without a body that is the
    // origin.
    Vector3f best = GetWorldCenterOfMass();
    float bestDistance = SqrMagnitude(p - best);
    if (m_Actor != nullptr && m_Actor->GetShapeCount() > 0)
    {
        bestDistance = std::numeric_limits<float>::infinity();
        for (int32_t i = 0; i < m_Actor->GetShapeCount(); ++i)
        {
            Vector3f low, high;
            m_Actor->GetShape(i)->GetWorldBounds(low, high);
            // Clamping gives the nearest point of an axis-aligned box: for a box from 0 to 1 and p
            // at (3, 0.5, 0.5) it is (1, 0.5, 0.5), at squared distance 4. A point inside the box
            // gives itself and 0.
            const Vector3f q(std::clamp(p.x, low.x, high.x), std::clamp(p.y, low.y, high.y),
                             std::clamp(p.z, low.z, high.z));
            const float d = SqrMagnitude(p - q);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = q;
            }
        }
    }
    if (squaredDistance != nullptr)
        *squaredDistance = bestDistance;
    return best;
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                                  int32_t mode)
{
    if (m_Actor == nullptr || m_IsKinematic)
        return;
    // Lowering the source makes the push point more upwards. Only the direction and the point of
    // contact use the lowered source; the falloff uses the distance from the real one.
    const Vector3f shifted = position - Vector3f(0.0f, upwardsModifier, 0.0f);
    float distance = 0.0f;
    if (upwardsModifier != 0.0f)
        ClosestPointOnBounds(position, &distance);
    float shiftedDistance = 0.0f;
    const Vector3f closest = ClosestPointOnBounds(shifted, &shiftedDistance);
    // Without a modifier both sources are the same point, so one query serves for both distances.
    if (upwardsModifier == 0.0f)
        distance = shiftedDistance;
    float falloff = 1.0f;
    // The distance is squared, hence the root: 4 with radius 5 gives 1 - 2/5 = 0.6, and at the
    // radius or beyond the force is 0. A radius near 0 or below means full force at any distance.
    if (radius > 1e-5f)
        falloff = 1.0f - std::clamp(std::sqrt(distance) / radius, 0.0f, 1.0f);
    const Vector3f offset = closest - shifted;
    const float length = Magnitude(offset);
    // A source inside the bounds is its own closest point and gives no direction, so the push goes
    // straight up.
    const Vector3f direction = length > 1e-5f ? offset / length : Vector3f(0.0f, 1.0f, 0.0f);
    AddForceAtPosition(direction * force * falloff, closest, mode);
}
