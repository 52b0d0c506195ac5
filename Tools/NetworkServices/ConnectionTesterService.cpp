/*
 * Tests whether a host's game port can be reached and answers NAT type requests, both over one
 * peer. Serve drains that peer into HandlePacket, where a port request opens a connection back to
 * the asking host and records it in m_Tests; a later packet from the address tried settles the
 * entry. NAT type requests go through OnMessage instead, as the service is its peer's plugin.
 * Start has to succeed first, and Serve has to be called repeatedly, since a test can end in a
 * later call than it began.
 */
#include "Tools/NetworkServices/ConnectionTesterService.h"

namespace NetworkServices
{
    namespace
    {
        namespace KitID = NetworkKit::MessageID;
        constexpr uint8_t kTestRequest = 253;
        constexpr uint8_t kUnreachable = 254;

        // Packs address and port into one number, so that two ports of one host stay apart:
        // 0x0A000001 with port 7000 (0x1B58) gives 0x0A0000011B58. The cast comes before the
        // shift, which would push the top bits out of a 32-bit value.
        uint64_t Key(const NetworkKit::SystemAddress& address)
        {
            return (static_cast<uint64_t>(address.binaryAddress) << 16) | address.port;
        }
    } // namespace

    ConnectionTesterService::ConnectionTesterService(std::unique_ptr<NetworkKit::Peer> peer) : m_Peer(std::move(peer))
    {
        m_Peer->AttachPlugin(this);
    }

    ConnectionTesterService::~ConnectionTesterService()
    {
        m_Peer->Shutdown(0);
        m_Peer->DetachPlugin(this);
    }

    bool ConnectionTesterService::Start(uint16_t port, const std::string& bindAddress)
    {
        if (!m_Peer->Startup(64, port, bindAddress))
            return false;
        // Incoming hosts get 32 of the 64 connections; the rest stay free for those the port tests
        // open.
        m_Peer->SetMaximumIncomingConnections(32);
        return true;
    }

    void ConnectionTesterService::Serve()
    {
        while (std::unique_ptr<NetworkKit::Packet> packet = m_Peer->Receive())
            HandlePacket(*packet);
    }

    void ConnectionTesterService::HandlePacket(const NetworkKit::Packet& packet)
    {
        const uint8_t id = packet.data[0];
        if (id == kTestRequest)
        {
            NetworkKit::BitStream in(packet.data.data(), packet.data.size());
            in.IgnoreBytes(1);
            int32_t port = 0;
            if (!in.ReadInt32(port) || port <= 0 || port > 0xFFFF)
                return;
            // Only the address the request came from is ever tried, never one the request names.
            NetworkKit::SystemAddress target = packet.systemAddress;
            target.port = static_cast<uint16_t>(port);
            // A second request for a port still being tried is dropped without an answer; the
            // first asker stays recorded.
            if (m_Tests.count(Key(target)) != 0)
                return;
            // Filed under the address tried, because the outcome arrives from there and not from
            // the port that asked.
            m_Tests[Key(target)] = packet.systemAddress;
            if (!m_Peer->Connect(target.ToString(false), target.port, std::string(), 4, 250))
            {
                m_Tests.erase(Key(target));
                const uint8_t answer = kUnreachable;
                m_Peer->Send(&answer, 1, NetworkKit::Priority::High, NetworkKit::Reliability::Reliable, 0,
                             packet.systemAddress, false);
                ++m_Unreachable;
            }
            return;
        }
        const auto test = m_Tests.find(Key(packet.systemAddress));
        if (test == m_Tests.end())
            return;
        // Copied, because erasing the entry below would leave a reference to it dangling.
        const NetworkKit::SystemAddress asker = test->second;
        switch (id)
        {
            case KitID::kConnectionRequestAccepted:
            case KitID::kInvalidPassword:
            case KitID::kNoFreeIncomingConnections:
            case KitID::kAlreadyConnected:
                // Something answered at that port: it can be reached. Our connection has done its work.
                m_Tests.erase(test);
                m_Peer->CloseConnection(packet.systemAddress, true);
                ++m_Reached;
                return;
            case KitID::kConnectionAttemptFailed:
            {
                m_Tests.erase(test);
                const uint8_t answer = kUnreachable;
                m_Peer->Send(&answer, 1, NetworkKit::Priority::High, NetworkKit::Reliability::Reliable, 0, asker,
                             false);
                ++m_Unreachable;
                return;
            }
            default:
                return;
        }
    }

    // A request is claimed with true even while answers are switched off, so the asker simply
    // hears nothing.
    bool ConnectionTesterService::OnMessage(NetworkKit::Peer& peer, const NetworkKit::Packet& packet)
    {
        if (packet.data[0] != KitID::kNATTypeRequest)
            return false;
        if (m_AnswersNATType)
        {
            const uint8_t answer[] = {KitID::kNATTypeAnswer, m_NATType};
            peer.Send(answer, sizeof(answer), NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                      packet.systemAddress, false);
        }
        return true;
    }
} // namespace NetworkServices
