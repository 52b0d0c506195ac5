// The kit's peer over the in-memory wire: every outcome of a connect, a close and silence, timed exactly on
// the wire's virtual clock.

#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using NetworkKit::MemoryWire;
using NetworkKit::Peer;
using NetworkKit::SystemAddress;
namespace MessageID = NetworkKit::MessageID;

namespace
{
    // Holds one peer together with all it has handed out since the test began. Pump appends and
    // nothing clears the list, so indices and sizes in the tests count from the start of the test.
    struct MemoryPeer
    {
        std::unique_ptr<Peer> peer;
        std::vector<std::unique_ptr<NetworkKit::Packet>> packets;

        // Reduces each packet to its first byte, the message id. Reading data[0] needs no size
        // check because the peer queues no empty packets.
        std::vector<uint8_t> Ids() const
        {
            std::vector<uint8_t> ids;
            for (const auto& packet : packets)
                ids.push_back(packet->data[0]);
            return ids;
        }
    };

    class NetworkKitMemoryTest : public ::testing::Test
    {
    protected:
        // The returned reference survives later calls: the vector may move its pointers as it
        // grows, but each MemoryPeer stays where it was allocated. A failed Startup is checked
        // with EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        MemoryPeer& Add(const std::string& ip, uint16_t maxConnections, uint16_t port = 0)
        {
            peers.push_back(std::make_unique<MemoryPeer>());
            MemoryPeer& added = *peers.back();
            added.peer = std::make_unique<Peer>(wire.MakeTransport(ip));
            EXPECT_TRUE(added.peer->Startup(maxConnections, port));
            return added;
        }

        /// Advances the clock in steps, servicing every peer (in the order they were added) after each.
        void Step(uint64_t milliseconds, uint64_t step = 10)
        {
            // The clock moves in whole steps, so a span that is no multiple of the step is rounded
            // up: 25 with a step of 10 moves the clock by 30.
            for (uint64_t passed = 0; passed < milliseconds; passed += step)
            {
                wire.Advance(step);
                Pump();
            }
        }

        void Pump()
        {
            // Receive also services the peer, so even a peer with nothing to read has to be
            // called. Peers are served in order, so what one sends to a peer already drained in
            // this pass is read in the next pass.
            for (auto& entry : peers)
            {
                while (std::unique_ptr<NetworkKit::Packet> packet = entry->peer->Receive())
                    entry->packets.push_back(std::move(packet));
            }
        }

        // Declared before the peers so that it is destroyed after them; their transports refer to
        // it until they are gone.
        MemoryWire wire;
        std::vector<std::unique_ptr<MemoryPeer>> peers;
    };

    // The first octet sits in the lowest byte: 0x0A is 10, then 0 and 0, and the top byte 0x01 is
    // 1.
    const SystemAddress kMemoryServer{0x0100000Au, 7000}; // 10.0.0.1:7000
} // namespace

TEST_F(NetworkKitMemoryTest, EachConnectEndsWithItsCode)
{
    MemoryPeer& server = Add("10.0.0.1", 4, 7000);
    // The transport has room for four links but the peer accepts one, so a surplus client still
    // gets a link and is refused with a code instead of going unanswered.
    server.peer->SetMaximumIncomingConnections(1);
    server.peer->SetIncomingPassword("right");
    struct Case
    {
        const char* ip;
        const char* password;
        std::vector<uint8_t> ids;
    };
    // The order matters. The wrong password takes no slot, the second client takes the single one,
    // and the third has the right password but finds one connected against a limit of one.
    const Case cases[] = {
        {"10.0.0.2", "wrong", {MessageID::kInvalidPassword}},
        {"10.0.0.3", "right", {MessageID::kConnectionRequestAccepted}},
        {"10.0.0.4", "right", {MessageID::kNoFreeIncomingConnections}},
    };
    for (const Case& c : cases)
    {
        MemoryPeer& client = Add(c.ip, 1);
        ASSERT_TRUE(client.peer->Connect("10.0.0.1", 7000, c.password));
        Step(50);
        EXPECT_EQ(client.Ids(), c.ids) << c.ip;
    }
    // Refused clients leave no trace in the server's queue; it hears of the accepted one alone.
    EXPECT_EQ(server.Ids(), std::vector<uint8_t>{MessageID::kNewIncomingConnection});
    EXPECT_EQ(server.peer->NumberOfConnections(), 1);

    // Index 0 is the server and 1 the client with the wrong password, so 2 is 10.0.0.3. Its second
    // Connect opens no link: the peer finds the live connection and queues the code locally.
    MemoryPeer& accepted = *peers[2];
    ASSERT_TRUE(accepted.peer->Connect("10.0.0.1", 7000, "right"));
    Step(10);
    EXPECT_EQ(accepted.packets.back()->data[0], MessageID::kAlreadyConnected);
}

