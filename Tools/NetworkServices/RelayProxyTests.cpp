// The relay proxy on the in-memory wire: our proxy at 10.0.0.5:10746 (password "proxy-pw"), a server at
// 10.0.0.1:7000 (password "server-pw") and clients from 10.0.0.2 on. Where the bytes themselves matter, a bare
// kit peer at the proxy's address stands in for the proxy and records what it hears.

#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"
#include "Tools/NetworkServices/NetworkServicesTestSupport.h"
#include "Tools/NetworkServices/RelayProxy.h"
#include "tests/LogRecorder.h"

namespace
{
    using NetworkKit::BitStream;

    // Runs NetworkManager servers and clients against one of two things at the proxy's address: a
    // real RelayProxy, or a bare peer that only records packets and sends what a test writes by
    // hand. A test starts one of them first, then adds managers, then steps the world until an
    // expected event or packet appears. Both helpers register a stepper that reaches its object
    // through the fixture's member, so that member has to stay set for as long as the stepper is
    // registered.
    class RelayProxyTest : public NetworkServicesTest::World
    {
    protected:
        void TearDown() override
        {
            World::TearDown();
            proxy.reset();
            standIn.reset();
        }

        void StartProxy()
        {
            // The ASSERT macros return from the enclosing function only, so a failed start ends
            // this helper and not the test that called it.
            proxy = std::make_unique<NetworkServices::RelayProxy>(MakePeer("10.0.0.5"));
            ASSERT_TRUE(proxy->Start(10746, "proxy-pw"));
            AddStepper([this] { proxy->Serve(); });
        }

        /// A bare peer at the proxy's address that keeps every packet it receives.
        void StartStandIn()
        {
            standIn = MakePeer("10.0.0.5");
            ASSERT_TRUE(standIn->Startup(8, 10746));
            standIn->SetMaximumIncomingConnections(8);
            standIn->SetIncomingPassword("proxy-pw");
            AddStepper(
                [this]
                {
                    // Drains the queue completely on each step. Packets are moved into the list
                    // rather than copied, so the address of a packet stays the same as the list
                    // grows.
                    while (std::unique_ptr<NetworkKit::Packet> packet = standIn->Receive())
                        heard.push_back(std::move(packet));
                });
        }

        // Gives the first packet recorded with that id, or null when there is none, so it doubles
        // as a wait condition. The packet stays owned by the list and is gone once the list is
        // cleared.
        const NetworkKit::Packet* StandInHeard(uint8_t id) const
        {
            for (const auto& packet : heard)
            {
                if (packet->data[0] == id)
                    return packet.get();
            }
            return nullptr;
        }

        void SendFromStandIn(const BitStream& stream, const NetworkKit::SystemAddress& to)
        {
            standIn->Send(stream, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0, to, false);
        }

        NetworkManager* AddProxiedManager(const std::string& ip, const std::string& proxyPassword = "proxy-pw")
        {
            NetworkManager* manager = AddManager(ip);
            manager->SetUseProxy(true);
            // The getter returns a reference, and assigning through it is what configures the
            // proxy address.
            manager->GetProxyAddress() = Address("10.0.0.5:10746");
            manager->SetProxyPassword(proxyPassword);
            return manager;
        }

        // Returns before the proxy has answered, so a caller must step until the server reports
        // OnServerInitialized. EXPECT is used because ASSERT cannot appear in a function that
        // returns a value.
        NetworkManager* StartProxiedServer()
        {
            NetworkManager* server = AddProxiedManager("10.0.0.1");
            server->SetIncomingPassword("server-pw");
            EXPECT_EQ(server->InitializeServer(4, 7000, false), 0);
            return server;
        }

        std::unique_ptr<NetworkServices::RelayProxy> proxy;
        std::unique_ptr<NetworkKit::Peer> standIn;
        std::vector<std::unique_ptr<NetworkKit::Packet>> heard;
    };

    std::vector<uint8_t> Bytes(const BitStream& stream)
    {
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }
} // namespace

