// What a master server sends a client over any bytes: the first byte picks the message (a host list, 78; a row
// identifier, 200; a redirect, 201; a text, 202), the rest is its body. Whatever arrives, every listed host has a
// port and addresses that fit their slots, and a redirect moves the client only to the address it names.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"

#include <cstdlib>

namespace
{
    struct MasterServerFuzzWorld
    {
        NetworkKit::MemoryWire wire;
        NetworkManager* manager = nullptr;
        MasterServerInterface* msi = nullptr;
        NetworkKit::SystemAddress masterServer{0x0900000Au, 23466};

        MasterServerFuzzWorld()
        {
            ObjectTest::StartClassRegistry();
            manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            // Errors are the expected answer to most inputs: keep them out of the log.
            manager->SetDebugLevel(-1);
            manager->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.1")));
            SetGameManager(ManagerSlot::kNetworkManager, manager);
            msi = ObjectTest::Create<MasterServerInterface>(MasterServerInterface::kClassID);
            SetGameManager(ManagerSlot::kMasterServerInterface, msi);
            msi->UseQueryPeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.2")));
            msi->SetMessageSink([](const MessageIdentifier&, int32_t) {});
        }
    };

    MasterServerFuzzWorld& World()
    {
        static MasterServerFuzzWorld world;
        return world;
    }

    constexpr uint8_t kIDs[4] = {NetworkKit::Table::MessageID::kQueryResult, MasterServerMessageID::kRowIdentifier,
                                 MasterServerMessageID::kRedirect, MasterServerMessageID::kText};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MasterServerFuzzWorld& world = World();
    world.msi->GetAddress() = world.masterServer;
    NetworkKit::Packet packet;
    packet.systemAddress = world.masterServer;
    packet.data.push_back(kIDs[data[0] % 4]);
    packet.data.insert(packet.data.end(), data + 1, data + size);
    world.msi->ProcessPacket(packet);

    for (const HostData& host : world.msi->PollHostList())
    {
        if (host.port == 0 || host.IP.size() > (size / 16))
            std::abort();
        for (const std::string& ip : host.IP)
        {
            if (ip.empty() || ip.size() > 16)
                std::abort();
        }
    }
    if (packet.data[0] == MasterServerMessageID::kRedirect)
    {
        NetworkKit::BitStream in(packet.data.data() + 1, packet.data.size() - 1);
        NetworkKit::SystemAddress named;
        const bool read = in.ReadAddress(named);
        if (read && in.GetNumberOfUnreadBits() >= 48 ? world.msi->GetAddress() != named
                                                     : world.msi->GetAddress() != world.masterServer)
            std::abort();
    }
    world.msi->ClearHostList();
    return 0;
}
