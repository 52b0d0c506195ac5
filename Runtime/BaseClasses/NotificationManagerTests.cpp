/*
 * Checks that watchers are told when a component is destroyed. Destroying one posts through the
 * manager in the manager-table slot, which calls OnDestroyed for the registrations of that target.
 * OnDestroyed records the call in s_Calls and, depending on the watcher, removes registrations
 * while the post is still running. The fixture therefore puts its manager into the slot before a
 * test makes components.
 */
#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ObjectTest;

namespace
{
    constexpr int32_t kTreeClassID = 193;

    struct Call
    {
        std::string watcher;
        int32_t targetID;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> s_Calls;

    /// A watcher as the animation component is one: it drops its registrations when told.
    struct Watcher
    {
        std::string name;
        bool removesItselfWhenCalled = true;
        Watcher* alsoRemoves = nullptr;
    };

    void OnDestroyed(Object* target, void* userData)
    {
        Watcher& watcher = *static_cast<Watcher*>(userData);
        // When a destroyed component posts this, it is already in its destructor, so nothing but
        // its instance ID is read.
        s_Calls.push_back({watcher.name, target != nullptr ? target->GetInstanceID() : 0});
        if (watcher.removesItselfWhenCalled)
            GetNotificationManager().RemoveNotification(kDestroyedComponentNotification, &watcher);
        if (watcher.alsoRemoves != nullptr)
            GetNotificationManager().RemoveNotification(kDestroyedComponentNotification, watcher.alsoRemoves);
    }

    class NotificationTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            StartClassRegistry();
            s_Calls.clear();
            // The constructor gives the notification message its index and makes its table, so it
            // has to run before the first AddNotification.
            m_Manager = Create<NotificationManager>(NotificationManager::kClassID);
            SetGameManager(ManagerSlot::kNotificationManager, m_Manager);
            m_GameObject = Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
        }
        void TearDown() override
        {
            // Components post from their destructors through the slot, so the game object goes
            // while the manager is still alive.
            DestroyObjectImmediate(m_GameObject);
            DestroyObjectImmediate(m_Manager);
        }
        Fenra::Component* MakeComponent() { return ObjectTest::AddComponent(*m_GameObject, kTreeClassID); }
        void Watch(Watcher& watcher, Object* target)
        {
            m_Manager->AddNotification(kDestroyedComponentNotification, &OnDestroyed, &watcher, target);
        }

        NotificationManager* m_Manager = nullptr;
        Fenra::GameObject* m_GameObject = nullptr;
    };
} // namespace

TEST_F(NotificationTest, DestroyedComponentIsTheOnlyNotificationMessage)
{
    EXPECT_EQ(kDestroyedComponentNotification.messageID, 0) << "its index among the notification messages";
    LogRecorder log;
    Watcher watcher{"w"};
    m_Manager->AddNotification(kLayersChanged, &OnDestroyed, &watcher, nullptr);
    // Counted before the removal below, which fails in the same lookup and logs the same line
    // again.
    EXPECT_EQ(log.Count("OnLayersChanged is not a notification message."), 1);
    EXPECT_FALSE(m_Manager->RemoveNotification(kLayersChanged, &watcher));
}

TEST_F(NotificationTest, DestroyingAComponentNobodyWatchesCallsNothing)
{
    Watcher watcher{"w"};
    Fenra::Component* watched = MakeComponent();
    Fenra::Component* unwatched = MakeComponent();
    Watch(watcher, watched);
    DestroyObjectImmediate(unwatched);
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(m_Manager->GetRegistrationCount(kDestroyedComponentNotification, watched->GetInstanceID()), 1u);
    // Destroyed while the watcher still exists: the registration holds the address of this local,
    // and a post after the test body has returned would use it.
    DestroyObjectImmediate(watched);
}

TEST_F(NotificationTest, EveryWatcherOfADestroyedComponentIsCalledOnce)
{
    Watcher first{"first"};
    Watcher second{"second"};
    Fenra::Component* component = MakeComponent();
    const int32_t id = component->GetInstanceID();
    Watch(first, component);
    Watch(second, component);

    DestroyObjectImmediate(component);
    EXPECT_EQ(s_Calls, (std::vector<Call>{{"first", id}, {"second", id}})) << "in registration order";
    EXPECT_EQ(m_Manager->GetRegistrationCount(kDestroyedComponentNotification, id), 0u)
        << "neither watcher is left holding the gone component";
}

TEST_F(NotificationTest, RegistrationRemovedByAnEarlierCallbackIsSkipped)
{
    Watcher second{"second"};
    // The post copies both registrations before it calls anything. The first callback then erases
    // the second one's entry, and the lookup by serial number before the next call no longer finds
    // it.
    Watcher first{"first", true, &second};
    Fenra::Component* component = MakeComponent();
    const int32_t id = component->GetInstanceID();
    Watch(first, component);
    Watch(second, component);
    DestroyObjectImmediate(component);
    EXPECT_EQ(s_Calls, (std::vector<Call>{{"first", id}}));
}

TEST_F(NotificationTest, WatcherThatStaysRegisteredIsCalledAtEveryPost)
{
    Watcher lazy{"lazy", false};
    Watch(lazy, nullptr);
    m_Manager->PostNotification(kDestroyedComponentNotification, nullptr);
    m_Manager->PostNotification(kDestroyedComponentNotification, nullptr);
    EXPECT_EQ(s_Calls, (std::vector<Call>{{"lazy", 0}, {"lazy", 0}})) << "registrations without target live under 0";
}

TEST_F(NotificationTest, RemoveNotificationDropsAWatcherUnderEveryTarget)
{
    Watcher watcher{"w"};
    Watcher other{"other"};
    Fenra::Component* a = MakeComponent();
    Fenra::Component* b = MakeComponent();
    // Read now, because b is gone by the time the last comparison needs its ID.
    const int32_t bID = b->GetInstanceID();
    Watch(watcher, a);
    Watch(watcher, b);
    Watch(watcher, a);
    Watch(other, b);
    // The table holds two entries of this watcher under a and one under b, plus one of the other
    // watcher under b. Removal goes by user data across targets, so three of the four entries go.
    EXPECT_TRUE(m_Manager->RemoveNotification(kDestroyedComponentNotification, &watcher));
    EXPECT_FALSE(m_Manager->RemoveNotification(kDestroyedComponentNotification, &watcher)) << "none left";
    EXPECT_EQ(m_Manager->GetRegistrationCount(kDestroyedComponentNotification, a->GetInstanceID()), 0u);
    EXPECT_EQ(m_Manager->GetRegistrationCount(kDestroyedComponentNotification, bID), 1u);

    DestroyObjectImmediate(a);
    DestroyObjectImmediate(b);
    EXPECT_EQ(s_Calls, (std::vector<Call>{{"other", bID}}));
}
