// State synchronisation between network managers on the kit's in-memory wire: who gets initial states and
// updates, what a receiver accepts, and what a hostile or broken packet can (not) do.

#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using NetworkKit::BitStream;

namespace
{
    // Runs network managers against each other on an in-memory wire and checks which transform
    // states travel, who accepts them and what is logged. SetUp leaves a server with one joined
    // client; AddCube gives a manager a view, and two cubes with the same ID on different managers
    // are copies of one object. Step moves the wire and then the managers, which carries states
    // between the copies. Refusal tests skip the wire: StateMessage builds the bytes and Inject
    // hands them over under a chosen sender. TearDown destroys what the managers and gameObjects
    // lists still hold.
    class NetworkViewSyncTest : public ::testing::Test
    {
    protected:
        // The asserts are fatal, and a fatal failure in SetUp keeps the test body from running, so
        // a test can rely on a connected client.
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            server = AddManager("10.0.0.1");
            client = AddManager("10.0.0.2");
            ASSERT_EQ(server->InitializeServer(4, 7000, false), 0);
            ASSERT_TRUE(Join(client));
        }

        // Views go before the managers they are filed with. The lists must hold live objects only,
        // so a test that destroys a cube itself has to take it off gameObjects first.
        void TearDown() override
        {
            for (Fenra::GameObject* gameObject : gameObjects)
                DestroyGameObjectHierarchy(*gameObject);
            for (NetworkManager* manager : managers)
                DestroyObjectImmediate(manager);
        }

        NetworkManager* AddManager(const std::string& ip)
        {
            NetworkManager* manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport(ip)));
            // An empty sink takes the managers' messages, so no test needs an object that handles
            // them.
            manager->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
            // Being on this list is what makes Step update the manager and TearDown destroy it.
            managers.push_back(manager);
            return manager;
        }

        // The address and port are those of the server set up in SetUp. A zero from Connect means
        // only that the attempt has started, so the result is read from IsClient after five
        // cycles.
        bool Join(NetworkManager* joiner)
        {
            if (joiner->Connect("10.0.0.1", 7000, 0, "") != 0)
                return false;
            Step(500);
            return joiner->IsClient();
        }

        // Time passes in whole cycles of 100 ms, rounded up: 300 gives three cycles, 250 would
        // also give three, and 0 gives none.
        void Step(uint64_t milliseconds)
        {
            for (uint64_t passed = 0; passed < milliseconds; passed += 100)
            {
                // The wire moves first, so packets that become due in this cycle are there when
                // the managers update. The managers then run in the order they were added, the
                // server before the clients.
                wire.Advance(100);
                for (NetworkManager* manager : managers)
                    manager->Update();
            }
        }

        NetworkView* AddCube(NetworkManager* manager, NetworkViewID id,
                             int32_t mode = NetworkStateSynchronization::kReliableDeltaCompressed)
        {
            Fenra::GameObject& gameObject = CreateGameObject("Cube", {"Transform"});
            gameObjects.push_back(&gameObject);
            auto* view = static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::kClassID));
            view->SetStateSynchronization(mode);
            // The view is filed before it gets its ID, so the manager already knows it when
            // SetViewID runs; tests read the owner straight after this call. Mode kOff files it as
            // unsynced.
            manager->FileView(*view, mode != NetworkStateSynchronization::kOff);
            view->SetViewID(id);
            return view;
        }

        // Dereferences without a check, which holds because AddCube creates its objects with a
        // Transform.
        static Transform& TransformOf(NetworkView* view) { return *view->GetGameObject()->GetComponent<Transform>(); }

        /// A state message as a sender writes it, with a plain payload of the Transform's values.
        static std::vector<uint8_t> StateMessage(uint8_t id, const NetworkViewID& viewID, const Vector3f& position,
                                                 size_t keepBytes = 0)
        {
            BitStream stream;
            // The order is fixed: the byte 27, eight bytes of time, the message ID, the view ID,
            // then the values. The first three parts take 10 bytes, which the truncation cases
            // count on.
            stream.WriteUInt8(27);
            stream.WriteUInt64(1234);
            stream.WriteUInt8(id);
            viewID.Write(stream);
            // False makes the packer write; the layout test passes true to read. It takes its
            // values by reference, hence the local copies below.
            BitStreamPacker packer(stream, false);
            Vector3f p = position;
            Quaternionf q(0, 0, 0, 1);
            Vector3f s(1, 1, 1);
            packer.SerializeVector3(p, 0);
            packer.SerializeQuaternion(q, 0);
            packer.SerializeVector3(s, 0);
            std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
            if (keepBytes != 0)
                bytes.resize(keepBytes);
            return bytes;
        }

        // The packet is handled before this returns, so a test can check the result without a
        // Step. The sender is whatever the test claims, which lets it pose as a peer that never
        // connected.
        static void Inject(NetworkManager* manager, const NetworkKit::SystemAddress& sender,
                           const std::vector<uint8_t>& bytes)
        {
            auto packet = std::make_unique<NetworkKit::Packet>();
            packet->systemAddress = sender;
            packet->data = bytes;
            manager->HandlePacket(std::move(packet));
        }

        NetworkKit::SystemAddress ServerAddress() const { return server->GetPeer().GetInternalID(); }
        NetworkKit::SystemAddress ClientAddress() const { return client->GetPeer().GetInternalID(); }

        // One wire serves all the peers, and its time moves only in Step; between two Steps
        // nothing is delivered.
        NetworkKit::MemoryWire wire;
        NetworkManager* server = nullptr;
        NetworkManager* client = nullptr;
        std::vector<NetworkManager*> managers;
        std::vector<Fenra::GameObject*> gameObjects;
    };

    // A scene ID is the same number on each manager, so cubes made with it on several managers are
    // copies of one object.
    const NetworkViewID kSyncCubeID = NetworkViewID::MakeSceneID(1);
} // namespace

