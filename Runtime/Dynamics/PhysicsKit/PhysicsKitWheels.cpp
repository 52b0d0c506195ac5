// The kit's ray-cast wheels: their descriptions, settings, the ray each step and the impulses it leads to.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheelsBullet.h"

#include "Runtime/Math/FloatMath.h"

#include <algorithm>
#include <cmath>

namespace PhysicsKit
{
    namespace
    {
        /// Spin beyond this (radians per second) is no wheel any more; it also keeps products with it finite.
        constexpr float kLargestAxleSpeed = 1e5f;
        /// Passes of the small solve between the brake and the tire along the wheel.
        constexpr int kWheelSolverPasses = 6;
        /// The least response a body counts with: the solve divides by it.
        constexpr float kTinyShare = 1e-20f;

        // The target may be any finite number, negative ones included; Drive multiplies it by the
        // travel, so it is a fraction of the travel.
        bool IsValidSpring(const SpringDesc& spring)
        {
            return IsFinite(spring.spring) && IsFinite(spring.damper) && IsFinite(spring.targetValue) &&
                   spring.spring >= 0.0f && spring.damper >= 0.0f;
        }

        // Takes step off the size of value and stops at 0, never crossing it: 5 by 2 gives 3, -5
        // by 2 gives -3, 1 by 2 gives 0. The step must not be negative.
        float MoveTowardsZero(float value, float step)
        {
            return std::fabs(value) <= step ? 0.0f : value - std::copysign(step, value);
        }

        // Null means that the ground has no body to push: Drive then counts it as standing still
        // and Push gives it no counter-impulse.
        btRigidBody* SimulatedBodyOf(const BulletShape* shape)
        {
            if (shape == nullptr)
                return nullptr;
            const BulletActor& actor = shape->GetBulletActor();
            return actor.IsSimulatedBody() ? actor.GetBody() : nullptr;
        }
    } // namespace

    // [SECTION] Descriptions

    bool TireFunctionDesc::IsValid() const
    {
        // The strict order 0 < extremumSlip < asymptoteSlip keeps both divisions in Evaluate away
        // from zero. A stiffness of 0 is allowed and means no grip.
        return IsFinite(extremumSlip) && IsFinite(extremumValue) && IsFinite(asymptoteSlip) &&
               IsFinite(asymptoteValue) && IsFinite(stiffnessFactor) && extremumSlip > 0.0f &&
               extremumSlip < asymptoteSlip && extremumValue > 0.0f && asymptoteValue > 0.0f && stiffnessFactor >= 0.0f;
    }

    // The sign of the slip is ignored; the caller uses the result as a limit in both directions.
    // With extremum (1, 2), asymptote (3, 1) and stiffness 1, slip 0.5 gives 2 * 0.5 * 1.5 = 1.5,
    // slip 2 gives 2 - 1 * 0.25 * 2 = 1.5, and slip 3 or more gives 1.
    float TireFunctionDesc::Evaluate(float slip) const
    {
        const float s = std::fabs(slip);
        float value = asymptoteValue;
        if (s < extremumSlip)
        {
            // Rising with its steepest slope at no slip, flat at the extremum.
            const float t = s / extremumSlip;
            value = extremumValue * t * (2.0f - t);
        }
        else if (s < asymptoteSlip)
        {
            // A smooth blend that is flat at both ends, so the curve joins the rising part and the
            // constant part without a kink.
            const float u = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
            value = extremumValue + (asymptoteValue - extremumValue) * u * u * (3.0f - 2.0f * u);
        }
        return value * stiffnessFactor;
    }

    bool WheelShapeDesc::IsValid() const
    {
        // The inverse wheel mass must be above 0 because Drive divides by it. Torques and steering
        // may have either sign.
        return IsFinite(radius) && radius > 0.0f && IsFinite(suspensionTravel) && suspensionTravel >= 0.0f &&
               IsFinite(inverseWheelMass) && inverseWheelMass > 0.0f && IsValidSpring(suspension) &&
               longitudinalTireForceFunction.IsValid() && lateralTireForceFunction.IsValid() && IsFinite(motorTorque) &&
               IsFinite(brakeTorque) && IsFinite(steerAngle);
    }

