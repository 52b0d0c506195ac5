#pragma once
// The physics manager (slot 10, stored in "mainData") owns the physics world: it starts and stops the kit from
// its class callbacks, creates the main and the parked scene (the parked one holds the actors of inactive bodies
// and is never stepped), keeps the world settings (gravity, default material, sleep and solver settings, the
// layer collision matrix), the queues the kit's reports fill during a step, and the depth buckets that order
// rigid bodies parents first. It re-creates the world when a level change leaves the main scene empty.
//
// It also answers the scene queries (rays, capsule casts and overlaps against the main scene; colliders of
// inactive objects, disabled colliders and parked bodies are never hit). Once a frame it writes the character
// controllers' positions back to their transforms. Not here yet: height fields.
//
// Without a running kit every setter that needs it does nothing and every query answers that nothing was hit.
// Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitController.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class PhysicMaterial;
class Rigidbody;
class Collider;

// [SECTION] Records the kit's reports queue during a step

struct TriggerRecord
{
    /// One PhysicsKit::TriggerFlag: 1 enter, 2 leave, 4 stay.
    int32_t status = 0;
    Collider* triggerCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct JointBreakRecord
{
    float impulse = 0.0f;
    /// Instance ID of the joint component.
    int32_t joint = 0;
};

struct ContactRecordPoint
{
    Collider* firstCollider = nullptr;
    Collider* secondCollider = nullptr;
    Vector3f point;
    Vector3f normal;
};

/// One reported actor pair; side A is the kit pair's first actor.
struct ContactRecord
{
    /// PhysicsKit::ContactFlag bits: 2 began, 4 ended, 8 persists.
    int32_t events = 0;
    /// Written by the dispatch: false while delivered to side A, true while delivered to side B.
    bool receivingSide = false;
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f normalForce;
    Vector3f frictionForce;
    /// Velocity of A minus velocity of B; a side that is not dynamic counts as 0.
    Vector3f relativeVelocity;
    std::vector<ContactRecordPoint> points;
};

/// The contact records of one step. Records and their point lists are kept between steps and reused, so a
/// steady scene queues its contacts without allocating.
class ContactQueue
{
public:
    /// A record at the end, emptied.
    ContactRecord& emplace_back()
    {
        if (m_Count == m_Records.size())
            m_Records.emplace_back();
        ContactRecord& record = m_Records[m_Count++];
        std::vector<ContactRecordPoint> points = std::move(record.points);
        points.clear();
        record = ContactRecord();
        record.points = std::move(points);
        return record;
    }
    void clear() { m_Count = 0; }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    ContactRecord& front() { return m_Records.front(); }
    ContactRecord* begin() { return m_Records.data(); }
    ContactRecord* end() { return m_Records.data() + m_Count; }
    const ContactRecord* begin() const { return m_Records.data(); }
    const ContactRecord* end() const { return m_Records.data() + m_Count; }

private:
    std::vector<ContactRecord> m_Records;
    size_t m_Count = 0;
};

class PhysicsManager : public GlobalGameManager
{
    FENRA_OBJECT(PhysicsManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kDepthBucketCount = 64;

    PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~PhysicsManager() override;

    /// Starts the kit (the class's init callback).
    static void StartKit();
    /// Shuts the kit down (the class's clean-up callback).
    static void CleanupClass();

    /// Gravity, the layer matrix and, when this is the manager of slot 10, the default material reach the kit.
    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    /// The level loader's call after the scene's objects are gone.
    void OnSceneDestroyed() override { ResetWorldIfEmpty(); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // [SECTION] Settings

    /// Refuses a non-finite vector with a kit error and keeps the old value.
    void SetGravity(const Vector3f& gravity);
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetBounceThreshold(float value);
    float GetBounceThreshold() const;
    void SetSleepVelocity(float value);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetMinPenetrationForPenalty(float value);
    /// 1.0 while there is no kit.
    float GetMinPenetrationForPenalty() const;
    /// Clamped to 1..100; ignored without a kit. Bodies take it when their actor is created.
    void SetSolverIterationCount(int32_t count);
    int32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }

    void SetDefaultMaterial(PhysicMaterial* material);
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }
    /// Resolves "m_DefaultMaterial" and copies it, or the built-in default (friction 0.6/0.6), into material 0.
    void ApplyDefaultMaterial();

