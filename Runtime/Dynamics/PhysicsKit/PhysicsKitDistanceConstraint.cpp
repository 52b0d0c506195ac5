#include "Runtime/Dynamics/PhysicsKit/PhysicsKitDistanceConstraint.h"

namespace PhysicsKit
{
    namespace
    {
        /// Below this the anchors are as good as together and the line keeps its last direction.
        constexpr float kShortestLine = 1e-5f;
    } // namespace

    DistanceConstraint::DistanceConstraint(btRigidBody& body0, btRigidBody& body1, const btVector3& pivot0,
                                           const btVector3& pivot1)
        // The type only matters to Bullet's debug drawing, which treats an unknown one as having nothing to draw.
        : btTypedConstraint(MAX_CONSTRAINT_TYPE, body0, body1), m_Pivot{pivot0, pivot1}
    {
        Measure();
    }

    void DistanceConstraint::Configure(const DistanceJointDesc& desc)
    {
        m_MinDistance = desc.minDistance;
        m_MaxDistance = desc.maxDistance;
        m_Spring = desc.spring.spring;
        m_Damper = desc.spring.damper;
        m_RestLength = desc.spring.targetValue;
        m_Flags = desc.flags;
    }

    float DistanceConstraint::CurrentDistance() const
    {
        const btVector3 anchor0 = m_rbA.getCenterOfMassTransform() * m_Pivot[0];
        const btVector3 anchor1 = m_rbB.getCenterOfMassTransform() * m_Pivot[1];
        return (anchor1 - anchor0).length();
    }

    void DistanceConstraint::Measure()
    {
        m_Arm[0] = m_rbA.getCenterOfMassTransform().getBasis() * m_Pivot[0];
        m_Arm[1] = m_rbB.getCenterOfMassTransform().getBasis() * m_Pivot[1];
        const btVector3 line =
            (m_rbB.getCenterOfMassPosition() + m_Arm[1]) - (m_rbA.getCenterOfMassPosition() + m_Arm[0]);
        m_Distance = line.length();
        if (m_Distance > kShortestLine)
            m_Line = line / m_Distance;
    }

    void DistanceConstraint::getInfo1(btConstraintInfo1* info)
    {
        Measure();
        const bool beyondMax = (m_Flags & DistanceJointFlag::kMaxDistanceEnabled) != 0 && m_Distance > m_MaxDistance;
        const bool belowMin = (m_Flags & DistanceJointFlag::kMinDistanceEnabled) != 0 && m_Distance < m_MinDistance;
        m_LimitRow = beyondMax || belowMin;
        // A spring at its rest length along a vanishing line has no direction to pull in.
        m_SpringRow = (m_Flags & DistanceJointFlag::kSpringEnabled) != 0 && (m_Spring > 0.0f || m_Damper > 0.0f) &&
                      (m_Distance > kShortestLine || m_RestLength > kShortestLine);
        info->m_numConstraintRows = (m_LimitRow ? 1 : 0) + (m_SpringRow ? 1 : 0);
        info->nub = 6 - info->m_numConstraintRows;
    }

    void DistanceConstraint::getInfo2(btConstraintInfo2* info)
    {
        const float stepRate = info->fps;
        int row = 0;
        if (m_LimitRow)
        {
            // The row's velocity is the anchors' closing speed; a positive impulse pulls them together.
            const float correction = stepRate * info->erp;
            if (m_Distance > m_MaxDistance && (m_Flags & DistanceJointFlag::kMaxDistanceEnabled) != 0)
                WriteRow(*info, row, correction * (m_Distance - m_MaxDistance), 0.0f, SIMD_INFINITY, 0.0f);
            else
                WriteRow(*info, row, correction * (m_Distance - m_MinDistance), -SIMD_INFINITY, 0.0f, 0.0f);
            ++row;
        }
        if (m_SpringRow)
        {
            // The implicit spring-damper: over a step h the row's impulse P solves u' + g P = b with u' the
            // closing speed after it, error reduction h k / (h k + c) in b and mixing g = 1 / (h (h k + c)).
            // Bullet's iterations only converge for small mixing, so the impulse is solved here, for the bodies'
            // velocities now, and the row is held at exactly that impulse.
            const float step = 1.0f / stepRate;
            const float stiffness = step * m_Spring + m_Damper;
            const float reduction = step * m_Spring / stiffness;
            const float target = stepRate * reduction * (m_Distance - m_RestLength);
            const float mixing = 1.0f / (step * stiffness);
            const float impulse = (target - ClosingSpeed(step)) / (RowInverseMass() + mixing);
            WriteRow(*info, row, 0.0f, impulse, impulse, 0.0f);
        }
    }

    float DistanceConstraint::ClosingSpeed(float step) const
    {
        // With what this step's forces (gravity among them) add before the solver runs, as Bullet's solver does.
        const auto pointVelocity = [step](const btRigidBody& body, const btVector3& arm)
        {
            const btVector3 linear = body.getLinearVelocity() + body.getTotalForce() * body.getInvMass() * step;
            const btVector3 angular =
                body.getAngularVelocity() + body.getInvInertiaTensorWorld() * body.getTotalTorque() * step;
            return linear + angular.cross(arm);
        };
        return m_Line.dot(pointVelocity(m_rbA, m_Arm[0]) - pointVelocity(m_rbB, m_Arm[1]));
    }

    float DistanceConstraint::RowInverseMass() const
    {
        const btVector3 angular0 = m_Arm[0].cross(m_Line);
        const btVector3 angular1 = m_Arm[1].cross(m_Line);
        return m_rbA.getInvMass() + angular0.dot(m_rbA.getInvInertiaTensorWorld() * angular0) + m_rbB.getInvMass() +
               angular1.dot(m_rbB.getInvInertiaTensorWorld() * angular1);
    }

    void DistanceConstraint::WriteRow(btConstraintInfo2& info, int row, float error, float low, float high,
                                      float cfm) const
    {
        const int at = row * info.rowskip;
        const btVector3 angular0 = m_Arm[0].cross(m_Line);
        const btVector3 angular1 = m_Arm[1].cross(m_Line);
        for (int i = 0; i < 3; ++i)
        {
            info.m_J1linearAxis[at + i] = m_Line[i];
            info.m_J1angularAxis[at + i] = angular0[i];
            if (info.m_J2linearAxis != nullptr)
                info.m_J2linearAxis[at + i] = -m_Line[i];
            info.m_J2angularAxis[at + i] = -angular1[i];
        }
        info.m_constraintError[at] = error;
        info.m_lowerLimit[at] = low;
        info.m_upperLimit[at] = high;
        info.cfm[at] = cfm;
    }
} // namespace PhysicsKit
