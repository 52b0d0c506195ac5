/*
 * Checks how messages get their IDs, how handlers registered per class end up in the tables, and
 * which components a send then reaches. A test registers its handlers, calls BuildTables and then
 * sends, in that order. The handlers append what they receive to s_Deliveries, and the test
 * compares that list with the calls it expects. The fixture resets this shared state before a test
 * and destroys the recorded objects after it.
 */
#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace ObjectTest;
using Fenra::Component;
using Fenra::GameObject;

namespace
{
    constexpr int32_t kColliderID = 56;
    constexpr int32_t kBoxColliderID = 65;
    constexpr int32_t kSphereColliderID = 135;
    constexpr int32_t kRigidbodyID = 54;
    // Script components have a class of their own; another behaviour class stands in for them here.
    constexpr int32_t kScriptedBehaviourID = 182;
    constexpr int32_t kTreeID = 193;

    // One handler call. The defaulted equality compares all five fields, so comparing two lists
    // checks handler, receiver, message and value together.
    struct Delivery
    {
        std::string handler;
        int32_t receiver;
        int32_t messageID;
        int32_t type;
        intptr_t data;
        bool operator==(const Delivery&) const = default;
    };
    std::vector<Delivery> s_Deliveries;

    // Each N makes a separate function with its own name in the record, so a test can tell which
    // registration was used: Handler<2> records "native2".
    template <int N> void Handler(Component* receiver, int32_t messageID, MessageData& data)
    {
        s_Deliveries.push_back(
            {"native" + std::to_string(N), receiver->GetInstanceID(), messageID, data.type, data.data});
    }
    void ScriptHandler(Component* receiver, int32_t messageID, MessageData& data)
    {
        s_Deliveries.push_back({"script", receiver->GetInstanceID(), messageID, data.type, data.data});
    }
    bool s_ScriptHasMethod = false;
    // Answers yes only while the flag is set and the data is empty (type 0, value 0). A true
    // result from WillHandleMessage therefore also shows that the query was made without a
    // payload.
    bool ScriptWillHandle(Component*, int32_t, MessageData& data)
    {
        return s_ScriptHasMethod && data.type == 0 && data.data == 0;
    }

    // Adds a rigid body to the receiver's game object while it handles the message.
    void AddingHandler(Component* receiver, int32_t messageID, MessageData& data)
    {
        Handler<1>(receiver, messageID, data);
        // The call above has already added its record, so the size is 1 on the first delivery;
        // later deliveries find a larger size and add no further body.
        if (s_Deliveries.size() == 1)
            receiver->GetGameObject()->AddComponentInternal(Create<Component>(kRigidbodyID));
    }

    class MessageTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            StartClassRegistry();
            s_Deliveries.clear();
            s_ScriptHasMethod = false;
        }
        void TearDown() override
        {
            // Objects are looked up by ID instead of through stored pointers, since an object may
            // have gone before its turn.
            for (int32_t instanceID : m_Created)
                DestroyObjectImmediate(InstanceIDToObject(instanceID));
        }
        GameObject* MakeGameObject()
        {
            GameObject* gameObject = Create<GameObject>(GameObject::kClassID);
            gameObject->Reset();
            gameObject->Activate();
            m_Created.push_back(gameObject->GetInstanceID());
            return gameObject;
        }
        /// A component of the class, linked without the component rules (a recording stand-in where the class
        /// has no code).
        Component* Add(GameObject& gameObject, int32_t classID)
        {
            Component* component = Create<Component>(classID);
            m_Created.push_back(component->GetInstanceID());
            gameObject.AddComponentInternal(component);
            return component;
        }

        std::vector<int32_t> m_Created;
    };
} // namespace

