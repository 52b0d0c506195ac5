/*
 * Runs the game's physics on one kit shared by the whole process: starts it with the class,
 * applies the settings, steps the main scene and carries the results to transforms and message
 * handlers. The SDK, the scenes and the controller manager sit in one static state behind free
 * accessors, which return null while the kit is not running. In a fixed step the report objects
 * only queue what the kit tells them; bodies are then written to their transforms by hierarchy
 * depth, and the queued events are sent last. Between fixed steps, interpolation moves transforms
 * only, and they are put back before the next step. The kit has to be started before a manager is
 * constructed, or the manager installs no reports.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollisionCooking.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

// The kit starts with the class, so the usual macro's init callback is extended here.
Object* PhysicsManager::Produce(BaseAllocator* allocator, ObjectCreationMode mode)
{
    return Object::ProduceInstance<PhysicsManager>(allocator, mode);
}

// Starting the kit here means a manager constructed later finds a scene for its material and
// reports. CleanupClass is the counterpart.
void PhysicsManager::InitializeClass()
{
    Object::AddClassAfterBase<PhysicsManager>();
    StartKit();
}

int32_t PhysicsManager::RegisterClass()
{
    Object::RegisterClassCallbacks(kClassID, &PhysicsManager::InitializeClass, nullptr, &PhysicsManager::CleanupClass);
    return kClassID;
}

namespace
{
    constexpr const char* kSourcePath = "Runtime/Dynamics/PhysicsManager";
    // Base class for the lookup in the constructor that collects the collider classes whose
    // transform messages get switched.
    constexpr int32_t kColliderClassID = 56;

    /// Kit messages into the engine's log.
    class ErrorStream final : public PhysicsKit::OutputStream
    {
    public:
        void ReportError(PhysicsKit::ErrorCode code, const char* message, const char* file, int32_t line) override
        {
            // Debug warnings are dropped. Other errors are logged as errors, under this path if
            // the kit names no file.
            if (code == PhysicsKit::ErrorCode::DebugWarning)
                return;
            LogEntryToConsole(message, 0, file != nullptr ? file : kSourcePath, line, LogMode::Error, 0);
        }
        void Print(const char* message) override { LogEntryToConsole(message, 0, kSourcePath, 0, LogMode::Log, 0); }
    };

    // The destructor body runs before the members are destroyed, so the scene still exists when
    // its reports are deleted. After CleanupClass the scene is null and nothing is left to do.
    struct KitState
    {
        // A manager still alive at exit leaves its reports on the main scene; they go with the kit.
        ~KitState()
        {
            if (scene == nullptr)
                return;
            delete scene->GetTriggerReport();
            delete scene->GetContactReport();
            delete scene->GetJointBreakReport();
            scene->SetTriggerReport(nullptr);
            scene->SetContactReport(nullptr);
            scene->SetJointBreakReport(nullptr);
        }

        // Members are destroyed from last to first: the controllers go before the SDK, and the SDK
        // before the stream it reports to. Keep this order.
        ErrorStream errorStream;
        std::unique_ptr<PhysicsKit::SDK> sdk;
        std::unique_ptr<PhysicsKit::ControllerManager> controllers;
        PhysicsKit::Scene* scene = nullptr;
        // Made once and kept when ResetWorldIfEmpty replaces the main scene.
        PhysicsKit::Scene* parkedScene = nullptr;
        // True only if InitCooking succeeded, so that CloseCooking is called just for a start that
        // worked.
        bool cooking = false;
    };

    KitState& GetKit()
    {
        // Built on first use, so it does not depend on the order in which other statics are
        // initialised.
        static KitState s_Kit;
        return s_Kit;
    }

    // Writes into the manager's own queue by reference, so the manager has to remove this report
    // from the scene before its queues are destroyed. No message is sent from here; DispatchEvents
    // does that once the step is over.
    class TriggerMessage final : public PhysicsKit::TriggerReport
    {
    public:
        explicit TriggerMessage(std::vector<TriggerRecord>& queue) : m_Queue(queue) {}
        void OnTrigger(void* triggerShape, void* otherShape, uint32_t status) override
        {
            // The cast holds only as long as a shape's user data is its Collider.
            m_Queue.push_back({static_cast<int32_t>(status), static_cast<Collider*>(triggerShape),
                               static_cast<Collider*>(otherShape)});
        }

    private:
        std::vector<TriggerRecord>& m_Queue;
    };

    // Copies bodies, colliders, forces and points out of the pair, so that DispatchEvents does not
    // depend on the kit's data after the callback.
    class ContactMessage final : public PhysicsKit::ContactReport
    {
    public:
        explicit ContactMessage(ContactQueue& queue) : m_Queue(queue) {}
        void OnContactNotify(const PhysicsKit::ContactPair& pair) override
        {
            ContactRecord& record = m_Queue.emplace_back();
            record.events = static_cast<int32_t>(pair.events);
            PhysicsKit::Actor* a = pair.actors[0];
            PhysicsKit::Actor* b = pair.actors[1];
            // Null for an actor without a Rigidbody; the message then goes to the collider of that
            // side.
            record.bodyA = static_cast<Rigidbody*>(a->GetUserData());
            record.bodyB = static_cast<Rigidbody*>(b->GetUserData());
            record.colliderA = static_cast<Collider*>(a->GetShapeUserData());
            record.colliderB = static_cast<Collider*>(b->GetShapeUserData());
            record.normalForce = pair.sumNormalForce;
            record.frictionForce = pair.sumFrictionForce;
            // Velocity of A as seen from B. With A at 3 m/s and B at -1 m/s along one axis it is 4
            // m/s; the order of the two actors decides the sign.
            record.relativeVelocity = a->GetLinearVelocity() - b->GetLinearVelocity();
            for (int32_t i = 0; i < pair.pointCount; ++i)
                record.points.push_back({static_cast<Collider*>(pair.points[i].shapeUserData[0]),
                                         static_cast<Collider*>(pair.points[i].shapeUserData[1]), pair.points[i].point,
                                         pair.points[i].normal});
        }

    private:
        ContactQueue& m_Queue;
    };

    // Queues the joint by instance ID and not by pointer, since the component may be gone when the
    // event is sent.
    class BrokenJointMessage final : public PhysicsKit::JointBreakReport
    {
    public:
        explicit BrokenJointMessage(std::vector<JointBreakRecord>& queue) : m_Queue(queue) {}
        void OnJointBreak(float impulse, void* joint) override
        {
            // The joint components keep their instance ID as the kit joint's user data. The kit releases the
            // broken joint itself, so the component forgets it now.
            const int32_t instanceID = static_cast<int32_t>(reinterpret_cast<intptr_t>(joint));
            // The lookup gives null for an ID whose object no longer exists. The break is queued
            // even then, and DispatchEvents looks it up again.
            if (Joint* component = dynamic_cast<Joint*>(InstanceIDToObject(instanceID)))
                component->ForgetBrokenKitJoint();
            m_Queue.push_back({impulse, instanceID});
        }

    private:
        std::vector<JointBreakRecord>& m_Queue;
    };

    /// The parked scene is made once; the main scene each time the world is (re-)created.
    void CreateScenes()
    {
        KitState& kit = GetKit();
        // The parked scene gets none of the gravity, pair flags or materials set below; those go
        // to the main scene.
        if (kit.parkedScene == nullptr)
            kit.parkedScene = kit.sdk->CreateScene();
        kit.scene = kit.sdk->CreateScene();
        PhysicsKit::Scene& scene = *kit.scene;
        scene.SetGravity(Vector3f(0.0f, -9.81f, 0.0f));

        // Actor group g reports contacts with flags[g]; a pair reports what either side asks for.
        const uint32_t flags[3] = {0, PhysicsKit::ContactFlag::kOnStartTouch | PhysicsKit::ContactFlag::kOnEndTouch,
                                   PhysicsKit::ContactFlag::kOnStartTouch | PhysicsKit::ContactFlag::kOnEndTouch |
                                       PhysicsKit::ContactFlag::kOnTouch};
        // Groups 1 and 2 together give start, end and touch, since group 2 asks for touch; a pair
        // within group 0 gives no reports. Both orders of a pair are set, to the same value.
        for (int32_t a = 0; a < 3; ++a)
            for (int32_t b = 0; b < 3; ++b)
                scene.SetActorGroupPairFlags(a, b, flags[a] | flags[b]);

        // Materials 1 and 2: the kit's default description, the second without friction.
        PhysicsKit::MaterialDesc desc;
        // Made right after the scene and before other materials, because the index follows the
        // order of creation. Index 0 is the default that ApplyDefaultMaterial fills in.
        scene.CreateMaterial(desc);
        desc.flags |= PhysicsKit::MaterialFlag::kDisableFriction;
        scene.CreateMaterial(desc);
    }

    // For limits the kit keeps squared. Gives 0 without a kit.
    float SquareRootOfParameter(PhysicsKit::Parameter parameter)
    {
        PhysicsKit::SDK* sdk = GetPhysicsSDK();
        return sdk != nullptr ? std::sqrt(sdk->GetParameter(parameter)) : 0.0f;
    }

    // Only finite values reach the kit; the kit refuses the rest with its own error.
    void SetParameter(PhysicsKit::Parameter parameter, float value)
    {
        // Without a kit the value is lost: it is stored nowhere else and not applied later.
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
            sdk->SetParameter(parameter, value);
    }

    // The scene holds only raw pointers, so the reports are deleted here. Each pointer is set to
    // null at once, so the scene cannot call a deleted report and a second call does nothing.
    void ReleaseMainSceneReports(PhysicsKit::Scene& scene)
    {
        delete scene.GetTriggerReport();
        scene.SetTriggerReport(nullptr);
        delete scene.GetContactReport();
        scene.SetContactReport(nullptr);
        delete scene.GetJointBreakReport();
        scene.SetJointBreakReport(nullptr);
    }

    // Gathers the materials into a list first, so callers can change each one without walking the
    // object table meanwhile.
    std::vector<PhysicMaterial*> LoadedMaterials()
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(PhysicMaterial::kClassID, objects);
        std::vector<PhysicMaterial*> materials;
        for (Object* object : objects)
            materials.push_back(static_cast<PhysicMaterial*>(object));
        return materials;
    }
} // namespace

// [SECTION] Kit start and stop

void PhysicsManager::StartKit()
{
    KitState& kit = GetKit();
    // A second call leaves the running kit and its scenes as they are.
    if (kit.sdk != nullptr)
        return;
    kit.sdk = PhysicsKit::CreateSDK(kit.errorStream);
    if (kit.sdk == nullptr)
    {
        LogEntryToConsole("Couldn't load physics", 0, kSourcePath, __LINE__, LogMode::Error, 0);
        return;
    }
    // Failed cooking is logged but does not stop the start: the scenes are still made, only the
    // mesh cooking interface stays unset.
    kit.cooking = PhysicsKit::InitCooking(kit.errorStream);
    if (!kit.cooking)
        LogEntryToConsole("Couldn't load physics ", 0, kSourcePath, __LINE__, LogMode::Error, 0);
    else
        SetMeshCollisionCooking(&GetMeshCollisionCooking());
    kit.sdk->SetParameter(PhysicsKit::Parameter::AdaptiveForce, 0.0f);
    CreateScenes();
    CreateControllerManager();
}

void PhysicsManager::CleanupClass()
{
    KitState& kit = GetKit();
    if (kit.sdk == nullptr)
        return;
    // Takes things down before what they depend on: cooking access, controllers, materials and
    // reports go while the scenes exist, then the scenes, and the SDK last.
    SetMeshCollisionCooking(nullptr);
    ReleaseControllerManager();
    // Lets each material keep its values on its own side before the scene with the kit materials
    // is released.
    for (PhysicMaterial* material : LoadedMaterials())
        material->SaveAndReleaseKitMaterial();
    ReleaseMainSceneReports(*kit.scene);
    kit.sdk->ReleaseScene(*kit.scene);
    kit.sdk->ReleaseScene(*kit.parkedScene);
    // From here the scene accessors give null, and the destructor of the kit state finds no
    // reports to delete.
    kit.scene = nullptr;
    kit.parkedScene = nullptr;
    if (kit.cooking)
        PhysicsKit::CloseCooking();
    kit.cooking = false;
    kit.sdk.reset();
}

void CreateControllerManager()
{
    GetKit().controllers = std::make_unique<PhysicsKit::ControllerManager>();
}

void ReleaseControllerManager()
{
    KitState& kit = GetKit();
    if (kit.controllers == nullptr)
        return;
    // Components still holding kit controllers forget them: theirs go with the manager.
    List<CharacterController>& list = CharacterController::GetControllerList();
    // Ends only because ForgetKitController takes the component off this list; if it left the
    // component there, the loop would never finish.
    while (!list.empty())
        list.front().GetData()->ForgetKitController();
    kit.controllers.reset();
}

PhysicsKit::ControllerManager* GetControllerManager()
{
    return GetKit().controllers.get();
}

// Null before StartKit, after CleanupClass and when the SDK could not be created; callers test for
// it.
PhysicsKit::SDK* GetPhysicsSDK()
{
    return GetKit().sdk.get();
}

// Ask for it anew after ResetWorldIfEmpty, which releases the old scene and makes another.
PhysicsKit::Scene* GetPhysicsScene()
{
    return GetKit().scene;
}

PhysicsKit::Scene* GetParkedPhysicsScene()
{
    return GetKit().parkedScene;
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetGameManager(ManagerSlot::kPhysicsManager));
}

PhysicsManager& GetPhysicsManager()
{
    // Needs a manager in the slot. Use GetPhysicsManagerPtr where there may be none.
    return *GetPhysicsManagerPtr();
}

// [SECTION] The manager object

PhysicsManager::PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu)
{
    // Without a kit the list of collider classes stays empty too, so switching their messages
    // later reaches no class.
    if (GetPhysicsSDK() == nullptr)
        return;
    SetMinPenetrationForPenalty(0.01f);
    // No default material has been assigned yet, so this sets the built-in friction of 0.6.
    ApplyDefaultMaterial();
    InstallReports();
    Object::FindAllDerivedClasses(kColliderClassID, m_ColliderClassIDs, true);
}

PhysicsManager::~PhysicsManager()
{
    // The reports refer to this object's queues, which are destroyed right after this body.
    ReleaseReports();
}

// Needs no scene for its own fields: gravity is stored in any case and passed on only if there is
// one.
void PhysicsManager::ApplyDefaults()
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->SetGravity(m_Gravity);
    m_SolverIterationCount = 6;
    SetMinPenetrationForPenalty(0.01f);
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (GetPhysicsSDK() != nullptr)
        ApplyDefaults();
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

void PhysicsManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // Loading fills just the fields of this object; the scene learns gravity and layer pairs from
    // here. ResetWorldIfEmpty calls this as well, to set up its new scene.
    scene->SetGravity(m_Gravity);
    ApplyLayerCollisionMatrix();
    // The default material belongs to the shared scene, so only the manager in the slot may write
    // it.
    if (GetPhysicsManagerPtr() == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::InstallReports()
{
    // Deletes the reports installed before, so that replacing them leaks nothing.
    ReleaseReports();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    scene->SetTriggerReport(new TriggerMessage(m_TriggerQueue));
    scene->SetContactReport(new ContactMessage(m_ContactQueue));
    scene->SetJointBreakReport(new BrokenJointMessage(m_JointBreakQueue));
}

void PhysicsManager::ReleaseReports()
{
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        ReleaseMainSceneReports(*scene);
}

// [SECTION] Settings

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // One NaN or infinite component refuses the whole vector, and the old gravity stays in both
    // the field and the scene.
    if (!IsFinite(gravity))
    {
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
            sdk->Error(PhysicsKit::ErrorCode::InvalidParameter, "Physics.gravity must be finite", kSourcePath,
                       __LINE__);
        return;
    }
    m_Gravity = gravity;
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->SetGravity(gravity);
}

void PhysicsManager::SetBounceThreshold(float value)
{
    // The kit keeps this threshold as a negative velocity: 2 is stored as -2, and the getter turns
    // the sign back.
    SetParameter(PhysicsKit::Parameter::BounceThreshold, -value);
}

float PhysicsManager::GetBounceThreshold() const
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? -sdk->GetParameter(PhysicsKit::Parameter::BounceThreshold) : 0.0f;
}

void PhysicsManager::SetSleepVelocity(float value)
{
    // Stored squared: 0.15 becomes 0.0225 and reads back as 0.15. The sign is lost, so -0.15 also
    // reads back as 0.15.
    SetParameter(PhysicsKit::Parameter::DefaultSleepLinearVelocitySquared, value * value);
}

float PhysicsManager::GetSleepVelocity() const
{
    return SquareRootOfParameter(PhysicsKit::Parameter::DefaultSleepLinearVelocitySquared);
}

void PhysicsManager::SetSleepAngularVelocity(float value)
{
    // Squared like the linear limit, and read back through the same square root.
    SetParameter(PhysicsKit::Parameter::DefaultSleepAngularVelocitySquared, value * value);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return SquareRootOfParameter(PhysicsKit::Parameter::DefaultSleepAngularVelocitySquared);
}

void PhysicsManager::SetMaxAngularVelocity(float value)
{
    SetParameter(PhysicsKit::Parameter::MaxAngularVelocity, value);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? sdk->GetParameter(PhysicsKit::Parameter::MaxAngularVelocity) : 0.0f;
}

void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    SetParameter(PhysicsKit::Parameter::SkinWidth, value);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? sdk->GetParameter(PhysicsKit::Parameter::SkinWidth) : 1.0f;
}

void PhysicsManager::SetSolverIterationCount(int32_t count)
{
    if (GetPhysicsSDK() == nullptr)
        return;
    // Out-of-range counts are moved to the nearest limit, not refused: 0 becomes 1 and 250 becomes
    // 100.
    m_SolverIterationCount = std::clamp(count, 1, 100);
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = material;
    ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // Resolves the reference once and keeps the pointer. An unset or missing material gives null
    // and leads to the built-in values below.
    m_CachedDefaultMaterial = m_DefaultMaterial.Get();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->CopyToSceneDefault();
        return;
    }
    // Fields other than the two frictions keep the defaults of the description. Existing material
    // 0 is overwritten in place, so its index stays the same.
    PhysicsKit::MaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    scene->GetMaterialFromIndex(0).LoadFromDesc(desc);
}

// [SECTION] Collision filtering

bool PhysicsManager::CheckLayers(int32_t layer1, int32_t layer2) const
{
    // The upper limit itself is out of range, since valid numbers end at kLayerCount - 1. This
    // check guards the matrix index and the bit shift in the callers.
    if (layer1 >= 0 && layer1 < kLayerCount && layer2 >= 0 && layer2 < kLayerCount)
        return true;
    LogEntryToConsole(FormatString("layer numbers must be between 0 and %d", kLayerCount).c_str(), 0, kSourcePath,
                      __LINE__, LogMode::Error, GetInstanceID());
    return false;
}

void PhysicsManager::IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (!CheckLayers(layer1, layer2))
        return;
    // The scene flag means that the pair collides, the opposite of ignore.
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->SetGroupCollisionFlag(layer1, layer2, !ignore);
    if (ignore)
    {
        // Both rows change so that the matrix stays symmetric: for layers 8 and 10, row 8 loses
        // bit 10 and row 10 loses bit 8. ApplyLayerCollisionMatrix relies on this, as it reads
        // just one of the two bits.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool PhysicsManager::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const
{
    // A wrong layer number logs an error and counts as not ignored. The answer comes from the
    // scene and not from the matrix, so without a scene it is false as well.
    if (!CheckLayers(layer1, layer2))
        return false;
    PhysicsKit::Scene* scene = GetPhysicsScene();
    return scene != nullptr && !scene->GetGroupCollisionFlag(layer1, layer2);
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // Starting at i passes each pair once, including a layer with itself. Only the bits from i
    // upwards in row i are read.
    for (int32_t i = 0; i < kLayerCount; ++i)
        for (int32_t j = i; j < kLayerCount; ++j)
            scene->SetGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[i] & (1u << j)) != 0);
}

// [SECTION] World and bodies

void PhysicsManager::ResetWorldIfEmpty()
{
    KitState& kit = GetKit();
    if (kit.sdk == nullptr || kit.scene == nullptr)
        return;
    // Actors, static shapes and joints would all be lost with the scene, so a single one of them
    // keeps the old world.
    if (kit.scene->GetActorCount() != 0 || kit.scene->GetStaticShapeCount() != 0 || kit.scene->GetJointCount() != 0)
        return;

    std::vector<PhysicMaterial*> materials = LoadedMaterials();
    std::vector<PhysicsKit::MaterialDesc> saved(materials.size());
    std::vector<bool> hadKitMaterial(materials.size());
    // Kit materials belong to the old scene. Their values are saved under the same index, with a
    // note of which materials had one, so that the others do not get one from the restore below.
    for (size_t i = 0; i < materials.size(); ++i)
        hadKitMaterial[i] = materials[i]->SaveAndReleaseKitMaterial(&saved[i]);

    // The reports have to go while the scene can still hand out their pointers.
    ReleaseReports();
    kit.sdk->ReleaseScene(*kit.scene);
    kit.scene = nullptr;
    // Replaces only the main scene, as the parked one still exists. The new scene starts with the
    // gravity and pair flags set there.
    CreateScenes();
    InstallReports();

    for (size_t i = 0; i < materials.size(); ++i)
    {
        // The kit material is put back first, then AfterLoad runs on it.
        if (hadKitMaterial[i])
            materials[i]->RestoreKitMaterial(saved[i]);
        materials[i]->AfterLoad(AfterLoadMode::Default);
    }
    // Comes after the materials, so that the default material is copied into the new scene from a
    // restored one. Gravity and layer pairs are applied again too.
    AfterLoad(AfterLoadMode::Default);

    const BuildSettings* settings = GetBuildSettingsPtr();
    // Content of version 2.7a1 or later gets continuous collision detection; without build
    // settings or with an older version both parameters stay as they are.
    if (settings != nullptr && settings->GetNumericVersion() >= ::GetNumericVersion("2.7a1"))
    {
        kit.sdk->SetParameter(PhysicsKit::Parameter::ContinuousCollisionDetection, 1.0f);
        kit.sdk->SetParameter(PhysicsKit::Parameter::ContinuousCollisionEpsilon, 0.01f);
    }
}

void PhysicsManager::AddToDepthBucket(int32_t depth, ListNode<Rigidbody>& node)
{
    // Depths beyond the last bucket share it, and a negative depth goes to bucket 0. Within one
    // bucket parents are no longer sure to come before their children, hence the warning, which
    // already appears for the first depth that lands in the last bucket.
    const int32_t bucket = std::clamp(depth, 0, kDepthBucketCount - 1);
    if (bucket > kDepthBucketCount - 2)
        LogEntryToConsole("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange", 0,
                          kSourcePath, __LINE__, LogMode::Warning, 0);
    m_DepthBuckets[bucket].push_back(node);
}

// Used around the loops that write body poses into transforms: without it, colliders would be told
// of moves that come from their own bodies. Each switch off needs a switch on afterwards, or
// colliders miss the moves made by the game.
void PhysicsManager::SetColliderTransformMessagesEnabled(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    for (int32_t classID : m_ColliderClassIDs)
        handler.SetMessageEnabled(classID, kTransformChanged.messageID, enabled);
    m_ColliderTransformMessagesEnabled = enabled;
}

// [SECTION] The fixed step and event dispatch

void PhysicsManager::BeginFixedUpdates()
{
    // Interpolation left these transforms at a blended pose. They go back to the real pose of the
    // body before the fixed step, without a notification, since the body itself has not moved.
    for (ListNode<Rigidbody>& node : m_InterpolationList)
    {
        Rigidbody& body = *node.GetData();
        Transform* transform = body.GetGameObject()->GetComponent<Transform>();
        if (transform != nullptr && !body.IsSleeping())
            transform->SetPositionAndRotationWithoutNotification(body.GetPosition(), body.GetRotation());
    }
}

void PhysicsManager::FixedUpdate()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    for (ListNode<Rigidbody>& node : m_InterpolationList)
    {
        Rigidbody& body = *node.GetData();
        InterpolationNode& interpolation = *body.GetInterpolationNode();
        // Cleared for every body in the list, so a skip set earlier lasts only until the next
        // fixed step.
        interpolation.skip = false;
        if (body.GetInterpolation() == Rigidbody::kInterpolate)
        {
            // Has to happen before Simulate: this is the pose InterpolateBodies blends from.
            // Extrapolation needs no saved pose, as it starts from the current one.
            interpolation.savedPosition = body.GetPosition();
            interpolation.savedRotation = body.GetRotation();
        }
    }
    const TimeManager* time = GetTimeManagerPtr();
    scene->Simulate(time != nullptr ? time->GetFixedDeltaTime() : 0.02f);

    SetColliderTransformMessagesEnabled(false);
    // Buckets run from shallow to deep. Moving a parent also moves its children, so a child
    // written before its parent would be carried away from its own body pose.
    for (List<Rigidbody>& bucket : m_DepthBuckets)
    {
        for (ListNode<Rigidbody>& node : bucket)
        {
            Rigidbody& body = *node.GetData();
            // Sleeping bodies have not moved, and a body driven by its transform must not write
            // back to it.
            if (body.GetActor() == nullptr || body.IsSleeping() || body.IsTransformDriven())
                continue;
            if (Transform* transform = body.GetGameObject()->GetComponent<Transform>())
                transform->SetPositionAndRotation(body.GetPosition(), body.GetRotation());
        }
    }
    // Switched on again before the events, so that moves made by message handlers reach the
    // colliders.
    SetColliderTransformMessagesEnabled(true);
    DispatchEvents();
}

void PhysicsManager::DispatchEvents()
{
    // The trigger and contact records hold raw pointers, so nothing may be destroyed while
    // handlers run.
    Object::SetDestroyForbidden(true);
    // Records hold the colliders captured when the kit reported; a handler may have released their shapes since.
    for (const TriggerRecord& record : m_TriggerQueue)
    {
        if (record.triggerCollider == nullptr || record.otherCollider == nullptr)
            continue;
        const MessageIdentifier& message = record.status == PhysicsKit::TriggerFlag::kOnEnter   ? kOnTriggerEnter
                                           : record.status == PhysicsKit::TriggerFlag::kOnLeave ? kOnTriggerExit
                                                                                                : kOnTriggerStay;
        // The other side is told through its Rigidbody if it has one, otherwise through the
        // collider. Each side receives the collider of the opposite side as its data.
        Rigidbody* otherBody = record.otherCollider->GetAttachedRigidbody();
        Fenra::Component* second = otherBody != nullptr ? static_cast<Fenra::Component*>(otherBody)
                                                        : static_cast<Fenra::Component*>(record.otherCollider);
        record.triggerCollider->SendMessage(message,
                                            MessageData::FromPointer(record.otherCollider, Collider::kClassID));
        second->SendMessage(message, MessageData::FromPointer(record.triggerCollider, Collider::kClassID));
    }
    m_TriggerQueue.clear();

    static const MessageIdentifier* const kMessages[3] = {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay};
    // The two arrays run in parallel, in the order enter, exit, stay. One record can send several
    // messages: with the start and touch bits set, each side gets enter first and then stay.
    static const int32_t kBits[3] = {PhysicsKit::ContactFlag::kOnStartTouch, PhysicsKit::ContactFlag::kOnEndTouch,
                                     PhysicsKit::ContactFlag::kOnTouch};
    for (ContactRecord& record : m_ContactQueue)
    {
        Fenra::Component* receiverA = record.bodyA != nullptr ? static_cast<Fenra::Component*>(record.bodyA)
                                                              : static_cast<Fenra::Component*>(record.colliderA);
        Fenra::Component* receiverB = record.bodyB != nullptr ? static_cast<Fenra::Component*>(record.bodyB)
                                                              : static_cast<Fenra::Component*>(record.colliderB);
        for (int i = 0; i < 3; ++i)
        {
            if ((record.events & kBits[i]) == 0)
                continue;
            const MessageData data = MessageData::FromPointer(&record, MessageData::kCollision);
            // Both sides get a pointer to the same record, and this flag tells a reader which side
            // is being served. It must be set before each send, and handlers see the record
            // itself, not a copy.
            record.receivingSide = false;
            if (receiverA != nullptr)
                receiverA->SendMessage(*kMessages[i], data);
            record.receivingSide = true;
            if (receiverB != nullptr)
                receiverB->SendMessage(*kMessages[i], data);
        }
    }
    m_ContactQueue.clear();

    for (const JointBreakRecord& record : m_JointBreakQueue)
    {
        // Null if the component no longer exists; its event is then dropped.
        Fenra::Component* joint = dynamic_cast<Fenra::Component*>(InstanceIDToObject(record.joint));
        if (joint == nullptr)
            continue;
        if (Fenra::GameObject* gameObject = joint->GetGameObject(); gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessage(kOnJointBreak, MessageData::FromFloat(record.impulse));
        // Looked up again, since the message has just run game code and the earlier pointer may be
        // stale.
        joint = dynamic_cast<Fenra::Component*>(InstanceIDToObject(record.joint));
        if (joint != nullptr && joint->GetGameObject() != nullptr)
        {
            // The ban is lifted for this one destruction only, then restored for the handlers of
            // the remaining breaks.
            Object::SetDestroyForbidden(false);
            DestroyObjectOrComponent(joint);
            Object::SetDestroyForbidden(true);
        }
    }
    m_JointBreakQueue.clear();
    Object::SetDestroyForbidden(false);
}

void PhysicsManager::InterpolateBodies()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    // These moves are for display; colliders must stay where the simulation has them.
    SetColliderTransformMessagesEnabled(false);
    const float step = time->GetFixedDeltaTime();
    const float d = static_cast<float>(time->GetCurTime()) - static_cast<float>(time->GetFixedTime());
    // Share of the fixed step that has passed: 0.005 s into a step of 0.02 s gives 0.25, so a
    // quarter of the current pose and three quarters of the saved one. Clamped to 1, so blending
    // never runs past the current pose; a zero step gives 0.
    const float t = step > 0.0f ? std::clamp(d / step, 0.0f, 1.0f) : 0.0f;
    for (ListNode<Rigidbody>& node : m_InterpolationList)
    {
        Rigidbody& body = *node.GetData();
        const InterpolationNode& interpolation = *body.GetInterpolationNode();
        if (interpolation.skip || body.IsSleeping())
            continue;
        Transform* transform = body.GetGameObject()->GetComponent<Transform>();
        if (transform == nullptr)
            continue;
        if (body.GetInterpolation() == Rigidbody::kInterpolate)
            transform->SetPositionAndRotation(body.GetPosition() * t + interpolation.savedPosition * (1.0f - t),
                                              Slerp(interpolation.savedRotation, body.GetRotation(), t));
        else if (body.GetInterpolation() == Rigidbody::kExtrapolate)
        {
            // Extrapolation goes on from the current pose with the current velocities, over the
            // unclamped time d.
            const Vector3f omega = body.GetAngularVelocity();
            const float speed = Magnitude(omega);
            Quaternionf q = Quaternionf::identity;
            // A body that hardly turns has no usable axis, and dividing by its speed could divide
            // by zero; it keeps the identity rotation.
            if (speed > 1e-5f)
            {
                // A quaternion holds half the angle: 2 rad/s over 0.01 s turn by 0.02 rad, so half
                // is 0.01.
                const float half = speed * d * 0.5f;
                const Vector3f axis = omega / speed * std::sin(half);
                q = NormalizeSafe(Quaternionf(axis.x, axis.y, axis.z, std::cos(half)));
            }
            // The extra turn stands on the left because the angular velocity is taken in world
            // axes.
            transform->SetPositionAndRotation(body.GetPosition() + body.GetVelocity() * d, q * body.GetRotation());
        }
    }
    SetColliderTransformMessagesEnabled(true);
}

void PhysicsManager::FrameUpdate()
{
    CharacterController::SyncTransformsFromControllers();
}

void PhysicsManager::SimulateZeroTime()
{
    // Sends no events: whatever the reports queue here waits for the DispatchEvents of the next
    // fixed step.
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->Simulate(0.0f);
}

void PhysicsManager::UpdateDeltaTimeAverage()
{
    const TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // An average of 0 counts as not started, so the first frame is taken whole. Later frames weigh
    // 1 percent: from 0.02 s, a frame of 0.12 s gives 0.0198 + 0.0012 = 0.021 s.
    m_DeltaTimeAverage = m_DeltaTimeAverage == 0.0f ? delta : 0.99f * m_DeltaTimeAverage + 0.01f * delta;
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    // The scene keeps ignored pairs by shape, so a collider without one has nothing to enter and
    // the call is refused with an error.
    if (a.GetShape() == nullptr || b.GetShape() == nullptr || scene == nullptr)
    {
        LogEntryToConsole("Ignore collision failed. Both colliders need to be activated when calling this "
                          "IgnoreCollision",
                          0, kSourcePath, __LINE__, LogMode::Error, 0);
        return;
    }
    scene->SetShapePairIgnored(*a.GetShape(), *b.GetShape(), ignore);
}
