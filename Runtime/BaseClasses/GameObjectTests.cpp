#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

using namespace ObjectTest;
using Fenra::Component;
using Fenra::GameObject;

namespace
{
    constexpr int32_t kTransform = 4;
    constexpr int32_t kMonoBehaviour = 114;
    constexpr int32_t kRigidbody = 54;
    constexpr int32_t kBoxCollider = 65;
    // Component classes of the table without code here: the registry gives them recording stand-ins.
    constexpr int32_t kTree = 193;
    constexpr int32_t kWindZone = 182; // a behaviour
    constexpr int32_t kTexture2D = 28;

    // Keeps instance IDs, not pointers, of what a test creates, so a test may destroy an object
    // itself and TearDown still has a valid key to look up.
    class GameObjectTest : public ::testing::Test
    {
    protected:
        // The call log outlives a single test, so it is emptied here. Tests that compare the log
        // straight after their first Add depend on that.
        void SetUp() override
        {
            StartClassRegistry();
            Calls().clear();
        }
        // Runs in creation order, so a game object usually goes before its components. An ID whose
        // object has already gone, as in the tag test, is simply looked up again, so both lookup
        // and destruction have to put up with that.
        void TearDown() override
        {
            for (int32_t instanceID : m_Created)
                DestroyObjectImmediate(InstanceIDToObject(instanceID));
        }

        // Reset comes before SetName, so the name given here is the one that stays. The object is
        // left inactive; tests that need it active call Activate themselves.
        GameObject* MakeGameObject(const char* name = "Thing")
        {
            GameObject* gameObject = Create<GameObject>(GameObject::kClassID);
            gameObject->Reset();
            gameObject->SetName(name);
            m_Created.push_back(gameObject->GetInstanceID());
            return gameObject;
        }
        RecordingComponent* Add(GameObject& gameObject, int32_t classID, uint32_t mask = 0)
        {
            RecordingComponent* component = AddComponent(gameObject, classID, mask);
            m_Created.push_back(component->GetInstanceID());
            return component;
        }
        /// A real transform, added under the component rules.
        Component* AddTransform(GameObject& gameObject)
        {
            // The leading :: picks the global function from GameObjectUtility.h, which applies the
            // component rules and makes a real transform. Add above uses the test helper that
            // takes a mask.
            Component* transform = ::AddComponent(gameObject, kTransform);
            m_Created.push_back(transform->GetInstanceID());
            return transform;
        }
        // Builds a log line in the recorder's format: instance ID 12 with "Deactivate0" gives
        // "12:Deactivate0". The ID tells two components of one class apart.
        static std::string Call(const Object* object, const std::string& call)
        {
            return std::to_string(object->GetInstanceID()) + ":" + call;
        }
        // Copies the list into a vector so that a test can ask for its size and index from the
        // end.
        static std::vector<GameObject*> Members(const GameObjectList& list)
        {
            std::vector<GameObject*> members;
            for (GameObject* gameObject : list)
                members.push_back(gameObject);
            return members;
        }

        std::vector<int32_t> m_Created;
    };

    // Compares addresses and never follows the pointer asked about, so a test may ask for a game
    // object that has just been deleted.
    bool Contains(const GameObjectList& list, const GameObject* gameObject)
    {
        for (GameObject* member : list)
        {
            if (member == gameObject)
                return true;
        }
        return false;
    }
} // namespace

TEST_F(GameObjectTest, NewGameObjectIsInactiveUntaggedAndEmpty)
{
    // Made without MakeGameObject, whose Reset and SetName would hide the state the constructor
    // leaves.
    GameObject* gameObject = Create<GameObject>(GameObject::kClassID);
    m_Created.push_back(gameObject->GetInstanceID());
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_EQ(gameObject->GetTag(), 0u);
    EXPECT_STREQ(gameObject->GetName(), "");
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
    EXPECT_EQ(gameObject->GetDynamicClassID(), 1);
    EXPECT_FALSE(gameObject->GetIsStatic());
}