    // [SECTION] The actor's wheels

    Shape* BulletActor::GetShape(int32_t index) const
    {
        if (index < 0 || index >= GetShapeCount())
            return nullptr;
        // Wheels are numbered after the plain shapes: with two shapes and one wheel, the wheel is
        // index 2. Adding or removing a plain shape therefore shifts the index of every wheel.
        const size_t i = static_cast<size_t>(index);
        return i < m_Shapes.size() ? static_cast<Shape*>(m_Shapes[i].get()) : m_Wheels[i - m_Shapes.size()].get();
    }

    // The wheel's constructor reads desc.wheel directly, so the caller must pass a description
    // that has one. The actor owns the new wheel; the pointer returned stays good while other
    // wheels come and go.
    Shape* BulletActor::CreateWheel(const ShapeDesc& desc)
    {
        if (m_Body == nullptr)
        {
            Error("Actor::CreateShape: a wheel needs a body", __LINE__);
            return nullptr;
        }
        m_Wheels.push_back(std::make_unique<BulletWheelShape>(*this, desc));
        return m_Wheels.back().get();
    }

    // False means that the shape is not one of this actor's wheels, and nothing is reported. On
    // true the wheel has been destroyed, and the reference passed in may not be used again.
    bool BulletActor::ReleaseWheel(Shape& shape)
    {
        auto found = std::find_if(m_Wheels.begin(), m_Wheels.end(),
                                  [&shape](const std::unique_ptr<BulletWheelShape>& w) { return w.get() == &shape; });
        if (found == m_Wheels.end())
            return false;
        m_Wheels.erase(found);
        return true;
    }

    void BulletActor::StepWheels(float dt)
    {
        // Written as !(dt > 0) so that a NaN is turned away with zero and negative steps; Drive
        // divides by dt.
        if (m_Wheels.empty() || !IsSimulatedBody() || !(dt > 0.0f))
            return;
        bool busy = false;
        for (const std::unique_ptr<BulletWheelShape>& wheel : m_Wheels)
            busy = busy || wheel->IsBusy();
        // Waking comes before the sleep test below: otherwise a sleeping body with a busy wheel
        // would never start to move.
        if (busy)
            m_Body->activate(true);
        if (IsSleeping())
            return;
        // All rays first: a body shares out what it can take among the wheels standing on the ground.
        int32_t grounded = 0;
        for (const std::unique_ptr<BulletWheelShape>& wheel : m_Wheels)
            grounded += wheel->Probe() ? 1 : 0;
        // Every wheel works from the velocities the step starts with; their pushes land together after.
        for (const std::unique_ptr<BulletWheelShape>& wheel : m_Wheels)
            wheel->Drive(*m_Body, dt, std::max<int32_t>(grounded, 1));
        // Kept apart from Drive because a push changes the body's velocity, and the wheels driven
        // after it would then see a different body than those before.
        for (const std::unique_ptr<BulletWheelShape>& wheel : m_Wheels)
            wheel->Push(*m_Body);
    }

    // [SECTION] The wheel shape

    BulletWheelShape::BulletWheelShape(BulletActor& actor, const ShapeDesc& desc)
        : m_Actor(actor), m_LocalPose(desc.localPose),
          m_Dimensions(desc.wheel->radius, desc.wheel->suspensionTravel, 0.0f), m_Group(desc.group),
          m_Material(desc.material), m_Flags(desc.flags), m_UserData(desc.userData),
          m_Suspension(desc.wheel->suspension), m_InverseWheelMass(desc.wheel->inverseWheelMass),
          m_WheelFlags(desc.wheel->wheelFlags), m_Longitudinal(desc.wheel->longitudinalTireForceFunction),
          m_Lateral(desc.wheel->lateralTireForceFunction), m_MotorTorque(desc.wheel->motorTorque),
          m_BrakeTorque(desc.wheel->brakeTorque), m_SteerAngle(desc.wheel->steerAngle)
    {
        // The scene holds a reference from here until the destructor takes it back, so a wheel
        // must not outlive its actor's scene.
        m_Actor.GetBulletScene().AddWheel(*this);
    }

