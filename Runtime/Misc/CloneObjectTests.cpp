#include "Runtime/Misc/CloneObject.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/TempBlockList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace ObjectTest;
using Fenra::Component;
using Fenra::GameObject;

namespace
{
    // Stands for an asset in these tests: neither cast accepts it, so cloning takes the branch
    // that copies a single object.
    constexpr int32_t kMaterial = 21;
    // A component class of the table without code of its own and without required components; the tests give it
    // reference fields.
    constexpr int32_t kReferencingClassID = 17;

    /// A component with one reference field of each remap kind and a plain value.
    class ReferencingComponent : public StandIn<kReferencingClassID, RecordingComponent>
    {
    public:
        ReferencingComponent(BaseAllocator* allocator, ObjectCreationMode mode) : StandIn(allocator, mode) {}

        // One field list serves writing, reading and remapping. The read consumes the bytes in the
        // order the write produced them, so a field added here stays in step in all three passes.
        template <class TransferFunction> void TransferFields(TransferFunction& transfer)
        {
            // The base fields go first in every pass, which keeps them ahead of this class's own
            // bytes in both directions.
            Component::Transfer(transfer);
            transfer.Transfer(target, "m_Target", 0);
            // Cleared even when the target was copied, because the remap functor tests this flag
            // before it looks in the table.
            transfer.Transfer(clearable, "m_Clearable", TransferMetaFlag::ClearableReference);
            transfer.Transfer(kept, "m_Kept", TransferMetaFlag::KeepReference);
            // The flag matters only after the table lookup fails: a copied target is still
            // replaced by its copy, anything else becomes 0.
            transfer.Transfer(clearedOutside, "m_ClearedOutside", TransferMetaFlag::ClearMissingReference);
            transfer.Transfer(number, "m_Number", 0);
        }
        void TransferWrite(BinaryWriteTransfer& transfer) override { TransferFields(transfer); }
        void TransferRead(BinaryReadTransfer& transfer) override { TransferFields(transfer); }
        void TransferRemap(ReferenceRemapTransfer& transfer) override { TransferFields(transfer); }

        PPtr<Object> target;
        PPtr<Object> clearable;
        PPtr<Object> kept;
        PPtr<Object> clearedOutside;
        int32_t number = 0;
    };

    // Has the signature of the class record's factory. The mode must be passed on unchanged,
    // because cloning creates its copies while the instance ID lock is already held and says so
    // through this argument.
    Object* ProduceReferencing(BaseAllocator* allocator, ObjectCreationMode mode)
    {
        return new (allocator->Allocate(sizeof(ReferencingComponent))) ReferencingComponent(allocator, mode);
    }

