/*
 * Gives Collider a box shape built from a size and a centre in object space. The size is
 * multiplied by the lossy scale and halved to become the kit shape's dimensions, while the centre
 * only affects where the shape is placed. The setters store a changed value first and push it on
 * if a shape exists; otherwise it waits for CreateShape.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Runtime/Graphics/Transform.h"

#include <cmath>

FENRA_IMPLEMENT_CLASS(BoxCollider)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void BoxCollider::ResetFromContext()
{
    AABB bounds;
    if (GetObjectLocalBounds(bounds))
    {
        // The bounds hold half extents, so an extent of (1, 2, 0.5) becomes a size of (2, 4, 1).
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void BoxCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Loading writes the fields without going through the setters, so a live shape needs both
        // its dimensions and its placement refreshed.
        ApplyScale();
        TransformChanged(kPlacementChanged | 3);
    }
    Super::AfterLoad(mode);
}

Vector3f BoxCollider::GetKitHalfExtents() const
{
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // The absolute value keeps a mirrored scale from giving negative extents: size 3 at scale -2
    // gives 3.
    return Vector3f(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f),
                    std::fabs(s.z * m_Size.z * 0.5f));
}

void BoxCollider::CreateShape(Rigidbody* ignoredBody)
{
    ReleaseShape();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::ShapeType::Box;
    desc.dimensions = GetKitHalfExtents();
    AttachShape(desc, true, ignoredBody);
}

void BoxCollider::ApplyScale()
{
    if (m_Shape != nullptr)
        m_Shape->SetDimensions(GetKitHalfExtents());
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size == m_Size)
        return;
    m_Size = size;
    if (m_Shape != nullptr)
    {
        m_Shape->SetDimensions(GetKitHalfExtents());
        UpdateBodyMass();
    }
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kPlacementChanged | 3);
}