    BulletWheelShape::~BulletWheelShape()
    {
        m_Actor.GetBulletScene().RemoveWheel(*this);
    }

    Actor& BulletWheelShape::GetActor() const
    {
        return m_Actor;
    }

    // Passes ok through so that a setter can test and report in one condition. A refused value is
    // reported through the actor and the old setting stays.
    bool BulletWheelShape::Accept(bool ok, const char* message, int32_t line) const
    {
        if (!ok)
            m_Actor.Error(message, line);
        return ok;
    }

    btTransform BulletWheelShape::GetWorldTransform() const
    {
        return m_Actor.GetActorTransform() * ToBullet(m_LocalPose);
    }

    void BulletWheelShape::SetLocalPose(const Pose& pose)
    {
        // Stored after a trip through Bullet's form, the same conversion GetWorldTransform
        // applies, so the pose kept is the one the ray uses.
        if (Accept(pose.IsFinite(), "Shape::SetLocalPose: the pose must be finite", __LINE__))
            m_LocalPose = FromBullet(ToBullet(pose));
    }

    void BulletWheelShape::SetGlobalPose(const Pose& pose)
    {
        // Only the pose relative to the actor is kept, so the wheel moves along with the actor
        // afterwards.
        if (Accept(pose.IsFinite(), "Shape::SetGlobalPose: the pose must be finite", __LINE__))
            m_LocalPose = FromBullet(m_Actor.GetActorTransform().inverse() * ToBullet(pose));
    }

    void BulletWheelShape::SetGroup(uint16_t group)
    {
        if (Accept(group < kGroupCount, "Shape::SetGroup: groups are 0..31", __LINE__))
            m_Group = group;
    }

    void BulletWheelShape::SetDimensions(const Vector3f&)
    {
        Accept(false, "Shape::SetDimensions: a wheel's radius and travel have setters of their own", __LINE__);
    }

    void BulletWheelShape::GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const
    {
        // Bounds the path of the wheel's center, from the top of the suspension down by the
        // travel, and widens it by the radius on all axes. An upright wheel at height 2 with
        // travel 0.5 and radius 0.3 spans 1.2 to 2.3. Taking minimum and maximum keeps this right
        // for a tilted or overturned wheel.
        const btTransform world = GetWorldTransform();
        const btVector3 top = world.getOrigin();
        const btVector3 bottom = top - world.getBasis().getColumn(1) * m_Dimensions.y;
        const btVector3 r(m_Dimensions.x, m_Dimensions.x, m_Dimensions.x);
        btVector3 low = top;
        btVector3 high = top;
        low.setMin(bottom);
        high.setMax(bottom);
        minimum = FromBullet(low - r);
        maximum = FromBullet(high + r);
    }

    void BulletWheelShape::SetRadius(float radius)
    {
        if (Accept(IsFinite(radius) && radius > 0.0f, "WheelShape::SetRadius: must be finite and above 0", __LINE__))
            m_Dimensions.x = radius;
    }

    void BulletWheelShape::SetSuspensionTravel(float travel)
    {
        if (Accept(IsFinite(travel) && travel >= 0.0f,
                   "WheelShape::SetSuspensionTravel: must be finite and not negative", __LINE__))
            m_Dimensions.y = travel;
    }

    void BulletWheelShape::SetSuspension(const SpringDesc& spring)
    {
        if (Accept(IsValidSpring(spring),
                   "WheelShape::SetSuspension: spring and damper must be finite and not negative", __LINE__))
            m_Suspension = spring;
    }

