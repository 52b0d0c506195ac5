#pragma once
// The kit's ray-cast wheels. A wheel shape lives on a body and has no collision shape: before each step it casts
// a ray from its pose (the top of its suspension) down its local -Y, as long as the suspension travel plus the
// radius, against everything but its own body. On a hit the suspension pushes the body up along the contact
// normal with spring x compression + damper x compression speed, and the two tire functions turn the slip
// velocities along and across the wheel into forces at the contact, never more than would stop the slip in one
// step. The wheel's spin integrates the motor torque, the brake torque and the tire's reaction with the inverse
// wheel mass. Every setter refuses a value its rule rejects with a kit error and keeps the old one.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"

#include <cstdint>

namespace PhysicsKit
{
    /// The force of a tire for a slip (in the kit's slip units): rising from 0 to the extremum, then falling
    /// to the asymptote, which it keeps; the values times the stiffness factor. The defaults are the kit's own.
    struct TireFunctionDesc
    {
        float extremumSlip = 1.0f;
        float extremumValue = 0.02f;
        float asymptoteSlip = 2.0f;
        float asymptoteValue = 0.01f;
        float stiffnessFactor = 1000000.0f;

        /// All finite; 0 < extremum slip < asymptote slip; both values above 0; stiffness not negative.
        bool IsValid() const;
        /// The force for a slip of this magnitude (not negative for a valid function).
        float Evaluate(float slip) const;
    };

    namespace WheelFlag
    {
        /// The lateral slip is the contact's velocity across the wheel.
        constexpr uint32_t kInputLateralSlipVelocity = 2;
        /// The longitudinal slip is the wheel's rim speed less the contact's velocity along the wheel.
        constexpr uint32_t kInputLongitudinalSlipVelocity = 4;
    } // namespace WheelFlag

    struct WheelShapeDesc
    {
        float radius = 1.0f;
        float suspensionTravel = 1.0f;
        /// targetValue: the compression, as a share of the travel, at which the spring pushes nothing.
        SpringDesc suspension;
        float inverseWheelMass = 1.0f;
        /// WheelFlag bits; slips are always taken as velocities.
        uint32_t wheelFlags = 0;
        TireFunctionDesc longitudinalTireForceFunction;
        TireFunctionDesc lateralTireForceFunction;
        float motorTorque = 0.0f;
        float brakeTorque = 0.0f;
        /// Radians about the wheel's local Y; positive turns its forward (+Z) towards +X.
        float steerAngle = 0.0f;

        /// Radius finite and above 0, travel finite and not negative, inverse mass finite and above 0, spring,
        /// damper and target finite with spring and damper not negative, both tire functions valid, finite torques
        /// and steer angle.
        bool IsValid() const;
    };

    /// The wheel's contact of the last step.
    struct WheelContactData
    {
        Vector3f contactPoint = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f contactNormal = Vector3f(0.0f, 0.0f, 0.0f);
        /// Along the (steered) wheel and across it, both in the contact plane.
        Vector3f longitudinalDirection = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f lateralDirection = Vector3f(0.0f, 0.0f, 0.0f);
        /// The suspension's push (newtons).
        float contactForce = 0.0f;
        float longitudinalSlip = 0.0f;
        float lateralSlip = 0.0f;
        /// From the wheel's pose down to the contact, less the radius: 0 fully compressed, the travel extended.
        float contactPosition = 0.0f;
    };

    class WheelShape : public Shape
    {
    public:
        virtual void SetRadius(float radius) = 0;
        virtual float GetRadius() const = 0;
        virtual void SetSuspensionTravel(float travel) = 0;
        virtual float GetSuspensionTravel() const = 0;
        virtual void SetSuspension(const SpringDesc& spring) = 0;
        virtual SpringDesc GetSuspension() const = 0;
        virtual void SetInverseWheelMass(float inverseMass) = 0;
        virtual float GetInverseWheelMass() const = 0;
        virtual void SetLongitudinalTireForceFunction(const TireFunctionDesc& function) = 0;
        virtual TireFunctionDesc GetLongitudinalTireForceFunction() const = 0;
        virtual void SetLateralTireForceFunction(const TireFunctionDesc& function) = 0;
        virtual TireFunctionDesc GetLateralTireForceFunction() const = 0;
        virtual uint32_t GetWheelFlags() const = 0;
        virtual void SetMotorTorque(float torque) = 0;
        virtual float GetMotorTorque() const = 0;
        virtual void SetBrakeTorque(float torque) = 0;
        virtual float GetBrakeTorque() const = 0;
        virtual void SetSteerAngle(float radians) = 0;
        virtual float GetSteerAngle() const = 0;
        /// Radians per second; positive rolls the wheel forward.
        virtual void SetAxleSpeed(float speed) = 0;
        virtual float GetAxleSpeed() const = 0;
        /// The shape under the wheel after the last step, with the contact; null (data untouched) in the air.
        virtual Shape* GetContact(WheelContactData& data) const = 0;
    };

    /// The wheel behind a shape; null for the other kinds.
    inline WheelShape* AsWheel(Shape* shape)
    {
        return shape != nullptr && shape->GetType() == ShapeType::Wheel ? static_cast<WheelShape*>(shape) : nullptr;
    }
} // namespace PhysicsKit
