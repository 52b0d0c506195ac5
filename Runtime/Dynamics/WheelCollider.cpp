/*
 * Runs a wheel shape in the physics kit from stored size, suspension, friction, mass and centre.
 * CreateShape turns the stored settings into a kit description and attaches it only when a
 * Rigidbody is found. After that, each setter stores its value, passes it to the live shape and
 * wakes the body. Motor torque, brake torque and steer angle are held by the shape alone, so they
 * are lost with it and read as zero without it. Ground contact and axle speed are read from the
 * shape on request.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/Log.h"

#include <cmath>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(WheelCollider, &WheelCollider::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

namespace
{
    constexpr const char* kSourcePath = "Runtime/Dynamics/WheelCollider";
    // The bit of the change mask that makes TransformChanged recompute radius and travel; a mask
    // without it changes only the placement.
    constexpr int32_t kScaleChanged = 8;
    /// The kit's default sleep interval, which waking a wheel's body gives it.
    constexpr float kWheelWakeCounter = 0.4f;
    /// The physics manager's material without friction: all grip comes from the tire curves.
    constexpr PhysicsKit::MaterialIndex kFrictionlessMaterial = 2;
    // Two pi rounded to the nearest float, written out in full.
    constexpr float kTwoPi = 6.2831854820251465f;

    void OnWheelTransformChanged(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        // The message's integer is the change mask, which is why RegisterMessages declares the
        // data as kInt. The unchecked cast relies on the handler being registered under this
        // class's ID.
        static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
    }

    PhysicsKit::TireFunctionDesc ToTireFunction(const WheelFrictionCurve& curve)
    {
        PhysicsKit::TireFunctionDesc function;
        function.extremumSlip = curve.extremumSlip;
        function.extremumValue = curve.extremumValue;
        function.asymptoteSlip = curve.asymptoteSlip;
        function.asymptoteValue = curve.asymptoteValue;
        function.stiffnessFactor = curve.stiffnessFactor;
        return function;
    }

    PhysicsKit::SpringDesc ToSuspension(const JointSpring& spring)
    {
        PhysicsKit::SpringDesc desc;
        desc.spring = spring.spring;
        desc.damper = spring.damper;
        // The suspension values go over as stored; unlike radius and travel, they are not
        // multiplied by the transform's scale.
        desc.targetValue = spring.targetPosition;
        return desc;
    }
} // namespace

void WheelCollider::RegisterMessages()
{
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &OnWheelTransformChanged, MessageData::kInt);
}

void WheelCollider::Reset()
{
    // Reset writes the members directly and leaves a live shape alone, whereas FitToBounds goes
    // through the setters and so reaches the shape as well.
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_SuspensionSpring = {1.0f, 0.0f, 0.0f};
    m_ForwardFriction = WheelFrictionCurve::ResetValues();
    m_SidewaysFriction = WheelFrictionCurve::ResetValues();
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

void WheelCollider::ResetFromContext()
{
    FitToBounds();
}

void WheelCollider::FitToBounds()
{
    AABB bounds;
    if (GetObjectLocalBounds(bounds))
    {
        SetCenter(bounds.m_Center);
        // The wheel is taken to stand upright, so half the height is its radius and a tenth of
        // that its travel: an extent of 0.4 in y gives 0.4 and 0.04. Suspension spring and mass
        // keep their values.
        SetRadius(bounds.m_Extent.y);
        SetSuspensionDistance(bounds.m_Extent.y * 0.1f);
    }
    else
    {
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(WheelFrictionCurve::ResetValues());
    SetSidewaysFriction(WheelFrictionCurve::ResetValues());
}

void WheelCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // The stored values reach the shape even where they equal what the setters compare with.
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionDistance(m_SuspensionDistance);
        SetSuspensionSpring(m_SuspensionSpring);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
        SetMass(m_Mass);
    }
    Super::AfterLoad(mode);
}

// [SECTION] The shape

float WheelCollider::GetScaledRadius() const
{
    const Transform* transform = GetTransform();
    // Only the y scale counts, so stretching the object along x or z does not resize the wheel. A
    // radius of 0.5 under a y scale of -2 gives 1, and a scale of zero gives kMinimumValue.
    const float sy = transform != nullptr ? transform->GetLossyScale().y : 1.0f;
    const float radius = std::fabs(sy * m_Radius);
    return radius < kMinimumValue ? kMinimumValue : radius;
}

float WheelCollider::GetScaledSuspensionDistance() const
{
    const Transform* transform = GetTransform();
    const float sy = transform != nullptr ? transform->GetLossyScale().y : 1.0f;
    // This uses the same axis and floor as the radius, so a stored distance of 0 reaches the kit
    // as kMinimumValue.
    const float travel = std::fabs(sy * m_SuspensionDistance);
    return travel < kMinimumValue ? kMinimumValue : travel;
}

void WheelCollider::CreateShape(Rigidbody* ignoredBody)
{
    // The old shape is released before the body check below, so a wheel that finds no Rigidbody
    // returns without getting a new one.
    ReleaseShape();
    PhysicsKit::WheelShapeDesc wheel;
    wheel.radius = GetScaledRadius();
    wheel.suspensionTravel = GetScaledSuspensionDistance();
    wheel.suspension = ToSuspension(m_SuspensionSpring);
    // The kit takes the inverse of the mass, and the floor keeps a mass of zero from being divided
    // by.
    wheel.inverseWheelMass = 1.0f / std::max(m_Mass, kMinimumValue);
    wheel.wheelFlags =
        PhysicsKit::WheelFlag::kInputLateralSlipVelocity | PhysicsKit::WheelFlag::kInputLongitudinalSlipVelocity;
    wheel.longitudinalTireForceFunction = ToTireFunction(m_ForwardFriction);
    wheel.lateralTireForceFunction = ToTireFunction(m_SidewaysFriction);
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::ShapeType::Wheel;
    // The general description repeats the scaled radius in x and the scaled travel in y, so both
    // descriptions must be filled from the same numbers.
    desc.dimensions = Vector3f(wheel.radius, wheel.suspensionTravel, 0.0f);
    desc.material = kFrictionlessMaterial;
    // This points at a local, so the pointer is good only until the method returns.
    desc.wheel = &wheel;
    // A wheel is never a trigger.
    SetIsTrigger(false);
    // The search skips the same ignoredBody that AttachShape is given, so a body that is to be
    // ignored does not satisfy the check.
    if (FindAttachedBody(ignoredBody) == nullptr)
    {
        LogEntryToConsole("WheelCollider requires an attached Rigidbody to function.", 0, kSourcePath, 167,
                          LogMode::Error, GetInstanceID());
        return;
    }
    AttachShape(desc, false, ignoredBody);
}

void WheelCollider::ApplyScale()
{
    if (PhysicsKit::WheelShape* wheel = GetWheelShape())
    {
        // Both sizes are worked out again from the unscaled members, so repeated calls do not
        // build up scale.
        wheel->SetRadius(GetScaledRadius());
        wheel->SetSuspensionTravel(GetScaledSuspensionDistance());
        WakeBody();
    }
}

bool WheelCollider::ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) const
{
    return ComputeLocalPoseWithCenter(own, body, m_Center, pose);
}

void WheelCollider::PlaceStaticActor()
{
    PlaceStaticActorWithCenter(m_Center);
}

void WheelCollider::TransformChanged(int32_t mask)
{
    if (m_Shape == nullptr)
        return;
    // On a dynamic actor the shape is posed relative to the body's transform, as the wheel may sit
    // on a different object. Otherwise the static actor itself is moved.
    if (m_Shape->GetActor().IsDynamic())
    {
        Rigidbody* body = GetAttachedRigidbody();
        const Transform* own = GetTransform();
        const Transform* bodyTransform = body != nullptr && body->GetGameObject() != nullptr
                                             ? body->GetGameObject()->GetComponent<Transform>()
                                             : nullptr;
        Matrix4x4f local;
        PhysicsKit::Pose pose;
        // If a transform is missing or either conversion fails, the shape keeps the local pose it
        // had.
        if (own != nullptr && bodyTransform != nullptr &&
            ComputeLocalPoseWithCenter(*own, *bodyTransform, m_Center, local) &&
            PoseFromMatrix(local, pose, kSourcePath, 209))
            m_Shape->SetLocalPose(pose);
    }
    else
        PlaceStaticActorWithCenter(m_Center);
    // SetCenter passes 3, which does not contain bit 8, so moving the centre skips the resize.
    if ((mask & kScaleChanged) != 0)
        ApplyScale();
    WakeBody();
}

void WheelCollider::WakeBody()
{
    // A body at rest would not react to a changed setting or torque until something else woke it,
    // so the code that alters the wheel calls this afterwards.
    if (m_Shape != nullptr)
        m_Shape->GetActor().WakeUp(kWheelWakeCounter);
}

// [SECTION] Settings

void WheelCollider::SetCenter(const Vector3f& center)
{
    // An equal value skips only the store and does not return early. AfterLoad passes the members
    // back in and depends on the rest of the setter running.
    if (center != m_Center)
        m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(3);
}

void WheelCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    if (PhysicsKit::WheelShape* wheel = GetWheelShape())
    {
        // The member keeps the radius as it was given, while the shape receives it scaled and
        // floored.
        wheel->SetRadius(GetScaledRadius());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance != m_SuspensionDistance)
        m_SuspensionDistance = distance;
    if (PhysicsKit::WheelShape* wheel = GetWheelShape())
    {
        wheel->SetSuspensionTravel(GetScaledSuspensionDistance());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (PhysicsKit::WheelShape* wheel = GetWheelShape())
    {
        wheel->SetSuspension(ToSuspension(m_SuspensionSpring));
        WakeBody();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    m_ForwardFriction = curve;
    if (PhysicsKit::WheelShape* wheel = GetWheelShape())
    {
        wheel->SetLongitudinalTireForceFunction(ToTireFunction(m_ForwardFriction));
        WakeBody();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    m_SidewaysFriction = curve;
    if (PhysicsKit::WheelShape* wheel = GetWheelShape())
    {
        wheel->SetLateralTireForceFunction(ToTireFunction(m_SidewaysFriction));
        WakeBody();
    }
}

void WheelCollider::SetMass(float mass)
{
    // A new mass below kMinimumValue, such as zero or a negative one, is stored as kMinimumValue,
    // which limits how large the inverse below can get. A mass of 20 gives 0.05.
    if (mass != m_Mass)
        m_Mass = mass < kMinimumValue ? kMinimumValue : mass;
    if (PhysicsKit::WheelShape* wheel = GetWheelShape())
    {
        wheel->SetInverseWheelMass(1.0f / m_Mass);
        WakeBody();
    }
}

// [SECTION] Driving and reading

bool WheelCollider::AcceptDrive(float value) const
{
    // A refused value is logged and the caller does nothing more, so the shape keeps its last
    // torque or angle.
    if (IsFinite(value))
        return true;
    LogEntryToConsole("Invalid parameter because it was infinity or nan.", 0, kSourcePath, 330, LogMode::Error,
                      GetInstanceID());
    return false;
}

void WheelCollider::SetMotorTorque(float torque)
{
    PhysicsKit::WheelShape* wheel = GetWheelShape();
    // The shape is tested first, so without one the torque is dropped with no error logged, even
    // if it is not finite.
    if (wheel != nullptr && AcceptDrive(torque))
    {
        wheel->SetMotorTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetMotorTorque() const
{
    const PhysicsKit::WheelShape* wheel = GetWheelShape();
    return wheel != nullptr ? wheel->GetMotorTorque() : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    PhysicsKit::WheelShape* wheel = GetWheelShape();
    if (wheel != nullptr && AcceptDrive(torque))
    {
        wheel->SetBrakeTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetBrakeTorque() const
{
    const PhysicsKit::WheelShape* wheel = GetWheelShape();
    return wheel != nullptr ? wheel->GetBrakeTorque() : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    PhysicsKit::WheelShape* wheel = GetWheelShape();
    if (wheel != nullptr && AcceptDrive(degrees))
    {
        // Degrees become radians for the kit: 90 / 360 * two pi is about 1.5708.
        wheel->SetSteerAngle(degrees / 360.0f * kTwoPi);
        WakeBody();
    }
}

float WheelCollider::GetSteerAngle() const
{
    const PhysicsKit::WheelShape* wheel = GetWheelShape();
    // Turns the kit's radians back into degrees: 1.5708 * 0.5 / pi * 360 is about 90. Rounding in
    // float can make the result differ slightly from the angle that was set.
    return wheel != nullptr ? wheel->GetSteerAngle() * 0.5f / 3.14159265358979f * 360.0f : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    const PhysicsKit::WheelShape* wheel = GetWheelShape();
    PhysicsKit::WheelContactData contact;
    // GetContact returns the shape being touched, or null in the air. The contact data is needed
    // only for the call and is then discarded.
    return wheel != nullptr && wheel->GetContact(contact) != nullptr;
}

float WheelCollider::GetRpm() const
{
    // Axle speed in radians per second is divided by two pi for turns per second, then multiplied
    // by 60: a speed of 10 gives about 95.5.
    const PhysicsKit::WheelShape* wheel = GetWheelShape();
    // In double, as scripts have always been given it.
    return wheel != nullptr ? static_cast<float>(double(wheel->GetAxleSpeed()) / 6.2831854820251465 * 60.0) : 0.0f;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    const PhysicsKit::WheelShape* wheel = GetWheelShape();
    PhysicsKit::WheelContactData contact;
    const PhysicsKit::Shape* ground = wheel != nullptr ? wheel->GetContact(contact) : nullptr;
    // Without contact the caller's hit is left untouched, so its fields mean something only when
    // the result is true.
    if (ground == nullptr)
        return false;
    hit.point = contact.contactPoint;
    hit.normal = contact.contactNormal;
    hit.forwardDir = contact.longitudinalDirection;
    hit.sidewaysDir = contact.lateralDirection;
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudinalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // The cast is unchecked and relies on the ground shape's user data being a Collider pointer.
    hit.collider = static_cast<Collider*>(ground->GetUserData());
    return true;
}