TEST_F(NetworkViewSyncTest, TheServersTransformReachesTheClient)
{
    NetworkView* sent = AddCube(server, kSyncCubeID);
    NetworkView* received = AddCube(client, kSyncCubeID);
    // The rotation is a unit quaternion (0.36 + 0.64 = 1), and position and scale differ from
    // their defaults, so a value that was not sent would show.
    TransformOf(sent).SetLocalTRS(Vector3f(2, 3, 4), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(1, 2, 1));
    Step(300);
    EXPECT_TRUE(received->HasReceivedInitialState());
    EXPECT_EQ(TransformOf(received).GetLocalPosition(), Vector3f(2, 3, 4));
    EXPECT_EQ(TransformOf(received).GetLocalScale(), Vector3f(1, 2, 1));
    EXPECT_NEAR(TransformOf(received).GetLocalRotation().y, 0.6f, 1e-6f);

    // The first state arrived as an initial state; this second move has to travel as an update to
    // a view that already has one.
    TransformOf(sent).SetLocalPosition(Vector3f(-5, 3, 4));
    Step(200);
    EXPECT_EQ(TransformOf(received).GetLocalPosition(), Vector3f(-5, 3, 4));
}

TEST_F(NetworkViewSyncTest, NothingMovedSendsNoUpdateWhileAJoinerStillGetsTheWholeState)
{
    NetworkView* sent = AddCube(server, kSyncCubeID);
    NetworkView* received = AddCube(client, kSyncCubeID);
    TransformOf(sent).SetLocalPosition(Vector3f(1, 0, 0));
    // The send messages counted below are logged at this debug level. Without it the count of 0
    // would prove nothing.
    server->SetDebugLevel(2);
    Step(300);
    ScopedLogRecorder log;
    // The move is 0.000005, half of the 0.00001 that counts as a change, so the server holds it
    // back and the client stays at exactly 1.
    TransformOf(sent).SetLocalPosition(Vector3f(1.000005f, 0, 0));
    Step(300);
    EXPECT_EQ(log.CountContaining("Sending generic state update"), 0u);
    EXPECT_EQ(TransformOf(received).GetLocalPosition(), Vector3f(1, 0, 0));

    NetworkManager* late = AddManager("10.0.0.3");
    NetworkView* lateView = AddCube(late, kSyncCubeID);
    ASSERT_TRUE(Join(late));
    ASSERT_EQ(server->GetConnectionCount(), 2);
    // Joining ran five more cycles under the same recorder. The newcomer's initial state must not
    // set off an update for the client that was already there.
    EXPECT_EQ(log.CountContaining("Sending generic state update"), 0u);
    EXPECT_GE(log.CountContaining("Sending generic initial state update"), 1u);
    EXPECT_TRUE(lateView->HasReceivedInitialState());
    // The newcomer gets the current value, including the small move the first client was not sent.
    // The two clients therefore hold slightly different positions, by less than one delta.
    EXPECT_EQ(TransformOf(lateView).GetLocalPosition(), Vector3f(1.000005f, 0, 0));
}

