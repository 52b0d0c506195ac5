/*
 * Chooses the kit actor that carries a collider's shape and keeps that choice, the pose and the
 * settings current. A kind's CreateShape passes a descriptor to AttachShape, which completes it
 * and creates the shape on a body's actor or on a static actor. Messages about layers, transforms
 * and forced recreation enter through the static handlers, which either patch the live shape or
 * build it again. The shared state is m_Shape: while it is null, the material and trigger setters
 * just store their value, and the next creation picks it up.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <vector>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Collider, &Collider::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Collider)

namespace
{
    constexpr const char* kSourcePath = "Runtime/Dynamics/Collider";
    constexpr int32_t kRaycastColliderClassID = 140;
    constexpr int32_t kParentChanged = 0x20;
    constexpr int32_t kScaleChanged = 8;

    void OnLayersChangedMessage(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<Collider*>(receiver)->OnLayersChanged();
    }

    // A broadcast reaches disabled colliders and inactive children too; only the ones that may collide rebuild.
    void OnForceRecreate(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<Collider*>(receiver)->RecreateIgnoringBody(nullptr);
    }

    void OnTransformChangedMessage(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
    }

    /// The skeletons a fast body's shapes are swept with: the kit shape shrunk by this factor, so that a body
    /// stopped at the time of impact still touches what it hit and the contact pushes it out.
    constexpr float kCcdSkeletonScale = 0.5f;

    /// The radius of a primitive's skeleton; 0 for the mesh kinds and swept segments, which have none.
    float CcdSkeletonRadius(const PhysicsKit::ShapeDesc& desc, float scale)
    {
        const Vector3f& d = desc.dimensions;
        switch (desc.type)
        {
            case PhysicsKit::ShapeType::Box:
                // The smallest dimension decides, so the skeleton fits the thinnest side:
                // dimensions of 0.5, 1 and 2 at scale 0.5 give 0.25.
                return scale * std::min(d.x, std::min(d.y, d.z));
            case PhysicsKit::ShapeType::Sphere:
                return scale * d.x;
            case PhysicsKit::ShapeType::Capsule:
                return (desc.typeFlags & PhysicsKit::CapsuleFlag::kSweptShape) != 0 ? 0.0f : scale * d.x;
            default:
                return 0.0f;
        }
    }

    void LogColliderError(const char* message, int32_t line, const Object* context)
    {
        LogEntryToConsole(message, 0, kSourcePath, line, LogMode::Error,
                          context != nullptr ? context->GetInstanceID() : 0);
    }
} // namespace

bool PoseFromMatrix(const Matrix4x4f& m, PhysicsKit::Pose& pose, const char* file, int32_t line)
{
    bool finite = IsFinite(m.Get(3, 3));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            finite = finite && IsFinite(m.Get(row, column));
    // On failure the pose is left untouched, so callers must not use it after a false result.
    if (!finite)
    {
        LogEntryToConsole("Invalid parameter because it was infinity or nan.", 0, file, line, LogMode::Error, 0);
        return false;
    }
    pose.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    // Conversion from a product of matrices can leave the quaternion slightly off unit length, so
    // it is normalized before it becomes a pose.
    pose.rotation = NormalizeSafe(Matrix4x4ToQuaternion(m));
    return true;
}

void Collider::RegisterMessages()
{
    MessageHandler::RegisterMessageHandler(kClassID, kLayersChanged, &OnLayersChangedMessage, 0);
    MessageHandler::RegisterMessageHandler(kClassID, kForceRecreateCollider, &OnForceRecreate, 0);
    // The payload type has to stay kInt because the handler reads the change mask with GetInt.
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &OnTransformChangedMessage, MessageData::kInt);
}

Collider::~Collider()
{
    // In a destructor a virtual call resolves to this class's version, so an override in a kind
    // does not run here.
    ReleaseShape();
}

Transform* Collider::GetTransform() const
{
    Fenra::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
}

// [SECTION] Where the shape lives

Rigidbody* Collider::FindAttachedBody(Rigidbody* ignoredBody) const
{
    Fenra::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return nullptr;
    // A body on the collider's own object comes before those of its ancestors. An inactive or
    // ignored body does not end the search: if the parent's body is ignored, an active one on the
    // grandparent is still found.
    Rigidbody* own = gameObject->GetComponent<Rigidbody>();
    if (own != nullptr && own->IsActive() && own != ignoredBody)
        return own;
    Transform* transform = GetTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        Fenra::GameObject* parentObject = parent->GetGameObject();
        if (parentObject == nullptr)
            continue;
        Rigidbody* body = parentObject->GetComponent<Rigidbody>();
        if (body != nullptr && body->IsActive() && body != ignoredBody)
            return body;
    }
    return nullptr;
}

// Completes the descriptor, then takes one of two routes: with a body the shape joins that body's
// actor at a local pose; without one a static actor is created around it and moved into place. An
// earlier shape must already be released, because m_Shape is overwritten here without a release.
bool Collider::AttachShape(PhysicsKit::ShapeDesc& desc, bool applyMaterial, Rigidbody* ignoredBody)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    Fenra::GameObject* gameObject = GetGameObject();
    Transform* transform = GetTransform();
    if (scene == nullptr || gameObject == nullptr || transform == nullptr)
        return false;
    if (m_IsTrigger)
    {
        desc.flags |= PhysicsKit::ShapeFlag::kTrigger;
        // Rays skip a trigger only when a manager exists and says so. SetIsTrigger applies the
        // same rule to a live shape, so change both together.
        if (manager != nullptr && !manager->GetRaycastsHitTriggers())
            desc.flags |= PhysicsKit::ShapeFlag::kDisableRaycasting;
    }
    Rigidbody* body = FindAttachedBody(ignoredBody);
    desc.userData = this;
    // With applyMaterial false, the material the kind put in the descriptor stays.
    if (applyMaterial)
        desc.material = GetMaterialIndex();
    desc.group = static_cast<uint16_t>(gameObject->GetLayer());
    // Tested before any actor is requested, so a refused descriptor leaves nothing behind in the
    // scene.
    if (!desc.IsValid())
    {
        LogColliderError("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                         "fix it.",
                         220, this);
        return false;
    }
    if (body != nullptr)
    {
        // Continuous detection: mode 1 against static actors, mode 2 also against other moving bodies.
        if (body->GetCollisionDetectionMode() != 0)
        {
            if (body->GetCollisionDetectionMode() == 2)
                desc.flags |= PhysicsKit::ShapeFlag::kDynamicDynamicCCD;
            desc.ccdSkeletonRadius = CcdSkeletonRadius(desc, kCcdSkeletonScale);
        }
        // The shape needs an actor to hang on, and the body may not have one yet, so it is asked
        // to provide it first.
        body->CreateOrMoveActor(true);
        PhysicsKit::Actor* actor = body->GetActor();
        if (actor == nullptr)
        {
            LogColliderError("Could not create actor. Maybe you are using too many colliders or rigidbodies in your "
                             "scene?",
                             247, this);
            return false;
        }
        Transform* bodyTransform = body->GetGameObject()->GetComponent<Transform>();
        Matrix4x4f local;
        // ComputeLocalPose is virtual, so a kind that shifts its shape inside the object does so
        // through its override.
        if (bodyTransform == nullptr || !ComputeLocalPose(*transform, *bodyTransform, local) ||
            !PoseFromMatrix(local, desc.localPose, kSourcePath, 134))
            return false;
        m_Shape = actor->CreateShape(desc);
        // Triggers and colliders of the excluded class do not prompt a new mass distribution when
        // they are added.
        if (m_Shape != nullptr && !m_IsTrigger && GetDynamicClassID() != kRaycastColliderClassID)
            body->UpdateMassDistribution();
        return m_Shape != nullptr;
    }
    // The actor starts at a default pose; PlaceStaticActor then moves it, so creation and later
    // moves share one pose computation.
    PhysicsKit::Actor* actor = scene->CreateStaticActor(desc, PhysicsKit::Pose());
    if (actor == nullptr)
    {
        LogColliderError("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                         271, this);
        return false;
    }
    m_Shape = actor->GetShape(0);
    PlaceStaticActor();
    uint32_t mask = gameObject->GetSupportedMessages();
    // A mask of 0 may mean that it has not been worked out yet, so it is recalculated before the
    // actor group is derived from it.
    if (mask == 0)
        mask = gameObject->RecalculateSupportedMessages();
    OnSupportedMessagesChanged(mask);
    return true;
}

bool Collider::ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) const
{
    // On the body's own object the relative pose is exactly the identity, so no matrix product can
    // add rounding error.
    if (&own == &body)
    {
        pose.SetIdentity();
        return true;
    }
    Matrix4x4f world;
    world.SetTR(own.GetPosition(), own.GetRotation());
    // Multiplying the world pose by the body's inverse gives the relative pose: without rotation,
    // a collider at (3, 0, 0) under a body at (1, 0, 0) lands at (2, 0, 0).
    pose = body.GetWorldToLocalMatrixNoScale();
    pose *= world;
    return true;
}

bool Collider::ComputeLocalPoseWithCenter(const Transform& own, const Transform& body, const Vector3f& center,
                                          Matrix4x4f& pose) const
{
    // There is no identity shortcut as in ComputeLocalPose, because a centre offset moves the
    // shape even when the collider sits on the body's own object.
    Matrix4x4f world;
    world.SetTR(own.TransformPoint(center), own.GetRotation());
    pose = body.GetWorldToLocalMatrixNoScale();
    pose *= world;
    return true;
}

void Collider::PlaceStaticActor()
{
    PlaceStaticActorWithCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void Collider::PlaceStaticActorWithCenter(const Vector3f& center)
{
    Transform* transform = GetTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    Matrix4x4f world;
    world.SetTR(transform->TransformPoint(center), transform->GetRotation());
    PhysicsKit::Pose pose;
    // If the transform is not finite, the shape keeps its last pose.
    if (PoseFromMatrix(world, pose, kSourcePath, 150))
        m_Shape->SetGlobalPose(pose);
}

void Collider::ReleaseShape()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Actor& actor = m_Shape->GetActor();
    // A dynamic actor may carry shapes of other colliders, so just this one is taken off it. A
    // static actor was created for this collider alone and goes as a whole.
    if (actor.IsDynamic())
        actor.ReleaseShape(*m_Shape);
    else
        actor.GetScene().ReleaseActor(actor);
    m_Shape = nullptr;
}

void Collider::RebuildShape()
{
    // Without a live shape nothing is built, so a disabled or inactive collider is not brought
    // into the scene by a rebuild.
    if (m_Shape == nullptr)
        return;
    ReleaseShape();
    CreateShape(nullptr);
}

void Collider::RecreateIgnoringBody(Rigidbody* body)
{
    // Unlike CreateShapeIfNeeded this also runs while a shape exists and relies on CreateShape to
    // release it. The body passed in is skipped by the search, so the shape moves to the next
    // active body above or to a static actor.
    if (IsActive() && m_Enabled)
        CreateShape(body);
}

void Collider::CreateShapeIfNeeded()
{
    if (m_Shape == nullptr && IsActive() && m_Enabled)
        CreateShape(nullptr);
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    // The user data of a body's actor is read as its Rigidbody. Callers take null to mean a static
    // actor or no shape.
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->GetActor().GetUserData()) : nullptr;
}

void Collider::UpdateBodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::TransformChanged(int32_t mask)
{
    if (m_Shape == nullptr || (mask & kParentChanged) == 0)
        return;
    // Re-parenting costs a rebuild only if it changes the nearest active body; a move between two
    // children of the same body keeps the shape.
    if (GetAttachedRigidbody() != FindAttachedBody(nullptr))
        RebuildShape();
}

void Collider::PrimitiveTransformChanged(int32_t mask)
{
    // The qualified call runs the common rule without dispatching to a kind's override. It may
    // rebuild the shape or fail to, so m_Shape and the body are read again afterwards.
    Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        Transform* own = GetTransform();
        Transform* bodyTransform = body->GetGameObject()->GetComponent<Transform>();
        Matrix4x4f local;
        PhysicsKit::Pose pose;
        if (own != nullptr && bodyTransform != nullptr && ComputeLocalPose(*own, *bodyTransform, local) &&
            PoseFromMatrix(local, pose, kSourcePath, 134))
            m_Shape->SetLocalPose(pose);
        // Moving the body's own object leaves the collider where it was relative to the body, so
        // there the mass is recomputed only for a scale or placement change. On a child object any
        // change may shift the shape, so it is recomputed every time.
        if (body->GetGameObject() != GetGameObject() || (mask & kScaleChanged) != 0 || (mask & kPlacementChanged) != 0)
            UpdateBodyMass();
    }
    else
        PlaceStaticActor();
    if ((mask & kScaleChanged) != 0)
        ApplyScale();
}

// [SECTION] Life cycle

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // The flag must be stored first: CreateShapeIfNeeded tests it, so the same two calls serve
    // both enabling and disabling.
    ReleaseShape();
    CreateShapeIfNeeded();
}

void Collider::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (!IsActive() || !m_Enabled)
    {
        ReleaseShape();
        return;
    }
    if (m_Shape != nullptr)
    {
        // Loading writes the fields directly, so a live shape still has the old settings and the
        // setters are used to push the new ones.
        SetMaterial(m_Material);
        const bool trigger = m_IsTrigger;
        // SetIsTrigger returns early when the value is unchanged. Flipping the field first gets
        // past that: a loaded true becomes false, then SetIsTrigger(true) updates the shape's
        // flags.
        m_IsTrigger = !trigger;
        SetIsTrigger(trigger);
    }
    CreateShapeIfNeeded();
}

void Collider::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    ReleaseShape();
}

void Collider::OnSupportedMessagesChanged(uint32_t mask)
{
    if (m_Shape == nullptr || m_Shape->GetActor().IsDynamic())
        return;
    // Bit 0 wins over bit 1: masks 1 and 3 give group 2, mask 2 gives group 1 and mask 4 gives
    // group 0.
    m_Shape->GetActor().SetActorGroup((mask & 1) != 0 ? 2 : (mask & 2) != 0 ? 1 : 0);
}

void Collider::OnLayersChanged()
{
    if (m_Shape != nullptr && GetGameObject() != nullptr)
        m_Shape->SetGroup(static_cast<uint16_t>(GetGameObject()->GetLayer()));
}

// [SECTION] Settings

void Collider::SetMaterial(PhysicMaterial* material)
{
    m_Material = material;
    if (m_Shape != nullptr)
        m_Shape->SetMaterial(GetMaterialIndex());
}

PhysicMaterial* Collider::GetMaterial() const
{
    return m_Material.Get();
}

PhysicsKit::MaterialIndex Collider::GetMaterialIndex() const
{
    const PhysicMaterial* material = m_Material.Get();
    // A material with a negative index is treated like no material at all and falls back to index
    // 0.
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return static_cast<PhysicsKit::MaterialIndex>(material->GetMaterialIndex());
}

void Collider::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool hitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
    m_Shape->SetFlag(PhysicsKit::ShapeFlag::kTrigger, trigger);
    // Turning the trigger off clears this flag whatever the manager's setting is, so the shape can
    // be hit by rays again.
    m_Shape->SetFlag(PhysicsKit::ShapeFlag::kDisableRaycasting, trigger && !hitTriggers);
    UpdateBodyMass();
}

// [SECTION] Queries

void Collider::GetBounds(Vector3f& center, Vector3f& extent) const
{
    if (m_Shape == nullptr)
    {
        const Transform* transform = GetTransform();
        center = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        extent = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    Vector3f low, high;
    m_Shape->GetWorldBounds(low, high);
    center = (low + high) * 0.5f;
    // The extent is half the size: bounds from (-1, 0, 0) to (3, 2, 2) give centre (1, 1, 1) and
    // extent (2, 1, 1).
    extent = (high - low) * 0.5f;
}

Vector3f Collider::ClosestPointOnBounds(const Vector3f& p, float* squaredDistance) const
{
    Vector3f center, extent;
    GetBounds(center, extent);
    const Vector3f low = center - extent;
    const Vector3f high = center + extent;
    // Clamping each axis leaves a point inside the bounds unchanged, at squared distance 0. For
    // bounds from -1 to 1 on each axis, (3, 0, 0) becomes (1, 0, 0) at squared distance 4.
    const Vector3f q(std::clamp(p.x, low.x, high.x), std::clamp(p.y, low.y, high.y), std::clamp(p.z, low.z, high.z));
    if (squaredDistance != nullptr)
        *squaredDistance = SqrMagnitude(p - q);
    return q;
}

bool Collider::GetObjectLocalBounds(AABB& bounds) const
{
    Fenra::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && GetLocalBoundsOfGameObject(*gameObject, bounds);
}
