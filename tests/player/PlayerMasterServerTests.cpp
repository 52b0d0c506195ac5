// Two player executables and our master server on the loopback: the host of MasterServerTestAssets/Host starts a
// server and registers it as "fenra-test" / "Room 1"; the client of MasterServerTestAssets/Client lists the hosts,
// connects to the one it finds with Network.Connect(host) and pings 127.0.0.1. The master server runs in this
// process on a free port of 127.0.0.1; both players run headless on their fixed clocks, bounded by frames, and a
// watchdog ends whatever still runs after 30 seconds.

#include "Runtime/Network/NetworkUtility.h"
#include "Tools/NetworkServices/MasterServer.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    /// Our master server on its own thread, which alone touches it.
    class MasterServerThread
    {
    public:
        // Port 0 asks the system for a free port. The server starts before the thread does, so a
        // failure is returned to the caller with no thread to clean up, and Port() is valid as
        // soon as this returns true.
        bool Start()
        {
            if (!m_Server.Start(0, "127.0.0.1"))
                return false;
            // The thread works on this object through the captured pointer, so the object must
            // stay in place until the destructor has joined it.
            m_Thread = std::thread(
                [this]
                {
                    while (!m_Stop.load())
                    {
                        m_Server.Update();
                        // The short sleep keeps the loop from taking a whole core while the
                        // players run.
                        NetworkKit::SleepMS(2);
                    }
                    m_Server.Stop();
                });
            return true;
        }
        // The flag has to be set before join, which would otherwise wait forever. After a failed
        // Start there is no thread, and joining one would throw. An ASSERT that leaves the test
        // early also comes through here.
        ~MasterServerThread()
        {
            m_Stop.store(true);
            if (m_Thread.joinable())
                m_Thread.join();
        }
        uint16_t Port() const { return m_Server.GetPort(); }

    private:
        NetworkServices::MasterServer m_Server;
        std::thread m_Thread;
        std::atomic<bool> m_Stop{false};
    };

    // Reads the whole file again every 20 ms, because the player is still writing it. Returns
    // false once the deadline has passed, without a last look.
    bool WaitForText(const std::string& path, const std::string& text, Clock::time_point deadline)
    {
        while (Clock::now() < deadline)
        {
            if (PlayerTest::ReadAll(path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    /// The exit status once the process ends by itself before the deadline; -1 after the watchdog ended it.
    int FinishBy(pid_t pid, Clock::time_point deadline)
    {
        int status = 0;
        while (Clock::now() < deadline)
        {
            // With WNOHANG waitpid returns 0 while the process runs and its pid once it has ended.
            // A process ended by a signal has no exit status and counts as -1.
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A deadline that is already over skips the loop and lands here at once. The second
        // waitpid collects the killed process, so no zombie stays behind.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    // The added line breaks make the match cover a whole line, the first one included: "Connect 0"
    // is not found in "Connect 01". The line must end with a line break in the output.
    bool HasLine(const std::string& output, const std::string& line)
    {
        return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
    }

    // Returns the rest of the first line that starts with the prefix, or an empty string when
    // there is none.
    std::string LineValue(const std::string& output, const std::string& prefix)
    {
        const size_t at = ("\n" + output).find("\n" + prefix);
        if (at == std::string::npos)
            return std::string();
        // The line break put in front shifts the text by one, so the position of the break found
        // equals the position of the line's first character in output. For "a\nping x" and "ping "
        // it is 2, and the value starts at 2 + 5 = 7, the "x".
        const size_t start = at + prefix.size();
        return output.substr(start, output.find('\n', start) - start);
    }
} // namespace

TEST(PlayerMasterServerTest, AClientFindsTheRegisteredHostAndConnectsToIt)
{
    NetworkUtility::AddressList addresses;
    // The count is kept because the client's host line must report the same number of addresses.
    const int addressCount = NetworkUtility::GetIPs(addresses);
    if (addressCount == 0)
        GTEST_SKIP() << "this machine has no address other than 127.0.0.1, so a host lists none";

    // One deadline serves every wait below, so the time the builds and the host's registration
    // take is no longer there for the client.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", home.Path().c_str(), 1);
    const std::string assets = std::string(FENRA_SOURCE_DIR) + "/tests/player/MasterServerTestAssets";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(home.Path() + "/HostData", assets + "/Host"));
    ASSERT_TRUE(PlayerTest::BuildDataFolder(home.Path() + "/ClientData", assets + "/Client"));
    // Each player gets its own working folder, so their player.out and player.err stay apart.
    for (const char* folder : {"/host", "/client"})
        ASSERT_TRUE(std::filesystem::create_directories(home.Path() + folder));

    MasterServerThread masterServer;
    ASSERT_TRUE(masterServer.Start());
    // The host's game port: any free one the system gives a socket that is closed again at once.
    NetworkKit::Peer probe;
    ASSERT_TRUE(probe.Startup(1, 0, "127.0.0.1"));
    const uint16_t gamePort = probe.GetInternalID().port;
    // The port has to be given back before the host player starts and takes it.
    probe.Shutdown(0);
    // Both ports are only known now, so they reach the players through the environment and must be
    // set before StartPlayer.
    setenv("FENRA_TEST_MASTER_SERVER_PORT", std::to_string(masterServer.Port()).c_str(), 1);
    setenv("FENRA_TEST_NETWORK_PORT", std::to_string(gamePort).c_str(), 1);
    auto arguments = [&](const std::string& data)
    { return std::vector<std::string>{"--data", data, "--headless", "--fixed-clock", "--frames", "1500"}; };

    const pid_t host = PlayerTest::StartPlayer(arguments(home.Path() + "/HostData"), home.Path() + "/host");
    ASSERT_NE(host, 0);
    // The client starts only after the host is registered; started earlier, it could ask for the
    // list before the host is in it.
    const bool registered = WaitForText(home.Path() + "/host/player.out", "OnMasterServerEvent 3\n", deadline);
    // Stays -1 if the client never starts.
    int clientStatus = -1;
    if (registered)
    {
        const pid_t client = PlayerTest::StartPlayer(arguments(home.Path() + "/ClientData"), home.Path() + "/client");
        ASSERT_NE(client, 0);
        clientStatus = FinishBy(client, deadline);
    }
    // The host is waited for, or ended, even when it did not register. That is why the check of
    // registered comes only after this and after the variables are removed.
    const int hostStatus = FinishBy(host, deadline);
    unsetenv("FENRA_TEST_MASTER_SERVER_PORT");
    unsetenv("FENRA_TEST_NETWORK_PORT");
    // Both processes have ended by now, so the files are complete.
    const std::string hostOutput = PlayerTest::ReadAll(home.Path() + "/host/player.out");
    const std::string clientOutput = PlayerTest::ReadAll(home.Path() + "/client/player.out");
    ASSERT_TRUE(registered) << hostOutput << PlayerTest::ReadAll(home.Path() + "/host/player.err");

    EXPECT_EQ(clientStatus, 0) << "the watchdog ended the client:\n" << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "OnMasterServerEvent 4")) << clientOutput;
    // The port and the address count tie the listed entry to the host of this run.
    EXPECT_TRUE(HasLine(clientOutput, "host Room 1 port " + std::to_string(gamePort) + " addresses " +
                                          std::to_string(addressCount) + " comment ''"))
        << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "Connect 0")) << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "OnConnectedToServer")) << clientOutput;
    const std::string pingReason = NetworkUtility::ReasonEchoSocketsAreForbidden();
    const std::string ping = LineValue(clientOutput, "ping 127.0.0.1 done ");
    if (pingReason.empty())
    {
        // Must stop the test on a mismatch, because stoi throws when no number follows. "True time
        // " has 10 characters, so substr(10) starts at the number; 0 is accepted, as a loopback
        // answer can be too quick to measure.
        ASSERT_EQ(ping.rfind("True time ", 0), 0u) << clientOutput;
        EXPECT_GE(std::stoi(ping.substr(10)), 0) << clientOutput;
    }
    else
    {
        // Only prints a note in the style of gtest; the test is not skipped, and the ping must
        // then report failure with -1.
        std::printf("[ skipped  ] the live ping: %s\n", pingReason.c_str());
        EXPECT_EQ(ping, "False time -1") << clientOutput;
    }

    EXPECT_EQ(hostStatus, 0) << "the watchdog ended the host:\n" << hostOutput;
    EXPECT_TRUE(HasLine(hostOutput, "InitializeServer 0")) << hostOutput;
    EXPECT_TRUE(HasLine(hostOutput, "OnPlayerConnected 1")) << hostOutput;
    EXPECT_TRUE(HasLine(hostOutput, "OnPlayerDisconnected 1")) << hostOutput;
    // A missing "OnPlayerConnected 1" would give npos and pass here, so this check relies on the
    // HasLine check for it above.
    EXPECT_LT(hostOutput.find("OnMasterServerEvent 3"), hostOutput.find("OnPlayerConnected 1")) << hostOutput;
}
