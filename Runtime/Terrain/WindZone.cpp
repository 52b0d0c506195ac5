/*
 * Turns wind zones into a force on a box. A zone links its own node into one shared list while it
 * is active, and a total walks that list and adds up what each zone gives for the same box and
 * time. A single zone first works out a pulse from the time and the box's centre, then a direction
 * by mode, and multiplies the two; distance weakens only the spherical kind.
 */
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

#include <cmath>

FENRA_IMPLEMENT_CLASS(WindZone)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(WindZone)

WindZoneList& GetWindZoneList()
{
    static WindZoneList s_Zones;
    return s_Zones;
}

WindZone::WindZone(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode), m_Node(this) {}

WindZone::~WindZone()
{
    m_Node.RemoveFromList();
}

void WindZone::AddToUpdateLists()
{
    GetWindZoneList().push_back(m_Node);
}

void WindZone::RemoveFromUpdateLists()
{
    m_Node.RemoveFromList();
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Vector3f& center = bounds.m_Center;
    // Ten units along x or z shift the angle by 1 radian. Time adds pi times the frequency per
    // second, so at the default 0.01 the first cosine repeats every 200 seconds.
    const float angle = center.x * 0.1f + time * static_cast<float>(M_PI) * m_WindPulseFrequency + center.z * 0.1f;
    // 0.333 rather than a third: with magnitude 1 the pulse peaks at 1.999.
    float pulse =
        1.0f + (std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f * m_WindPulseMagnitude;

    // Without a transform the zone acts as if it stood at the origin facing +z.
    const Transform* transform = GetGameObject() != nullptr ? GetGameObject()->GetComponent<Transform>() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    Vector3f direction;
    if (m_Mode == kDirectional)
    {
        direction = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                         : Vector3f(0.0f, 0.0f, 1.0f);
    }
    else
    {
        // A zone without reach blows on nothing (and would divide by zero below).
        if (!(m_Radius > 0.0f))
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        // Measured to the nearest point of the box, so a box around the zone gets the full 1.
        const float falloff = 1.0f - SquaredDistancePointToAABB(position, bounds) / (m_Radius * m_Radius);
        if (falloff <= 0.0f)
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        pulse *= falloff;
        // Half-way between the box's centre and its top.
        const Vector3f target(center.x, center.y + 0.5f * bounds.m_Extent.y, center.z);
        direction = target - position;
    }
    // No direction (a zero forward axis, or the target on the zone) pushes nowhere; the turbulence stays.
    direction = NormalizeSafe(direction, Vector3f::zero);
    // The main strength scales only x, y and z; turbulence follows the pulse alone.
    const float strength = m_WindMain * pulse;
    return Vector4f(direction.x * strength, direction.y * strength, direction.z * strength, m_WindTurbulence * pulse);
}

Vector4f ComputeTotalWindForce(WindZoneList& zones, const AABB& bounds, float time)
{
    Vector4f total(0.0f, 0.0f, 0.0f, 0.0f);
    for (WindZoneList::iterator it = zones.begin(); it != zones.end(); ++it)
        total = total + it->GetData()->ComputeWindForce(bounds, time);
    return total;
}

Vector4f ComputeTotalWindForce(WindZoneList& zones, const AABB& bounds)
{
    TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    return ComputeTotalWindForce(zones, bounds, now);
}
