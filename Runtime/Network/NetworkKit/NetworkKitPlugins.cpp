/*
 * Runs the client side of two conversations on top of a peer: opening a path to another system
 * through a facilitator, and asking a server for the NAT type. For the first, a request goes out,
 * the facilitator's message creates an attempt, Update sends probes for it on each due service,
 * and a probe or answer from the other side ends it. Attempts are keyed by GUID, one per system.
 * Outcomes reach the caller as events queued on the peer, and messages count only when they come
 * from the system last asked.
 */
#include "Runtime/Network/NetworkKit/NetworkKitPlugins.h"

namespace NetworkKit
{
    namespace
    {
        std::vector<uint8_t> Bytes(const BitStream& stream)
        {
            return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        }

        bool SendReliable(Peer& peer, const BitStream& stream, const SystemAddress& to)
        {
            return peer.Send(stream, Priority::High, Reliability::ReliableOrdered, 0, to, false);
        }
    } // namespace

    // [SECTION] Punch-through

    bool NatPunchthroughClient::OpenNAT(Peer& peer, const GUID64& target, const SystemAddress& facilitator)
    {
        m_Facilitator = facilitator;
        BitStream request;
        request.WriteUInt8(MessageID::kNATOpenRequest);
        request.WriteUInt64(target.value);
        return SendReliable(peer, request, facilitator);
    }

    bool NatPunchthroughClient::OnMessage(Peer& peer, const Packet& packet)
    {
        const uint8_t id = packet.data[0];
        // This relies on the facilitator's ids being consecutive. The last branch below reads
        // whatever is left in the range as a lost connection, so a new id placed inside it needs
        // its own case.
        if (id < MessageID::kNATTargetMissing || id > MessageID::kNATAttemptFailed)
            return false;
        // Messages from other systems, and malformed ones further down, still return true: they
        // are taken and dropped.
        if (m_Facilitator.IsUnassigned() || !(packet.systemAddress == m_Facilitator))
            return true;
        BitStream in(packet.data.data(), packet.data.size());
        in.IgnoreBytes(1);
        GUID64 guid;
        if (!in.ReadUInt64(guid.value))
            return true;
        if (id == MessageID::kNATConnectTo)
        {
            SystemAddress address;
            uint8_t initiator = 0;
            if (!in.ReadAddress(address) || !in.ReadUInt8(initiator) || address.IsUnassigned())
                return true;
            // A repeated message for the same system renews its attempt and refills its probes, so
            // no second entry appears. The time of the next probe stays, which keeps the pace.
            for (Attempt& attempt : m_Attempts)
            {
                if (attempt.guid == guid)
                {
                    attempt.address = address;
                    attempt.initiator = initiator != 0;
                    attempt.probesLeft = kProbeCount;
                    return true;
                }
            }
            Attempt attempt;
            attempt.guid = guid;
            attempt.address = address;
            attempt.initiator = initiator != 0;
            // Due at once, so the next Update sends the first probe.
            attempt.nextProbeMS = peer.NowMS();
            m_Attempts.push_back(attempt);
            return true;
        }
        BitStream event;
        if (id == MessageID::kNATAttemptFailed)
        {
            event.WriteUInt8(MessageID::kNATPunchthroughFailed);
            event.Write1();
        }
        else
        {
            event.WriteUInt8(id == MessageID::kNATTargetMissing ? MessageID::kNATTargetNotConnected
                                                                : MessageID::kNATTargetConnectionLost);
            event.WriteUInt64(guid.value);
        }
        // Without this, Update would go on probing and report a second failure later. Stopping
        // after the erase is needed, as it invalidates the iterator.
        for (auto it = m_Attempts.begin(); it != m_Attempts.end(); ++it)
        {
            if (it->guid == guid)
            {
                m_Attempts.erase(it);
                break;
            }
        }
        // The address is the facilitator's, but the GUID names the system that could not be
        // reached.
        peer.QueueEvent(Bytes(event), packet.systemAddress, guid);
        return true;
    }

