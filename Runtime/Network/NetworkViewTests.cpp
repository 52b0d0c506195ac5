// The network view as a component: its observed default, view IDs and their owner, groups, scope and the
// manager's view lists and scene view-ID numbering.

#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // Checks a network view and the manager's bookkeeping for it without any traffic: the manager
    // gets a peer but starts no server and joins none, so it has no players. MakeView creates an
    // object, files its view with the manager and gives it an ID, and the tests then ask the view
    // or the manager what came of it. TearDown destroys the objects on the gameObjects list before
    // the manager, so a test that destroys one itself must take it off the list.
    class NetworkViewComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.1")));
        }

        void TearDown() override
        {
            for (Fenra::GameObject* gameObject : gameObjects)
                DestroyGameObjectHierarchy(*gameObject);
            DestroyObjectImmediate(manager);
        }

        // Whether the view is filed as synced comes from the argument and not from its mode. The
        // test of mode 0 therefore does without this helper and lets the view file itself.
        NetworkView* MakeView(const char* name, NetworkViewID id, bool synced = true)
        {
            Fenra::GameObject& gameObject = CreateGameObject(name, {"Transform"});
            gameObjects.push_back(&gameObject);
            auto* view = static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::kClassID));
            manager->FileView(*view, synced);
            view->SetViewID(id);
            return view;
        }

        NetworkKit::MemoryWire wire;
        NetworkManager* manager = nullptr;
        std::vector<Fenra::GameObject*> gameObjects;
    };
} // namespace

TEST_F(NetworkViewComponentTest, ResetObservesTheOwnTransformAndDefaultsToReliableDelta)
{
    NetworkView* view = MakeView("Cube", NetworkViewID::MakeSceneID(1));
    // Nothing here has set an observed component or a mode, so these are the values the view got
    // when it was added to its object.
    ASSERT_NE(view->GetObserved(), nullptr);
    EXPECT_EQ(view->GetObserved(), view->GetGameObject()->FindComponentByClassID(Transform::kClassID));
    EXPECT_EQ(view->GetStateSynchronization(), NetworkStateSynchronization::kReliableDeltaCompressed);
    EXPECT_EQ(view->GetGroup(), 0u);
}

TEST_F(NetworkViewComponentTest, ModeZeroFilesTheViewAsUnsynced)
{
    Fenra::GameObject& gameObject = CreateGameObject("Quiet", {"Transform"});
    gameObjects.push_back(&gameObject);
    auto* view = static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::kClassID));
    // The view needs its manager before AddToUpdateLists, which files it there in the list that
    // suits its mode.
    view->SetManager(manager);
    view->SetStateSynchronization(NetworkStateSynchronization::kOff);
    view->AddToUpdateLists();
    EXPECT_TRUE(manager->GetSyncedViews().empty());
    // An unsynced view still counts among all views and can be looked up by ID; it is only left
    // out of the list of synced ones.
    EXPECT_EQ(manager->GetAllViews().size(), 1u);
    EXPECT_EQ(manager->ViewIDToNetworkView(view->GetViewID()), view);
    view->SetStateSynchronization(NetworkStateSynchronization::kUnreliable);
    // Changing the mode is followed by filing again, which moves the view to the synced list.
    view->AddToUpdateLists();
    EXPECT_EQ(manager->GetSyncedViews().size(), 1u);
    view->RemoveFromUpdateLists();
    EXPECT_TRUE(manager->GetSyncedViews().empty());
}

TEST_F(NetworkViewComponentTest, AViewFromAFileWithASceneIDTakesTheLevelPrefix)
{
    struct Case
    {
        NetworkViewID id;
        AfterLoadMode mode;
        uint32_t prefix;
    };
    // The prefix is taken only when both hold: the ID is a scene ID and the object was loaded, on
    // either thread. The last two cases break one condition each and keep prefix 0.
    const Case cases[] = {
        {NetworkViewID::MakeSceneID(3), AfterLoadMode::LoadedOnMainThread, 7},
        {NetworkViewID::MakeSceneID(3), AfterLoadMode::LoadedOnLoadingThread, 7},
        {NetworkViewID::MakeAllocatedID(3), AfterLoadMode::LoadedOnLoadingThread, 0},
        {NetworkViewID::MakeSceneID(3), AfterLoadMode::CreatedOrCopied, 0},
    };
    manager->SetLevelPrefix(7);
    for (const Case& c : cases)
    {
        NetworkView* view = MakeView("Loaded", c.id);
        // Called by hand, as no file is loaded here. MakeView has already set the ID, which
        // AfterLoad needs to tell a scene ID from an allocated one.
        view->AfterLoad(c.mode);
        EXPECT_EQ(view->GetViewID().levelPrefix, c.prefix) << static_cast<int>(c.mode);
    }
}

TEST_F(NetworkViewComponentTest, AGroupOutsideZeroToThirtyOneIsRefused)
{
    NetworkView* view = MakeView("Cube", NetworkViewID::MakeSceneID(1));
    // Sets the highest valid group first. The refused 32 must leave 31 in place, which a view
    // still at group 0 could not tell apart from a reset.
    view->SetGroup(31);
    ScopedLogRecorder log;
    view->SetGroup(32);
    EXPECT_EQ(log.Count("Groups must be between 0 and 31."), 1);
    EXPECT_EQ(view->GetGroup(), 31u);
}

