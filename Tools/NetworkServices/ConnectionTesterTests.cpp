// The connection test against our tester service on the in-memory wire: the game host at 10.0.0.1 (its tester
// peer too), the tester at 10.0.0.9:10737. Every timing is on the wire's clock, in frames of 100 ms.

#include "Runtime/Network/ConnectionTester.h"
#include "Tools/NetworkServices/ConnectionTesterService.h"
#include "Tools/NetworkServices/NetworkServicesTestSupport.h"
#include "tests/LogRecorder.h"

namespace
{
    // Puts one host and one tester service on the wire. The stepper serves the tester as the wire
    // is stepped, so a test only has to step frames until the result changes from -1, which stands
    // for a test still undecided.
    class ConnectionTesterTest : public NetworkServicesTest::World
    {
    protected:
        void SetUp() override
        {
            World::SetUp();
            tester = std::make_unique<NetworkServices::ConnectionTesterService>(MakePeer("10.0.0.9"));
            ASSERT_TRUE(tester->Start(10737));
            AddStepper([this] { tester->Serve(); });
            host = AddManager("10.0.0.1");
            host->SetConnectionTesterAddress(Address("10.0.0.9:10737"));
        }

        // The tester goes last: the stepper added in SetUp calls through this pointer, and would
        // dereference null if it ran after the reset.
        void TearDown() override
        {
            World::TearDown();
            tester.reset();
        }

        // Reads the result without asking for a test, unlike TestConnection, so polling it in
        // StepUntil cannot start another one.
        int32_t Result() const { return host->GetConnectionTestResult(); }

        std::unique_ptr<NetworkServices::ConnectionTesterService> tester;
        NetworkManager* host = nullptr;
    };
} // namespace

TEST_F(ConnectionTesterTest, APublicHostWithoutAServerIsUnknownFirstThenHasNoServer)
{
    SetOwnAddress("172.32.0.1");
    ScopedLogRecorder log;
    EXPECT_EQ(host->TestConnection(false, false), -1);
    EXPECT_EQ(log.Count("Starting public address connection test\n"), 1);
    Frame();
    EXPECT_EQ(Result(), 4);
    EXPECT_EQ(host->TestConnection(false, false), 4) << "the cached result";
    EXPECT_FALSE(host->GetConnectionTester()->GetPeer().IsActive());
}

// The service sends no answer when it gets through. The host has to conclude 2 from the tester's
// connection arriving at its game port, which is why that connection must also be kept out of the
// player count.
TEST_F(ConnectionTesterTest, ThePublicAddressTestReachesTheGameServer)
{
    SetOwnAddress("172.32.0.1");
    ASSERT_EQ(host->InitializeServer(4, 7000, false), 0);
    ScopedLogRecorder log;
    EXPECT_EQ(host->TestConnection(false, false), -1);
    ASSERT_TRUE(StepUntil([&] { return Result() != -1; }));
    EXPECT_EQ(Result(), 2);
    EXPECT_EQ(log.Count("Connection Tester requesting test on external IP and port 7000"), 1);
    // The tester's own connection to the game port never counts as a player.
    Step(500);
    EXPECT_EQ(tester->GetReachedCount(), 1);
    EXPECT_EQ(host->GetConnectionCount(), 0);
    EXPECT_EQ(Result(), 2);
}

// The service's connection attempt to port 7000 fails, and its 254 goes back to the port that
// asked, which still hears. That answer turns the result into 3.
TEST_F(ConnectionTesterTest, AnUnreachableGamePortIsReportedBlocked)
{
    SetOwnAddress("172.32.0.1");
    ASSERT_EQ(host->InitializeServer(4, 7000, false), 0);
    // The game port hears nothing, but the host's tester peer (another port) does.
    wire.SetSilenced(Address("10.0.0.1:7000"), true);
    EXPECT_EQ(host->TestConnection(false, false), -1);
    ASSERT_TRUE(StepUntil([&] { return Result() != -1; }));
    EXPECT_EQ(Result(), 3);
    EXPECT_EQ(tester->GetUnreachableCount(), 1);
    wire.SetSilenced(Address("10.0.0.1:7000"), false);
}

// The kit's types 1 to 4 become 7, 8, 5 and 6. The values 0 and 9 lie outside that range and have
// to end in the error -2 with a log line of their own.
TEST_F(ConnectionTesterTest, NATTypesMapToTheirResults)
{
    struct Case
    {
        uint8_t natType;
        int32_t result;
    };
    const Case cases[] = {{3, 5}, {4, 6}, {1, 7}, {2, 8}, {0, -2}, {9, -2}};
    SetOwnAddress("192.168.1.2");
    for (const Case& c : cases)
    {
        tester->SetNATType(c.natType);
        // A new address starts over, whatever the last test ended in.
        host->SetConnectionTesterAddress(Address("10.0.0.9:10737"));
        // A fresh recorder for each case, so that the counts of 1 below cover this case alone.
        ScopedLogRecorder log;
        EXPECT_EQ(host->TestConnection(false, false), -1) << int{c.natType};
        EXPECT_EQ(log.Count("Connecting to connection tester at 10.0.0.9:10737"), 1);
        ASSERT_TRUE(StepUntil([&] { return Result() != -1; })) << int{c.natType};
        EXPECT_EQ(Result(), c.result) << int{c.natType};
        EXPECT_EQ(log.Count("Starting NAT connection test\n"), 1);
        EXPECT_EQ(log.Count("Connection Tester returned invalid NAT type."), c.result == -2 ? 1 : 0);
        EXPECT_FALSE(host->GetConnectionTester()->GetPeer().IsActive()) << "the peer shuts down with a result";
    }
}

