// Network managers on the kit's in-memory wire, where the connect attempts and the time-outs run on the wire's
// virtual clock and are timed exactly.

#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Managers are numbered in the order of Add: heard[0] holds the messages of the first one
    // added, heard[1] those of the second.
    class NetworkManagerMemoryTest : public ::testing::Test
    {
    protected:
        NetworkManager* Add(const std::string& ip)
        {
            ObjectTest::StartClassRegistry();
            NetworkManager* manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport(ip)));
            const size_t index = managers.size();
            heard.emplace_back();
            // The sink captures the index and not a reference to its list, because a later Add can
            // reallocate the outer vector.
            manager->SetMessageSink(
                [this, index](const MessageIdentifier& message, int32_t argument, bool with)
                {
                    // An event with an argument is recorded as name, space and number, such as
                    // "OnPlayerConnected 1"; one without is the name alone. The expectations below
                    // compare these strings.
                    heard[index].push_back(with ? std::string(message.name) + " " + std::to_string(argument)
                                                : std::string(message.name));
                });
            managers.push_back(manager);
            return manager;
        }

        void TearDown() override
        {
            // The managers go while the wire their transports came from is still alive, since the
            // fixture's members outlast TearDown.
            for (NetworkManager* manager : managers)
                DestroyObjectImmediate(manager);
        }

        // Time moves in slices so that everyone gets serviced between them. A duration that is no
        // multiple of the slice is rounded up: Step(250) advances three slices, 300 ms.
        void Step(uint64_t milliseconds, uint64_t step = 100)
        {
            for (uint64_t passed = 0; passed < milliseconds; passed += step)
            {
                wire.Advance(step);
                for (NetworkManager* manager : managers)
                    manager->Update();
                for (auto& [peer, packets] : rawPeers)
                {
                    // Each bare peer is drained after every slice and its packets are kept, so a
                    // test can look through them later.
                    while (std::unique_ptr<NetworkKit::Packet> packet = peer->Receive())
                        packets.push_back(std::move(packet));
                }
            }
        }

        NetworkKit::MemoryWire wire;
        std::vector<NetworkManager*> managers;
        std::vector<std::vector<std::string>> heard;
        /// Bare kit peers the steps service too, with what they received.
        std::map<NetworkKit::Peer*, std::vector<std::unique_ptr<NetworkKit::Packet>>> rawPeers;
    };
} // namespace

TEST_F(NetworkManagerMemoryTest, AConnectToNobodyFailsWith15WhenTheTwelfthAttemptRunsOut)
{
    NetworkManager* client = Add("10.0.0.2");
    ASSERT_EQ(client->Connect("10.0.0.9", 7000, 0, ""), 0);
    // The failure is due at 6000 ms, which makes 500 ms for each of twelve attempts. One slice
    // earlier nothing may have been reported.
    Step(5900);
    EXPECT_TRUE(heard[0].empty());
    Step(100);
    EXPECT_EQ(heard[0], std::vector<std::string>{"OnFailedToConnect 15"});
    EXPECT_FALSE(client->IsClient());
}

TEST_F(NetworkManagerMemoryTest, AClientWhoseServerFallsSilentLosesItAfterTheTimeOut)
{
    NetworkManager* server = Add("10.0.0.1");
    NetworkManager* client = Add("10.0.0.2");
    ASSERT_EQ(server->InitializeServer(4, 7000, false), 0);
    ASSERT_EQ(client->Connect("10.0.0.1", 7000, 0, ""), 0);
    Step(500);
    ASSERT_EQ(heard[1], std::vector<std::string>{"OnConnectedToServer"});
    EXPECT_EQ(heard[0], (std::vector<std::string>{"OnServerInitialized 0", "OnPlayerConnected 1"}));

    // Only the server's sending address is silenced. The client must still hold the connection
    // 9900 ms later and give it up in the slice that completes 10000 ms.
    wire.SetSilenced(server->GetPeer().GetInternalID(), true);
    Step(9900);
    EXPECT_TRUE(client->IsClient());
    Step(100);
    EXPECT_EQ(heard[1].back(), "OnDisconnectedFromServer 20");
    EXPECT_FALSE(client->IsClient());
    EXPECT_EQ(client->GetConnectionCount(), 0);
    // The server still took the client's last heartbeat, already on its way when the silence fell.
    Step(100);
    EXPECT_EQ(heard[0].back(), "OnPlayerDisconnected 1");
    EXPECT_EQ(server->GetConnectionCount(), 0);
}

namespace
{
    // Sends raw bytes past any manager. All packets use one reliable ordered channel, so they
    // arrive in the order in which the test sends them.
    void MemorySend(NetworkKit::Peer& peer, const NetworkKit::SystemAddress& to, const std::vector<uint8_t>& data)
    {
        peer.Send(data.data(), data.size(), NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0, to,
                  false);
    }