    bool NatPunchthroughClient::OnPunchDatagram(Peer& peer, bool answer, const GUID64& sender,
                                                const SystemAddress& from)
    {
        // Matched by GUID and not by address, since the source may differ from the one announced.
        for (size_t i = 0; i < m_Attempts.size(); ++i)
        {
            if (!(m_Attempts[i].guid == sender))
                continue;
            // The translator may show the other side at another port than the facilitator saw: the probe's
            // source is the way through.
            if (!answer)
                peer.SendPunchDatagram(from, true);
            Succeed(peer, i, from);
            return true;
        }
        // A probe from a system this side is not expecting (a late one after success, say) is answered so the
        // other side can finish too, but opens nothing here.
        if (!answer)
            peer.SendPunchDatagram(from, true);
        return true;
    }

    void NatPunchthroughClient::Succeed(Peer& peer, size_t index, const SystemAddress& from)
    {
        // A copy, because the erase on the next line destroys the entry.
        const Attempt attempt = m_Attempts[index];
        m_Attempts.erase(m_Attempts.begin() + static_cast<std::ptrdiff_t>(index));
        const std::vector<uint8_t> event = {MessageID::kNATPunchthroughSucceeded,
                                            static_cast<uint8_t>(attempt.initiator ? 1 : 0)};
        peer.QueueEvent(event, from, attempt.guid);
    }

    void NatPunchthroughClient::Update(Peer& peer)
    {
        const uint64_t now = peer.NowMS();
        // The index moves on only when the entry stays; after an erase the next attempt already
        // sits at i.
        for (size_t i = 0; i < m_Attempts.size();)
        {
            Attempt& attempt = m_Attempts[i];
            if (now < attempt.nextProbeMS)
            {
                ++i;
                continue;
            }
            // Checked when the next probe would be due, so the last probe gets a full interval for
            // its answer. With 3 probes from time t, they leave at t, t + 1 and t + 2 intervals,
            // and the failure comes at t + 3.
            if (attempt.probesLeft <= 0)
            {
                BitStream event;
                event.WriteUInt8(MessageID::kNATPunchthroughFailed);
                // The role is a single bit here, while the success event carries it as a whole
                // byte of 0 or 1.
                event.WriteBit(attempt.initiator);
                // Address and GUID are copied first, as the reference dangles after the erase.
                const SystemAddress address = attempt.address;
                const GUID64 guid = attempt.guid;
                m_Attempts.erase(m_Attempts.begin() + static_cast<std::ptrdiff_t>(i));
                peer.QueueEvent(Bytes(event), address, guid);
                continue;
            }
            --attempt.probesLeft;
            // Counted from now and not from the missed due time, so a late service does not cause
            // a burst of probes.
            attempt.nextProbeMS = now + kProbeIntervalMS;
            peer.SendPunchDatagram(attempt.address, false);
            ++i;
        }
    }

    // [SECTION] NAT type detection

    bool NatTypeDetectionClient::DetectNATType(Peer& peer, const SystemAddress& server)
    {
        m_Server = server;
        BitStream request;
        request.WriteUInt8(MessageID::kNATTypeRequest);
        return SendReliable(peer, request, server);
    }

    bool NatTypeDetectionClient::OnMessage(Peer& peer, const Packet& packet)
    {
        if (packet.data[0] != MessageID::kNATTypeAnswer)
            return false;
        // A valid answer is the id and one result byte; anything else is dropped and the request
        // stays open.
        if (m_Server.IsUnassigned() || !(packet.systemAddress == m_Server) || packet.data.size() != 2)
            return true;
        // Clearing the server closes the request, so a repeated answer gives no second event.
        m_Server = kUnassignedSystemAddress;
        peer.QueueEvent({MessageID::kNATTypeDetectionResult, packet.data[1]}, packet.systemAddress, packet.guid);
        return true;
    }
} // namespace NetworkKit
