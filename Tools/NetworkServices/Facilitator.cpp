/*
 * Keeps track of connected peers by GUID and introduces two of them to each other on request.
 * Serve fills and prunes m_Peers from connection notices, and OnMessage looks the wanted GUID up
 * there, so a target is reported missing until Serve has handled its arrival. An introduction
 * sends each side the other's GUID and address; m_Answer can replace it with a refusal to the
 * asker.
 */
#include "Tools/NetworkServices/Facilitator.h"

namespace NetworkServices
{
    namespace KitID = NetworkKit::MessageID;

    Facilitator::Facilitator(std::unique_ptr<NetworkKit::Peer> peer) : m_Peer(std::move(peer))
    {
        m_Peer->AttachPlugin(this);
    }

    Facilitator::~Facilitator()
    {
        // Shut down and detached while this object is still whole, since the peer refers to it as
        // a plugin.
        m_Peer->Shutdown(0);
        m_Peer->DetachPlugin(this);
    }

    bool Facilitator::Start(uint16_t port, const std::string& bindAddress)
    {
        if (!m_Peer->Startup(64, port, bindAddress))
            return false;
        // All 64 connections may be incoming, as the facilitator opens none itself.
        m_Peer->SetMaximumIncomingConnections(64);
        return true;
    }

    void Facilitator::Serve()
    {
        while (std::unique_ptr<NetworkKit::Packet> packet = m_Peer->Receive())
        {
            const uint8_t id = packet->data[0];
            if (id == KitID::kNewIncomingConnection)
                m_Peers[packet->guid.value] = packet->systemAddress;
            else if (id == KitID::kDisconnectionNotification || id == KitID::kConnectionLost)
                m_Peers.erase(packet->guid.value);
        }
    }

    void Facilitator::Reply(uint8_t id, const NetworkKit::GUID64& target, const NetworkKit::SystemAddress& to)
    {
        NetworkKit::BitStream reply;
        reply.WriteUInt8(id);
        reply.WriteUInt64(target.value);
        m_Peer->Send(reply, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0, to, false);
    }

    // Returns true for every open request, including a malformed one that gets no reply, and false
    // for other messages.
    bool Facilitator::OnMessage(NetworkKit::Peer& peer, const NetworkKit::Packet& packet)
    {
        if (packet.data[0] != KitID::kNATOpenRequest)
            return false;
        NetworkKit::BitStream in(packet.data.data(), packet.data.size());
        in.IgnoreBytes(1);
        NetworkKit::GUID64 target;
        // The GUID must fill the rest of the message exactly; a shorter or longer request is
        // dropped.
        if (!in.ReadUInt64(target.value) || in.GetNumberOfUnreadBits() != 0)
            return true;
        const auto found = m_Peers.find(target.value);
        // A peer asking for its own GUID also gets this answer. The lookup comes before the other
        // two switches, so an unconnected target is reported missing under those as well.
        if (m_Answer == Answer::TargetMissing || found == m_Peers.end() || found->second == packet.systemAddress)
        {
            Reply(KitID::kNATTargetMissing, target, packet.systemAddress);
            return true;
        }
        if (m_Answer == Answer::TargetLost)
        {
            Reply(KitID::kNATTargetLost, target, packet.systemAddress);
            return true;
        }
        if (m_Answer == Answer::AttemptFailed)
        {
            Reply(KitID::kNATAttemptFailed, target, packet.systemAddress);
            return true;
        }
        // Each side hears the other's GUID and address as this facilitator sees them.
        auto introduce = [&](const NetworkKit::SystemAddress& to, const NetworkKit::GUID64& other,
                             const NetworkKit::SystemAddress& otherAddress, bool initiator)
        {
            NetworkKit::BitStream message;
            message.WriteUInt8(KitID::kNATConnectTo);
            message.WriteUInt64(other.value);
            message.WriteAddress(otherAddress);
            message.WriteUInt8(initiator ? 1 : 0);
            peer.Send(message, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0, to, false);
        };
        introduce(found->second, packet.guid, packet.systemAddress, false);
        introduce(packet.systemAddress, target, found->second, true);
        ++m_Introductions;
        return true;
    }
} // namespace NetworkServices
