#pragma once
// The Bullet constraint behind the kit's distance joint: rows along the line between the two anchors. A limit row
// holds the distance within its enforced ends (an inequality: it only pulls beyond the maximum and only pushes
// below the minimum); a soft row pulls it towards the spring's rest length with the spring and damper, solved
// implicitly so that stiff springs stay stable. Included by the kit's joint code only.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"

namespace PhysicsKit
{
    class DistanceConstraint final : public btTypedConstraint
    {
    public:
        /// The pivots are in the bodies' centre-of-mass frames (world space for the fixed body).
        DistanceConstraint(btRigidBody& body0, btRigidBody& body1, const btVector3& pivot0, const btVector3& pivot1);

        /// The description's ends, spring and flags; checked before.
        void Configure(const DistanceJointDesc& desc);
        /// The anchors' distance for the bodies' current poses.
        float CurrentDistance() const;

        void getInfo1(btConstraintInfo1* info) override;
        void getInfo2(btConstraintInfo2* info) override;
        // No per-row parameters: the kit sets everything through the description.
        void setParam(int, btScalar, int) override {}
        btScalar getParam(int, int) const override { return 0.0f; }

    private:
        /// Where the anchors are and the unit line from anchor 0 to anchor 1.
        void Measure();
        /// How fast anchor 0 moves towards anchor 1 along the line once the step's forces are added.
        float ClosingSpeed(float step) const;
        /// The inverse of the mass the line's row moves: both bodies' along the line and about their arms.
        float RowInverseMass() const;
        /// Writes one row along the line: the row's error, its impulse bounds and its constraint force mixing.
        void WriteRow(btConstraintInfo2& info, int row, float error, float low, float high, float cfm) const;

        btVector3 m_Pivot[2];
        float m_MinDistance = 0.0f;
        float m_MaxDistance = 0.0f;
        float m_Spring = 0.0f;
        float m_Damper = 0.0f;
        float m_RestLength = 0.0f;
        uint32_t m_Flags = 0;

        // From the last measure, for the solver's rows of this step.
        btVector3 m_Arm[2];
        btVector3 m_Line = btVector3(1.0f, 0.0f, 0.0f);
        float m_Distance = 0.0f;
        bool m_LimitRow = false;
        bool m_SpringRow = false;
    };
} // namespace PhysicsKit
