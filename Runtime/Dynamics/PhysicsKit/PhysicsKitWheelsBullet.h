#pragma once
// Inside the physics kit: the wheel shape behind PhysicsKitWheels.h, which its actor owns and steps. Nothing
// outside the kit includes this.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheels.h"

namespace PhysicsKit
{
    class BulletWheelShape final : public WheelShape
    {
    public:
        /// From a description that passed ShapeDesc::IsValid.
        BulletWheelShape(BulletActor& actor, const ShapeDesc& desc);
        ~BulletWheelShape() override;
        BulletWheelShape(const BulletWheelShape&) = delete;
        BulletWheelShape& operator=(const BulletWheelShape&) = delete;

        Actor& GetActor() const override;
        void* GetUserData() const override { return m_UserData; }
        ShapeType GetType() const override { return ShapeType::Wheel; }
        const Pose& GetLocalPose() const override { return m_LocalPose; }
        void SetLocalPose(const Pose& pose) override;
        Pose GetGlobalPose() const override { return FromBullet(GetWorldTransform()); }
        void SetGlobalPose(const Pose& pose) override;
        uint16_t GetGroup() const override { return m_Group; }
        void SetGroup(uint16_t group) override;
        MaterialIndex GetMaterial() const override { return m_Material; }
        void SetMaterial(MaterialIndex material) override { m_Material = material; }
        /// A wheel is never a trigger and never hit by rays: the flags are kept, not used.
        uint32_t GetFlags() const override { return m_Flags; }
        void SetFlag(uint32_t flag, bool on) override { m_Flags = on ? m_Flags | flag : m_Flags & ~flag; }
        /// (radius, suspension travel, 0).
        const Vector3f& GetDimensions() const override { return m_Dimensions; }
        /// Refused: the radius and the travel have setters of their own.
        void SetDimensions(const Vector3f& dimensions) override;
        uint32_t GetTypeFlags() const override { return 0; }
        CollisionMesh* GetMesh() const override { return nullptr; }
        float GetCcdSkeletonRadius() const override { return 0.0f; }
        /// The wheel's sphere at its pose, widened down by the travel.
        void GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const override;
        bool Raycast(const Vector3f&, const Vector3f&, float, RaycastHitInfo&) const override { return false; }

        void SetRadius(float radius) override;
        float GetRadius() const override { return m_Dimensions.x; }
        void SetSuspensionTravel(float travel) override;
        float GetSuspensionTravel() const override { return m_Dimensions.y; }
        void SetSuspension(const SpringDesc& spring) override;
        SpringDesc GetSuspension() const override { return m_Suspension; }
        void SetInverseWheelMass(float inverseMass) override;
        float GetInverseWheelMass() const override { return m_InverseWheelMass; }
        void SetLongitudinalTireForceFunction(const TireFunctionDesc& function) override;
        TireFunctionDesc GetLongitudinalTireForceFunction() const override { return m_Longitudinal; }
        void SetLateralTireForceFunction(const TireFunctionDesc& function) override;
        TireFunctionDesc GetLateralTireForceFunction() const override { return m_Lateral; }
        uint32_t GetWheelFlags() const override { return m_WheelFlags; }
        void SetMotorTorque(float torque) override;
        float GetMotorTorque() const override { return m_MotorTorque; }
        void SetBrakeTorque(float torque) override;
        float GetBrakeTorque() const override { return m_BrakeTorque; }
        void SetSteerAngle(float radians) override;
        float GetSteerAngle() const override { return m_SteerAngle; }
        void SetAxleSpeed(float speed) override;
        float GetAxleSpeed() const override { return m_AxleSpeed; }
        Shape* GetContact(WheelContactData& data) const override;

        btTransform GetWorldTransform() const;
        /// The ray of this step; true on ground.
        bool Probe();
        /// Spin, suspension and tire impulses of this step, from the body's velocities as the step starts;
        /// `sharing` wheels of the body are on the ground.
        void Drive(btRigidBody& body, float dt, int32_t sharing);
        /// The impulse Drive found, on the body and (the other way) on a body under the wheel.
        void Push(btRigidBody& body);
        /// Whether the wheel keeps its body awake (a motor pushing or a spinning wheel).
        /// The shape leaves the scene: the wheel is in the air until its next ray.
        void ForgetGround(const BulletShape& shape)
        {
            if (m_Ground == &shape)
                m_Ground = nullptr;
        }
        bool IsBusy() const { return m_MotorTorque != 0.0f || m_AxleSpeed != 0.0f; }

    private:
        /// Applies the value when the rule holds, else a kit error; returns the rule.
        bool Accept(bool ok, const char* message, int32_t line) const;
        void SpinFreely(float dt);

        BulletActor& m_Actor;
        Pose m_LocalPose;
        Vector3f m_Dimensions;
        uint16_t m_Group;
        MaterialIndex m_Material;
        uint32_t m_Flags;
        void* m_UserData;
        SpringDesc m_Suspension;
        float m_InverseWheelMass;
        uint32_t m_WheelFlags;
        TireFunctionDesc m_Longitudinal;
        TireFunctionDesc m_Lateral;
        float m_MotorTorque;
        float m_BrakeTorque;
        float m_SteerAngle;
        float m_AxleSpeed = 0.0f;
        /// The contact of the last step (m_Ground null in the air) and the ray's geometry for this step.
        BulletShape* m_Ground = nullptr;
        WheelContactData m_Contact;
        float m_Compression = 0.0f;
        btVector3 m_Up = btVector3(0.0f, 1.0f, 0.0f);
        btVector3 m_Impulse = btVector3(0.0f, 0.0f, 0.0f);
        /// From the body's centre of mass to the contact.
        btVector3 m_Arm = btVector3(0.0f, 0.0f, 0.0f);
    };
} // namespace PhysicsKit