TEST_F(GameObjectTest, SetLayerAcceptsOnlyZeroToThirtyOne)
{
    LogRecorder log;
    GameObject* gameObject = MakeGameObject();
    gameObject->SetLayer(31);
    EXPECT_EQ(gameObject->GetLayer(), 31u);
    // Layer 31 is the top bit: 1 shifted left by 31 is 0x80000000.
    EXPECT_EQ(gameObject->GetLayerMask(), 0x80000000u);
    // 32 is the first value out of range, and 0xFFFFFFFF is what -1 becomes as unsigned. Each must
    // log one error and leave layer 31 in place, hence the three entries below.
    for (uint32_t bad : {32u, 1000u, 0xFFFFFFFFu})
        gameObject->SetLayer(bad);
    EXPECT_EQ(gameObject->GetLayer(), 31u);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message,
              "A game object can only be in one layer. The layer needs to be in the range [0...31]");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/BaseClasses/GameObject");
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);
    EXPECT_EQ(log.Entries()[0].instanceID, gameObject->GetInstanceID());
}

TEST_F(GameObjectTest, FindComponentByClassIDTakesTheFirstDerivedEntry)
{
    GameObject* gameObject = MakeGameObject();
    Component* transform = AddTransform(*gameObject);
    // A behaviour class without code of its own (script components have theirs).
    RecordingComponent* behaviour = Add(*gameObject, kWindZone);
    // Class 8 is a base of the wind zone but not of the transform, so the search passes index 0
    // and stops at index 1.
    EXPECT_EQ(gameObject->FindComponentByClassID(8), behaviour);
    EXPECT_EQ(gameObject->FindComponentByClassID(2), transform) << "the first entry is a component too";
    EXPECT_EQ(gameObject->FindComponentByClassID(kRigidbody), nullptr);
    // An ID that no class has derives from nothing and must end as a plain miss.
    EXPECT_EQ(gameObject->FindComponentByClassID(-7), nullptr);
    EXPECT_EQ(gameObject->GetComponentIndex(behaviour), 1);
    EXPECT_EQ(gameObject->GetComponentIndex(nullptr), -1);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), kWindZone);
}

TEST_F(GameObjectTest, ActivationCallsEachComponentOnceInListOrder)
{
    GameObject* gameObject = MakeGameObject();
    RecordingComponent* first = Add(*gameObject, kWindZone);
    RecordingComponent* second = Add(*gameObject, kTree);
    Calls().clear();

    gameObject->Activate();
    EXPECT_TRUE(gameObject->IsActive());
    // A repeated call must add nothing to the log; the comparison below would otherwise see four
    // entries instead of two.
    gameObject->Activate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call(first, "AfterLoad8"), Call(second, "AfterLoad8")}));
    EXPECT_TRUE(first->IsActive());

    Calls().clear();
    gameObject->Deactivate(DeactivateMode::Normal);
    gameObject->Deactivate(DeactivateMode::Normal);
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call(first, "Deactivate0"), Call(second, "Deactivate0")}));
    EXPECT_FALSE(Contains(GetActiveUntaggedGameObjects(), gameObject));
}

TEST_F(GameObjectTest, DestructionDeactivatesThenTellsEveryComponent)
{
    GameObject* gameObject = MakeGameObject();
    // The masks 1 and 2 would join to 3. Any recalculation that really ran on the dying object
    // would store 3, so the last check can tell it from kAllMessages.
    RecordingComponent* first = Add(*gameObject, kWindZone, 1);
    RecordingComponent* second = Add(*gameObject, kTree, 2);
    gameObject->Activate();
    Calls().clear();
    // Goes through the list twice: every component is deactivated before the first one hears
    // OnBeforeDestroy. The deactivation carries mode 3, where the Normal mode of the test above
    // shows as 0.
    gameObject->PrepareForDestruction();
    EXPECT_TRUE(gameObject->IsDestroying());
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call(first, "Deactivate3"), Call(second, "Deactivate3"),
                                                 Call(first, "OnBeforeDestroy"), Call(second, "OnBeforeDestroy")}));
    gameObject->RecalculateSupportedMessages();
    gameObject->UpdateSupportedMessages();
    EXPECT_EQ(gameObject->GetSupportedMessages(), GameObject::kAllMessages) << "a dying object wants everything";
}