TEST_F(NetworkViewSyncTest, UnreliableViewsSendEveryCycleWithoutDelta)
{
    NetworkView* sent = AddCube(server, kSyncCubeID, NetworkStateSynchronization::kUnreliable);
    NetworkView* received = AddCube(client, kSyncCubeID, NetworkStateSynchronization::kUnreliable);
    Step(200);
    server->SetDebugLevel(2);
    ScopedLogRecorder log;
    // A tenth of the delta that a reliable view would hold back, yet it has to arrive exactly.
    TransformOf(sent).SetLocalPosition(Vector3f(0.000001f, 0, 0));
    Step(300);
    // Three cycles of 100 ms give three updates, although the position changed just once.
    EXPECT_EQ(log.CountContaining("Sending generic state update"), 3u);
    // An unreliable view compares with nothing, so it keeps no record of what it last sent.
    EXPECT_TRUE(sent->GetSendState().empty());
    EXPECT_EQ(TransformOf(received).GetLocalPosition(), Vector3f(0.000001f, 0, 0));
}

TEST_F(NetworkViewSyncTest, NothingIsSentWithTheGroupOffANullRateOrNoPlayers)
{
    struct Case
    {
        const char* name;
        void (*prepare)(NetworkManager& server, NetworkManager& client, NetworkView& view);
    };
    // The order matters: the last case disconnects the client, which does not join again, so the
    // cases before it must be the ones that need a player.
    const Case cases[] = {
        {"group off", [](NetworkManager& s, NetworkManager&, NetworkView& v)
         { s.SetSendingGlobal(static_cast<int32_t>(v.GetGroup()), false); }},
        {"send rate 0", [](NetworkManager& s, NetworkManager&, NetworkView&) { s.SetSendRate(0); }},
        {"no players", [](NetworkManager&, NetworkManager& c, NetworkView&) { c.Disconnect(100, true); }},
    };
    for (const Case& c : cases)
    {
        NetworkView* view = AddCube(server, kSyncCubeID);
        // The group is set before prepare, because the first case reads it from the view to know
        // which group to switch off.
        view->SetGroup(3);
        c.prepare(*server, *client, *view);
        // Lets the disconnect go through, and anything already under way, before the recorder
        // starts.
        Step(500);
        server->SetDebugLevel(2);
        ScopedLogRecorder log;
        TransformOf(view).SetLocalPosition(Vector3f(9, 9, 9));
        Step(300);
        EXPECT_EQ(log.CountContaining("Sending generic"), 0u) << c.name;
        // Two cases must still have their player, so their silence comes from the group or the
        // rate and not from an empty server. The last case is recognised by its function pointer.
        EXPECT_EQ(server->GetConnectionCount(), c.prepare == cases[2].prepare ? 0 : 1) << c.name;
        server->SetDebugLevel(0);
        // The next case adds a cube with the same view ID, so this one has to go now, and off the
        // list so that TearDown does not destroy it twice.
        DestroyGameObjectHierarchy(*gameObjects.back());
        gameObjects.pop_back();
        server->SetSendRate(15);
        server->SetSendingGlobal(3, true);
    }
}

