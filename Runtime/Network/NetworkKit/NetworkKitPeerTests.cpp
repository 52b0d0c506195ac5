// The kit's peer over ENet on the loopback: every socket binds 127.0.0.1 on a port the system picks, so suites
// running side by side never meet.

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using NetworkKit::BitStream;
using NetworkKit::Packet;
using NetworkKit::Peer;
using NetworkKit::SystemAddress;
namespace MessageID = NetworkKit::MessageID;

namespace
{
    // Collects what one peer hands its caller, in arrival order. The tests judge a peer by the ids
    // in this list and by its length, so events from earlier steps still count unless a fresh
    // collector is used.
    struct KitPeerEvents
    {
        // Each packet is held by pointer, so a Packet reference taken from here stays valid while
        // a later pump makes the vector grow.
        std::vector<std::unique_ptr<Packet>> packets;

        // The first byte of a packet is its id, so both lookups need packets with at least one
        // byte.
        std::vector<uint8_t> Ids() const
        {
            std::vector<uint8_t> ids;
            for (const auto& packet : packets)
                ids.push_back(packet->data[0]);
            return ids;
        }
        // Gives the earliest packet with that id, or null; the pointer belongs to this collector.
        const Packet* Find(uint8_t id) const
        {
            for (const auto& packet : packets)
            {
                if (packet->data[0] == id)
                    return packet.get();
            }
            return nullptr;
        }
    };

    /// Services the peers until the condition holds or the time runs out; true when it held.
    bool KitPeerPump(std::vector<std::pair<Peer*, KitPeerEvents*>> peers, const std::function<bool()>& done,
                     uint32_t timeoutMS = 3000)
    {
        const uint64_t end = NetworkKit::GetTimeMS() + timeoutMS;
        // The condition is tested after every peer has been drained, so a call made when it
        // already holds still services each peer once before returning true. Events that arrive in
        // the last round count too.
        while (NetworkKit::GetTimeMS() < end)
        {
            for (auto& [peer, events] : peers)
            {
                // Receive services the socket and then hands out one packet, so it is called until
                // it gives none. A peer left out of the list is not serviced here at all, which
                // some tests use on purpose.
                while (std::unique_ptr<Packet> packet = peer->Receive())
                    events->packets.push_back(std::move(packet));
            }
            if (done())
                return true;
            NetworkKit::SleepMS(2);
        }
        return false;
    }

    // Startup gets port 0 and the system picks one, so the real port has to be asked for. It reads
    // 0 again once the peer is shut down, so take it before that.
    uint16_t KitPeerPort(const Peer& peer)
    {
        return peer.GetInternalID().port;
    }

    // Gives each test a started server and client with empty collectors. GoogleTest builds a new
    // fixture object per test, so passwords, limits and connections do not carry over.
    class NetworkKitPeerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(server.Startup(4, 0, "127.0.0.1"));
            // A new Peer has an incoming limit of 0, so the tests set one. It is separate from the
            // 4 peers of Startup, which bounds the room of the socket as a whole.
            server.SetMaximumIncomingConnections(2);
            ASSERT_TRUE(client.Startup(2, 0, "127.0.0.1"));
        }

        // True means that the connecting peer got some event, which may be a refusal, so callers
        // check the id themselves. The collector must be empty on entry, or the wait ends after
        // one round on an old event.
        bool ConnectClient(Peer& peer, KitPeerEvents& events, const std::string& password = "")
        {
            if (!peer.Connect("127.0.0.1", KitPeerPort(server), password))
                return false;
            return KitPeerPump({{&server, &serverEvents}, {&peer, &events}}, [&] { return !events.packets.empty(); });
        }

        Peer server;
        Peer client;
        KitPeerEvents serverEvents;
        KitPeerEvents clientEvents;
    };
} // namespace