    // [SECTION] Collision filtering

    /// Both layers 0..31; keeps the matrix symmetric.
    void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
    /// False (after the range error) for layers outside 0..31, and without a kit.
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const;
    /// The kit's group flags from the matrix.
    void ApplyLayerCollisionMatrix();
    uint32_t GetLayerCollisionMask(int32_t layer) const { return m_LayerCollisionMatrix[layer & 31]; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // [SECTION] World and bodies

    /// Re-creates the main scene and every kit material when nothing lives in the main scene any more.
    void ResetWorldIfEmpty();
    /// Appends the body's node to bucket min(depth, 63); a depth above 62 logs that ordering gets unreliable.
    void AddToDepthBucket(int32_t depth, ListNode<Rigidbody>& node);
    List<Rigidbody>& GetDepthBucket(int32_t index) { return m_DepthBuckets[index]; }
    /// Switches the collider classes' "OnTransformChanged" handlers.
    void SetColliderTransformMessagesEnabled(bool enabled);
    bool GetColliderTransformMessagesEnabled() const { return m_ColliderTransformMessagesEnabled; }
    const std::vector<int32_t>& GetColliderClassIDs() const { return m_ColliderClassIDs; }

    // [SECTION] The frame's hooks

    /// Interpolating bodies back to their true poses before the first fixed step of a frame.
    void BeginFixedSteps() override { BeginFixedUpdates(); }
    void FixedStep() override { FixedUpdate(); }
    void EndFixedSteps() override { InterpolateBodies(); }
    void BeforeRender() override { UpdateDeltaTimeAverage(); }
    void PausedUpdate() override { SimulateZeroTime(); }
    /// The character controllers' positions to their transforms.
    void FrameUpdate() override;
    void BeginFixedUpdates();
    /// Simulates one fixed step, writes awake bodies back parents first, then delivers the queued events.
    void FixedUpdate();
    void InterpolateBodies();
    void SimulateZeroTime();
    void UpdateDeltaTimeAverage();
    /// Delivers and empties the queues (the second half of FixedUpdate).
    void DispatchEvents();
    float GetDeltaTimeAverage() const { return m_DeltaTimeAverage; }
    List<Rigidbody>& GetInterpolationList() { return m_InterpolationList; }
    /// Both colliders need shapes.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    void InstallReports();
    void ReleaseReports();

    // [SECTION] Queries
    //
    // Directions have length 1. Ray distances of +infinity become the largest float, cast distances 1e6; the kit
    // refuses a distance not above 0 (it logs, nothing is hit). The "all" queries return a vector of their own,
    // valid until that query runs again.

    /// Whether anything is hit; also the ray-test hook other engine parts use.
    bool RaycastTest(const Ray& ray, float maxDistance, uint32_t layerMask) override;
    /// The closest hit.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask);
    bool CapsuleCast(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& direction, float maxDistance,
                     RaycastHit& hit, uint32_t layerMask);
    /// Up to kMaxSweepHits.
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& p0, const Vector3f& p1, float radius,
                                                  const Vector3f& direction, float maxDistance, uint32_t layerMask);
    /// Each collider touching the sphere, once per shape.
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask);
    bool CheckSphere(const Vector3f& center, float radius, uint32_t layerMask);
    bool CheckCapsule(const Vector3f& p0, const Vector3f& p1, float radius, uint32_t layerMask);

    static constexpr int32_t kMaxSweepHits = 128;
    /// The sweeps' infinite distance.
    static constexpr float kInfiniteSweepDistance = 1e6f;
    /// The sweep of a body's shapes (Rigidbody::SweepTestAll) writes here.
    std::vector<RaycastHit>& GetSweepAllResult() { return m_SweepAllHits; }

    std::vector<TriggerRecord>& GetTriggerQueue() { return m_TriggerQueue; }
    std::vector<JointBreakRecord>& GetJointBreakQueue() { return m_JointBreakQueue; }
    ContactQueue& GetContactQueue() { return m_ContactQueue; }

private:
    template <class TransferFunction>
    void TransferKitSetting(TransferFunction& transfer, const char* name, float (PhysicsManager::*getter)() const,
                            void (PhysicsManager::*setter)(float));
    bool CheckLayers(int32_t layer1, int32_t layer2) const;
    void ApplyDefaults();

