#pragma once
// The physics kit: our own small layer over Bullet, the only code (with PhysicsKitInternal.h) that sees Bullet's
// types. The components above it talk to an SDK with global parameters, scenes that step in the caller's thread,
// 32 collision groups with a symmetric pair flag and per-shape-pair ignore flags, three actor groups with
// contact-report flags per group pair, materials by 16-bit index and report callbacks for triggers, contacts
// and joint breaks.
//
// Rules every entry point keeps:
// - Nothing non-finite reaches Bullet: a description or value that fails its acceptance rule is reported through
//   the SDK's output stream as an invalid-parameter error, and the call changes nothing.
// - Reports are called during Scene::Simulate only, from the caller's thread; they must not touch the scene.
// - A static actor carries one shape; a body carries any number (none included), on a compound whose origin is
//   the body's centre of mass, so the actor's pose (the frame the shapes are placed in) is kept apart from it.
//   A trigger shape on a body is a no-response object of its own that follows the body.
//
// Main thread only.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitJoints.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitStream.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PhysicsKit
{
    class Scene;
    class Actor;
    class Shape;
    class CollisionMesh;
    class HeightField;
    struct WheelShapeDesc;

    // [SECTION] Output stream and errors

    enum class ErrorCode : int32_t
    {
        InvalidParameter = 1,
        InvalidOperation = 2,
        OutOfMemory = 3,
        Internal = 4,
        /// Notes only a debugging build of the kit would show; the engine drops them.
        DebugWarning = 206,
    };

    /// Where the kit sends its messages. The engine's implementation logs them.
    class OutputStream
    {
    public:
        virtual ~OutputStream() = default;
        virtual void ReportError(ErrorCode code, const char* message, const char* file, int32_t line) = 0;
        virtual void Print(const char* message) = 0;
    };

    // [SECTION] SDK parameters

    /// Parameter numbers of the SDK. Those Bullet has a use for are applied to every scene; the rest are stored
    /// and read back.
    enum class Parameter : int32_t
    {
        SkinWidth = 1,
        DefaultSleepLinearVelocitySquared = 2,
        DefaultSleepAngularVelocitySquared = 3,
        /// Stored negated: a relative normal velocity below minus this value makes no bounce.
        BounceThreshold = 4,
        MaxAngularVelocity = 7,
        ContinuousCollisionDetection = 8,
        ContinuousCollisionEpsilon = 73,
        AdaptiveForce = 98,
    };
    constexpr int32_t kParameterCount = 100;

    // [SECTION] Materials

    namespace MaterialFlag
    {
        constexpr uint32_t kAnisotropic = 0x1;
        constexpr uint32_t kDisableFriction = 0x10;
    } // namespace MaterialFlag

    /// How the values of two touching materials combine. When the two materials ask for different modes the
    /// larger mode wins (maximum over multiply over minimum over average).
    enum class CombineMode : int32_t
    {
        Average = 0,
        Min = 1,
        Multiply = 2,
        Max = 3,
    };

    struct MaterialDesc
    {
        float dynamicFriction = 0.0f;
        float staticFriction = 0.0f;
        float restitution = 0.0f;
        float dynamicFrictionV = 0.0f;
        float staticFrictionV = 0.0f;
        Vector3f dirOfAnisotropy = Vector3f(1.0f, 0.0f, 0.0f);
        uint32_t flags = 0;
        CombineMode frictionCombineMode = CombineMode::Average;
        CombineMode restitutionCombineMode = CombineMode::Average;

        /// Frictions finite and not negative, restitution in [0, 1], a finite direction, known combine modes.
        bool IsValid() const;
    };

    /// Applies one combine mode to two values.
    float Combine(CombineMode mode, float a, float b);

    using MaterialIndex = uint16_t;

    class Material
    {
    public:
        /// Made by scenes only (Scene::CreateMaterial).
        Material(Scene& scene, MaterialIndex index) : m_Scene(scene), m_Index(index) {}
        MaterialIndex GetIndex() const { return m_Index; }
        void LoadFromDesc(const MaterialDesc& desc);
        void SaveToDesc(MaterialDesc& desc) const { desc = m_Desc; }
        const MaterialDesc& GetDesc() const { return m_Desc; }

        // Each setter refuses a non-finite value (and a negative friction) with a kit error.
        void SetDynamicFriction(float value);
        void SetStaticFriction(float value);
        /// Not clamped: a restitution above 1 adds energy, as asked.
        void SetRestitution(float value);
        void SetDynamicFrictionV(float value);
        void SetStaticFrictionV(float value);
        void SetDirOfAnisotropy(const Vector3f& direction);
        void SetFlags(uint32_t flags) { m_Desc.flags = flags; }
        uint32_t GetFlags() const { return m_Desc.flags; }
        void SetFrictionCombineMode(CombineMode mode);
        void SetRestitutionCombineMode(CombineMode mode);

    private:
        bool AcceptFriction(float value, const char* what) const;

        Scene& m_Scene;
        MaterialIndex m_Index;
        MaterialDesc m_Desc;
    };

    // [SECTION] Reports

    namespace TriggerFlag
    {
        constexpr uint32_t kOnEnter = 1;
        constexpr uint32_t kOnLeave = 2;
        constexpr uint32_t kOnStay = 4;
    } // namespace TriggerFlag

    namespace ContactFlag
    {
        constexpr uint32_t kOnStartTouch = 2;
        constexpr uint32_t kOnEndTouch = 4;
        constexpr uint32_t kOnTouch = 8;
    } // namespace ContactFlag

    class TriggerReport
    {
    public:
        virtual ~TriggerReport() = default;
        /// status: one TriggerFlag. The user data are the two shapes' (the trigger's first).
        virtual void OnTrigger(void* triggerShapeUserData, void* otherShapeUserData, uint32_t status) = 0;
    };

    struct ContactPoint
    {
        Vector3f point;
        Vector3f normal;
        /// Normal impulse of the step, as the solver left it.
        float impulse = 0.0f;
        /// The user data of the touching shapes of the pair's first and second actor (null when released).
        void* shapeUserData[2] = {};
    };

    struct ContactPair
    {
        Actor* actors[2] = {};
        /// ContactFlag bits of this report; several may be set.
        uint32_t events = 0;
        Vector3f sumNormalForce;
        Vector3f sumFrictionForce;
        const ContactPoint* points = nullptr;
        int32_t pointCount = 0;
    };

    class ContactReport
    {
    public:
        virtual ~ContactReport() = default;
        virtual void OnContactNotify(const ContactPair& pair) = 0;
    };

    /// A joint of the scene broke (see PhysicsKitJoints.h); the user data is the joint's.
    class JointBreakReport
    {
    public:
        virtual ~JointBreakReport() = default;
        virtual void OnJointBreak(float breakingImpulse, void* jointUserData) = 0;
    };

    // [SECTION] Queries
    //
    // Rays test every shape whose group is in the mask and whose kDisableRaycasting flag is clear; sweeps and
    // overlaps test every shape whose group is in the mask. Each ray is clipped to the bounds of everything in
    // the scene before it reaches Bullet, so an endless ray loses no precision. Directions must have length 1.
    // A maximum distance not above 0, or a non-finite argument, is refused with a kit error and nothing is hit.

    struct RaycastHitInfo
    {
        Shape* shape = nullptr;
        Vector3f worldImpact = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f worldNormal = Vector3f(0.0f, 0.0f, 0.0f);
        /// The triangle of a triangle-mesh shape (as cooked); 0 for the other kinds.
        uint32_t faceID = 0;
        float distance = 0.0f;
        /// Barycentric coordinate of the impact in that triangle: the weights of its second and third corner.
        float u = 0.0f;
        float v = 0.0f;
    };

    class RaycastReport
    {
    public:
        virtual ~RaycastReport() = default;
        /// False stops the query.
        virtual bool OnHit(const RaycastHitInfo& hit) = 0;
    };

    struct SweepHit
    {
        Shape* hitShape = nullptr;
        Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
        uint32_t faceID = 0;
        /// Fraction of the motion at the first touch.
        float t = 0.0f;
    };

    // [SECTION] Actors and shapes

    enum class ShapeType : int32_t
    {
        Box,
        Sphere,
        Capsule,
        /// A cooked triangle mesh (ShapeDesc::mesh), two-sided; it has no volume, so it never adds mass.
        TriangleMesh,
        /// A cooked convex hull (ShapeDesc::mesh).
        Convex,
        /// A grid of heights (ShapeDesc::heightField, PhysicsKitHeightField.h); it never adds mass.
        HeightField,
        /// A ray-cast wheel on a body (ShapeDesc::wheel, PhysicsKitWheels.h): no collision shape, no mass, never hit
        /// by queries; after the collision shapes in the actor's list (GetShapeCount, GetShape).
        Wheel,
    };

    namespace CapsuleFlag
    {
        /// A segment rather than a solid: it adds no mass to its body.
        constexpr uint32_t kSweptShape = 1;
    } // namespace CapsuleFlag

    namespace MeshShapeFlag
    {
        constexpr uint32_t kSmoothSphereCollisions = 1;
    } // namespace MeshShapeFlag

    struct Pose
    {
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf rotation = Quaternionf::identity;
        bool IsFinite() const;
    };

    namespace ShapeFlag
    {
        /// Enter, leave and stay reports instead of contacts.
        constexpr uint32_t kTrigger = 7;
        constexpr uint32_t kDisableRaycasting = 0x40;
        constexpr uint32_t kDynamicDynamicCCD = 0x2000;
    } // namespace ShapeFlag

    namespace BodyFlag
    {
        constexpr uint32_t kDisableGravity = 1;
        /// Position along x, y, z (2, 4, 8) and rotation about x, y, z (16, 32, 64).
        constexpr uint32_t kFrozen = 126;
        constexpr uint32_t kKinematic = 128;
    } // namespace BodyFlag

    namespace ActorFlag
    {
        constexpr uint32_t kDisableCollision = 1;
        constexpr uint32_t kForceConeFriction = 32;
    } // namespace ActorFlag

    /// How a force reaches a body.
    enum class ForceMode : int32_t
    {
        Force = 0,
        Impulse = 1,
        VelocityChange = 2,
        SmoothImpulse = 3,
        SmoothVelocityChange = 4,
        Acceleration = 5,
    };

    struct ShapeDesc
    {
        ShapeType type = ShapeType::Box;
        /// Box half extents; sphere radius in x; capsule radius in x and the length between the caps' centres in y.
        Vector3f dimensions = Vector3f(0.5f, 0.5f, 0.5f);
        /// Relative to the actor's pose.
        Pose localPose;
        uint16_t group = 0;
        MaterialIndex material = 0;
        /// ShapeFlag bits.
        uint32_t flags = 0;
        /// CapsuleFlag bits for a capsule, MeshShapeFlag bits for the mesh kinds.
        uint32_t typeFlags = 0;
        /// The cooked mesh of a triangle-mesh or convex shape, of that kind; the shape keeps it alive.
        CollisionMesh* mesh = nullptr;
        /// A height-field shape's samples (kept alive with the shape), its scales and the material index bits
        /// above the samples' low 7; typeFlags holds MeshShapeFlag bits.
        HeightField* heightField = nullptr;
        float heightScale = 1.0f;
        float rowScale = 1.0f;
        float columnScale = 1.0f;
        MaterialIndex materialIndexHighBits = 0;
        MaterialIndex holeMaterial = 0;
        /// Continuous collision: the radius of the shape's skeleton, a sphere swept along its body's motion each
        /// step so that a fast body stops at what it would jump over; 0 for none. Static actors ignore it.
        float ccdSkeletonRadius = 0.0f;
        /// The settings of a wheel shape; read during CreateShape only.
        const WheelShapeDesc* wheel = nullptr;
        void* userData = nullptr;

        /// A finite pose, group 0..31, material not 0xFFFF, a known type and its dimension rule: box half extents
        /// finite and not negative, sphere radius and capsule radius and height finite and above 0, a mesh of
        /// the shape's kind for the mesh kinds (whose dimensions are not used: scale is cooked into the mesh), wheel
        /// settings that pass WheelShapeDesc::IsValid for a wheel, a skeleton radius finite and not negative. A
        /// height field needs its samples, a height scale above
        /// 1.1920929e-7, row and column scales above it in magnitude, high material bits with their low 7 clear,
        /// a hole material of 7 bits and mesh flags of at most 1.
        bool IsValid() const;
    };

    /// The body state a body can be created from and saved into (moving between scenes keeps it).
    struct BodyDesc
    {
        Pose pose;
        float mass = 1.0f;
        /// Centre of mass in the actor's frame, and the mass frame's orientation.
        Pose massFrame;
        Vector3f inertia = Vector3f(1.0f, 1.0f, 1.0f);
        float linearDamping = 0.0f;
        float angularDamping = 0.05f;
        /// BodyFlag bits.
        uint32_t bodyFlags = 0;
        /// ActorFlag bits.
        uint32_t actorFlags = 0;
        int32_t solverIterationCount = 4;
        Vector3f linearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        float maxAngularVelocity = 7.0f;
        /// Below 0: the SDK's default.
        float sleepLinearVelocity = -1.0f;
        float sleepAngularVelocity = -1.0f;
        uint16_t actorGroup = 0;
        void* userData = nullptr;

        /// Finite values, a mass above 0, inertia not negative, damping not negative, solver count 1..255.
        bool IsValid() const;
    };

    class Shape
    {
    public:
        virtual ~Shape() = default;
        virtual Actor& GetActor() const = 0;
        virtual void* GetUserData() const = 0;
        virtual ShapeType GetType() const = 0;
        virtual const Pose& GetLocalPose() const = 0;
        /// Refused (kit error) when not finite.
        virtual void SetLocalPose(const Pose& pose) = 0;
        virtual Pose GetGlobalPose() const = 0;
        /// Moves a static actor's shape; on a body it sets the local pose that gives this global pose.
        virtual void SetGlobalPose(const Pose& pose) = 0;
        virtual uint16_t GetGroup() const = 0;
        virtual void SetGroup(uint16_t group) = 0;
        virtual MaterialIndex GetMaterial() const = 0;
        virtual void SetMaterial(MaterialIndex material) = 0;
        virtual uint32_t GetFlags() const = 0;
        virtual void SetFlag(uint32_t flag, bool on) = 0;
        virtual const Vector3f& GetDimensions() const = 0;
        /// Refused (kit error) when the type's dimension rule fails, and for the mesh kinds.
        virtual void SetDimensions(const Vector3f& dimensions) = 0;
        virtual uint32_t GetTypeFlags() const = 0;
        /// Null for the primitive kinds.
        virtual CollisionMesh* GetMesh() const = 0;
        virtual float GetCcdSkeletonRadius() const = 0;
        virtual void GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const = 0;
        /// This shape alone against a world ray (unit direction); the disable-raycasting flag is not consulted.
        /// A maximum distance not above 0 is refused with a kit error.
        virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                             RaycastHitInfo& hit) const = 0;
    };

    struct ActorDesc
    {
        Vector3f position;
        /// Rotation as a unit quaternion (x, y, z, w).
        float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        /// 0: static. Above 0: dynamic.
        float mass = 0.0f;
        ShapeType shape = ShapeType::Box;
        /// Box half extents; sphere radius in x; capsule radius in x and half height of the cylinder in y.
        Vector3f dimensions = Vector3f(0.5f, 0.5f, 0.5f);
        /// Collision group 0..31 (the game object's layer).
        uint16_t group = 0;
        /// Actor group 0..2 (what its contacts report).
        uint16_t actorGroup = 0;
        MaterialIndex material = 0;
        bool trigger = false;
        void* actorUserData = nullptr;
        void* shapeUserData = nullptr;

        bool IsValid() const;
    };

    /// A static actor or a body. The body operations do nothing on a static actor and its getters answer zero.
    /// Setters refuse non-finite values (and a mass not above 0) with a kit error and keep the old value.
    class Actor
    {
    public:
        virtual ~Actor() = default;
        virtual Scene& GetScene() const = 0;
        virtual bool IsDynamic() const = 0;
        virtual void* GetUserData() const = 0;
        /// The first shape's; null without shapes.
        virtual void* GetShapeUserData() const = 0;
        virtual uint16_t GetGroup() const = 0;
        virtual MaterialIndex GetMaterial() const = 0;
        virtual void SetMaterial(MaterialIndex material) = 0;

        // Shapes (a static actor keeps its one shape).
        /// Null (after a kit error) when the description is refused.
        virtual Shape* CreateShape(const ShapeDesc& desc) = 0;
        virtual void ReleaseShape(Shape& shape) = 0;
        virtual int32_t GetShapeCount() const = 0;
        virtual Shape* GetShape(int32_t index) const = 0;

        virtual Pose GetGlobalPose() const = 0;
        /// Teleports.
        virtual void SetGlobalPose(const Pose& pose) = 0;
        /// A kinematic body moves there during the next step, pushing others.
        virtual void SetKinematicTarget(const Pose& pose) = 0;
        virtual uint16_t GetActorGroup() const = 0;
        virtual void SetActorGroup(uint16_t group) = 0;
        virtual uint32_t GetActorFlags() const = 0;
        virtual void SetActorFlag(uint32_t flag, bool on) = 0;

        // Body state.
        virtual void SaveToDesc(BodyDesc& desc) const = 0;
        virtual float GetMass() const = 0;
        virtual void SetMass(float mass) = 0;
        /// The mass frame in the actor's frame.
        virtual const Pose& GetMassFrame() const = 0;
        virtual void SetMassFrame(const Pose& frame) = 0;
        virtual Vector3f GetInertia() const = 0;
        virtual void SetInertia(const Vector3f& inertia) = 0;
        /// Mass, mass frame and inertia from the non-trigger shapes: with totalMass above 0 the mass is that and
        /// the density follows, else from density. False when no shape counts.
        virtual bool UpdateMassFromShapes(float density, float totalMass) = 0;
        virtual float GetLinearDamping() const = 0;
        virtual void SetLinearDamping(float damping) = 0;
        virtual float GetAngularDamping() const = 0;
        virtual void SetAngularDamping(float damping) = 0;
        virtual uint32_t GetBodyFlags() const = 0;
        virtual void SetBodyFlag(uint32_t flag, bool on) = 0;
        virtual Vector3f GetLinearVelocity() const = 0;
        virtual void SetLinearVelocity(const Vector3f& velocity) = 0;
        virtual Vector3f GetAngularVelocity() const = 0;
        virtual void SetAngularVelocity(const Vector3f& velocity) = 0;
        virtual float GetMaxAngularVelocity() const = 0;
        virtual void SetMaxAngularVelocity(float value) = 0;
        virtual int32_t GetSolverIterationCount() const = 0;
        virtual void SetSolverIterationCount(int32_t count) = 0;
        virtual float GetSleepLinearVelocity() const = 0;
        virtual void SetSleepLinearVelocity(float value) = 0;
        virtual float GetSleepAngularVelocity() const = 0;
        virtual void SetSleepAngularVelocity(float value) = 0;
        virtual bool IsSleeping() const = 0;
        virtual void PutToSleep() = 0;
        virtual void WakeUp(float wakeCounter) = 0;
        /// Sweeps the body's sphere, box and capsule shapes along the motion against every other actor; another
        /// shape kind on the body is a kit error and no hit. With `all` every touched shape (up to capacity, in no
        /// particular order), else only the first touch. Returns the number of hits written.
        virtual int32_t LinearSweep(const Vector3f& motion, bool all, SweepHit* hits, int32_t capacity) = 0;
        /// Forces and torques in world space, or in the actor's frame (local); nothing on a kinematic body.
        virtual void AddForce(const Vector3f& force, ForceMode mode, bool local) = 0;
        virtual void AddTorque(const Vector3f& torque, ForceMode mode, bool local) = 0;
        virtual void AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode) = 0;
        virtual Vector3f GetPointVelocity(const Vector3f& worldPoint) const = 0;
        virtual Vector3f GetWorldCenterOfMass() const = 0;
    };

    // [SECTION] Scenes

    class SDK;

    class Scene
    {
    public:
        virtual ~Scene() = default;

        /// Refuses a non-finite vector with a kit error.
        virtual void SetGravity(const Vector3f& gravity) = 0;
        virtual Vector3f GetGravity() const = 0;
        /// Advances by exactly dt (no sub-stepping, no interpolation), in the caller's thread; the reports are
        /// called before it returns.
        virtual void Simulate(float dt) = 0;

        // Collision filtering: groups 0..31; other numbers are refused with a kit error.
        virtual void SetGroupCollisionFlag(int32_t group1, int32_t group2, bool collide) = 0;
        virtual bool GetGroupCollisionFlag(int32_t group1, int32_t group2) const = 0;
        /// The two shapes never touch while ignored; their actors' other shapes still do.
        virtual void SetShapePairIgnored(Shape& a, Shape& b, bool ignore) = 0;
        virtual bool IsShapePairIgnored(const Shape& a, const Shape& b) const = 0;
        /// Actor groups 0..2; ContactFlag bits reported for a touching pair of these groups.
        virtual void SetActorGroupPairFlags(int32_t group1, int32_t group2, uint32_t flags) = 0;
        virtual uint32_t GetActorGroupPairFlags(int32_t group1, int32_t group2) const = 0;

        // Materials. Index 0 is the scene's default material and always exists.
        /// Null (after a kit error) when the description is refused.
        virtual Material* CreateMaterial(const MaterialDesc& desc) = 0;
        virtual void ReleaseMaterial(Material& material) = 0;
        /// The material of the index; a released or unknown index answers the default material.
        virtual Material& GetMaterialFromIndex(MaterialIndex index) = 0;
        virtual int32_t GetMaterialCount() const = 0;

        // Actors.
        /// Null (after a kit error) when the description is refused.
        virtual Actor* CreateActor(const ActorDesc& desc) = 0;
        /// A body without shapes; null (after a kit error) when the description is refused.
        virtual Actor* CreateBody(const BodyDesc& desc) = 0;
        /// A static actor with one shape; null (after a kit error) when the description is refused.
        virtual Actor* CreateStaticActor(const ShapeDesc& shape, const Pose& pose) = 0;
        virtual void ReleaseActor(Actor& actor) = 0;
        /// Dynamic actors.
        virtual int32_t GetActorCount() const = 0;
        virtual int32_t GetStaticShapeCount() const = 0;
        /// Joints in the world: simulating ones.
        virtual int32_t GetJointCount() const = 0;

        // Joints (see PhysicsKitJoints.h).
        /// Null (after a kit error) when the description is refused.
        virtual RevoluteJoint* CreateRevoluteJoint(const RevoluteJointDesc& desc) = 0;
        virtual SixDofJoint* CreateSixDofJoint(const SixDofJointDesc& desc) = 0;
        virtual DistanceJoint* CreateDistanceJoint(const DistanceJointDesc& desc) = 0;
        virtual void ReleaseJoint(Joint& joint) = 0;
        /// The broad phase's current pairs (after the last step or filter change).
        virtual int32_t GetPairCount() = 0;

        // Reports; null uninstalls. The scene does not own them.
        virtual void SetTriggerReport(TriggerReport* report) = 0;
        virtual TriggerReport* GetTriggerReport() const = 0;
        virtual void SetContactReport(ContactReport* report) = 0;
        virtual ContactReport* GetContactReport() const = 0;
        virtual void SetJointBreakReport(JointBreakReport* report) = 0;
        virtual JointBreakReport* GetJointBreakReport() const = 0;

        // Queries (see the Queries section).
        virtual bool RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                     uint32_t groups) = 0;
        virtual bool RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                         uint32_t groups, RaycastHitInfo& hit) = 0;
        /// Every hit shape (a triangle mesh once, at its nearest triangle) to the report; returns the count.
        virtual int32_t RaycastAllShapes(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                         uint32_t groups, RaycastReport& report) = 0;
        /// A capsule between p0 and p1 (a sphere when they meet) along the motion; `all` as Actor::LinearSweep.
        virtual int32_t LinearCapsuleSweep(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& motion,
                                           uint32_t groups, bool all, SweepHit* hits, int32_t capacity) = 0;
        virtual bool CheckOverlapSphere(const Vector3f& center, float radius, uint32_t groups) = 0;
        virtual bool CheckOverlapCapsule(const Vector3f& p0, const Vector3f& p1, float radius, uint32_t groups) = 0;
        /// Appends each shape that really overlaps the sphere (its bounds touching is not enough); returns the
        /// number appended.
        virtual int32_t OverlapSphereShapes(const Vector3f& center, float radius, uint32_t groups,
                                            std::vector<Shape*>& shapes) = 0;

        virtual SDK& GetSDK() = 0;
    };

    // [SECTION] Cooking
    //
    // Cooking turns points and triangles into our own collision-mesh record in a stream; an SDK creates a mesh
    // from such a record. Cooking refuses (false, nothing written) data it cannot use: no points, a non-finite
    // point, no triangles, an index outside the points.

    namespace CookFlag
    {
        /// Reverse each triangle's winding.
        constexpr uint32_t kFlipNormals = 1;
        /// Convex cooking: the hull of the points (the triangles are not used).
        constexpr uint32_t kComputeConvex = 4;
    } // namespace CookFlag

    struct CollisionMeshDesc
    {
        uint32_t pointCount = 0;
        uint32_t triangleCount = 0;
        /// Bytes from one point (three floats) to the next, and from one triangle (three uint32) to the next.
        uint32_t pointStride = 12;
        uint32_t triangleStride = 12;
        const void* points = nullptr;
        const void* triangles = nullptr;
        /// CookFlag bits.
        uint32_t flags = 0;
    };

    bool CookTriangleMesh(const CollisionMeshDesc& desc, Stream& stream);
    bool CookConvexMesh(const CollisionMeshDesc& desc, Stream& stream);

    // [SECTION] The SDK

    class SDK
    {
    public:
        virtual ~SDK() = default;

        /// Refuses a non-finite value or an unknown parameter with a kit error.
        virtual void SetParameter(Parameter parameter, float value) = 0;
        virtual float GetParameter(Parameter parameter) const = 0;

        /// A new scene that simulates in the caller's thread, with gravity 0 and the three extra defaults of a
        /// new scene: material 0, no reports, every group pair colliding.
        virtual Scene* CreateScene() = 0;
        virtual void ReleaseScene(Scene& scene) = 0;

        /// A mesh from a cooked record of that kind; null when the stream holds none (an empty stream quietly, a
        /// damaged one after a kit error). The SDK owns it until released.
        virtual CollisionMesh* CreateTriangleMesh(const Stream& stream) = 0;
        virtual CollisionMesh* CreateConvexMesh(const Stream& stream) = 0;
        /// Shapes still made from the mesh keep it until they go. A mesh of another SDK, or released before, is
        /// ignored.
        virtual void ReleaseTriangleMesh(CollisionMesh& mesh) = 0;
        virtual void ReleaseConvexMesh(CollisionMesh& mesh) = 0;
        /// Meshes created and not yet released.
        virtual int32_t GetTriangleMeshCount() const = 0;
        virtual int32_t GetConvexMeshCount() const = 0;

        virtual OutputStream& GetOutputStream() = 0;
        /// Reports an error through the output stream.
        void Error(ErrorCode code, const char* message, const char* file, int32_t line)
        {
            GetOutputStream().ReportError(code, message, file, line);
        }
    };

    /// Test seam: the next CreateSDK / InitCooking fails.
    void SetStartFailureForTesting(bool sdkFails, bool cookingFails);
    /// Test seam: while set, scenes refuse to create actors (an out-of-memory kit error), as a full kit would.
    void SetActorFailureForTesting(bool fails);

    /// The SDK over the output stream (which must outlive it), or null when the kit cannot start.
    std::unique_ptr<SDK> CreateSDK(OutputStream& output);
    /// Prepares the kit's mesh cooking; false when it cannot.
    bool InitCooking(OutputStream& output);
    void CloseCooking();
} // namespace PhysicsKit