TEST_F(RelayProxyTest, AClientJoinsAServerThroughTheProxyAndKeepsItsOwnAddress)
{
    StartProxy();
    NetworkManager* server = StartProxiedServer();
    EXPECT_TRUE(messages[server].empty()) << "no OnServerInitialized before the proxy answered";
    ASSERT_TRUE(StepUntil([&] { return Heard(server, "OnServerInitialized -2"); }));
    // The lookup goes by the server's own address and gives 0 for a server without a grant. Hence
    // the check against 0 comes first: otherwise two zeros would compare equal below.
    const uint16_t relayPort = proxy->RelayPortOf(Address("10.0.0.1:7000"));
    ASSERT_NE(relayPort, 0);
    EXPECT_EQ(server->GetRelayPort(), relayPort);
    // Player -2 is the server as the clients reach it.
    EXPECT_EQ(server->GetIPAddress(-2), "10.0.0.5");
    EXPECT_EQ(server->GetPort(-2), relayPort);
    EXPECT_EQ(server->GetGUID(-2), proxy->GetPeer().GetGuid().ToString());

    NetworkManager* client = AddProxiedManager("10.0.0.2");
    // Recording starts before Connect because the first expected line is already logged by the
    // time that call returns.
    ScopedLogRecorder log;
    // The client names the server by the proxy's address and relay port. The password here is the
    // server's; the proxy's own was set by AddProxiedManager.
    ASSERT_EQ(client->Connect("10.0.0.5", relayPort, 0, "server-pw"), 0);
    EXPECT_EQ(log.Count("Sent connect request to proxy at 10.0.0.5:10746\n"), 1);
    ASSERT_TRUE(
        StepUntil([&] { return Heard(client, "OnConnectedToServer") && Heard(server, "OnPlayerConnected 1"); }));
    EXPECT_EQ(log.Count("Sending init req. to 10.0.0.5:" + std::to_string(relayPort) + ", relayed through proxy"), 1);
    EXPECT_EQ(client->GetPlayerID(), 1);

    const NetworkPlayerRecord* record = server->GetPlayerRecord(1);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->relayed);
    EXPECT_EQ(record->address, client->GetPeer().GetInternalID()) << "the client's own address, not the proxy's";
    EXPECT_EQ(client->GetPlayerRecord(0)->address, Address("10.0.0.5:10746")) << "the proxy stands for the server";
    EXPECT_EQ(proxy->GetRelayedClientCount(), 1u);

    // The client leaves: the proxy tells the server, which lets the player go.
    client->Disconnect(200, true);
    // The departure needs steps to arrive: the proxy has to notice that the client is gone and
    // then send the server a 135 with an inner 19.
    ASSERT_TRUE(StepUntil([&] { return Heard(server, "OnPlayerDisconnected 1"); }));
    EXPECT_EQ(server->GetConnectionCount(), 0);
    EXPECT_EQ(log.CountContaining("A proxied client has disconnected from this server. Player ID 1"), 1u);
}

TEST_F(RelayProxyTest, TheServerPasswordGoesInside132AndTheProxyPasswordOnlyToTheProxy)
{
    StartStandIn();
    NetworkManager* client = AddProxiedManager("10.0.0.2");
    ASSERT_EQ(client->Connect("10.0.0.5", 40000, 0, "server-pw"), 0);
    ASSERT_TRUE(StepUntil([&] { return StandInHeard(132) != nullptr; }));
    const NetworkKit::Packet& request = *StandInHeard(132);
    NetworkServices::ProxyClientInit init;
    // Reading with the proxy's own parser shows that both sides agree on the fields; the byte
    // comparison below also catches a mistake that writer and reader share.
    ASSERT_TRUE(NetworkServices::ReadProxyClientInit(request.data.data(), request.data.size(), init));
    EXPECT_EQ(init.version, 1);
    EXPECT_EQ(init.server, Address("10.0.0.5:40000"));
    EXPECT_TRUE(init.hasPassword);
    EXPECT_EQ(init.password, "server-pw");
    EXPECT_FALSE(init.useNat);
    // The golden layout: id, int32 1, the address (bytes inverted), the flag and length, the bytes, NAT flag, 1.
    BitStream expected;
    expected.WriteUInt8(132);
    expected.WriteInt32(1);
    expected.WriteAddress(Address("10.0.0.5:40000"));
    expected.Write1();
    // The length counts the characters of "server-pw" without a terminating zero: six, the hyphen
    // and two make 9.
    expected.WriteUInt32(9);
    expected.WriteBytes("server-pw", 9);
    expected.Write0();
    expected.WriteInt32(1);
    EXPECT_EQ(request.data, Bytes(expected));

    // With a wrong proxy password the proxy refuses the kit connection, and says so in its own words.
    NetworkManager* wrong = AddProxiedManager("10.0.0.3", "not-it");
    ScopedLogRecorder log;
    // Connect returns 0 even with the wrong password, because the refusal comes back from the
    // proxy later, as OnFailedToConnect 23.
    ASSERT_EQ(wrong->Connect("10.0.0.5", 40000, 0, "server-pw"), 0);
    ASSERT_TRUE(StepUntil([&] { return Heard(wrong, "OnFailedToConnect 23"); }));
    EXPECT_EQ(log.Count("The proxy server is using a password and has refused our connection because we did not set "
                        "it correctly."),
              1);
}