    void BulletWheelShape::SetInverseWheelMass(float inverseMass)
    {
        if (Accept(IsFinite(inverseMass) && inverseMass > 0.0f,
                   "WheelShape::SetInverseWheelMass: must be finite and above 0", __LINE__))
            m_InverseWheelMass = inverseMass;
    }

    void BulletWheelShape::SetLongitudinalTireForceFunction(const TireFunctionDesc& function)
    {
        if (Accept(function.IsValid(), "WheelShape::SetLongitudinalTireForceFunction: the function is invalid",
                   __LINE__))
            m_Longitudinal = function;
    }

    void BulletWheelShape::SetLateralTireForceFunction(const TireFunctionDesc& function)
    {
        if (Accept(function.IsValid(), "WheelShape::SetLateralTireForceFunction: the function is invalid", __LINE__))
            m_Lateral = function;
    }

    void BulletWheelShape::SetMotorTorque(float torque)
    {
        if (Accept(IsFinite(torque), "WheelShape::SetMotorTorque: must be finite", __LINE__))
            m_MotorTorque = torque;
    }

    void BulletWheelShape::SetBrakeTorque(float torque)
    {
        // Either sign is taken, as the step uses only the size of the torque.
        if (Accept(IsFinite(torque), "WheelShape::SetBrakeTorque: must be finite", __LINE__))
            m_BrakeTorque = torque;
    }

    void BulletWheelShape::SetSteerAngle(float radians)
    {
        if (Accept(IsFinite(radians), "WheelShape::SetSteerAngle: must be finite", __LINE__))
            m_SteerAngle = radians;
    }

    void BulletWheelShape::SetAxleSpeed(float speed)
    {
        // A finite speed beyond the limit is cut to it, not refused; only NaN and infinity are
        // reported.
        if (Accept(IsFinite(speed), "WheelShape::SetAxleSpeed: must be finite", __LINE__))
            m_AxleSpeed = std::clamp(speed, -kLargestAxleSpeed, kLargestAxleSpeed);
    }

    Shape* BulletWheelShape::GetContact(WheelContactData& data) const
    {
        // Without ground under the wheel, data is left as the caller passed it.
        if (m_Ground == nullptr)
            return nullptr;
        data = m_Contact;
        return m_Ground;
    }

    // [SECTION] Each step

    bool BulletWheelShape::Probe()
    {
        const btTransform world = GetWorldTransform();
        m_Up = world.getBasis().getColumn(1);
        // The ray starts at the top of the suspension and reaches the lowest point of the wheel
        // when it hangs fully extended.
        const float length = m_Dimensions.y + m_Dimensions.x;
        const btVector3 from = world.getOrigin();
        const btVector3 to = from - m_Up * length;
        BulletScene& scene = m_Actor.GetBulletScene();
        RaycastHitInfo hit;
        float fraction = 1.0f;
        // Cleared before the cast, so a miss leaves no ground from the step before; Drive, Push
        // and GetContact all go by this pointer.
        m_Ground = nullptr;
        if (!scene.FirstContactAlong(from, to, scene.CollisionMaskOf(1u << m_Group), m_Actor, true, hit, fraction))
            return false;
        m_Ground = static_cast<BulletShape*>(hit.shape);
        const float distance = fraction * length;
        // With radius 0.3 and travel 0.5 the length is 0.8. A hit at fraction 0.75 is 0.6 away, so
        // the compression is 0.2 and the contact position below is 0.6 - 0.3 = 0.3.
        m_Compression = length - distance;
        const btVector3 normal = ToBullet(hit.worldNormal);
        // A steered wheel rolls along its turned forward, laid into the contact plane.
        const btVector3 straight = world.getBasis().getColumn(2);
        const btVector3 right = world.getBasis().getColumn(0);
        btVector3 forward = straight * std::cos(m_SteerAngle) + right * std::sin(m_SteerAngle);
        forward -= normal * forward.dot(normal);
        // When the forward points along the normal, almost nothing is left in the plane, and
        // normalizing it would divide by about zero.
        if (forward.length2() < 1e-12f)
            forward = straight;
        forward.normalize();
        m_Contact.contactPoint = hit.worldImpact;
        m_Contact.contactNormal = hit.worldNormal;
        m_Contact.longitudinalDirection = FromBullet(forward);
        m_Contact.lateralDirection = FromBullet(normal.cross(forward));
        // 0 is fully compressed, the whole travel fully extended. A hit closer than the radius is
        // held at 0.
        m_Contact.contactPosition = std::clamp(distance - m_Dimensions.x, 0.0f, m_Dimensions.y);
        return true;
    }

