/*
 * Keeps a sphere shape in the physics kit in step with a stored radius and centre. Every size
 * given to the kit comes from GetKitRadius, which applies the transform's current scale, so the
 * stored radius stays unscaled. Without a shape the setters only store their value, and
 * CreateShape reads the radius when it runs.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_CLASS(SphereCollider)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::ResetFromContext()
{
    AABB bounds;
    if (GetObjectLocalBounds(bounds))
    {
        // The largest half extent wins: extents of (1, 2, 0.5) give a radius of 2, though the
        // corners of the box can still lie outside the sphere.
        SetRadius(std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z)));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void SphereCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // The members already hold the loaded values, so SetRadius and SetCenter would return
        // early. The shape is therefore updated directly.
        ApplyScale();
        TransformChanged(kPlacementChanged | 3);
    }
    Super::AfterLoad(mode);
}

float SphereCollider::GetKitRadius() const
{
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // A sphere cannot stretch, so the axis with the largest absolute scale decides: radius 0.5
    // under scale (1, -3, 2) gives 1.5.
    const float radius = std::fabs(m_Radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}));
    // NaN stays NaN, so the kit refuses it.
    return radius < 1e-5f ? 1e-5f : radius;
}

void SphereCollider::CreateShape(Rigidbody* ignoredBody)
{
    ReleaseShape();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::ShapeType::Sphere;
    const float radius = GetKitRadius();
    desc.dimensions = Vector3f(radius, radius, radius);
    AttachShape(desc, true, ignoredBody);
}

void SphereCollider::ApplyScale()
{
    if (m_Shape == nullptr)
        return;
    const float radius = GetKitRadius();
    m_Shape->SetDimensions(Vector3f(radius, radius, radius));
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape != nullptr)
    {
        // The new dimensions must be in place before the body's mass is worked out again.
        ApplyScale();
        UpdateBodyMass();
    }
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kPlacementChanged | 3);
}

void SphereCollider::GetBounds(Vector3f& center, Vector3f& extent) const
{
    const Transform* transform = GetTransform();
    center = transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
    const float radius = GetKitRadius();
    // Rotation does not change a sphere's box, so one radius serves all three axes.
    extent = Vector3f(radius, radius, radius);
}