TEST_F(NetworkKitPeerTest, AnAcceptedConnectReports14ToTheClientAnd17ToTheServer)
{
    server.SetIncomingPassword("open sesame");
    ASSERT_TRUE(ConnectClient(client, clientEvents, "open sesame"));
    // ConnectClient waits for the client alone, so the server's event may still be on its way
    // here.
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}}, [&] { return !serverEvents.packets.empty(); }));
    EXPECT_EQ(clientEvents.Ids(), std::vector<uint8_t>{MessageID::kConnectionRequestAccepted});
    EXPECT_EQ(serverEvents.Ids(), std::vector<uint8_t>{MessageID::kNewIncomingConnection});
    EXPECT_EQ(clientEvents.packets[0]->guid, server.GetGuid());
    EXPECT_EQ(serverEvents.packets[0]->guid, client.GetGuid());
    EXPECT_EQ(serverEvents.packets[0]->systemAddress, client.GetInternalID());
    // Nothing translates addresses on the loopback, so the address seen from outside equals the
    // socket's own.
    EXPECT_EQ(client.GetExternalID(NetworkKit::kUnassignedSystemAddress), client.GetInternalID());
    EXPECT_EQ(server.NumberOfConnections(), 1);
    EXPECT_GE(client.GetLastPing(clientEvents.packets[0]->systemAddress), 0);
    EXPECT_EQ(client.GetLastPing(NetworkKit::kUnassignedSystemAddress), -1);
}

// Walks through three refusals: a wrong password, a full server and a repeated connect. They share
// one server, so the password is cleared before the second step.
TEST_F(NetworkKitPeerTest, RefusedConnectsReportTheirReason)
{
    server.SetIncomingPassword("right");
    ASSERT_TRUE(ConnectClient(client, clientEvents, "wrong"));
    EXPECT_EQ(clientEvents.Ids(), std::vector<uint8_t>{MessageID::kInvalidPassword});

    // Full: one incoming connection allowed, a second client is turned away.
    server.SetIncomingPassword("");
    // The client refused above holds no incoming slot, so with a limit of 1 the first peer still
    // gets in and the second does not.
    server.SetMaximumIncomingConnections(1);
    Peer first;
    Peer second;
    KitPeerEvents firstEvents;
    KitPeerEvents secondEvents;
    ASSERT_TRUE(first.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(second.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(ConnectClient(first, firstEvents));
    EXPECT_EQ(firstEvents.Ids(), std::vector<uint8_t>{MessageID::kConnectionRequestAccepted});
    ASSERT_TRUE(ConnectClient(second, secondEvents));
    EXPECT_EQ(secondEvents.Ids(), std::vector<uint8_t>{MessageID::kNoFreeIncomingConnections});

    // A second connect to a system already connected.
    ASSERT_TRUE(first.Connect("127.0.0.1", KitPeerPort(server), ""));
    // Just the connecting peer is serviced, so the refusal has to come from its own knowledge of
    // the connection, without an answer from the server. Size 2 is the earlier acceptance plus
    // this event.
    ASSERT_TRUE(KitPeerPump({{&first, &firstEvents}}, [&] { return firstEvents.packets.size() == 2; }));
    EXPECT_EQ(firstEvents.packets[1]->data[0], MessageID::kAlreadyConnected);
    EXPECT_EQ(server.NumberOfConnections(), 1);
}

TEST_F(NetworkKitPeerTest, ANotifiedCloseReports19AndSilenceReports20)
{
    // Shortens the default of 10000 ms so that the silent close below shows up within the test's
    // patience.
    client.SetTimeoutMS(800);
    ASSERT_TRUE(ConnectClient(client, clientEvents));
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}}, [&] { return !serverEvents.packets.empty(); }));
    const SystemAddress clientAddress = serverEvents.packets[0]->systemAddress;
    client.CloseConnection(clientEvents.packets[0]->systemAddress, true);
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}, {&client, &clientEvents}},
                            [&] { return serverEvents.Find(MessageID::kDisconnectionNotification) != nullptr; }));
    EXPECT_EQ(serverEvents.Find(MessageID::kDisconnectionNotification)->systemAddress, clientAddress);
    EXPECT_EQ(clientEvents.Ids(), std::vector<uint8_t>{MessageID::kConnectionRequestAccepted}) << "no local event";

    // Reconnect, then the server drops the client without a word: the client times out.
    KitPeerEvents again;
    // A fresh collector is needed because clientEvents still holds the first acceptance and would
    // end the wait at once.
    ASSERT_TRUE(ConnectClient(client, again));
    ASSERT_EQ(again.Ids(), std::vector<uint8_t>{MessageID::kConnectionRequestAccepted});
    // The server has now seen a new connection, a disconnect and a new connection, so index 2 is
    // the reconnected client.
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}}, [&] { return serverEvents.packets.size() == 3; }));
    server.CloseConnection(serverEvents.packets[2]->systemAddress, false);
    const uint64_t start = NetworkKit::GetTimeMS();
    ASSERT_TRUE(KitPeerPump(
        {{&server, &serverEvents}, {&client, &again}},
        [&] { return again.Find(MessageID::kConnectionLost) != nullptr; }, 5000));
    // The silence counts from the last thing the client heard, which can be a little before start.
    // The bound is therefore 700 and not the full 800 ms.
    EXPECT_GE(NetworkKit::GetTimeMS() - start, 700u);
}

