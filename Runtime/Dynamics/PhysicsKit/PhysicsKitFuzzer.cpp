// Rate floor 100/s: every input makes a physics scene, whose pools the kit allocates and clears anew.
// The kit takes its settings, actor and shape descriptions, forces and body state from scripts and loaded files.
// Input: a script of bytes that sets SDK parameters and scene settings, creates static actors and bodies with
// shapes (ray-cast wheels among them), pokes forces and state at them between a few steps, then makes character
// controllers over a small level of its own and moves them. Whatever the values (non-finite ones included), every
// body's pose, velocities and centre of mass stay finite after every step, every controller's position stays finite,
// and no move takes a controller through the level's wall, which is thicker than any skin.
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitController.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheels.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using namespace PhysicsKit;

    // Swallows what the SDK reports. Refused values are the normal case here, so the only text
    // this code prints is the line written just before an abort.
    class QuietOutput final : public OutputStream
    {
    public:
        void ReportError(ErrorCode, const char*, const char*, int32_t) override {}
        void Print(const char*) override {}
    };

    /// Reads the input front to back; past its end every read answers zero.
    class Input
    {
    public:
        // Borrows the bytes without copying them, so the buffer must outlive the reader.
        Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

        // Since reads never fail, loops ask this to stop early; otherwise they would go on working
        // from zeros.
        bool AtEnd() const { return m_Offset >= m_Size; }
        // The offset moves only while a byte is left, so it never passes the size. Because a spent
        // input answers zero, a count such as Byte() % 4 becomes 0 and its loop does not run.
        uint8_t Byte() { return m_Offset < m_Size ? m_Data[m_Offset++] : 0; }
        // The low byte comes first: 0x34 then 0x12 gives 0x1234.
        uint16_t Word()
        {
            // Read in its own statement because the two operands of | may be evaluated in either
            // order, which would make the same input mean different values under different
            // compilers.
            const uint8_t low = Byte();
            return static_cast<uint16_t>(low | (Byte() << 8));
        }
        // Only the lowest bit counts, so any even byte, and a spent input, means false.
        bool Bool() { return (Byte() & 1) != 0; }

        /// Mostly moderate values, with the edges a script can reach: zero, non-finite, large and tiny.
        float Float()
        {
            // The first byte picks the kind. Remainders 0 to 8 are fixed values that use up no
            // more input; 9 to 15 read two further bytes.
            const uint8_t kind = Byte();
            switch (kind % 16)
            {
                case 0:
                    return 0.0f;
                case 1:
                    return std::numeric_limits<float>::quiet_NaN();
                case 2:
                    return std::numeric_limits<float>::infinity();
                case 3:
                    return -std::numeric_limits<float>::infinity();
                case 4:
                    return 1.0f;
                case 5:
                    return -1.0f;
                case 6:
                    return 1e6f;
                case 7:
                    return -1e6f;
                case 8:
                    return 1e-6f;
                default:
                    // A signed 16-bit number in steps of 1/64, which spans -512 to just under 512.
                    // The bytes 9, 0x80, 0x00 select this case, read the word 128 and give 2.0.
                    return static_cast<float>(static_cast<int16_t>(Word())) / 64.0f;
            }
        }
        // Each read is a statement of its own: the order of a call's arguments is the compiler's choice.
        Vector3f Vector()
        {
            Vector3f v;
            v.x = Float();
            v.y = Float();
            v.z = Float();
            return v;
        }
        // The rotation is four free floats, so it is seldom of unit length and may be zero or
        // non-finite; the kit has to refuse or cope with such poses.
        Pose AnyPose()
        {
            Pose pose;
            pose.position = Vector();
            pose.rotation.x = Float();
            pose.rotation.y = Float();
            pose.rotation.z = Float();
            pose.rotation.w = Float();
            return pose;
        }

    private:
        // Not owned: the bytes belong to the caller of the fuzz entry point.
        const uint8_t* m_Data;
        size_t m_Size;
        size_t m_Offset = 0;
    };

    // The parameters whose defaults are restored before each input and which an input may change.
    // A parameter missing from this table would not be put back between inputs.
    constexpr Parameter kParameters[] = {Parameter::SkinWidth,
                                         Parameter::DefaultSleepLinearVelocitySquared,
                                         Parameter::DefaultSleepAngularVelocitySquared,
                                         Parameter::BounceThreshold,
                                         Parameter::MaxAngularVelocity,
                                         Parameter::ContinuousCollisionDetection,
                                         Parameter::ContinuousCollisionEpsilon,
                                         Parameter::AdaptiveForce};
    // Follows the table's length, now 8. The remainder by 9 in the entry point is written for that
    // length and has to change along with the table.
    constexpr int32_t kParameterKinds = static_cast<int32_t>(sizeof(kParameters) / sizeof(kParameters[0]));
    constexpr int32_t kMaxActors = 8;
    constexpr int32_t kMaxOperations = 24;

    // Uses the standard library's test rather than the engine's IsFinite, on which the kit's own
    // validity checks rest, so a mistake there would not hide itself here.
    bool Finite(const Vector3f& v)
    {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }

    bool Finite(const Quaternionf& q)
    {
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    }

    // Looks at dynamic actors only and aborts on the first component that is not finite, which the
    // fuzzer records as a failing input. It reads through every pointer in the list, so the actors
    // must still be alive.
    void CheckBodies(const std::vector<Actor*>& actors)
    {
        for (const Actor* actor : actors)
        {
            if (!actor->IsDynamic())
                continue;
            const Pose pose = actor->GetGlobalPose();
            // Holds the name of the first bad property, in the order of the tests below; null
            // means the body passed.
            const char* bad = nullptr;
            if (!Finite(pose.position))
                bad = "position";
            else if (!Finite(pose.rotation))
                bad = "rotation";
            else if (!Finite(actor->GetLinearVelocity()))
                bad = "velocity";
            else if (!Finite(actor->GetAngularVelocity()))
                bad = "angular velocity";
            else if (!Finite(actor->GetWorldCenterOfMass()))
                bad = "centre of mass";
            if (bad != nullptr)
            {
                // The text must go out before the abort, since nothing after that call runs.
                std::fprintf(stderr, "a body's %s is not finite after a step\n", bad);
                std::abort();
            }
        }
    }

    // No field is made to fit another: the asymptote may lie before the extremum, and any value
    // may be negative or NaN.
    TireFunctionDesc ReadTireFunction(Input& in)
    {
        TireFunctionDesc function;
        function.extremumSlip = in.Float();
        function.extremumValue = in.Float();
        function.asymptoteSlip = in.Float();
        function.asymptoteValue = in.Float();
        function.stiffnessFactor = in.Float();
        return function;
    }

    /// A wheel's settings; the shape description points at them until the shape is made.
    const WheelShapeDesc* ReadWheel(Input& in)
    {
        // One object serves every call, so a second ReadWheel overwrites what an earlier shape
        // description points at. Each description must be turned into a shape before the next
        // wheel is read.
        static WheelShapeDesc s_Wheel;
        s_Wheel.radius = in.Float();
        s_Wheel.suspensionTravel = in.Float();
        s_Wheel.suspension.spring = in.Float();
        s_Wheel.suspension.damper = in.Float();
        s_Wheel.suspension.targetValue = in.Float();
        s_Wheel.inverseWheelMass = in.Float();
        s_Wheel.longitudinalTireForceFunction = ReadTireFunction(in);
        s_Wheel.lateralTireForceFunction = ReadTireFunction(in);
        s_Wheel.motorTorque = in.Float();
        s_Wheel.brakeTorque = in.Float();
        s_Wheel.steerAngle = in.Float();
        return &s_Wheel;
    }

    /// What scripts do to a wheel between steps.
    void OperateWheel(Input& in, WheelShape& wheel)
    {
        // Applies 0 to 3 changes, each to a setter of a live wheel. These values do not pass
        // through WheelShapeDesc::IsValid here, so the setters themselves are what is being tried.
        for (int32_t count = in.Byte() % 4; count > 0; --count)
        {
            switch (in.Byte() % 8)
            {
                case 0:
                    wheel.SetMotorTorque(in.Float());
                    break;
                case 1:
                    wheel.SetBrakeTorque(in.Float());
                    break;
                case 2:
                    wheel.SetSteerAngle(in.Float());
                    break;
                case 3:
                    wheel.SetAxleSpeed(in.Float());
                    break;
                case 4:
                    // Radius and travel change together, in two separate calls, so the wheel also
                    // exists for a moment with the new radius and the old travel.
                    wheel.SetRadius(in.Float());
                    wheel.SetSuspensionTravel(in.Float());
                    break;
                case 5:
                    wheel.SetInverseWheelMass(in.Float());
                    break;
                case 6:
                    wheel.SetLateralTireForceFunction(ReadTireFunction(in));
                    break;
                default:
                {
                    // The three reads are separate statements so that their order is fixed.
                    SpringDesc spring;
                    spring.spring = in.Float();
                    spring.damper = in.Float();
                    spring.targetValue = in.Float();
                    wheel.SetSuspension(spring);
                    break;
                }
            }
        }
    }

    // Builds a description without checking it; refusing a bad one is left to the kit. The
    // materials argument is how many materials the scene accepted and only sets the range of the
    // material index.
    ShapeDesc ReadShape(Input& in, MaterialIndex materials)
    {
        ShapeDesc desc;
        // Three primitive kinds, a mesh kind without its mesh (always refused) and a wheel.
        const uint8_t kind = in.Byte() % 8;
        // Values 0 to 2 are cast straight to a shape type, 3 is the convex kind, 7 the wheel, and
        // 4 to 6 give a box, so boxes come up more often than the rest.
        desc.type = kind < 3    ? static_cast<ShapeType>(kind)
                    : kind == 3 ? ShapeType::Convex
                    : kind == 7 ? ShapeType::Wheel
                                : ShapeType::Box;
        // Wheel settings are read only for a wheel, so the bytes after the kind mean different
        // things for different kinds.
        if (desc.type == ShapeType::Wheel)
            desc.wheel = ReadWheel(in);
        desc.dimensions = in.Vector();
        desc.localPose = in.AnyPose();
        desc.group = static_cast<uint16_t>(in.Byte() % 40);
        // With 2 materials accepted the index runs from 0 to 3, so the range always reaches a
        // little past the number created.
        desc.material = static_cast<MaterialIndex>(in.Byte() % (materials + 2));
        // One byte carries four independent switches: bits 0 to 2 become shape flags and bit 3 the
        // capsule's swept flag. A byte of 5 gives a trigger with dynamic CCD.
        const uint8_t flags = in.Byte();
        desc.flags = ((flags & 1) ? ShapeFlag::kTrigger : 0u) | ((flags & 2) ? ShapeFlag::kDisableRaycasting : 0u) |
                     ((flags & 4) ? ShapeFlag::kDynamicDynamicCCD : 0u);
        desc.typeFlags = (flags & 8) ? CapsuleFlag::kSweptShape : 0u;
        return desc;
    }

    // Every field is taken as it comes, so many of these descriptions fail BodyDesc::IsValid and
    // the body is refused. Inputs that get through need a finite pose and mass frame, a mass above
    // zero and an iteration count of at least 1.
    BodyDesc ReadBody(Input& in)
    {
        BodyDesc desc;
        desc.pose = in.AnyPose();
        desc.mass = in.Float();
        desc.massFrame = in.AnyPose();
        desc.inertia = in.Vector();
        desc.linearDamping = in.Float();
        desc.angularDamping = in.Float();
        // The whole byte is passed on, so any combination of the low eight flag bits can occur.
        desc.bodyFlags = in.Byte();
        desc.actorFlags = in.Bool() ? ActorFlag::kDisableCollision : 0u;
        desc.solverIterationCount = in.Byte();
        desc.linearVelocity = in.Vector();
        desc.angularVelocity = in.Vector();
        desc.maxAngularVelocity = in.Float();
        desc.sleepLinearVelocity = in.Float();
        desc.sleepAngularVelocity = in.Float();
        desc.actorGroup = static_cast<uint16_t>(in.Byte() % 4);
        return desc;
    }

    ActorDesc ReadActor(Input& in, MaterialIndex materials)
    {
        ActorDesc desc;
        desc.position = in.Vector();
        for (float& component : desc.rotation)
            component = in.Float();
        desc.mass = in.Float();
        // Four numbers, while ActorDesc::IsValid knows three shapes, so at least one of them must
        // be refused.
        desc.shape = static_cast<ShapeType>(in.Byte() % 4);
        desc.dimensions = in.Vector();
        desc.group = static_cast<uint16_t>(in.Byte() % 40);
        desc.actorGroup = static_cast<uint16_t>(in.Byte() % 4);
        desc.material = static_cast<MaterialIndex>(in.Byte() % (materials + 2));
        desc.trigger = in.Bool();
        return desc;
    }

    // Performs one random call on an actor of any kind. The actor may be static, so calls meant
    // for bodies also reach actors that do not move; the kit must take them without harm.
    void Operate(Input& in, Actor& actor)
    {
        // The mode is read for every operation, although only the three force and torque cases use
        // it, so the byte layout is the same for all of them.
        const ForceMode mode = static_cast<ForceMode>(in.Byte() % 7);
        switch (in.Byte() % 20)
        {
            case 0:
            {
                // The vector is read before the call because the call's last argument reads from
                // the input as well, and arguments may be evaluated in any order.
                const Vector3f force = in.Vector();
                actor.AddForce(force, mode, in.Bool());
                break;
            }
            case 1:
            {
                const Vector3f torque = in.Vector();
                actor.AddTorque(torque, mode, in.Bool());
                break;
            }
            case 2:
            {
                const Vector3f force = in.Vector();
                actor.AddForceAtPosition(force, in.Vector(), mode);
                break;
            }
            case 3:
                actor.SetLinearVelocity(in.Vector());
                break;
            case 4:
                actor.SetAngularVelocity(in.Vector());
                break;
            case 5:
                actor.SetMass(in.Float());
                break;
            case 6:
                actor.SetInertia(in.Vector());
                break;
            case 7:
                actor.SetMassFrame(in.AnyPose());
                break;
            case 8:
                actor.SetLinearDamping(in.Float());
                break;
            case 9:
                actor.SetAngularDamping(in.Float());
                break;
            case 10:
            {
                // Exactly one of the eight lowest flag bits, which is then set or cleared on its
                // own.
                const uint32_t flag = 1u << (in.Byte() % 8);
                actor.SetBodyFlag(flag, in.Bool());
                break;
            }
            case 11:
                actor.SetGlobalPose(in.AnyPose());
                break;
            case 12:
                // Asked of any actor, whether it was made kinematic or not.
                actor.SetKinematicTarget(in.AnyPose());
                break;
            case 13:
                actor.SetMaxAngularVelocity(in.Float());
                break;
            case 14:
                actor.SetSleepLinearVelocity(in.Float());
                actor.SetSleepAngularVelocity(in.Float());
                break;
            case 15:
                if (in.Bool())
                    actor.PutToSleep();
                else
                    actor.WakeUp(in.Float());
                break;
            case 16:
                // Shifted down by 8, so counts run from -8 to 247 and cover zero and negative
                // numbers, which BodyDesc::IsValid would refuse at creation.
                actor.SetSolverIterationCount(static_cast<int32_t>(in.Byte()) - 8);
                break;
            case 17:
            {
                // Density and total mass are independent here: both, one or neither may be a
                // usable value.
                const float density = in.Float();
                actor.UpdateMassFromShapes(density, in.Float());
                break;
            }
            case 18:
            {
                // The array's length and the last argument of the sweep must agree, since that
                // number is all that tells the kit how many hits fit.
                SweepHit hits[4];
                const Vector3f motion = in.Vector();
                actor.LinearSweep(motion, in.Bool(), hits, 4);
                break;
            }
            default:
                actor.SetActorFlag(ActorFlag::kDisableCollision, in.Bool());
                break;
        }
    }

    // Fills the part all joint kinds share. The list must not be empty, because its size is the
    // divisor for both picks.
    void ReadJointDesc(Input& in, JointDesc& desc, const std::vector<Actor*>& actors)
    {
        desc.actor[0] = actors[in.Byte() % actors.size()];
        // Null leaves the second side without an actor. Otherwise the pick is independent of the
        // first, so a joint may be asked to tie an actor to itself.
        desc.actor[1] = in.Bool() ? nullptr : actors[in.Byte() % actors.size()];
        for (int body = 0; body < 2; ++body)
        {
            desc.localAnchor[body] = in.Vector();
            // Half of the time the axis is X and the normal Y, a perpendicular unit pair that
            // makes a proper frame. The other half may be zero, parallel or non-finite.
            desc.localAxis[body] = in.Bool() ? Vector3f(1.0f, 0.0f, 0.0f) : in.Vector();
            desc.localNormal[body] = in.Bool() ? Vector3f(0.0f, 1.0f, 0.0f) : in.Vector();
        }
        // Force and torque choose separately between unbreakable and an arbitrary threshold, so a
        // joint may break through one and not the other.
        desc.maxForce = in.Bool() ? kUnbreakable : in.Float();
        desc.maxTorque = in.Bool() ? kUnbreakable : in.Float();
    }

    JointLimitPairDesc ReadLimits(Input& in)
    {
        JointLimitPairDesc limits;
        // Unlike the arguments of a call in parentheses, the elements of a braced list are
        // evaluated from left to right, so these reads have a fixed order. The low limit may well
        // end up above the high one.
        limits.low = {in.Float(), in.Float(), in.Float()};
        limits.high = {in.Float(), in.Float(), in.Float()};
        return limits;
    }

    SoftLimitDesc ReadSoftLimit(Input& in)
    {
        return {in.Float(), in.Float(), in.Float(), in.Float()};
    }

    SixDofDriveDesc ReadDrive(Input& in)
    {
        // The flags run from 0 to 4, which sets either of the two lowest bits, both, or the third
        // alone.
        return {static_cast<uint32_t>(in.Byte() % 5), in.Float(), in.Float(), in.Bool() ? kUnbreakable : in.Float()};
    }

    Quaternionf ReadRotation(Input& in)
    {
        return in.Bool() ? Quaternionf::identity : Quaternionf(in.Float(), in.Float(), in.Float(), in.Float());
    }

    // Creates one joint and then updates it up to five times. The handle stays inside this
    // function, as a later step may break the joint and release it.
    void ReadAndOperateSixDofJoint(Input& in, Scene& scene, const std::vector<Actor*>& actors)
    {
        SixDofJointDesc desc;
        ReadJointDesc(in, desc, actors);
        // Gathers the six axes in a fixed order, so the input spends one byte on each: three
        // linear, then twist and two swings.
        JointMotion* motions[6] = {&desc.xMotion,     &desc.yMotion,      &desc.zMotion,
                                   &desc.twistMotion, &desc.swing1Motion, &desc.swing2Motion};
        for (JointMotion* motion : motions)
            *motion = static_cast<JointMotion>(in.Byte() % 4);
        // When false, limits, drives and flags keep the description's defaults, which gives short
        // inputs a joint that depends only on its frames and motions.
        if (in.Bool())
        {
            desc.linearLimit = ReadSoftLimit(in);
            desc.swing1Limit = ReadSoftLimit(in);
            desc.swing2Limit = ReadSoftLimit(in);
            desc.twistLimit = {ReadSoftLimit(in), ReadSoftLimit(in)};
            for (SixDofDriveDesc* drive :
                 {&desc.xDrive, &desc.yDrive, &desc.zDrive, &desc.swingDrive, &desc.twistDrive, &desc.slerpDrive})
                *drive = ReadDrive(in);
            desc.drivePosition = in.Vector();
            desc.driveOrientation = ReadRotation(in);
            desc.driveLinearVelocity = in.Vector();
            desc.driveAngularVelocity = in.Vector();
            desc.projectionDistance = in.Float();
            desc.projectionAngle = in.Float();
            desc.gearRatio = in.Float();
            desc.flags = in.Byte() % 4;
        }
        SixDofJoint* joint = scene.CreateSixDofJoint(desc);
        // The count is read even when the joint was refused; the null test then skips the updates
        // without using more input.
        for (int32_t count = in.Byte() % 6; joint != nullptr && count > 0; --count)
        {
            switch (in.Byte() % 6)
            {
                case 0:
                    joint->SetDrivePosition(in.Vector());
                    break;
                case 1:
                    joint->SetDriveOrientation(ReadRotation(in));
                    break;
                case 2:
                    joint->SetDriveLinearVelocity(in.Vector());
                    break;
                case 3:
                    joint->SetDriveAngularVelocity(in.Vector());
                    break;
                case 4:
                {
                    // Starts from the description used at creation, not from the joint's present
                    // state, so drive targets set by the other cases are not carried into it.
                    SixDofJointDesc again = desc;
                    again.swing1Limit = ReadSoftLimit(in);
                    again.twistDrive = ReadDrive(in);
                    again.flags = in.Byte() % 4;
                    joint->LoadFromDesc(again);
                    break;
                }
                default:
                    joint->SetBreakable(in.Float(), in.Float());
                    break;
            }
        }
    }

    void ReadAndOperateDistanceJoint(Input& in, Scene& scene, const std::vector<Actor*>& actors)
    {
        DistanceJointDesc desc;
        ReadJointDesc(in, desc, actors);
        // The two ends are read independently, so a minimum above the maximum is possible.
        desc.minDistance = in.Float();
        desc.maxDistance = in.Float();
        desc.spring = {in.Float(), in.Float(), in.Float()};
        // Values 0 to 7 cover every combination of the three lowest flag bits.
        desc.flags = in.Byte() % 8;
        DistanceJoint* joint = scene.CreateDistanceJoint(desc);
        for (int32_t count = in.Byte() % 4; joint != nullptr && count > 0; --count)
        {
            // Each update begins again from the creation description and changes only the maximum
            // and the spring; the minimum and the flags stay as they were first read.
            DistanceJointDesc again = desc;
            again.maxDistance = in.Float();
            again.spring = {in.Float(), in.Float(), in.Float()};
            joint->LoadFromDesc(again);
        }
    }

    // Chooses the joint kind. The first two have functions of their own and return; the revolute
    // joint is handled in the rest of this body.
    void ReadAndOperateJoint(Input& in, Scene& scene, const std::vector<Actor*>& actors)
    {
        switch (in.Byte() % 3)
        {
            case 0:
                ReadAndOperateSixDofJoint(in, scene, actors);
                return;
            case 1:
                ReadAndOperateDistanceJoint(in, scene, actors);
                return;
            default:
                break;
        }
        RevoluteJointDesc desc;
        ReadJointDesc(in, desc, actors);
        desc.limit = ReadLimits(in);
        desc.motor = {in.Float(), in.Float(), in.Bool()};
        desc.spring = {in.Float(), in.Float(), in.Float()};
        desc.projectionDistance = in.Float();
        desc.projectionAngle = in.Float();
        desc.flags = in.Byte();
        RevoluteJoint* joint = scene.CreateRevoluteJoint(desc);
        for (int32_t count = in.Byte() % 6; joint != nullptr && count > 0; --count)
        {
            switch (in.Byte() % 6)
            {
                case 0:
                    joint->SetLimits(ReadLimits(in));
                    break;
                case 1:
                    joint->SetMotor({in.Float(), in.Float(), in.Bool()});
                    break;
                case 2:
                    joint->SetSpring({in.Float(), in.Float(), in.Float()});
                    break;
                case 3:
                    joint->SetFlags(in.Byte());
                    break;
                case 4:
                {
                    RevoluteJointDesc again = desc;
                    // Reads the shared part anew, so the reload may name other actors than those
                    // the joint was created with.
                    ReadJointDesc(in, again, actors);
                    joint->LoadFromDesc(again);
                    break;
                }
                default:
                    joint->SetBreakable(in.Float(), in.Float());
                    break;
            }
        }
    }

    // The controllers' level: a floor, and a wall across x = 5 .. 5.5 in group 0.
    constexpr float kWallLeft = 5.0f;
    // The wall is 0.5 thick. The crossing check compares with both faces: a controller must start
    // wholly before the left one and must not end at or past the right one.
    constexpr float kWallRight = 5.5f;
    // Reach of the wall from its centre in y and z. The crossing check relies on it to tell when a
    // controller could have gone round an edge.
    constexpr float kWallHalfExtent = 50.0f;
    constexpr int32_t kMaxControllers = 4;

    // Adds its two actors to the caller's list so that they are released with the others.
    void BuildControllerLevel(Scene& scene, std::vector<Actor*>& actors)
    {
        ShapeDesc floor;
        floor.dimensions = Vector3f(50.0f, 0.5f, 50.0f);
        Pose floorPose;
        // With a half height of 0.5 and its centre at -0.5, the floor's top face lies at y = 0.
        floorPose.position = Vector3f(0.0f, -0.5f, 0.0f);
        ShapeDesc wall;
        // Dimensions are half extents: 0.5 * (5.5 - 5) = 0.25 in x, around a centre at 5.25, which
        // spans 5 to 5.5.
        wall.dimensions = Vector3f(0.5f * (kWallRight - kWallLeft), kWallHalfExtent, kWallHalfExtent);
        Pose wallPose;
        wallPose.position = Vector3f(0.5f * (kWallLeft + kWallRight), 0.0f, 0.0f);
        for (Actor* actor : {scene.CreateStaticActor(floor, floorPose), scene.CreateStaticActor(wall, wallPose)})
            if (actor != nullptr)
                actors.push_back(actor);
    }

    // Unlike assert, this stays active in builds that define NDEBUG.
    void Require(bool ok, const char* what)
    {
        if (!ok)
        {
            std::fprintf(stderr, "%s\n", what);
            std::abort();
        }
    }

    // Makes up to four controllers and then applies up to 23 operations to randomly picked ones.
    // They share one scene, so they may also overlap each other from the start.
    void ReadAndMoveControllers(Input& in, Scene& scene, ControllerManager& manager)
    {
        std::vector<Controller*> controllers;
        for (int32_t count = in.Byte() % (kMaxControllers + 1); count > 0; --count)
        {
            CapsuleControllerDesc desc;
            desc.position = Vector3d(in.Vector());
            desc.radius = in.Float();
            desc.height = in.Float();
            desc.skinWidth = in.Float();
            desc.stepOffset = in.Float();
            desc.slopeLimit = in.Float();
            desc.climbingMode = static_cast<ClimbingMode>(in.Byte() % 3);
            desc.group = static_cast<uint16_t>(in.Byte() % 34);
            // A refused description gives null and is left out, so the list holds only live
            // controllers and may stay empty; the loop below tests for that before it divides by
            // the size.
            if (Controller* controller = manager.CreateController(scene, desc))
                controllers.push_back(controller);
        }
        for (int32_t count = in.Byte() % kMaxOperations; count > 0 && !controllers.empty() && !in.AtEnd(); --count)
        {
            Controller& controller = *controllers[in.Byte() % controllers.size()];
            switch (in.Byte() % 6)
            {
                case 0:
                    controller.SetPosition(Vector3d(in.Vector()));
                    break;
                case 1:
                    controller.SetRadius(in.Float());
                    break;
                case 2:
                    controller.SetHeight(in.Float());
                    break;
                case 3:
                    controller.SetStepOffset(in.Float());
                    break;
                case 4:
                    controller.SetCollision(in.Bool());
                    break;
                default:
                {
                    // Taken just before the move, as the crossing check needs to know on which
                    // side of the wall the controller started.
                    const Vector3d before = controller.GetPosition();
                    // Either every group or a 16-bit window shifted up by 0 to 16 places. Bit 0,
                    // the wall's group, can be set only by the full mask or by an unshifted odd
                    // word.
                    const uint32_t groups = in.Bool() ? ~0u : static_cast<uint32_t>(in.Word()) << (in.Byte() % 17);
                    const Vector3f motion = in.Vector();
                    controller.Move(motion, groups, in.Float());
                    const Vector3d after = controller.GetPosition();
                    // Holds for every move, even one with a NaN motion, and so is tested before
                    // the conditions that limit the wall check.
                    Require(after.IsFinite(), "a controller's position is not finite");
                    // Wholly on the near side of the wall before, and nowhere on the way able to pass its edges:
                    // never beyond it after.
                    const double reach = double(controller.GetRadius()) + controller.GetSkinWidth();
                    // An upper bound on how far any part can get: motion, step, reach and height
                    // added up. A motion of length 10, step offset 0.3, reach 0.6 and height 2
                    // give 12.9, so from y = 1 the sum is 13.9, well inside 50.
                    const double way =
                        double(Magnitude(motion)) + controller.GetStepOffset() + reach + controller.GetHeight();
                    const bool within = std::isfinite(way) && std::fabs(before.y) + way < kWallHalfExtent &&
                                        std::fabs(before.z) + way < kWallHalfExtent;
                    // Applies only if the move collides with group 0, could not pass round the
                    // wall and started clear of it. With reach 0.6 a start at x = 4 counts, as 4.6
                    // < 5; a start at 4.5 does not. Stopping inside the wall's thickness is not
                    // treated as a failure.
                    if ((groups & 1u) != 0 && within && before.x + reach < kWallLeft)
                        Require(after.x < kWallRight, "a controller went through the wall");
                    break;
                }
            }
        }
    }

    // The free case can return a negative, huge or non-finite step, and zero is tried on purpose.
    // A spent input selects the first case, an ordinary 0.02.
    float ReadStep(Input& in)
    {
        switch (in.Byte() % 4)
        {
            case 0:
                return 0.02f;
            case 1:
                return 0.0f;
            case 2:
                return 0.005f;
            default:
                return in.Float();
        }
    }
} // namespace

