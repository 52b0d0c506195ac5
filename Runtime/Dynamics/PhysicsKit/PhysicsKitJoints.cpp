// The kit's joints over Bullet's six-degree-of-freedom spring constraint (the distance joint over one of our own):
// which descriptions are valid, the revolute, six-degree-of-freedom and distance kinds, and their breaking after
// each step.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitDistanceConstraint.h"

#include "Runtime/Math/FloatMath.h"

#include <algorithm>

namespace PhysicsKit
{
    namespace
    {
        // Bullet's constraint rows: three linear, then the angular ones about the frame's x (the axis: twist),
        // y (the normal) and z.
        constexpr int kTwistRow = 3;
        /// Bullet multiplies a motor's target by masses; an unbounded target must stay finite there.
        constexpr float kLargestMotorTarget = 1.0e6f;
        /// The step a soft stop's spring and damper are turned into error reduction and mixing for.
        constexpr float kSoftLimitStep = 0.02f;

        // A NaN length makes the comparison false, so such a vector is refused as well.
        bool IsUnitWithin(const Vector3f& v, float tolerance)
        {
            return std::fabs(Magnitude(v) - 1.0f) <= tolerance;
        }

        // Axis and normal may be up to 0.1 off in length and in their dot product, because FrameOf
        // normalizes and squares them up. Keeping them nearly perpendicular also keeps their cross
        // product well away from zero, which FrameOf divides by when it normalizes.
        bool IsFrameValid(const Vector3f& axis, const Vector3f& normal, const Vector3f& anchor)
        {
            return IsFinite(axis) && IsFinite(normal) && IsFinite(anchor) && IsUnitWithin(axis, 0.1f) &&
                   IsUnitWithin(normal, 0.1f) && std::fabs(Dot(axis, normal)) <= 0.1f;
        }

        // Zero is refused because Broke compares with a plain greater-than: a limit of 0 would
        // break the joint under the slightest load.
        bool IsLimitValid(float value)
        {
            return IsFinite(value) && value > 0.0f;
        }

        bool IsUnitInterval(float value)
        {
            return IsFinite(value) && value >= 0.0f && value <= 1.0f;
        }

        // Low and high may be equal, which holds the row at that one angle; a low above the high
        // must not get through, since Bullet reads that as a free row.
        bool IsLimitPairValid(const JointLimitPairDesc& limit)
        {
            return IsFinite(limit.low.value) && IsFinite(limit.high.value) && limit.low.value <= limit.high.value &&
                   IsUnitInterval(limit.low.restitution) && IsUnitInterval(limit.high.restitution) &&
                   IsUnitInterval(limit.low.hardness) && IsUnitInterval(limit.high.hardness);
        }

        bool IsMotorValid(const MotorDesc& motor)
        {
            return IsFinite(motor.velTarget) && IsFinite(motor.maxForce) && motor.maxForce >= 0.0f;
        }

        // The target may be negative here, as suits an angle; a kind that needs more, such as the
        // distance joint, adds its own check.
        bool IsSpringValid(const SpringDesc& spring)
        {
            return IsFinite(spring.spring) && spring.spring >= 0.0f && IsFinite(spring.damper) &&
                   spring.damper >= 0.0f && IsFinite(spring.targetValue);
        }

        bool IsSoftLimitValid(const SoftLimitDesc& limit)
        {
            return IsFinite(limit.value) && IsUnitInterval(limit.restitution) && IsFinite(limit.spring) &&
                   limit.spring >= 0.0f && IsFinite(limit.damping) && limit.damping >= 0.0f;
        }

        // Comparing with both flags combined refuses a drive type that has any higher bit set.
        bool IsDriveValid(const SixDofDriveDesc& drive)
        {
            return drive.driveType <= (SixDofDriveType::kPosition | SixDofDriveType::kVelocity) &&
                   IsFinite(drive.spring) && drive.spring >= 0.0f && IsFinite(drive.damping) && drive.damping >= 0.0f &&
                   IsFinite(drive.forceLimit) && drive.forceLimit >= 0.0f;
        }

        // Length is not checked, since ApplyDrives passes the orientation through UnitRotation
        // before using it.
        bool IsFiniteRotation(const Quaternionf& q)
        {
            return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w);
        }

        /// A limited swing's value in [0, pi], or [0, pi / 2] when the other swing is free.
        bool IsSwingValid(JointMotion motion, const SoftLimitDesc& limit, JointMotion other)
        {
            // A locked or free swing does not use its limit value, so the value's range does not
            // matter.
            if (motion != JointMotion::Limited)
                return true;
            const float largest = other == JointMotion::Free ? 0.5f * SIMD_PI : SIMD_PI;
            return limit.value >= 0.0f && limit.value <= largest;
        }

        bool IsKnownMotion(JointMotion motion)
        {
            // The cast to unsigned turns a negative value into a very large one, so a single
            // comparison covers both ends.
            return static_cast<uint32_t>(motion) <= static_cast<uint32_t>(JointMotion::Free);
        }

