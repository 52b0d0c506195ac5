#pragma once
// Pushes the rigid body of its game object in every fixed step with four constant vectors: a force and a torque
// in world space and a force and a torque in the body's own frame. It runs in the fixed-behaviour list, so only
// while enabled and active; without a body (none yet, or destroyed under it) it does nothing, and a kinematic
// body ignores all four.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector3.h"

class Rigidbody;

class ConstantForce : public Behaviour
{
    FENRA_OBJECT(ConstantForce, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode), m_FixedNode(this) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Force, "m_Force", 0);
        transfer.Transfer(m_RelativeForce, "m_RelativeForce", 0);
        transfer.Transfer(m_Torque, "m_Torque", 0);
        transfer.Transfer(m_RelativeTorque, "m_RelativeTorque", 0);
    }

    void Reset() override;
    void FixedUpdate() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    /// The four calls of a step, in their order, each with force mode 0: any body type with Rigidbody's four
    /// force calls will do.
    template <class Body> void PushBody(Body& body) const
    {
        body.AddForce(m_Force, 0);
        body.AddRelativeForce(m_RelativeForce, 0);
        body.AddTorque(m_Torque, 0);
        body.AddRelativeTorque(m_RelativeTorque, 0);
    }

    void SetForce(const Vector3f& force) { m_Force = force; }
    const Vector3f& GetForce() const { return m_Force; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }

private:
    Vector3f m_Force = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_RelativeForce = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Torque = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
    BehaviourListNode m_FixedNode;
};