    // Shared state for every test: the patched class record, the factory to put back and the IDs
    // that were alive at the start.
    class CloneObjectTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The class records have to exist before one can be looked up on the lines below.
            StartClassRegistry();
            // Drops calls recorded by earlier tests, so a count of entries covers the current test
            // only.
            Calls().clear();
            m_Record = Object::ClassIDToRTTI(kReferencingClassID);
            ASSERT_NE(m_Record, nullptr);
            m_SavedFactory = m_Record->factory;
            // From here on, any object created with this class ID is a ReferencingComponent,
            // whether made by AddComponent or by cloning.
            m_Record->factory = &ProduceReferencing;
            // Whatever is alive now is left alone by TearDown; everything created later is swept.
            Object::FindAllDerivedObjects(Object::kClassID, &m_Existing);
        }

        // Sweeps in two steps: new game objects first, which take their components with them, then
        // whatever else is left, such as assets and managers.
        void TearDown() override
        {
            std::vector<int32_t> now;
            Object::FindAllDerivedObjects(GameObject::kClassID, &now);
            for (int32_t instanceID : now)
            {
                // The list holds IDs, not pointers, because destroying one entry can take later
                // ones with it. Each ID is looked up again before use.
                if (!Existed(instanceID) && InstanceIDToObject(instanceID) != nullptr)
                    DestroyObjectOrComponent(InstanceIDToObject(instanceID));
            }
            now.clear();
            // Listed afresh after the game objects are gone, so components destroyed with them are
            // not visited again.
            Object::FindAllDerivedObjects(Object::kClassID, &now);
            for (int32_t instanceID : now)
            {
                if (!Existed(instanceID))
                    DestroyObjectImmediate(InstanceIDToObject(instanceID));
            }
            m_Record->factory = m_SavedFactory;
            // Remap tables live in this scratch memory. Those of a test are locals of its body,
            // which has ended by the time TearDown runs.
            gFrameScratch.ReleaseBlocks(false);
        }

        bool Existed(int32_t instanceID) const
        {
            return std::find(m_Existing.begin(), m_Existing.end(), instanceID) != m_Existing.end();
        }

        /// An active game object with a transform, under the parent when there is one.
        GameObject& MakeNode(const char* name, GameObject* parent = nullptr)
        {
            GameObject& gameObject = CreateGameObject(name, {"Transform"});
            if (parent != nullptr)
                TransformOf(gameObject).SetParent(&TransformOf(*parent), false);
            return gameObject;
        }

        // Dereferences without a check, so it may only be given a game object that has a
        // transform.
        static Transform& TransformOf(GameObject& gameObject) { return *gameObject.GetComponent<Transform>(); }

        // The static cast holds only because SetUp replaced the factory for this class ID.
        static ReferencingComponent& AddReferencing(GameObject& gameObject)
        {
            Component* component = ::AddComponent(gameObject, kReferencingClassID);
            return *static_cast<ReferencingComponent*>(component);
        }

        // Passes no list, since only the returned number is wanted.
        static int Count(int32_t classID) { return Object::FindAllDerivedObjects(classID, nullptr); }

        static std::vector<std::string> ChildNames(Transform& transform)
        {
            std::vector<std::string> names;
            for (int i = 0; i < transform.GetChildrenCount(); ++i)
                names.push_back(transform.GetChild(i)->GetGameObject()->GetName());
            return names;
        }

        RTTI* m_Record = nullptr;
        RTTI::FactoryFunction m_SavedFactory = nullptr;
        std::vector<int32_t> m_Existing;
    };

    // Compares axis by axis with a tolerance of 1e-5, because positions pass through
    // floating-point transform math.
    void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " axis " << i;
    }
} // namespace

