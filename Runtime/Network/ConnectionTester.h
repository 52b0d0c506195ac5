#pragma once
// What kind of connectivity this host has, found with the help of the connection-tester service. A host with a
// public address that runs a server asks the tester to connect to its listen port (253 with the port; 254 back
// when the port cannot be reached, the tester's connection itself when it can); a host without one, or a forced
// NAT test, asks the tester for the kind of translator between them through the kit's NAT type detection.
//
// Results: -2 error (a new test only 11 whole seconds after the last start), -1 not known yet, 2 public and
// reachable, 3 public but unreachable, 4 public without a server to test, 5 to 8 the NAT types.
//
// The tester runs its own kit peer, started per test and shut down once a result is in; its clock times the test.

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"
#include "Runtime/Network/NetworkKit/NetworkKitPlugins.h"

#include <cstdint>
#include <memory>

class NetworkManager;

namespace ConnectionTestResult
{
    constexpr int32_t kError = -2;
    constexpr int32_t kUndetermined = -1;
    constexpr int32_t kPublicReachable = 2;
    constexpr int32_t kPublicPortBlocked = 3;
    constexpr int32_t kPublicNoServer = 4;
    constexpr int32_t kNATPortRestricted = 5;
    constexpr int32_t kNATSymmetric = 6;
    constexpr int32_t kNATFullCone = 7;
    constexpr int32_t kNATAddressRestricted = 8;
} // namespace ConnectionTestResult

class ConnectionTester
{
public:
    /// A test that has heard nothing for this many whole seconds ends in an error, and an error holds this long.
    static constexpr uint64_t kTestSeconds = 11;

    ConnectionTester(NetworkManager& manager, const NetworkKit::SystemAddress& testerAddress,
                     std::unique_ptr<NetworkKit::Peer> peer);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    /// Another tester server: the peer shuts down at once and the test starts over.
    void SetAddress(const NetworkKit::SystemAddress& testerAddress);
    /// Starts a test unless one runs or an error is too recent; -1 while it runs.
    int32_t RunTest(bool forceNATTest);
    /// Handles the tester's traffic and the time-out; the result.
    int32_t Update();
    /// The tester server reached our listen port.
    void ReportReachable();

    int32_t GetResult() const { return m_Result; }
    /// 0 idle, 1 NAT test running, 2 public-address test running.
    int32_t GetState() const { return m_State; }
    NetworkKit::Peer& GetPeer() { return *m_Peer; }

private:
    void Finish(int32_t result, uint32_t shutdownWaitMS);
    /// Whole seconds since the current test started.
    uint64_t SecondsSinceStart() const { return (m_Peer->NowMS() - m_StartMS) / 1000; }

    NetworkManager& m_Manager;
    int32_t m_Result = ConnectionTestResult::kUndetermined;
    int32_t m_State = 0;
    std::unique_ptr<NetworkKit::Peer> m_Peer;
    NetworkKit::NatTypeDetectionClient m_NatTypeDetection;
    NetworkKit::SystemAddress m_Address;
    uint64_t m_StartMS = 0;
};