// Starting a peer and shutting it down yields a port number that was free a moment ago and has no
// listener.
TEST_F(NetworkKitPeerTest, AConnectToAClosedPortFailsAfterItsAttempts)
{
    Peer gone;
    ASSERT_TRUE(gone.Startup(1, 0, "127.0.0.1"));
    const uint16_t closedPort = KitPeerPort(gone);
    gone.Shutdown(0);
    const uint64_t start = NetworkKit::GetTimeMS();
    ASSERT_TRUE(client.Connect("127.0.0.1", closedPort, "", 4, 250));
    ASSERT_TRUE(KitPeerPump(
        {{&client, &clientEvents}}, [&] { return !clientEvents.packets.empty(); }, 4000));
    // Four attempts 250 ms apart take about 1000 ms; 950 leaves 50 ms for timer rounding. An early
    // failure would mean that attempts were skipped.
    EXPECT_GE(NetworkKit::GetTimeMS() - start, 950u);
    EXPECT_EQ(clientEvents.Ids(), std::vector<uint8_t>{MessageID::kConnectionAttemptFailed});
    EXPECT_EQ(clientEvents.packets[0]->systemAddress.port, closedPort);
}

// Follows a call from RPC on the client, through Receive on the server, to the handler, and checks
// that the bit count survives as well as the bytes.
TEST_F(NetworkKitPeerTest, ANamedRPCArrivesWithItsSenderAndTimestamp)
{
    ASSERT_TRUE(ConnectClient(client, clientEvents));
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}}, [&] { return !serverEvents.packets.empty(); }));
    std::string calledName;
    std::vector<uint8_t> calledBits;
    uint32_t calledCount = 0;
    SystemAddress calledSender;
    uint64_t calledTime = 0;
    // The call holds a reference and a raw pointer, so the handler copies what the test looks at
    // later. The byte count rounds up: 11 bits give (11 + 7) / 8 = 2 bytes.
    server.RegisterRPC("Hello",
                       [&](const NetworkKit::RPCCall& call)
                       {
                           calledName = call.name;
                           calledBits.assign(call.bits, call.bits + (call.bitCount + 7) / 8);
                           calledCount = call.bitCount;
                           calledSender = call.sender;
                           calledTime = call.remoteTimestamp;
                       });
    BitStream parameters;
    // Eight bits plus three single ones make 11. The bits 1, 0, 1 fill the second byte from the
    // top, 1010 0000, hence the 0xA0 expected below.
    parameters.WriteUInt8(0xAB);
    parameters.Write1();
    parameters.Write0();
    parameters.Write1();
    const uint64_t time = 123456789;
    ASSERT_TRUE(client.RPC("Hello", parameters, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                           clientEvents.packets[0]->systemAddress, false, &time));
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}}, [&] { return serverEvents.packets.size() == 2; }));
    const Packet& rpc = *serverEvents.packets[1];
    ASSERT_EQ(rpc.data[0], MessageID::kRPC);
    // Receive just delivers the packet; the handler runs inside this call, so the captured values
    // are set when it returns.
    EXPECT_EQ(server.HandleRPCPacket(rpc.data.data(), rpc.Length(), rpc.systemAddress), "");
    EXPECT_EQ(calledName, "Hello");
    EXPECT_EQ(calledCount, 11u);
    EXPECT_EQ(calledBits, (std::vector<uint8_t>{0xAB, 0xA0}));
    EXPECT_EQ(calledSender, client.GetInternalID());
    EXPECT_EQ(calledTime, time);

    // Unknown names and short data give error texts.
    BitStream unknown;
    ASSERT_TRUE(client.RPC("Nobody", parameters, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered,
                           0, clientEvents.packets[0]->systemAddress, false, nullptr));
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}}, [&] { return serverEvents.packets.size() == 3; }));
    const Packet& nobody = *serverEvents.packets[2];
    EXPECT_NE(server.HandleRPCPacket(nobody.data.data(), nobody.Length(), nobody.systemAddress), "");
    // Passing a length of 3 cuts the same packet short, which must give an error text and not a
    // read past the end.
    EXPECT_NE(server.HandleRPCPacket(nobody.data.data(), 3, nobody.systemAddress), "");
}