TEST_F(NetworkViewSyncTest, AClientSendsOnlyItsOwnViewsAndTheServerTakesThemFromTheOwner)
{
    // An ID allocated by the client marks the client as owner. Both sides work this out from the
    // ID, as the two owner checks below show.
    const NetworkViewID own = client->AllocateViewID();
    ASSERT_FALSE(own == NetworkViewID::Unassigned());
    NetworkView* clientOwn = AddCube(client, own);
    NetworkView* serverCopy = AddCube(server, own);
    NetworkView* clientScene = AddCube(client, kSyncCubeID);
    NetworkView* serverScene = AddCube(server, kSyncCubeID);
    EXPECT_EQ(clientOwn->GetOwnerAddress(), ClientAddress());
    EXPECT_EQ(serverCopy->GetOwnerAddress(), ClientAddress());
    EXPECT_TRUE(clientScene->GetOwnerAddress().IsUnassigned());

    TransformOf(clientOwn).SetLocalPosition(Vector3f(7, 0, 0));
    // The client moves a view it does not own. The server's copy must stay at 0 and the client's
    // must be set back from 8 to 0.
    TransformOf(clientScene).SetLocalPosition(Vector3f(8, 0, 0));
    Step(300);
    EXPECT_EQ(TransformOf(serverCopy).GetLocalPosition(), Vector3f(7, 0, 0));
    EXPECT_EQ(TransformOf(serverScene).GetLocalPosition(), Vector3f(0, 0, 0));
    // The server's own view came back to the client, which does not take it for the one it owns.
    EXPECT_EQ(TransformOf(clientScene).GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST_F(NetworkViewSyncTest, AStateMessageIsTimeIDViewIDAndPayload)
{
    NetworkView* view = AddCube(server, NetworkViewID::MakeSceneID(5), NetworkStateSynchronization::kUnreliable);
    TransformOf(view).SetLocalPosition(Vector3f(1, 2, 3));
    BitStream stream;
    ASSERT_TRUE(view->WriteState(stream, nullptr, nullptr, NetworkMessageID::kStateUpdate));
    // 10 bytes of header, 16 bits of view ID and 10 floats (3 position, 4 rotation, 3 scale) make
    // 80 + 16 + 320 = 416 bits, or 52 bytes.
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), (1u + 8 + 1) * 8 + 16 + 10 * 32);
    EXPECT_EQ(stream.GetData()[0], 27);
    uint64_t time = 0;
    uint8_t id = 0;
    stream.IgnoreBytes(1);
    stream.ReadUInt64(time);
    stream.ReadUInt8(id);
    // No Step runs between writing and reading, so the clock still shows the time that was
    // written.
    EXPECT_EQ(time, server->GetPeer().NowMS());
    EXPECT_EQ(id, 127);
    NetworkViewID read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read, NetworkViewID::MakeSceneID(5));
    float x = 0;
    BitStreamPacker packer(stream, true);
    packer.SerializeFloat(x, 0);
    // The position leads the payload, and its first float comes back unchanged: with no earlier
    // state to compare with, the values are written in full.
    EXPECT_EQ(x, 1.0f);
}

TEST_F(NetworkViewSyncTest, TheClientRefusesStatesItMustNotTake)
{
    // No cycle runs in this test, so this reliable view has no initial state when the update
    // arrives. That is what the first case needs.
    NetworkView* scene = AddCube(client, kSyncCubeID);
    NetworkView* unreliable = AddCube(client, NetworkViewID::MakeSceneID(2), NetworkStateSynchronization::kUnreliable);
    NetworkView* own = AddCube(client, client->AllocateViewID());
    NetworkKit::SystemAddress stranger;
    ASSERT_TRUE(stranger.FromNumericString("10.0.0.9:7000"));
    struct Case
    {
        const char* name;
        NetworkView* view;
        NetworkKit::SystemAddress sender;
        NetworkViewID id;
        const char* logged;
        bool moves;
    };
    const Case cases[] = {
        {"update before initial", scene, ServerAddress(), kSyncCubeID,
         "Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state has ever been sent. "
         "Ignoring message.\n",
         false},
        {"unreliable update", unreliable, ServerAddress(), NetworkViewID::MakeSceneID(2), nullptr, true},
        {"own view", own, ServerAddress(), own->GetViewID(),
         "State update for an object this players owns has been received. Packet was ignored.", false},
        {"not the server", unreliable, stranger, NetworkViewID::MakeSceneID(2),
         "State update was received from someone else than the server. Packet was ignored. Sender was "
         "10.0.0.9:7000",
         false},
    };
    for (const Case& c : cases)
    {
        // The second case moves the view that the last case uses again. Without this reset it
        // would still stand at (4, 4, 4) there and look as if the stranger's packet had been
        // taken.
        TransformOf(c.view).SetLocalPosition(Vector3f(0, 0, 0));
        ScopedLogRecorder log;
        Inject(client, c.sender, StateMessage(127, c.id, Vector3f(4, 4, 4)));
        const size_t expectedErrors = c.logged != nullptr ? 1u : 0u;
        // Exactly one error for a refusal and none for the accepted update, so one packet cannot
        // trip two checks.
        EXPECT_EQ(log.Messages(LogType::Error).size(), expectedErrors) << c.name;
        if (c.logged != nullptr)
        {
            EXPECT_EQ(log.Count(c.logged), 1) << c.name;
        }
        EXPECT_EQ(TransformOf(c.view).GetLocalPosition() == Vector3f(4, 4, 4), c.moves) << c.name;
    }
}