TEST_F(CloneObjectTest, HierarchyOfThreeCopiesToThreeGameObjectsAndThreeTransformsLinkedToEachOther)
{
    GameObject& parent = MakeNode("Parent");
    GameObject& first = MakeNode("First", &parent);
    GameObject& second = MakeNode("Second", &parent);
    // Taken after the three sources are made, so the expected growth of 3 and 3 comes from the
    // clone alone.
    const int gameObjectsBefore = Count(GameObject::kClassID);
    const int transformsBefore = Count(Transform::kClassID);

    Object* copy = CloneObject(parent);

    EXPECT_EQ(Count(GameObject::kClassID), gameObjectsBefore + 3);
    EXPECT_EQ(Count(Transform::kClassID), transformsBefore + 3);
    GameObject* copiedParent = DynamicCastToGameObject(copy);
    ASSERT_NE(copiedParent, nullptr) << "cloning a game object answers its copy";
    ASSERT_NE(copiedParent, &parent);
    EXPECT_STREQ(copiedParent->GetName(), "Parent(Clone)");

    Transform& copiedRoot = TransformOf(*copiedParent);
    EXPECT_EQ(copiedRoot.GetGameObject(), copiedParent) << "the copied transform belongs to the copied game object";
    EXPECT_EQ(copiedRoot.GetParent(), nullptr);
    ASSERT_EQ(ChildNames(copiedRoot), (std::vector<std::string>{"First", "Second"})) << "children keep their order";
    for (int i = 0; i < 2; ++i)
    {
        Transform* child = copiedRoot.GetChild(i);
        EXPECT_NE(child, &TransformOf(i == 0 ? first : second)) << "child " << i << " is a copy, not the source";
        // The child's parent link named the source parent, which is in the remap table, so it was
        // redirected. The root's own parent link has no such entry and ends up null.
        EXPECT_EQ(child->GetParent(), &copiedRoot) << "child " << i << " names the copied parent";
        // Checks the link in the other direction: the game object's component list must have been
        // remapped as well as the transform's reference to its owner.
        EXPECT_EQ(child->GetGameObject()->GetComponent<Transform>(), child)
            << "child " << i << "'s game object lists the copied transform";
    }
    EXPECT_EQ(ChildNames(TransformOf(parent)), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(TransformOf(parent).GetChild(0), &TransformOf(first)) << "the source keeps its own children";
    EXPECT_EQ(FindRootTransformByPath("Parent(Clone)/Second"), copiedRoot.GetChild(1))
        << "the awakened copies are active and found by path";
}

TEST_F(CloneObjectTest, ReferencesIntoTheHierarchyNameTheCopiesAndOthersFollowTheirFieldFlags)
{
    GameObject& parent = MakeNode("Parent");
    GameObject& child = MakeNode("Child", &parent);
    GameObject& elsewhere = MakeNode("Elsewhere");
    Object* asset = Create(kMaterial);
    ReferencingComponent& source = AddReferencing(parent);
    // Three fields name the same copied child, so any difference in their results comes from the
    // field flags alone.
    source.target = &child;
    source.clearable = &child;
    source.kept = &child;
    // This object lies outside the cloned hierarchy, so it has no pair in the table and the
    // field's flag decides.
    source.clearedOutside = &elsewhere;
    source.number = 42;
    ReferencingComponent& toOutside = AddReferencing(child);
    toOutside.target = asset;
    // The same flag as above, but aimed at an object that is copied: the lookup succeeds first, so
    // the flag has no effect.
    toOutside.clearedOutside = &parent;

    GameObject* copy = DynamicCastToGameObject(CloneObject(parent));
    ASSERT_NE(copy, nullptr);
    auto* copied = static_cast<ReferencingComponent*>(copy->FindComponentByClassID(kReferencingClassID));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, &source);
    GameObject* copiedChild = TransformOf(*copy).GetChild(0)->GetGameObject();
    auto* copiedInChild = static_cast<ReferencingComponent*>(copiedChild->FindComponentByClassID(kReferencingClassID));
    ASSERT_NE(copiedInChild, nullptr);

    EXPECT_EQ(copied->GetGameObject(), copy);
    EXPECT_EQ(copied->number, 42) << "plain values are copied";
    EXPECT_EQ(copied->target.GetInstanceID(), copiedChild->GetInstanceID()) << "a reference into the copied set";
    EXPECT_EQ(copied->clearable.GetInstanceID(), 0) << "a clearable reference is cleared";
    EXPECT_EQ(copied->kept.GetInstanceID(), child.GetInstanceID()) << "a kept reference still names the source";
    EXPECT_EQ(copied->clearedOutside.GetInstanceID(), 0) << "a reference outside the set whose field asks to clear";
    EXPECT_EQ(copiedInChild->target.GetInstanceID(), asset->GetInstanceID()) << "a reference to an asset stays";
    EXPECT_EQ(copiedInChild->clearedOutside.GetInstanceID(), copy->GetInstanceID())
        << "a field that clears outside references still follows references inside the set";
    EXPECT_EQ(source.target.GetInstanceID(), child.GetInstanceID()) << "the source is untouched";
}

TEST_F(CloneObjectTest, ClonedChildBecomesARootWithItsLocalPoseAsWorldPose)
{
    GameObject& parent = MakeNode("Parent");
    GameObject& child = MakeNode("Child", &parent);
    // With the parent moved to x = 10, the child's local x = 1 lies at world x = 11. The copy has
    // no parent, so the unchanged local value 1 becomes its world x.
    TransformOf(parent).SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    TransformOf(child).SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const int gameObjectsBefore = Count(GameObject::kClassID);

    GameObject* copy = DynamicCastToGameObject(CloneObject(child));

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Count(GameObject::kClassID), gameObjectsBefore + 1) << "only the child's own hierarchy is copied";
    Transform& copied = TransformOf(*copy);
    EXPECT_EQ(copied.GetParent(), nullptr) << "the parent was not copied, so the copy's parent link is cleared";
    EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 1) << "the source parent did not gain the copy";
    ExpectNear(copied.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f), "world position");
    EXPECT_EQ(TransformOf(child).GetParent(), &TransformOf(parent));
}

