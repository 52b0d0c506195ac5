/*
 * Checks how script components behave when no script stands behind them, using the public calls of
 * MonoBehaviour and the free message functions. Each test takes its game objects from the
 * fixture's scene and adds a component that was given no script, so no managed code has to run.
 * The first test sets a null script explicitly and reads the log around that call; the others look
 * at naming and at message sending. Log entries are counted exactly, so a new message on one of
 * these paths makes the first test fail.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/BaseClasses/BehaviourTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoScript.h"

#include <gtest/gtest.h>

using namespace ObjectTest;

// Script components without a managed runtime: a behaviour whose script is missing stays inert in every respect.
namespace
{
    class MonoBehaviourTest : public ::testing::Test
    {
    protected:
        // A refusal shows up as a failed expectation carrying the text that ProduceComponent put
        // into error. The class ID passed in is what makes the downcast at the end valid.
        MonoBehaviour& AddScriptComponent(Fenra::GameObject& gameObject)
        {
            std::string error;
            Fenra::Component* component = ProduceComponent(gameObject, MonoBehaviour::kClassID, nullptr, &error);
            EXPECT_NE(component, nullptr) << error;
            m_Scene.Track(*component);
            return *static_cast<MonoBehaviour*>(component);
        }

        BehaviourTest::Scene m_Scene;
    };

    TEST_F(MonoBehaviourTest, AMissingScriptIsReportedOnceAndLeavesTheBehaviourInert)
    {
        Fenra::GameObject& gameObject = m_Scene.MakeGameObject();
        MonoBehaviour& behaviour = AddScriptComponent(gameObject);
        // Started only after the component has been added, so the single entry expected below
        // comes from SetScript and not from the set-up.
        LogRecorder log;
        behaviour.SetScript(nullptr);
        // An assertion rather than an expectation, because the next lines index entry 0 and must
        // not run on an empty log.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "The referenced script on this Behaviour is missing!");
        EXPECT_EQ(log.Entries()[0].mode, LogMode::Warning);
        EXPECT_EQ(log.Entries()[0].instanceID, behaviour.GetInstanceID()) << "naming the behaviour";

        EXPECT_EQ(behaviour.GetInstance(), nullptr);
        EXPECT_EQ(behaviour.GetScriptStatus(), -1);
        EXPECT_EQ(behaviour.GetSupportedMessages(), 0u);
        EXPECT_EQ(behaviour.GetMethod(ScriptMethodIndex::Update), nullptr);
        EXPECT_EQ(behaviour.FindMethod("Update"), nullptr);
        EXPECT_EQ(behaviour.GetScriptClassName(), "");
        for (auto list : {MonoBehaviour::ScriptList::Update, MonoBehaviour::ScriptList::FixedUpdate,
                          MonoBehaviour::ScriptList::LateUpdate, MonoBehaviour::ScriptList::GUI,
                          MonoBehaviour::ScriptList::RenderObject})
            EXPECT_FALSE(behaviour.IsInList(list)) << "joins no list without an instance";

        MessageData none;
        EXPECT_FALSE(MonoBehaviour::WillHandleMessage(&behaviour, kOnTriggerEnter.messageID, none));
        // Sent although the check above says it will not be handled: delivery to a behaviour
        // without an instance has to be a quiet no-op, as have the calls after it.
        MonoBehaviour::HandleMessage(&behaviour, kOnTriggerEnter.messageID, none);
        behaviour.Update();
        behaviour.CallStart();
        EXPECT_FALSE(behaviour.DoGUI(nullptr, true, 1, 0, 0));
        EXPECT_EQ(SendMessageToScripts(gameObject, "Update", nullptr), false) << "no script has the method";
        EXPECT_EQ(log.Entries().size(), 1u) << "and nothing more is reported";
    }

    TEST_F(MonoBehaviourTest, NamesAndTheLayoutFlag)
    {
        Fenra::GameObject& gameObject = m_Scene.MakeGameObject();
        gameObject.SetName("Holder");
        MonoBehaviour& behaviour = AddScriptComponent(gameObject);
        EXPECT_STREQ(behaviour.GetName(), "Holder") << "an attached behaviour is named by its game object";
        // Naming works in both directions: a name set through the component lands on the game
        // object.
        behaviour.SetName("Renamed");
        EXPECT_STREQ(gameObject.GetName(), "Renamed");
        EXPECT_TRUE(behaviour.GetUseGUILayout()) << "true for a new behaviour";

        auto* unattached = Create<MonoBehaviour>(MonoBehaviour::kClassID);
        m_Scene.Track(*unattached);
        unattached->SetName("Asset");
        EXPECT_STREQ(unattached->GetName(), "Asset") << "without a game object it keeps a name of its own";
    }

    TEST_F(MonoBehaviourTest, SendMessageReachesNobodyOnAnInactiveGameObject)
    {
        Fenra::GameObject& gameObject = m_Scene.MakeGameObject(false);
        AddScriptComponent(gameObject);
        EXPECT_FALSE(SendMessageToScripts(gameObject, "Update", nullptr));
        EXPECT_FALSE(BroadcastMessageToScripts(gameObject, "Update", nullptr));
        EXPECT_FALSE(SendMessageUpwardsToScripts(gameObject, "Update", nullptr));
    }
} // namespace
