// Remote procedure calls between network managers on the in-memory wire: who sends, who relays, who invokes,
// and what each refusal says.

#include "Runtime/Network/NetworkRPCTestSupport.h"

#include "tests/LogRecorder.h"

#include <algorithm>
#include <cctype>

using NetworkRPCTest::kRefuse;

namespace
{
    // Managers and views run in parallel: index 0 is the server, 1 the first client, 2 the second,
    // and these indexes match the player IDs that the tests expect as senders. A test may
    // therefore pick the caller with views[n] and check the listener with managers[n].
    class NetworkRPCRoutingTest : public NetworkRPCTest::World
    {
    protected:
        void SetUp() override
        {
            // The base SetUp comes first: it starts the class registry and installs the script
            // hooks before StartSession creates a manager.
            World::SetUp();
            StartSession(2);
            server = managers[0];
            first = managers[1];
            second = managers[2];
            for (NetworkManager* manager : managers)
                views.push_back(AddView(manager, "Board", kBoardID));
        }

        NetworkManager* server = nullptr;
        NetworkManager* first = nullptr;
        NetworkManager* second = nullptr;
        /// The board's view on the server and on each client.
        std::vector<NetworkView*> views;
        // One scene ID for the three views. A call names its view by ID, so each peer finds its
        // own "Board" under the ID that the sender wrote.
        const NetworkViewID kBoardID = NetworkViewID::MakeSceneID(3);
    };
} // namespace

TEST_F(NetworkRPCRoutingTest, ModeAllRunsOnTheSenderFirstAndThenEverywhere)
{
    std::vector<int32_t> arguments = {7, -1};
    // The sender's own run happens inside this call, which is why it is checked before Step has
    // moved the wire.
    views[1]->RPC("SetScore", RPCModeBits::kAll, &arguments);
    ASSERT_EQ(Heard(first), std::vector<std::string>{"Board.SetScore(7,-1) from 1"}) << "at once, before any step";
    EXPECT_TRUE(Heard(server).empty());
    Step(200);
    EXPECT_EQ(Heard(server), std::vector<std::string>{"Board.SetScore(7,-1) from 1"});
    // The sender recorded here is 0, not 1: a peer sees whoever handed it the call, and for the
    // second client that is the relaying server.
    EXPECT_EQ(Heard(second), std::vector<std::string>{"Board.SetScore(7,-1) from 0"}) << "relayed by the server";
    EXPECT_EQ(Heard(first).size(), 1u) << "the sender does not hear it again";
}

