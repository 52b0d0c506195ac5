/*
 * Works out how this host can be reached, one test at a time: RunTest picks the kind of test and
 * opens the connection, and repeated calls of Update then read the answers and end it. m_State
 * decides what an accepted connection leads to: NAT detection in state 1, the port request in
 * state 2. A reachable port is reported from outside through ReportReachable. Final answers and
 * that report go through Finish, which stores the result, returns to idle and shuts the peer down.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"

#include "Runtime/Utilities/StringFormat.h"

namespace
{
    namespace KitID = NetworkKit::MessageID;
    /// The kit's NAT types as the tester server reports them.
    constexpr uint8_t kFullCone = 1;
    constexpr uint8_t kAddressRestricted = 2;
    constexpr uint8_t kPortRestricted = 3;
    constexpr uint8_t kSymmetric = 4;
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const NetworkKit::SystemAddress& testerAddress,
                                   std::unique_ptr<NetworkKit::Peer> peer)
    : m_Manager(manager), m_Peer(std::move(peer)), m_Address(testerAddress)
{
    m_Peer->AttachPlugin(&m_NatTypeDetection);
    m_StartMS = m_Peer->NowMS();
}

ConnectionTester::~ConnectionTester()
{
    // Members are destroyed in reverse order, the plugin before the peer, so the plugin is
    // detached here while both still exist.
    m_Peer->DetachPlugin(&m_NatTypeDetection);
    m_Peer->Shutdown(0);
}

void ConnectionTester::SetAddress(const NetworkKit::SystemAddress& testerAddress)
{
    // No test is started here: the new address is used at the next RunTest. A stored error is
    // cleared as well, so that call need not wait out the 11 seconds.
    m_Address = testerAddress;
    m_Peer->Shutdown(0);
    m_Result = ConnectionTestResult::kUndetermined;
    m_State = 0;
}

int32_t ConnectionTester::RunTest(bool forceNATTest)
{
    if (m_Result == ConnectionTestResult::kError)
    {
        // The wait counts from the start of the failed test, not from its failure: one that starts
        // at 0 ms and fails at 3000 ms holds off the next until 11000 ms, since 10999 / 1000 is
        // still 10.
        if (SecondsSinceStart() < kTestSeconds)
            return ConnectionTestResult::kError;
        m_StartMS = m_Peer->NowMS();
        m_Result = ConnectionTestResult::kUndetermined;
    }
    // A running test keeps its start time and connection, so calling this every frame neither
    // restarts it nor delays its time-out.
    if (m_State == 1 || m_State == 2)
        return ConnectionTestResult::kUndetermined;
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 0))
    {
        m_Manager.LogNetworkError("Failed to initialize network connection before NAT test.");
        return ConnectionTestResult::kError;
    }
    m_StartMS = m_Peer->NowMS();

    const std::string tester = m_Address.ToString(false);
    if (!NetworkUtility::CheckForPublicAddress() || forceNATTest)
    {
        if (m_Peer->IsConnected(m_Address))
        {
            // Already connected: no acceptance will come to start the detection, so it starts now.
            m_Manager.LogNetworkInfo("Starting NAT connection test\n");
            m_NatTypeDetection.DetectNATType(*m_Peer, m_Address);
        }
        else
        {
            m_Manager.LogNetworkInfo(
                FormatString("Connecting to connection tester at %s", m_Address.ToString().c_str()));
            if (!m_Peer->Connect(tester, m_Address.port, std::string(), 12, 500))
            {
                m_Manager.LogNetworkError("Failed to connect to connection tester during NAT test.\n");
                return ConnectionTestResult::kError;
            }
        }
        // Both branches above end in state 1; after a new connection it is Update that starts the
        // detection, once the acceptance arrives.
        m_State = 1;
        return ConnectionTestResult::kUndetermined;
    }

    m_Manager.LogNetworkInfo("Starting public address connection test\n");
    // Without a server there is no listen port to try. The result 4 is stored at once, but this
    // call still returns -1; the caller gets the 4 from Update or GetResult.
    if (!m_Manager.IsServer())
    {
        m_Result = ConnectionTestResult::kPublicNoServer;
        m_State = 0;
        m_Peer->Shutdown(200);
        return ConnectionTestResult::kUndetermined;
    }
    if (!m_Peer->Connect(tester, m_Address.port, std::string(), 12, 500))
    {
        m_Manager.LogNetworkError("Failed to connect the connection tester.\n");
        return ConnectionTestResult::kError;
    }
    m_State = 2;
    return ConnectionTestResult::kUndetermined;
}

void ConnectionTester::Finish(int32_t result, uint32_t shutdownWaitMS)
{
    m_Result = result;
    m_State = 0;
    m_Peer->Shutdown(shutdownWaitMS);
}

void ConnectionTester::ReportReachable()
{
    Finish(ConnectionTestResult::kPublicReachable, 200);
}

int32_t ConnectionTester::Update()
{
    const bool running = m_State == 1 || m_State == 2;
    // Checked before any packet is read and measured from the start of the test, so traffic does
    // not extend the limit.
    if (running && SecondsSinceStart() >= kTestSeconds)
    {
        m_Manager.LogNetworkError("Timeout during connection test");
        m_State = 0;
        // Nothing more is expected from this test: a late answer must not start anything.
        m_Peer->Shutdown(0);
        return ConnectionTestResult::kError;
    }
    if (!running || !m_Peer->IsActive())
        return m_Result;

    const NetworkKit::SystemAddress& facilitator = m_Manager.GetFacilitatorAddress(false);
    while (m_State != 0)
    {
        std::unique_ptr<NetworkKit::Packet> packet = m_Peer->Receive();
        if (packet == nullptr)
            break;
        const uint8_t id = packet->data[0];
        const bool fromFacilitator = packet->systemAddress == facilitator;
        int32_t result = 0;
        bool finished = true;
        switch (id)
        {
            case KitID::kConnectionRequestAccepted:
                finished = false;
                // An acceptance from the facilitator says nothing about the link to the tester.
                // This break leaves the switch with finished false, so the loop reads on.
                if (fromFacilitator)
                    break;
                if (m_State == 1)
                {
                    m_Manager.LogNetworkInfo("Starting NAT connection test\n");
                    m_NatTypeDetection.DetectNATType(*m_Peer, m_Address);
                }
                else
                {
                    // The request is a byte of 253 and the port as a 32-bit integer. State 2 stays
                    // set afterwards, waiting for 254, ReportReachable, a failure or the time-out.
                    NetworkKit::BitStream request;
                    request.WriteUInt8(253);
                    request.WriteInt32(m_Manager.GetLocalPort());
                    m_Peer->Send(request, NetworkKit::Priority::High, NetworkKit::Reliability::Reliable, 0, m_Address,
                                 false);
                    m_Manager.LogNetworkInfo(FormatString(
                        "Connection Tester requesting test on external IP and port %d", m_Manager.GetLocalPort()));
                }
                break;
            case KitID::kConnectionAttemptFailed:
                if (fromFacilitator)
                    m_Manager.LogNetworkError(
                        "ConnectionTester is unable to connect to the facilitator, test finished.");
                else
                    m_Manager.LogNetworkInfo(FormatString("Connection tester failed to connect to %s",
                                                          packet->systemAddress.ToString().c_str()));
                result = ConnectionTestResult::kError;
                break;
            case KitID::kNoFreeIncomingConnections:
                m_Manager.LogNetworkError("The facilitator is not accepting new connections, test finished.");
                result = ConnectionTestResult::kError;
                break;
            case KitID::kDisconnectionNotification:
            case KitID::kConnectionBanned:
                result = ConnectionTestResult::kError;
                break;
            case KitID::kConnectionLost:
                m_Manager.LogNetworkError("Connection Tester lost connection with facilitator.");
                result = ConnectionTestResult::kError;
                break;
            case KitID::kNATTypeDetectionResult:
            {
                // A result packet without its second byte reads as type 0, which no case matches,
                // so it ends as an error instead of a read past the data.
                const uint8_t type = packet->data.size() > 1 ? packet->data[1] : 0;
                // The two numberings run in different orders, so no fixed offset would do: 1
                // becomes 7, 2 becomes 8, 3 becomes 5 and 4 becomes 6.
                switch (type)
                {
                    case kPortRestricted:
                        result = ConnectionTestResult::kNATPortRestricted;
                        break;
                    case kSymmetric:
                        result = ConnectionTestResult::kNATSymmetric;
                        break;
                    case kFullCone:
                        result = ConnectionTestResult::kNATFullCone;
                        break;
                    case kAddressRestricted:
                        result = ConnectionTestResult::kNATAddressRestricted;
                        break;
                    default:
                        m_Manager.LogNetworkError("Connection Tester returned invalid NAT type.");
                        result = ConnectionTestResult::kError;
                        break;
                }
                break;
            }
            case 254:
                // Returns from here because result is still 0 and finished still true: the common
                // exit below would overwrite the stored 3 with 0.
                Finish(ConnectionTestResult::kPublicPortBlocked, 200);
                return m_Result;
            default:
                // An unknown message does not end the test; the loop goes on to the next packet.
                finished = false;
                m_Manager.LogNetworkInfo(FormatString("ConnectionTester received invalid message type %d from %s", id,
                                                      packet->systemAddress.ToString().c_str()));
                break;
        }
        if (finished)
        {
            Finish(result, 0);
            break;
        }
    }
    return m_Result;
}
