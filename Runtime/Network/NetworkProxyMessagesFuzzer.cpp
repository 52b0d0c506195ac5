// Rate floor 300/s: each input starts the kit on the in-memory wire and runs a proxy handshake of several steps.
// The relay-proxy messages 135 and 136 as the proxy sends them, on the in-memory wire. The first byte picks the
// role and the id: bit 0 clear, a server that uses the proxy and has registered with it; set, a client that
// joined a server through it. Bit 1 picks 135 or 136 as the first byte of the message, which is the rest of
// the input. Whatever arrives, the roles hold: the server stays a server with at most the players the input
// announces, the client never becomes a server and keeps at most its server's record, and nobody moves the
// proxy's address.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"

#include <cstdlib>

namespace
{
    struct ProxyFuzzWorld
    {
        NetworkKit::MemoryWire wire;
        NetworkManager* manager = nullptr;

        ProxyFuzzWorld()
        {
            ObjectTest::StartClassRegistry();
            manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            // Errors are the expected answer to most inputs: keep them out of the log.
            manager->SetDebugLevel(-1);
            manager->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.1")));
            manager->SetUseProxy(true);
            manager->GetProxyAddress().FromNumericString("10.0.0.5:10746");
        }

        /// Steps the wire, the manager and the stand-in proxy, which answers the handshakes as a proxy would.
        void Step(NetworkKit::Peer& proxy, int steps)
        {
            for (int i = 0; i < steps; ++i)
            {
                wire.Advance(10);
                manager->Update();
                while (std::unique_ptr<NetworkKit::Packet> packet = proxy.Receive())
                {
                    const uint8_t id = packet->data[0];
                    if (id == NetworkKit::MessageID::kNewIncomingConnection)
                        managerAddress = packet->systemAddress;
                    else if (id == 136)
                    {
                        const uint8_t grant[] = {136, 0, 0, 0, 1, 0x9C, 0x40};
                        Send(proxy, grant, sizeof(grant));
                    }
                    else if (id == 132)
                    {
                        const uint8_t init[] = {129, 0, 0, 0,  1, 0, 0, 0, 0, 0, 0, 0, 1,
                                                0,   0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 1};
                        Send(proxy, init, sizeof(init));
                    }
                }
            }
        }

        void Send(NetworkKit::Peer& proxy, const uint8_t* data, size_t size)
        {
            proxy.Send(data, size, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                       managerAddress, false);
        }

        NetworkKit::SystemAddress managerAddress;
    };

    ProxyFuzzWorld& World()
    {
        static ProxyFuzzWorld world;
        return world;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ProxyFuzzWorld& world = World();
    NetworkManager& manager = *world.manager;
    const bool serverRole = (data[0] & 1) == 0;
    NetworkKit::Peer proxy(world.wire.MakeTransport("10.0.0.5"));
    if (!proxy.Startup(4, 10746))
        return 0;
    proxy.SetMaximumIncomingConnections(4);
    if (serverRole)
    {
        if (manager.InitializeServer(4, 7000, false) != 0)
            return 0;
        world.Step(proxy, 4);
    }
    else
    {
        if (manager.Connect("10.0.0.5", 40000, 0, "secret") != 0)
            return 0;
        world.Step(proxy, 4);
        if (!manager.IsClient())
            std::abort();
    }
    std::vector<uint8_t> message(size);
    message[0] = (data[0] & 2) != 0 ? 136 : 135;
    std::copy(data + 1, data + size, message.begin() + 1);
    world.Send(proxy, message.data(), message.size());
    world.Step(proxy, 2);
    NetworkKit::SystemAddress expectedProxy;
    expectedProxy.FromNumericString("10.0.0.5:10746");
    if (!(manager.GetProxyAddress() == expectedProxy))
        std::abort();
    if (serverRole ? (!manager.IsServer() || manager.GetConnectionCount() > 1)
                   : (manager.IsServer() || manager.GetConnectionCount() > 1))
        std::abort();
    manager.Disconnect(0, true);
    return 0;
}