TEST_F(GameObjectTest, MaskIsAllOnesWhileInactiveAndComponentsHearOnlyOfChanges)
{
    GameObject* inactive = MakeGameObject();
    // The component supports only 0x4, yet the inactive object keeps the all-ones mask until
    // someone recalculates it explicitly.
    Add(*inactive, kWindZone, 0x4);
    EXPECT_EQ(inactive->GetSupportedMessages(), GameObject::kAllMessages);
    EXPECT_EQ(inactive->RecalculateSupportedMessages(), 0x4u);
    EXPECT_EQ(inactive->GetSupportedMessages(), 0x4u) << "recalculation stores the true mask whatever the state";

    GameObject* active = MakeGameObject();
    active->Activate();
    RecordingComponent* filter = Add(*active, kWindZone, 0x1);
    EXPECT_EQ(active->GetSupportedMessages(), 0x1u);
    Calls().clear();
    // 0x1 joined with 0x1 is still 0x1, so the component already there hears nothing and only the
    // new one's load call is logged.
    RecordingComponent* collider = Add(*active, kTree, 0x1);
    EXPECT_EQ(Calls(), std::vector<std::string>{Call(collider, "AfterLoad8")}) << "the mask did not change";
    Calls().clear();
    // 0x1 joined with 0x6 is 0x7, a change. Of the four calls logged, those at index 1 and 2 are
    // the notices to the two older components, in list order, carrying the new mask.
    Add(*active, kTree, 0x6);
    EXPECT_EQ(active->GetSupportedMessages(), 0x7u);
    ASSERT_EQ(Calls().size(), 4u);
    EXPECT_EQ(Calls()[1], Call(filter, "MaskChanged7"));
    EXPECT_EQ(Calls()[2], Call(collider, "MaskChanged7"));
}

TEST_F(GameObjectTest, AddedComponentIsLinkedAndGivenTheHideFlags)
{
    GameObject* gameObject = MakeGameObject();
    // Set before the component exists, to show that adding hands the current flags on. The second
    // SetHideFlags below covers components already in the list.
    gameObject->SetHideFlags(0x5);
    RecordingComponent* component = Add(*gameObject, kWindZone);
    EXPECT_EQ(component->GetGameObject(), gameObject);
    EXPECT_EQ(component->GetHideFlags(), 0x5u);
    EXPECT_EQ(Calls(), std::vector<std::string>{Call(component, "AfterLoad0")}) << "inactive: plain AfterLoad";

    gameObject->SetHideFlags(0x2);
    EXPECT_EQ(component->GetHideFlags(), 0x2u) << "hide flags reach every component";
    EXPECT_STREQ(component->GetName(), "Thing");
    // An attached component has no name of its own: reading and writing both go through to the
    // game object.
    component->SetName("Renamed");
    EXPECT_STREQ(gameObject->GetName(), "Renamed");

    // Takes the entry out and cuts the back link but does not destroy the component, which can
    // still be questioned below and is left to TearDown.
    gameObject->RemoveComponentAtIndex(0);
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
    EXPECT_EQ(component->GetGameObject(), nullptr);
    EXPECT_STREQ(component->GetName(), "WindZone") << "a detached component answers its class name";
    EXPECT_FALSE(component->IsActive());
}

TEST_F(GameObjectTest, TagChangesMoveActiveObjectsBetweenTheLists)
{
    GameObject* active = MakeGameObject();
    GameObject* other = MakeGameObject();
    active->Activate();
    other->Activate();
    // Tagged before active, so that the order in the tagged list is known when active joins it.
    other->SetTag(5);
    EXPECT_TRUE(Contains(GetActiveUntaggedGameObjects(), active));

    active->SetTag(5);
    EXPECT_FALSE(Contains(GetActiveUntaggedGameObjects(), active));
    const std::vector<GameObject*> tagged = Members(GetActiveTaggedGameObjects());
    // The lists are global and may hold objects from elsewhere, so only a lower bound and the last
    // two places are checked.
    ASSERT_GE(tagged.size(), 2u);
    EXPECT_EQ(tagged.back(), active) << "moved to the end of the tagged list";
    EXPECT_EQ(tagged[tagged.size() - 2], other);

    GameObject* inactive = MakeGameObject();
    // Being tagged is not enough: an inactive object stands in neither list.
    inactive->SetTag(5);
    EXPECT_FALSE(Contains(GetActiveTaggedGameObjects(), inactive));
    EXPECT_FALSE(Contains(GetActiveUntaggedGameObjects(), inactive));

    // The pointer is used below only as an address to look for. TearDown will meet this object's
    // ID once more.
    DestroyObjectImmediate(active);
    EXPECT_FALSE(Contains(GetActiveTaggedGameObjects(), active)) << "a deleted game object leaves its list";
}

