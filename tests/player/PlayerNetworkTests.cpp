// Two player executables on the loopback, headless on their fixed clocks: the server of NetworkTestAssets/Server
// and the client of NetworkTestAssets/Client, on a free UDP port the test hands them. A client with the wrong
// password is refused first; then a client joins as player 1 and leaves; the server quits when its player has
// gone. A watchdog ends the server after 30 seconds. A second run goes through our relay proxy.

#include "Runtime/Network/NetworkUtility.h"
#include "Tools/NetworkServices/RelayProxy.h"
#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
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
    /// A UDP port on 127.0.0.1 that was free a moment ago: the system picks it, so parallel suites differ.
    int FreeLoopbackUDPPort()
    {
        const int socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
        if (socketHandle < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof(address);
        int port = 0;
        if (bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        close(socketHandle);
        return port;
    }

    /// A player started in the background, its output going to a file in the scratch folder.
    struct BackgroundPlayer
    {
        pid_t pid = 0;
        std::string outPath;

        bool Start(const std::vector<std::string>& arguments, const std::string& scratchFolder)
        {
            outPath = scratchFolder + "/player.out";
            pid = PlayerTest::StartPlayer(arguments, scratchFolder);
            return pid != 0;
        }

        std::string Output() const { return PlayerTest::ReadAll(outPath); }

        /// Waits until the output holds the text; false when the time runs out or the player ended first.
        bool WaitFor(const std::string& text, std::chrono::seconds limit) const
        {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (std::chrono::steady_clock::now() < end)
            {
                if (Output().find(text) != std::string::npos)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
        }

        /// Its exit status once it ends by itself before the deadline; -1 after the watchdog had to end it.
        int Finish(std::chrono::steady_clock::time_point deadline)
        {
            int status = 0;
            while (std::chrono::steady_clock::now() < deadline)
            {
                if (waitpid(pid, &status, WNOHANG) == pid)
                    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
    };

    /// The client's screenshot is square and odd, so that the middle column is centred on the camera's axis.
    constexpr int kNetworkShotSize = 65;

    /// The rest of the first line that starts with the prefix, or empty.
    std::string NetworkLineValue(const std::string& output, const std::string& prefix)
    {
        const size_t at = ("\n" + output).find("\n" + prefix);
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + prefix.size();
        return output.substr(start, output.find('\n', start) - start);
    }

    bool HasLine(const std::string& output, const std::string& line)
    {
        return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
    }
} // namespace

TEST(PlayerNetworkTest, AServerAndItsClientsMeetOnTheLoopback)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", home.Path().c_str(), 1);
    const std::string assets = std::string(FENRA_SOURCE_DIR) + "/tests/player/NetworkTestAssets";
    const std::string serverData = home.Path() + "/ServerData";
    const std::string clientData = home.Path() + "/ClientData";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(serverData, assets + "/Server"));
    // The client draws its cube with the built-in "Diffuse" shader.
    ASSERT_TRUE(PlayerTest::BuildDataFolder(clientData, assets + "/Client",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    for (const char* folder : {"/server", "/refused", "/client"})
        ASSERT_TRUE(std::filesystem::create_directories(home.Path() + folder));

    const int port = FreeLoopbackUDPPort();
    ASSERT_NE(port, 0);
    setenv("FENRA_TEST_NETWORK_PORT", std::to_string(port).c_str(), 1);
    setenv("FENRA_TEST_NETWORK_PASSWORD", "let me in", 1);
    const std::vector<std::string> common = {"--headless", "--fixed-clock", "--frames", "600"};
    auto arguments = [&](const std::string& data)
    {
        std::vector<std::string> all = {"--data", data};
        all.insert(all.end(), common.begin(), common.end());
        return all;
    };

    BackgroundPlayer server;
    ASSERT_TRUE(server.Start(arguments(serverData), home.Path() + "/server"));
    const bool serverUp = server.WaitFor("OnServerInitialized 0", std::chrono::seconds(15));

    std::string refusedOutput;
    std::string clientOutput;
    int clientStatus = -1;
    if (serverUp)
    {
        setenv("FENRA_TEST_NETWORK_PASSWORD", "not it", 1);
        refusedOutput = PlayerTest::RunPlayer(arguments(clientData), home.Path() + "/refused").output;
        setenv("FENRA_TEST_NETWORK_PASSWORD", "let me in", 1);
        std::vector<std::string> clientArguments = arguments(clientData);
        clientArguments.insert(clientArguments.end(), {"--width", std::to_string(kNetworkShotSize), "--height",
                                                       std::to_string(kNetworkShotSize), "--screenshot", "shot.png"});
        const PlayerTest::PlayerRun client = PlayerTest::RunPlayer(clientArguments, home.Path() + "/client");
        clientOutput = client.output;
        clientStatus = client.exitStatus;
    }
    const int serverStatus = server.Finish(deadline);
    unsetenv("FENRA_TEST_NETWORK_PORT");
    unsetenv("FENRA_TEST_NETWORK_PASSWORD");
    const std::string serverOutput = server.Output();
    ASSERT_TRUE(serverUp) << serverOutput << PlayerTest::ReadAll(home.Path() + "/server/player.err");

    EXPECT_TRUE(HasLine(refusedOutput, "OnFailedToConnect 23")) << refusedOutput;
    EXPECT_EQ(clientStatus, 0) << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "OnConnectedToServer")) << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "player 1 server 0 isClient True")) << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "OnDisconnectedFromServer 19")) << clientOutput;
    // The client's ping of the loopback ends done where the system allows ICMP datagram sockets; elsewhere the
    // worker cannot open its socket and the ping stays not done.
    const std::string pingReason = NetworkUtility::ReasonEchoSocketsAreForbidden();
    const std::string ping = NetworkLineValue(clientOutput, "ping 127.0.0.1 done ");
    if (pingReason.empty())
    {
        ASSERT_EQ(ping.rfind("True time ", 0), 0u) << clientOutput;
        EXPECT_GE(std::stoi(ping.substr(10)), 0) << clientOutput;
    }
    else
    {
        std::printf("[ skipped  ] the live ping: %s\n", pingReason.c_str());
        EXPECT_EQ(ping, "False time -1") << clientOutput;
    }

    EXPECT_EQ(serverStatus, 0) << "the watchdog ended the server:\n" << serverOutput;
    EXPECT_TRUE(HasLine(serverOutput, "InitializeServer 0")) << serverOutput;
    EXPECT_TRUE(HasLine(serverOutput, "Running as server. Player ID is 0.")) << serverOutput;
    const size_t connected = serverOutput.find("\nOnPlayerConnected 1\n");
    const size_t disconnected = serverOutput.find("\nOnPlayerDisconnected 1\n");
    ASSERT_NE(connected, std::string::npos) << serverOutput;
    ASSERT_NE(disconnected, std::string::npos) << serverOutput;
    EXPECT_LT(serverOutput.find("OnServerInitialized 0"), connected);
    EXPECT_LT(connected, disconnected);
    EXPECT_NE(serverOutput.find("connections 1 player guid "), std::string::npos) << serverOutput;

    // The cube's transform and the counter's script state came over their network views.
    const std::string serverX = NetworkLineValue(serverOutput, "cube x ");
    const std::string clientX = NetworkLineValue(clientOutput, "cube x ");
    ASSERT_FALSE(serverX.empty()) << serverOutput;
    ASSERT_FALSE(clientX.empty()) << clientOutput;
    EXPECT_NEAR(std::stod(clientX), std::stod(serverX), 1e-3) << clientOutput;
    EXPECT_GT(std::stod(serverX), 0.5);
    EXPECT_EQ(NetworkLineValue(clientOutput, "counter "), NetworkLineValue(serverOutput, "counter "));
    EXPECT_EQ(NetworkLineValue(serverOutput, "counter "), "20");

    // The client drew the red cube where the server slid it: from the camera's axis (x 0, now empty) to x 1, five
    // ahead, which the 60-degree view shows about 11 columns right of the middle.
    const std::vector<uint8_t> picture = PlayerTest::DecodeRgb(PlayerTest::ReadAll(home.Path() + "/client/shot.png"));
    ASSERT_EQ(picture.size(), static_cast<size_t>(kNetworkShotSize * kNetworkShotSize * 3));
    auto pixel = [&](int x, int y)
    {
        const size_t i = (static_cast<size_t>(y) * kNetworkShotSize + static_cast<size_t>(x)) * 3;
        return std::array<int, 3>{picture[i], picture[i + 1], picture[i + 2]};
    };
    const int middle = kNetworkShotSize / 2;
    EXPECT_EQ(pixel(middle, middle), (std::array<int, 3>{0, 0, 0}));
    const std::array<int, 3> cube = pixel(middle + 11, middle);
    EXPECT_GT(cube[0], 100);
    EXPECT_LT(cube[1], 60);
    EXPECT_LT(cube[2], 60);
}