TEST_F(NetworkRPCRoutingTest, EachModeReachesItsReceivers)
{
    struct Case
    {
        const char* name;
        int sender;
        int32_t mode;
        // Indexes into managers of the peers that must hear the call exactly once; the rest must
        // hear nothing.
        std::vector<size_t> heardBy;
    };
    const Case cases[] = {
        {"client to the server", 1, RPCModeBits::kServer, {0}},
        {"client to the others", 1, RPCModeBits::kOthers, {0, 2}},
        {"server to the others", 0, RPCModeBits::kOthers, {1, 2}},
        {"server to all", 0, RPCModeBits::kAll, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one session, so calls heard in the case before would otherwise be
        // counted again.
        invocations.clear();
        std::vector<int32_t> arguments = {5};
        views[static_cast<size_t>(c.sender)]->RPC("SetScore", c.mode, &arguments);
        Step(200);
        for (size_t peer = 0; peer < managers.size(); ++peer)
        {
            const bool expected = std::find(c.heardBy.begin(), c.heardBy.end(), peer) != c.heardBy.end();
            // Comparing counts, not mere presence, also catches a double delivery. For "client to
            // the others" the expected counts are 1, 0, 1: the calling client must not hear
            // itself.
            EXPECT_EQ(Heard(managers[peer]).size(), expected ? 1u : 0u) << "peer " << peer;
        }
    }
}

TEST_F(NetworkRPCRoutingTest, ACallToAnotherClientIsRelayedByTheServerUnchanged)
{
    // The "Received RPC" lines counted below come from the relaying server and from the target, so
    // the debug level is raised on those two.
    server->SetDebugLevel(2);
    second->SetDebugLevel(2);
    ScopedLogRecorder log;
    std::vector<int32_t> arguments = {11, 12, 13};
    views[1]->RPCToPlayer("SetScore", second->GetPlayerID(), &arguments);
    // The call makes two hops, client to server and server to client, within three rounds of 100
    // ms.
    Step(300);
    EXPECT_TRUE(Heard(server).empty()) << "the server relays without invoking";
    EXPECT_EQ(Heard(second), std::vector<std::string>{"Board.SetScore(11,12,13) from 0"});
    EXPECT_TRUE(Heard(first).empty());
    // A call to one player shows up as mode 3 on both hops. The client's address is matched only
    // up to the colon, as the test does not fix its port; the server's port 7000 is known.
    EXPECT_EQ(log.CountContaining("Received RPC 'SetScore'- mode 3 - sender 10.0.0.2:"), 1u) << "at the server";
    EXPECT_EQ(log.CountContaining("Received RPC 'SetScore'- mode 3 - sender 10.0.0.1:7000"), 1u) << "at the target";

    // A client to the server directly, and the server to a client, carry relay bit 0.
    invocations.clear();
    // Player 0 is the server, so this call ends after one hop and keeps its real sender, 2.
    views[2]->RPCToPlayer("SetScore", 0, &arguments);
    views[0]->RPCToPlayer("SetScore", first->GetPlayerID(), &arguments);
    Step(200);
    EXPECT_EQ(Heard(server), std::vector<std::string>{"Board.SetScore(11,12,13) from 2"});
    EXPECT_EQ(Heard(first), std::vector<std::string>{"Board.SetScore(11,12,13) from 0"});
}

namespace
{
    // One way for a call to be turned down. The action is a plain function pointer, so its lambda
    // cannot capture and gets the peers and views as parameters.
    struct RefusalCase
    {
        const char* name;
        void (*act)(NetworkManager& server, NetworkManager& first, NetworkManager& second,
                    const std::vector<NetworkView*>& views);
        // Part of the log line to look for, or null when the case checks only that nothing was
        // invoked.
        const char* message;
    };

    // At namespace scope because a lambda without captures can still use variables of static
    // storage.
    std::vector<int32_t> g_OneArgument = {1};
    // The 1 stands before kRefuse on purpose: the packer has already written one int when it gives
    // up, so the case covers a half-written call.
    std::vector<int32_t> g_RefusedArguments = {1, kRefuse};

    const RefusalCase kRefusalCases[] = {
        {"disconnected",
         [](NetworkManager&, NetworkManager&, NetworkManager& second, const std::vector<NetworkView*>& views)
         {
             second.Disconnect(0, true);
             // Mode kAll normally runs on the sender at once, so this also shows that a
             // disconnected sender does not invoke the call locally.
             views[2]->RPC("SetScore", RPCModeBits::kAll, &g_OneArgument);
         },
         "Can't send RPC function since no connection was started."},
        {"group off",
         [](NetworkManager&, NetworkManager& first, NetworkManager&, const std::vector<NetworkView*>& views)
         {
             first.SetDebugLevel(1);
             // The view moves to group 4 and only that group is switched off; both the broadcast
             // and the call to one player must then be refused.
             views[1]->SetGroup(4);
             first.SetSendingGlobal(4, false);
             views[1]->RPC("SetScore", RPCModeBits::kAll, &g_OneArgument);
             views[1]->RPCToPlayer("SetScore", 0, &g_OneArgument);
         },
         "RPC SetScore is ignored since the group of its network view is disabled."},
        {"a target the server does not know",
         [](NetworkManager&, NetworkManager&, NetworkManager&, const std::vector<NetworkView*>& views)
         { views[0]->RPCToPlayer("SetScore", 9, &g_OneArgument); },
         "Can't send RPC function because the target is not connected to the server."},
        {"refused arguments",
         [](NetworkManager&, NetworkManager&, NetworkManager&, const std::vector<NetworkView*>& views)
         { views[1]->RPC("SetScore", RPCModeBits::kAll, &g_RefusedArguments); },
         nullptr},
        {"the sender's receiving mask lacks the group",
         [](NetworkManager& server, NetworkManager&, NetworkManager&, const std::vector<NetworkView*>& views)
         {
             server.SetDebugLevel(1);
             // Player 1, group 0: the call leaves the client and is turned down on arrival. With
             // kOthers the client does not run it itself, and the second client must not get a
             // relay.
             server.SetReceivingEnabled(1, 0, false);
             views[1]->RPC("SetScore", RPCModeBits::kOthers, &g_OneArgument);
         },
         "RPC SetScore is ignored since the group of the network view is disabled."},
        {"the client's sending mask lacks the group",
         [](NetworkManager&, NetworkManager& first, NetworkManager&, const std::vector<NetworkView*>& views)
         {
             // The mask is the one towards the server, player 0. It stops the call to player 2 as
             // well, since that call would travel through the server.
             first.SetSendingEnabled(0, 0, false);
             views[1]->RPCToPlayer("SetScore", 0, &g_OneArgument);
             views[1]->RPCToPlayer("SetScore", 2, &g_OneArgument);
         },
         nullptr},
    };

    class NetworkRPCRefusalTest : public NetworkRPCRoutingTest, public ::testing::WithParamInterface<RefusalCase>
    {
    };
} // namespace

TEST_P(NetworkRPCRefusalTest, SaysWhyAndSendsNothing)
{
    const RefusalCase& c = GetParam();
    ScopedLogRecorder log;
    c.act(*server, *first, *second, views);
    // Time for anything sent by mistake to arrive; without it the empty list would prove nothing
    // about the other peers.
    Step(300);
    EXPECT_TRUE(invocations.empty());
    if (c.message != nullptr)
    {
        // At least once, not exactly once, because a case may make more than one call, as "group
        // off" does.
        EXPECT_GE(log.CountContaining(c.message), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkRPCRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info)
                         {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "group off" becomes "group_off". Names must also stay distinct
                             // after the replacement.
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(NetworkRPCRoutingTest, ACallForAViewNobodyHasIsLoggedAndInvokesNothing)
{
    // Only the first client has this view, so the server receives a well-formed call whose ID
    // leads nowhere.
    NetworkView* stray = AddView(first, "Stray", NetworkViewID::MakeAllocatedID(77));
    ScopedLogRecorder log;
    std::vector<int32_t> arguments = {1};
    stray->RPC("SetScore", RPCModeBits::kServer, &arguments);
    Step(200);
    EXPECT_TRUE(invocations.empty());
    EXPECT_EQ(log.CountContaining("Could't invoke RPC function 'SetScore' because the networkView 'AllocatedID: 77' "
                                  "doesn't exist"),
              1u);
}

TEST_F(NetworkRPCRoutingTest, ACutEnvelopeOrARelayAskedOfAClientIsRefused)
{
    ScopedLogRecorder log;
    NetworkKit::BitStream cut;
    // Eight bits are the whole message, too few for the view ID and mode that open an envelope.
    // Sending through the peer itself goes round the packing that NetworkView would do.
    cut.WriteUInt8(0x80);
    const NetworkKit::SystemAddress serverAddress = server->GetPeer().GetInternalID();
    first->GetPeer().RPC("SetScore", cut, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                         serverAddress, false, nullptr);
    // The server names a client as the relay: only a server relays.
    NetworkKit::BitStream relay;
    // A complete envelope written by hand, and the order matters: view ID, mode in three bits,
    // relay bit, then the target player as an int32. Here that is mode 3, relay bit 1 and player
    // 2.
    kBoardID.Write(relay);
    const uint8_t mode = 3;
    relay.WriteBits(&mode, 3);
    relay.Write1();
    relay.WriteInt32(2);
    const NetworkKit::SystemAddress firstAddress = first->GetPeer().GetInternalID();
    server->GetPeer().RPC("SetScore", relay, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                          firstAddress, false, nullptr);
    Step(200);
    EXPECT_TRUE(invocations.empty());
    EXPECT_EQ(log.CountContaining("whose view ID or mode is cut short"), 1u);
    EXPECT_EQ(log.CountContaining("asking to be relayed: only a server relays"), 1u);
}