    void BulletWheelShape::SpinFreely(float dt)
    {
        // The motor acts first, then the brake, which can stop the wheel but not turn it
        // backwards. The inverse wheel mass works as an inverse inertia here: torque times it
        // times dt is the change of spin.
        m_AxleSpeed = MoveTowardsZero(m_AxleSpeed + m_MotorTorque * m_InverseWheelMass * dt,
                                      std::fabs(m_BrakeTorque) * m_InverseWheelMass * dt);
        m_AxleSpeed = std::clamp(m_AxleSpeed, -kLargestAxleSpeed, kLargestAxleSpeed);
    }

    void BulletWheelShape::Push(btRigidBody& body)
    {
        if (m_Ground == nullptr || m_Impulse.isZero())
            return;
        body.applyImpulse(m_Impulse, m_Arm);
        if (btRigidBody* ground = SimulatedBodyOf(m_Ground))
        {
            // The arm was taken from the body's center of mass. Adding that center gives the
            // contact point in the world, and subtracting the ground's center gives the ground's
            // own arm. An impulse changes velocities only, so the centers are still where Drive
            // saw them.
            ground->applyImpulse(-m_Impulse,
                                 m_Arm + body.getCenterOfMassPosition() - ground->getCenterOfMassPosition());
            // Applying an impulse does not wake a sleeping body in Bullet, so the ground is woken
            // here to respond.
            ground->activate(true);
        }
    }

