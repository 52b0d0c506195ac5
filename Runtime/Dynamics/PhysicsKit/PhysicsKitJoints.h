#pragma once
// The kit's joints: descriptions a scene creates joints from, and the joints themselves. A joint ties body 0 to
// body 1, or to the world when body 1 is null, through a frame per body (anchor, axis and normal in the body's
// actor frame, or in world space for the world). Angles are in radians.
//
// A scene keeps each joint's description: saving answers the description as last accepted, loading replaces it
// (refused, after a kit error, when invalid: the joint keeps its old one). After each step a joint whose force
// or torque went above its limit leaves the world, is reported through the scene's JointBreakReport with the
// impulse of that step and is then released by the scene itself: the report's receiver must forget it. Releasing
// one of its bodies leaves a joint unbound: out of the world, doing nothing until it is released.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

namespace PhysicsKit
{
    class Actor;
    class Scene;

    /// The largest finite float: the break limit that never breaks.
    inline constexpr float kUnbreakable = 3.40282347e+38f;

    enum class JointType : int32_t
    {
        Revolute = 1,
        SixDof = 2,
        Distance = 6,
    };

    enum class JointState : int32_t
    {
        Unbound = 0,
        Simulating = 1,
        Broken = 2,
    };

    /// What every kind shares.
    struct JointDesc
    {
        /// Body 0 must be a body of the scene; body 1 another one, or null for the world.
        Actor* actor[2] = {};
        Vector3f localNormal[2] = {Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)};
        Vector3f localAxis[2] = {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f)};
        Vector3f localAnchor[2] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
        /// Break limits; kUnbreakable never breaks.
        float maxForce = kUnbreakable;
        float maxTorque = kUnbreakable;
        void* userData = nullptr;

        /// Finite frames with unit axes and normals (within 0.1) orthogonal within 0.1, limits above 0.
        bool IsValid() const;
    };

    struct JointLimitDesc
    {
        float value = 0.0f;
        float restitution = 0.0f;
        float hardness = 1.0f;
    };

    struct JointLimitPairDesc
    {
        JointLimitDesc low;
        JointLimitDesc high;
    };

    struct MotorDesc
    {
        /// Radians per second.
        float velTarget = kUnbreakable;
        float maxForce = 0.0f;
        /// The motor only speeds the joint up, never brakes it.
        bool freeSpin = false;
    };

    struct SpringDesc
    {
        float spring = 0.0f;
        float damper = 0.0f;
        /// Radians.
        float targetValue = 0.0f;
    };

    namespace RevoluteJointFlag
    {
        constexpr uint32_t kLimitEnabled = 1;
        constexpr uint32_t kMotorEnabled = 2;
        constexpr uint32_t kSpringEnabled = 4;
    } // namespace RevoluteJointFlag

    /// Turning about the axis only. The angle is measured about the axis from body 1's normal to body 0's.
    struct RevoluteJointDesc : JointDesc
    {
        JointLimitPairDesc limit;
        MotorDesc motor;
        SpringDesc spring;
        /// Kept and answered; the solver's error correction does the projection's job.
        float projectionDistance = 1.0f;
        float projectionAngle = 0.0872665f;
        int32_t projectionMode = 0;
        /// RevoluteJointFlag bits.
        uint32_t flags = 0;

        /// The common rules, finite values, projection distance not negative and angle at least 0.02,
        /// restitutions and hardnesses in [0, 1], low not above high, motor force, spring and damper not negative.
        bool IsValid() const;
    };

    enum class JointMotion : int32_t
    {
        Locked = 0,
        /// Within the kind's limits; with none set, held at the frames' rest position.
        Limited = 1,
        Free = 2,
    };

    /// A limit that may give: restitution in [0, 1]; a spring above 0 (with its damping) makes it soft.
    struct SoftLimitDesc
    {
        float value = 0.0f;
        float restitution = 0.0f;
        float spring = 0.0f;
        float damping = 0.0f;
    };

    struct SoftLimitPairDesc
    {
        SoftLimitDesc low;
        SoftLimitDesc high;
    };

    namespace SixDofDriveType
    {
        /// Pulls towards the drive's target position or orientation with its spring.
        constexpr uint32_t kPosition = 1;
        /// Pulls towards the drive's target velocity with its damping.
        constexpr uint32_t kVelocity = 2;
    } // namespace SixDofDriveType

    struct SixDofDriveDesc
    {
        /// SixDofDriveType bits.
        uint32_t driveType = 0;
        float spring = 0.0f;
        float damping = 0.0f;
        float forceLimit = kUnbreakable;
    };

    namespace SixDofJointFlag
    {
        /// The three angular motions follow the slerp drive instead of the swing and twist drives.
        constexpr uint32_t kSlerpDrive = 1;
        /// Kept and answered: the gear ratio ties nothing in this kit.
        constexpr uint32_t kGearEnabled = 2;
    } // namespace SixDofJointFlag

    /// Six motions: along the axis, the normal and the binormal, then the twist about the axis and the two swings
    /// about the normal (swing 1) and the binormal (swing 2).
    struct SixDofJointDesc : JointDesc
    {
        JointMotion xMotion = JointMotion::Free;
        JointMotion yMotion = JointMotion::Free;
        JointMotion zMotion = JointMotion::Free;
        JointMotion swing1Motion = JointMotion::Free;
        JointMotion swing2Motion = JointMotion::Free;
        JointMotion twistMotion = JointMotion::Free;

        /// A distance for the limited linear motions, angles for the rest.
        SoftLimitDesc linearLimit;
        SoftLimitDesc swing1Limit;
        SoftLimitDesc swing2Limit;
        SoftLimitPairDesc twistLimit;

        SixDofDriveDesc xDrive;
        SixDofDriveDesc yDrive;
        SixDofDriveDesc zDrive;
        SixDofDriveDesc swingDrive;
        SixDofDriveDesc twistDrive;
        SixDofDriveDesc slerpDrive;

        /// The drives' targets, in the frame of body 1's joint frame.
        Vector3f drivePosition = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf driveOrientation = Quaternionf::identity;
        Vector3f driveLinearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f driveAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);

        /// Kept and answered; the solver's error correction does the projection's job.
        int32_t projectionMode = 0;
        float projectionDistance = 0.1f;
        float projectionAngle = 0.0872665f;
        float gearRatio = 1.0f;
        /// SixDofJointFlag bits.
        uint32_t flags = 0;

        /// The common rules and finite values; limited swings within [0, pi] (pi / 2 where the other swing is
        /// free), the twist pair within [-pi, pi] with low not above high, restitutions in [0, 1], springs,
        /// dampings and force limits not negative, known drive types; no slerp drive with an angular motion
        /// locked, no gear with the twist locked.
        bool IsValid() const;
    };

    namespace DistanceJointFlag
    {
        constexpr uint32_t kMaxDistanceEnabled = 1;
        constexpr uint32_t kMinDistanceEnabled = 2;
        constexpr uint32_t kSpringEnabled = 4;
    } // namespace DistanceJointFlag

    /// Keeps the distance between the two anchors within [minDistance, maxDistance] (each end only while its
    /// flag is set) and, with the spring flag, pulls it towards the spring's target value (a length here) with
    /// the spring and damper.
    struct DistanceJointDesc : JointDesc
    {
        float maxDistance = 0.0f;
        float minDistance = 0.0f;
        SpringDesc spring;
        /// DistanceJointFlag bits.
        uint32_t flags = 0;

        /// The common rules, finite distances, spring, damper and target value, none of them negative.
        bool IsValid() const;
    };

    class Joint
    {
    public:
        virtual ~Joint() = default;
        virtual JointType GetType() const = 0;
        virtual JointState GetState() const = 0;
        virtual Scene& GetScene() const = 0;
        virtual void* GetUserData() const = 0;
        /// Refused (kit error) unless both are finite and above 0.
        virtual void SetBreakable(float maxForce, float maxTorque) = 0;
        virtual void GetBreakable(float& maxForce, float& maxTorque) const = 0;
    };

    class RevoluteJoint : public Joint
    {
    public:
        virtual void SaveToDesc(RevoluteJointDesc& desc) const = 0;
        /// Replaces every setting, bodies and frames included; nothing on an unbound joint.
        virtual void LoadFromDesc(const RevoluteJointDesc& desc) = 0;
        // Each setter refuses what the description's rules refuse (a limit pair whose low is above its high too).
        virtual void SetLimits(const JointLimitPairDesc& limits) = 0;
        virtual void GetLimits(JointLimitPairDesc& limits) const = 0;
        virtual void SetMotor(const MotorDesc& motor) = 0;
        virtual void GetMotor(MotorDesc& motor) const = 0;
        virtual void SetSpring(const SpringDesc& spring) = 0;
        virtual void GetSpring(SpringDesc& spring) const = 0;
        virtual uint32_t GetFlags() const = 0;
        virtual void SetFlags(uint32_t flags) = 0;
        /// Radians and radians per second; 0 unless simulating.
        virtual float GetAngle() const = 0;
        virtual float GetVelocity() const = 0;
    };

    class SixDofJoint : public Joint
    {
    public:
        virtual void SaveToDesc(SixDofJointDesc& desc) const = 0;
        /// Replaces every setting, bodies and frames included; nothing on an unbound joint.
        virtual void LoadFromDesc(const SixDofJointDesc& desc) = 0;
        // The drives' targets alone; each refuses a non-finite value.
        virtual void SetDrivePosition(const Vector3f& position) = 0;
        virtual void SetDriveOrientation(const Quaternionf& orientation) = 0;
        virtual void SetDriveLinearVelocity(const Vector3f& velocity) = 0;
        virtual void SetDriveAngularVelocity(const Vector3f& velocity) = 0;
    };

    class DistanceJoint : public Joint
    {
    public:
        virtual void SaveToDesc(DistanceJointDesc& desc) const = 0;
        /// Replaces every setting, bodies and frames included; nothing on an unbound joint.
        virtual void LoadFromDesc(const DistanceJointDesc& desc) = 0;
        /// The anchors' distance now; 0 unless simulating.
        virtual float GetDistance() const = 0;
    };
} // namespace PhysicsKit
