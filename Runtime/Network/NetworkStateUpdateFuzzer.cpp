// State messages (127 and 128) over any bytes, handed to a network manager whose views observe transforms in
// both synchronisation modes, as from the views' owner: the sanitizers watch the message reader, the packer and
// the transform's update over whatever arrives.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include <memory>
#include <vector>

namespace
{
    struct StateFuzzWorld
    {
        NetworkKit::MemoryWire wire;
        NetworkManager* manager = nullptr;
        std::vector<NetworkView*> views;

        StateFuzzWorld()
        {
            ObjectTest::StartClassRegistry();
            manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            // Errors are the expected answer to most inputs: keep them out of the log.
            manager->SetDebugLevel(-1);
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.1")));
            const int32_t modes[] = {NetworkStateSynchronization::kReliableDeltaCompressed,
                                     NetworkStateSynchronization::kUnreliable};
            uint32_t number = 1;
            for (int32_t mode : modes)
            {
                Fenra::GameObject& gameObject = CreateGameObject("Fuzzed", {"Transform"});
                auto* view = static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::kClassID));
                view->SetStateSynchronization(mode);
                manager->FileView(*view, true);
                // Disconnected, a scene view has no owner address: packets from the unassigned address pass
                // as the owner's.
                view->SetViewID(NetworkViewID::MakeSceneID(number++));
                views.push_back(view);
            }
        }
    };

    StateFuzzWorld& StateWorld()
    {
        static StateFuzzWorld world;
        return world;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateFuzzWorld& world = StateWorld();
    auto packet = std::make_unique<NetworkKit::Packet>();
    packet->systemAddress = NetworkKit::kUnassignedSystemAddress;
    packet->data.assign(data, data + size);
    world.manager->HandlePacket(std::move(packet));
    return 0;
}
