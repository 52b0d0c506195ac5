// 10 000 reliable 64-byte messages from one peer to another on the loopback, through our kit and through bare
// ENet hosts doing the same, in one run: compare the two times (the kit aims below 1.3 times ENet's).

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <arpa/inet.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
    // Shared by both benchmarks: their times compare only while count and size are the same.
    constexpr int kMessages = 10000;
    constexpr size_t kMessageBytes = 64;

    // Connects two peers before the timed loop, then times the sending and receiving of all
    // messages in each iteration.
    void KitReliableMessages(benchmark::State& state)
    {
        NetworkKit::Peer server;
        NetworkKit::Peer client;
        // Port 0 lets the system choose a free one; the client reads the chosen port from
        // GetInternalID.
        server.Startup(2, 0, "127.0.0.1");
        server.SetMaximumIncomingConnections(1);
        client.Startup(1, 0, "127.0.0.1");
        client.Connect("127.0.0.1", server.GetInternalID().port, "");
        NetworkKit::SystemAddress serverAddress;
        bool serverReady = false;
        // Both sides are polled until each has reported a packet. The client's also yields the
        // address that Send needs.
        while (serverAddress.IsUnassigned() || !serverReady)
        {
            if (std::unique_ptr<NetworkKit::Packet> packet = client.Receive())
                serverAddress = packet->systemAddress;
            if (std::unique_ptr<NetworkKit::Packet> packet = server.Receive())
                serverReady = true;
        }
        std::vector<uint8_t> message(kMessageBytes, 200);
        for (auto _ : state)
        {
            int received = 0;
            for (int i = 0; i < kMessages; ++i)
            {
                client.Send(message.data(), message.size(), NetworkKit::Priority::High,
                            NetworkKit::Reliability::ReliableOrdered, 0, serverAddress, false);
                // Draining after each send keeps the server's queue short.
                while (std::unique_ptr<NetworkKit::Packet> packet = server.Receive())
                    ++received;
            }
            while (received < kMessages)
            {
                // The client must be polled too, or its side of the connection would stand still
                // while messages are outstanding.
                client.Receive();
                while (std::unique_ptr<NetworkKit::Packet> packet = server.Receive())
                    ++received;
            }
        }
        state.SetItemsProcessed(state.iterations() * kMessages);
    }

    // Takes whatever is ready without waiting. A received packet belongs to the caller, so it is
    // destroyed here.
    void ServiceAll(ENetHost* host, int& received)
    {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ++received;
                enet_packet_destroy(event.packet);
            }
        }
    }

    void BareENetReliableMessages(benchmark::State& state)
    {
        enet_initialize();
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        address.port = 0;
        ENetHost* server = enet_host_create(&address, 2, 2, 0, 0);
        ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress bound{};
        // The host was bound to port 0, so the real port has to be asked of the socket.
        enet_socket_get_address(server->socket, &bound);
        bound.host = htonl(INADDR_LOOPBACK);
        ENetPeer* peer = enet_host_connect(client, &bound, 2, 0);
        int ignored = 0;
        // The handshake needs answers from both hosts, so both are serviced in turn.
        while (peer->state != ENET_PEER_STATE_CONNECTED)
        {
            ServiceAll(client, ignored);
            ServiceAll(server, ignored);
        }
        std::vector<uint8_t> message(kMessageBytes, 200);
        for (auto _ : state)
        {
            int received = 0;
            for (int i = 0; i < kMessages; ++i)
            {
                enet_peer_send(peer, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
                // Sends at once, as the kit's transport does after each message; otherwise ENet
                // could gather several into one datagram.
                enet_host_flush(client);
                ServiceAll(server, received);
            }
            while (received < kMessages)
            {
                // Takes in acknowledgements and resends what was lost.
                ServiceAll(client, ignored);
                ServiceAll(server, received);
            }
        }
        state.SetItemsProcessed(state.iterations() * kMessages);
        enet_host_destroy(client);
        enet_host_destroy(server);
    }
} // namespace

BENCHMARK(BareENetReliableMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(KitReliableMessages)->Unit(benchmark::kMillisecond);