// IDs follow the message strings, not the constants' names: "OnLayersChanged" gets 21 and
// "OnLevelWasLoaded" 22 because 'a' sorts before 'e'. A new or renamed message shifts the IDs that
// sort after it, and this table with them.
TEST_F(MessageTest, BuiltInMessagesAreNumberedByName)
{
    const std::pair<const MessageIdentifier*, int32_t> cases[] = {
        {&kForceRecreateCollider, 0},
        {&kApplicationFocus, 1},
        {&kApplicationPause, 2},
        {&kApplicationQuit, 3},
        {&kBecameInvisible, 4},
        {&kBecameVisible, 5},
        {&kOnCollisionEnter, 6},
        {&kOnCollisionExit, 7},
        {&kOnCollisionStay, 8},
        {&kConnectedToServer, 9},
        {&kControllerColliderHit, 10},
        {&kDidAddComponent, 11},
        {&kDidModifyMesh, 12},
        {&kDidModifyBounds, 13},
        {&kDidDelete, 14},
        {&kDidModifyValidity, 15},
        {&kDisconnectedFromMasterServer, 16},
        {&kDisconnectedFromServer, 17},
        {&kFailedToConnect, 18},
        {&kFailedToConnectToMasterServer, 19},
        {&kOnJointBreak, 20},
        {&kLayersChanged, 21},
        {&kLevelWasLoaded, 22},
        {&kMasterServerEvent, 23},
        {&kOnParticleCollision, 24},
        {&kPlayerConnected, 25},
        {&kPlayerDisconnected, 26},
        {&kPostRender, 27},
        {&kPreCull, 28},
        {&kPreRender, 29},
        {&kServerInitialized, 30},
        {&kTerrainChanged, 31},
        {&kTransformChanged, 32},
        {&kOnTriggerEnter, 33},
        {&kOnTriggerExit, 34},
        {&kOnTriggerStay, 35},
        {&kOnWillRenderObject, 36},
        {&kSetLightmapIndex, 37},
        {&kShiftLightmapIndex, 38},
        {&kDestroyedComponentNotification, -1},
    };
    for (const auto& [identifier, id] : cases)
        EXPECT_EQ(identifier->messageID, id) << identifier->name;

    const MessageHandler& handler = GetMessageHandler();
    // IDs 0 to 38 make 39 messages. The notification message is left out of this numbering, so
    // looking up its name gives -1.
    EXPECT_EQ(handler.GetMessageCount(), 39);
    EXPECT_EQ(handler.MessageNameToID("OnLevelWasLoaded"), 22);
    EXPECT_EQ(handler.MessageNameToID("OnDestroyedComponent"), -1);
    EXPECT_EQ(handler.GetMessage(30).scriptParameterName, "NetworkPlayer");
    // 5 is kSendToScripts (1) plus kDontSendToDisabled (4).
    EXPECT_EQ(handler.GetMessage(36).options, 5u);
    EXPECT_EQ(MessageIdentifier::GetIdentifierList().size(), 40u);
    EXPECT_EQ(GetSortedMessageIdentifiers(true).size(), 1u) << "only OnDestroyedComponent is a notification";
}

TEST_F(MessageTest, ConflictingDefinitionsAreReportedAndTheFirstIsKept)
{
    LogRecorder log;
    {
        // These locals join the global list behind the built-in identifier of the same name, which
        // therefore counts as the first definition. The inner scope ends their lifetime before the
        // list is counted again.
        MessageIdentifier otherType("OnLayersChanged", MessageData::kInt);
        MessageIdentifier otherOptions("OnLayersChanged", 0, MessageIdentifier::kSendToScripts);
        const SortedMessageIdentifiers sorted = GetSortedMessageIdentifiers(false);
        EXPECT_EQ(sorted.at("OnLayersChanged").parameterType, 0);
        // The list now has 42 entries; without the notification and the two duplicates of one
        // name, 39 remain.
        EXPECT_EQ(sorted.size(), 39u);
    }
    EXPECT_EQ(log.Count("There are conflicting definitions of the message: OnLayersChanged. The parameter of one "
                        "message has to be the same across all definitions of that message."),
              1);
    EXPECT_EQ(log.Count("There are conflicting options of the message: OnLayersChanged"), 1);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].file, "Runtime/BaseClasses/MessageIdentifier");
    EXPECT_EQ(MessageIdentifier::GetIdentifierList().size(), 40u) << "identifiers leave the list when they go";
}

