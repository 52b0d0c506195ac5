#pragma once
// The spring joint keeps the anchors of its two bodies within a distance range and pulls them together with a
// spring and damper, over the kit's distance joint. The axis is not part of its file form.

#include "Runtime/Dynamics/Joint.h"

class SpringJoint : public Joint
{
    FENRA_OBJECT(SpringJoint, Joint)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Joint(allocator, mode) {}

    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferHeader(transfer, true, false);
        transfer.Transfer(m_Spring, "m_Spring", 0x800);
        transfer.Transfer(m_Damper, "m_Damper", 0x800);
        transfer.Transfer(m_MinDistance, "m_MinDistance", 0x800);
        transfer.Transfer(m_MaxDistance, "m_MaxDistance", 0x800);
        TransferTail(transfer);
    }

    void Create() override;
    void SetAnchor(const Vector3f& anchor) override;
    void SetAxis(const Vector3f& axis) override;

    void SetSpring(float spring);
    float GetSpring() const { return m_Spring; }
    void SetDamper(float damper);
    float GetDamper() const { return m_Damper; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }

private:
    PhysicsKit::DistanceJoint* Kit() const { return static_cast<PhysicsKit::DistanceJoint*>(m_KitJoint); }
    /// The kit's ends: the lesser stored distance is its minimum, the greater its maximum.
    void WriteDistances(PhysicsKit::DistanceJointDesc& desc) const;
    /// The live kit joint's description, changed by the function and loaded back.
    template <class Change> void UpdateKit(Change change)
    {
        if (Kit() == nullptr)
            return;
        PhysicsKit::DistanceJointDesc desc;
        Kit()->SaveToDesc(desc);
        change(desc);
        Kit()->LoadFromDesc(desc);
    }

    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.5f;
    float m_Spring = 2.0f;
    float m_Damper = 0.2f;
};
