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
// - For now an actor carries exactly one shape; the shape's collision group, material index and trigger flag are
//   the actor's.
//
// Main thread only.

#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <memory>

namespace PhysicsKit
{
    class Scene;
    class Actor;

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

    /// A joint of the scene broke; joints are created by the joint components later.
    class JointBreakReport
    {
    public:
        virtual ~JointBreakReport() = default;
        virtual void OnJointBreak(float breakingImpulse, void* jointUserData) = 0;
    };

    // [SECTION] Actors

    enum class ShapeType : int32_t
    {
        Box,
        Sphere,
        Capsule,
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

    class Actor
    {
    public:
        virtual ~Actor() = default;
        virtual bool IsDynamic() const = 0;
        virtual void* GetUserData() const = 0;
        virtual void* GetShapeUserData() const = 0;
        virtual uint16_t GetGroup() const = 0;
        virtual MaterialIndex GetMaterial() const = 0;
        virtual void SetMaterial(MaterialIndex material) = 0;
        virtual Vector3f GetLinearVelocity() const = 0;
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
        /// The two shapes (actors) never pair while ignored.
        virtual void SetShapePairIgnored(Actor& a, Actor& b, bool ignore) = 0;
        virtual bool IsShapePairIgnored(const Actor& a, const Actor& b) const = 0;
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
        virtual void ReleaseActor(Actor& actor) = 0;
        /// Dynamic actors.
        virtual int32_t GetActorCount() const = 0;
        virtual int32_t GetStaticShapeCount() const = 0;
        virtual int32_t GetJointCount() const = 0;
        /// The broad phase's current pairs (after the last step or filter change).
        virtual int32_t GetPairCount() = 0;

        // Reports; null uninstalls. The scene does not own them.
        virtual void SetTriggerReport(TriggerReport* report) = 0;
        virtual TriggerReport* GetTriggerReport() const = 0;
        virtual void SetContactReport(ContactReport* report) = 0;
        virtual ContactReport* GetContactReport() const = 0;
        virtual void SetJointBreakReport(JointBreakReport* report) = 0;
        virtual JointBreakReport* GetJointBreakReport() const = 0;

        virtual SDK& GetSDK() = 0;
    };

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

        virtual OutputStream& GetOutputStream() = 0;
        /// Reports an error through the output stream.
        void Error(ErrorCode code, const char* message, const char* file, int32_t line)
        {
            GetOutputStream().ReportError(code, message, file, line);
        }
    };

    /// Test seam: the next CreateSDK / InitCooking fails.
    void SetStartFailureForTesting(bool sdkFails, bool cookingFails);

    /// The SDK over the output stream (which must outlive it), or null when the kit cannot start.
    std::unique_ptr<SDK> CreateSDK(OutputStream& output);
    /// Prepares the kit's mesh cooking; false when it cannot.
    bool InitCooking(OutputStream& output);
    void CloseCooking();
} // namespace PhysicsKit
