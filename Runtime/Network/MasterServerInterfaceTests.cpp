// The master-server interface against our master server (Tools/NetworkServices) on the kit's in-memory wire: a
// game server at 10.0.0.1:7000 registers through its network manager's peer, the interface's query peer lists the
// hosts, and the wire's clock times the registration gap, the update rate and the query peer's idle shutdown.
// Script messages are recorded as "Name argument" lines.

#include "Runtime/Network/MasterServerInterface.h"

#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tools/NetworkServices/MasterServer.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using NetworkKit::BitStream;
    using NetworkKit::SystemAddress;
    using namespace NetworkKit::Table;
    namespace TableID = NetworkKit::Table::MessageID;
    using TableData = NetworkKit::Table::Table;

    SystemAddress Address(const char* ip, uint16_t port)
    {
        SystemAddress address;
        address.binaryAddress = inet_addr(ip);
        address.port = port;
        return address;
    }

    NetworkUtility::InterfaceEntry Interface(const char* ip)
    {
        NetworkUtility::InterfaceEntry entry;
        entry.name = "eth0";
        entry.hasAddress = true;
        entry.up = true;
        entry.ipv4 = true;
        entry.address = inet_addr(ip);
        return entry;
    }

    std::vector<uint8_t> Bytes(const BitStream& stream)
    {
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }

    class MasterServerInterfaceTest : public ::testing::Test
    {
    protected:
        // Called by the test framework, and once more by hand in the update-rate test, so the
        // recorded state is reset here and not only by construction. The wire is a member and is
        // not renewed: its clock runs on across a second call.
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            messages.clear();
            interfaceListings = 0;
            NetworkUtility::SetInterfaceListerForTests(
                [this](std::vector<NetworkUtility::InterfaceEntry>& entries)
                {
                    ++interfaceListings;
                    // The loopback entry comes first on purpose: a registered host must list the
                    // other two addresses and leave this one out.
                    entries = {Interface("127.0.0.1"), Interface("10.0.0.1"), Interface("192.168.1.5")};
                    return true;
                });
            manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.1")));
            manager->SetMessageSink([this](const MessageIdentifier& message, int32_t argument, bool hasArgument)
                                    { Record(message, argument, hasArgument); });
            // The fuzzer uses -1 here to keep errors out of the log. These tests compare logged
            // texts, informational ones included, so they need a high level.
            manager->SetDebugLevel(2);
            SetGameManager(ManagerSlot::kNetworkManager, manager);
            msi = ObjectTest::Create<MasterServerInterface>(MasterServerInterface::kClassID);
            SetGameManager(ManagerSlot::kMasterServerInterface, msi);
            msi->UseQueryPeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.2")));
            // Wall-clock seconds far from 0, as the system clock's are.
            msi->SetClockForTests([this] { return static_cast<int64_t>(wire.NowMS()) + 1000000000; });
            msi->SetMessageSink([this](const MessageIdentifier& message, int32_t argument)
                                { Record(message, argument, true); });
            msi->GetAddress() = Address("10.0.0.9", 23466);
            master = std::make_unique<NetworkServices::MasterServer>(
                std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.9")));
            // Created but not started. Only the redirect test starts it, as the master server that
            // queries are sent on to.
            other = std::make_unique<NetworkServices::MasterServer>(
                std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.10")));
            // A failure here makes the framework skip the test body. When a test calls SetUp
            // itself, the assertion merely returns from SetUp and the test goes on.
            ASSERT_TRUE(master->Start(23466, std::string()));
        }

        void TearDown() override
        {
            // The slots are emptied before the objects die, so that no lookup through a slot can
            // reach a destroyed object. The interface goes before the manager, whose peer carries
            // its registration.
            SetGameManager(ManagerSlot::kMasterServerInterface, nullptr);
            SetGameManager(ManagerSlot::kNetworkManager, nullptr);
            DestroyObjectImmediate(msi);
            DestroyObjectImmediate(manager);
            master.reset();
            other.reset();
            // The installed lister captured this fixture, so it must be gone before the fixture
            // is.
            NetworkUtility::SetInterfaceListerForTests(nullptr);
        }

        // Both the manager's and the interface's messages land in one list in order of arrival, as
        // "OnMasterServerEvent 3" or as the bare name when there is no argument. A test that
        // compares the whole list therefore also notices a stray message from the manager.
        void Record(const MessageIdentifier& message, int32_t argument, bool hasArgument)
        {
            messages.push_back(hasArgument ? std::string(message.name) + " " + std::to_string(argument)
                                           : std::string(message.name));
        }

        /// Frames of 100 ms on the wire's clock.
        void Step(uint64_t milliseconds)
        {
            // A duration that is no multiple of 100 is rounded up: Step(250) runs three frames and
            // moves the clock by 300 ms. The master servers update last, so a client sees their
            // answer in the next frame at the earliest.
            for (uint64_t passed = 0; passed < milliseconds; passed += 100)
            {
                wire.Advance(100);
                manager->Update();
                msi->Update();
                master->Update();
                other->Update();
            }
        }

        int Count(const std::string& line) const
        {
            return static_cast<int>(std::count(messages.begin(), messages.end(), line));
        }

        /// A running server registered as "fenra-test" / "Room 1", its row ID received.
        void Register(const std::string& name = "Room 1")
        {
            // The server has to run before RegisterHost, which otherwise gives event 2. These
            // assertions only leave the helper: a calling test carries on after a failure.
            ASSERT_EQ(manager->InitializeServer(8, 7000, false), 0);
            msi->RegisterHost("fenra-test", name, "come in");
            Step(500);
            // Counts since the last clearing of the messages, so the helper works once per cleared
            // list.
            ASSERT_EQ(Count("OnMasterServerEvent 3"), 1);
        }

        // Declared first and so destroyed last, after the master servers whose transports were
        // made from it.
        NetworkKit::MemoryWire wire;
        std::unique_ptr<NetworkServices::MasterServer> master;
        std::unique_ptr<NetworkServices::MasterServer> other;
        // Raw pointers to engine objects: TearDown has to destroy them explicitly, as the
        // fixture's destructor will not.
        NetworkManager* manager = nullptr;
        MasterServerInterface* msi = nullptr;
        std::vector<std::string> messages;
        int interfaceListings = 0;
    };
} // namespace

