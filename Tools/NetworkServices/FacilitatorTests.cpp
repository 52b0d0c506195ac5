// Punch-through on the in-memory wire: our facilitator at 10.0.0.7:50005 (a second one at 10.0.0.8:50005), a
// server at 10.0.0.1:7000 that stays connected to it, and a client at 10.0.0.2 that connects by the server's
// GUID. The probes go as bare datagrams, as they do over UDP.

#include "Tools/NetworkServices/Facilitator.h"
#include "Tools/NetworkServices/NetworkServicesTestSupport.h"
#include "tests/LogRecorder.h"

namespace
{
    // Facilitators and managers share one wire and clock, and each facilitator is served by a
    // stepper of its own. The helpers build a server that is already registered, so a test can go
    // straight to the client's side.
    class FacilitatorTest : public NetworkServicesTest::World
    {
    protected:
        void SetUp() override
        {
            World::SetUp();
            facilitator = AddFacilitator("10.0.0.7");
        }

        // Cleared after the world's own teardown, because the steppers hold raw pointers to these
        // objects.
        void TearDown() override
        {
            World::TearDown();
            facilitators.clear();
        }

        // The raw pointer stays good for the stepper and the caller when the vector grows, since
        // only the owning pointers move. EXPECT is used here because a fatal ASSERT cannot stand
        // in a function that returns a value.
        NetworkServices::Facilitator* AddFacilitator(const std::string& ip)
        {
            auto added = std::make_unique<NetworkServices::Facilitator>(MakePeer(ip));
            EXPECT_TRUE(added->Start(50005));
            NetworkServices::Facilitator* raw = added.get();
            facilitators.push_back(std::move(added));
            AddStepper([raw] { raw->Serve(); });
            return raw;
        }

        NetworkManager* AddNATManager(const std::string& ip)
        {
            NetworkManager* manager = AddManager(ip);
            // The getter hands out a reference, so this assignment sets the manager's own
            // facilitator address.
            manager->GetFacilitatorAddress(false) = Address("10.0.0.7:50005");
            return manager;
        }

        // Waits until the facilitator has the server's GUID in its table. Without that wait a
        // client asking at once could be told that the target is missing.
        NetworkManager* StartNATServer()
        {
            NetworkManager* server = AddNATManager("10.0.0.1");
            server->SetIncomingPassword("kept");
            EXPECT_EQ(server->InitializeServer(4, 7000, true), 0);
            EXPECT_TRUE(StepUntil([&] { return facilitator->IsConnected(server->GetPeer().GetGuid()); }));
            return server;
        }

        NetworkServices::Facilitator* facilitator = nullptr;
        std::vector<std::unique_ptr<NetworkServices::Facilitator>> facilitators;
    };
} // namespace

TEST_F(FacilitatorTest, AClientPunchesThroughToTheServerByGUIDWithTheKeptPassword)
{
    // Set up before the server starts, or the facilitator connection logged during StartNATServer
    // would be missed.
    ScopedLogRecorder log;
    NetworkManager* server = StartNATServer();
    EXPECT_EQ(log.Count("Connected to facilitator at 10.0.0.7:50005\n"), 1);
    EXPECT_TRUE(Heard(server, "OnServerInitialized 0"));

    NetworkManager* client = AddNATManager("10.0.0.2");
    const NetworkKit::GUID64 guid = server->GetPeer().GetGuid();
    ASSERT_EQ(client->ConnectByGUID(guid, 0, "kept"), 0);
    EXPECT_EQ(log.Count("Sent connect request to facilitator at 10.0.0.7:50005\n"), 1);
    EXPECT_TRUE(client->GetUseNat());
    ASSERT_TRUE(
        StepUntil([&] { return Heard(client, "OnConnectedToServer") && Heard(server, "OnPlayerConnected 1"); }));
    EXPECT_EQ(log.Count("Doing NAT punch through to " + guid.ToString() + " using 10.0.0.7:50005\n"), 1);
    EXPECT_EQ(log.Count("Successfully performed NAT punchthrough to 10.0.0.1:7000\n"), 1);
    // Matched up to the colon only, as the test does not fix the client's port.
    EXPECT_EQ(log.CountContaining("Successfully accepted NAT punchthrough connection from 10.0.0.2:"), 1u);
    EXPECT_EQ(facilitator->GetIntroductionCount(), 1);
    // The client's record of the server holds its direct address, not the facilitator's: the
    // connection runs between the two sides themselves.
    EXPECT_EQ(client->GetPlayerRecord(0)->address, Address("10.0.0.1:7000"));
}