TEST_F(MessageTest, BaseClassHandlersServeSubclassesUnlessTheyHaveTheirOwn)
{
    // OnTriggerEnter carries an object of class 56, yet type 0 is accepted: a handler may leave
    // its parameter type undeclared, and no mismatch is raised.
    MessageHandler::RegisterMessageHandler(kColliderID, kOnTriggerEnter, &Handler<1>, 0);
    MessageHandler::RegisterMessageHandler(kSphereColliderID, kOnTriggerEnter, &Handler<2>, 0);
    MessageHandler::BuildTables();

    const MessageHandler& handler = GetMessageHandler();
    EXPECT_EQ(handler.GetClassCount(), 194);
    EXPECT_TRUE(handler.HasMessageCallback(kColliderID, kOnTriggerEnter.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(kBoxColliderID, kOnTriggerEnter.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(143, kOnTriggerEnter.messageID)) << "the character controller too";
    EXPECT_FALSE(handler.HasMessageCallback(kRigidbodyID, kOnTriggerEnter.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(kBoxColliderID, kOnTriggerExit.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(100000, kOnTriggerEnter.messageID)) << "no record outside the table";
    // -1 is what an identifier holds before it is numbered, so the lookup has to answer no instead
    // of using it as an index.
    EXPECT_FALSE(handler.HasMessageCallback(kBoxColliderID, -1));

    GameObject* gameObject = MakeGameObject();
    Component* rigidbody = Add(*gameObject, kRigidbodyID);
    Component* box = Add(*gameObject, kBoxColliderID);
    Component* sphere = Add(*gameObject, kSphereColliderID);
    (void)rigidbody;
    const MessageData data = MessageData::FromPointer(box, kColliderID);
    gameObject->SendMessage(kOnTriggerEnter, data);
    // The rigid body comes first but has no handler, so it is passed over. The box is served by
    // the inherited Handler<1>; the sphere's own Handler<2> replaces the inherited one and does
    // not run in addition to it.
    const std::vector<Delivery> expected = {
        {"native1", box->GetInstanceID(), 33, kColliderID, data.data},
        {"native2", sphere->GetInstanceID(), 33, kColliderID, data.data},
    };
    EXPECT_EQ(s_Deliveries, expected) << "only classes with a handler receive it, in component order";

    s_Deliveries.clear();
    // A message to self reaches one component: the box on the same game object gets nothing this
    // time.
    sphere->SendMessageToSelf(kOnTriggerEnter, data);
    EXPECT_EQ(s_Deliveries, std::vector<Delivery>{expected[1]});
    s_Deliveries.clear();
    rigidbody->SendMessageToSelf(kOnTriggerEnter, data);
    EXPECT_TRUE(s_Deliveries.empty());
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnTriggerEnter));
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnTriggerExit));
}

TEST_F(MessageTest, BuildingTheTablesAgainKeepsTheHandlersRegisteredBeforeTheLastBuild)
{
    // As when two subsystems start one after the other in one process: each registers its classes once, then
    // builds.
    MessageHandler::RegisterMessageHandler(kColliderID, kOnTriggerEnter, &Handler<1>, 0);
    MessageHandler::BuildTables();
    // This registration comes after a finished build. The next build must add it without dropping
    // the collider's handler, since that class does not register a second time.
    MessageHandler::RegisterMessageHandler(kRigidbodyID, kLayersChanged, &Handler<2>, 0);
    MessageHandler::BuildTables();

    const MessageHandler& handler = GetMessageHandler();
    EXPECT_TRUE(handler.HasMessageCallback(kColliderID, kOnTriggerEnter.messageID)) << "registered before";
    EXPECT_TRUE(handler.HasMessageCallback(kBoxColliderID, kOnTriggerEnter.messageID)) << "and inherited";
    EXPECT_TRUE(handler.HasMessageCallback(kRigidbodyID, kLayersChanged.messageID)) << "registered since";

    MessageHandler::BuildTables();
    EXPECT_TRUE(handler.HasMessageCallback(kColliderID, kOnTriggerEnter.messageID)) << "a third build changes nothing";
    GameObject* gameObject = MakeGameObject();
    Component* box = Add(*gameObject, kBoxColliderID);
    gameObject->SendMessage(kOnTriggerEnter, MessageData::FromPointer(box, kColliderID));
    ASSERT_EQ(s_Deliveries.size(), 1u);
    EXPECT_EQ(s_Deliveries[0].handler, "native1");
}