    Vector3f m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int32_t m_SolverIterationCount = 6;
    bool m_RaycastsHitTriggers = true;
    std::vector<uint32_t> m_LayerCollisionMatrix;

    PhysicMaterial* m_CachedDefaultMaterial = nullptr;
    std::vector<TriggerRecord> m_TriggerQueue;
    ContactQueue m_ContactQueue;
    std::vector<JointBreakRecord> m_JointBreakQueue;
    std::vector<int32_t> m_ColliderClassIDs;
    List<Rigidbody> m_DepthBuckets[kDepthBucketCount];
    bool m_ColliderTransformMessagesEnabled = true;
    List<Rigidbody> m_InterpolationList;
    float m_DeltaTimeAverage = 0.0f;
    std::vector<RaycastHit> m_RaycastAllHits;
    std::vector<RaycastHit> m_CapsuleCastAllHits;
    std::vector<RaycastHit> m_SweepAllHits;
    std::vector<Collider*> m_OverlapColliders;
    std::vector<PhysicsKit::Shape*> m_OverlapShapes;
};

/// A kit ray hit as a hit record (the collider is the shape's user data).
void ConvertRaycastHit(const PhysicsKit::RaycastHitInfo& source, RaycastHit& hit);
/// A kit sweep hit as a hit record: the distance is the fraction of the motion times the distance swept.
void ConvertSweepHit(const PhysicsKit::SweepHit& source, float distance, RaycastHit& hit);
/// The texture coordinate at a hit: interpolated in the mesh collider's triangle from set 0 or 1 (1 falls back to
/// 0 when the mesh has no second set); (0, 0) without a mesh, triangle or set, and for other colliders.
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, const Vector3f& point,
                                  uint32_t faceIndex, int32_t set);

template <class TransferFunction>
void PhysicsManager::TransferKitSetting(TransferFunction& transfer, const char* name,
                                        float (PhysicsManager::*getter)() const, void (PhysicsManager::*setter)(float))
{
    // These live in the kit only: written from the getter, applied through the setter as soon as they are read.
    float value = (this->*getter)();
    transfer.Transfer(value, name);
    if constexpr (TransferFunction::IsReading())
        (this->*setter)(value);
}

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // A stored non-finite gravity is refused like a scripted one: the kit never sees it.
        Vector3f gravity = m_Gravity;
        transfer.Transfer(gravity, "m_Gravity");
        SetGravity(gravity);
    }
    else
        transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    TransferKitSetting(transfer, "m_BounceThreshold", &PhysicsManager::GetBounceThreshold,
                       &PhysicsManager::SetBounceThreshold);
    TransferKitSetting(transfer, "m_SleepVelocity", &PhysicsManager::GetSleepVelocity,
                       &PhysicsManager::SetSleepVelocity);
    TransferKitSetting(transfer, "m_SleepAngularVelocity", &PhysicsManager::GetSleepAngularVelocity,
                       &PhysicsManager::SetSleepAngularVelocity);
    TransferKitSetting(transfer, "m_MaxAngularVelocity", &PhysicsManager::GetMaxAngularVelocity,
                       &PhysicsManager::SetMaxAngularVelocity);
    TransferKitSetting(transfer, "m_MinPenetrationForPenalty", &PhysicsManager::GetMinPenetrationForPenalty,
                       &PhysicsManager::SetMinPenetrationForPenalty);
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if constexpr (TransferFunction::IsReading())
    {
        m_SolverIterationCount = std::clamp(m_SolverIterationCount, 1, 100);
        // Every reader indexes the matrix by layer: a stored matrix of another length would read past its end.
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    }
}

/// The manager in slot 10, or null.
PhysicsManager* GetPhysicsManagerPtr();
PhysicsManager& GetPhysicsManager();
/// Null when the kit failed to start (or before it starts).
PhysicsKit::SDK* GetPhysicsSDK();
/// The character-controller manager, made at kit start-up with the main scene; null without a kit.
PhysicsKit::ControllerManager* GetControllerManager();
void CreateControllerManager();
/// Releases every kit controller (their components forget them) and the manager.
void ReleaseControllerManager();
PhysicsKit::Scene* GetPhysicsScene();
PhysicsKit::Scene* GetParkedPhysicsScene();
