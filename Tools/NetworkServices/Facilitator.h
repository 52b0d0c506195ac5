#pragma once
// Our NAT facilitator, for tests and local play: peers stay connected to it, and a client that asks for a path
// to a server by GUID is introduced to it: both sides get the other's address and punch towards each other.
// Switches make it answer as a facilitator in trouble would: the target missing, the target lost during the
// attempt, or the attempt given up.

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NetworkServices
{
    class Facilitator : public NetworkKit::Plugin
    {
    public:
        enum class Answer
        {
            /// Introduce the two sides (the target missing when it is not connected).
            Introduce,
            /// Always: the target is not connected (69 at the client).
            TargetMissing,
            /// The target was lost during the attempt (71).
            TargetLost,
            /// The attempt failed (73).
            AttemptFailed,
        };

        explicit Facilitator(std::unique_ptr<NetworkKit::Peer> peer);
        ~Facilitator() override;
        Facilitator(const Facilitator&) = delete;
        Facilitator& operator=(const Facilitator&) = delete;

        /// Listens on the port (0: any free one) of the address.
        bool Start(uint16_t port, const std::string& bindAddress = "127.0.0.1");
        void Stop() { m_Peer->Shutdown(0); }
        /// Handles everything that arrived since the last call.
        void Serve();
        NetworkKit::SystemAddress GetAddress() const { return m_Peer->GetInternalID(); }
        void SetAnswer(Answer answer) { m_Answer = answer; }
        /// How many introductions it made.
        int GetIntroductionCount() const { return m_Introductions; }
        bool IsConnected(const NetworkKit::GUID64& guid) const { return m_Peers.count(guid.value) != 0; }
        NetworkKit::Peer& GetPeer() { return *m_Peer; }

        bool OnMessage(NetworkKit::Peer& peer, const NetworkKit::Packet& packet) override;

    private:
        void Reply(uint8_t id, const NetworkKit::GUID64& target, const NetworkKit::SystemAddress& to);

        std::unique_ptr<NetworkKit::Peer> m_Peer;
        Answer m_Answer = Answer::Introduce;
        /// Connected peers: GUID to address.
        std::map<uint64_t, NetworkKit::SystemAddress> m_Peers;
        int m_Introductions = 0;
    };
} // namespace NetworkServices
