#pragma once
// Axis-aligned boxes: AABB (centre and half sizes, the serialized form) and MinMaxBounds (corners, the form
// for growing a box point by point).

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class AABB
{
public:
    Vector3f m_Center;
    /// Half sizes; expected to be non-negative.
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    /// True when the point lies inside or on the surface.
    bool Contains(const Vector3f& point) const;
    /// Grows the box just enough to hold the point.
    void Encapsulate(const Vector3f& point);

    bool operator==(const AABB& o) const { return m_Center == o.m_Center && m_Extent == o.m_Extent; }
    bool operator!=(const AABB& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "AABB"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    static const AABB zero;
};

inline const AABB AABB::zero;

class MinMaxBounds
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    /// The empty box: minimum +infinity, maximum -infinity, so the first point encapsulated becomes the box.
    constexpr MinMaxBounds() : m_Min(kInfinity, kInfinity, kInfinity), m_Max(-kInfinity, -kInfinity, -kInfinity) {}
    constexpr MinMaxBounds(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxBounds(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init() { *this = MinMaxBounds(); }
    bool IsEmpty() const { return m_Min.x > m_Max.x || m_Min.y > m_Max.y || m_Min.z > m_Max.z; }

    void Encapsulate(const Vector3f& point)
    {
        m_Min = Min(m_Min, point);
        m_Max = Max(m_Max, point);
    }
    void EncapsulateAABB(const AABB& box)
    {
        Encapsulate(box.GetMin());
        Encapsulate(box.GetMax());
    }

    Vector3f GetCenter() const { return (m_Max + m_Min) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    AABB ToAABB() const { return AABB(GetCenter(), GetExtent()); }
};

/// The box around box turned by rotation and moved by position.
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
/// The box around box brought back from the space that TransformAABB maps into.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
/// The box around box transformed by m. box and out may be the same.
void TransformAABBByMatrix3x3(const AABB& box, const Matrix3x3f& m, AABB& out);
/// The box around box transformed by m (the centre as a point). box and out may be the same.
void TransformAABBByMatrix(const AABB& box, const Matrix4x4f& m, AABB& out);

/// 0 when the point is inside or on the surface.
float SquaredDistancePointToAABB(const Vector3f& point, const AABB& box);
/// The point of the box nearest to point (point itself when it is inside) and the squared distance to it.
void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance);
