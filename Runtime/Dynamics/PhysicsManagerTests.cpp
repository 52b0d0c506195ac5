/*
 * Drives the physics manager against the running kit and checks both sides of each exchange: what
 * the manager's getters answer and what the kit's scene, parameters and materials hold afterwards.
 * The fixture puts a new manager into its slot for each test, but the kit and its scenes are
 * shared by the whole process, so a test releases the actors it creates and puts back flags it
 * changed by hand. Where no public call can produce a state, the tests go to the kit's Bullet
 * objects, or cast away const on the matrix. The last test works without the fixture, because it
 * shuts the kit down, starts it with forced failures and leaves it running again.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitInternal.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // Owns the manager under test and the materials made through NewMaterial. Actors are not
    // tracked here: a test has to release its own, or they stay in the shared main scene and keep
    // ResetWorldIfEmpty from re-creating it.
    class PhysicsManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            ASSERT_NE(GetPhysicsSDK(), nullptr) << "the kit starts with the class registry";
            manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
            // The manager has to sit in the slot before a test runs: GetPhysicsManagerPtr looks
            // there, and a loaded manager hands its default material to the kit only when it is
            // the one in the slot.
            SetGameManager(ManagerSlot::kPhysicsManager, manager);
        }
        void TearDown() override
        {
            // The manager goes first, while the material it may have cached as its default still
            // exists. The materials are then looked up again by instance ID instead of through
            // kept pointers.
            Object::DeleteWithAllocator(manager);
            for (int32_t id : created)
                Object::DeleteWithAllocator(InstanceIDToObject(id));
        }

        // Reset runs by hand after creation. The kit sees the friction values a test sets only
        // once the test calls AfterLoad itself.
        PhysicMaterial* NewMaterial(const char* name)
        {
            PhysicMaterial* material = ObjectTest::Create<PhysicMaterial>(PhysicMaterial::kClassID);
            material->Reset();
            material->SetName(name);
            created.push_back(material->GetInstanceID());
            return material;
        }

        // A mass of 0 gives a static actor, a positive mass a moving one. The group is the layer
        // number that the collision matrix filters by. The caller releases the actor.
        PhysicsKit::Actor* Box(const Vector3f& position, float mass, uint16_t group)
        {
            PhysicsKit::ActorDesc desc;
            desc.position = position;
            desc.mass = mass;
            desc.group = group;
            return GetPhysicsScene()->CreateActor(desc);
        }

        // Counts exact matches only, so a message that differs by a single blank is not counted.
        static int32_t Count(const ScopedLogRecorder& log, const std::string& message)
        {
            int32_t count = 0;
            for (const RecordedLogEntry& entry : log.Entries())
                count += entry.message == message ? 1 : 0;
            return count;
        }

        PhysicsManager* manager = nullptr;
        std::vector<int32_t> created;
    };
} // namespace

TEST_F(PhysicsManagerTest, ConstructionAndResetGiveTheDefaults)
{
    // The first pass sees what construction gives. The second sees what Reset restores after
    // gravity, solver count and penetration were changed, and its own closing Reset leaves the kit
    // at the defaults for the next test.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(manager->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
        // Asked of the scene as well, since the manager's copy alone would not show that the value
        // reached the kit.
        EXPECT_EQ(GetPhysicsScene()->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
        EXPECT_EQ(manager->GetSolverIterationCount(), 6);
        EXPECT_TRUE(manager->GetRaycastsHitTriggers());
        ASSERT_EQ(manager->GetLayerCollisionMatrix().size(), 32u);
        for (uint32_t entry : manager->GetLayerCollisionMatrix())
            EXPECT_EQ(entry, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(manager->GetMinPenetrationForPenalty(), 0.01f);

        manager->SetGravity(Vector3f(1.0f, 2.0f, 3.0f));
        manager->SetSolverIterationCount(20);
        manager->SetMinPenetrationForPenalty(0.2f);
        manager->Reset();
    }
}

TEST_F(PhysicsManagerTest, IgnoringLayersKeepsTheMatrixSymmetricAndFiltersPairs)
{
    PhysicsKit::Actor* a = Box(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 3);
    // The centres are 0.5 apart, so the boxes overlap and form one pair as soon as they exist,
    // without a step. Layers 3 and 5 differ, so the two rows of the matrix can be told apart.
    PhysicsKit::Actor* b = Box(Vector3f(0.5f, 0.0f, 0.0f), 0.0f, 5);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetPhysicsScene()->GetPairCount(), 1);

    manager->IgnoreLayerCollision(3, 5, true);
    // Row 3 loses bit 5 (0xFFFFFFDF) and row 5 loses bit 3 (0xFFFFFFF7). The query below swaps the
    // layers to show that the order does not matter.
    EXPECT_EQ(manager->GetLayerCollisionMask(3), ~(1u << 5));
    EXPECT_EQ(manager->GetLayerCollisionMask(5), ~(1u << 3));
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(5, 3));
    // No Simulate call comes between: changing the matrix has to refilter pairs that already
    // exist, and allowing the layers again has to bring the pair back although nothing moved.
    EXPECT_EQ(GetPhysicsScene()->GetPairCount(), 0);

    manager->IgnoreLayerCollision(3, 5, false);
    EXPECT_EQ(manager->GetLayerCollisionMask(3), 0xFFFFFFFFu);
    EXPECT_EQ(manager->GetLayerCollisionMask(5), 0xFFFFFFFFu);
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(3, 5));
    EXPECT_EQ(GetPhysicsScene()->GetPairCount(), 1);

    GetPhysicsScene()->ReleaseActor(*a);
    GetPhysicsScene()->ReleaseActor(*b);
}

TEST_F(PhysicsManagerTest, LayersOutsideTheRangeAreRefused)
{
    // Each pair has one valid and one invalid layer, so a single bad side is enough for a refusal.
    // 32 is the first number above the range and -1 the first below it.
    const int32_t pairs[][2] = {{3, 32}, {-1, 0}, {0, 40}};
    for (const auto& pair : pairs)
    {
        ScopedLogRecorder log;
        manager->IgnoreLayerCollision(pair[0], pair[1], true);
        EXPECT_FALSE(manager->GetIgnoreLayerCollision(pair[0], pair[1]));
        // One error comes from the setter and one from the getter.
        EXPECT_EQ(Count(log, "layer numbers must be between 0 and 32"), 2) << pair[0] << ", " << pair[1];
        for (uint32_t entry : manager->GetLayerCollisionMatrix())
            EXPECT_EQ(entry, 0xFFFFFFFFu) << "nothing changes";
    }
}

TEST_F(PhysicsManagerTest, KitSettingsMapAsTheKitStoresThem)
{
    // The count is clamped to 1..100, not refused: 0 becomes 1 and 250 becomes 100.
    manager->SetSolverIterationCount(0);
    EXPECT_EQ(manager->GetSolverIterationCount(), 1);
    manager->SetSolverIterationCount(250);
    EXPECT_EQ(manager->GetSolverIterationCount(), 100);

    // The kit keeps the square of the sleep velocity, 0.15 * 0.15 = 0.0225, and the getter takes
    // the root.
    manager->SetSleepVelocity(0.15f);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->GetParameter(PhysicsKit::Parameter::DefaultSleepLinearVelocitySquared), 0.0225f);
    EXPECT_FLOAT_EQ(manager->GetSleepVelocity(), 0.15f);
    manager->SetSleepAngularVelocity(0.3f);
    EXPECT_FLOAT_EQ(manager->GetSleepAngularVelocity(), 0.3f);
    // The kit keeps the bounce threshold negated, so 2 is stored as -2 and the getter turns the
    // sign back.
    manager->SetBounceThreshold(2.0f);
    EXPECT_EQ(GetPhysicsSDK()->GetParameter(PhysicsKit::Parameter::BounceThreshold), -2.0f);
    EXPECT_EQ(manager->GetBounceThreshold(), 2.0f);
    manager->SetMaxAngularVelocity(9.0f);
    EXPECT_EQ(manager->GetMaxAngularVelocity(), 9.0f);

    // The square and its root give back the value exactly, so a stored setting survives a load unchanged.
    for (float value = 0.001f; value < 100.0f; value *= 1.37f)
    {
        manager->SetSleepVelocity(value);
        // Exact equality on purpose, where the checks above allow rounding: a drift in the last
        // bit would change the bytes of a manager that is loaded and saved again.
        EXPECT_EQ(manager->GetSleepVelocity(), value);
    }
}

TEST_F(PhysicsManagerTest, NonFiniteSettingsAreRefusedWithAKitError)
{
    manager->SetGravity(Vector3f(0.0f, -2.0f, 0.0f));
    manager->SetSleepVelocity(0.5f);
    // Recording starts after the two valid settings, so the count below covers the three refused
    // calls alone, one error each.
    ScopedLogRecorder log;
    manager->SetGravity(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
    manager->SetSleepVelocity(std::nanf(""));
    manager->SetBounceThreshold(std::numeric_limits<float>::infinity());
    EXPECT_EQ(manager->GetGravity(), Vector3f(0.0f, -2.0f, 0.0f));
    EXPECT_EQ(GetPhysicsScene()->GetGravity(), Vector3f(0.0f, -2.0f, 0.0f));
    EXPECT_EQ(manager->GetSleepVelocity(), 0.5f);
    // This test never sets a valid bounce threshold; 2.0 is the value that was in force before the
    // refused call.
    EXPECT_EQ(manager->GetBounceThreshold(), 2.0f);
    EXPECT_EQ(log.Entries().size(), 3u);
    for (const RecordedLogEntry& entry : log.Entries())
        EXPECT_EQ(entry.mode, LogMode::Error) << entry.message;
}

TEST_F(PhysicsManagerTest, TransferDescribesTheTenFieldsAndReadsIntoTheKit)
{
    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // The order matters as much as the names, because it is the order in which Transfer reads and
    // writes the stream.
    const std::vector<std::string> expected = {"m_Gravity",
                                               "m_DefaultMaterial",
                                               "m_BounceThreshold",
                                               "m_SleepVelocity",
                                               "m_SleepAngularVelocity",
                                               "m_MaxAngularVelocity",
                                               "m_MinPenetrationForPenalty",
                                               "m_SolverIterationCount",
                                               "m_RaycastsHitTriggers",
                                               "m_LayerCollisionMatrix"};
    EXPECT_EQ(names, expected);
    // Child 8, counted from zero, is "m_RaycastsHitTriggers".
    EXPECT_NE(std::next(tree.m_Children.begin(), 8)->m_MetaFlag & TransferMetaFlag::AlignBytes, 0u)
        << "the stream aligns after the bool, before the matrix";

    manager->SetSleepVelocity(0.15f);
    manager->SetBounceThreshold(3.0f);
    manager->IgnoreLayerCollision(1, 2, true);
    std::vector<uint8_t> first;
    ASSERT_TRUE(WriteObjectToMemory(*manager, first, 0));
    EXPECT_TRUE(SerializeTest::TypeTreeDescribes(tree, first));

    // Overwrites the kit's values after the write, so the old ones can come back only through the
    // read below.
    manager->SetSleepVelocity(1.0f);
    manager->SetBounceThreshold(7.0f);
    PhysicsManager* reader = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
    ASSERT_TRUE(ReadObjectFromMemory(*reader, first, 0));
    // Asked of the first manager although the second one did the reading: these settings live in
    // the shared kit, so both see them. The layer matrix is a member of each manager and is
    // therefore checked on the reader.
    EXPECT_EQ(manager->GetSleepVelocity(), 0.15f) << "the read pass set the kit parameter";
    EXPECT_EQ(manager->GetBounceThreshold(), 3.0f);
    EXPECT_EQ(reader->GetLayerCollisionMask(1), ~(1u << 2));
    std::vector<uint8_t> second;
    ASSERT_TRUE(WriteObjectToMemory(*reader, second, 0));
    EXPECT_EQ(second, first) << "write, read, write gives the same bytes";
    Object::DeleteWithAllocator(reader);
}

TEST_F(PhysicsManagerTest, AStoredMatrixOfAnyLengthReadsAsThirtyTwoEntries)
{
    // Covers an empty matrix, one that is too short and one that is too long.
    for (size_t stored : {size_t(0), size_t(5), size_t(40)})
    {
        // The writer's matrix is made the stored length; each entry i is i, so the kept ones are recognisable.
        std::vector<uint32_t>& matrix = const_cast<std::vector<uint32_t>&>(manager->GetLayerCollisionMatrix());
        matrix.resize(stored);
        for (size_t i = 0; i < stored; ++i)
            matrix[i] = static_cast<uint32_t>(i);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(*manager, bytes, 0));

        PhysicsManager* reader = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
        ASSERT_TRUE(ReadObjectFromMemory(*reader, bytes, 0));
        ASSERT_EQ(reader->GetLayerCollisionMatrix().size(), 32u) << stored << " stored entries";
        // With 5 stored entries, 0 to 4 are kept and 5 to 31 are filled with all bits set, meaning
        // collide with everything. With 40, entries 0 to 31 are kept and the last 8 dropped.
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(reader->GetLayerCollisionMatrix()[i], i < stored ? static_cast<uint32_t>(i) : 0xFFFFFFFFu)
                << "entry " << i << " of " << stored;
        Object::DeleteWithAllocator(reader);
        // Gives the writer its full length back, since the manager indexes the matrix by layer up
        // to 31.
        matrix.assign(32, 0xFFFFFFFFu);
    }
}

TEST_F(PhysicsManagerTest, TheDefaultMaterialFillsMaterialZero)
{
    const PhysicsKit::MaterialDesc& zero = GetPhysicsScene()->GetMaterialFromIndex(0).GetDesc();
    EXPECT_EQ(zero.dynamicFriction, 0.6f);
    EXPECT_EQ(zero.staticFriction, 0.6f);
    EXPECT_EQ(zero.restitution, 0.0f);

    PhysicMaterial* rubber = NewMaterial("Rubber");
    rubber->SetDynamicFriction(0.9f);
    rubber->SetStaticFriction(0.95f);
    rubber->AfterLoad(AfterLoadMode::Default);
    // Copies the material's values into material 0, which is why later changes to the rubber have
    // to be passed on, as the next steps check.
    manager->SetDefaultMaterial(rubber);
    EXPECT_EQ(manager->GetCachedDefaultMaterial(), rubber);
    EXPECT_EQ(GetPhysicsScene()->GetMaterialFromIndex(0).GetDesc().dynamicFriction, 0.9f);
    EXPECT_EQ(GetPhysicsScene()->GetMaterialFromIndex(0).GetDesc().staticFriction, 0.95f);

    rubber->SetBounciness(0.5f);
    EXPECT_EQ(GetPhysicsScene()->GetMaterialFromIndex(0).GetDesc().restitution, 0.5f) << "bounciness: at once";
    rubber->SetDynamicFriction(0.1f);
    EXPECT_EQ(GetPhysicsScene()->GetMaterialFromIndex(0).GetDesc().dynamicFriction, 0.9f)
        << "dynamic friction: not yet";
    rubber->AfterLoad(AfterLoadMode::Default);
    EXPECT_EQ(GetPhysicsScene()->GetMaterialFromIndex(0).GetDesc().dynamicFriction, 0.1f) << "at its AfterLoad";

    // Null brings the built-in 0.6 back, so the shared scene does not keep the rubber's values.
    manager->SetDefaultMaterial(nullptr);
    EXPECT_EQ(GetPhysicsScene()->GetMaterialFromIndex(0).GetDesc().dynamicFriction, 0.6f);
}

TEST_F(PhysicsManagerTest, DepthBucketsClampAndWarnAboveSixtyTwo)
{
    struct Case
    {
        int32_t depth;
        int32_t bucket;
        bool warns;
    };
    // Depth 62 is the last with a bucket to itself. Depth 63 already warns because it shares
    // bucket 63 with everything deeper: 70 becomes min(70, 63) = 63.
    const Case cases[] = {{0, 0, false}, {62, 62, false}, {63, 63, true}, {70, 63, true}};
    for (const Case& c : cases)
    {
        ListNode<Rigidbody> node(nullptr);
        ScopedLogRecorder log;
        manager->AddToDepthBucket(c.depth, node);
        EXPECT_EQ(manager->GetDepthBucket(c.bucket).size(), 1u) << "depth " << c.depth;
        EXPECT_EQ(Count(log, "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look "
                             "strange"),
                  c.warns ? 1 : 0)
            << "depth " << c.depth;
        // The node lives on the stack and has to leave the list before it goes. The case for depth
        // 70 also expects to find bucket 63 empty.
        node.RemoveFromList();
    }
}

TEST_F(PhysicsManagerTest, ReportsFillTheQueuesDuringAStep)
{
    PhysicsKit::Scene& scene = *GetPhysicsScene();
    PhysicsKit::ActorDesc trigger;
    trigger.trigger = true;
    // 0x10 and 0x20 are mere markers, not colliders. The reports pass them on as Collider pointers
    // and the test only compares them, so nothing here may dereference them.
    trigger.shapeUserData = reinterpret_cast<void*>(static_cast<intptr_t>(0x10));
    PhysicsKit::ActorDesc body;
    body.mass = 1.0f;
    body.position = Vector3f(0.0f, 0.5f, 0.0f);
    // The floor keeps the default group, so the pair is reported only when it starts and ends.
    body.actorGroup = 1;
    body.shapeUserData = reinterpret_cast<void*>(static_cast<intptr_t>(0x20));
    PhysicsKit::ActorDesc floor;
    floor.position = Vector3f(0.0f, -0.45f, 0.0f);
    PhysicsKit::Actor* actors[] = {scene.CreateActor(trigger), scene.CreateActor(body), scene.CreateActor(floor)};

    // Pins the body's centre to its place in the world. Holding mass 1 against gravity for one
    // step takes about 9.81 * 0.02 = 0.196, so even a small share of that exceeds the threshold of
    // 0.0001 and the joint breaks in the first step.
    btPoint2PointConstraint joint(*btRigidBody::upcast(&PhysicsKit::GetBulletObject(*actors[1])),
                                  btVector3(0.0f, 0.0f, 0.0f));
    joint.setBreakingImpulseThreshold(0.0001f);
    // The report reads this pointer as the joint's instance ID, so 4321 has to come back in the
    // break record.
    joint.setUserConstraintPtr(reinterpret_cast<void*>(static_cast<intptr_t>(4321)));
    PhysicsKit::GetBulletWorld(scene).addConstraint(&joint);

    // Steps the scene directly. FixedUpdate would also deliver and empty the queues, and delivery
    // would meet the marker pointers.
    scene.Simulate(0.02f);
    ASSERT_EQ(manager->GetTriggerQueue().size(), 1u);
    EXPECT_EQ(manager->GetTriggerQueue()[0].status, 1);
    EXPECT_EQ(manager->GetTriggerQueue()[0].triggerCollider, trigger.shapeUserData);
    EXPECT_EQ(manager->GetTriggerQueue()[0].otherCollider, body.shapeUserData);
    ASSERT_EQ(manager->GetContactQueue().size(), 1u) << "group 1 with group 0: start and end only";
    EXPECT_EQ(manager->GetContactQueue().front().events, 2);
    EXPECT_FALSE(manager->GetContactQueue().front().points.empty());
    ASSERT_EQ(manager->GetJointBreakQueue().size(), 1u);
    EXPECT_EQ(manager->GetJointBreakQueue()[0].joint, 4321);

    // The constraint is a local that the Bullet world holds by address and that refers to the
    // body, so it has to come out before the body is released and before the test returns.
    PhysicsKit::GetBulletWorld(scene).removeConstraint(&joint);
    for (PhysicsKit::Actor* actor : actors)
        scene.ReleaseActor(*actor);
}

TEST_F(PhysicsManagerTest, AnEmptiedWorldIsRecreatedWithItsMaterials)
{
    PhysicMaterial* ice = NewMaterial("Ice");
    ice->SetDynamicFriction(0.05f);
    ice->SetBounciness(0.25f);
    ice->AfterLoad(AfterLoadMode::Default);
    PhysicMaterial* refused = NewMaterial("Refused");
    // The kit refuses negative friction, so this material never gets a kit material and its index
    // stays -1, also after the world is re-created.
    refused->SetDynamicFriction(-1.0f);
    refused->AfterLoad(AfterLoadMode::Default);
    ASSERT_EQ(refused->GetMaterialIndex(), -1);

    BuildSettings* settings = ObjectTest::Create<BuildSettings>(BuildSettings::kClassID);
    SetGameManager(ManagerSlot::kBuildSettings, settings);
    struct Case
    {
        const char* version;
        float ccd;
    };
    // 2.6 leaves continuous collision detection alone, while 2.7a1 and 3.4.0f5 switch it on.
    const Case cases[] = {{"2.6", 0.0f}, {"2.7a1", 1.0f}, {"3.4.0f5", 1.0f}};
    for (const Case& c : cases)
    {
        // Both parameters start from values the reset does not write, so "left alone" differs from
        // "written": the epsilon stays 0.5 for 2.6 and becomes 0.01 for the others.
        GetPhysicsSDK()->SetParameter(PhysicsKit::Parameter::ContinuousCollisionDetection, 0.0f);
        GetPhysicsSDK()->SetParameter(PhysicsKit::Parameter::ContinuousCollisionEpsilon, 0.5f);
        settings->SetVersion(c.version);
        settings->AfterLoad(AfterLoadMode::Default);
        // A group flag the matrix does not hold marks the old scene.
        GetPhysicsScene()->SetGroupCollisionFlag(7, 8, false);

        manager->ResetWorldIfEmpty();
        EXPECT_TRUE(GetPhysicsScene()->GetGroupCollisionFlag(7, 8)) << "a new scene, from the matrix";
        EXPECT_EQ(GetPhysicsScene()->GetMaterialCount(), 4) << "material 0, the two extras and the ice";
        ASSERT_NE(ice->GetKitMaterial(), nullptr);
        // Index and kit material are read from the component anew, as the re-created scene has new
        // kit materials and a pointer from before the reset would be stale.
        EXPECT_EQ(&GetPhysicsScene()->GetMaterialFromIndex(ice->GetMaterialIndex()), ice->GetKitMaterial());
        EXPECT_EQ(ice->GetKitMaterial()->GetDesc().dynamicFriction, 0.05f);
        EXPECT_EQ(ice->GetKitMaterial()->GetDesc().restitution, 0.25f);
        EXPECT_EQ(refused->GetMaterialIndex(), -1);
        EXPECT_EQ(GetPhysicsScene()->GetGravity(), manager->GetGravity());
        EXPECT_EQ(GetPhysicsSDK()->GetParameter(PhysicsKit::Parameter::ContinuousCollisionDetection), c.ccd)
            << c.version;
        EXPECT_EQ(GetPhysicsSDK()->GetParameter(PhysicsKit::Parameter::ContinuousCollisionEpsilon),
                  c.ccd != 0.0f ? 0.01f : 0.5f)
            << c.version;
    }

    // Something kept across the load keeps the world.
    PhysicsKit::Actor* kept = Box(Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 0);
    GetPhysicsScene()->SetGroupCollisionFlag(7, 8, false);
    manager->ResetWorldIfEmpty();
    EXPECT_FALSE(GetPhysicsScene()->GetGroupCollisionFlag(7, 8));
    // A single static shape is enough to count as something living in the scene.
    EXPECT_EQ(GetPhysicsScene()->GetStaticShapeCount(), 1);
    GetPhysicsScene()->ReleaseActor(*kept);
    // The world was kept this time, so no new scene clears the mark; it has to be undone by hand
    // for later tests.
    GetPhysicsScene()->SetGroupCollisionFlag(7, 8, true);
    Object::DeleteWithAllocator(settings);
}

// Uses no fixture, because the fixture's set-up demands a running kit and this test needs it
// stopped.
TEST(PhysicsKitStart, AFailedStartLeavesEverythingInert)
{
    ObjectTest::StartClassRegistry();
    PhysicsManager::CleanupClass();
    ASSERT_EQ(GetPhysicsSDK(), nullptr);
    {
        ScopedLogRecorder log;
        // The first flag makes the kit itself fail, the second only the cooking step. Both are
        // cleared right after the start so that the next one is not affected.
        PhysicsKit::SetStartFailureForTesting(true, false);
        PhysicsManager::StartKit();
        PhysicsKit::SetStartFailureForTesting(false, false);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Couldn't load physics");
        EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);
    }
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(GetParkedPhysicsScene(), nullptr);

    PhysicsManager* manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
    manager->SetSolverIterationCount(50);
    EXPECT_EQ(manager->GetSolverIterationCount(), 6) << "ignored without a kit";
    manager->SetSleepVelocity(3.0f);
    // Without a kit the setter has nowhere to store the value, and the getter answers 0. The
    // penetration getter answers 1 instead.
    EXPECT_EQ(manager->GetSleepVelocity(), 0.0f);
    EXPECT_EQ(manager->GetMinPenetrationForPenalty(), 1.0f);
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(1, 2));
    // These two calls have no result to check; they only have to get through without a kit or a
    // scene.
    manager->AfterLoad(AfterLoadMode::Default);
    manager->ResetWorldIfEmpty();
    Object::DeleteWithAllocator(manager);

    {
        ScopedLogRecorder log;
        PhysicsKit::SetStartFailureForTesting(false, true);
        PhysicsManager::StartKit();
        PhysicsKit::SetStartFailureForTesting(false, false);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Couldn't load physics ") << "the cooking step, with its blank";
    }
    // Failed cooking costs one error and nothing else: the kit and both scenes exist, and tests
    // that run after this one find a started kit.
    EXPECT_NE(GetPhysicsSDK(), nullptr) << "the kit runs without cooking";
    EXPECT_NE(GetPhysicsScene(), nullptr);
    EXPECT_NE(GetParkedPhysicsScene(), nullptr);
    EXPECT_EQ(GetPhysicsSDK()->GetParameter(PhysicsKit::Parameter::AdaptiveForce), 0.0f);
}