// Called once per input. The SDK lives as long as the process, while scene, materials, actors,
// joints and controllers are made afresh. The stages run in a fixed order: parameters, scene
// settings, materials, actors, operations mixed with steps, joints, closing steps, controllers,
// release. Stages that need actors test for an empty list, because each creation may be refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietOutput s_Output;
    static std::unique_ptr<SDK> s_SDK = CreateSDK(s_Output);
    // Filled on the first call, after the SDK exists and before any parameter is changed; read
    // later, it would hold an input's values instead of the defaults.
    static std::vector<float> s_Defaults = []
    {
        std::vector<float> values;
        for (Parameter parameter : kParameters)
            values.push_back(s_SDK->GetParameter(parameter));
        return values;
    }();
    // Every input starts from the SDK's defaults, so one input's outcome never depends on the one before.
    for (int32_t i = 0; i < kParameterKinds; ++i)
        s_SDK->SetParameter(kParameters[i], s_Defaults[i]);

    Input in(data, size);
    for (int32_t count = in.Byte() % 4; count > 0; --count)
    {
        // Remainders 0 to 7 pick from the table; 8 would be past its end, so the raw byte is cast
        // instead. A byte of 11 picks index 2, while 17 gives remainder 8 and is passed on as
        // parameter 17.
        const uint8_t which = in.Byte();
        // Now and then a parameter number the SDK does not know.
        const Parameter parameter = which % 9 == 8 ? static_cast<Parameter>(which) : kParameters[which % 9];
        s_SDK->SetParameter(parameter, in.Float());
    }

    Scene* scene = s_SDK->CreateScene();
    scene->SetGravity(in.Bool() ? Vector3f(0.0f, -9.81f, 0.0f) : in.Vector());
    for (int32_t count = in.Byte() % 4; count > 0; --count)
    {
        // Groups run from 0 to 33. The pair is also reused below, reduced to 0 to 3, for the actor
        // groups, the same range that bodies and actors are given.
        const int32_t a = in.Byte() % 34;
        const int32_t b = in.Byte() % 34;
        scene->SetGroupCollisionFlag(a, b, in.Bool());
        scene->SetActorGroupPairFlags(a % 4, b % 4, in.Byte());
    }
    // Counts only the materials the scene accepted, because the shape and actor readers derive
    // their index range from it.
    MaterialIndex materials = 0;
    for (int32_t count = in.Byte() % 3; count > 0; --count)
    {
        MaterialDesc desc;
        desc.dynamicFriction = in.Float();
        desc.staticFriction = in.Float();
        desc.restitution = in.Float();
        desc.dirOfAnisotropy = in.Vector();
        desc.flags = in.Bool() ? MaterialFlag::kAnisotropic : 0u;
        // Five numbers for the four modes that Combine knows, so a value that is no mode can reach
        // the kit's check.
        desc.frictionCombineMode = static_cast<CombineMode>(in.Byte() % 5);
        desc.restitutionCombineMode = static_cast<CombineMode>(in.Byte() % 5);
        if (scene->CreateMaterial(desc) != nullptr)
            ++materials;
    }

    std::vector<Actor*> actors;
    // Asks for 1 to 8 actors, but stops when the input is spent, so the list can still end up
    // empty.
    for (int32_t count = 1 + in.Byte() % kMaxActors; count > 0 && !in.AtEnd(); --count)
    {
        Actor* actor = nullptr;
        switch (in.Byte() % 3)
        {
            case 0:
                actor = scene->CreateActor(ReadActor(in, materials));
                break;
            case 1:
                actor = scene->CreateBody(ReadBody(in));
                // The shape count is read even if the body was refused, but then no shape is read.
                // Accepted bodies get up to three shapes, and those that turn out to be wheels are
                // operated at once.
                for (int32_t shapes = in.Byte() % 4; actor != nullptr && shapes > 0; --shapes)
                    if (WheelShape* wheel = AsWheel(actor->CreateShape(ReadShape(in, materials))))
                        OperateWheel(in, *wheel);
                if (actor != nullptr && in.Bool())
                {
                    const float density = in.Float();
                    actor->UpdateMassFromShapes(density, in.Float());
                }
                break;
            default:
            {
                // Read into a variable first, so that the shape's bytes come before the pose's
                // whatever order the call evaluates its arguments in.
                const ShapeDesc shape = ReadShape(in, materials);
                actor = scene->CreateStaticActor(shape, in.AnyPose());
                break;
            }
        }
        if (actor != nullptr)
            actors.push_back(actor);
    }
    // Creation alone must already leave every body finite, before any step has run.
    CheckBodies(actors);

    for (int32_t count = in.Byte() % kMaxOperations; count > 0 && !in.AtEnd() && !actors.empty(); --count)
    {
        Actor& actor = *actors[in.Byte() % actors.size()];
        // About one operation in four is preceded by a step. The actor's operation follows either
        // way, so its effect is checked only after the next step.
        if (in.Byte() % 4 == 0)
        {
            scene->Simulate(ReadStep(in));
            CheckBodies(actors);
        }
        Operate(in, actor);
    }
    // Joints between the actors from whatever the input holds, with live updates before the last steps (which
    // may break and release them, so no handle is kept past them).
    for (int32_t count = in.Byte() % 4; count > 0 && !actors.empty(); --count)
        ReadAndOperateJoint(in, *scene, actors);
    // At least one step runs even when the input is spent, so the last operations and all joints
    // are simulated and checked.
    for (int32_t steps = 1 + in.Byte() % 4; steps > 0; --steps)
    {
        scene->Simulate(ReadStep(in));
        CheckBodies(actors);
    }

    // Added only now, so that the earlier steps run without the floor and wall. The actors of the
    // input remain and may stand in the controllers' way.
    BuildControllerLevel(*scene, actors);
    ControllerManager controllers;
    ReadAndMoveControllers(in, *scene, controllers);
    // One ordinary step, independent of the input, to check the bodies after the controllers have
    // moved among them.
    scene->Simulate(0.02f);
    CheckBodies(actors);
    // The manager is a local that is destroyed after the scene has been released, so its
    // controllers have to go while the scene still exists.
    controllers.PurgeControllers();

    // The list holds the input's actors and the level's. They are released through the scene,
    // hence before the scene itself, and none may be used after this.
    for (Actor* actor : actors)
        scene->ReleaseActor(*actor);
    s_SDK->ReleaseScene(*scene);
    return 0;
}