// The pose is applied between copying and waking. The parent's offset of 10 must not show up in
// the result, since the copy is a root.
TEST_F(CloneObjectTest, InstantiateAtPoseSetsWorldPositionAndRotation)
{
    GameObject& parent = MakeNode("Parent");
    GameObject& child = MakeNode("Child", &parent);
    TransformOf(parent).SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.5f);

    GameObject* copy = DynamicCastToGameObject(InstantiateObject(child, Vector3f(5.0f, 6.0f, 7.0f), rotation));

    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Child(Clone)");
    ExpectNear(TransformOf(*copy).GetPosition(), Vector3f(5.0f, 6.0f, 7.0f), "world position");
    const Quaternionf copiedRotation = TransformOf(*copy).GetRotation();
    // A quaternion and its negation describe the same rotation, so a dot product of 1 or -1 is a
    // match.
    EXPECT_NEAR(std::abs(Dot(copiedRotation, rotation)), 1.0f, 1e-5f) << "world rotation";
    EXPECT_TRUE(copy->IsActive());
}

TEST_F(CloneObjectTest, CopiesStayDormantUntilAwakened)
{
    GameObject& source = MakeNode("Dormant");
    AddReferencing(source);
    CloneRemapTable remap = MakeCloneRemapTable();

    GameObject* copy =
        DynamicCastToGameObject(CloneObjectAtPose(source, Vector3f(1.0f, 0.0f, 0.0f), Quaternionf::identity, remap));

    ASSERT_NE(copy, nullptr);
    // The three are the game object, its transform and the referencing component.
    ASSERT_EQ(remap.size(), 3u) << "one pair per copied object";
    EXPECT_TRUE(std::is_sorted(remap.begin(), remap.end())) << "the table is sorted by source instance ID";
    Component* component = copy->FindComponentByClassID(kReferencingClassID);
    // The entry starts with the copy's own instance ID, so calls recorded for the source component
    // are not counted.
    const std::string awake = std::to_string(component->GetInstanceID()) + ":AfterLoad4";
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), awake), 0) << "no AfterLoad before waking";
    EXPECT_EQ(FindRootTransformByPath("Dormant(Clone)"), nullptr) << "not in the active lists before waking";

    // Needs the same table that the clone filled, as its pairs are the only list of which copies
    // to wake.
    AwakeClonedObjects(remap);

    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), awake), 1) << "woken once, as a copy";
    EXPECT_EQ(FindRootTransformByPath("Dormant(Clone)"), &TransformOf(*copy));
}

// The copied bytes carry the source's inactive flag. The clone sets the flag to true after reading
// them, and waking then brings the copy up as active.
TEST_F(CloneObjectTest, InactiveSourceGivesAnActiveCopy)
{
    GameObject& source = MakeNode("Sleeper");
    source.Deactivate(DeactivateMode::Normal);

    GameObject* copy = DynamicCastToGameObject(CloneObject(source));

    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_FALSE(source.IsActive()) << "the source stays as it was";
}

TEST_F(CloneObjectTest, CloneOfACloneCarriesTheSuffixTwice)
{
    GameObject& source = MakeNode("Cube");

    Object* first = CloneObject(source);
    ASSERT_NE(first, nullptr);
    // The suffix is appended to whatever name the source has at that moment, here "Cube(Clone)",
    // with no check for an existing one.
    Object* second = CloneObject(*first);

    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Cube(Clone)(Clone)");
    EXPECT_STREQ(source.GetName(), "Cube");
}

// The clone climbs from the component to its game object, copies downward from there, then looks
// up the component's own ID in the table to choose what to return.
TEST_F(CloneObjectTest, CloningAComponentAnswersItsCopyAndRenamesTheCopiedGameObject)
{
    GameObject& parent = MakeNode("Parent");
    GameObject& child = MakeNode("Child", &parent);
    ReferencingComponent& component = AddReferencing(child);
    const int gameObjectsBefore = Count(GameObject::kClassID);

    Object* copy = CloneObject(component);

    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &component);
    EXPECT_EQ(copy->GetDynamicClassID(), kReferencingClassID);
    GameObject* copiedGameObject = static_cast<Component*>(copy)->GetGameObject();
    ASSERT_NE(copiedGameObject, nullptr);
    EXPECT_NE(copiedGameObject, &child);
    EXPECT_STREQ(copiedGameObject->GetName(), "Child(Clone)");
    // Growth of 1 also shows that the parent was not copied: collection starts at the child's
    // transform and never goes up.
    EXPECT_EQ(Count(GameObject::kClassID), gameObjectsBefore + 1) << "the component's own game object is copied";
}

