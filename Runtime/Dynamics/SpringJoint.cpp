/*
 * Drives the kit's distance joint from a stored spring, damper and two distances. The setters for
 * these store the value first and then edit a live joint through UpdateKit, which does nothing
 * when there is none. Create fills a whole description from the stored values and passes it to
 * LoadOrCreate.
 */
#include "Runtime/Dynamics/SpringJoint.h"

#include <algorithm>

FENRA_IMPLEMENT_CLASS(SpringJoint)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

void SpringJoint::Reset()
{
    Joint::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::WriteDistances(PhysicsKit::DistanceJointDesc& desc) const
{
    // The stored values may be in either order and stay as they were set. A minimum of 3 with a
    // maximum of 1 gives the kit 1 to 3, and raising the maximum to 5 later gives 3 to 5.
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
}

void SpringJoint::Create()
{
    PhysicsKit::DistanceJointDesc desc;
    // Starting from the running joint's description carries over the settings that are not
    // overwritten below.
    if (IsSimulating())
        Kit()->SaveToDesc(desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    WriteDistances(desc);
    desc.flags |= PhysicsKit::DistanceJointFlag::kMaxDistanceEnabled |
                  PhysicsKit::DistanceJointFlag::kMinDistanceEnabled | PhysicsKit::DistanceJointFlag::kSpringEnabled;
    if (!FillJointDesc(desc))
        return;
    LoadOrCreate<PhysicsKit::DistanceJointDesc, PhysicsKit::DistanceJoint>(desc,
                                                                           &PhysicsKit::Scene::CreateDistanceJoint);
}

void SpringJoint::SetAnchor(const Vector3f& anchor)
{
    Joint::SetAnchor(anchor);
    UpdateFrames<PhysicsKit::DistanceJointDesc, PhysicsKit::DistanceJoint>(kAnchors);
}

void SpringJoint::SetAxis(const Vector3f& axis)
{
    Joint::SetAxis(axis);
    UpdateFrames<PhysicsKit::DistanceJointDesc, PhysicsKit::DistanceJoint>(kAxes);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    UpdateKit([this](PhysicsKit::DistanceJointDesc& desc) { desc.spring.spring = m_Spring; });
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    UpdateKit([this](PhysicsKit::DistanceJointDesc& desc) { desc.spring.damper = m_Damper; });
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    // Both ends are written again, since a new minimum above the maximum swaps their roles.
    UpdateKit([this](PhysicsKit::DistanceJointDesc& desc) { WriteDistances(desc); });
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    UpdateKit([this](PhysicsKit::DistanceJointDesc& desc) { WriteDistances(desc); });
}