        /// The frame of one body: x along the axis, y along the normal made orthogonal to it, z the third.
        btTransform FrameOf(const JointDesc& desc, int body)
        {
            // The third axis comes from axis x normal, and the normal is then rebuilt as third x
            // axis, so the result is orthonormal and right-handed even when the input is slightly
            // off. For axis (1, 0, 0) and normal (0.1, 0.99, 0) the third is (0, 0, 1) and the
            // normal becomes (0, 1, 0).
            const btVector3 axis = ToBullet(desc.localAxis[body]).normalized();
            const btVector3 binormal = axis.cross(ToBullet(desc.localNormal[body])).normalized();
            const btVector3 normal = binormal.cross(axis);
            // The constructor takes its numbers row by row, so listing them this way puts axis,
            // normal and third in columns 0, 1 and 2.
            btMatrix3x3 basis(axis.x(), normal.x(), binormal.x(), axis.y(), normal.y(), binormal.y(), axis.z(),
                              normal.z(), binormal.z());
            return btTransform(basis, ToBullet(desc.localAnchor[body]));
        }

        /// A frame in the actor's frame turned into one in the Bullet body's (centre-of-mass) frame.
        btTransform BodyFrame(const Actor* actor, const btTransform& frame)
        {
            // Without an actor the joint is tied to the world through Bullet's fixed body, so the
            // frame is already the one needed.
            if (actor == nullptr)
                return frame;
            // With an unrotated mass frame at (0, 1, 0), an anchor at (0, 3, 0) in the actor's
            // frame ends up at (0, 2, 0) from the centre of mass.
            return ToBullet(actor->GetMassFrame()).inverse() * frame;
        }

        // The cast is unchecked, so the actor must be one of the kit's own with a rigid body;
        // AcceptsJointBodies makes sure of that before a joint is built or reloaded. A null actor
        // stands for the world and gives Bullet's shared fixed body.
        btRigidBody& BodyOf(Actor* actor)
        {
            return actor != nullptr ? *static_cast<BulletActor*>(actor)->GetBody() : btTypedConstraint::getFixedBody();
        }

        /// Locked rows hold zero; free rows have a low above their high.
        void SetMotion(btGeneric6DofSpring2Constraint& constraint, int row, JointMotion motion)
        {
            // A limited row must not come here, because everything but free is locked; ApplyLimits
            // sets limited rows itself.
            if (motion == JointMotion::Free)
                constraint.setLimit(row, 1.0f, -1.0f);
            else
                constraint.setLimit(row, 0.0f, 0.0f);
        }