TEST_F(MasterServerInterfaceTest, ARunningServerRegistersAndIsListedWithItsRow)
{
    ScopedLogRecorder log;
    Register();
    EXPECT_EQ(master->GetRowUpdateCount(), 1);
    EXPECT_EQ(msi->GetRowID(), 1);
    EXPECT_TRUE(msi->IsRegistered());
    EXPECT_EQ(log.Count("Attempting to connect to master server at 10.0.0.9:23466"), 1);
    // InitializeServer(8) gives a limit of 9 because the server itself takes a place: 8
    // connections plus 1. For the same reason one player is connected before anybody joins.
    EXPECT_EQ(log.Count("Sent host registration to master server, registering a non-NAT assisted game as\n"
                        " \"Room 1\", 1, 9, not password protected, \"come in\""),
              1);
    EXPECT_EQ(log.Count("Received identifier 1 from master server"), 1);

    msi->QueryHostList("fenra-test");
    // No frame has run since the query, so its answer cannot have been read yet. The flag falls
    // once the host list arrives.
    EXPECT_TRUE(msi->IsQueryPending());
    Step(500);
    EXPECT_FALSE(msi->IsQueryPending());
    ASSERT_EQ(Count("OnMasterServerEvent 4"), 1);
    const std::vector<HostData> hosts = msi->PollHostList();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].gameType, "fenra-test");
    EXPECT_EQ(hosts[0].gameName, "Room 1");
    EXPECT_EQ(hosts[0].comment, "come in");
    EXPECT_EQ(hosts[0].port, 7000);
    EXPECT_EQ(hosts[0].connectedPlayers, 1);
    EXPECT_EQ(hosts[0].playerLimit, 9);
    EXPECT_EQ(hosts[0].useNat, 0);
    EXPECT_FALSE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].IP, (std::vector<std::string>{"10.0.0.1", "192.168.1.5"}));
    // The GUID is not among the eight columns of the host row; in the master server's table it
    // follows them at position 12.
    EXPECT_EQ(hosts[0].guid, manager->GetLocalGUID());

    // A query of a game type without a table.
    ScopedLogRecorder later;
    msi->QueryHostList("other-game");
    Step(200);
    EXPECT_EQ(later.Count("Unkown game type"), 1);
}