TEST_F(RelayProxyTest, AServerAnswersARelayed131With134AroundIts129)
{
    StartStandIn();
    NetworkManager* server = StartProxiedServer();
    ASSERT_TRUE(StepUntil([&] { return StandInHeard(136) != nullptr; }));
    EXPECT_EQ(StandInHeard(136)->data, (std::vector<uint8_t>{136, 0, 0, 0, 1}));
    // Copied out of the packet so that the hand-written replies go back over the connection the
    // server opened.
    const NetworkKit::SystemAddress serverAddress = StandInHeard(136)->systemAddress;

    BitStream grant;
    grant.WriteUInt8(136);
    grant.WriteInt32(1);
    grant.WriteUInt16(40123);
    SendFromStandIn(grant, serverAddress);
    ASSERT_TRUE(StepUntil([&] { return Heard(server, "OnServerInitialized -2"); }));
    EXPECT_EQ(server->GetRelayPort(), 40123);

    // No peer in this test has this address, so the answer can be seen only if the server sends it
    // to the proxy.
    const NetworkKit::SystemAddress relayedClient = Address("192.0.2.7:5555");
    BitStream announce;
    announce.WriteUInt8(135);
    announce.WriteAddress(relayedClient);
    announce.WriteUInt8(131);
    announce.WriteInt32(1);
    announce.WriteInt32(1);
    SendFromStandIn(announce, serverAddress);
    ASSERT_TRUE(StepUntil([&] { return StandInHeard(134) != nullptr; }));
    EXPECT_TRUE(Heard(server, "OnPlayerConnected 1"));
    const std::vector<uint8_t>& answer = StandInHeard(134)->data;
    BitStream header;
    header.WriteUInt8(134);
    header.WriteAddress(relayedClient);
    // The wrapper takes 7 bytes: one for the id, four for the IP and two for the port. The inner
    // id is at index 7, so the answer must be longer than 7 before that byte is read.
    ASSERT_GT(answer.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + 7), Bytes(header));
    EXPECT_EQ(answer[7], 129) << "the init message for the relayed client";
    BitStream init(answer.data() + 8, answer.size() - 8);
    // Each variable starts at a value other than the expected one, so a read that leaves it
    // untouched fails the checks below.
    int32_t version = 0;
    int32_t serverPlayer = -1;
    int32_t newPlayer = 0;
    init.ReadInt32(version);
    init.ReadInt32(serverPlayer);
    init.ReadInt32(newPlayer);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(serverPlayer, 0);
    EXPECT_EQ(newPlayer, 1);
    const NetworkPlayerRecord* record = server->GetPlayerRecord(1);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->relayed);
    EXPECT_EQ(record->address, relayedClient);
}

TEST_F(RelayProxyTest, ARelayPortOfZeroLeavesTheServerWithout)
{
    StartProxy();
    // Must be set before the server starts, as the server asks for its relay port on connecting to
    // the proxy.
    proxy->SetGrantPorts(false);
    ScopedLogRecorder log;
    NetworkManager* server = StartProxiedServer();
    // Waits for any message instead of the expected one, so the comparison below shows a wrong
    // message, and the full list proves there was exactly one.
    ASSERT_TRUE(StepUntil([&] { return !messages[server].empty(); }));
    EXPECT_EQ(messages[server], std::vector<std::string>{"OnServerInitialized -1"});
    EXPECT_EQ(server->GetRelayPort(), 0);
    EXPECT_EQ(log.Count("Failed to initialize relay service from proxy server. No available ports reported."), 1);
}

