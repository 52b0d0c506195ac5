// Network managers talking over the kit on the loopback, each in the role a test gives it, with their script
// messages recorded as "Name argument" lines.

#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using NetworkKit::BitStream;

    // Ties one manager to the script messages it sends. The sink captures this, so an instance
    // must stay where it was built and must not be copied or moved.
    struct ManagerUnderTest
    {
        NetworkManager* manager = nullptr;
        std::vector<std::string> messages;
        // Optional hook, run inside the manager's own message call. Tests use it to look at or
        // change the manager in the middle of a delivery.
        std::function<void(const std::string&)> onMessage;

        ManagerUnderTest()
        {
            ObjectTest::StartClassRegistry();
            manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            // Level 1 lets errors and info through but not detail, so the tests can look for the
            // info texts.
            manager->SetDebugLevel(1);
            manager->SetMessageSink(
                [this](const MessageIdentifier& message, int32_t argument, bool hasArgument)
                {
                    const std::string line =
                        hasArgument ? std::string(message.name) + " " + std::to_string(argument) : message.name;
                    // Recorded before the hook runs, so a hook that calls Heard already finds the
                    // line.
                    messages.push_back(line);
                    if (onMessage)
                        onMessage(line);
                });
        }
        // The destructor body runs before the members are destroyed, so a message sent while the
        // manager goes away still has a list to land in.
        ~ManagerUnderTest() { DestroyObjectImmediate(manager); }
        // Makes the arrow reach the manager while the dot reaches the recorder: server->IsServer()
        // but server.Heard(...).
        NetworkManager* operator->() { return manager; }
        bool Heard(const std::string& line) const
        {
            // Compares whole lines with their argument, so "OnPlayerConnected 1" is not satisfied
            // by a player 10. It looks through everything recorded so far, old messages included.
            return std::find(messages.begin(), messages.end(), line) != messages.end();
        }
    };

    // Plays the frames of several managers in one thread until done answers true, or gives up
    // after timeoutMS. A manager left out of the list gets no Update and its side of the exchange
    // stands still.
    bool ManagerPump(std::vector<ManagerUnderTest*> managers, const std::function<bool()>& done,
                     uint32_t timeoutMS = 3000)
    {
        const uint64_t end = NetworkKit::GetTimeMS() + timeoutMS;
        while (NetworkKit::GetTimeMS() < end)
        {
            for (ManagerUnderTest* manager : managers)
                manager->manager->Update();
            // Asked after a full round of updates, so a condition that already holds still costs
            // one round.
            if (done())
                return true;
            NetworkKit::SleepMS(2);
        }
        return false;
    }

    /// Starts a server on a free port and answers the port.
    int32_t StartManagerServer(ManagerUnderTest& server, int32_t connections)
    {
        // Port 0 lets the system pick a free one, which keeps tests from colliding. A failed start
        // gives -1, and the caller's next connect or port check then fails.
        if (server->InitializeServer(connections, 0, false) != 0)
            return -1;
        return server->GetLocalPort();
    }

    // Waits until the client has heard that it is connected. The server may announce the player a
    // little later, so tests that need the server's view pump again.
    bool ConnectManagerClient(ManagerUnderTest& server, ManagerUnderTest& client, int32_t port,
                              const std::string& password = "")
    {
        // 0 says that the attempt has begun; the real outcome arrives as a script message while
        // pumping.
        if (client->Connect("127.0.0.1", port, 0, password) != 0)
            return false;
        return ManagerPump({&server, &client}, [&] { return client.Heard("OnConnectedToServer"); });
    }

    // Matches a part of a message, for lines that end in an address or port the test does not know
    // beforehand.
    bool ManagerLogged(const ScopedLogRecorder& log, const std::string& text)
    {
        for (const std::string& message : log.Messages())
        {
            if (message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
} // namespace

// Group 3 is set on purpose: 35 modulo 32 is 3, so a shift that wrapped would make the last check
// read true.
TEST(NetworkManagerTest, GroupsOutside0To31HaveNoBit)
{
    ManagerUnderTest server;
    server->SetSendingGlobal(3, true);
    server->SetSendingGlobal(32, true);
    server->SetSendingGlobal(-1, true);
    EXPECT_TRUE(server->GetSendingGlobal(3));
    EXPECT_FALSE(server->GetSendingGlobal(32));
    EXPECT_FALSE(server->GetSendingGlobal(-1));
    EXPECT_FALSE(server->GetSendingGlobal(35)) << "no wrap-around onto group 3";
}

TEST(NetworkManagerTest, AServerStartsWithTwoSpareSlotsAndAUsedPortFails)
{
    ManagerUnderTest server;
    ScopedLogRecorder log;
    const int32_t port = StartManagerServer(server, 4);
    ASSERT_GT(port, 0);
    // 4 connections asked for plus 2 spare gives 6 peers, while incoming connections stay limited
    // to the 4.
    EXPECT_EQ(server->GetPeer().GetMaximumNumberOfPeers(), 6);
    EXPECT_EQ(server->GetPeer().GetMaximumIncomingConnections(), 4);
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(server->GetPlayerID(), 0);
    EXPECT_EQ(server.messages, std::vector<std::string>{"OnServerInitialized 0"});
    EXPECT_EQ(log.Count("Running as server. Player ID is 0."), 1);
    EXPECT_EQ(server->AllocateViewID(), NetworkViewID::MakeAllocatedID(1));

    ManagerUnderTest second;
    // Uses the port the first server is holding, so the start fails with -2 and the second manager
    // does not become a server.
    EXPECT_EQ(second->InitializeServer(4, port, false), -2);
    EXPECT_EQ(log.Count("Failed to initialize network interface. Is the listen port already in use?"), 1);
    EXPECT_FALSE(second->IsServer());
}

// Follows one client from joining to leaving, with the player tables, the view ID ranges and the
// script messages checked on both sides.
TEST(NetworkManagerTest, AClientJoinsWithItsPlayerIDAndBatchesAndLeaves)
{
    ManagerUnderTest server;
    ManagerUnderTest client;
    ScopedLogRecorder log;
    const int32_t port = StartManagerServer(server, 4);
    ASSERT_TRUE(ConnectManagerClient(server, client, port));
    // The helper above waited for the client's message; this waits for the server's, without which
    // the server checks below could run too early.
    ASSERT_TRUE(ManagerPump({&server, &client}, [&] { return server.Heard("OnPlayerConnected 1"); }));
    EXPECT_TRUE(client->IsClient());
    EXPECT_EQ(client->GetPlayerID(), 1);
    EXPECT_EQ(log.Count("Set player ID to 1\n"), 1);
    // Seen from the client the one connection is player 0, the server; seen from the server it is
    // player 1.
    EXPECT_EQ(client->GetConnections(), std::vector<int32_t>{0});
    EXPECT_EQ(server->GetConnections(), std::vector<int32_t>{1});
    EXPECT_EQ(server->GetGUID(1), client->GetLocalGUID());
    EXPECT_EQ(server->GetIPAddress(1), "127.0.0.1");
    EXPECT_EQ(server->GetPort(1), client->GetLocalPort());
    EXPECT_GE(client->GetLastPing(0), 0);
    EXPECT_EQ(client->GetLastPing(7), -1);

    // A minimum of 100 gives the client batches 1 and 2.
    EXPECT_EQ(client->AllocateViewID(), NetworkViewID::MakeAllocatedID(50));
    // Batches hold 50 IDs: batch 1 is 50 to 99 and batch 2 is 100 to 149, so 149 is the client's
    // last ID and 150 lies outside.
    EXPECT_TRUE(client->IsViewIDMine(NetworkViewID::MakeAllocatedID(149)));
    // For an ID in no known batch the client answers 0, the server's player ID, whereas the server
    // answers -1 for the same ID below.
    EXPECT_EQ(client->GetViewIDOwner(NetworkViewID::MakeAllocatedID(150)), 0);
    EXPECT_EQ(server->GetViewIDOwner(NetworkViewID::MakeAllocatedID(149)), 1);
    EXPECT_EQ(server->GetViewIDOwner(NetworkViewID::MakeAllocatedID(150)), -1);

    // While the departure is announced the record is still there, flagged.
    bool flaggedDuringHandler = false;
    server.onMessage = [&](const std::string& line)
    {
        if (line == "OnPlayerDisconnected 1")
        {
            // Looked up inside the hook, because the record is gone once the departure has been
            // handled; the connection count of 0 below shows that.
            const NetworkPlayerRecord* record = server->GetPlayerRecord(1);
            flaggedDuringHandler = record != nullptr && record->disconnected;
        }
    };
    client->Disconnect(200, true);
    // Heard without pumping: the client's own message is sent during Disconnect itself.
    EXPECT_EQ(client.messages.back(), "OnDisconnectedFromServer 19");
    ASSERT_TRUE(ManagerPump({&server}, [&] { return server.Heard("OnPlayerDisconnected 1"); }));
    EXPECT_TRUE(flaggedDuringHandler);
    EXPECT_EQ(server->GetConnectionCount(), 0);

    // Disconnecting again says nothing.
    const size_t heard = client.messages.size();
    // Without a connection left to end there is no news for scripts, so the number of messages
    // must not grow.
    client->Disconnect(0, true);
    EXPECT_EQ(client.messages.size(), heard);
}

TEST(NetworkManagerTest, AFreedScopeSlotGoesToTheNextPlayerAndTheMinimumSetsTheBatches)
{
    ManagerUnderTest server;
    ManagerUnderTest first;
    ManagerUnderTest second;
    ManagerUnderTest third;
    const int32_t port = StartManagerServer(server, 4);
    ASSERT_TRUE(ConnectManagerClient(server, first, port));
    ASSERT_TRUE(ConnectManagerClient(server, second, port));
    ASSERT_TRUE(ManagerPump({&server}, [&] { return server->GetConnectionCount() == 2; }));
    // Noted while player 1 is still connected, as its record cannot be asked for after it leaves.
    const int32_t firstSlot = server->GetPlayerRecord(1)->scopeSlot;
    first->Disconnect(200, true);
    // The slot is free once the server has noticed the departure. Connecting the next player
    // earlier could give it another slot.
    ASSERT_TRUE(ManagerPump({&server}, [&] { return server->GetConnectionCount() == 1; }));

    // 101 is the smallest minimum that two batches of 50 do not cover, so the next player gets
    // three.
    server->SetMinimumAllocatableViewIDs(101);
    ASSERT_TRUE(ConnectManagerClient(server, third, port));
    ASSERT_TRUE(ManagerPump({&server}, [&] { return server->GetConnectionCount() == 2; }));
    // The scope slot is reused but the player ID is not: the third client to join is player 3
    // although player 1 has left.
    EXPECT_EQ(server->GetPlayerRecord(3)->scopeSlot, firstSlot);
    // Player 2 took batches 3 and 4; player 3 takes three: 5, 6 and 7.
    EXPECT_EQ(third->AllocateViewID(), NetworkViewID::MakeAllocatedID(250));
    // Batches 5, 6 and 7 run from 5 * 50 = 250 to 8 * 50 - 1 = 399, so 400 is the first ID beyond
    // them.
    EXPECT_TRUE(third->IsViewIDMine(NetworkViewID::MakeAllocatedID(399)));
    EXPECT_FALSE(third->IsViewIDMine(NetworkViewID::MakeAllocatedID(400)));

    // -1 means as many as are connected now: with three players, three.
    ManagerUnderTest fourth;
    ASSERT_TRUE(ConnectManagerClient(server, fourth, port));
    ASSERT_TRUE(ManagerPump({&server}, [&] { return server->GetConnectionCount() == 3; }));
    // Players 2, 3 and 4 are connected here, so the limit becomes 3 and the server is full.
    server->SetMaxConnections(-1);
    EXPECT_EQ(server->GetPeer().GetMaximumIncomingConnections(), 3);
    EXPECT_EQ(server->GetMaxConnections(), 3);
    ManagerUnderTest fifth;
    // The attempt starts normally and returns 0; the refusal by the full server comes back later
    // as code 18.
    ASSERT_EQ(fifth->Connect("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(ManagerPump({&server, &fifth}, [&] { return fifth.Heard("OnFailedToConnect 18"); }));
}

TEST(NetworkManagerTest, RefusedConnectsReachScriptsWithTheirCodes)
{
    ManagerUnderTest server;
    ManagerUnderTest client;
    ScopedLogRecorder log;
    const int32_t port = StartManagerServer(server, 4);
    server->SetIncomingPassword("secret");
    EXPECT_TRUE(server->IsPasswordProtected());
    // A wrong password is not known when Connect returns, so the call gives 0 and the refusal is
    // heard as code 23.
    ASSERT_EQ(client->Connect("127.0.0.1", port, 0, "guess"), 0);
    ASSERT_TRUE(ManagerPump({&server, &client}, [&] { return client.Heard("OnFailedToConnect 23"); }));
    EXPECT_EQ(log.Count("The remote system is using a password and has refused our connection because we did not "
                        "set the correct password."),
              1);
    // Goes through the messages of both managers, as the recorder was made before the password was
    // set or sent.
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("guess"), std::string::npos) << "a password is never logged";

    ManagerUnderTest right;
    // Shows that the right password is accepted by the same server, and gives the connected client
    // that the code 16 check needs.
    ASSERT_TRUE(ConnectManagerClient(server, right, port, "secret"));
    // The kit is asked to connect again to the server it is connected to.
    ASSERT_TRUE(right->GetPeer().Connect("127.0.0.1", static_cast<uint16_t>(port), "secret"));
    ASSERT_TRUE(ManagerPump({&server, &right}, [&] { return right.Heard("OnFailedToConnect 16"); }));
    EXPECT_TRUE(ManagerLogged(log, "because this system is already connected"));
}

// Feeds hand-made packets to HandlePacket, so no server is needed to produce each refusal. The
// code scripts hear is the packet's id: id 22 gives "OnFailedToConnect 22".
TEST(NetworkManagerTest, KitEventsGiveTheirTextsAndCodes)
{
    struct Case
    {
        uint8_t id;
        const char* text;
    };
    const Case cases[] = {
        {15, "The connection request to 10.0.0.1:9 failed. Are you sure the server can be connected to?"},
        {16, "Failed to connect to 10.0.0.1:9 because this system is already connected."},
        {18, "The system we attempted to connect to is not accepting new connections."},
        {21, "We preset an RSA public key which does not match what the system we connected to is using."},
        {22, "We are banned from the system we attempted to connect to."},
        {23, "The remote system is using a password and has refused our connection because we did not set the "
             "correct password."},
    };
    ManagerUnderTest client;
    for (const Case& c : cases)
    {
        // A recorder per case keeps a text logged for an earlier id from satisfying a later one.
        ScopedLogRecorder log;
        auto packet = std::make_unique<NetworkKit::Packet>();
        packet->systemAddress.FromNumericString("10.0.0.1:9");
        packet->data = {c.id};
        client->HandlePacket(std::move(packet));
        EXPECT_TRUE(ManagerLogged(log, c.text)) << int(c.id);
        EXPECT_EQ(client.messages.back(), "OnFailedToConnect " + std::to_string(c.id));
    }
}

// Connecting by list tries several addresses of one server and goes on with the one that answers.
TEST(NetworkManagerTest, OfTwoAddressesTheOneThatAnswersIsConnectedAndAnEmptyListFails)
{
    ManagerUnderTest server;
    ManagerUnderTest client;
    const int32_t port = StartManagerServer(server, 4);
    // 203.0.113.1 is a documentation address: nothing answers there.
    ASSERT_EQ(client->ConnectToIPs({"203.0.113.1", "127.0.0.1"}, port, 0, ""), 0);
    ASSERT_TRUE(ManagerPump({&server, &client}, [&] { return client.Heard("OnConnectedToServer"); }));
    EXPECT_EQ(client->GetIPAddress(0), "127.0.0.1");

    ScopedLogRecorder log;
    ManagerUnderTest lonely;
    // An empty list fails in the call itself with -4, unlike an unreachable address, which is
    // found out by waiting.
    EXPECT_EQ(lonely->ConnectToIPs({}, port, 0, ""), -4);
    EXPECT_EQ(log.Count("Empty host IP list given in Connect\n"), 1);
}

// The pong names a running server that is not in the list. If the client followed it the
// connection would succeed, so the server's count would show the mistake.
TEST(NetworkManagerTest, APongFromAnUnlistedSystemDoesNotEndAConnectByList)
{
    ManagerUnderTest server;
    ManagerUnderTest client;
    const int32_t port = StartManagerServer(server, 4);
    ASSERT_EQ(client->ConnectToIPs({"203.0.113.1", "198.51.100.1"}, port, 0, "hidden"), 0);
    auto pong = std::make_unique<NetworkKit::Packet>();
    pong->systemAddress.FromNumericString("127.0.0.1:" + std::to_string(port));
    // The pong id followed by eight zero bytes, handed straight to the client as if it had come
    // over the network.
    pong->data = {NetworkKit::MessageID::kPong, 0, 0, 0, 0, 0, 0, 0, 0};
    client->HandlePacket(std::move(pong));
    EXPECT_EQ(server->GetConnectionCount(), 0);
    // The pump is expected to run out: 600 ms without a connection is the passing result. The
    // messages are printed to show who connected if it does not.
    EXPECT_FALSE(ManagerPump(
        {&server, &client}, [&] { return server->GetConnectionCount() != 0; }, 600))
        << testing::PrintToString(client.messages) << testing::PrintToString(server.messages);
}

TEST(NetworkManagerTest, NoPongInFiveWholeSecondsFailsWithMinus5)
{
    ManagerUnderTest client;
    ScopedLogRecorder log;
    const uint64_t start = NetworkKit::GetTimeMS();
    ASSERT_EQ(client->ConnectToIPs({"203.0.113.1", "198.51.100.1"}, 25000, 0, ""), 0);
    // The default limit of 3000 ms would end the pump before the failure is due, so this one gets
    // 8000.
    ASSERT_TRUE(ManagerPump(
        {&client}, [&] { return client.Heard("OnFailedToConnect -5"); }, 8000));
    // Five whole seconds have to be exceeded, not just reached, so the failure may not come before
    // 6000 ms.
    EXPECT_GE(NetworkKit::GetTimeMS() - start, 6000u);
    EXPECT_EQ(log.Count("Unable to connect internally to NAT target(s), no response."), 1);
}

// Puts two messages in the server's queue and stops the queue while the first is handled; the
// second has to wait until the queue runs again.
TEST(NetworkManagerTest, AHandlerThatStopsTheQueueLeavesTheRestForLaterFrames)
{
    ManagerUnderTest server;
    ScopedLogRecorder log;
    const int32_t port = StartManagerServer(server, 4);
    // A bare peer stands in for the client, so the test decides exactly which bytes are sent and
    // when.
    NetworkKit::Peer raw;
    ASSERT_TRUE(raw.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(raw.Connect("127.0.0.1", static_cast<uint16_t>(port), ""));
    std::unique_ptr<NetworkKit::Packet> accepted;
    ASSERT_TRUE(ManagerPump({&server},
                            [&]
                            {
                                // Takes the first packet and keeps it, as it shows that the
                                // connection stands and carries the server's address for the sends
                                // below.
                                if (accepted == nullptr)
                                    accepted = raw.Receive();
                                return accepted != nullptr;
                            }));
    server.onMessage = [&](const std::string& line)
    {
        // Stops the queue from inside the delivery of the first message, the moment at which the
        // second is already waiting.
        if (line == "OnPlayerConnected 1")
            server->SetMessageQueueRunning(false);
    };
    // The connect message: id 131 and the 32-bit number 1, high byte first. It is what makes the
    // server announce player 1.
    const uint8_t hello[] = {131, 0, 0, 0, 1};
    // Id 27 with eight bytes and nothing after them. The server logs it as unhandled, which gives
    // the test a visible sign that it was taken from the queue.
    const uint8_t timestamped[] = {27, 0, 0, 0, 0, 0, 0, 0, 5};
    // Both go out reliably on ordered channel 0, so the connect message reaches the server first.
    for (const auto& [data, size] : {std::pair<const uint8_t*, size_t>{hello, sizeof(hello)},
                                     std::pair<const uint8_t*, size_t>{timestamped, sizeof(timestamped)}})
        ASSERT_TRUE(raw.Send(data, size, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                             accepted->systemAddress, false));
    // Gives both packets time to arrive, so one Update finds them together. Otherwise the second
    // might be absent merely because it was late.
    NetworkKit::SleepMS(100);
    server->Update();
    ASSERT_TRUE(server.Heard("OnPlayerConnected 1"));
    // A whole frame with the queue stopped: the waiting message must be neither handled nor lost,
    // as the check after restarting it shows.
    server->Update();
    EXPECT_FALSE(ManagerLogged(log, "Unhandled message 27"));
    server->SetMessageQueueRunning(true);
    ASSERT_TRUE(ManagerPump({&server}, [&] { return ManagerLogged(log, "Unhandled message 27 from 127.0.0.1:"); }));
}

// Gives a connected server and client messages that do not fit their role or are malformed, then
// checks that roles, player IDs, connections and the allocator are unchanged.
TEST(NetworkManagerTest, HostilePacketsAreLoggedAndIgnored)
{
    ManagerUnderTest server;
    ManagerUnderTest client;
    ScopedLogRecorder log;
    const int32_t port = StartManagerServer(server, 4);
    ASSERT_TRUE(ConnectManagerClient(server, client, port));
    ASSERT_TRUE(ManagerPump({&server}, [&] { return server->GetConnectionCount() == 1; }));
    // Each side's own record of the other is used as the sender, so the packets count as coming
    // from a connected system and not from a stranger.
    const NetworkKit::SystemAddress clientAddress = server->GetPlayerAddress(1);
    const NetworkKit::SystemAddress serverAddress = client->GetPlayerAddress(0);

    auto from = [](const NetworkKit::SystemAddress& address, std::vector<uint8_t> data)
    {
        auto packet = std::make_unique<NetworkKit::Packet>();
        packet->systemAddress = address;
        packet->data = std::move(data);
        return packet;
    };
    // A complete init message: id 129 and six 32-bit numbers, high byte first. The server must
    // refuse it for its role, and the client later because it has already joined.
    const std::vector<uint8_t> init = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 4};
    // After the id come 0x20 and 0x00, which read together as 0x2000 match the 8192 bytes that
    // follow; the packet is 3 + 8192 bytes long.
    std::vector<uint8_t> oversize = {11, 0x20, 0x00};
    oversize.resize(3 + 0x2000, 'n');
    const std::vector<std::vector<uint8_t>> toServer = {init,        {131, 0, 0, 0, 1}, {129, 0, 0}, {5},
                                                        {250, 1, 2}, oversize,          {127, 0xFF}, {130}};
    for (const std::vector<uint8_t>& data : toServer)
        server->HandlePacket(from(clientAddress, data));
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(server->GetConnectionCount(), 1);
    EXPECT_EQ(server->GetPlayerID(), 0);
    // 1 is the first ID a fresh server hands out, so getting it here shows that the init message
    // did not replace the allocator's state.
    EXPECT_EQ(server->AllocateViewID(), NetworkViewID::MakeAllocatedID(1)) << "the allocator was not reset";
    EXPECT_TRUE(ManagerLogged(log, "Ignored an init message from"));
    EXPECT_TRUE(ManagerLogged(log, "Ignored a second connect message from"));
    EXPECT_TRUE(ManagerLogged(log, "Unhandled message 5 from"));
    EXPECT_TRUE(ManagerLogged(log, "Unhandled message 250 from"));
    EXPECT_TRUE(ManagerLogged(log, "too short or malformed"));

    // The same idea turned round: a connect message and a buffered-RPC removal are for a server to
    // receive, and the init message comes a second time.
    for (const std::vector<uint8_t>& data : std::vector<std::vector<uint8_t>>{{131, 0, 0, 0, 1}, {130, 1}, init})
        client->HandlePacket(from(serverAddress, data));
    EXPECT_TRUE(client->IsClient());
    // The client keeps the ID from its real init, although the repeated message carried other
    // numbers.
    EXPECT_EQ(client->GetPlayerID(), 1);
    EXPECT_EQ(client->GetConnectionCount(), 1);
    EXPECT_TRUE(ManagerLogged(log, "Ignored a connect message from"));
    EXPECT_TRUE(ManagerLogged(log, "Ignored a buffered-RPC removal from"));
}

TEST(NetworkManagerTest, LogLevelsGateInfoAndDetail)
{
    struct Case
    {
        int32_t level;
        bool error;
        bool info;
        bool detail;
    };
    // The levels add up: 0 logs errors, 1 adds info and 2 adds detail. Errors pass at the three
    // levels tested.
    const Case cases[] = {{0, true, false, false}, {1, true, true, false}, {2, true, true, true}};
    ManagerUnderTest manager;
    for (const Case& c : cases)
    {
        // Made anew for each level, so the counts of 0 and 1 refer to that level alone.
        ScopedLogRecorder log;
        manager->SetDebugLevel(c.level);
        manager->LogNetworkError("e");
        manager->LogNetworkInfo("i");
        manager->LogNetworkDetail("d");
        EXPECT_EQ(log.Count("e"), c.error ? 1 : 0) << c.level;
        EXPECT_EQ(log.Count("i"), c.info ? 1 : 0) << c.level;
        EXPECT_EQ(log.Count("d"), c.detail ? 1 : 0) << c.level;
    }
}

// Calls InitializeSecurity on an idle manager and again on a running server; the first call must
// give exactly one error.
TEST(NetworkManagerTest, SecurityIsNeverReportedOn)
{
    ManagerUnderTest manager;
    ScopedLogRecorder log;
    manager->InitializeSecurity();
    EXPECT_EQ(log.Messages(LogType::Error).size(), 1u);
    ASSERT_EQ(manager->InitializeServer(2, 0, false), 0);
    manager->InitializeSecurity();
    // The recorder covers both calls, so a count of 1 means that this text was logged for just one
    // of them.
    EXPECT_EQ(log.Count("You may not be connected when initializing security layer."), 1);
}