TEST_F(GameObjectTest, ClearAfterCopyForgetsLinksAndFlags)
{
    GameObject* gameObject = MakeGameObject();
    RecordingComponent* component = Add(*gameObject, kWindZone);
    gameObject->SetHideFlags(0x3);
    // The component is cleared first, while the game object still lists it, to show that each side
    // forgets only its own link and flags.
    component->ClearAfterCopy();
    EXPECT_EQ(component->GetGameObject(), nullptr);
    EXPECT_EQ(component->GetHideFlags(), 0u);
    gameObject->ClearAfterCopy();
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
    EXPECT_EQ(gameObject->GetHideFlags(), 0u);
}

// [SECTION] Consistency after loading

namespace
{
    /// A game object as read from a file: entries hold instance IDs with the class IDs the file gave them.
    void AddReadEntry(GameObject& gameObject, int32_t storedClassID, int32_t componentInstanceID)
    {
        // Writes the pair straight into the container, past everything AddComponentInternal does.
        // The component gets no back link from this, so tests that want a proper owner call
        // SetGameObjectInternal themselves.
        GameObject::ComponentPair entry;
        entry.first = storedClassID;
        entry.second.SetInstanceID(componentInstanceID);
        gameObject.GetComponentContainerInternal().push_back(entry);
    }
} // namespace

TEST_F(GameObjectTest, ConsistencyDropsMissingComponentsAndAddsATransform)
{
    LogRecorder log;
    GameObject* gameObject = MakeGameObject();
    Component* collider = Create<Component>(kBoxCollider);
    m_Created.push_back(collider->GetInstanceID());
    // Without the back link the repair would take the collider for a component of some other
    // object and remove it.
    collider->SetGameObjectInternal(gameObject);
    AddReadEntry(*gameObject, kBoxCollider, collider->GetInstanceID());
    // An instance ID that no object has. The entry's class ID is then all that is left to name the
    // component in the message, hence "Rigidbody".
    AddReadEntry(*gameObject, kRigidbody, 123456);

    gameObject->CheckConsistency();
    // Two entries again, but not the same two: the collider stays at index 0, the rigidbody entry
    // is dropped and the new transform is appended.
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), collider);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), kTransform);
    // The repair created this transform, so the test has to register it for TearDown itself.
    m_Created.push_back(gameObject->GetComponentAtIndex(1)->GetInstanceID());
    EXPECT_EQ(gameObject->GetComponentAtIndex(1)->GetGameObject(), gameObject);

    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message,
              "Component Rigidbody could not be loaded when loading game object. Cleaning up!");
    EXPECT_EQ(log.Entries()[0].instanceID, gameObject->GetInstanceID());
    EXPECT_EQ(log.Entries()[1].message, "Transform component could not be found on game object. Adding one!");
}