    // Looks for a fragment, so the expectations need not spell out the port or the rest of a
    // message.
    bool MemoryLogged(const ScopedLogRecorder& log, const std::string& text)
    {
        for (const std::string& message : log.Messages())
        {
            if (message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    const std::vector<uint8_t> kMemoryInit = {129, 0, 0, 0,  1, 0, 0, 0, 0, 0, 0, 0, 1,
                                              0,   0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 2};
} // namespace

TEST_F(NetworkManagerMemoryTest, AHostileClientCannotTurnTheServerOrAddPlayers)
{
    NetworkManager* server = Add("10.0.0.1");
    ASSERT_EQ(server->InitializeServer(4, 7000, false), 0);
    NetworkKit::Peer hostile(wire.MakeTransport("10.0.0.66"));
    ASSERT_TRUE(hostile.Startup(1, 0));
    // The subscript alone creates an empty entry, which is what makes Step service this peer and
    // collect its packets.
    rawPeers[&hostile];
    ASSERT_TRUE(hostile.Connect("10.0.0.1", 7000, ""));
    Step(300);
    const NetworkKit::SystemAddress serverAddress = server->GetPeer().GetInternalID();
    // The peer first joins as an ordinary player, so that the packets that follow come from a
    // sender the server already lists.
    MemorySend(hostile, serverAddress, {131, 0, 0, 0, 1});
    Step(100);
    ASSERT_EQ(server->GetConnectionCount(), 1);

    // Recording starts after the join, so only what the later packets cause is searched.
    ScopedLogRecorder log;
    std::vector<uint8_t> oversize = {11, 0x13, 0x88};
    // The packet ends up 5003 bytes long: the three bytes given above and 5000 fill bytes.
    oversize.resize(3 + 5000, 'n');
    const std::vector<std::vector<uint8_t>> packets = {
        kMemoryInit, {131, 0, 0, 0, 1}, {129, 0, 0}, {5}, {250, 9}, oversize, {17}, {27, 0, 0, 0, 0, 0, 0, 0, 0, 19},
    };
    for (const std::vector<uint8_t>& packet : packets)
        MemorySend(hostile, serverAddress, packet);
    Step(200);
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(server->GetConnectionCount(), 1);
    EXPECT_EQ(server->GetPlayerID(), 0);
    EXPECT_EQ(server->AllocateViewID(), NetworkViewID::MakeAllocatedID(1)) << "the allocator was not reset";
    EXPECT_TRUE(MemoryLogged(log, "Ignored an init message from 10.0.0.66:"));
    EXPECT_TRUE(MemoryLogged(log, "Ignored a second connect message from 10.0.0.66:"));
    EXPECT_TRUE(MemoryLogged(log, "Unhandled message 5 from 10.0.0.66:"));
    EXPECT_TRUE(MemoryLogged(log, "Unhandled message 250 from 10.0.0.66:"));
    EXPECT_TRUE(MemoryLogged(log, "too short or malformed"));
    EXPECT_EQ(heard[0], (std::vector<std::string>{"OnServerInitialized 0", "OnPlayerConnected 1"}))
        << "the forged kit events never reached the manager";
}

TEST_F(NetworkManagerMemoryTest, AHostileServerCannotMakeItsClientAServer)
{
    NetworkManager* client = Add("10.0.0.2");
    NetworkKit::Peer hostile(wire.MakeTransport("10.0.0.66"));
    ASSERT_TRUE(hostile.Startup(2, 7000));
    hostile.SetMaximumIncomingConnections(1);
    rawPeers[&hostile];
    ASSERT_EQ(client->Connect("10.0.0.66", 7000, 0, ""), 0);
    Step(500);
    const NetworkKit::Packet* request = nullptr;
    // Keeps the last packet that starts with 131. The raw pointer stays good during later steps
    // because the vector holds unique_ptrs: growing it moves the pointers, not the packets.
    for (const auto& packet : rawPeers[&hostile])
        request = packet->data[0] == 131 ? packet.get() : request;
    ASSERT_NE(request, nullptr);
    // The first init message answers the client's own request and is accepted. The same bytes sent
    // again below must be ignored, which shows that the client's state decides and not the
    // content.
    MemorySend(hostile, request->systemAddress, kMemoryInit);
    Step(100);
    ASSERT_TRUE(client->IsClient());

    ScopedLogRecorder log;
    for (const std::vector<uint8_t>& packet :
         std::vector<std::vector<uint8_t>>{{131, 0, 0, 0, 1}, {130, 1}, kMemoryInit})
        MemorySend(hostile, request->systemAddress, packet);
    Step(100);
    EXPECT_TRUE(client->IsClient());
    EXPECT_EQ(client->GetPlayerID(), 1);
    EXPECT_EQ(client->GetConnectionCount(), 1);
    EXPECT_TRUE(MemoryLogged(log, "Ignored a connect message from 10.0.0.66:7000"));
    EXPECT_TRUE(MemoryLogged(log, "Ignored a buffered-RPC removal from 10.0.0.66:7000"));
    EXPECT_TRUE(MemoryLogged(log, "Ignored an init message from 10.0.0.66:7000"));
}