// Three players of NetworkRPCAssets on the loopback: the server, a client that instantiates the ball over the
// network and calls SetScore(7) on it for all, buffered, and a client that joins afterwards, gets both from the
// server's buffer and draws the ball in its last frame. The first client then destroys the ball everywhere.
TEST(PlayerNetworkTest, ABallInstantiatedOverTheNetworkReachesALatePlayerFromTheBuffer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", home.Path().c_str(), 1);
    const std::string data = home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/NetworkRPCAssets",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    for (const char* folder : {"/server", "/instantiator", "/late"})
        ASSERT_TRUE(std::filesystem::create_directories(home.Path() + folder));
    const int port = FreeLoopbackUDPPort();
    ASSERT_NE(port, 0);
    const std::string go = home.Path() + "/go";
    setenv("FENRA_TEST_NETWORK_PORT", std::to_string(port).c_str(), 1);
    setenv("FENRA_TEST_RPC_GO", go.c_str(), 1);
    const std::vector<std::string> common = {"--data", data, "--headless", "--fixed-clock"};
    auto arguments = [&](int frames)
    {
        std::vector<std::string> all = common;
        all.insert(all.end(), {"--frames", std::to_string(frames)});
        return all;
    };

    BackgroundPlayer server;
    setenv("FENRA_TEST_RPC_ROLE", "server", 1);
    ASSERT_TRUE(server.Start(arguments(3000), home.Path() + "/server"));
    const bool serverUp = server.WaitFor("InitializeServer 0", std::chrono::seconds(15));
    BackgroundPlayer instantiator;
    bool instantiated = false;
    std::string lateOutput;
    if (serverUp)
    {
        setenv("FENRA_TEST_RPC_ROLE", "instantiator", 1);
        instantiator.Start(arguments(3000), home.Path() + "/instantiator");
        instantiated = instantiator.WaitFor("instantiated Ball(Clone)", std::chrono::seconds(15));
    }
    if (instantiated)
    {
        setenv("FENRA_TEST_RPC_ROLE", "late", 1);
        std::vector<std::string> late = arguments(80);
        late.insert(late.end(), {"--width", std::to_string(kNetworkShotSize), "--height",
                                 std::to_string(kNetworkShotSize), "--screenshot", "shot.png"});
        lateOutput = PlayerTest::RunPlayer(late, home.Path() + "/late").output;
    }
    // The late player has drawn its frame: the first client may destroy the ball now.
    std::FILE* flag = std::fopen(go.c_str(), "w");
    if (flag != nullptr)
        std::fclose(flag);
    const int instantiatorStatus = instantiated ? instantiator.Finish(deadline) : -1;
    const int serverStatus = server.Finish(deadline);
    for (const char* name : {"FENRA_TEST_NETWORK_PORT", "FENRA_TEST_RPC_GO", "FENRA_TEST_RPC_ROLE"})
        unsetenv(name);
    const std::string serverOutput = server.Output();
    const std::string instantiatorOutput = instantiator.Output();
    ASSERT_TRUE(serverUp) << serverOutput;
    ASSERT_TRUE(instantiated) << instantiatorOutput << serverOutput;
    EXPECT_EQ(serverStatus, 0) << serverOutput;
    EXPECT_EQ(instantiatorStatus, 0) << instantiatorOutput;

    // Every peer made the ball with the first client's view ID and ran SetScore once; the server heard it from
    // player 1, the late player from the server's buffer.
    EXPECT_TRUE(HasLine(instantiatorOutput, "ball arrived AllocatedID: 50 owner 1")) << instantiatorOutput;
    EXPECT_TRUE(HasLine(instantiatorOutput, "SetScore 7 from 1")) << instantiatorOutput;
    EXPECT_TRUE(HasLine(serverOutput, "ball arrived AllocatedID: 50 owner 1")) << serverOutput;
    EXPECT_TRUE(HasLine(serverOutput, "SetScore 7 from 1")) << serverOutput;
    EXPECT_TRUE(HasLine(lateOutput, "OnConnectedToServer player 2")) << lateOutput;
    EXPECT_TRUE(HasLine(lateOutput, "ball arrived AllocatedID: 50 owner 0")) << lateOutput;
    EXPECT_TRUE(HasLine(lateOutput, "SetScore 7 from 0")) << lateOutput;
    const size_t lateArrival = lateOutput.find("ball arrived");
    EXPECT_LT(lateArrival, lateOutput.find("SetScore 7")) << "the buffer keeps the calls' order";

    // The destroy reached the server while the first client was still there.
    const size_t destroyed = serverOutput.find("\nball destroyed\n");
    ASSERT_NE(destroyed, std::string::npos) << serverOutput;
    EXPECT_LT(destroyed, serverOutput.find("\nOnPlayerDisconnected 1\n"));
    EXPECT_TRUE(HasLine(instantiatorOutput, "ball destroyed")) << instantiatorOutput;

    // The late player drew the red ball on the camera's axis, five ahead, and black beside it.
    const std::vector<uint8_t> picture = PlayerTest::DecodeRgb(PlayerTest::ReadAll(home.Path() + "/late/shot.png"));
    ASSERT_EQ(picture.size(), static_cast<size_t>(kNetworkShotSize * kNetworkShotSize * 3));
    const int middle = kNetworkShotSize / 2;
    const size_t centre = (static_cast<size_t>(middle) * kNetworkShotSize + static_cast<size_t>(middle)) * 3;
    EXPECT_GT(picture[centre], 100);
    EXPECT_LT(picture[centre + 1], 60);
    EXPECT_LT(picture[centre + 2], 60);
    EXPECT_EQ(picture[0] + picture[1] + picture[2], 0) << "the corner is empty";
}

