/*
 * Keeps a joint component and its physics kit joint in step as the component is activated, changed
 * and released. FillJointDesc readies the common part of the description a kind needs: it brings
 * both bodies up to date, drops a kit joint made for another pair and computes frames for a new
 * one. Anchor and axis go to world space first and from there into each body's own space, so that
 * both ends describe one point and one direction. m_KitJoint tells a live joint from a component
 * that merely stores its settings.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"

FENRA_IMPLEMENT_CLASS(Joint)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Joint)

namespace
{
    const Transform* TransformOf(const Fenra::Component* component)
    {
        Fenra::GameObject* gameObject = component != nullptr ? component->GetGameObject() : nullptr;
        return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    }
} // namespace

Joint::~Joint()
{
    ReleaseKitJoint();
}

void Joint::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (IsActive())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Fenra::GameObject* gameObject = GetGameObject();
    Rigidbody* connected = m_ConnectedBody;
    // Joining a body to itself would constrain nothing. FillJointDesc also treats such a
    // connection as one to the world until this clears it.
    if (connected != nullptr && gameObject != nullptr && connected == gameObject->GetComponent<Rigidbody>())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::ResetFromContext()
{
    Fenra::GameObject* gameObject = GetGameObject();
    AABB bounds;
    // Only the height comes from the bounds: x and z stay 0 even when the box is off centre.
    if (gameObject != nullptr && GetLocalBoundsOfGameObject(*gameObject, bounds))
        m_Anchor = Vector3f(0.0f, bounds.m_Center.y + bounds.m_Extent.y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::Deactivate(DeactivateMode mode)
{
    ReleaseKitJoint();
    Super::Deactivate(mode);
}

void Joint::SetConnectedBody(Rigidbody* body)
{
    // Comparing IDs, with 0 for no body, keeps an unchanged connection from rebuilding the kit
    // joint.
    if (m_ConnectedBody.GetInstanceID() == (body != nullptr ? body->GetInstanceID() : 0))
        return;
    m_ConnectedBody = PPtr<Rigidbody>(body);
    if (IsActive())
        Create();
}

Rigidbody* Joint::GetConnectedBody() const
{
    return m_ConnectedBody;
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (m_KitJoint != nullptr)
        m_KitJoint->SetBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_KitJoint != nullptr)
        m_KitJoint->SetBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

void Joint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    const Transform* own = TransformOf(this);
    anchor = own != nullptr ? own->TransformPoint(m_Anchor) : m_Anchor;
    // Perpendicular to both the anchor offset and the axis: anchor (0, 1, 0) with axis x gives (0,
    // 0, 1). A zero anchor or one along the axis gives a zero vector, and OrthoNormalize has to
    // supply the direction.
    normal = Cross(-m_Anchor, axis);
    OrthoNormalize(&axis, &normal);
    if (own != nullptr)
    {
        axis = own->TransformDirection(axis);
        normal = own->TransformDirection(normal);
    }
}

void Joint::SetupFrames(PhysicsKit::JointDesc& desc, int32_t mask) const
{
    Vector3f anchor;
    Vector3f axis;
    Vector3f normal;
    CalculateWorldFrame(anchor, axis, normal);
    const Transform* own = TransformOf(this);
    Rigidbody* connected = m_ConnectedBody;
    const Transform* other = TransformOf(connected);
    const Transform* frames[2] = {own, other};
    for (int body = 0; body < 2; ++body)
    {
        // Kit bodies carry no scale: the anchor was scaled with the transform, here it is only un-rotated.
        const Transform* transform = frames[body];
        // A null transform stands for the world, so the world values pass through unrotated.
        const Quaternionf inverse = transform != nullptr ? Inverse(transform->GetRotation()) : Quaternionf::identity;
        if ((mask & kAnchors) != 0)
            desc.localAnchor[body] =
                transform != nullptr ? RotateVectorByQuat(inverse, anchor - transform->GetPosition()) : anchor;
        if ((mask & kAxes) != 0)
        {
            desc.localAxis[body] = RotateVectorByQuat(inverse, axis);
            desc.localNormal[body] = RotateVectorByQuat(inverse, normal);
        }
    }
}

bool Joint::FillJointDesc(PhysicsKit::JointDesc& desc)
{
    desc.maxForce = KitLimit(m_BreakForce);
    desc.maxTorque = KitLimit(m_BreakTorque);
    // The break report finds the component by its instance ID.
    desc.userData = reinterpret_cast<void*>(static_cast<intptr_t>(GetInstanceID()));

    Fenra::GameObject* gameObject = GetGameObject();
    Rigidbody* own = gameObject != nullptr ? gameObject->GetComponent<Rigidbody>() : nullptr;
    if (own == nullptr)
    {
        ReleaseKitJoint();
        return false;
    }
    own->CreateOrMoveActor(true);
    // SetupFrames works from the transforms, so the actors must stand at the same poses or the
    // joint would start out of place.
    own->SetPoseFromTransform();
    PhysicsKit::Actor* body0 = own->GetActor();

    PhysicsKit::Actor* body1 = nullptr;
    Rigidbody* connected = m_ConnectedBody;
    if (connected != nullptr && connected != own && connected->IsActive())
    {
        connected->CreateOrMoveActor(true);
        connected->SetPoseFromTransform();
        body1 = connected->GetActor();
    }
    // On entry desc must already hold the live joint's bodies, since the new pair is compared with
    // them before they are overwritten.
    if (m_KitJoint != nullptr && (desc.actor[0] != body0 || desc.actor[1] != body1))
        ReleaseKitJoint();
    desc.actor[0] = body0;
    desc.actor[1] = body1;
    // A live joint on the same pair keeps its frames. Computing them again from bodies that have
    // moved since would make the present pose the new rest pose.
    if (!m_FramesInitialized || m_KitJoint == nullptr)
    {
        SetupFrames(desc, kAxes | kAnchors);
        m_FramesInitialized = true;
    }
    return body0 != nullptr;
}

PhysicsKit::Scene* Joint::KitScene()
{
    return GetPhysicsScene();
}

void Joint::ReleaseKitJoint()
{
    if (m_KitJoint == nullptr)
        return;
    // The scene may be gone already (the world re-created): releasing compares the handle only.
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->ReleaseJoint(*m_KitJoint);
    m_KitJoint = nullptr;
}
