#pragma once
// The kit's client plugins for systems behind address translators.
//
// Punch-through: a peer connected to a facilitator asks it for a path to another peer by GUID. The facilitator
// answers that the target is missing (reported as 69 with the target's GUID), or tells both sides the other's
// address (92); each side then sends punch probes to the other until one answers, which opens the translators'
// mappings both ways. The side that asked reports 74 with byte 1 set from the target's address, the other side
// 74 with byte 1 clear; probes that stay unanswered report 73 (with the asking flag as the bit after the id), a
// target the facilitator lost mid-way 71. Facilitator messages count only from the facilitator the plugin was
// given.
//
// NAT type detection: a peer connected to the connection tester asks it for the kind of translator between them;
// its answer is reported as 108 with the type in byte 1.

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include <cstdint>
#include <vector>

namespace NetworkKit
{
    class NatPunchthroughClient : public Plugin
    {
    public:
        /// Probes go out this often, this many times, before the attempt fails.
        static constexpr uint64_t kProbeIntervalMS = 100;
        static constexpr int kProbeCount = 20;

        /// The facilitator whose introductions count (a server sets it when it connects to one).
        void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
        const SystemAddress& GetFacilitator() const { return m_Facilitator; }
        /// Asks the facilitator, which the peer must be connected to, for a path to the target.
        bool OpenNAT(Peer& peer, const GUID64& target, const SystemAddress& facilitator);

        bool OnMessage(Peer& peer, const Packet& packet) override;
        bool OnPunchDatagram(Peer& peer, bool answer, const GUID64& sender, const SystemAddress& from) override;
        void Update(Peer& peer) override;
        void Reset() override { m_Attempts.clear(); }

    private:
        struct Attempt
        {
            GUID64 guid;
            SystemAddress address;
            bool initiator = false;
            int probesLeft = kProbeCount;
            uint64_t nextProbeMS = 0;
        };

        void Succeed(Peer& peer, size_t index, const SystemAddress& from);

        SystemAddress m_Facilitator;
        std::vector<Attempt> m_Attempts;
    };

    class NatTypeDetectionClient : public Plugin
    {
    public:
        /// Asks the server, which the peer must be connected to, for the NAT type.
        bool DetectNATType(Peer& peer, const SystemAddress& server);

        bool OnMessage(Peer& peer, const Packet& packet) override;
        void Reset() override { m_Server = kUnassignedSystemAddress; }

    private:
        SystemAddress m_Server;
    };
} // namespace NetworkKit
