/*
 * Runs several network managers in one process, joined by a wire that moves only when Step
 * advances it. StartSession makes the first manager the server and joins the others to it, and
 * AddView gives a manager an object through which calls can be sent and received. The script hooks
 * are shared by the managers, so each recorded invocation carries the manager of its view, and
 * Heard sorts the records by it. SetUp must install the hooks before calls are made, and TearDown
 * must remove them, since they point into the fixture.
 */
#pragma once
// Network managers on the kit's in-memory wire with stand-in script hooks: a call's "arguments" are a list of
// ints that the packer writes as int32s (a list holding kRefuse is refused), and every invocation is recorded
// with what it read. Tests of routing, relaying, the buffer and instantiation share it.

#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace NetworkRPCTest
{
    // Reserved: a test cannot send this value as an ordinary argument.
    constexpr int32_t kRefuse = -999;

    struct Invocation
    {
        NetworkManager* manager;
        std::string gameObject;
        std::string name;
        NetworkMessageInfo info;
        std::vector<int32_t> arguments;
    };

    struct Instantiated
    {
        std::string gameObject;
        NetworkMessageInfo info;
    };

    class World : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            NetworkScriptHooks hooks;
            hooks.packRPC =
                [](Fenra::GameObject&, const std::string&, NetworkKit::BitStream& stream, void* arguments, NetworkView&)
            {
                // The pointer arrives untyped, so a test must pass the address of a
                // std::vector<int32_t>; nothing here can check that.
                const auto* values = static_cast<const std::vector<int32_t>*>(arguments);
                for (int32_t value : *values)
                {
                    // Ints ahead of the refused one are already in the stream by now; the false
                    // return is what tells the caller to drop the call.
                    if (value == kRefuse)
                        return false;
                    stream.WriteInt32(value);
                }
                return true;
            };
            hooks.invokeRPC = [this](Fenra::GameObject& gameObject, const std::string& name,
                                     NetworkKit::BitStream& stream, const NetworkMessageInfo& info, NetworkView& view)
            {
                Invocation call{view.GetManager(), gameObject.GetName(), name, info, {}};
                int32_t value = 0;
                // No count is sent: reading goes on until the stream runs out. For {7, -1} two
                // reads succeed and the third ends the loop.
                while (stream.ReadInt32(value))
                    call.arguments.push_back(value);
                invocations.push_back(call);
                return true;
            };
            hooks.instantiated = [this](Fenra::GameObject& root, const NetworkMessageInfo& info) {
                instantiated.push_back({root.GetName(), info});
            };
            SetNetworkScriptHooks(std::move(hooks));
            RegisterScriptRPCName("SetScore");
        }

        void TearDown() override
        {
            // Held as PPtr because a test may already have destroyed an object; Get then gives
            // null and the object is skipped. Objects go before the managers their views point to.
            for (const PPtr<Fenra::GameObject>& gameObject : gameObjects)
            {
                if (Fenra::GameObject* alive = gameObject.Get())
                    DestroyGameObjectHierarchy(*alive);
            }
            for (NetworkManager* manager : managers)
                DestroyObjectImmediate(manager);
            // The installed hooks capture this fixture, so they must not outlive it.
            SetNetworkScriptHooks(NetworkScriptHooks());
        }

        // The position in managers is the peer's index in tests and also its turn in Step, so the
        // server has to be added first. The manager takes ownership of its peer, and the empty
        // sink swallows script messages.
        NetworkManager* AddManager(const std::string& ip)
        {
            NetworkManager* manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport(ip)));
            manager->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
            managers.push_back(manager);
            return manager;
        }

        // Connect only starts the attempt. Five rounds of Step let both sides exchange the
        // handshake, and the joiner's state afterwards gives the answer.
        bool Join(NetworkManager* joiner)
        {
            if (joiner->Connect("10.0.0.1", 7000, 0, "") != 0)
                return false;
            Step(500);
            return joiner->IsClient();
        }

        /// A server at 10.0.0.1:7000 and the clients at 10.0.0.2 on, joined in order.
        void StartSession(int clients)
        {
            NetworkManager* server = AddManager("10.0.0.1");
            ASSERT_EQ(server->InitializeServer(8, 7000, false), 0);
            for (int i = 0; i < clients; ++i)
                ASSERT_TRUE(Join(AddManager("10.0.0." + std::to_string(2 + i))));
        }

        void Step(uint64_t milliseconds)
        {
            // Time moves in whole rounds of 100 ms, so Step(250) runs three rounds and Step(0)
            // none.
            for (uint64_t passed = 0; passed < milliseconds; passed += 100)
            {
                wire.Advance(100);
                for (NetworkManager* manager : managers)
                    manager->Update();
            }
        }

        /// A game object with a view of that ID, filed with the manager.
        NetworkView* AddView(NetworkManager* manager, const std::string& name, const NetworkViewID& id)
        {
            Fenra::GameObject& gameObject = CreateGameObject(name, {"Transform"});
            gameObjects.emplace_back(&gameObject);
            auto* view = static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::kClassID));
            // Keeps state updates out of these sessions; the view serves calls alone.
            view->SetStateSynchronization(NetworkStateSynchronization::kOff);
            view->SetManager(manager);
            manager->FileView(*view, false);
            view->SetViewID(id);
            return view;
        }

        /// The calls each manager heard, in order, as "<object>.<name>(<arguments>) from <sender>".
        std::vector<std::string> Heard(NetworkManager* manager) const
        {
            std::vector<std::string> lines;
            for (const Invocation& call : invocations)
            {
                if (call.manager != manager)
                    continue;
                std::string line = call.gameObject + "." + call.name + "(";
                // The comma goes before every argument but the first: {7, -1} gives "7,-1", and an
                // empty list leaves "()".
                for (size_t i = 0; i < call.arguments.size(); ++i)
                    line += (i == 0 ? "" : ",") + std::to_string(call.arguments[i]);
                lines.push_back(line + ") from " + std::to_string(call.info.sender));
            }
            return lines;
        }

        // The peers' transports come from this wire; TearDown destroys the managers while it still
        // exists.
        NetworkKit::MemoryWire wire;
        std::vector<NetworkManager*> managers;
        std::vector<PPtr<Fenra::GameObject>> gameObjects;
        std::vector<Invocation> invocations;
        std::vector<Instantiated> instantiated;
    };
} // namespace NetworkRPCTest
