/*
 * Gives Collider a capsule shape from a radius, a full height, a direction and a centre.
 * GetKitRadius and GetKitHeight turn the fields and the lossy scale into the kit's two dimensions,
 * and GetAxisRotation turns the kit's Y capsule onto the chosen direction. Creation, rescaling and
 * the setters use the first two, while the local pose, the static placement and the bounds share
 * the rotation, so these must agree on it.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_CLASS(CapsuleCollider)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

namespace
{
    constexpr const char* kSourcePath = "Runtime/Dynamics/CapsuleCollider";
    constexpr float kHalfTurn = 3.14159265358979f;
} // namespace

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::ResetFromContext()
{
    // The direction stays as it is.
    AABB bounds;
    if (GetObjectLocalBounds(bounds))
    {
        // The larger horizontal half extent wins so that the radius covers both: an extent of
        // (0.5, 1, 0.3) gives radius 0.5 and height 2.
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(2.0f * bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void CapsuleCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        ApplyScale();
        TransformChanged(kPlacementChanged | 3);
    }
    Super::AfterLoad(mode);
}

float CapsuleCollider::GetKitRadius() const
{
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    return r < 1e-5f ? 1e-5f : r;
}

float CapsuleCollider::GetKitHeight() const
{
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    float full = std::fabs(m_Height * s.y);
    full = full < 1e-5f ? 1e-5f : full;
    // m_Height includes both caps, so two scaled radii come off it: height 2 and radius 0.5 at
    // unit scale leave 1. The default height 1 with radius 0.5 leaves 0, which is raised to 1e-5,
    // practically a sphere.
    const float height = full - 2.0f * r;
    return height < 1e-5f ? 1e-5f : height;
}

Quaternionf CapsuleCollider::GetAxisRotation() const
{
    // A quarter turn about Z lays the Y axis along X, and one about X lays it along Z. Which end
    // points forward doesn't matter, because a capsule is symmetric. For the same reason the half
    // turn in the default case leaves it along Y; values other than 0 and 2 end up there.
    switch (m_Direction)
    {
        case 0:
            return AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), kHalfTurn * 0.5f);
        case 2:
            return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kHalfTurn * 0.5f);
        default:
            return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kHalfTurn);
    }
}

void CapsuleCollider::CreateShape(Rigidbody* ignoredBody)
{
    ReleaseShape();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::ShapeType::Capsule;
    desc.dimensions = Vector3f(GetKitRadius(), GetKitHeight(), 0.0f);
    AttachShape(desc, true, ignoredBody);
}

void CapsuleCollider::ApplyScale()
{
    if (m_Shape != nullptr)
        m_Shape->SetDimensions(Vector3f(GetKitRadius(), GetKitHeight(), 0.0f));
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape != nullptr)
    {
        // Only the radius: the height keeps the value computed with the previous radius until the next rebuild.
        m_Shape->SetDimensions(Vector3f(GetKitRadius(), m_Shape->GetDimensions().y, 0.0f));
        UpdateBodyMass();
    }
}

void CapsuleCollider::SetHeight(float height)
{
    if (height == m_Height)
        return;
    m_Height = height;
    if (m_Shape != nullptr)
    {
        // The radius is read back from the shape, so only the height changes here.
        m_Shape->SetDimensions(Vector3f(m_Shape->GetDimensions().x, GetKitHeight(), 0.0f));
        UpdateBodyMass();
    }
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    // The direction enters through GetAxisRotation alone, so the dimensions stay and only the
    // placement is redone.
    TransformChanged(kPlacementChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kPlacementChanged | 3);
}

bool CapsuleCollider::ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) const
{
    Matrix4x4f world;
    // The scale moves the centre through TransformPoint but stays out of the matrix, since the
    // dimensions already contain it. Multiplying by the body's scale-free inverse then expresses
    // the pose relative to the body.
    world.SetTR(own.TransformPoint(m_Center), own.GetRotation() * GetAxisRotation());
    pose = body.GetWorldToLocalMatrixNoScale();
    pose *= world;
    PhysicsKit::Pose check;
    return PoseFromMatrix(pose, check, kSourcePath, 242);
}

void CapsuleCollider::PlaceStaticActor()
{
    const Transform* transform = GetTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    PhysicsKit::Pose pose;
    pose.position = transform->TransformPoint(m_Center);
    pose.rotation = transform->GetRotation() * GetAxisRotation();
    // A non-finite pose is dropped, and the shape stays where it was.
    if (pose.IsFinite())
        m_Shape->SetGlobalPose(pose);
}

void CapsuleCollider::GetBounds(Vector3f& center, Vector3f& extent) const
{
    const Transform* transform = GetTransform();
    const float r = GetKitRadius();
    const float h = GetKitHeight();
    const Vector3f c = transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
    const Quaternionf q = transform != nullptr ? transform->GetRotation() * GetAxisRotation() : GetAxisRotation();
    // The capsule is a segment thickened by the radius, so the rotated half segment's absolute
    // components plus the radius give a tight box. Radius 0.5 and kit height 1 along Y give an
    // extent of (0.5, 1, 0.5).
    const Vector3f axis = RotateVectorByQuat(q, Vector3f(0.0f, h * 0.5f, 0.0f));
    center = c;
    extent = Vector3f(std::fabs(axis.x) + r, std::fabs(axis.y) + r, std::fabs(axis.z) + r);
}
