// Rate floor 500/s: each input runs the server and its client through a step of the in-memory wire.
// A server's handler of user RPCs over any parameter bits a connected client sends, envelope and arguments. The server
// knows one view (scene ID 1) and the call's method reads (int, string, byte array, Vector3, message info) as a script
// would declare it. Whatever arrives, the server stays a server with its one player, one call buffers at most one
// entry, and nothing is read past the call's bits.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPCArguments.h"
#include "Runtime/Network/NetworkView.h"

#include <cstdlib>

namespace
{
    struct ReceiveRPCWorld
    {
        NetworkKit::MemoryWire wire;
        NetworkManager* server = nullptr;
        NetworkManager* client = nullptr;

        ReceiveRPCWorld()
        {
            ObjectTest::StartClassRegistry();
            server = Make("10.0.0.1");
            client = Make("10.0.0.2");
            server->InitializeServer(4, 7000, false);
            client->Connect("10.0.0.1", 7000, 0, "");
            for (int i = 0; i < 5; ++i)
                Step();
            Fenra::GameObject& board = CreateGameObject("Board", {"Transform"});
            auto* view = static_cast<NetworkView*>(AddComponent(board, NetworkView::kClassID));
            view->SetManager(server);
            server->FileView(*view, false);
            view->SetViewID(NetworkViewID::MakeSceneID(1));

            NetworkScriptHooks hooks;
            hooks.invokeRPC = [](Fenra::GameObject&, const std::string&, NetworkKit::BitStream& stream,
                                 const NetworkMessageInfo& info, NetworkView&)
            {
                static const std::vector<RPCParameter> declared = {
                    {RPCValueType::Int, "Int32"},
                    {RPCValueType::String, "String"},
                    {RPCValueType::ByteArray, "Byte[]"},
                    {RPCValueType::Vector3, "Vector3"},
                    {RPCValueType::MessageInfo, "NetworkMessageInfo"},
                };
                const size_t available = stream.GetNumberOfUnreadBits();
                std::vector<RPCValue> values;
                if (UnpackRPCArguments(declared, stream, info, values) && values[2].bytes.size() * 8 > available)
                    std::abort();
                return true;
            };
            SetNetworkScriptHooks(std::move(hooks));
        }

        NetworkManager* Make(const std::string& ip)
        {
            NetworkManager* manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            manager->SetDebugLevel(-1);
            manager->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport(ip)));
            return manager;
        }

        void Step()
        {
            wire.Advance(10);
            server->Update();
            client->Update();
        }
    };

    ReceiveRPCWorld& World()
    {
        static ReceiveRPCWorld world;
        return world;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    ReceiveRPCWorld& world = World();
    NetworkManager& server = *world.server;
    const NetworkKit::RPCCall call{"SetScore", data, static_cast<uint32_t>(size * 8),
                                   world.client->GetPeer().GetInternalID(), 1234};
    server.ReceiveRPC(call);
    world.Step();
    if (!server.IsServer() || server.GetConnectionCount() != 1 || server.GetRPCBuffer().size() > 1)
        std::abort();
    // Each input starts from an empty buffer (and leaves nothing behind for the leak checks to scan).
    server.RemoveRPCs(-1, NetworkViewID::Unassigned(), 0xFFFFFFFFu);
    return 0;
}