TEST_F(NetworkViewSyncTest, UnknownViewsClosedGroupsAndMissingObservedAreLogged)
{
    NetworkView* view = AddCube(client, NetworkViewID::MakeSceneID(2), NetworkStateSynchronization::kUnreliable);
    {
        ScopedLogRecorder log;
        Inject(client, ServerAddress(), StateMessage(127, NetworkViewID::MakeSceneID(9), Vector3f(1, 1, 1)));
        EXPECT_EQ(log.Count("Received state update for view id' SceneID: 9 Level Prefix: 0' but the NetworkView "
                            "doesn't exist"),
                  1);
    }
    {
        client->SetDebugLevel(1);
        // Closes group 3 for player 0, the server as this client sees it. The message about it
        // needs debug level 1.
        client->SetReceivingEnabled(0, 3, false);
        view->SetGroup(3);
        ScopedLogRecorder log;
        Inject(client, ServerAddress(), StateMessage(127, view->GetViewID(), Vector3f(1, 1, 1)));
        EXPECT_EQ(log.Count("Received state update for view 'SceneID: 2 Level Prefix: 0' and ignored it because "
                            "the channel 3 is disabled.\n"),
                  1);
        EXPECT_EQ(TransformOf(view).GetLocalPosition(), Vector3f(0, 0, 0));
        // Back to an open group; otherwise the next block's messages would be dropped before the
        // observed object is looked at.
        view->SetGroup(0);
    }
    {
        view->SetObserved(nullptr);
        ScopedLogRecorder log;
        for (int i = 0; i < 2; ++i)
            Inject(client, ServerAddress(), StateMessage(127, view->GetViewID(), Vector3f(1, 1, 1)));
        // Two packets give two messages: the error is repeated for each packet and not limited to
        // the first.
        EXPECT_EQ(log.Count("Receiving state for an object whose network view exists but the observed object no "
                            "longer exists"),
                  2);
    }
}

TEST_F(NetworkViewSyncTest, AnUnsupportedObservedClassIsAnError)
{
    NetworkView* view = AddCube(server, kSyncCubeID);
    // The view observes itself, and a NetworkView is not a class whose state can be packed.
    // WriteState has to return false as well as log.
    view->SetObserved(view);
    ScopedLogRecorder log;
    BitStream stream;
    EXPECT_FALSE(view->WriteState(stream, nullptr, nullptr, NetworkMessageID::kStateUpdate));
    EXPECT_EQ(log.Count("Network View synchronization of  Cube is not supported. Pack the state manually from a "
                        "script."),
              1);
}