TEST_F(MasterServerInterfaceTest, ASecondRegistrationWithinTwoSecondsIsDroppedSilently)
{
    Register();
    ScopedLogRecorder log;
    Step(1000);
    // This call comes 1.5 seconds after the first one (500 ms in Register, then 1000), inside the
    // two-second gap. It must leave neither a row update nor a log line.
    msi->RegisterHost("fenra-test", "Room 2", "");
    Step(500);
    EXPECT_EQ(master->GetRowUpdateCount(), 1);
    EXPECT_TRUE(log.Messages().empty());
    Step(1000);
    // Now 3 seconds after the first registration. The expected total of 2 leaves room for this
    // call alone, so the dropped one was not kept and sent later.
    msi->RegisterHost("fenra-test", "Room 2", "");
    Step(200);
    EXPECT_EQ(master->GetRowUpdateCount(), 2) << "past the gap the registration goes out";
}

TEST_F(MasterServerInterfaceTest, RefusedRegistrationsGiveTheirEventsAndTexts)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool running;
        const char* error;
        const char* event;
    };
    // The case without a running server must stay first: the second case starts the server and
    // nothing stops it again.
    const Case cases[] = {
        {"fenra-test", "Room 1", false, "It's not possible to register a host until it is running.",
         "OnMasterServerEvent 2"},
        {"", "Room 1", true, "Empty game type given during host registration, aborting", "OnMasterServerEvent 0"},
        {"fenra-test", "", true, "Empty game name given during host registration, aborting", "OnMasterServerEvent 1"},
    };
    for (const Case& c : cases)
    {
        if (c.running && !manager->IsServer())
        {
            ASSERT_EQ(manager->InitializeServer(8, 7000, false), 0);
        }
        // Cleared after the server start, so that messages from starting it do not count. The
        // comparison below then demands exactly one event per refusal.
        messages.clear();
        ScopedLogRecorder log;
        msi->RegisterHost(c.type, c.name, "");
        Step(300);
        EXPECT_EQ(log.Count(c.error), 1) << c.error;
        EXPECT_EQ(messages, std::vector<std::string>{c.event}) << c.error;
        EXPECT_EQ(master->GetRowUpdateCount(), 0) << c.error;
    }
}

TEST_F(MasterServerInterfaceTest, TheUpdateRateSendsOnlyChangedRowsAndNeverForAOneCharacterName)
{
    struct Case
    {
        const char* name;
        int32_t rate;
        int32_t updatesAfterAChange;
    };
    // Registration counts as the first row update, so 2 means the change was sent and 1 means it
    // was not. A rate of 0 turns the periodic updates off.
    const Case cases[] = {{"Room 1", 10, 2}, {"Room 1", 0, 1}, {"R", 10, 1}};
    for (const Case& c : cases)
    {
        // The first case uses the world the framework has set up; each later one needs a fresh
        // master server, whose row count starts at zero again. The framework's own TearDown cleans
        // up after the last.
        if (&c != &cases[0])
        {
            TearDown();
            SetUp();
        }
        msi->SetUpdateRate(c.rate);
        Register(c.name);
        ScopedLogRecorder log;
        // Twelve seconds take the clock past the 10-second rate with nothing changed. From then on
        // the row is compared every frame, so the change below needs only a few frames to go out.
        Step(12000);
        EXPECT_EQ(master->GetRowUpdateCount(), 1) << c.name << " " << c.rate << ": an unchanged row is not sent";
        manager->SetMaxConnections(4);
        Step(500);
        EXPECT_EQ(master->GetRowUpdateCount(), c.updatesAfterAChange) << c.name << " " << c.rate;
        if (c.updatesAfterAChange == 2)
        {
            EXPECT_EQ(log.Count("Sent host update to master server with identifier 1"), 1);
            const TableData* table = master->FindTable("fenra-test");
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->rows.size(), 1u) << "the update changed the host's row";
            // The host row starts at position 4 of the table, and "Player limit" is its fourth
            // column, hence cell 7. Its value is the new 4 connections plus the server itself.
            EXPECT_EQ(table->rows[0].cells[7].number, 5.0);
        }
    }
}