// Proves an absence without waiting for a time-out: a harmless packet is sent last on the same
// ordered stream, so by the time it arrives the forged ones have been dealt with.
TEST_F(NetworkKitPeerTest, APacketThatWouldReadAsAKitEventNeverReachesTheCaller)
{
    ASSERT_TRUE(ConnectClient(client, clientEvents));
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}}, [&] { return !serverEvents.packets.empty(); }));
    const SystemAddress serverAddress = clientEvents.packets[0]->systemAddress;
    // In the third entry the event id sits behind the timestamp id and its 8 bytes, so looking at
    // the first byte alone would not catch it.
    const std::vector<std::vector<uint8_t>> forged = {
        {MessageID::kNewIncomingConnection},
        {MessageID::kDisconnectionNotification, 1, 2},
        {MessageID::kTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, MessageID::kPong},
        {2, 0, 0},
    };
    for (const std::vector<uint8_t>& bytes : forged)
        ASSERT_TRUE(client.Send(bytes.data(), bytes.size(), NetworkKit::Priority::High,
                                NetworkKit::Reliability::ReliableOrdered, 0, serverAddress, false));
    const uint8_t fine[] = {200, 1};
    ASSERT_TRUE(client.Send(fine, sizeof(fine), NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                            serverAddress, false));
    // Exactly two are expected, the connection event and the harmless packet. A forged packet let
    // through would either take index 1 or push the count past 2.
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}}, [&] { return serverEvents.packets.size() == 2; }));
    EXPECT_EQ(serverEvents.packets[1]->data, std::vector<uint8_t>(fine, fine + 2));
}

TEST_F(NetworkKitPeerTest, OnlyAStartedPeerAnswersPings)
{
    ASSERT_TRUE(client.Ping("127.0.0.1", KitPeerPort(server)));
    ASSERT_TRUE(KitPeerPump({{&server, &serverEvents}, {&client, &clientEvents}},
                            [&] { return !clientEvents.packets.empty(); }));
    EXPECT_EQ(clientEvents.Ids(), std::vector<uint8_t>{MessageID::kPong});
    EXPECT_EQ(clientEvents.packets[0]->systemAddress.port, KitPeerPort(server));
    // Answering a ping leaves no trace for the server's caller.
    EXPECT_TRUE(serverEvents.packets.empty());

    const uint16_t port = KitPeerPort(server);
    server.Shutdown(0);
    KitPeerEvents late;
    ASSERT_TRUE(client.Ping("127.0.0.1", port));
    // Success here is the pump running out, so this step takes the full 300 ms.
    EXPECT_FALSE(KitPeerPump(
        {{&client, &late}}, [&] { return !late.packets.empty(); }, 300));
    Peer stopped;
    EXPECT_FALSE(stopped.Ping("127.0.0.1", port));
}