TEST_F(CloneObjectTest, CloningAnAssetCopiesItAlone)
{
    Object* material = Create(kMaterial);
    material->SetName("Shiny");
    const int objectsBefore = Count(Object::kClassID);

    Object* copy = CloneObject(*material);

    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, material);
    EXPECT_EQ(copy->GetDynamicClassID(), kMaterial);
    EXPECT_STREQ(copy->GetName(), "Shiny(Clone)");
    // Exactly one new object: with no game object to start from, the source is the whole set.
    EXPECT_EQ(Count(Object::kClassID), objectsBefore + 1);
}

// Without a transform there is no hierarchy to walk, so the clone takes the game object and its
// component list directly: two objects here.
TEST_F(CloneObjectTest, GameObjectWithoutTransformCopiesItselfAndItsComponents)
{
    GameObject& bare = CreateGameObject("Bare", {});
    ReferencingComponent& component = AddReferencing(bare);
    // Points back at its own game object, to show that references are remapped on this path too.
    component.target = &bare;
    const int objectsBefore = Count(Object::kClassID);

    GameObject* copy = DynamicCastToGameObject(CloneObject(bare));

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Count(Object::kClassID), objectsBefore + 2);
    ASSERT_EQ(copy->GetComponentCount(), 1);
    auto* copied = static_cast<ReferencingComponent*>(copy->GetComponentAtIndex(0));
    EXPECT_NE(copied, &component);
    EXPECT_EQ(copied->target.GetInstanceID(), copy->GetInstanceID());
}

TEST_F(CloneObjectTest, DynamicCastsAnswerOnlyTheirOwnKind)
{
    GameObject& gameObject = MakeNode("Node");
    Component* transform = gameObject.GetComponent<Transform>();
    Object* material = Create(kMaterial);

    EXPECT_EQ(DynamicCastToGameObject(&gameObject), &gameObject);
    EXPECT_EQ(DynamicCastToGameObject(transform), nullptr);
    EXPECT_EQ(DynamicCastToGameObject(nullptr), nullptr);
    EXPECT_EQ(DynamicCastToComponent(transform), transform);
    EXPECT_EQ(DynamicCastToComponent(&gameObject), nullptr);
    EXPECT_EQ(DynamicCastToComponent(material), nullptr);
    EXPECT_EQ(DynamicCastToComponent(nullptr), nullptr);
}

TEST_F(CloneObjectTest, DelayedDestructionWaitsForTheNextFixedStepOrFramePass)
{
    auto* time = Create<TimeManager>(TimeManager::kClassID);
    // Both managers are in their slots before anything is scheduled or updated.
    SetGameManager(ManagerSlot::kTimeManager, time);
    auto* calls = Create<DelayedCallManager>(DelayedCallManager::kClassID);
    SetGameManager(ManagerSlot::kDelayedCallManager, calls);
    GameObject& doomed = MakeNode("Doomed");
    // The IDs are saved now because the reference dangles once the object is destroyed; looking up
    // an ID stays valid and gives null.
    const int32_t doomedID = doomed.GetInstanceID();
    const int32_t transformID = doomed.GetComponent<Transform>()->GetInstanceID();

    // A delay of 0 does not destroy on the spot. The call waits for a fixed-step or frame pass,
    // which is why the object survives the end-of-frame update.
    DestroyObjectDelayed(&doomed, 0.0f);
    DestroyObjectDelayed(nullptr, 0.0f);
    calls->Update(DelayedCallMode::kEndOfFrame);
    EXPECT_NE(InstanceIDToObject(doomedID), nullptr) << "the end-of-frame pass is not one of the call's passes";
    calls->Update(DelayedCallMode::kFrame);

    EXPECT_EQ(InstanceIDToObject(doomedID), nullptr) << "destroyed in the frame pass";
    EXPECT_EQ(InstanceIDToObject(transformID), nullptr) << "with its components";
    EXPECT_EQ(calls->GetCallCount(), 0u) << "the call for the null object is dropped too";
    // Empties the slots before TearDown destroys both managers, so neither slot is left pointing
    // at a dead object.
    SetGameManager(ManagerSlot::kDelayedCallManager, nullptr);
    SetGameManager(ManagerSlot::kTimeManager, nullptr);
}