TEST_F(NetworkKitMemoryTest, AClosedPortFailsWhenTheTwelfthAttemptRunsOut)
{
    MemoryPeer& client = Add("10.0.0.2", 1);
    ASSERT_TRUE(client.peer->Connect("10.0.0.9", 7, ""));
    Step(5990);
    EXPECT_TRUE(client.packets.empty()) << "12 attempts 500 ms apart take 6 s";
    Step(10);
    ASSERT_EQ(client.Ids(), std::vector<uint8_t>{MessageID::kConnectionAttemptFailed});
    EXPECT_EQ(client.packets[0]->systemAddress.ToString(), "10.0.0.9:7");
}

TEST_F(NetworkKitMemoryTest, SilenceIsLostAfterExactlyTheTimeOutAndACloseIsANotice)
{
    MemoryPeer& server = Add("10.0.0.1", 4, 7000);
    server.peer->SetMaximumIncomingConnections(2);
    MemoryPeer& client = Add("10.0.0.2", 1);
    // Set before Connect, so the value is in place when the link comes up and the peer passes it
    // to the transport.
    client.peer->SetTimeoutMS(1000);
    ASSERT_TRUE(client.peer->Connect("10.0.0.1", 7000, ""));
    Step(50);
    ASSERT_EQ(client.Ids(), std::vector<uint8_t>{MessageID::kConnectionRequestAccepted});

    wire.SetSilenced(kMemoryServer, true);
    // The server was last heard at the moment it was silenced, so 990 ms is one step short of the
    // time-out and the next 10 ms reach exactly 1000.
    Step(990);
    EXPECT_EQ(client.packets.size(), 1u);
    Step(10);
    ASSERT_EQ(client.packets.size(), 2u);
    EXPECT_EQ(client.packets[1]->data[0], MessageID::kConnectionLost);
    EXPECT_EQ(client.packets[1]->systemAddress, kMemoryServer);
    wire.SetSilenced(kMemoryServer, false);

    MemoryPeer& other = Add("10.0.0.3", 1);
    ASSERT_TRUE(other.peer->Connect("10.0.0.1", 7000, ""));
    Step(50);
    // Taken after the second client has connected, so the check below does not depend on what the
    // server reported before.
    const size_t heard = server.packets.size();
    other.peer->CloseConnection(kMemoryServer, true);
    Step(10);
    ASSERT_EQ(server.packets.size(), heard + 1);
    EXPECT_EQ(server.packets.back()->data[0], MessageID::kDisconnectionNotification);
    // This client was started on port 0, so its port is asked for rather than written out.
    EXPECT_EQ(server.packets.back()->systemAddress, other.peer->GetInternalID());
}

