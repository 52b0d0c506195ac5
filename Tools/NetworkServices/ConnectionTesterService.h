#pragma once
// Our connection-tester service, for tests and local play. A host asks it to reach its game port (253 with the
// port): the service connects to that port of the address it sees the host at, which the game server notices
// as an incoming connection from the tester; when the port cannot be reached it answers 254. A host asks it for
// the NAT type through the kit's detection: the service answers with the type it was set to (a switch stops the
// answers, as a tester that has gone quiet).

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace NetworkServices
{
    class ConnectionTesterService : public NetworkKit::Plugin
    {
    public:
        explicit ConnectionTesterService(std::unique_ptr<NetworkKit::Peer> peer);
        ~ConnectionTesterService() override;
        ConnectionTesterService(const ConnectionTesterService&) = delete;
        ConnectionTesterService& operator=(const ConnectionTesterService&) = delete;

        bool Start(uint16_t port, const std::string& bindAddress = "127.0.0.1");
        /// Handles everything that arrived since the last call.
        void Serve();
        NetworkKit::SystemAddress GetAddress() const { return m_Peer->GetInternalID(); }
        /// The kit's NAT type to report: 1 full cone, 2 address restricted, 3 port restricted, 4 symmetric.
        void SetNATType(uint8_t type) { m_NATType = type; }
        void SetAnswersNATType(bool answers) { m_AnswersNATType = answers; }
        /// Port tests that reached their port, and those answered 254.
        int GetReachedCount() const { return m_Reached; }
        int GetUnreachableCount() const { return m_Unreachable; }
        NetworkKit::Peer& GetPeer() { return *m_Peer; }

        bool OnMessage(NetworkKit::Peer& peer, const NetworkKit::Packet& packet) override;

    private:
        void HandlePacket(const NetworkKit::Packet& packet);

        std::unique_ptr<NetworkKit::Peer> m_Peer;
        uint8_t m_NATType = 1;
        bool m_AnswersNATType = true;
        /// Port tests under way: the address tried, with the host that asked.
        std::map<uint64_t, NetworkKit::SystemAddress> m_Tests;
        int m_Reached = 0;
        int m_Unreachable = 0;
    };
} // namespace NetworkServices