TEST_F(NetworkViewComponentTest, ScopeForAPlayerNotConnectedFailsAndSlotsBeyondTheVectorsAreInScope)
{
    NetworkView* view = MakeView("Cube", NetworkViewID::MakeSceneID(4));
    ScopedLogRecorder log;
    // No player is connected, so index 3 names nobody; the call returns false and logs instead of
    // making room for the slot.
    EXPECT_FALSE(view->SetScope(3, false));
    EXPECT_EQ(log.Count("Player index 3 not found when setting scope in network view SceneID: 4 Level Prefix: 0"), 1);
    // Slot 40 has no entry in the view's records. The two questions then have opposite answers: no
    // initial state was sent, but the player is in scope.
    EXPECT_FALSE(view->GetInitialStateSent(40));
    EXPECT_TRUE(view->CheckScope(40));
}

TEST_F(NetworkViewComponentTest, SceneViewIDsNumberOnFromTheHighestAndStopAtTheLargestEncodable)
{
    // With no views the numbering starts at 1, because 0 is not a valid scene ID.
    EXPECT_EQ(manager->NextSceneViewID(), NetworkViewID::MakeSceneID(1));
    MakeView("A", NetworkViewID::MakeSceneID(5));
    MakeView("B", NetworkViewID::MakeSceneID(2));
    MakeView("C", NetworkViewID::MakeAllocatedID(90));
    // One more than the highest scene ID, max(5, 2) + 1 = 6. The gaps at 1, 3 and 4 are not
    // filled, and the allocated ID 90 does not count.
    EXPECT_EQ(manager->NextSceneViewID(), NetworkViewID::MakeSceneID(6));

    MakeView("Last", NetworkViewID::MakeSceneID(NetworkViewID::kMaxSceneID));
    ScopedLogRecorder log;
    // Past the largest ID there is no next number. The caller gets the unassigned ID and one
    // error, and must check for it, even though lower numbers are free.
    EXPECT_EQ(manager->NextSceneViewID(), NetworkViewID::Unassigned());
    EXPECT_EQ(log.Messages(LogType::Error).size(), 1u);
}

TEST_F(NetworkViewComponentTest, AnInvalidOrDuplicateSceneIDIsFixed)
{
    NetworkView* first = MakeView("A", NetworkViewID::MakeSceneID(5));
    // Both views hold ID 5 on purpose, so that asking for 5 again for the second one is a
    // duplicate.
    NetworkView* second = MakeView("B", NetworkViewID::MakeSceneID(5));
    struct Case
    {
        NetworkViewID id;
        NetworkViewID expected;
        const char* logged;
    };
    // A free ID passes unchanged and unlogged. For 0 and for the taken 5 the answer is the next
    // number after the highest in use, 5 + 1 = 6.
    const Case cases[] = {
        {NetworkViewID::MakeSceneID(8), NetworkViewID::MakeSceneID(8), nullptr},
        {NetworkViewID::MakeSceneID(0), NetworkViewID::MakeSceneID(6),
         "Fixing invalid scene view ID SceneID: 0 Level Prefix: 0"},
        {NetworkViewID::MakeSceneID(5), NetworkViewID::MakeSceneID(6),
         "Fixing invalid scene view ID SceneID: 5 Level Prefix: 0"},
    };
    for (const Case& c : cases)
    {
        ScopedLogRecorder log;
        // The answer is returned and not stored in the view: the third case gets 6 again, although
        // the second was already given 6 and the first 8.
        EXPECT_EQ(manager->ValidateSceneViewID(*second, c.id), c.expected);
        EXPECT_EQ(log.Count(), c.logged != nullptr ? 1u : 0u);
        if (c.logged != nullptr)
        {
            EXPECT_EQ(log.Count(c.logged), 1);
        }
    }
    EXPECT_EQ(manager->ValidateSceneViewID(*first, NetworkViewID::MakeSceneID(7)), NetworkViewID::MakeSceneID(7));
}

TEST_F(NetworkViewComponentTest, ALookupMissLogsAndFindsNoView)
{
    MakeView("A", NetworkViewID::MakeSceneID(1));
    ScopedLogRecorder log;
    EXPECT_EQ(manager->ViewIDToNetworkView(NetworkViewID::MakeSceneID(2)), nullptr);
    // A miss is not silent: the caller gets null and must handle it, and the log names the ID that
    // was asked for.
    EXPECT_EQ(log.Count("View ID SceneID: 2 Level Prefix: 0 not found during lookup. Strange behaviour may occur"), 1);
}

TEST_F(NetworkViewComponentTest, ADestroyedViewLeavesEveryList)
{
    MakeView("Gone", NetworkViewID::MakeSceneID(1));
    // Destroying the object alone has to take its view out of the manager's lists; the test makes
    // no call to remove it. A view left there would be a dangling pointer.
    DestroyGameObjectHierarchy(*gameObjects.back());
    gameObjects.pop_back();
    EXPECT_TRUE(manager->GetAllViews().empty());
    EXPECT_TRUE(manager->GetSyncedViews().empty());
    ScopedLogRecorder log;
    // The lookup by ID must forget the view as well, or it would hand out a destroyed object.
    EXPECT_EQ(manager->ViewIDToNetworkView(NetworkViewID::MakeSceneID(1)), nullptr);
}
