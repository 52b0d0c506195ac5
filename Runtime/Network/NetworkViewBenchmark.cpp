// One send round of 500 moving transform views from a server to 8 clients on the loopback, against the kit
// sending the same number of messages of the same size to the same players, in one run: compare the two times
// (the views aim below 2 times the plain sends).

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
    constexpr int kBenchViews = 500;
    constexpr int kBenchPlayers = 8;

    struct ViewBenchWorld
    {
        NetworkManager* server = nullptr;
        std::vector<NetworkManager*> clients;
        std::vector<Transform*> cubes;
        std::vector<NetworkView*> views;
        size_t messageBytes = 0;
        bool ready = false;

        ViewBenchWorld()
        {
            ObjectTest::StartClassRegistry();
            server = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            server->SetDebugLevel(-1);
            server->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
            if (server->InitializeServer(kBenchPlayers, 0, false) != 0)
                return;
            const int32_t port = server->GetLocalPort();
            for (int i = 0; i < kBenchPlayers; ++i)
            {
                NetworkManager* client = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
                client->SetDebugLevel(-1);
                client->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
                client->Connect("127.0.0.1", port, 0, "");
                clients.push_back(client);
            }
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (server->GetConnectionCount() < kBenchPlayers && std::chrono::steady_clock::now() < end)
                Pump();
            for (int i = 0; i < kBenchViews; ++i)
            {
                Fenra::GameObject& gameObject = CreateGameObject("Bench", {"Transform"});
                auto* view = static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::kClassID));
                server->FileView(*view, true);
                view->SetViewID(NetworkViewID::MakeSceneID(static_cast<uint32_t>(i + 1)));
                views.push_back(view);
                cubes.push_back(gameObject.GetComponent<Transform>());
            }
            // Every player gets its initial states once, outside the measured rounds.
            server->SetSendRate(1000000.0f);
            Pump();
            ready = server->GetConnectionCount() == kBenchPlayers;
        }

        void Pump()
        {
            server->Update();
            for (NetworkManager* client : clients)
                client->Update();
        }

        /// Services every peer and drops what arrived, the same in both rounds.
        void Drain()
        {
            while (server->GetPeer().Receive() != nullptr)
            {
            }
            for (NetworkManager* client : clients)
            {
                while (client->GetPeer().Receive() != nullptr)
                {
                }
            }
        }

        void Move(float x)
        {
            for (Transform* cube : cubes)
                cube->SetLocalPosition(Vector3f(x, 0, 0));
        }
    };

    ViewBenchWorld& BenchWorld()
    {
        static ViewBenchWorld world;
        return world;
    }

    /// What the update's send round does for each view, without waiting for the send interval.
    void ViewSendRound(benchmark::State& state)
    {
        ViewBenchWorld& world = BenchWorld();
        if (!world.ready)
        {
            state.SkipWithError("the players did not connect");
            return;
        }
        float x = 1.0f;
        for (auto _ : state)
        {
            world.Move(x);
            x += 1.0f;
            for (NetworkView* view : world.views)
                view->SendToAllButOwner();
            world.Drain();
        }
        state.SetItemsProcessed(state.iterations() * kBenchViews * kBenchPlayers);
    }

    void PlainSendRound(benchmark::State& state)
    {
        ViewBenchWorld& world = BenchWorld();
        if (!world.ready)
        {
            state.SkipWithError("the players did not connect");
            return;
        }
        // An update that moved x: the header, a 16-bit view ID, 1 + 32 bits for x and nine 0 bits.
        const std::vector<uint8_t> message(1 + 8 + 1 + 2 + 6, 7);
        const std::vector<NetworkPlayerRecord> players = world.server->GetPlayerTable();
        for (auto _ : state)
        {
            for (int i = 0; i < kBenchViews; ++i)
            {
                for (const NetworkPlayerRecord& player : players)
                    world.server->GetPeer().Send(message.data(), message.size(), NetworkKit::Priority::High,
                                                 NetworkKit::Reliability::ReliableOrdered, 0, player.address, false);
            }
            world.Drain();
        }
        state.SetItemsProcessed(state.iterations() * kBenchViews * kBenchPlayers);
    }
} // namespace

BENCHMARK(ViewSendRound)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainSendRound)->Unit(benchmark::kMicrosecond);