TEST_F(NetworkViewSyncTest, HostilePacketsAreLoggedAndMoveNothing)
{
    NetworkView* serverView = AddCube(server, kSyncCubeID);
    NetworkView* clientView = AddCube(client, kSyncCubeID);
    NetworkView* unreliable = AddCube(client, NetworkViewID::MakeSceneID(2), NetworkStateSynchronization::kUnreliable);
    Step(300);
    // Shows that normal traffic between the two sides works before the bad packets are tried.
    ASSERT_TRUE(clientView->HasReceivedInitialState());
    struct Case
    {
        const char* name;
        NetworkManager* receiver;
        NetworkView* view;
        NetworkKit::SystemAddress sender;
        std::vector<uint8_t> bytes;
    };
    // The refusal test accepts a packet built this way for the same kind of view, so the truncated
    // cases fail because of their length alone.
    const std::vector<uint8_t> whole = StateMessage(127, NetworkViewID::MakeSceneID(2), Vector3f(5, 5, 5));
    // Cutting 5 of 52 bytes removes the last scale value and one byte of the one before it.
    // Position and rotation are still complete, so this checks that a state is not applied in
    // part. Keeping 10 bytes ends the packet just before the view ID.
    const Case cases[] = {
        {"client writes the server's view", server, serverView, ClientAddress(),
         StateMessage(127, kSyncCubeID, Vector3f(5, 5, 5))},
        {"truncated", client, unreliable, ServerAddress(), std::vector<uint8_t>(whole.begin(), whole.end() - 5)},
        {"truncated before the view ID", client, unreliable, ServerAddress(),
         std::vector<uint8_t>(whole.begin(), whole.begin() + 10)},
        {"unknown view", client, unreliable, ServerAddress(),
         StateMessage(127, NetworkViewID::MakeSceneID(77), Vector3f(5, 5, 5))},
    };
    for (const Case& c : cases)
    {
        // Compared with the position before the packet, so the check does not depend on where
        // earlier traffic left the view.
        const Vector3f before = TransformOf(c.view).GetLocalPosition();
        ScopedLogRecorder log;
        Inject(c.receiver, c.sender, c.bytes);
        EXPECT_EQ(TransformOf(c.view).GetLocalPosition(), before) << c.name;
        EXPECT_GE(log.Messages(LogType::Error).size(), 1u) << c.name;
    }
}

TEST_F(NetworkViewSyncTest, AnUpdateRecipientLagsByLessThanTwoDeltasAfterAJoinAndHealsOnTheNextChange)
{
    // The cycle that sends a joiner its initial state leaves that state as the send state, so the player who
    // only got an update may hold a value up to one delta further off than the record says.
    NetworkView* sent = AddCube(server, kSyncCubeID);
    NetworkView* received = AddCube(client, kSyncCubeID);
    Step(300);
    // Away from zero: an initial state is delta-coded against zeros, so values within a delta of zero stay 0.
    const float delta = 0.00001f;
    TransformOf(sent).SetLocalPosition(Vector3f(1, 0, 0));
    Step(200);
    // 0.8 delta from the sent value of 1 is too little for an update, so the client stays at
    // exactly 1.
    TransformOf(sent).SetLocalPosition(Vector3f(1 + 0.8f * delta, 0, 0));
    Step(200);
    EXPECT_EQ(TransformOf(received).GetLocalPosition().x, 1.0f);

    NetworkManager* late = AddManager("10.0.0.3");
    AddCube(late, kSyncCubeID);
    // The newcomer's initial state carries 1 + 0.8 delta, and the record of what was sent moves
    // there too, although the first client still holds 1.
    ASSERT_TRUE(Join(late));
    // Only 0.9 delta from the record, so nothing is sent, while the first client is now 1.7 delta
    // behind.
    TransformOf(sent).SetLocalPosition(Vector3f(1 + 1.7f * delta, 0, 0));
    Step(300);
    const float lag = std::fabs(TransformOf(received).GetLocalPosition().x - (1 + 1.7f * delta));
    EXPECT_GT(lag, delta);
    EXPECT_LT(lag, 2 * delta);

    // 1.85 - 0.8 = 1.05 delta from the record, which is enough. The update carries the value
    // itself and not a difference, so the first client's whole lag goes at once.
    TransformOf(sent).SetLocalPosition(Vector3f(1 + 1.85f * delta, 0, 0));
    Step(200);
    EXPECT_EQ(TransformOf(received).GetLocalPosition().x, 1 + 1.85f * delta);
}

TEST_F(NetworkViewSyncTest, DisconnectingForgetsInitialStatesAndOwners)
{
    NetworkView* view = AddCube(server, kSyncCubeID);
    Step(200);
    // The client may sit in either slot, so one of the two is enough here; after the disconnect
    // both must be clear.
    ASSERT_TRUE(view->GetInitialStateSent(0) || view->GetInitialStateSent(1));
    ASSERT_FALSE(view->GetOwnerAddress().IsUnassigned());
    server->Disconnect(0, false);
    EXPECT_FALSE(view->GetInitialStateSent(0));
    EXPECT_FALSE(view->GetInitialStateSent(1));
    EXPECT_TRUE(view->GetOwnerAddress().IsUnassigned());
}