    void BulletWheelShape::Drive(btRigidBody& body, float dt, int32_t sharing)
    {
        // Cleared first, so that neither a wheel in the air nor a result refused below leaves an
        // old impulse for Push.
        m_Impulse.setZero();
        if (m_Ground == nullptr)
        {
            SpinFreely(dt);
            return;
        }
        const btVector3 point = ToBullet(m_Contact.contactPoint);
        const btVector3 normal = ToBullet(m_Contact.contactNormal);
        const btVector3 along = ToBullet(m_Contact.longitudinalDirection);
        const btVector3 across = ToBullet(m_Contact.lateralDirection);
        const btVector3 arm = point - body.getCenterOfMassPosition();
        btRigidBody* ground = SimulatedBodyOf(m_Ground);
        const btVector3 groundArm = ground != nullptr ? point - ground->getCenterOfMassPosition() : btVector3(0, 0, 0);
        // Velocity relative to the ground at the contact: on a moving platform the wheel slips
        // only against the platform.
        btVector3 velocity = body.getVelocityInLocalPoint(arm);
        if (ground != nullptr)
            velocity -= ground->getVelocityInLocalPoint(groundArm);

        // The suspension pushes only, along the contact normal. The damper never does more in a step than stop
        // the compression at the contact: a strong damper on a light body would otherwise throw it back harder
        // each step.
        const float compressionSpeed = -velocity.dot(m_Up);
        // The denominator is the speed change one unit of impulse causes at the contact. With four
        // grounded wheels it counts four times, so each wheel corrects about a quarter of the
        // motion and together they do not overshoot.
        const float shareNormal = std::max(body.computeImpulseDenominator(point, normal) * float(sharing), kTinyShare);
        const float stopping = std::fabs(compressionSpeed) / shareNormal;
        const float damping = std::clamp(m_Suspension.damper * compressionSpeed * dt, -stopping, stopping);
        // The spring is at rest at the target: 0.3 of a travel of 0.5 is a compression of 0.15.
        // Beyond it the spring pushes, short of it the sum may turn negative and is cut to 0
        // below.
        const float push =
            m_Suspension.spring * (m_Compression - m_Suspension.targetValue * m_Dimensions.y) * dt + damping;
        const float suspensionImpulse = IsFinite(push) ? std::max(push, 0.0f) : 0.0f;
        const float suspension = suspensionImpulse / dt;

        // Along the wheel: the brake and the tire solved together, each within its own limit, so that a locked
        // wheel still drags the body and a driven one cannot spin up past what its grip allows.
        const float r = m_Dimensions.x;
        const float iw = m_InverseWheelMass;
        const float alongSpeed = velocity.dot(along);
        const float acrossSpeed = velocity.dot(across);
        // The body's response at the contact, as if every grounded wheel pushed alike (never 0: see kTinyShare).
        const float shareAlong = std::max(body.computeImpulseDenominator(point, along) * float(sharing), kTinyShare);
        const float shareAcross = std::max(body.computeImpulseDenominator(point, across) * float(sharing), kTinyShare);
        // The motor's share is in before the solve, so the brake and the tire work against it.
        float spin = m_AxleSpeed + m_MotorTorque * iw * dt;
        const float brakeLimit = std::fabs(m_BrakeTorque) * dt;
        // Slip is a speed, not a ratio: the wheel's surface speed after braking minus the speed
        // over the ground. A spin of 10 at radius 0.3 over ground passing at 2 gives 3 - 2 = 1.
        const float slip = MoveTowardsZero(spin, brakeLimit * iw) * r - alongSpeed;
        const float tireLimit = m_Longitudinal.Evaluate(slip) * dt;
        float brake = 0.0f;
        float tire = 0.0f;
        float rolling = alongSpeed;
        // Brake and tire both change the spin, so each pass corrects one after the other. The
        // limits apply to the running totals, not to single corrections, so a later pass can take
        // back what an earlier one gave too much.
        for (int pass = 0; pass < kWheelSolverPasses; ++pass)
        {
            if (brakeLimit > 0.0f)
            {
                // -spin / iw is the impulse that would stop the wheel outright; the limit decides
                // how much of it the brake can give.
                const float next = std::clamp(brake - spin / iw, -brakeLimit, brakeLimit);
                spin += (next - brake) * iw;
                brake = next;
            }
            // Divides the remaining slip by how fast one unit of impulse removes it. With r 0.5,
            // iw 1 and shareAlong 0.25, a spin of 10 over 4 slips by 1, so the tire gives 1 / 0.5
            // = 2. The spin drops to 9 and rolling rises to 4.5, which is 9 * 0.5: no slip is
            // left.
            const float next =
                std::clamp(tire + (spin * r - rolling) / (r * r * iw + shareAlong), -tireLimit, tireLimit);
            spin -= (next - tire) * r * iw;
            rolling += (next - tire) * shareAlong;
            tire = next;
        }
        // Across the wheel: the tire stops the sideways slide as far as its function allows.
        const float sideLimit = m_Lateral.Evaluate(acrossSpeed) * dt;
        // The impulse that would end the slide completely, cut to the tire's limit, so the tire
        // never pushes the body past a standstill sideways.
        const float side = std::clamp(-acrossSpeed / shareAcross, -sideLimit, sideLimit);

        const btVector3 impulse = normal * suspensionImpulse + along * tire + across * side;
        // If anything overflowed, the wheel keeps its old spin and pushes nothing in this step.
        if (IsFinite(FromBullet(impulse)) && IsFinite(spin))
        {
            m_Impulse = impulse;
            m_Arm = arm;
            m_AxleSpeed = std::clamp(spin, -kLargestAxleSpeed, kLargestAxleSpeed);
        }
        // Completes the contact data that Probe began. The force is the suspension's alone, and
        // both slips are speeds.
        m_Contact.contactForce = suspension;
        m_Contact.longitudinalSlip = slip;
        m_Contact.lateralSlip = acrossSpeed;
    }
} // namespace PhysicsKit