// The facilitator knows nothing of passwords and introduces the two all the same. The refusal, 23
// at the client, comes from the server, which expects "kept".
TEST_F(FacilitatorTest, APunchThroughWithoutTheServerPasswordIsRefusedByTheServer)
{
    NetworkManager* server = StartNATServer();
    NetworkManager* client = AddNATManager("10.0.0.2");
    ASSERT_EQ(client->ConnectByGUID(server->GetPeer().GetGuid(), 0, ""), 0);
    ASSERT_TRUE(StepUntil([&] { return Heard(client, "OnFailedToConnect 23"); }));
    EXPECT_EQ(server->GetConnectionCount(), 0);
}

TEST_F(FacilitatorTest, TheFacilitatorsRefusalsEndInOnFailedToConnect)
{
    struct Case
    {
        NetworkServices::Facilitator::Answer answer;
        const char* message;
        const char* logged;
    };
    // The server stays connected to the facilitator throughout, which the last two cases need: an
    // unknown target would be answered as missing whatever the switch says.
    const Case cases[] = {
        {NetworkServices::Facilitator::Answer::TargetMissing, "OnFailedToConnect 69",
         " not connected to NAT facilitator 10.0.0.7:50005\n"},
        {NetworkServices::Facilitator::Answer::TargetLost, "OnFailedToConnect 71", " lost\n"},
        {NetworkServices::Facilitator::Answer::AttemptFailed, "OnFailedToConnect 73",
         "Initiating NAT punchthrough attempt to target "},
    };
    NetworkManager* server = StartNATServer();
    const std::string guid = server->GetPeer().GetGuid().ToString();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        facilitator->SetAnswer(c.answer);
        // A new manager for each case starts with an empty message list, so nothing from the round
        // before can satisfy the wait below.
        NetworkManager* client = AddNATManager("10.0.0.2");
        ScopedLogRecorder log;
        ASSERT_EQ(client->ConnectByGUID(server->GetPeer().GetGuid(), 0, "kept"), 0);
        // Waits for any message and then compares the whole list, so a wrong or additional one
        // fails the case at once instead of running out the wait.
        ASSERT_TRUE(StepUntil([&] { return !messages[client].empty(); }));
        EXPECT_EQ(messages[client], std::vector<std::string>{c.message});
        EXPECT_EQ(log.CountContaining(c.logged), 1u);
        EXPECT_EQ(log.CountContaining(guid), 2u) << "the target's GUID is named";
        EXPECT_EQ(server->GetConnectionCount(), 0);
        // Ends this client before the next round puts another one at the same address.
        client->Disconnect(0, true);
    }
}

// The answer switch is left at Introduce and a server is connected, so the 69 comes from a real
// lookup that finds no peer with GUID 0.
TEST_F(FacilitatorTest, AnUnknownGUIDIsReportedMissing)
{
    StartNATServer();
    NetworkManager* client = AddNATManager("10.0.0.2");
    ScopedLogRecorder log;
    ASSERT_EQ(client->ConnectByGUID(NetworkKit::GUID64{0}, 0, ""), 0);
    ASSERT_TRUE(StepUntil([&] { return Heard(client, "OnFailedToConnect 69"); }));
    EXPECT_EQ(log.Count("NAT target 0 not connected to NAT facilitator 10.0.0.7:50005\n"), 1);
}