// The same public address without a server ends in 4 when nothing is forced. Here the 5 is the
// result for NAT type 3, which shows that the NAT test ran instead.
TEST_F(ConnectionTesterTest, AForcedNATTestRunsOnAPublicHostToo)
{
    SetOwnAddress("172.32.0.1");
    tester->SetNATType(3);
    EXPECT_EQ(host->TestConnection(true, true), -1);
    ASSERT_TRUE(StepUntil([&] { return Result() != -1; }));
    EXPECT_EQ(Result(), 5);
}

// The hold is counted from the start of the test, not from the moment the error came in. The
// invalid type 9 produces the error quickly, so nearly the whole time is spent in the hold.
TEST_F(ConnectionTesterTest, AnErrorHoldsForTenSecondsWithoutANewTest)
{
    SetOwnAddress("192.168.1.2");
    tester->SetNATType(9);
    ScopedLogRecorder log;
    const uint64_t start = wire.NowMS();
    EXPECT_EQ(host->TestConnection(false, false), -1);
    ASSERT_TRUE(StepUntil([&] { return Result() != -1; }));
    ASSERT_EQ(Result(), -2);
    // Asked again and again before 11 whole seconds have passed since the start: -2, and no new connect.
    while (wire.NowMS() - start < 10900)
    {
        // In frames of 100 ms the last of these requests falls at 10800 ms, and the loop leaves at
        // 10900 ms.
        EXPECT_EQ(host->TestConnection(false, true), -2);
        Frame();
    }
    EXPECT_EQ(log.CountContaining("Connecting to connection tester at"), 1u);
    // Takes the clock from 10900 to 11100 ms, past the 11 second mark.
    Step(200);
    tester->SetNATType(1);
    EXPECT_EQ(host->TestConnection(false, true), -1) << "11 seconds on, a new test starts";
    EXPECT_EQ(log.CountContaining("Connecting to connection tester at"), 2u);
    ASSERT_TRUE(StepUntil([&] { return Result() != -1; }));
    EXPECT_EQ(Result(), 7);
}

// A timeout differs from an invalid answer: its -2 shows for one frame and then gives way to -1
// with the state back at 0, while the -2 of an invalid type is held.
TEST_F(ConnectionTesterTest, ASilentTesterTimesOutAtElevenSecondsAndIsUnknownAfterwards)
{
    SetOwnAddress("192.168.1.2");
    tester->SetAnswersNATType(false);
    ScopedLogRecorder log;
    const uint64_t start = wire.NowMS();
    EXPECT_EQ(host->TestConnection(false, false), -1);
    // The limit of 20000 ms ends the loop even if no timeout comes, so that the checks below fail
    // instead of the test hanging.
    while (Result() == -1 && wire.NowMS() - start < 20000)
        Frame();
    EXPECT_EQ(Result(), -2);
    EXPECT_EQ(wire.NowMS() - start, 11000u) << "the frame in which 11 seconds have passed";
    EXPECT_EQ(log.Count("Timeout during connection test"), 1);
    Frame();
    EXPECT_EQ(Result(), -1) << "the stored result again";
    EXPECT_EQ(host->GetConnectionTester()->GetState(), 0);
    EXPECT_EQ(host->TestConnection(false, false), -1) << "so the next request starts a new test";
    EXPECT_EQ(host->GetConnectionTester()->GetState(), 1);
}

TEST_F(ConnectionTesterTest, AnUnreachableTesterIsAnError)
{
    SetOwnAddress("192.168.1.2");
    host->SetConnectionTesterAddress(Address("10.0.0.99:10737"));
    ScopedLogRecorder log;
    EXPECT_EQ(host->TestConnection(false, false), -1);
    ASSERT_TRUE(StepUntil([&] { return Result() != -1; }));
    EXPECT_EQ(Result(), -2);
    EXPECT_EQ(log.Count("Connection tester failed to connect to 10.0.0.99:10737"), 1);
}

// The tester's peer connects directly here, without a port request. The service therefore has no
// entry in m_Tests for the address, ignores the acceptance and leaves the connection open until
// the test closes it.
TEST_F(ConnectionTesterTest, TheTesterServerLeavingNeverTouchesThePlayers)
{
    SetOwnAddress("192.168.1.2");
    ASSERT_EQ(host->InitializeServer(4, 7000, false), 0);
    NetworkManager* client = AddManager("10.0.0.2");
    ASSERT_EQ(client->Connect("10.0.0.1", 7000, 0, ""), 0);
    // The client has to be player 1 before the tester comes, or the checks at the end would prove
    // nothing about it.
    ASSERT_TRUE(StepUntil([&] { return Heard(host, "OnPlayerConnected 1"); }));
    // The tester's connection to the game port comes and goes like a client's would.
    NetworkKit::Peer& testerPeer = tester->GetPeer();
    ASSERT_TRUE(testerPeer.Connect("10.0.0.1", 7000, ""));
    Step(300);
    testerPeer.CloseConnection(Address("10.0.0.1:7000"), true);
    Step(300);
    EXPECT_EQ(host->GetConnectionCount(), 1);
    EXPECT_FALSE(Heard(host, "OnPlayerDisconnected 1"));
}
