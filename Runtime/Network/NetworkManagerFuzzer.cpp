// Rate floor 300/s: every server-role input starts the kit peer on a fresh socket.
// The network manager's packet dispatch over any packet, as its peer hands them over: the first byte picks the
// role (even: a server with one connected player; odd: a client that has heard its connect accepted and waits
// for the server's init message), the rest is the packet from that player or that server. Whatever arrives,
// the roles hold: a server stays a server, a client only ever becomes a client.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Network/NetworkManager.h"

#include <cstdlib>

namespace
{
    NetworkManager& FuzzedManager()
    {
        static NetworkManager* manager = []
        {
            ObjectTest::StartClassRegistry();
            NetworkManager* created = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            // Errors are the expected answer to most inputs: keep them out of the log.
            created->SetDebugLevel(-1);
            created->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
            return created;
        }();
        return *manager;
    }

    std::unique_ptr<NetworkKit::Packet> FuzzPacket(const NetworkKit::SystemAddress& from, const uint8_t* data,
                                                   size_t size)
    {
        auto packet = std::make_unique<NetworkKit::Packet>();
        packet->systemAddress = from;
        packet->guid.value = 42;
        packet->data.assign(data, data + size);
        return packet;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    NetworkManager& manager = FuzzedManager();
    NetworkKit::SystemAddress remote;
    remote.FromNumericString("127.0.0.1:40000");
    const bool serverRole = (data[0] & 1) == 0;
    if (serverRole)
    {
        if (manager.InitializeServer(4, 0, false) != 0)
            return 0;
        const uint8_t hello[] = {131, 0, 0, 0, 1};
        manager.HandlePacket(FuzzPacket(remote, hello, sizeof(hello)));
    }
    else
    {
        manager.Disconnect(0, true);
        const uint8_t accepted[] = {NetworkKit::MessageID::kConnectionRequestAccepted};
        manager.HandlePacket(FuzzPacket(remote, accepted, sizeof(accepted)));
    }
    manager.HandlePacket(FuzzPacket(remote, data + 1, size - 1));
    if (serverRole && (!manager.IsServer() || manager.GetConnectionCount() > 1))
        std::abort();
    if (!serverRole && manager.IsServer())
        std::abort();
    return 0;
}