TEST_F(MasterServerInterfaceTest, AnUnchangedRowIsRebuiltEveryFrameButTheInterfacesAreAskedOnceASecond)
{
    Register();
    // With the 500 ms of Register this is 11 seconds after registration, past the default rate of
    // 10, where the rebuilding in every frame begins.
    Step(10500);
    const int builds = msi->GetRowBuildCountForTests();
    const int listings = interfaceListings;
    Step(3000);
    EXPECT_EQ(msi->GetRowBuildCountForTests() - builds, 30) << "one build a frame";
    // Addresses kept for 1000 ms are asked for again every 10 or 11 frames of 100 ms, which gives
    // 2 or 3 listings in 30 frames, depending on where the window starts.
    EXPECT_LE(interfaceListings - listings, 3);
    EXPECT_GE(interfaceListings - listings, 2);
    EXPECT_EQ(master->GetRowUpdateCount(), 1);
}

TEST_F(MasterServerInterfaceTest, HostListsTakeWellFormedRowsOnly)
{
    const std::vector<Column> columns = NetworkServices::MasterServer::TableColumns();
    // Builds a row by table position: 5 is the game name, 9 the IP addresses, 10 the port and 12
    // the GUID. An empty name or GUID leaves its cell absent, while the address cell is present
    // even with no bytes in it.
    auto row = [&](const std::string& name, std::vector<uint8_t> ips, double port, const std::string& guid)
    {
        Row made{1, std::vector<CellValue>(columns.size())};
        auto set = [&](size_t at, CellValue value)
        {
            value.present = true;
            made.cells[at] = value;
        };
        if (!name.empty())
            set(5, CellValue{true, 0, name, {}});
        set(9, CellValue{true, 0, "", ips});
        set(10, CellValue{true, port, "", {}});
        if (!guid.empty())
            set(12, CellValue{true, 0, guid, {}});
        return made;
    };
    // Addresses travel in 16-byte slots padded with zeros. Two slots make 32 bytes; each text
    // fills 8 bytes of its slot and the zeros behind it end the string.
    std::vector<uint8_t> two(32, 0);
    std::memcpy(two.data(), "10.0.0.1", 8);
    std::memcpy(two.data() + 16, "10.0.0.2", 8);

    TableData table{
        "fenra-test", columns, {row("A", two, 7000, "1"), row("B", two, 7001, "2"), row("C", two, 7002, "3")}};
    msi->QueryHostList("fenra-test");
    msi->ReadHostList(table);
    EXPECT_EQ(Count("OnMasterServerEvent 4"), 3);
    ASSERT_EQ(msi->PollHostList().size(), 3u);
    EXPECT_EQ(msi->PollHostList()[2].gameName, "C");
    EXPECT_EQ(msi->PollHostList()[2].IP, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(msi->PollHostList()[2].comment, "") << "an absent comment";

    messages.clear();
    // Each table replaces the list rather than adding to it. An empty table raises no event, so a
    // script waiting for event 4 learns nothing from it.
    msi->ReadHostList(TableData{"fenra-test", columns, {}});
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(msi->PollHostList().empty()) << "an empty answer empties the list";

    ScopedLogRecorder log;
    // Twenty bytes are no multiple of the 16-byte slot. The host is still listed, only without
    // addresses, unlike the row below whose address cell is empty, which is skipped altogether.
    msi->ReadHostList(TableData{"fenra-test", columns, {row("Twenty", std::vector<uint8_t>(20, '1'), 7000, "1")}});
    EXPECT_EQ(log.Count("Malformed data inside IP information packet. Size was 20"), 1);
    ASSERT_EQ(msi->PollHostList().size(), 1u);
    EXPECT_TRUE(msi->PollHostList()[0].IP.empty());

    struct Case
    {
        const char* what;
        Row row;
    };
    // Each row breaks a single field and is otherwise valid, so a failure points at one check.
    const Case malformed[] = {{"no name", row("", two, 7000, "1")},
                              {"no address", row("A", {}, 7000, "1")},
                              {"port 0", row("A", two, 0, "1")},
                              {"no GUID", row("A", two, 7000, "")}};
    for (const Case& c : malformed)
    {
        ScopedLogRecorder skipped;
        messages.clear();
        msi->ReadHostList(TableData{"fenra-test", columns, {c.row}});
        EXPECT_EQ(skipped.Count("Received malformed data in the host list from the master server\n"), 1) << c.what;
        // The host of the previous table is gone as well: the old list is dropped even if no new
        // row is accepted.
        EXPECT_TRUE(msi->PollHostList().empty()) << c.what;
        EXPECT_TRUE(messages.empty()) << c.what;
    }
}

TEST_F(MasterServerInterfaceTest, TheMasterServersOwnMessagesAreReadWithinThePacket)
{
    auto packet = [](std::vector<uint8_t> data)
    {
        NetworkKit::Packet made;
        made.systemAddress = Address("10.0.0.9", 23466);
        made.data = std::move(data);
        return made;
    };
    // The announced length is written apart from the bytes, so that the two can disagree.
    auto text = [](int32_t length, const std::string& bytes)
    {
        BitStream out;
        out.WriteUInt8(MasterServerMessageID::kText);
        out.WriteInt32(length);
        out.WriteBytes(bytes.data(), bytes.size());
        return Bytes(out);
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
        std::vector<std::string> logged;
    };
    // The length is a 32-bit number of which the reader takes at most what the packet holds: 1000
    // announced over 5 bytes yields "short". Zero or negative lengths log nothing, and neither
    // does a length cut off after two of its four bytes.
    const std::vector<Case> cases = {
        {"a text", text(5, "hello"), {"Message from master server: hello"}},
        {"a text longer than its packet", text(1000, "short"), {"Message from master server: short"}},
        {"a negative length", text(-3, "abc"), {}},
        {"an empty text", text(0, "abc"), {}},
        {"no length at all", {MasterServerMessageID::kText, 0, 0}, {}},
        {"a wrong password", {TableID::kWrongPassword}, {"Incorrect master server password"}},
        {"an unknown id", {150}, {"Unknown message from master server (10.0.0.9:23466) 150"}},
        {"a short row identifier",
         {MasterServerMessageID::kRowIdentifier, 0, 1},
         {"Malformed row identifier from master server (10.0.0.9:23466)"}},
        {"a table that does not read",
         {TableID::kQueryResult, 0, 9},
         {"Incoming host list query response from master server."}},
    };
    for (const Case& c : cases)
    {
        ScopedLogRecorder log;
        messages.clear();
        msi->ProcessPacket(packet(c.data));
        // Compares the whole log, so an additional line fails a case just as a missing one does.
        EXPECT_EQ(log.Messages(), c.logged) << c.what;
        EXPECT_TRUE(messages.empty()) << c.what;
    }
    EXPECT_EQ(msi->GetRowID(), -1);
    // The identifier is read with its high byte first: 0, 0, 1, 2 is 1 * 256 + 2 = 258. Its
    // arrival is what raises the registration event, even though no host was registered in this
    // test.
    msi->ProcessPacket(packet({MasterServerMessageID::kRowIdentifier, 0, 0, 1, 2}));
    EXPECT_EQ(msi->GetRowID(), 258);
    EXPECT_EQ(messages, std::vector<std::string>{"OnMasterServerEvent 3"});
}

TEST_F(MasterServerInterfaceTest, ARedirectMovesAClientsQueriesOnlyWhenTheMasterServerSendsIt)
{
    ASSERT_TRUE(other->Start(23466, std::string()));
    // The first address is the new master server, the second the facilitator, which the client
    // hands to its network manager.
    master->SetRedirect(Address("10.0.0.10", 23466), Address("10.0.0.11", 50005));

    // The same redirect from any other system changes nothing.
    BitStream forged;
    forged.WriteUInt8(MasterServerMessageID::kRedirect);
    forged.WriteAddress(Address("10.0.0.66", 23466));
    forged.WriteAddress(Address("10.0.0.66", 50005));
    NetworkKit::Packet packet;
    // The message is well formed; only its sender differs from the master server the client is set
    // to.
    packet.systemAddress = Address("10.0.0.66", 23466);
    packet.data = Bytes(forged);
    msi->ProcessPacket(packet);
    EXPECT_EQ(msi->GetAddress(), Address("10.0.0.9", 23466));
    // All bits set is the unassigned address, so the facilitator was not touched either.
    EXPECT_EQ(manager->GetFacilitatorAddress(false).binaryAddress, 0xFFFFFFFFu);

    ScopedLogRecorder log;
    msi->QueryHostList("fenra-test");
    // One second has to hold the whole chain: connecting, the query, the redirect, connecting to
    // the new address and the repeated query.
    Step(1000);
    EXPECT_EQ(master->GetQueryCount(), 1);
    EXPECT_EQ(msi->GetAddress(), Address("10.0.0.10", 23466));
    EXPECT_EQ(manager->GetFacilitatorAddress(false), Address("10.0.0.11", 50005));
    EXPECT_EQ(log.Count("Redirecting master server host list queries to 10.0.0.10:23466"), 1);
    EXPECT_EQ(log.Count("Changing facilitator location to 10.0.0.11:50005"), 1);
    EXPECT_EQ(other->GetQueryCount(), 1) << "the query was repeated at the new address";
    EXPECT_EQ(log.Count("Unkown game type"), 1) << "the new master server has no table of it";
}

TEST_F(MasterServerInterfaceTest, TheQueryPeerShutsDownTwentySecondsAfterTheLastQuery)
{
    msi->QueryHostList("fenra-test");
    Step(500);
    ASSERT_TRUE(msi->GetQueryPeer().IsActive());
    // 19.5 seconds after the query the peer must still be up, and at 21 seconds it must be down.
    // The margins matter because the interface counts in whole seconds.
    Step(19000);
    EXPECT_TRUE(msi->GetQueryPeer().IsActive());
    Step(1500);
    EXPECT_FALSE(msi->GetQueryPeer().IsActive());
}

TEST_F(MasterServerInterfaceTest, AnUnreachableMasterServerAndALostOneAreReported)
{
    master->Stop();
    msi->QueryHostList("fenra-test");
    // Leaves the connection attempts time to run out, since the failure is reported only after the
    // peer gives up.
    Step(8000);
    EXPECT_EQ(Count("OnFailedToConnectToMasterServer 15"), 1);

    // A server that loses the master server registers again once it is back.
    ASSERT_TRUE(master->Start(23466, std::string()));
    messages.clear();
    Register();
    // Unlike the stopped server above, this one keeps running and merely falls silent, long enough
    // for the connection to count as lost.
    wire.SetSilenced(Address("10.0.0.9", 23466), true);
    Step(12000);
    wire.SetSilenced(Address("10.0.0.9", 23466), false);
    Step(3000);
    // One event comes from Register and one from the interface itself, as the test never calls
    // RegisterHost a second time.
    EXPECT_EQ(Count("OnMasterServerEvent 3"), 2) << "registered anew after the connection was lost";
}
