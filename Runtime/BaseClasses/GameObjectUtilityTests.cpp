/*
 * Checks adding, removing, destroying, finding, messaging and describing game objects against a
 * started class registry, with the log captured and the script host replaced by small fake
 * functions. The shared fixture remembers the instance IDs of the game objects it is told about
 * and deletes the survivors afterwards, so a test is free to destroy its own objects. Refusals are
 * compared by exact text, and often together with the components the game object still holds. The
 * message handlers and script hooks are plain function pointers without state of their own, so
 * tests fill file-level variables before calling the operation that reaches them.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/BehaviourTestSupport.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Fenra::Component;
using Fenra::GameObject;
using ObjectTest::LogRecorder;

namespace
{
    // The tests pass these class IDs as plain integers, and the expected texts tie several of them
    // to names, for example 54 to 'Rigidbody' and 59 to 'HingeJoint'.
    constexpr int32_t kTransformClass = 4;
    constexpr int32_t kCameraClass = 20;
    constexpr int32_t kMeshRendererClass = 23;
    constexpr int32_t kRendererClass = 25;
    constexpr int32_t kTexture2DClass = 28;
    constexpr int32_t kParticleColliderClass = 76;
    constexpr int32_t kRigidbodyClass = 54;
    constexpr int32_t kColliderClass = 56;
    constexpr int32_t kJointClass = 57;
    constexpr int32_t kHingeJointClass = 59;
    constexpr int32_t kBoxColliderClass = 65;
    // A component class whose objects the fixture has the registry make as recording stand-ins.
    constexpr int32_t kTreeClass = 193;
    constexpr int32_t kAudioListenerClass = 81;
    constexpr int32_t kAudioSourceClass = 82;
    constexpr int32_t kMonoBehaviourClass = 114;
    constexpr int32_t kMonoScriptClass = 115;
    constexpr int32_t kAudioLowPassFilterClass = 169;
    constexpr int32_t kAudioBehaviourClass = 180;

    const char* const kUtilityPath = "Runtime/Misc/GameObjectUtility";

    // Holds instance IDs instead of pointers, because a pointer would dangle once a test has
    // destroyed the object it names.
    class GameObjectUtilityTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            // Follows the start of the registry, since the recording factory takes over how the
            // registry makes this class.
            m_RecordingTrees.emplace(kTreeClass);
        }
        void TearDown() override
        {
            // Ends the recording factory here instead of in the fixture's destructor, which runs
            // after TearDown.
            m_RecordingTrees.reset();
            // The hooks are global, so a fake left installed would carry over into the next test.
            // They are replaced before the deletions below, so that no fake is asked about a
            // script the test has already destroyed.
            SetScriptComponentHooks(ScriptComponentHooks());
            // Whatever is left of each game object goes with it.
            for (int32_t instanceID : m_GameObjects)
            {
                Object* object = InstanceIDToObject(instanceID);
                // Null means the test has destroyed this game object itself, which is no failure.
                if (object != nullptr)
                    DeleteGameObjectAndComponents(*static_cast<GameObject*>(object));
            }
        }

        // The game object starts active but without a single component, not even a transform. A
        // Transform in a test's expected list was therefore added by a requirement.
        GameObject& MakeGameObject(const char* name = "Thing")
        {
            GameObject* gameObject = ObjectTest::Create<GameObject>(GameObject::kClassID);
            gameObject->Reset();
            gameObject->SetName(name);
            gameObject->Activate();
            m_GameObjects.push_back(gameObject->GetInstanceID());
            return *gameObject;
        }
        // For game objects made through CreateGameObject, which the fixture does not see. One that
        // the test destroys may be left untracked.
        void Track(const GameObject& gameObject) { m_GameObjects.push_back(gameObject.GetInstanceID()); }
        // Lists the classes in component order, so comparing the result checks the order of adding
        // as well as the set.
        static std::vector<int32_t> ClassIDs(GameObject& gameObject)
        {
            std::vector<int32_t> classIDs;
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                classIDs.push_back(gameObject.GetComponentClassIDAtIndex(i));
            return classIDs;
        }

        std::vector<int32_t> m_GameObjects;
        // Optional, so that it can be built after the registry has started and ended before the
        // fixture itself goes.
        std::optional<ObjectTest::ScopedRecordingFactory> m_RecordingTrees;
    };
} // namespace

// [SECTION] Rule tables

TEST_F(GameObjectUtilityTest, RulesCoverDerivedClassesAndMultiplesAreExact)
{
    // The rule is found through the base class: asking for 59 gives the answer of 57, which is 54.
    // The result holds direct requirements and not the whole chain, as Rigidbody's own need for a
    // Transform is absent.
    EXPECT_EQ(GetRequiredComponentClasses(kHingeJointClass), std::vector<int32_t>{kRigidbodyClass}) << "through Joint";
    EXPECT_EQ(GetRequiredComponentClasses(kJointClass), std::vector<int32_t>{kRigidbodyClass});
    EXPECT_EQ(GetRequiredComponentClasses(kMeshRendererClass), std::vector<int32_t>{kTransformClass})
        << "through Renderer";
    EXPECT_EQ(GetRequiredComponentClasses(kAudioLowPassFilterClass), std::vector<int32_t>{kAudioBehaviourClass});
    EXPECT_EQ(GetRequiredComponentClasses(kBoxColliderClass), std::vector<int32_t>{kTransformClass});
    // Transform ends every chain of requirements followed here. The two IDs after it lie outside
    // the class range and must give an empty list as well.
    EXPECT_TRUE(GetRequiredComponentClasses(kTransformClass).empty());
    EXPECT_TRUE(GetRequiredComponentClasses(-1).empty());
    EXPECT_TRUE(GetRequiredComponentClasses(100000).empty());

    // Unlike requirements, this permission does not pass between base and derived class: 59 has it
    // while its base 57 has not. A negative ID simply answers false.
    EXPECT_TRUE(AllowsMultipleInstances(kHingeJointClass));
    EXPECT_TRUE(AllowsMultipleInstances(kAudioSourceClass));
    EXPECT_TRUE(AllowsMultipleInstances(kMonoBehaviourClass));
    EXPECT_FALSE(AllowsMultipleInstances(kJointClass)) << "by exact class";
    EXPECT_FALSE(AllowsMultipleInstances(kRigidbodyClass));
    EXPECT_FALSE(AllowsMultipleInstances(-5));
}

// [SECTION] Adding

TEST_F(GameObjectUtilityTest, AddingAJointAddsItsRigidbodyFirst)
{
    GameObject& gameObject = MakeGameObject("Door");
    std::string error;
    // One call on an empty game object adds three components. The hinge asks for a Rigidbody,
    // which in turn asks for a Transform, so the deepest requirement goes in first: 4, 54, 59.
    Component* hinge = ::AddComponent(gameObject, kHingeJointClass, nullptr, &error);
    ASSERT_NE(hinge, nullptr) << error;
    EXPECT_EQ(ClassIDs(gameObject), (std::vector<int32_t>{kTransformClass, kRigidbodyClass, kHingeJointClass}));
    EXPECT_EQ(hinge->GetGameObject(), &gameObject);

    EXPECT_NE(::AddComponent(gameObject, kHingeJointClass, nullptr, &error), nullptr) << "hinges may come in numbers";
    EXPECT_EQ(::AddComponent(gameObject, kRigidbodyClass, nullptr, &error), nullptr);
    EXPECT_EQ(error,
              "Can't add component 'Rigidbody' to Door because such a component is already added to the game object!");
    // Three from the first call plus the second hinge, whose requirements were already met. The
    // refused Rigidbody changed nothing.
    EXPECT_EQ(gameObject.GetComponentCount(), 4);
}

// No concrete class can be chosen for an abstract requirement, so adding stops and the message
// lists the candidates. This refusal goes to the log although an error text was passed in, and it
// comes before anything is added, so the count stays at 0.
TEST_F(GameObjectUtilityTest, AbstractRequirementNamesItsConcreteClassesAndIsLogged)
{
    GameObject& gameObject = MakeGameObject("Speaker");
    LogRecorder log;
    std::string error;
    EXPECT_EQ(::AddComponent(gameObject, kAudioLowPassFilterClass, nullptr, &error), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Adding component failed. Add required component of type 'AudioListener' or "
                                        "'AudioSource' to the game object 'Speaker' first.");
    EXPECT_EQ(log.Entries()[0].file, kUtilityPath);
    // The recorded line is compared exactly, here and in later tests. Where an operation can log
    // from several places, the number shows which of them was reached.
    EXPECT_EQ(log.Entries()[0].line, 139);
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);
    EXPECT_EQ(gameObject.GetComponentCount(), 0);

    // The requirement is met by derivation: 81 counts as a 180, so the filter needs nothing
    // further. The Transform in the list below came with the listener.
    ASSERT_NE(::AddComponent(gameObject, kAudioListenerClass), nullptr);
    EXPECT_NE(::AddComponent(gameObject, kAudioLowPassFilterClass), nullptr) << "a listener is an audio behaviour";
    EXPECT_EQ(ClassIDs(gameObject),
              (std::vector<int32_t>{kTransformClass, kAudioListenerClass, kAudioLowPassFilterClass}));
}

namespace
{
    struct AddRefusalCase
    {
        int32_t classID;
        const char* message;
        std::vector<int32_t> left; // what the game object holds afterwards
    };

    // Uses WithParamInterface because the fixture already derives from ::testing::Test;
    // TestWithParam would bring in that base a second time.
    class AddRefusalTest : public GameObjectUtilityTest, public ::testing::WithParamInterface<AddRefusalCase>
    {
    };
} // namespace

TEST_P(AddRefusalTest, RefusalGoesIntoTheErrorText)
{
    GameObject& gameObject = MakeGameObject("Box");
    std::string error;
    LogRecorder log;
    EXPECT_EQ(::AddComponent(gameObject, GetParam().classID, nullptr, &error), nullptr);
    EXPECT_EQ(error, GetParam().message);
    EXPECT_EQ(ClassIDs(gameObject), GetParam().left) << "required components added before the refusal stay";
    // Read before the call below, so it says nothing about logging when no error text is given.
    EXPECT_TRUE(log.Entries().empty()) << "the caller logs the error text";
    EXPECT_EQ(::AddComponent(gameObject, GetParam().classID), nullptr) << "no error text is fine too";
}

// The expected remains show how far each attempt got. Classes that are not components, and class
// 114 without a script, are refused before any requirement is added. For Collider and Renderer the
// abstract class is noticed only after their Transform has gone in, so the Transform stays.
INSTANTIATE_TEST_SUITE_P(
    Refusals, AddRefusalTest,
    ::testing::Values(
        AddRefusalCase{kTexture2DClass, "Can't add component because 'Texture2D' is not derived from Component.", {}},
        AddRefusalCase{kColliderClass,
                       "Cannot add component of type 'Collider' because it is abstract. Add component of "
                       "type that is derived from 'Collider' instead.",
                       {kTransformClass}},
        AddRefusalCase{kRendererClass,
                       "Cannot add component of type 'Renderer' because it is abstract. Add component of "
                       "type that is derived from 'Renderer' instead.",
                       {kTransformClass}},
        AddRefusalCase{kMonoBehaviourClass, "Can't add script behaviour because the script couldn't be found.", {}},
        AddRefusalCase{7, "Can't add component because '' is not derived from Component.", {}}));

TEST_F(GameObjectUtilityTest, AddingByNameCutsTheEnginePrefix)
{
    GameObject& gameObject = MakeGameObject();
    std::string error;
    Component* body = AddComponentByName(gameObject, "FenraEngine.Rigidbody", &error);
    ASSERT_NE(body, nullptr) << error;
    EXPECT_EQ(body->GetDynamicClassID(), kRigidbodyClass);
    // No script hooks are installed in this test, so a name that is no engine class cannot be
    // found as a script either and ends in this refusal.
    EXPECT_EQ(AddComponentByName(gameObject, "NoSuchThing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponentByName(gameObject, "Texture2D", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Texture2D' is not derived from Component.");
}

// The failing names stand first and last because the first name and the further ones are logged
// from different places. Both usable names between them must still be added, with the Transform
// they need in front.
TEST_F(GameObjectUtilityTest, CreatedGameObjectIsActiveWithItsComponentsAndFailuresAreLogged)
{
    LogRecorder log;
    GameObject& gameObject =
        CreateGameObjectWithHideFlags("Made", 0x2, {"Nope", "WorldParticleCollider", "Rigidbody", "Zip"});
    Track(gameObject);
    EXPECT_STREQ(gameObject.GetName(), "Made");
    EXPECT_TRUE(gameObject.IsActive());
    EXPECT_EQ(gameObject.GetHideFlags(), 0x2u);
    EXPECT_EQ(ClassIDs(gameObject), (std::vector<int32_t>{kTransformClass, kParticleColliderClass, kRigidbodyClass}));
    // Index 1 is the collider, after the Transform: the flags must reach the components as well as
    // the game object.
    EXPECT_EQ(gameObject.GetComponentAtIndex(1)->GetHideFlags(), 0x2u);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Can't add component because class 'Nope' doesn't exist!");
    EXPECT_EQ(log.Entries()[0].line, 333) << "the first name";
    EXPECT_EQ(log.Entries()[1].line, 341) << "a further name";

    GameObject& plain = CreateGameObject("Plain", {});
    Track(plain);
    // An empty list adds nothing, so even a Transform has to be asked for by name or by
    // requirement.
    EXPECT_EQ(plain.GetComponentCount(), 0);
    EXPECT_EQ(plain.GetLayer(), 0u);
}

TEST_F(GameObjectUtilityTest, ProducedComponentIsResetTwiceAndAwakenedAsAdded)
{
    GameObject& gameObject = MakeGameObject();
    // The call record is shared by all recording objects, so it is emptied to leave just what
    // producing the component adds.
    ObjectTest::Calls().clear();
    Component* produced = ProduceComponent(gameObject, kTreeClass, nullptr, nullptr);
    ASSERT_NE(produced, nullptr);
    const std::string id = std::to_string(produced->GetInstanceID());
    // Entries read "<instance ID>:<call>", so for an ID of 12 the list would be 12:AfterLoad8 and
    // 12:AfterLoad4. Both the order and the absence of further recorded calls matter.
    EXPECT_EQ(ObjectTest::Calls(), (std::vector<std::string>{id + ":AfterLoad8", id + ":AfterLoad4"}));
    std::string error;
    // Production looks at no rule, so an abstract class fails here only because no object can be
    // made, and with a different text from the one AddComponent gives.
    EXPECT_EQ(ProduceComponent(gameObject, kRendererClass, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component because the component 'Renderer' can't be produced.");
}

// [SECTION] Removing and destroying

TEST_F(GameObjectUtilityTest, RemovingARequiredComponentIsRefusedUnlessAnotherStays)
{
    GameObject& gameObject = MakeGameObject();
    ::AddComponent(gameObject, kHingeJointClass);
    Component* body = gameObject.FindComponentByClassID(kRigidbodyClass);
    Component* transform = gameObject.FindComponentByClassID(kTransformClass);

    std::string error;
    // This only asks, so both components are still in place for the attempts to destroy them
    // below.
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
    EXPECT_FALSE(CanRemoveComponent(*transform, &error));
    EXPECT_EQ(error, "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' "
                     "on the game object instead. Destroying the transform component is not allowed.");

    LogRecorder log;
    EXPECT_FALSE(DestroyObjectOrComponent(body));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Can't remove Rigidbody because HingeJoint depends on it");
    EXPECT_EQ(log.Entries()[0].line, 916);
    // The entry carries the component's ID, which ties the logged refusal to the object it
    // concerns.
    EXPECT_EQ(log.Entries()[0].instanceID, body->GetInstanceID());
    EXPECT_FALSE(DestroyObjectOrComponent(transform)) << "a transform goes only with its game object";

    // A second body (which the rules alone would never allow) makes one of them removable.
    Component* spare = ObjectTest::Create<Component>(kRigidbodyClass);
    // The internal call puts the component on without consulting the rules; AddComponent would
    // refuse a second Rigidbody.
    gameObject.AddComponentInternal(spare);
    EXPECT_TRUE(CanRemoveComponent(*spare, &error));
    // The text still held the Transform refusal from above, so this shows that a granted request
    // clears it.
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(DestroyObjectOrComponent(spare));

    // With the spare gone, the hinge depends on this body again, so a checked removal would be
    // refused as before. Skipping the check leaves the hinge behind without its requirement.
    EXPECT_TRUE(DestroyObjectOrComponent(body, true)) << "the skip flag removes it all the same";
    EXPECT_EQ(ClassIDs(gameObject), (std::vector<int32_t>{kTransformClass, kHingeJointClass}));
}

namespace
{
    /// A component whose deactivation destroys it, as a script's OnDisable may (once: it is disabled by then).
    class SelfDestroyingComponent : public ObjectTest::RecordingComponent
    {
    public:
        using RecordingComponent::RecordingComponent;
        // Destroys the component from inside the destruction that is already deactivating it, so
        // the outer call goes on with an object that no longer exists.
        void Deactivate(DeactivateMode) override
        {
            if (m_Deactivated)
                return;
            // Set before the call, because the inner destruction deactivates the component again;
            // without the flag the two would call each other without end.
            m_Deactivated = true;
            // This object has been deleted when the call returns, so no member may be touched
            // after it.
            DestroyObjectOrComponent(this);
        }

    private:
        bool m_Deactivated = false;
    };
} // namespace

TEST_F(GameObjectUtilityTest, ComponentDestroyedByItsOwnDeactivationIsNotTouchedAgain)
{
    GameObject& gameObject = MakeGameObject();
    auto* component = ObjectTest::CreateUnregistered<SelfDestroyingComponent>();
    gameObject.AddComponentInternal(component);
    // The ID is taken first, since the pointer is dead after the next call and only a lookup by ID
    // can show that the object is gone.
    const int32_t id = component->GetInstanceID();
    // The result tells whether this very call destroyed the object, so false does not mean that
    // the component survived.
    EXPECT_FALSE(DestroyObjectOrComponent(component)) << "the inner destruction did the work";
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_EQ(gameObject.GetComponentCount(), 0);
}

TEST_F(GameObjectUtilityTest, DestroyRequestsAreRefusedWhileForbiddenOrRepeated)
{
    GameObject& gameObject = MakeGameObject();
    Component* filter = ::AddComponent(gameObject, kTreeClass);
    LogRecorder log;
    Object::SetDestroyForbidden(true);
    EXPECT_FALSE(DestroyObjectOrComponent(filter));
    // The ban is static and would reach other tests, so it is lifted before the first ASSERT,
    // which could leave the test early.
    Object::SetDestroyForbidden(false);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Destroying object immediately is not permitted during physics trigger and "
                                        "contact callbacks. You must use Destroy instead.");
    EXPECT_EQ(log.Entries()[0].line, 885);
    EXPECT_EQ(log.Entries()[0].instanceID, filter->GetInstanceID());
    EXPECT_FALSE(DestroyObjectOrComponent(nullptr));

    log.Clear();
    // Marks the game object as already on its way out. A request for one of its components is then
    // refused too, and the two refusals are logged from different places.
    gameObject.PrepareForDestruction();
    EXPECT_FALSE(DestroyObjectOrComponent(filter));
    EXPECT_FALSE(DestroyObjectOrComponent(&gameObject));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].line, 909);
    EXPECT_EQ(log.Entries()[1].line, 969);
    EXPECT_EQ(log.Entries()[1].message, "Destroying object multiple times. Don't use DestroyImmediate on the same "
                                        "object in OnDisable or OnDestroy.");
    // This entry carries 0 instead of the game object's ID, while the ban above was logged with
    // the ID of the component.
    EXPECT_EQ(log.Entries()[1].instanceID, 0);
}

TEST_F(GameObjectUtilityTest, DestroyingAGameObjectTakesItsHierarchyAndLeavesItsParent)
{
    GameObject& parent = CreateGameObject("Parent", {"Transform"});
    GameObject& doomed = CreateGameObject("Doomed", {"Transform", "BoxCollider"});
    GameObject& child = CreateGameObject("Child", {"Transform"});
    Track(parent);
    auto* parentTransform = parent.GetComponent<Transform>();
    doomed.GetComponent<Transform>()->SetParent(parentTransform);
    child.GetComponent<Transform>()->SetParent(doomed.GetComponent<Transform>());
    // Collected while everything is alive. Index 1 of the doomed object is its BoxCollider after
    // the Transform, so the list covers both game objects and a component of each.
    const std::vector<int32_t> ids = {doomed.GetInstanceID(), doomed.GetComponentAtIndex(1)->GetInstanceID(),
                                      child.GetInstanceID(), child.GetComponentAtIndex(0)->GetInstanceID()};
    Object* other = ObjectTest::Create(kTexture2DClass);

    EXPECT_TRUE(DestroyObjectOrComponent(&doomed));
    for (int32_t id : ids)
        EXPECT_EQ(InstanceIDToObject(id), nullptr) << id;
    // The parent survives, so it must not keep a child entry for the destroyed transform.
    EXPECT_EQ(parentTransform->GetChildrenCount(), 0);
    EXPECT_EQ(FindRootTransformByPath("Parent/Doomed"), nullptr);
    EXPECT_TRUE(DestroyObjectOrComponent(other)) << "any other object is destroyed at once";

    // Never attached to a game object, so there is nothing to leave and no neighbour that could
    // depend on it.
    Component* loose = static_cast<Component*>(ObjectTest::Create(kTreeClass));
    EXPECT_TRUE(DestroyObjectOrComponent(loose)) << "a component without game object";
}

// [SECTION] Finding and messaging

namespace
{
    std::vector<int32_t> s_Receivers;
    void RecordReceiver(Component* receiver, int32_t, MessageData&)
    {
        s_Receivers.push_back(receiver->GetGameObjectInstanceID());
    }
    // The first receiver destroys the game object with the highest instance ID of the others.
    GameObject* s_Victim = nullptr;
    // Records first and destroys afterwards, so the receiver is listed whatever the destruction
    // does. Clearing the pointer limits this to one destruction and keeps later receivers from
    // using a dead object.
    void DestroyingReceiver(Component* receiver, int32_t messageID, MessageData& data)
    {
        RecordReceiver(receiver, messageID, data);
        if (s_Victim != nullptr)
        {
            DestroyObjectOrComponent(s_Victim);
            s_Victim = nullptr;
        }
    }
} // namespace

TEST_F(GameObjectUtilityTest, MessageToEveryActiveGameObjectSkipsOnesDestroyedMeanwhile)
{
    MessageHandler::RegisterMessageHandler(kBoxColliderClass, kApplicationPause, &DestroyingReceiver,
                                           MessageData::kBool);
    // Built after the registration, so that the tables include the new handler.
    MessageHandler::BuildTables();
    s_Receivers.clear();
    // Created in this order, so the instance IDs descend: the last made is visited first.
    GameObject& victim = CreateGameObject("Victim", {"BoxCollider"});
    GameObject& sleeper = CreateGameObject("Sleeper", {"BoxCollider"});
    GameObject& killer = CreateGameObject("Killer", {"BoxCollider"});
    Track(sleeper);
    Track(killer);
    // Keeps its collider, and with it a handler, so only being inactive can keep it from receiving
    // the message.
    sleeper.Deactivate(DeactivateMode::Normal);
    s_Victim = &victim;

    SendMessageToEveryActiveGameObject(kApplicationPause, MessageData::FromBool(true));
    // The killer is visited first and destroys the victim, which was active when the sending
    // began. The victim must be skipped when its turn comes, and the sleeper was never due, so one
    // receiver remains.
    EXPECT_EQ(s_Receivers, std::vector<int32_t>{killer.GetInstanceID()});
}

TEST_F(GameObjectUtilityTest, TagSearchesWalkOnlyTaggedActiveObjects)
{
    GameObject& untagged = MakeGameObject("Untagged");
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    GameObject& hidden = MakeGameObject("Hidden");
    first.SetTag(7);
    second.SetTag(7);
    hidden.SetTag(7);
    // The tag stays at 7, so deactivation alone has to keep this object out of both searches.
    hidden.Deactivate(DeactivateMode::Normal);
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr) << "untagged objects are never found";
    EXPECT_EQ(FindGameObjectWithTag(7), &first);
    std::vector<GameObject*> found;
    FindGameObjectsWithTag(7, found);
    EXPECT_EQ(found, (std::vector<GameObject*>{&first, &second}));
    EXPECT_EQ(FindGameObjectWithTag(8), nullptr);
    (void)untagged;
}

TEST_F(GameObjectUtilityTest, MainCameraIsTheFirstEnabledCameraTaggedSo)
{
    BehaviourTest::Scene scene;
    GameObject& disabled = scene.MakeGameObject();
    GameObject& enabled = scene.MakeGameObject();
    BehaviourTest::TestBehaviour& off = scene.AddBehaviourTo(disabled, "off");
    BehaviourTest::TestBehaviour& on = scene.AddBehaviourTo(enabled, "on");
    // Behaviours that answer the camera's class ID stand in for cameras.
    for (GameObject* gameObject : {&disabled, &enabled})
        gameObject->GetComponentContainerInternal()[0].first = kCameraClass;
    // The class ID is held in two places, in the container's entry and by the behaviour itself, so
    // both are changed to agree.
    off.classID = kCameraClass;
    on.classID = kCameraClass;
    off.SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr) << "not tagged yet";
    // 5 is the tag number under which FindMainCamera looks for its game objects.
    disabled.SetTag(5);
    enabled.SetTag(5);
    // The first tagged object has just a disabled camera, so the search must go on to the next one
    // instead of giving up there.
    EXPECT_EQ(FindMainCamera(), &on);
    on.SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr);
}

// [SECTION] Scripts

namespace
{
    ScriptDescription s_Script;
    std::vector<ScriptRequiredType> s_RequiredTypes;
    Object* s_FoundScript = nullptr;
    // Stands in for a managed class by its address alone; its value is never read.
    int s_RequiredClassToken = 0;

    void DescribeFake(Object*, ScriptDescription& description)
    {
        description = s_Script;
    }
    void RequiredTypesFake(Object*, std::vector<ScriptRequiredType>& types)
    {
        types = s_RequiredTypes;
    }
    // Answers for class 114 alone, so that engine components on the same game object do not appear
    // to run the script.
    Object* GetScriptFake(Component* behaviour)
    {
        return behaviour->GetDynamicClassID() == kMonoBehaviourClass ? s_FoundScript : nullptr;
    }
    bool IsOfManagedClassFake(Component* component, void* managedClass)
    {
        // The token stands for the managed class of rigid bodies.
        return managedClass == &s_RequiredClassToken && component->GetDynamicClassID() == kRigidbodyClass;
    }
    // Matches the class name without its namespace: "Mover" finds the script, "Game.Mover" would
    // not.
    Object* FindScriptFake(const std::string& className)
    {
        return className == s_Script.className ? s_FoundScript : nullptr;
    }

    struct ScriptRefusalCase
    {
        int32_t status;
        bool isEditorScript;
        bool isInterface;
        bool hasClass;
        bool isGeneric;
        const char* message;
    };

    class ScriptRefusalTest : public GameObjectUtilityTest, public ::testing::WithParamInterface<ScriptRefusalCase>
    {
    };
} // namespace

TEST_P(ScriptRefusalTest, UnusableScriptsAreRefusedWithTheirReason)
{
    ScriptComponentHooks hooks;
    // The other hooks stay null, so each refusal has to come from the description alone.
    hooks.describeScript = &DescribeFake;
    SetScriptComponentHooks(hooks);
    const ScriptRefusalCase& param = GetParam();
    s_Script = ScriptDescription{"Mover",           "Mover",        "Game.Mover",   param.status, param.isEditorScript,
                                 param.isInterface, param.hasClass, param.isGeneric};
    // Must be a real object, because a null script is refused earlier with a different text.
    Object* script = ObjectTest::Create(kMonoScriptClass);
    GameObject& gameObject = MakeGameObject();
    std::string error;
    EXPECT_EQ(::AddComponent(gameObject, kMonoBehaviourClass, script, &error), nullptr);
    EXPECT_EQ(error, param.message);
    // Scripts are judged before any requirement is added, so unlike an abstract engine class they
    // leave no Transform behind.
    EXPECT_EQ(gameObject.GetComponentCount(), 0);
    // The fixture deletes only game objects, so the script has to be destroyed here.
    DestroyObjectImmediate(script);
}

// Status 5 gives two different reasons, told apart by the interface flag. Status 0 alone is not
// enough either: a script with no class or with a generic one is still refused, and those two
// texts put its name in quotes.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ScriptRefusalTest,
    ::testing::Values(ScriptRefusalCase{4, false, false, true, false,
                                        "Can't add script behaviour Mover. The scripts file name does not match the "
                                        "name of the class defined in the script!"},
                      ScriptRefusalCase{3, true, false, true, false,
                                        "Can't add script behaviour Mover because it is an editor script. To attach a "
                                        "script it needs to be outside the 'Editor' folder."},
                      ScriptRefusalCase{-1, false, false, true, false,
                                        "Script Mover has not finished compilation yet. Please wait until compilation "
                                        "of the script has finished and try again."},
                      ScriptRefusalCase{5, false, true, true, false,
                                        "Can't add script behaviour Mover. The script can't be an interface!"},
                      ScriptRefusalCase{5, false, false, true, false,
                                        "Can't add script behaviour Mover. The script class can't be abstract!"},
                      ScriptRefusalCase{2, false, false, true, false,
                                        "Can't add script behaviour Mover. The script needs to derive from "
                                        "MonoBehaviour!"},
                      ScriptRefusalCase{0, false, false, false, false,
                                        "Can't add script behaviour 'Mover'. The script needs to derive from "
                                        "MonoBehaviour!"},
                      ScriptRefusalCase{0, false, false, true, true,
                                        "Can't add script behaviour 'Mover'. Generic MonoBehaviours are not "
                                        "supported."}));

TEST_F(GameObjectUtilityTest, ScriptRequirementsAreAddedFirstAndGuardRemoval)
{
    // The hooks setScript and isBeingDestroyed stay null, so adding a script component must cope
    // without them.
    ScriptComponentHooks hooks;
    hooks.describeScript = &DescribeFake;
    hooks.getRequiredTypes = &RequiredTypesFake;
    hooks.getScript = &GetScriptFake;
    hooks.isComponentOfManagedClass = &IsOfManagedClassFake;
    hooks.findScriptByClassName = &FindScriptFake;
    SetScriptComponentHooks(hooks);
    s_Script = ScriptDescription{"Mover", "Mover", "Game.Mover"};
    // The first type leads to an engine class. The second has no managed class and a name that
    // matches nothing, and it must not stop the script from being added.
    s_RequiredTypes = {ScriptRequiredType{&s_RequiredClassToken, "FenraEngine", "Rigidbody"},
                       ScriptRequiredType{nullptr, "Game", "Missing"}};
    s_FoundScript = ObjectTest::Create(kMonoScriptClass);
    s_FoundScript->SetName("Mover");

    GameObject& gameObject = MakeGameObject("Mover Host");
    // No engine class is called "Mover", so the name falls through to the script lookup. The error
    // text is left out on purpose to cover a null pointer on this path.
    Component* mover = AddComponentByName(gameObject, "Mover", nullptr);
    ASSERT_NE(mover, nullptr);
    // The script's requirement brings in the Rigidbody, which brings in its own Transform first;
    // the type that cannot be found adds nothing.
    EXPECT_EQ(ClassIDs(gameObject), (std::vector<int32_t>{kTransformClass, kRigidbodyClass, kMonoBehaviourClass}));
    EXPECT_EQ(GetComponentOrScriptName(*mover), "Mover (Script)");
    EXPECT_EQ(GetObjectDescription(mover), "Mover Host (Game.Mover)");
    // For class 114 the managed class decides, and the fake accepts the token for a Rigidbody
    // alone, so the script component does not match. For other classes the class ID is enough and
    // the managed class may be null.
    EXPECT_EQ(FindComponentOfType(gameObject, kMonoBehaviourClass, &s_RequiredClassToken), nullptr);
    EXPECT_EQ(FindComponentOfType(gameObject, kRigidbodyClass, nullptr), gameObject.GetComponentAtIndex(1));

    std::string error;
    // Removal asks the script for its required types again, so the Rigidbody is guarded although
    // no engine rule links it to class 114.
    EXPECT_FALSE(CanRemoveComponent(*gameObject.GetComponentAtIndex(1), &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because Mover (Script) depends on it");
    DestroyObjectImmediate(s_FoundScript);
}

// [SECTION] Descriptions

TEST_F(GameObjectUtilityTest, DescriptionsNameTheObjectAndItsType)
{
    GameObject& gameObject = MakeGameObject("Lamp");
    Component* filter = ::AddComponent(gameObject, kTreeClass);
    // A component is described by the name of its game object and by its own type.
    EXPECT_EQ(GetObjectDescription(filter), "Lamp (FenraEngine.Tree)");
    EXPECT_EQ(GetObjectDescription(&gameObject), "Lamp (FenraEngine.GameObject)");
    EXPECT_EQ(GetObjectDescription(nullptr), "null");
    EXPECT_EQ(GetComponentOrScriptName(*filter), "Tree");

    // Drops the calls recorded while the component was being added.
    ObjectTest::Calls().clear();
    ResetObject(*filter);
    // Of the three steps of a reset only AfterLoad leaves an entry in the record, here with 0
    // where producing a component gave 8 and 4.
    EXPECT_EQ(ObjectTest::Calls(), std::vector<std::string>{std::to_string(filter->GetInstanceID()) + ":AfterLoad0"});
}