// Proxy messages count only on a server that uses the proxy, only from the configured proxy, and only when they
// hold what they must: anything else changes no player, no relay port and not the proxy's address.
TEST_F(RelayProxyTest, ProxyMessagesFromElsewhereOrTooShortAreRefused)
{
    struct Case
    {
        const char* name;
        bool serverUsesProxy;
        bool fromProxy;
        std::vector<uint8_t> message;
        const char* logged;
    };
    const std::vector<uint8_t> announce = {135, 0x3F, 0xFF, 0xFD, 0xF8, 0x15, 0xB3, 131, 0, 0, 0, 1, 0, 0, 0, 1};
    // A complete 136 whose last two bytes, 9C BB, are port 40123, so a server that accepted it
    // would show a relay port other than 0.
    const std::vector<uint8_t> grant = {136, 0, 0, 0, 1, 0x9C, 0xBB};
    // The first four cases are well formed and fail only by their origin or the proxy setting. The
    // last four come from the proxy but are cut short: for example, the last holds one of the
    // port's two bytes.
    const Case cases[] = {
        {"135 from a plain client", true, false, announce, "only the relay proxy this server uses sends one"},
        {"136 from a plain client", true, false, grant, "only the relay proxy this server uses sends one"},
        {"135 with the proxy off", false, true, announce, "only the relay proxy this server uses sends one"},
        {"136 with the proxy off", false, true, grant, "only the relay proxy this server uses sends one"},
        {"135 without a message", true, true, {135, 1, 2, 3, 4, 5, 6}, "too short to hold a client's message"},
        {"135 with a bare timestamp",
         true,
         true,
         {135, 1, 2, 3, 4, 5, 6, 27, 0, 0, 0, 0, 0, 0, 0, 1},
         "too short to hold a client's message"},
        {"135 with half an address", true, true, {135, 1, 2, 3}, "too short to hold a client's message"},
        {"136 without the port", true, true, {136, 0, 0, 0, 1, 7}, "too short to hold the relay port"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        heard.clear();
        steppers.clear();
        standIn.reset();
        StartStandIn();
        NetworkManager* server = AddProxiedManager("10.0.0.1");
        // Only the use of the proxy changes; its address stays configured, so a case with the
        // proxy off still sends from the configured address.
        server->SetUseProxy(c.serverUsesProxy);
        ASSERT_EQ(server->InitializeServer(4, 7000, false), 0);
        NetworkKit::Peer* sender = standIn.get();
        std::unique_ptr<NetworkKit::Peer> plain;
        if (!c.fromProxy)
        {
            ASSERT_TRUE(StepUntil([&] { return StandInHeard(136) != nullptr; }));
            plain = MakePeer("10.0.0.3");
            ASSERT_TRUE(plain->Startup(2, 0));
            ASSERT_TRUE(plain->Connect("10.0.0.1", 7000, ""));
            sender = plain.get();
            AddStepper(
                [&plain]
                {
                    while (plain != nullptr && plain->Receive() != nullptr)
                    {
                    }
                });
        }
        else if (!c.serverUsesProxy)
        {
            ASSERT_TRUE(standIn->Connect("10.0.0.1", 7000, ""));
        }
        Step(500);
        // Everything up to here belongs to connecting. Clearing the messages now, and recording
        // the log from here, ties what is checked below to the one message sent.
        messages[server].clear();
        ScopedLogRecorder log;
        sender->Send(c.message.data(), c.message.size(), NetworkKit::Priority::High,
                     NetworkKit::Reliability::ReliableOrdered, 0, Address("10.0.0.1:7000"), false);
        Step(300);
        EXPECT_EQ(log.CountContaining(c.logged), 1u);
        EXPECT_EQ(server->GetConnectionCount(), 0);
        EXPECT_EQ(server->GetRelayPort(), 0);
        EXPECT_TRUE(messages[server].empty());
        EXPECT_EQ(server->GetProxyAddress(), Address("10.0.0.5:10746"));
        // The next case starts its server at the same address and port, so this one must stop
        // listening first.
        server->Disconnect(0, true);
        // The plain peer's stepper holds a reference to a variable local to this pass of the loop,
        // so it must be removed before that variable ends.
        steppers.clear();
        plain.reset();
    }
}
