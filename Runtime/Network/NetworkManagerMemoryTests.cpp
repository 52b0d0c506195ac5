// Network managers on the kit's in-memory wire, where the connect attempts and the time-outs run on the wire's
// virtual clock and are timed exactly.

#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    class NetworkManagerMemoryTest : public ::testing::Test
    {
    protected:
        NetworkManager* Add(const std::string& ip)
        {
            ObjectTest::StartClassRegistry();
            NetworkManager* manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport(ip)));
            const size_t index = managers.size();
            heard.emplace_back();
            manager->SetMessageSink(
                [this, index](const MessageIdentifier& message, int32_t argument, bool with)
                {
                    heard[index].push_back(with ? std::string(message.name) + " " + std::to_string(argument)
                                                : std::string(message.name));
                });
            managers.push_back(manager);
            return manager;
        }

        void TearDown() override
        {
            for (NetworkManager* manager : managers)
                DestroyObjectImmediate(manager);
        }

        void Step(uint64_t milliseconds, uint64_t step = 100)
        {
            for (uint64_t passed = 0; passed < milliseconds; passed += step)
            {
                wire.Advance(step);
                for (NetworkManager* manager : managers)
                    manager->Update();
            }
        }

        NetworkKit::MemoryWire wire;
        std::vector<NetworkManager*> managers;
        std::vector<std::vector<std::string>> heard;
    };
} // namespace

TEST_F(NetworkManagerMemoryTest, AConnectToNobodyFailsWith15WhenTheTwelfthAttemptRunsOut)
{
    NetworkManager* client = Add("10.0.0.2");
    ASSERT_EQ(client->Connect("10.0.0.9", 7000, 0, ""), 0);
    Step(5900);
    EXPECT_TRUE(heard[0].empty());
    Step(100);
    EXPECT_EQ(heard[0], std::vector<std::string>{"OnFailedToConnect 15"});
    EXPECT_FALSE(client->IsClient());
}

TEST_F(NetworkManagerMemoryTest, AClientWhoseServerFallsSilentLosesItAfterTheTimeOut)
{
    NetworkManager* server = Add("10.0.0.1");
    NetworkManager* client = Add("10.0.0.2");
    ASSERT_EQ(server->InitializeServer(4, 7000, false), 0);
    ASSERT_EQ(client->Connect("10.0.0.1", 7000, 0, ""), 0);
    Step(500);
    ASSERT_EQ(heard[1], std::vector<std::string>{"OnConnectedToServer"});
    EXPECT_EQ(heard[0], (std::vector<std::string>{"OnServerInitialized 0", "OnPlayerConnected 1"}));

    wire.SetSilenced(server->GetPeer().GetInternalID(), true);
    Step(9900);
    EXPECT_TRUE(client->IsClient());
    Step(100);
    EXPECT_EQ(heard[1].back(), "OnDisconnectedFromServer 20");
    EXPECT_FALSE(client->IsClient());
    EXPECT_EQ(client->GetConnectionCount(), 0);
    // The server still took the client's last heartbeat, already on its way when the silence fell.
    Step(100);
    EXPECT_EQ(heard[0].back(), "OnPlayerDisconnected 1");
    EXPECT_EQ(server->GetConnectionCount(), 0);
}