// The facilitator sends its own failure answer only when switched to it, which it is not here. The
// 73 therefore arises on the client's side, once its probes have gone unanswered.
TEST_F(FacilitatorTest, UnansweredProbesEndIn73OnTheAskingSide)
{
    NetworkManager* server = StartNATServer();
    NetworkManager* client = AddNATManager("10.0.0.2");
    // The server's socket goes quiet: the facilitator still introduces the two, but no probe comes through.
    wire.SetSilenced(Address("10.0.0.1:7000"), true);
    ScopedLogRecorder log;
    ASSERT_EQ(client->ConnectByGUID(server->GetPeer().GetGuid(), 0, "kept"), 0);
    ASSERT_TRUE(StepUntil([&] { return !messages[client].empty(); }));
    EXPECT_EQ(facilitator->GetIntroductionCount(), 1);
    EXPECT_EQ(messages[client], std::vector<std::string>{"OnFailedToConnect 73"});
    EXPECT_EQ(log.CountContaining("Initiating NAT punchthrough attempt to target " +
                                  server->GetPeer().GetGuid().ToString() + " failed\n"),
              1u);
    wire.SetSilenced(Address("10.0.0.1:7000"), false);
}

// Silencing the facilitator's address makes the server's connection time out. Once the address is
// heard again, the server has to reconnect by itself and go on being a server.
TEST_F(FacilitatorTest, AServerThatLosesTheFacilitatorReconnects)
{
    NetworkManager* server = StartNATServer();
    const NetworkKit::SystemAddress address = Address("10.0.0.7:50005");
    wire.SetSilenced(address, true);
    // Starts after the first connection, so the single "Connected to facilitator" line counted at
    // the end is the reconnection.
    ScopedLogRecorder log;
    // The longer limit of 20000 leaves time for the silent connection to be given up as lost.
    ASSERT_TRUE(
        StepUntil([&] { return log.Count("Connection lost to NAT facilitator, reconnecting.\n") == 1; }, 20000));
    wire.SetSilenced(address, false);
    ASSERT_TRUE(StepUntil([&] { return server->GetPeer().IsConnected(address); }));
    // The server's side can see the connection before the facilitator has handled the arrival; one
    // more frame lets Serve record the GUID.
    Frame();
    EXPECT_TRUE(facilitator->IsConnected(server->GetPeer().GetGuid()));
    EXPECT_EQ(log.Count("Connected to facilitator at 10.0.0.7:50005\n"), 1);
    EXPECT_TRUE(server->IsServer());
}

TEST_F(FacilitatorTest, ARedirectMovesAConnectedServerAndOnlyTheAddressOtherwise)
{
    NetworkServices::Facilitator* second = AddFacilitator("10.0.0.8");
    NetworkManager* server = StartNATServer();
    ScopedLogRecorder log;
    server->ChangeFacilitator(Address("10.0.0.8:50005"));
    ASSERT_TRUE(StepUntil([&] { return second->IsConnected(server->GetPeer().GetGuid()); }));
    // Gives the old facilitator time to hear the disconnection and drop the GUID from its table.
    Step(500);
    EXPECT_FALSE(facilitator->IsConnected(server->GetPeer().GetGuid())) << "the old connection is closed";
    EXPECT_EQ(log.CountContaining("Connection lost to NAT facilitator"), 0u) << "the old one's leaving is ignored";
    EXPECT_EQ(server->GetFacilitatorAddress(false), Address("10.0.0.8:50005"));

    // Not connected to any facilitator: only the address changes.
    NetworkManager* idle = AddNATManager("10.0.0.3");
    // With the last argument false the server does not connect to a facilitator, although
    // AddNATManager has given it an address.
    ASSERT_EQ(idle->InitializeServer(4, 7001, false), 0);
    idle->ChangeFacilitator(Address("10.0.0.8:50005"));
    // Leaves time for an unwanted connection to come up, so that the two checks for its absence
    // mean something.
    Step(500);
    EXPECT_EQ(idle->GetFacilitatorAddress(false), Address("10.0.0.8:50005"));
    EXPECT_FALSE(second->IsConnected(idle->GetPeer().GetGuid()));
    EXPECT_FALSE(idle->GetPeer().IsConnected(Address("10.0.0.8:50005")));
}
