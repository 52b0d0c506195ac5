/*
 * Keeps a capsule shape in step with a transform so that it stands for a segment hanging from a
 * local centre. CreateShape makes the shape with the current scaled length; after that, transform
 * messages and SetCenter reach TransformChanged, which poses the shape relative to its body, or in
 * the world when there is none. Pose and height are separate paths: GetSegmentPose gives the first
 * and GetScaledLength the second, and refreshing one leaves the other as it was. Values set while
 * there is no shape are stored and used when one is made.
 */
#include "Runtime/Dynamics/RaycastCollider.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"

#include <cmath>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(RaycastCollider, &RaycastCollider::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

namespace
{
    constexpr const char* kSourcePath = "Runtime/Dynamics/RaycastCollider";
    constexpr float kHalfTurn = 3.14159265358979f;
    constexpr int32_t kScaleChanged = 8;

    void OnTransformChangedMessage(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        // The cast can stop at Collider because TransformChanged is virtual, so this class's
        // override runs.
        static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
    }
} // namespace

void RaycastCollider::RegisterMessages()
{
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &OnTransformChangedMessage, MessageData::kInt);
}

void RaycastCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Length = 1.0f;
}

void RaycastCollider::ResetFromContext()
{
    // The length is the bounds' half height: the segment reaches from their centre to their bottom.
    AABB bounds;
    if (GetObjectLocalBounds(bounds))
    {
        // Bounds from y 0 to 2 give extent 1 and centre 1, so the segment runs from 1 down to 0.
        // The length goes first: a changed centre then poses the shape with the new length.
        SetLength(bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetLength(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void RaycastCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Stored values reach the shape even though they equal what the setters would compare with.
        m_Shape->SetDimensions(Vector3f(m_Shape->GetDimensions().x, GetScaledLength(), 0.0f));
        // 3 is position plus rotation; the scale bit is not needed because the height was just
        // written.
        TransformChanged(3);
    }
    Super::AfterLoad(mode);
}

float RaycastCollider::GetScaledLength() const
{
    const Transform* transform = GetTransform();
    const float sy = transform != nullptr ? transform->GetLossyScale().y : 1.0f;
    // A mirrored object has a negative scale, but a height needs a size: scale -2 and length 1.5
    // give 3.
    const float length = std::fabs(sy * m_Length);
    return length < 1e-5f ? 1e-5f : length;
}

bool RaycastCollider::GetSegmentPose(PhysicsKit::Pose& pose) const
{
    const Transform* transform = GetTransform();
    if (transform == nullptr)
        return false;
    // The capsule is placed by its middle, half a length below the centre. The unscaled length is
    // used here because TransformPoint applies the scale.
    pose.position = transform->TransformPoint(m_Center - Vector3f(0.0f, m_Length * 0.5f, 0.0f));
    pose.rotation = transform->GetRotation() * AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kHalfTurn);
    return true;
}

void RaycastCollider::CreateShape(Rigidbody* ignoredBody)
{
    ReleaseShape();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::ShapeType::Capsule;
    desc.dimensions = Vector3f(GetIsTrigger() ? kTriggerRadius : kRayRadius, GetScaledLength(), 0.0f);
    desc.typeFlags = PhysicsKit::CapsuleFlag::kSweptShape;
    AttachShape(desc, true, ignoredBody);
}

void RaycastCollider::ApplyScale()
{
    if (m_Shape != nullptr)
        m_Shape->SetDimensions(Vector3f(m_Shape->GetDimensions().x, GetScaledLength(), 0.0f));
}

bool RaycastCollider::ComputeLocalPose(const Transform&, const Transform& body, Matrix4x4f& pose) const
{
    PhysicsKit::Pose segment;
    if (!GetSegmentPose(segment))
        return false;
    Matrix4x4f world;
    world.SetTR(segment.position, segment.rotation);
    // The body's matrix leaves out scale, so the local offset stays in world units, as the
    // segment's pose already is.
    pose = body.GetWorldToLocalMatrixNoScale();
    pose *= world;
    PhysicsKit::Pose check;
    // Only the success matters here; the caller converts the matrix again for its own use.
    return PoseFromMatrix(pose, check, kSourcePath, 164);
}

void RaycastCollider::PlaceStaticActor()
{
    PhysicsKit::Pose pose;
    if (m_Shape != nullptr && GetSegmentPose(pose) && pose.IsFinite())
        m_Shape->SetGlobalPose(pose);
}

void RaycastCollider::TransformChanged(int32_t mask)
{
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        const Transform* own = GetTransform();
        const Transform* bodyTransform = body->GetGameObject()->GetComponent<Transform>();
        Matrix4x4f local;
        PhysicsKit::Pose pose;
        if (own != nullptr && bodyTransform != nullptr && ComputeLocalPose(*own, *bodyTransform, local) &&
            PoseFromMatrix(local, pose, kSourcePath, 164))
            m_Shape->SetLocalPose(pose);
    }
    else
        PlaceStaticActor();
    if ((mask & kScaleChanged) != 0)
        ApplyScale();
}

void RaycastCollider::SetLength(float length)
{
    if (length == m_Length)
        return;
    m_Length = length;
    if (m_Shape != nullptr)
        m_Shape->SetDimensions(Vector3f(m_Shape->GetDimensions().x, GetScaledLength(), 0.0f));
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(3);
}
