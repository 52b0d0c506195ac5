#pragma once
// Inside the physics kit: the Bullet classes behind its SDK, scenes, actors and shapes, shared by the kit's own
// files. Nothing else includes this.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitCollisionMesh.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitInternal.h"

#include <cmath>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace PhysicsKit
{
    inline constexpr int32_t kGroupCount = 32;
    inline constexpr int32_t kActorGroupCount = 3;

    inline btVector3 ToBullet(const Vector3f& v)
    {
        return btVector3(v.x, v.y, v.z);
    }

    inline Vector3f FromBullet(const btVector3& v)
    {
        return Vector3f(v.x(), v.y(), v.z());
    }

    /// An unordered pair of actors as one key.
    struct ActorPair
    {
        const void* first;
        const void* second;
        static ActorPair Of(const void* a, const void* b)
        {
            return std::less<const void*>()(a, b) ? ActorPair{a, b} : ActorPair{b, a};
        }
        bool operator==(const ActorPair& other) const { return first == other.first && second == other.second; }
    };

    /// Orders pairs for the sorted pair lists the steps keep: no allocation once they have grown.
    struct ActorPairLess
    {
        bool operator()(const ActorPair& x, const ActorPair& y) const
        {
            return x.first != y.first ? std::less<const void*>()(x.first, y.first)
                                      : std::less<const void*>()(x.second, y.second);
        }
    };

    using PairList = std::vector<ActorPair>;

    struct ActorPairHash
    {
        size_t operator()(const ActorPair& pair) const
        {
            const size_t a = reinterpret_cast<uintptr_t>(pair.first);
            const size_t b = reinterpret_cast<uintptr_t>(pair.second);
            return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
        }
    };

    class BulletSDK;
    class BulletScene;

    /// A pose's rotation as a unit quaternion. Bullet builds its basis by dividing by the squared length, so a
    /// finite rotation of (nearly) zero length would give a NaN basis: it stands for no rotation. The length is
    /// taken in double, where huge finite components cannot overflow it.
    inline btQuaternion UnitRotation(const Quaternionf& q)
    {
        const double length = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        if (!(length > 1e-12) || !std::isfinite(length))
            return btQuaternion::getIdentity();
        return btQuaternion(btScalar(q.x / length), btScalar(q.y / length), btScalar(q.z / length),
                            btScalar(q.w / length));
    }

    inline btTransform ToBullet(const Pose& pose)
    {
        return btTransform(UnitRotation(pose.rotation), ToBullet(pose.position));
    }

    inline Pose FromBullet(const btTransform& transform)
    {
        const btQuaternion q = transform.getRotation();
        Pose pose;
        pose.position = FromBullet(transform.getOrigin());
        pose.rotation = Quaternionf(q.x(), q.y(), q.z(), q.w());
        return pose;
    }

    class BulletActor;
    class BulletWheelShape;

    /// What a Bullet collision object stands for: an actor's own object, or the object of a trigger shape
    /// that follows its body.
    enum ObjectRole : int
    {
        kActorObject = 0,
        kTriggerObject = 1,
    };

    class BulletShape final : public Shape
    {
    public:
        BulletShape(BulletActor& actor, const ShapeDesc& desc);
        ~BulletShape() override;

        Actor& GetActor() const override;
        void* GetUserData() const override { return m_UserData; }
        ShapeType GetType() const override { return m_Type; }
        const Pose& GetLocalPose() const override { return m_LocalPose; }
        void SetLocalPose(const Pose& pose) override;
        Pose GetGlobalPose() const override;
        void SetGlobalPose(const Pose& pose) override;
        uint16_t GetGroup() const override { return m_Group; }
        void SetGroup(uint16_t group) override;
        MaterialIndex GetMaterial() const override { return m_Material; }
        void SetMaterial(MaterialIndex material) override { m_Material = material; }
        uint32_t GetFlags() const override { return m_Flags; }
        void SetFlag(uint32_t flag, bool on) override;
        const Vector3f& GetDimensions() const override { return m_Dimensions; }
        void SetDimensions(const Vector3f& dimensions) override;
        uint32_t GetTypeFlags() const override { return m_TypeFlags; }
        CollisionMesh* GetMesh() const override { return m_Mesh; }
        float GetCcdSkeletonRadius() const override { return m_CcdSkeletonRadius; }
        void GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const override;
        bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                     RaycastHitInfo& hit) const override;
        /// Counts towards the body's mass: not a trigger, not a segment, not a triangle mesh or height field.
        bool HasMass() const
        {
            return !IsTrigger() && m_Type != ShapeType::TriangleMesh && m_Type != ShapeType::HeightField &&
                   !(m_Type == ShapeType::Capsule && (m_TypeFlags & CapsuleFlag::kSweptShape) != 0);
        }
        /// The world transform of its Bullet shape.
        btTransform GetWorldTransform() const;

        bool IsTrigger() const { return (m_Flags & ShapeFlag::kTrigger) != 0; }
        btCollisionShape& GetBulletShape() const { return *m_Shape; }
        /// The object of a trigger shape on a body; null otherwise.
        btCollisionObject* GetTriggerObject() const { return m_TriggerObject.get(); }
        void SetTriggerObject(std::unique_ptr<btCollisionObject> object) { m_TriggerObject = std::move(object); }
        /// The Bullet object the shape is part of: its trigger object, or its actor's.
        btCollisionObject& GetCollisionObject() const;
        BulletActor& GetBulletActor() const { return m_Actor; }

    private:
        BulletActor& m_Actor;
        ShapeType m_Type;
        Vector3f m_Dimensions;
        Pose m_LocalPose;
        uint16_t m_Group;
        MaterialIndex m_Material;
        uint32_t m_Flags;
        uint32_t m_TypeFlags;
        CollisionMesh* m_Mesh;
        float m_CcdSkeletonRadius;
        void* m_UserData;
        std::unique_ptr<btCollisionShape> m_Shape;
        std::unique_ptr<btCollisionObject> m_TriggerObject;
    };

    class BulletActor final : public Actor
    {
    public:
        /// A body (rigid body set) or a static actor (null).
        BulletActor(BulletScene& scene, std::unique_ptr<btCollisionObject> object, void* userData);
        ~BulletActor() override;

        Scene& GetScene() const override;
        bool IsDynamic() const override { return m_Body != nullptr; }
        void* GetUserData() const override { return m_UserData; }
        void* GetShapeUserData() const override { return m_Shapes.empty() ? nullptr : m_Shapes.front()->GetUserData(); }
        uint16_t GetGroup() const override { return m_Shapes.empty() ? 0 : m_Shapes.front()->GetGroup(); }
        MaterialIndex GetMaterial() const override { return m_Shapes.empty() ? 0 : m_Shapes.front()->GetMaterial(); }
        void SetMaterial(MaterialIndex material) override
        {
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
                shape->SetMaterial(material);
        }

        Shape* CreateShape(const ShapeDesc& desc) override;
        void ReleaseShape(Shape& shape) override;
        /// The collision shapes, then the wheels.
        int32_t GetShapeCount() const override { return static_cast<int32_t>(m_Shapes.size() + m_Wheels.size()); }
        Shape* GetShape(int32_t index) const override;

        Pose GetGlobalPose() const override { return FromBullet(GetActorTransform()); }
        void SetGlobalPose(const Pose& pose) override;
        void SetKinematicTarget(const Pose& pose) override;
        uint16_t GetActorGroup() const override { return m_ActorGroup; }
        void SetActorGroup(uint16_t group) override;
        uint32_t GetActorFlags() const override { return m_ActorFlags; }
        void SetActorFlag(uint32_t flag, bool on) override;

        void SaveToDesc(BodyDesc& desc) const override;
        float GetMass() const override { return m_Body != nullptr ? m_Mass : 0.0f; }
        void SetMass(float mass) override;
        const Pose& GetMassFrame() const override { return m_MassFrame; }
        void SetMassFrame(const Pose& frame) override;
        Vector3f GetInertia() const override { return m_Body != nullptr ? m_Inertia : Vector3f(0, 0, 0); }
        void SetInertia(const Vector3f& inertia) override;
        bool UpdateMassFromShapes(float density, float totalMass) override;
        float GetLinearDamping() const override { return m_LinearDamping; }
        void SetLinearDamping(float damping) override;
        float GetAngularDamping() const override { return m_AngularDamping; }
        void SetAngularDamping(float damping) override;
        uint32_t GetBodyFlags() const override { return m_BodyFlags; }
        void SetBodyFlag(uint32_t flag, bool on) override;
        Vector3f GetLinearVelocity() const override
        {
            return m_Body != nullptr ? FromBullet(m_Body->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
        }
        void SetLinearVelocity(const Vector3f& velocity) override;
        Vector3f GetAngularVelocity() const override
        {
            return m_Body != nullptr ? FromBullet(m_Body->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
        }
        void SetAngularVelocity(const Vector3f& velocity) override;
        float GetMaxAngularVelocity() const override { return m_Body != nullptr ? m_MaxAngularVelocity : 0.0f; }
        void SetMaxAngularVelocity(float value) override;
        int32_t GetSolverIterationCount() const override { return m_Body != nullptr ? m_SolverIterations : 0; }
        void SetSolverIterationCount(int32_t count) override;
        float GetSleepLinearVelocity() const override
        {
            return m_Body != nullptr ? m_Body->getLinearSleepingThreshold() : 0.0f;
        }
        void SetSleepLinearVelocity(float value) override;
        float GetSleepAngularVelocity() const override
        {
            return m_Body != nullptr ? m_Body->getAngularSleepingThreshold() : 0.0f;
        }
        void SetSleepAngularVelocity(float value) override;
        bool IsSleeping() const override
        {
            return m_Body != nullptr && m_Body->getActivationState() == ISLAND_SLEEPING;
        }
        void PutToSleep() override;
        void WakeUp(float wakeCounter) override;
        void AddForce(const Vector3f& force, ForceMode mode, bool local) override;
        void AddTorque(const Vector3f& torque, ForceMode mode, bool local) override;
        void AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode) override;
        Vector3f GetPointVelocity(const Vector3f& worldPoint) const override;
        int32_t LinearSweep(const Vector3f& motion, bool all, SweepHit* hits, int32_t capacity) override;
        Vector3f GetWorldCenterOfMass() const override
        {
            return m_Body != nullptr ? FromBullet(m_Body->getCenterOfMassPosition()) : GetGlobalPose().position;
        }

        BulletScene& GetBulletScene() const { return m_Scene; }
        btCollisionObject& GetObject() const { return *m_Object; }
        btRigidBody* GetBody() const { return m_Body; }
        btCompoundShape& GetCompound() { return m_Compound; }
        /// The actor's pose: the body's centre-of-mass transform less the mass frame.
        btTransform GetActorTransform() const
        {
            return m_Body != nullptr ? m_Object->getWorldTransform() * ToBullet(m_MassFrame).inverse()
                                     : m_Object->getWorldTransform();
        }
        /// A static actor whose shape is a trigger.
        bool IsStaticTrigger() const { return m_Body == nullptr && !m_Shapes.empty() && m_Shapes[0]->IsTrigger(); }
        /// The shape of a compound child; null for another index.
        BulletShape* ShapeOfChild(int index) const
        {
            if (index < 0 || index >= m_Compound.getNumChildShapes())
                return nullptr;
            return static_cast<BulletShape*>(m_Compound.getChildShape(index)->getUserPointer());
        }
        /// OR of (1 << group) over the shapes that collide by contact.
        uint32_t GetGroupBits() const { return m_GroupBits; }
        /// A body the solver moves: dynamic and not kinematic.
        bool IsSimulatedBody() const { return m_Body != nullptr && (m_BodyFlags & BodyFlag::kKinematic) == 0; }
        /// Its continuous-collision sweeps also stop at other simulated bodies, not only at the rest.
        bool SweepsAgainstBodies() const { return m_SweepsAgainstBodies; }
        const std::vector<std::unique_ptr<BulletShape>>& GetShapes() const { return m_Shapes; }

        /// Before each step: kinematic targets, the angular velocity limit and the pose the step starts from,
        /// trigger objects following the body.
        void BeforeStep(float dt);
        /// After each step: a non-finite outcome undone, a fast body stopped where its skeleton first met
        /// something, damping and the angular velocity limit.
        void AfterStep(float dt);
        void PlaceShape(BulletShape& shape);
        void RefreshShapes();
        /// The body's skeleton from the smallest of its contact shapes'.
        void ApplyContinuousCollision();
        /// Wheel shapes (PhysicsKitWheels.cpp), kept apart from the collision shapes.
        Shape* CreateWheel(const ShapeDesc& desc);
        /// False when the shape is no wheel of this actor.
        bool ReleaseWheel(Shape& shape);
        /// Before each step, after BeforeStep: every wheel's ray, then their forces on the body.
        void StepWheels(float dt);
        int32_t GetWheelCount() const { return static_cast<int32_t>(m_Wheels.size()); }
        void Error(const char* message, int32_t line) const;

    private:
        void AttachShape(BulletShape& shape);
        void DetachShape(BulletShape& shape);
        void ApplyMassProperties();
        void ApplyFactors();
        /// The angular velocity scaled down to the body's maximum angular speed.
        btVector3 LimitedSpin(const btVector3& angular) const;
        void KeepGyroscopicTermInRange(float dt);
        bool VelocitiesAreFinite() const;
        /// Continuous collision: when the step moved the body further than its skeleton's radius, the skeleton
        /// is swept from where the step began to where it ended, and the body put back where it first touched.
        /// Its velocity stays: the next step's contact stops it.
        void StopAtFirstTouch();
        bool MotionIsFinite() const;
        /// Zero velocities, the interpolated ones too.
        void StopMoving();
        /// After a force: true when the velocities are finite, else puts back the ones given and reports.
        bool VelocitiesStayFinite(const btVector3& linear, const btVector3& angular, const char* message, int32_t line);
        bool Accept(bool ok, const char* message, int32_t line) const
        {
            if (!ok)
                Error(message, line);
            return ok;
        }

        BulletScene& m_Scene;
        std::unique_ptr<btCollisionObject> m_Object;
        btRigidBody* m_Body = nullptr;
        btCompoundShape m_Compound;
        std::vector<std::unique_ptr<BulletShape>> m_Shapes;
        std::vector<std::unique_ptr<BulletWheelShape>> m_Wheels;
        void* m_UserData;
        uint16_t m_ActorGroup = 0;
        uint32_t m_ActorFlags = 0;
        uint32_t m_BodyFlags = 0;
        uint32_t m_GroupBits = 0;
        float m_Mass = 1.0f;
        Vector3f m_Inertia = Vector3f(1.0f, 1.0f, 1.0f);
        Pose m_MassFrame;
        float m_LinearDamping = 0.0f;
        float m_AngularDamping = 0.05f;
        float m_MaxAngularVelocity = 7.0f;
        int32_t m_SolverIterations = 4;
        float m_CcdSkeletonRadius = 0.0f;
        bool m_SweepsAgainstBodies = false;
        bool m_HasKinematicTarget = false;
        btTransform m_KinematicTarget;
        btTransform m_PoseAtStepStart = btTransform::getIdentity();
    };

    /// The actor (and, for a trigger object, the shape) a Bullet object stands for.
    inline BulletActor* ActorOf(const btCollisionObject* object)
    {
        if (object == nullptr || object->getUserPointer() == nullptr)
            return nullptr;
        if (object->getUserIndex() == kTriggerObject)
            return &static_cast<BulletShape*>(object->getUserPointer())->GetBulletActor();
        return static_cast<BulletActor*>(object->getUserPointer());
    }

    inline BulletShape* TriggerShapeOf(const btCollisionObject* object)
    {
        return object != nullptr && object->getUserIndex() == kTriggerObject
                   ? static_cast<BulletShape*>(object->getUserPointer())
                   : nullptr;
    }

    /// The Bullet side of one kit joint: its constraint (body 0 as Bullet's first body, body 1 or the world as its
    /// second, which makes Bullet's angles body 0's against body 1), the feedback its break test reads and
    /// its state. The kinds are six-degree-of-freedom constraints whose rows the kind sets up, but for the distance
    /// joint's own constraint.
    class JointConstraint
    {
    public:
        explicit JointConstraint(BulletScene& scene) : m_Scene(scene) {}
        ~JointConstraint() { Unbind(JointState::Unbound); }
        JointConstraint(const JointConstraint&) = delete;
        JointConstraint& operator=(const JointConstraint&) = delete;

        /// A fresh constraint in the world from the description's bodies and frames (checked before).
        btGeneric6DofSpring2Constraint& Bind(const JointDesc& desc);
        /// The same with a constraint the kind built from the bodies (BodyOf) and the description.
        void Bind(const JointDesc& desc, std::unique_ptr<btTypedConstraint> constraint);
        /// Out of the world and gone; the state becomes the one given.
        void Unbind(JointState state);
        /// The six-degree-of-freedom constraint; null for other kinds.
        btGeneric6DofSpring2Constraint* Get() const { return m_SixDof; }
        JointState GetState() const { return m_State; }
        bool Uses(const Actor& actor) const { return m_Actor[0] == &actor || m_Actor[1] == &actor; }
        void SetBreakable(float maxForce, float maxTorque)
        {
            m_MaxForce = maxForce;
            m_MaxTorque = maxTorque;
        }
        /// After a step: whether the force on body 0 or the torque about the anchor went above the limits; the
        /// impulse is the force times the step.
        bool Broke(float dt, float& impulse) const;
        /// Body 0's angular velocity against body 1's about the joint's axis (radians per second).
        float AxisVelocity() const;
        /// The twist motor of a revolute joint: a free-spinning one rests while the joint turns faster than its
        /// target in the target's direction.
        void SetTwistMotor(bool enabled, float target, bool freeSpin);
        void BeforeStep();

    private:
        BulletScene& m_Scene;
        std::unique_ptr<btTypedConstraint> m_Constraint;
        btGeneric6DofSpring2Constraint* m_SixDof = nullptr;
        /// The joint's point in body 0's centre-of-mass frame: the break test's torque is about it.
        btVector3 m_PivotInBody0 = btVector3(0.0f, 0.0f, 0.0f);
        btJointFeedback m_Feedback;
        JointState m_State = JointState::Unbound;
        const Actor* m_Actor[2] = {};
        float m_MaxForce = kUnbreakable;
        float m_MaxTorque = kUnbreakable;
        bool m_MotorEnabled = false;
        bool m_FreeSpin = false;
        /// Only a revolute joint's twist motor is switched before each step; other kinds keep their drives.
        bool m_TwistMotorManaged = false;
        float m_MotorTarget = 0.0f;
    };

    /// Group pairs decide which actors meet in the broad phase (a body meets by the groups of all its
    /// shapes); group pairs and ignored shape pairs then decide which of their shapes touch.
    class GroupFilter final : public btOverlapFilterCallback
    {
    public:
        explicit GroupFilter(const BulletScene& scene) : m_Scene(scene) {}
        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

    private:
        const BulletScene& m_Scene;
    };

    class BulletScene final : public Scene
    {
    public:
        explicit BulletScene(BulletSDK& sdk);
        ~BulletScene() override;

        void SetGravity(const Vector3f& gravity) override;
        Vector3f GetGravity() const override { return FromBullet(m_World->getGravity()); }
        void Simulate(float dt) override;

        void SetGroupCollisionFlag(int32_t group1, int32_t group2, bool collide) override;
        bool GetGroupCollisionFlag(int32_t group1, int32_t group2) const override;
        void SetShapePairIgnored(Shape& a, Shape& b, bool ignore) override;
        bool IsShapePairIgnored(const Shape& a, const Shape& b) const override
        {
            return m_IgnoredPairs.count(ActorPair::Of(&a, &b)) != 0;
        }
        void SetActorGroupPairFlags(int32_t group1, int32_t group2, uint32_t flags) override;
        uint32_t GetActorGroupPairFlags(int32_t group1, int32_t group2) const override;

        Material* CreateMaterial(const MaterialDesc& desc) override;
        void ReleaseMaterial(Material& material) override;
        Material& GetMaterialFromIndex(MaterialIndex index) override
        {
            return index < m_Materials.size() && m_Materials[index] != nullptr ? *m_Materials[index] : *m_Materials[0];
        }
        int32_t GetMaterialCount() const override;

        Actor* CreateActor(const ActorDesc& desc) override;
        Actor* CreateBody(const BodyDesc& desc) override;
        Actor* CreateStaticActor(const ShapeDesc& shape, const Pose& pose) override;
        void ReleaseActor(Actor& actor) override;
        /// A shape leaves: its touch records go without a report, and no wheel stands on it any more.
        void ForgetShape(const BulletShape& shape);
        /// A wheel joins or leaves the scene (its constructor and destructor).
        void AddWheel(BulletWheelShape& wheel) { m_Wheels.push_back(&wheel); }
        void RemoveWheel(const BulletWheelShape& wheel) { std::erase(m_Wheels, &wheel); }
        void AddObject(btCollisionObject& object, bool body);
        void RemoveObject(btCollisionObject& object, bool body);
        void RefreshObject(btCollisionObject& object) { m_World->refreshBroadphaseProxy(&object); }
        int32_t GetActorCount() const override { return m_DynamicActorCount; }
        int32_t GetStaticShapeCount() const override
        {
            return static_cast<int32_t>(m_Actors.size()) - m_DynamicActorCount;
        }
        int32_t GetJointCount() const override { return m_World->getNumConstraints(); }
        RevoluteJoint* CreateRevoluteJoint(const RevoluteJointDesc& desc) override;
        SixDofJoint* CreateSixDofJoint(const SixDofJointDesc& desc) override;
        DistanceJoint* CreateDistanceJoint(const DistanceJointDesc& desc) override;
        void ReleaseJoint(Joint& joint) override;
        /// The bodies of a description may be joined here: body 0 a body of this scene, body 1 another or none.
        bool AcceptsJointBodies(const JointDesc& desc) const;
        int32_t GetPairCount() override;

        void SetTriggerReport(TriggerReport* report) override { m_TriggerReport = report; }
        TriggerReport* GetTriggerReport() const override { return m_TriggerReport; }
        void SetContactReport(ContactReport* report) override { m_ContactReport = report; }
        ContactReport* GetContactReport() const override { return m_ContactReport; }
        void SetJointBreakReport(JointBreakReport* report) override { m_JointBreakReport = report; }
        JointBreakReport* GetJointBreakReport() const override { return m_JointBreakReport; }

        bool RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                             uint32_t groups) override;
        bool RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups,
                                 RaycastHitInfo& hit) override;
        int32_t RaycastAllShapes(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups,
                                 RaycastReport& report) override;
        int32_t LinearCapsuleSweep(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& motion,
                                   uint32_t groups, bool all, SweepHit* hits, int32_t capacity) override;
        bool CheckOverlapSphere(const Vector3f& center, float radius, uint32_t groups) override;
        bool CheckOverlapCapsule(const Vector3f& p0, const Vector3f& p1, float radius, uint32_t groups) override;
        int32_t OverlapSphereShapes(const Vector3f& center, float radius, uint32_t groups,
                                    std::vector<Shape*>& shapes) override;
        /// Where along from..to a sphere of the radius first touches what the moving body may stop at (static
        /// actors and kinematic bodies, and simulated bodies too when it sweeps against them); false when
        /// nothing is in the way.
        bool SweepSkeleton(const BulletActor& mover, float radius, const btVector3& from, const btVector3& to,
                           float& fraction);
        /// The shapes swept along a motion, the actor's own excepted; the count written.
        int32_t Sweep(const btConvexShape& cast, const btTransform& from, const Vector3f& motion, uint32_t groups,
                      const BulletActor* exclude, bool all, SweepHit* hits, int32_t capacity, int32_t count);

        /// A character controller's sweep: the first contact shape of the groups the capsule meets along the
        /// motion (no triggers, nothing whose actor has collisions off), the controller's own actor excepted.
        bool ControllerSweep(const btConvexShape& cast, const btTransform& from, const btVector3& motion,
                             uint32_t groups, const BulletActor& own, SweepHit& hit);
        /// The face normal of the first contact shape a short segment meets, the actor excepted.
        bool ControllerProbe(const btVector3& from, const btVector3& to, uint32_t groups, const BulletActor& own,
                             btVector3& normal);
        /// The first contact shape (no trigger, nothing whose actor has collisions off) of the groups a segment
        /// meets, the actor's own excepted, with the hit and its fraction of the segment; `precise` casts against
        /// convex shapes exactly rather than fast.
        bool FirstContactAlong(const btVector3& from, const btVector3& to, uint32_t groups, const BulletActor& own,
                               bool precise, RaycastHitInfo& hit, float& fraction);
        SDK& GetSDK() override;
        void MeshUnused(CollisionMesh& mesh);
        /// A shape moved inside its object without Bullet knowing: the bounds are brought up to date before
        /// the next query (a static actor's too when it is one that moved).
        void MarkBoundsDirty(bool staticActor)
        {
            m_BoundsDirty = true;
            m_StaticBoundsDirty = m_StaticBoundsDirty || staticActor;
        }
        void UpdateDirtyBoundsForQuery() { UpdateDirtyBounds(); }
        /// A static actor moved: its leaf was dragged through the broad phase's tree, which only steps tidy.
        void MarkTreeMoved() { m_TreeMoved = true; }

        /// Static actors never meet each other; the rest by their shapes' groups.
        bool PairAllowed(const btCollisionObject& objectA, const btCollisionObject& objectB) const;
        /// Two shapes of actors that met touch unless their groups are apart or the pair is ignored.
        bool ShapesTouch(const BulletShape& a, const BulletShape& b) const
        {
            return (m_GroupMasks[a.GetGroup()] & (1u << b.GetGroup())) != 0 &&
                   (m_IgnoredPairs.empty() || m_IgnoredPairs.count(ActorPair::Of(&a, &b)) == 0);
        }
        uint32_t CollisionMaskOf(uint32_t groupBits) const
        {
            uint32_t mask = 0;
            for (uint32_t bits = groupBits; bits != 0; bits &= bits - 1)
                mask |= m_GroupMasks[__builtin_ctz(bits)];
            return mask;
        }
        void ApplyParameters();
        btDiscreteDynamicsWorld& GetWorld() { return *m_World; }
        void Error(const char* message, int32_t line, ErrorCode code = ErrorCode::InvalidParameter);

    private:
        static void BeforeTick(btDynamicsWorld* world, btScalar timeStep);
        static void AfterTick(btDynamicsWorld* world, btScalar timeStep);
        void ReportTriggers(btPersistentManifold& manifold, BulletActor& a, BulletActor& b);
        void ReportContacts(float dt);
        void ReportBrokenJoints();
        /// Our joints whose force or torque went above their limits leave, are reported and released.
        void BreakJoints(float dt);
        /// The joints' settings that follow the bodies (a free-spinning motor's).
        void JointsBeforeStep();
        /// A released actor's joints become unbound.
        void UnbindJointsOf(const Actor& actor);
        Joint* AddJoint(std::unique_ptr<Joint> joint, JointConstraint& core);
        /// Puts the actors with shapes of the groups back into the broad phase: their pairs are found again and
        /// their shapes' contacts made afresh under the filter as it is now.
        void RefreshGroups(int32_t group1, int32_t group2);
        void UpdateDirtyBounds();
        /// Calls visit(shape, Bullet shape, world transform) for the shapes whose group is in the mask, of
        /// every object whose bounds the ray segment (widened by the box) crosses.
        template <class Visit>
        void ForShapesAlong(const btVector3& from, const btVector3& to, const btVector3& boxMin,
                            const btVector3& boxMax, uint32_t groups, Visit&& visit);
        template <class Visit>
        void ForShapesInBox(const btVector3& low, const btVector3& high, uint32_t groups, Visit&& visit);
        /// The part of the ray inside the scene's bounds; false when the ray misses them.
        bool ClipRay(const btVector3& origin, const btVector3& direction, float maxDistance, float& enter, float& exit);
        /// The ray query behind the three public ones; false (after a kit error) for bad arguments.
        template <class Accept>
        bool CastRay(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups,
                     const char* what, Accept&& accept);
        bool Overlaps(const btConvexShape& query, const btTransform& pose, uint32_t groups,
                      std::vector<Shape*>* shapes);

        BulletSDK& m_SDK;
        btDefaultCollisionConfiguration m_Configuration;
        btCollisionDispatcher m_Dispatcher;
        btDbvtBroadphase m_Broadphase;
        btSequentialImpulseConstraintSolver m_Solver;
        std::unique_ptr<btDiscreteDynamicsWorld> m_World;
        GroupFilter m_Filter;

        uint32_t m_GroupMasks[kGroupCount];
        uint32_t m_ActorGroupFlags[kActorGroupCount][kActorGroupCount] = {};
        /// Ignored pairs of shapes.
        std::unordered_set<ActorPair, ActorPairHash> m_IgnoredPairs;

        std::vector<std::unique_ptr<Material>> m_Materials;
        /// Every wheel of the scene's bodies (their actors own them), declared before the actors it outlives.
        std::vector<BulletWheelShape*> m_Wheels;
        std::vector<std::unique_ptr<BulletActor>> m_Actors;
        int32_t m_DynamicActorCount = 0;

        TriggerReport* m_TriggerReport = nullptr;
        ContactReport* m_ContactReport = nullptr;
        JointBreakReport* m_JointBreakReport = nullptr;
        /// Pairs touching after the previous step, for the start and end reports.
        PairList m_Touching;
        PairList m_TouchingNow;
        /// Trigger shape and other shape touching after the previous step.
        PairList m_TriggerTouching;
        PairList m_TriggerTouchingNow;
        struct PairManifold
        {
            ActorPair key;
            btPersistentManifold* manifold;
        };
        std::vector<PairManifold> m_PairScratch;
        std::unordered_set<const btTypedConstraint*> m_BrokenReported;
        struct JointEntry
        {
            std::unique_ptr<Joint> joint;
            JointConstraint* core;
        };
        /// Declared after the actors: the joints go first, while their bodies still exist.
        std::vector<JointEntry> m_Joints;
        std::vector<size_t> m_BrokenScratch;
        std::vector<ContactPoint> m_PointScratch;
        float m_StepTime = 0.0f;
        bool m_BoundsDirty = false;
        bool m_StaticBoundsDirty = false;
        bool m_TreeMoved = false;
    };

    class BulletSDK final : public SDK
    {
    public:
        explicit BulletSDK(OutputStream& output);
        ~BulletSDK() override;

        void SetParameter(Parameter parameter, float value) override;
        float GetParameter(Parameter parameter) const override;

        Scene* CreateScene() override;
        void ReleaseScene(Scene& scene) override;

        OutputStream& GetOutputStream() override { return m_Output; }

        CollisionMesh* CreateTriangleMesh(const Stream& stream) override { return CreateMesh(stream, false); }
        CollisionMesh* CreateConvexMesh(const Stream& stream) override { return CreateMesh(stream, true); }
        void ReleaseTriangleMesh(CollisionMesh& mesh) override { ReleaseMesh(mesh, false); }
        void ReleaseConvexMesh(CollisionMesh& mesh) override { ReleaseMesh(mesh, true); }
        int32_t GetTriangleMeshCount() const override { return CountMeshes(false); }
        int32_t GetConvexMeshCount() const override { return CountMeshes(true); }

        /// Frees a released mesh once no shape uses it.
        void MeshUnused(CollisionMesh& mesh);

    private:
        CollisionMesh* CreateMesh(const Stream& stream, bool convex);
        void ReleaseMesh(CollisionMesh& mesh, bool convex);
        int32_t CountMeshes(bool convex) const;

        OutputStream& m_Output;
        float m_Parameters[kParameterCount];
        std::vector<BulletScene*> m_Scenes;
        /// Declared after the scenes' list: the scenes (and their shapes) go in the destructor's body first.
        std::vector<std::unique_ptr<CollisionMesh>> m_Meshes;
    };

    /// Set by SetActorFailureForTesting: creating a body or a static actor fails as if out of memory.
    bool ActorsFailForTesting();
} // namespace PhysicsKit