TEST_F(NetworkKitMemoryTest, AReliableMessageWaitsOutTheLossAndAnUnreliableOneIsGone)
{
    MemoryPeer& server = Add("10.0.0.1", 4, 7000);
    server.peer->SetMaximumIncomingConnections(2);
    MemoryPeer& client = Add("10.0.0.2", 1);
    ASSERT_TRUE(client.peer->Connect("10.0.0.1", 7000, ""));
    Step(50);
    wire.SetLossy(true);
    const uint8_t reliable[] = {200, 1};
    const uint8_t unreliable[] = {201, 2};
    // Both sends succeed although the wire loses everything: the result says that the transport
    // took the message, not that it arrived.
    ASSERT_TRUE(client.peer->Send(reliable, 2, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                                  kMemoryServer, false));
    ASSERT_TRUE(client.peer->Send(unreliable, 2, NetworkKit::Priority::High,
                                  NetworkKit::Reliability::UnreliableSequenced, 0, kMemoryServer, false));
    Step(100);
    EXPECT_EQ(server.Ids(), std::vector<uint8_t>{MessageID::kNewIncomingConnection});
    wire.SetLossy(false);
    Step(20);
    // The id 200 reaches the queue because it is neither a kit event nor a plugin message. The
    // missing 201 shows that the unreliable frame was not kept for later.
    EXPECT_EQ(server.Ids(), (std::vector<uint8_t>{MessageID::kNewIncomingConnection, 200}));
}

TEST_F(NetworkKitMemoryTest, OnlyAStartedPeerAnswersPings)
{
    MemoryPeer& server = Add("10.0.0.1", 4, 7000);
    MemoryPeer& client = Add("10.0.0.2", 1);
    // No connection is made here; pings travel as datagrams, which a peer answers without a link.
    ASSERT_TRUE(client.peer->Ping("10.0.0.1", 7000));
    Step(10);
    ASSERT_EQ(client.Ids(), std::vector<uint8_t>{MessageID::kPong});
    EXPECT_EQ(client.packets[0]->systemAddress, kMemoryServer);
    server.peer->Shutdown(0);
    // Sending still succeeds, since a datagram's sender learns nothing of a closed port. The
    // absent second pong is the sole sign.
    ASSERT_TRUE(client.peer->Ping("10.0.0.1", 7000));
    Step(100);
    EXPECT_EQ(client.packets.size(), 1u);
}

TEST_F(NetworkKitMemoryTest, RelayedCallsAreWrappedForTheProxy)
{
    MemoryPeer& proxy = Add("10.0.0.1", 4, 7000);
    proxy.peer->SetMaximumIncomingConnections(2);
    MemoryPeer& client = Add("10.0.0.2", 1);
    ASSERT_TRUE(client.peer->Connect("10.0.0.1", 7000, ""));
    Step(50);
    NetworkKit::BitStream parameters;
    parameters.WriteUInt8(0x5A);
    const uint64_t time = 77;
    SystemAddress target;
    ASSERT_TRUE(target.FromNumericString("127.0.0.1:25000"));
    ASSERT_TRUE(client.peer->RPCThroughRelay("Relay", parameters, NetworkKit::Reliability::ReliableOrdered,
                                             kMemoryServer, nullptr, &time));
    ASSERT_TRUE(client.peer->RPCThroughRelay("Relay", parameters, NetworkKit::Reliability::ReliableOrdered,
                                             kMemoryServer, &target, nullptr));
    Step(20);
    // Packet 0 announces the connection; 1 is the call without a target and 2 the one with it.
    ASSERT_EQ(proxy.packets.size(), 3u);
    const std::vector<uint8_t>& toServer = proxy.packets[1]->data;
    ASSERT_EQ(toServer[0], 133);
    std::string calledName;
    uint64_t calledTime = 0;
    // Registering after the packet has arrived is early enough, because Receive runs no calls;
    // HandleRPCPacket does, and it is given the record without the leading 133.
    proxy.peer->RegisterRPC("Relay",
                            [&](const NetworkKit::RPCCall& call)
                            {
                                calledName = call.name;
                                calledTime = call.remoteTimestamp;
                            });
    EXPECT_EQ(proxy.peer->HandleRPCPacket(toServer.data() + 1, toServer.size() - 1, client.peer->GetInternalID()), "");
    EXPECT_EQ(calledName, "Relay");
    EXPECT_EQ(calledTime, time);

    const std::vector<uint8_t>& toClient = proxy.packets[2]->data;
    ASSERT_GT(toClient.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(toClient.begin(), toClient.begin() + 7),
              (std::vector<uint8_t>{134, 0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8}));
    EXPECT_EQ(toClient[7], MessageID::kRPC);
}