        /// Bullet's angular limits live in [-pi, pi].
        float ClampAngle(float angle)
        {
            return std::clamp(angle, -SIMD_PI, SIMD_PI);
        }
    } // namespace

    // [SECTION] Descriptions

    bool JointDesc::IsValid() const
    {
        // The first actor is required, while the second may be null for a joint to the world. Both
        // frames are checked either way, as both go into the constraint.
        return actor[0] != nullptr && actor[0] != actor[1] &&
               IsFrameValid(localAxis[0], localNormal[0], localAnchor[0]) &&
               IsFrameValid(localAxis[1], localNormal[1], localAnchor[1]) && IsLimitValid(maxForce) &&
               IsLimitValid(maxTorque);
    }

    bool RevoluteJointDesc::IsValid() const
    {
        // Limit, motor and spring must be valid even when their flags are off, because SetFlags
        // can switch them on later without checking them again.
        return JointDesc::IsValid() && IsLimitPairValid(limit) && IsMotorValid(motor) && IsSpringValid(spring) &&
               IsFinite(projectionDistance) && projectionDistance >= 0.0f && IsFinite(projectionAngle) &&
               projectionAngle >= 0.02f;
    }

    bool SixDofJointDesc::IsValid() const
    {
        if (!JointDesc::IsValid() || !IsKnownMotion(xMotion) || !IsKnownMotion(yMotion) || !IsKnownMotion(zMotion) ||
            !IsKnownMotion(twistMotion) || !IsKnownMotion(swing1Motion) || !IsKnownMotion(swing2Motion))
            return false;
        // The linear value is used as plus and minus the same distance, so a negative one would
        // turn low and high around and free the row.
        if (!IsSoftLimitValid(linearLimit) || linearLimit.value < 0.0f || !IsSoftLimitValid(swing1Limit) ||
            !IsSoftLimitValid(swing2Limit) || !IsSoftLimitValid(twistLimit.low) || !IsSoftLimitValid(twistLimit.high))
            return false;
        // Each swing's range depends on whether the other one is free, so the two are checked
        // against each other in both directions.
        if (!IsSwingValid(swing1Motion, swing1Limit, swing2Motion) ||
            !IsSwingValid(swing2Motion, swing2Limit, swing1Motion) || twistLimit.low.value < -SIMD_PI ||
            twistLimit.high.value > SIMD_PI || twistLimit.low.value > twistLimit.high.value)
            return false;
        for (const SixDofDriveDesc* drive : {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive})
            if (!IsDriveValid(*drive))
                return false;
        // The slerp drive turns all three angular rows together, so none of them may be locked;
        // the gear flag only rules out a locked twist.
        const bool angularLocked = twistMotion == JointMotion::Locked || swing1Motion == JointMotion::Locked ||
                                   swing2Motion == JointMotion::Locked;
        if (((flags & SixDofJointFlag::kSlerpDrive) != 0 && angularLocked) ||
            ((flags & SixDofJointFlag::kGearEnabled) != 0 && twistMotion == JointMotion::Locked))
            return false;
        return IsFinite(drivePosition) && IsFiniteRotation(driveOrientation) && IsFinite(driveLinearVelocity) &&
               IsFinite(driveAngularVelocity) && IsFinite(projectionDistance) && projectionDistance >= 0.0f &&
               IsFinite(projectionAngle) && IsFinite(gearRatio);
    }

    bool DistanceJointDesc::IsValid() const
    {
        // The shared spring check allows a negative target, but here the target goes with
        // distances and so must not be below 0.
        return JointDesc::IsValid() && IsFinite(maxDistance) && maxDistance >= 0.0f && IsFinite(minDistance) &&
               minDistance >= 0.0f && IsSpringValid(spring) && spring.targetValue >= 0.0f;
    }

    // [SECTION] The Bullet constraint behind a joint

    btGeneric6DofSpring2Constraint& JointConstraint::Bind(const JointDesc& desc)
    {
        auto constraint = std::make_unique<btGeneric6DofSpring2Constraint>(BodyOf(desc.actor[0]), BodyOf(desc.actor[1]),
                                                                           BodyFrame(desc.actor[0], FrameOf(desc, 0)),
                                                                           BodyFrame(desc.actor[1], FrameOf(desc, 1)));
        // The reference is taken before ownership moves to the other Bind, and it stays good
        // because moving a unique_ptr does not move the constraint.
        btGeneric6DofSpring2Constraint& sixDof = *constraint;
        Bind(desc, std::move(constraint));
        // Set only after the other Bind, whose call to Unbind clears this pointer when an earlier
        // constraint is replaced.
        m_SixDof = &sixDof;
        return sixDof;
    }

    void JointConstraint::Bind(const JointDesc& desc, std::unique_ptr<btTypedConstraint> constraint)
    {
        // Takes any earlier constraint out of the world first. It has to come before the actors
        // are stored, since Unbind sets them to null.
        Unbind(JointState::Unbound);
        m_Actor[0] = desc.actor[0];
        m_Actor[1] = desc.actor[1];
        // The joint's point as seen from body 0's centre of mass; Broke needs it to separate the
        // joint's own torque from the moment of its force.
        m_PivotInBody0 =
            BodyFrame(desc.actor[0], btTransform(btMatrix3x3::getIdentity(), ToBullet(desc.localAnchor[0])))
                .getOrigin();
        m_Constraint = std::move(constraint);
        // The kit breaks joints by its own limits after the step; Bullet's threshold never fires.
        m_Constraint->setBreakingImpulseThreshold(SIMD_INFINITY);
        // Bullet writes the force and torque of each step through this pointer, so the feedback
        // member must stay in place for as long as the constraint exists. Without it Broke would
        // have nothing to compare.
        m_Constraint->setJointFeedback(&m_Feedback);
        m_Constraint->enableFeedback(true);
        m_Constraint->setUserConstraintPtr(desc.userData);
        SetBreakable(desc.maxForce, desc.maxTorque);
        // The second argument switches off collisions between the two joined bodies.
        m_Scene.GetWorld().addConstraint(m_Constraint.get(), true);
        // A sleeping body would not respond to the new constraint until something else woke it, so
        // both are woken here. The shared fixed body is left alone.
        BodyOf(desc.actor[0]).activate(true);
        if (desc.actor[1] != nullptr)
            BodyOf(desc.actor[1]).activate(true);
        m_State = JointState::Simulating;
    }

    // Can be called with nothing bound, in which case it only clears the actors and sets the
    // state. The state passed in tells a broken joint from one that merely lost its constraint.
    void JointConstraint::Unbind(JointState state)
    {
        if (m_Constraint != nullptr)
        {
            // The world keeps a plain pointer to the constraint, so it has to be removed there
            // before it is destroyed.
            m_Scene.GetWorld().removeConstraint(m_Constraint.get());
            m_Constraint.reset();
            m_SixDof = nullptr;
        }
        m_Actor[0] = m_Actor[1] = nullptr;
        m_State = state;
    }

    bool JointConstraint::Broke(float dt, float& impulse) const
    {
        if (m_Constraint == nullptr)
            return false;
        // The torque that counts is the one about the joint's point, not the moment of the joint's force about
        // body 0's centre.
        const btVector3 force = m_Feedback.m_appliedForceBodyA;
        // The pivot is stored in body 0's frame, while Bullet reports in world axes, so it is
        // rotated by the body's present orientation.
        const btVector3 lever = m_Constraint->getRigidBodyA().getCenterOfMassTransform().getBasis() * m_PivotInBody0;
        // A force of (0, 10, 0) at a lever of (2, 0, 0) has a moment of (0, 0, 20) about the
        // centre. If Bullet reports just that torque, nothing is left here and the torque limit is
        // not touched.
        const btVector3 torque = m_Feedback.m_appliedTorqueBodyA - lever.cross(force);
        const float forceSize = force.length();
        // Written as negated comparisons so that a NaN counts as not broken. The impulse is left
        // unwritten on this path.
        if (!(forceSize > m_MaxForce) && !(torque.length() > m_MaxTorque))
            return false;
        // The impulse the joint carried in this step: a force of 500 over 0.02 seconds gives 10.
        impulse = forceSize * dt;
        return true;
    }

    float JointConstraint::AxisVelocity() const
    {
        // Only a six-degree-of-freedom constraint has an axis, so an unbound joint or a distance
        // joint gives 0.
        if (m_SixDof == nullptr)
            return 0.0f;
        const btRigidBody& body0 = m_SixDof->getRigidBodyA();
        // Column 0 of the frame is the joint's axis in body 0's frame; the body's orientation
        // turns it into world axes, where both angular velocities are given. The result is
        // positive when body 0 turns faster about the axis than the other body.
        const btVector3 axis =
            body0.getCenterOfMassTransform().getBasis() * m_SixDof->getFrameOffsetA().getBasis().getColumn(0);
        return (body0.getAngularVelocity() - m_SixDof->getRigidBodyB().getAngularVelocity()).dot(axis);
    }

    void JointConstraint::SetTwistMotor(bool enabled, float target, bool freeSpin)
    {
        m_MotorEnabled = enabled;
        m_MotorTarget = target;
        m_FreeSpin = freeSpin;
        // Hands the twist motor's switch over to BeforeStep. A six-degree-of-freedom joint never
        // calls this method, so the motors its drives set on the twist row are left alone.
        m_TwistMotorManaged = true;
        // Sets the switch at once instead of leaving the old one in force until the next step.
        BeforeStep();
    }

    void JointConstraint::BeforeStep()
    {
        if (m_SixDof == nullptr || !m_TwistMotorManaged)
            return;
        bool drive = m_MotorEnabled;
        // A free-spinning motor pushes only towards its target and never brakes. With a target of
        // 5 it runs at a velocity of 3 and is off at 6; with a target of -5 it runs at -3 and is
        // off at -6.
        if (drive && m_FreeSpin)
        {
            const float velocity = AxisVelocity();
            drive = m_MotorTarget >= 0.0f ? velocity < m_MotorTarget : velocity > m_MotorTarget;
        }
        m_SixDof->enableMotor(kTwistRow, drive);
    }

    // [SECTION] The kinds

    namespace
    {
        /// What every kind does the same way: its state, break limits, user data and keeping its description.
        template <class Interface, class Desc> class BulletJointOf : public Interface
        {
        public:
            // Does not call Apply, because a virtual call from a base constructor would not reach
            // the derived kind. Each kind calls it from its own constructor instead.
            explicit BulletJointOf(BulletScene& scene) : m_Scene(scene), m_Core(scene) {}

            JointState GetState() const override { return m_Core.GetState(); }
            Scene& GetScene() const override { return m_Scene; }
            void* GetUserData() const override { return m_Desc.userData; }
            void SetBreakable(float maxForce, float maxTorque) override
            {
                // The pattern of the setters here that check their input: a refused value is
                // reported and leaves the joint as it was, while an accepted one goes into the
                // saved description and then to the constraint.
                if (!Accept(IsLimitValid(maxForce) && IsLimitValid(maxTorque),
                            "Joint::SetBreakable: limits must be above 0"))
                    return;
                m_Desc.maxForce = maxForce;
                m_Desc.maxTorque = maxTorque;
                m_Core.SetBreakable(maxForce, maxTorque);
            }
            void GetBreakable(float& maxForce, float& maxTorque) const override
            {
                maxForce = m_Desc.maxForce;
                maxTorque = m_Desc.maxTorque;
            }
            void SaveToDesc(Desc& desc) const override { desc = m_Desc; }
            void LoadFromDesc(const Desc& desc) override
            {
                // A joint that is unbound or broken ignores the call without an error, because the
                // state is tested before the description is checked. Bodies are checked again
                // since the new description may name other actors.
                if (GetState() == JointState::Simulating &&
                    Accept(desc.IsValid() && m_Scene.AcceptsJointBodies(desc),
                           "Joint::LoadFromDesc: the joint description is invalid"))
                    Apply(desc);
            }

            // Lets the scene keep a direct pointer to the core, so that it can run every kind's
            // step work without knowing the kind.
            JointConstraint& GetCore() { return m_Core; }

        protected:
            /// Rebuilds the constraint from the description and sets up the kind's rows.
            virtual void Apply(const Desc& desc) = 0;

            bool Accept(bool ok, const char* message) const
            {
                // The line number passed on is that of this helper, so the message has to name the
                // method that refused.
                if (!ok)
                    m_Scene.Error(message, __LINE__);
                return ok;
            }

            BulletScene& m_Scene;
            JointConstraint m_Core;
            // The description last accepted. The Apply methods read their settings from it, so a
            // setter must store its value here before it calls one of them.
            Desc m_Desc;
        };

        // A hinge: five rows are locked and the twist row carries the limit, motor and spring.
        // Setters change only their own part of that row and leave the constraint in place, while
        // LoadFromDesc goes through Apply and builds a new one.
        class BulletRevoluteJoint final : public BulletJointOf<RevoluteJoint, RevoluteJointDesc>
        {
        public:
            BulletRevoluteJoint(BulletScene& scene, const RevoluteJointDesc& desc) : BulletJointOf(scene)
            {
                Apply(desc);
            }

            JointType GetType() const override { return JointType::Revolute; }
            void SetLimits(const JointLimitPairDesc& limits) override
            {
                if (!Accept(IsLimitPairValid(limits), "RevoluteJoint::SetLimits: the limit pair is invalid"))
                    return;
                m_Desc.limit = limits;
                ApplyLimits();
            }
            void GetLimits(JointLimitPairDesc& limits) const override { limits = m_Desc.limit; }
            void SetMotor(const MotorDesc& motor) override
            {
                if (!Accept(IsMotorValid(motor), "RevoluteJoint::SetMotor: the motor is invalid"))
                    return;
                m_Desc.motor = motor;
                ApplyMotor();
            }
            void GetMotor(MotorDesc& motor) const override { motor = m_Desc.motor; }
            void SetSpring(const SpringDesc& spring) override
            {
                if (!Accept(IsSpringValid(spring), "RevoluteJoint::SetSpring: the spring is invalid"))
                    return;
                m_Desc.spring = spring;
                ApplySpring();
            }
            void GetSpring(SpringDesc& spring) const override { spring = m_Desc.spring; }
            uint32_t GetFlags() const override { return m_Desc.flags; }
            void SetFlags(uint32_t flags) override
            {
                // The flags switch the limit, motor and spring, so all three are set again from
                // the saved description, which keeps the values of a part while it is off.
                m_Desc.flags = flags;
                ApplyLimits();
                ApplyMotor();
                ApplySpring();
            }
            float GetAngle() const override
            {
                // A joint without a constraint has no angle to measure and gives 0.
                const btGeneric6DofSpring2Constraint* constraint = m_Core.Get();
                if (constraint == nullptr)
                    return 0.0f;
                // The angle Bullet keeps is the one its last step computed; this one is the bodies' now.
                btGeneric6DofSpring2Constraint& live = const_cast<btGeneric6DofSpring2Constraint&>(*constraint);
                // Recomputes the relative angles from the bodies' present transforms; it is not a
                // const method in Bullet, hence the cast above.
                live.calculateTransforms();
                return live.getAngle(0);
            }
            float GetVelocity() const override { return m_Core.AxisVelocity(); }

        private:
            void Apply(const RevoluteJointDesc& desc) override
            {
                m_Desc = desc;
                btGeneric6DofSpring2Constraint& constraint = m_Core.Bind(desc);
                // Bullet starts its angular rows free, so both swing rows have to be locked here
                // for the joint to act as a hinge.
                for (int row = 0; row < 6; ++row)
                    if (row != kTwistRow)
                        constraint.setLimit(row, 0.0f, 0.0f);
                ApplyLimits();
                ApplyMotor();
                ApplySpring();
            }

            void ApplyLimits()
            {
                btGeneric6DofSpring2Constraint* constraint = m_Core.Get();
                if (constraint == nullptr)
                    return;
                const JointLimitPairDesc& limit = m_Desc.limit;
                if ((m_Desc.flags & RevoluteJointFlag::kLimitEnabled) == 0)
                {
                    // Low above high is how Bullet marks a free row.
                    constraint->setLimit(kTwistRow, 1.0f, -1.0f);
                    return;
                }
                // The description only requires finite, ordered angles, so they are clamped here:
                // a low of -4 becomes -pi.
                constraint->setLimit(kTwistRow, ClampAngle(limit.low.value), ClampAngle(limit.high.value));
                // This accessor counts angular rows only, so its index 0 is the same row as
                // kTwistRow, which counts the three linear ones first.
                btRotationalLimitMotor2& row = *constraint->getRotationalLimitMotor(0);
                // One bounce and one stiffness per row in Bullet: the firmer and bouncier of the two stops.
                row.m_bounce = std::max(limit.low.restitution, limit.high.restitution);
                row.m_stopERP = 0.02f + 0.78f * std::max(limit.low.hardness, limit.high.hardness);
            }

            void ApplyMotor()
            {
                btGeneric6DofSpring2Constraint* constraint = m_Core.Get();
                if (constraint == nullptr)
                    return;
                const MotorDesc& motor = m_Desc.motor;
                // The description accepts any finite target, so it is bounded here before it
                // reaches the constraint. SetTwistMotor gets the same bounded value, so the
                // free-spin test compares with what the motor aims for.
                const float target = std::clamp(motor.velTarget, -kLargestMotorTarget, kLargestMotorTarget);
                constraint->setTargetVelocity(kTwistRow, target);
                constraint->setMaxMotorForce(kTwistRow, motor.maxForce);
                // Whether the row's motor runs is decided in the core, and again before each step,
                // so it is not enabled directly here.
                m_Core.SetTwistMotor((m_Desc.flags & RevoluteJointFlag::kMotorEnabled) != 0, target, motor.freeSpin);
            }

            void ApplySpring()
            {
                btGeneric6DofSpring2Constraint* constraint = m_Core.Get();
                if (constraint == nullptr)
                    return;
                const SpringDesc& spring = m_Desc.spring;
                const bool enabled = (m_Desc.flags & RevoluteJointFlag::kSpringEnabled) != 0;
                // The numbers are handed over even when the spring is off; only this switch
                // decides whether they act.
                constraint->enableSpring(kTwistRow, enabled);
                constraint->setStiffness(kTwistRow, spring.spring);
                constraint->setDamping(kTwistRow, spring.damper);
                constraint->setEquilibriumPoint(kTwistRow, ClampAngle(spring.targetValue));
            }
        };

        // A joint whose six rows each get their own motion, stop and drive from the saved
        // description. The drive setters reapply only the drives, so changing a target every frame
        // neither rebuilds the constraint nor touches the limits.
        class BulletSixDofJoint final : public BulletJointOf<SixDofJoint, SixDofJointDesc>
        {
        public:
            BulletSixDofJoint(BulletScene& scene, const SixDofJointDesc& desc) : BulletJointOf(scene) { Apply(desc); }

            JointType GetType() const override { return JointType::SixDof; }
            void SetDrivePosition(const Vector3f& position) override
            {
                if (!Accept(IsFinite(position), "SixDofJoint::SetDrivePosition: the position is not finite"))
                    return;
                m_Desc.drivePosition = position;
                ApplyDrives();
            }
            void SetDriveOrientation(const Quaternionf& orientation) override
            {
                if (!Accept(IsFiniteRotation(orientation),
                            "SixDofJoint::SetDriveOrientation: the orientation is not finite"))
                    return;
                m_Desc.driveOrientation = orientation;
                ApplyDrives();
            }
            void SetDriveLinearVelocity(const Vector3f& velocity) override
            {
                if (!Accept(IsFinite(velocity), "SixDofJoint::SetDriveLinearVelocity: the velocity is not finite"))
                    return;
                m_Desc.driveLinearVelocity = velocity;
                ApplyDrives();
            }
            void SetDriveAngularVelocity(const Vector3f& velocity) override
            {
                if (!Accept(IsFinite(velocity), "SixDofJoint::SetDriveAngularVelocity: the velocity is not finite"))
                    return;
                m_Desc.driveAngularVelocity = velocity;
                ApplyDrives();
            }

        private:
            void Apply(const SixDofJointDesc& desc) override
            {
                m_Desc = desc;
                // A new constraint has none of the old rows' settings, so both limits and drives
                // have to be applied after it.
                m_Core.Bind(desc);
                ApplyLimits();
                ApplyDrives();
            }

            void ApplyLimits()
            {
                btGeneric6DofSpring2Constraint* constraint = m_Core.Get();
                if (constraint == nullptr)
                    return;
                const SixDofJointDesc& d = m_Desc;
                // Bullet's middle angle (about the normal) lives within +-pi/2 in its x-y-z order.
                const float swing1 = std::min(d.swing1Limit.value, 0.5f * SIMD_PI - 1e-3f);
                // The third angle may span the whole of [-pi, pi], unlike the middle one: a value
                // of 3 stays 3 here, while for the first swing it becomes about 1.57.
                const float swing2 = ClampAngle(d.swing2Limit.value);
                // The order must match Bullet's rows: x, y, z, then twist, swing1 about the normal
                // and swing2 about the third axis. Each limited linear axis gets the full distance
                // on its own, so the allowed space is a box: with 0.5 on x and y, a corner lies
                // about 0.71 away.
                const RowLimit rows[6] = {
                    {d.xMotion, -d.linearLimit.value, d.linearLimit.value, &d.linearLimit},
                    {d.yMotion, -d.linearLimit.value, d.linearLimit.value, &d.linearLimit},
                    {d.zMotion, -d.linearLimit.value, d.linearLimit.value, &d.linearLimit},
                    {d.twistMotion, ClampAngle(d.twistLimit.low.value), ClampAngle(d.twistLimit.high.value),
                     &d.twistLimit.low},
                    {d.swing1Motion, -swing1, swing1, &d.swing1Limit},
                    {d.swing2Motion, -swing2, swing2, &d.swing2Limit},
                };
                for (int row = 0; row < 6; ++row)
                {
                    const RowLimit& limit = rows[row];
                    if (limit.motion == JointMotion::Limited)
                        constraint->setLimit(row, limit.low, limit.high);
                    else
                        SetMotion(*constraint, row, limit.motion);
                    // The twist row has two stops with their own settings, so the pair is merged
                    // and the table's pointer to the low one is not followed.
                    const SoftLimitDesc& soft = row == kTwistRow ? FirmerOf(d.twistLimit) : *limit.soft;
                    constraint->setBounce(row, soft.restitution);
                    // The implicit spring-damper of a soft stop over a typical step: error reduction h k / (h k + c),
                    // constraint force mixing 1 / (h (h k + c)).
                    float erp = 0.2f;
                    float cfm = 0.0f;
                    // A spring of 0 means a hard stop, which keeps the values above whatever its
                    // damping. The test also keeps both divisions away from zero.
                    if (soft.spring > 0.0f)
                    {
                        // For a spring of 1000 and a damping of 10 this is 0.02 x 1000 + 10 = 30,
                        // which gives an error reduction of 20 / 30, about 0.67, and a force
                        // mixing of 1 / (0.02 x 30), about 1.67.
                        const float stiffness = kSoftLimitStep * soft.spring + soft.damping;
                        erp = kSoftLimitStep * soft.spring / stiffness;
                        cfm = 1.0f / (kSoftLimitStep * stiffness);
                    }
                    // Going through setParam also marks the value as the row's own, so that Bullet
                    // does not use the solver's general one in its place.
                    constraint->setParam(BT_CONSTRAINT_STOP_ERP, erp, row);
                    constraint->setParam(BT_CONSTRAINT_STOP_CFM, cfm, row);
                }
            }

            void ApplyDrives()
            {
                btGeneric6DofSpring2Constraint* constraint = m_Core.Get();
                if (constraint == nullptr)
                    return;
                const SixDofJointDesc& d = m_Desc;
                const bool slerp = (d.flags & SixDofJointFlag::kSlerpDrive) != 0;
                btVector3 angles(0.0f, 0.0f, 0.0f);
                // The target is split into angles by the same function and in the same order
                // Bullet uses to measure the joint, so each row's spring compares like with like.
                btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(UnitRotation(d.driveOrientation)), angles);
                // With the slerp flag one drive serves all three angular rows; otherwise the twist
                // has its own and the two swings share one.
                const SixDofDriveDesc* drives[6] = {&d.xDrive,
                                                    &d.yDrive,
                                                    &d.zDrive,
                                                    slerp ? &d.slerpDrive : &d.twistDrive,
                                                    slerp ? &d.slerpDrive : &d.swingDrive,
                                                    slerp ? &d.slerpDrive : &d.swingDrive};
                const float targets[6] = {d.drivePosition.x,      d.drivePosition.y,      d.drivePosition.z,
                                          ClampAngle(angles.x()), ClampAngle(angles.y()), ClampAngle(angles.z())};
                const float velocities[6] = {d.driveLinearVelocity.x,  d.driveLinearVelocity.y,
                                             d.driveLinearVelocity.z,  d.driveAngularVelocity.x,
                                             d.driveAngularVelocity.y, d.driveAngularVelocity.z};
                for (int row = 0; row < 6; ++row)
                {
                    const SixDofDriveDesc& drive = *drives[row];
                    // A flag alone is not enough: a zero spring or zero damping leaves that half
                    // of the drive off.
                    const bool position = (drive.driveType & SixDofDriveType::kPosition) != 0 && drive.spring > 0.0f;
                    const bool velocity = (drive.driveType & SixDofDriveType::kVelocity) != 0 && drive.damping > 0.0f;
                    // Position: a spring towards the target; velocity: its damper, and towards a moving target a
                    // motor pulling with what the damper would at rest, within the force limit.
                    constraint->enableSpring(row, position || velocity);
                    // The half that is not in use is written as zero, because the row may still
                    // hold the numbers of an earlier setting. A velocity-only drive is thus a
                    // damper without stiffness.
                    constraint->setStiffness(row, position ? drive.spring : 0.0f);
                    constraint->setDamping(row, velocity ? drive.damping : 0.0f);
                    constraint->setEquilibriumPoint(row, targets[row]);
                    const float speed = std::clamp(velocities[row], -kLargestMotorTarget, kLargestMotorTarget);
                    // For a target at rest the damper alone already slows the row, so the motor is
                    // needed only when the target moves.
                    const bool motor = velocity && speed != 0.0f;
                    constraint->enableMotor(row, motor);
                    constraint->setServo(row, false);
                    constraint->setTargetVelocity(row, speed);
                    // With a damping of 50 and a speed of 2 the motor may pull with 100, or with
                    // 80 if that is the force limit. A motor that is off gets no force.
                    constraint->setMaxMotorForce(
                        row, motor ? std::min({drive.forceLimit, drive.damping * std::fabs(speed), kLargestMotorTarget})
                                   : 0.0f);
                }
            }

            // One line of the table in ApplyLimits. The pointer leads into the saved description,
            // so it must not be kept beyond that call.
            struct RowLimit
            {
                JointMotion motion;
                float low;
                float high;
                const SoftLimitDesc* soft;
            };

            /// Bullet has one stop behaviour per row: the twist pair's firmer, bouncier end.
            static SoftLimitDesc FirmerOf(const SoftLimitPairDesc& pair)
            {
                // The limit's value is left alone, since ApplyLimits takes the angles from the
                // table and only the stop behaviour from here.
                SoftLimitDesc limit;
                limit.restitution = std::max(pair.low.restitution, pair.high.restitution);
                const bool lowSoft = pair.low.spring > 0.0f;
                const bool highSoft = pair.high.spring > 0.0f;
                // One hard end makes the whole row firm, so the springs are taken over only when
                // both ends are soft. Springs of 100 and 400 with dampings of 5 and 2 give 400 and
                // 5: each maximum is picked on its own.
                if (lowSoft && highSoft)
                {
                    limit.spring = std::max(pair.low.spring, pair.high.spring);
                    limit.damping = std::max(pair.low.damping, pair.high.damping);
                }
                return limit;
            }
        };

        // A joint over the kit's own distance constraint. It binds through the general form of
        // Bind, so the core has no six-degree-of-freedom constraint and its motor step does
        // nothing for it.
        class BulletDistanceJoint final : public BulletJointOf<DistanceJoint, DistanceJointDesc>
        {
        public:
            BulletDistanceJoint(BulletScene& scene, const DistanceJointDesc& desc) : BulletJointOf(scene)
            {
                Apply(desc);
            }

            JointType GetType() const override { return JointType::Distance; }
            float GetDistance() const override
            {
                // The state has to be tested as well as the pointer: when the joint breaks or
                // loses a body the core destroys the constraint, but this pointer is not cleared.
                return m_Distance != nullptr && GetState() == JointState::Simulating ? m_Distance->CurrentDistance()
                                                                                     : 0.0f;
            }

        private:
            void Apply(const DistanceJointDesc& desc) override
            {
                m_Desc = desc;
                auto constraint =
                    std::make_unique<DistanceConstraint>(BodyOf(desc.actor[0]), BodyOf(desc.actor[1]),
                                                         BodyFrame(desc.actor[0], FrameOf(desc, 0)).getOrigin(),
                                                         BodyFrame(desc.actor[1], FrameOf(desc, 1)).getOrigin());
                // Configured before it is bound, so the constraint is complete when it enters the
                // world.
                constraint->Configure(desc);
                // Taken before the move below, which leaves the local pointer empty.
                m_Distance = constraint.get();
                m_Core.Bind(desc, std::move(constraint));
            }

            // Owned by the core; valid while simulating.
            DistanceConstraint* m_Distance = nullptr;
        };
    } // namespace

    // [SECTION] The scene's joints

    bool BulletScene::AcceptsJointBodies(const JointDesc& desc) const
    {
        // Accepts only a dynamic actor from this scene's own list, which is what BodyOf's
        // unchecked cast relies on.
        const auto isBodyHere = [this](const Actor* actor)
        {
            return actor != nullptr && actor->IsDynamic() &&
                   std::any_of(m_Actors.begin(), m_Actors.end(),
                               [actor](const std::unique_ptr<BulletActor>& own) { return own.get() == actor; });
        };
        // A null second actor means the world. An actor that is not dynamic is refused, so a joint
        // to something fixed is described with null instead.
        return isBodyHere(desc.actor[0]) && (desc.actor[1] == nullptr || isBodyHere(desc.actor[1]));
    }

    Joint* BulletScene::AddJoint(std::unique_ptr<Joint> joint, JointConstraint& core)
    {
        // The core is a member of the joint, so both pointers stay valid when the list grows: only
        // the owning pointer moves, not the joint.
        m_Joints.push_back({std::move(joint), &core});
        return m_Joints.back().joint.get();
    }

    RevoluteJoint* BulletScene::CreateRevoluteJoint(const RevoluteJointDesc& desc)
    {
        // The joint's constructor binds without checking, so everything has to be settled here,
        // before the joint exists.
        if (!desc.IsValid() || !AcceptsJointBodies(desc))
        {
            Error("Scene::CreateRevoluteJoint: the joint description is invalid", __LINE__);
            return nullptr;
        }
        auto joint = std::make_unique<BulletRevoluteJoint>(*this, desc);
        // Fetched while the pointer still has its full type, as GetCore is not part of the public
        // interface. The reference outlives the move into the list.
        JointConstraint& core = joint->GetCore();
        return static_cast<RevoluteJoint*>(AddJoint(std::move(joint), core));
    }

    SixDofJoint* BulletScene::CreateSixDofJoint(const SixDofJointDesc& desc)
    {
        if (!desc.IsValid() || !AcceptsJointBodies(desc))
        {
            Error("Scene::CreateSixDofJoint: the joint description is invalid", __LINE__);
            return nullptr;
        }
        auto joint = std::make_unique<BulletSixDofJoint>(*this, desc);
        JointConstraint& core = joint->GetCore();
        // The list holds plain Joint pointers; the cast back is sound because the object was made
        // as this kind just above.
        return static_cast<SixDofJoint*>(AddJoint(std::move(joint), core));
    }

    DistanceJoint* BulletScene::CreateDistanceJoint(const DistanceJointDesc& desc)
    {
        if (!desc.IsValid() || !AcceptsJointBodies(desc))
        {
            Error("Scene::CreateDistanceJoint: the joint description is invalid", __LINE__);
            return nullptr;
        }
        // The constructor has already put the constraint into the world by the time the joint
        // joins the list.
        auto joint = std::make_unique<BulletDistanceJoint>(*this, desc);
        JointConstraint& core = joint->GetCore();
        return static_cast<DistanceJoint*>(AddJoint(std::move(joint), core));
    }

    void BulletScene::ReleaseJoint(Joint& joint)
    {
        // Destroys the joint, so the caller's reference is dead afterwards. A joint that is not in
        // this scene's list is left alone.
        std::erase_if(m_Joints, [&joint](const JointEntry& entry) { return entry.joint.get() == &joint; });
    }

    void BulletScene::UnbindJointsOf(const Actor& actor)
    {
        // Has to run while the actor's body still exists, because the constraints refer to it. The
        // joints stay in the list as unbound, so callers' pointers to them remain good until they
        // release them.
        for (JointEntry& entry : m_Joints)
            if (entry.core->Uses(actor))
                entry.core->Unbind(JointState::Unbound);
    }

    void BulletScene::JointsBeforeStep()
    {
        // Needed before every step, since a free-spinning motor is switched by the velocity the
        // bodies have at that moment.
        for (JointEntry& entry : m_Joints)
            entry.core->BeforeStep();
    }

    void BulletScene::BreakJoints(float dt)
    {
        // Clearing a vector keeps its storage, so steps without larger numbers of broken joints
        // allocate nothing here.
        m_BrokenScratch.clear();
        // Goes by index and reads the size each round, so the loop still holds if a report adds a
        // joint and the list is reallocated.
        for (size_t i = 0; i < m_Joints.size(); ++i)
        {
            float impulse = 0.0f;
            if (!m_Joints[i].core->Broke(dt, impulse))
                continue;
            // Comes before the report, so the listener already finds the joint in its broken state
            // and its constraint out of the world.
            m_Joints[i].core->Unbind(JointState::Broken);
            if (m_JointBreakReport != nullptr)
                m_JointBreakReport->OnJointBreak(impulse, m_Joints[i].joint->GetUserData());
            // Erasing waits until the loop is over, so the stored indices keep naming the same
            // entries. The loop below then goes from the back: with 1 and 3 broken, erasing 1
            // first would move the other to index 2.
            m_BrokenScratch.push_back(i);
        }
        // The reports have been told; the broken joints are the scene's to release.
        for (auto index = m_BrokenScratch.rbegin(); index != m_BrokenScratch.rend(); ++index)
            m_Joints.erase(m_Joints.begin() + static_cast<std::ptrdiff_t>(*index));
    }
} // namespace PhysicsKit
