/*
 * Tests, grows, transforms and measures axis-aligned boxes stored as centre and half sizes. The
 * transforms map the centre as a point and take the new half sizes from AbsoluteTransformExtent,
 * so the result encloses the mapped box. Both point distance functions work on the offset from the
 * centre and share ClampIntoBox. No state is kept between calls.
 */
#include "Runtime/Geometry/AABB.h"

#include <cmath>

bool AABB::Contains(const Vector3f& point) const
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] < m_Center[axis] - m_Extent[axis] || point[axis] > m_Center[axis] + m_Extent[axis])
            return false;
    }
    return true;
}

void AABB::Encapsulate(const Vector3f& point)
{
    // Growing one side shifts both the centre and the half size, so the work is done on a copy in
    // corner form. With x from 0 to 2, a point at 4 gives 0 to 4: centre 2, half size 2.
    MinMaxBounds bounds(*this);
    bounds.Encapsulate(point);
    m_Center = bounds.GetCenter();
    m_Extent = bounds.GetExtent();
}

namespace
{
    /// The half sizes of the box that encloses a box of half sizes extent after the linear map m.
    Vector3f AbsoluteTransformExtent(const Matrix3x3f& m, const Vector3f& extent)
    {
        Vector3f result;
        for (int row = 0; row < 3; ++row)
        {
            // The absolute values pick the farthest corner for this axis, whatever the signs in m.
            // A cube of half size 0.5 turned 45 degrees about y gets 0.354 + 0.354 = 0.707 on x.
            result[row] = std::fabs(m.Get(row, 0) * extent.x) + std::fabs(m.Get(row, 1) * extent.y) +
                          std::fabs(m.Get(row, 2) * extent.z);
        }
        return result;
    }
} // namespace

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    const Vector3f extent = AbsoluteTransformExtent(m, box.m_Extent);
    out.m_Center = m.MultiplyPoint3(box.m_Center) + position;
    out.m_Extent = extent;
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    // The conjugate undoes the rotation of a unit quaternion. The position is subtracted before
    // turning back because TransformAABB adds it after turning.
    QuaternionToMatrix(Conjugate(rotation), m);
    const Vector3f extent = AbsoluteTransformExtent(m, box.m_Extent);
    out.m_Center = m.MultiplyPoint3(box.m_Center - position);
    out.m_Extent = extent;
}

void TransformAABBByMatrix3x3(const AABB& box, const Matrix3x3f& m, AABB& out)
{
    const Vector3f extent = AbsoluteTransformExtent(m, box.m_Extent);
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

void TransformAABBByMatrix(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    // Half sizes are not points, so the translation of m must stay out of them.
    const Vector3f extent = AbsoluteTransformExtent(Matrix3x3f(m), box.m_Extent);
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

namespace
{
    /// Clamps offset (point minus centre) into the box and returns the squared length that was cut off.
    float ClampIntoBox(Vector3f& offset, const Vector3f& extent)
    {
        float sqrDistance = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (offset[axis] < -extent[axis])
            {
                // Each axis adds its own squared overshoot: an offset of -2 against a half size of
                // 1 adds 1 and becomes -1.
                sqrDistance += Sqr(offset[axis] + extent[axis]);
                offset[axis] = -extent[axis];
            }
            else if (offset[axis] > extent[axis])
            {
                sqrDistance += Sqr(offset[axis] - extent[axis]);
                offset[axis] = extent[axis];
            }
        }
        return sqrDistance;
    }
} // namespace

float SquaredDistancePointToAABB(const Vector3f& point, const AABB& box)
{
    Vector3f offset = point - box.m_Center;
    return ClampIntoBox(offset, box.m_Extent);
}

void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance)
{
    Vector3f offset = point - box.m_Center;
    const float sum = ClampIntoBox(offset, box.m_Extent);
    // With a zero sum the point is returned as it came, without the rounding of subtracting and
    // re-adding the centre.
    if (sum != 0.0f)
    {
        closest = box.m_Center + offset;
        sqrDistance = sum;
    }
    else
    {
        closest = point;
        sqrDistance = 0.0f;
    }
}