TEST_F(GameObjectTest, ConsistencyRemovesComponentsOfOtherGameObjects)
{
    LogRecorder log;
    GameObject* gameObject = MakeGameObject();
    GameObject* owner = MakeGameObject("Owner");
    Component* transform = AddTransform(*gameObject);
    Component* foreign = Create<Component>(kBoxCollider);
    m_Created.push_back(foreign->GetInstanceID());
    // Gives the collider its back link to the owner. The entry added to the other object below
    // then contradicts that link, which is what the repair must notice.
    owner->AddComponentInternal(foreign);
    AddReadEntry(*gameObject, kBoxCollider, foreign->GetInstanceID());
    log.Clear();

    gameObject->CheckConsistency();
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), transform);
    // Losing the entry does not destroy the component; it lives on with its hide flags changed.
    EXPECT_EQ(foreign->GetHideFlags(), 13u);
    EXPECT_EQ(log.Count("Failed to load component (BoxCollider)! Removing it!"), 1);
    // The list already has a transform, so no second message about adding one may appear.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(GameObjectTest, ConsistencyReplacesFileClassIDsByTheComponentsOwn)
{
    GameObject* gameObject = MakeGameObject();
    Component* transform = AddTransform(*gameObject);
    Component* collider = Create<Component>(kBoxCollider);
    m_Created.push_back(collider->GetInstanceID());
    collider->SetGameObjectInternal(gameObject);
    // A damaged file claims the collider is a MonoBehaviour, and that the transform's class is out of any table.
    gameObject->GetComponentContainerInternal()[0].first = 100000;
    // The stored class is a behaviour while the object is a box collider, so searches before and
    // after the repair must give different answers.
    AddReadEntry(*gameObject, kMonoBehaviour, collider->GetInstanceID());

    // Index 0 carries 100000 and is passed over, so the second entry answers for class 2. After
    // the repair index 0 is a transform again and becomes the first match, as the last check
    // shows.
    EXPECT_EQ(gameObject->FindComponentByClassID(2), collider) << "the out-of-range class ID derives from nothing";
    gameObject->CheckConsistency();
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(0), kTransform);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), kBoxCollider);
    EXPECT_EQ(gameObject->FindComponentByClassID(8), nullptr) << "no behaviour after all";
    EXPECT_EQ(gameObject->FindComponentByClassID(56), collider);
    EXPECT_EQ(gameObject->FindComponentByClassID(2), transform);
}

TEST_F(GameObjectTest, ConsistencyDropsEntriesThatAreNoComponents)
{
    LogRecorder log;
    GameObject* gameObject = MakeGameObject();
    AddTransform(*gameObject);
    // A live object that can be looked up but is no component, so an entry may not be trusted just
    // because its ID leads somewhere.
    Object* texture = Create(kTexture2D);
    m_Created.push_back(texture->GetInstanceID());
    AddReadEntry(*gameObject, kBoxCollider, texture->GetInstanceID());
    log.Clear();

    gameObject->CheckConsistency();
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(log.Count("Failed to load component (BoxCollider)! Removing it!"), 1);
}

// [SECTION] Field descriptions

TEST_F(GameObjectTest, FieldDescriptionsNameTheSerializedFields)
{
    GameObject* gameObject = MakeGameObject();
    RecordingComponent* component = Add(*gameObject, kWindZone);

    const RecordingTransfer gameObjectFields = DescribeFields(*gameObject);
    EXPECT_EQ(gameObjectFields.version, 3);
    // Vector equality checks the order of the fields as well as names and flags, so moving a field
    // in the transfer code fails here.
    EXPECT_EQ(gameObjectFields.fields,
              (std::vector<FieldRecord>{
                  {"m_Component", 0x10061}, {"m_Layer", 0}, {"m_Name", 0}, {"m_Tag", 0}, {"m_IsActive", 0x101}}));
    // The cast has the component described as a plain Component, so only the base class's field is
    // expected.
    EXPECT_EQ(DescribeFields(static_cast<Component&>(*component)).fields,
              (std::vector<FieldRecord>{{"m_GameObject", 0x10061}}));

    NamedObject* asset = Create<NamedObject>(kTexture2D);
    m_Created.push_back(asset->GetInstanceID());
    EXPECT_EQ(DescribeFields(*asset).fields, (std::vector<FieldRecord>{{"m_Name", 1}}));
}

TEST_F(GameObjectTest, AStoredClassIDTheComponentDoesNotHaveFindsNothing)
{
    // As a damaged file can leave it before the consistency pass: the entry says Transform, the object is not one.
    GameObject* gameObject = MakeGameObject();
    // Created apart from the game object and linked by hand, because adding it normally would
    // store its true class ID.
    RecordingComponent* filter = CreateRecordingStandIn(kWindZone);
    m_Created.push_back(filter->GetInstanceID());
    filter->SetGameObjectInternal(gameObject);
    AddReadEntry(*gameObject, kTransform, filter->GetInstanceID());
    // The entry alone would match. The search must also look at the object's own class, since a
    // caller would otherwise cast a wind zone to a transform.
    EXPECT_EQ(gameObject->FindComponentByClassID(kTransform), nullptr);
    EXPECT_EQ(gameObject->GetComponent<Transform>(), nullptr);
    EXPECT_EQ(gameObject->FindComponentByClassID(Component::kClassID), filter) << "a component all the same";
}