// The second run, through our relay proxy on the loopback (in this process): the server of
// NetworkTestAssets/Server registers with the proxy, which grants it a relay port ("OnServerInitialized -2"); the
// client connects to that port of the proxy and joins as player 1, gets the synchronised state through the proxy
// and leaves, and the server quits once its player has gone. A watchdog ends the server after 30 seconds.
TEST(PlayerNetworkTest, AClientJoinsTheServerThroughTheRelayProxy)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", home.Path().c_str(), 1);
    const std::string assets = std::string(FENRA_SOURCE_DIR) + "/tests/player/NetworkTestAssets";
    const std::string serverData = home.Path() + "/ServerData";
    const std::string clientData = home.Path() + "/ClientData";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(serverData, assets + "/Server"));
    ASSERT_TRUE(PlayerTest::BuildDataFolder(clientData, assets + "/Client",
                                            std::string(FENRA_SOURCE_DIR) + "/BuiltinResources"));
    for (const char* folder : {"/server", "/client"})
        ASSERT_TRUE(std::filesystem::create_directories(home.Path() + folder));

    NetworkServices::RelayProxy proxy(std::make_unique<NetworkKit::Peer>());
    ASSERT_TRUE(proxy.Start(0));
    std::atomic<bool> stop{false};
    std::thread relay(
        [&]
        {
            while (!stop)
            {
                proxy.Serve();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    const int port = FreeLoopbackUDPPort();
    ASSERT_NE(port, 0);
    setenv("FENRA_TEST_NETWORK_PORT", std::to_string(port).c_str(), 1);
    setenv("FENRA_TEST_NETWORK_PROXY_PORT", std::to_string(proxy.GetAddress().port).c_str(), 1);
    setenv("FENRA_TEST_NETWORK_PASSWORD", "let me in", 1);
    const std::vector<std::string> common = {"--headless", "--fixed-clock", "--frames", "600"};
    auto arguments = [&](const std::string& data)
    {
        std::vector<std::string> all = {"--data", data};
        all.insert(all.end(), common.begin(), common.end());
        return all;
    };

    BackgroundPlayer server;
    bool serverUp = server.Start(arguments(serverData), home.Path() + "/server") &&
                    server.WaitFor("relay 127.0.0.1 ", std::chrono::seconds(15));
    std::string clientOutput;
    int clientStatus = -1;
    const std::string relayPort = NetworkLineValue(server.Output(), "relay 127.0.0.1 ");
    serverUp = serverUp && !relayPort.empty() && relayPort != "0";
    if (serverUp)
    {
        // The client reaches the server at the proxy's relay port, never at the server's own.
        setenv("FENRA_TEST_NETWORK_PORT", relayPort.c_str(), 1);
        const PlayerTest::PlayerRun client = PlayerTest::RunPlayer(arguments(clientData), home.Path() + "/client");
        clientOutput = client.output;
        clientStatus = client.exitStatus;
    }
    const int serverStatus = server.Finish(deadline);
    stop = true;
    relay.join();
    for (const char* name : {"FENRA_TEST_NETWORK_PORT", "FENRA_TEST_NETWORK_PROXY_PORT", "FENRA_TEST_NETWORK_PASSWORD"})
        unsetenv(name);
    const std::string serverOutput = server.Output();
    ASSERT_TRUE(serverUp) << serverOutput << PlayerTest::ReadAll(home.Path() + "/server/player.err");

    EXPECT_TRUE(HasLine(serverOutput, "OnServerInitialized -2")) << serverOutput;
    EXPECT_EQ(serverOutput.find("OnServerInitialized 0"), std::string::npos) << serverOutput;
    EXPECT_EQ(clientStatus, 0) << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "OnConnectedToServer")) << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "player 1 server 0 isClient True")) << clientOutput;
    EXPECT_TRUE(HasLine(clientOutput, "OnDisconnectedFromServer 19")) << clientOutput;
    EXPECT_EQ(serverStatus, 0) << "the watchdog ended the server:\n" << serverOutput;
    const size_t connected = serverOutput.find("\nOnPlayerConnected 1\n");
    const size_t disconnected = serverOutput.find("\nOnPlayerDisconnected 1\n");
    ASSERT_NE(connected, std::string::npos) << serverOutput;
    ASSERT_NE(disconnected, std::string::npos) << serverOutput;
    EXPECT_LT(connected, disconnected);
    // The state came through the proxy: the counter the server counted, the cube where it slid it.
    EXPECT_EQ(NetworkLineValue(clientOutput, "counter "), NetworkLineValue(serverOutput, "counter "));
    const std::string serverX = NetworkLineValue(serverOutput, "cube x ");
    const std::string clientX = NetworkLineValue(clientOutput, "cube x ");
    ASSERT_FALSE(serverX.empty()) << serverOutput;
    ASSERT_FALSE(clientX.empty()) << clientOutput;
    EXPECT_NEAR(std::stod(clientX), std::stod(serverX), 1e-3) << clientOutput;
}