TEST_F(MessageTest, HandlerWithTheWrongParameterTypeLosesOnlyThatMessage)
{
    LogRecorder log;
    // The message carries an object of class 56, but this handler declares an integer (100000).
    // The entry is dropped and reported, while the other two registrations of the same class stay
    // usable.
    MessageHandler::RegisterMessageHandler(kColliderID, kOnTriggerEnter, &Handler<1>, MessageData::kInt);
    MessageHandler::RegisterMessageHandler(kColliderID, kLayersChanged, &Handler<1>, 0);
    MessageHandler::RegisterMessageHandler(kColliderID, kTransformChanged, &Handler<1>, MessageData::kInt);
    MessageHandler::BuildTables();

    const MessageHandler& handler = GetMessageHandler();
    EXPECT_FALSE(handler.HasMessageCallback(kColliderID, kOnTriggerEnter.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(kBoxColliderID, kOnTriggerEnter.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(kColliderID, kLayersChanged.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(kBoxColliderID, kTransformChanged.messageID));

    const std::string message = "The message: OnTriggerEnter in the class with classID: 56 uses a parameter type "
                                "that is different from the message's parameter type: 100000 != 56.";
    EXPECT_EQ(log.Count(message), 1);
    for (const LogRecord& record : log.Entries())
        EXPECT_EQ(record.file, "Runtime/BaseClasses/MessageHandler");
    // Every subclass inherits the mismatch and is reported the same way.
    EXPECT_EQ(log.Count("The message: OnTriggerEnter in the class with classID: 65 uses a parameter type that is "
                        "different from the message's parameter type: 100000 != 56."),
              1);
}

TEST_F(MessageTest, ScriptHandlerTakesScriptMessagesAndItsQueryDecides)
{
    MessageHandler::SetScriptHandler(kScriptedBehaviourID, &ScriptHandler, &ScriptWillHandle);
    MessageHandler::BuildTables();
    const MessageHandler& handler = GetMessageHandler();
    // The table entry exists although the script has no method yet. It says that the class can
    // take the message; whether this component does is left to the query.
    EXPECT_TRUE(handler.HasMessageCallback(kScriptedBehaviourID, kLevelWasLoaded.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(kScriptedBehaviourID, kTransformChanged.messageID))
        << "not a script message";

    GameObject* gameObject = MakeGameObject();
    Component* script = Add(*gameObject, kScriptedBehaviourID);
    EXPECT_FALSE(gameObject->WillHandleMessage(kLevelWasLoaded)) << "the script has no such method";
    s_ScriptHasMethod = true;
    EXPECT_TRUE(gameObject->WillHandleMessage(kLevelWasLoaded));

    // ScriptWillHandle would refuse data of type kInt, so the delivery does not depend on asking
    // it with this value.
    gameObject->SendMessage(kLevelWasLoaded, MessageData::FromInt(3));
    EXPECT_EQ(s_Deliveries, (std::vector<Delivery>{{"script", script->GetInstanceID(), 22, MessageData::kInt, 3}}));
}

TEST_F(MessageTest, ComponentAddedDuringDeliveryReceivesTheSameMessage)
{
    MessageHandler::RegisterMessageHandler(kBoxColliderID, kLayersChanged, &AddingHandler, 0);
    MessageHandler::RegisterMessageHandler(kRigidbodyID, kLayersChanged, &Handler<2>, 0);
    MessageHandler::BuildTables();

    GameObject* gameObject = MakeGameObject();
    Component* box = Add(*gameObject, kBoxColliderID);
    // The box's handler appends a rigid body while the send is still under way. The send must
    // notice that the container has grown and serve the new entry at index 1 too.
    gameObject->SetLayer(31);
    ASSERT_EQ(s_Deliveries.size(), 2u);
    EXPECT_EQ(s_Deliveries[0].receiver, box->GetInstanceID());
    EXPECT_EQ(s_Deliveries[1].handler, "native2");
    Component* added = gameObject->GetComponentAtIndex(1);
    EXPECT_EQ(s_Deliveries[1].receiver, added->GetInstanceID());
    // AddingHandler creates the body without going through Add, so TearDown would not know of it
    // unless its ID is stored here.
    m_Created.push_back(added->GetInstanceID());

    s_Deliveries.clear();
    gameObject->SetLayer(40);
    EXPECT_TRUE(s_Deliveries.empty()) << "a refused layer sends nothing";
}

TEST_F(MessageTest, AddingAComponentTellsEveryComponentWithTheNewOne)
{
    MessageHandler::RegisterMessageHandler(kTreeID, kDidAddComponent, &Handler<1>, Component::kClassID);
    MessageHandler::BuildTables();

    GameObject* gameObject = MakeGameObject();
    Component* filter = Add(*gameObject, kTreeID);
    Component* collider = Add(*gameObject, kBoxColliderID);
    // Both records come from the Add calls: the filter is told of itself, then of the collider.
    // The collider's class has no handler for the message, so no third record appears.
    const std::vector<Delivery> expected = {
        {"native1", filter->GetInstanceID(), 11, Component::kClassID, reinterpret_cast<intptr_t>(filter)},
        {"native1", filter->GetInstanceID(), 11, Component::kClassID, reinterpret_cast<intptr_t>(collider)},
    };
    EXPECT_EQ(s_Deliveries, expected);
}

TEST_F(MessageTest, EntriesWithUntrustedClassIDsAreSkipped)
{
    MessageHandler::RegisterMessageHandler(kBoxColliderID, kLayersChanged, &Handler<1>, 0);
    MessageHandler::BuildTables();
    GameObject* gameObject = MakeGameObject();
    Component* box = Add(*gameObject, kBoxColliderID);
    // One below the first index, one past the last (193), a parameter type code in place of a
    // class ID, and the largest 32-bit value.
    for (int32_t bad : {-1, 194, 100000, 0x7fffffff})
    {
        // The send finds handlers by the class ID stored in the container entry, so overwriting
        // that is enough to change the outcome.
        gameObject->GetComponentContainerInternal()[0].first = bad;
        gameObject->SendMessage(kLayersChanged);
        EXPECT_FALSE(gameObject->WillHandleMessage(kLayersChanged));
    }
    EXPECT_TRUE(s_Deliveries.empty());
    // With the real ID restored the same component is served again, which shows that its entry was
    // skipped and not removed.
    gameObject->GetComponentContainerInternal()[0].first = kBoxColliderID;
    gameObject->SendMessage(kLayersChanged);
    EXPECT_EQ(s_Deliveries.size(), 1u);
    (void)box;
}

TEST(MessageData, CarriesEveryParameterKind)
{
    EXPECT_EQ(MessageData::FromInt(-7).GetInt(), -7);
    EXPECT_TRUE(MessageData::FromBool(true).GetBool());
    // The float's bits are stored, not its value converted to an integer, which would give 2. The
    // same 32 bits come back, so an exact comparison is valid.
    EXPECT_EQ(MessageData::FromFloat(2.5f).GetFloat(), 2.5f);
    EXPECT_EQ(MessageData::FromFloat(2.5f).type, MessageData::kFloat);
    int value = 0;
    static_assert(sizeof(MessageData::data) == sizeof(void*), "a pointer fits whole");
    // GetPointer does not check the type code, so a caller has to ask for the type that was
    // passed. Here the address alone has to survive.
    EXPECT_EQ(MessageData::FromPointer(&value, 100004).GetPointer<int>(), &value);
}
