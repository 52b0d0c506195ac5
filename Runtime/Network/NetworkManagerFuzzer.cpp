// Rate floor 500/s: each input starts the kit on the in-memory wire and runs a handshake of several steps.
// The network manager's packet dispatch over any packet a remote system sends through the kit, on the in-memory
// wire: the first byte picks the role (even: a server with one connected player, odd: a client that has asked a
// server to connect and hears from it before or after the handshake), the rest is the packet that player or
// that server sends. Whatever arrives, the roles hold: a server stays a server with at most its one player, a
// client never becomes a server and keeps at most one record.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"

#include <cstdlib>

namespace
{
    struct ManagerFuzzWorld
    {
        NetworkKit::MemoryWire wire;
        NetworkManager* manager = nullptr;

        ManagerFuzzWorld()
        {
            ObjectTest::StartClassRegistry();
            manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            // Errors are the expected answer to most inputs: keep them out of the log.
            manager->SetDebugLevel(-1);
            manager->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.1")));
        }

        void Step(NetworkKit::Peer& remote, int steps)
        {
            for (int i = 0; i < steps; ++i)
            {
                wire.Advance(10);
                manager->Update();
                while (std::unique_ptr<NetworkKit::Packet> packet = remote.Receive())
                {
                    // A fuzzed server answers the client's 131 with whatever the input holds.
                    if (packet->data[0] == 131 && !pendingAnswer.empty())
                    {
                        remote.Send(pendingAnswer.data(), pendingAnswer.size(), NetworkKit::Priority::High,
                                    NetworkKit::Reliability::ReliableOrdered, 0, packet->systemAddress, false);
                        pendingAnswer.clear();
                    }
                    else if (packet->data[0] == NetworkKit::MessageID::kConnectionRequestAccepted)
                        serverAddress = packet->systemAddress;
                }
            }
        }

        std::vector<uint8_t> pendingAnswer;
        NetworkKit::SystemAddress serverAddress;
    };

    ManagerFuzzWorld& World()
    {
        static ManagerFuzzWorld world;
        return world;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    ManagerFuzzWorld& world = World();
    NetworkManager& manager = *world.manager;
    const bool serverRole = (data[0] & 1) == 0;
    NetworkKit::Peer remote(world.wire.MakeTransport("10.0.0.2"));
    if (serverRole)
    {
        if (manager.InitializeServer(4, 7000, false) != 0 || !remote.Startup(1, 0))
            return 0;
        remote.Connect("10.0.0.1", 7000, "");
        world.Step(remote, 4);
        const uint8_t hello[] = {131, 0, 0, 0, 1};
        remote.Send(hello, sizeof(hello), NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                    world.serverAddress, false);
        world.Step(remote, 2);
        remote.Send(data + 1, size - 1, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                    world.serverAddress, false);
        world.Step(remote, 2);
        if (!manager.IsServer() || manager.GetConnectionCount() > 1)
            std::abort();
    }
    else
    {
        if (!remote.Startup(2, 7100))
            return 0;
        remote.SetMaximumIncomingConnections(1);
        // Odd second bytes answer the handshake with the input; even ones send it before the handshake ends.
        if ((data[0] & 2) != 0)
            world.pendingAnswer.assign(data + 1, data + size);
        if (manager.Connect("10.0.0.2", 7100, 0, "") != 0)
            return 0;
        world.Step(remote, 3);
        if ((data[0] & 2) == 0)
            remote.Send(data + 1, size - 1, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                        remote.GetInternalID(), true);
        world.Step(remote, 3);
        world.pendingAnswer.clear();
        if (manager.IsServer() || manager.GetConnectionCount() > 1)
            std::abort();
    }
    manager.Disconnect(0, true);
    return 0;
}
