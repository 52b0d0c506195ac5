#pragma once
// Our relay proxy, for tests and local play: it carries all traffic between a server and its clients when they
// cannot reach each other. A server connects, asks for relay service (136) and gets a relay port (or 0 when the
// proxy grants none); a client connects and names the server it wants (132) by the proxy's address and that
// relay port, or by the server's own address. The proxy then announces the client to the server (135 with an
// inner 131), wraps every message of the client for the server in 135 with the client's address, unwraps the
// server's 134 to the client it names, and tells the server when a client leaves (135 with an inner 19).
//
// The server password a client sends inside 132 is only carried, never checked or kept: the kit's connection
// between the proxy and the server already passed the server, and the relay layout has no field for it.

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace NetworkServices
{
    /// What a client's 132 holds.
    struct ProxyClientInit
    {
        int32_t version = 0;
        NetworkKit::SystemAddress server;
        bool hasPassword = false;
        std::string password;
        bool useNat = false;
    };

    /// Reads a 132 (id included); false when a field is missing, the password is longer than the kit allows or
    /// than the message holds.
    bool ReadProxyClientInit(const uint8_t* data, size_t size, ProxyClientInit& init);

    class RelayProxy
    {
    public:
        static constexpr int32_t kVersion = 1;

        explicit RelayProxy(std::unique_ptr<NetworkKit::Peer> peer);
        ~RelayProxy();
        RelayProxy(const RelayProxy&) = delete;
        RelayProxy& operator=(const RelayProxy&) = delete;

        /// Listens on the port (0: any free one) of the address; a non-empty password is asked of everyone.
        bool Start(uint16_t port, const std::string& password = std::string(),
                   const std::string& bindAddress = "127.0.0.1");
        /// Handles everything that arrived since the last call.
        void Serve();
        NetworkKit::SystemAddress GetAddress() const { return m_Peer->GetInternalID(); }
        /// Off: every server is told 0, no relay port available.
        void SetGrantPorts(bool grant) { m_GrantPorts = grant; }
        /// The relay ports are handed out from this one on.
        void SetFirstRelayPort(uint16_t port) { m_NextRelayPort = port; }
        /// The relay port granted to the server at that address, or 0.
        uint16_t RelayPortOf(const NetworkKit::SystemAddress& server) const;
        size_t GetRelayedClientCount() const { return m_Clients.size(); }
        NetworkKit::Peer& GetPeer() { return *m_Peer; }

    private:
        void HandlePacket(const NetworkKit::Packet& packet);
        void ServerInit(const NetworkKit::Packet& packet);
        void ClientInit(const NetworkKit::Packet& packet);
        void FromClient(const NetworkKit::Packet& packet);
        void FromServer(const NetworkKit::Packet& packet);
        void Departed(const NetworkKit::SystemAddress& address);
        /// 135: the client's address and the message for its server.
        void SendToServer(const NetworkKit::SystemAddress& server, const NetworkKit::SystemAddress& client,
                          const uint8_t* message, size_t size);
        /// The server a client names: by the proxy's address and its relay port, or by its own address.
        bool FindServer(const NetworkKit::SystemAddress& named, NetworkKit::SystemAddress& found) const;

        std::unique_ptr<NetworkKit::Peer> m_Peer;
        bool m_GrantPorts = true;
        uint16_t m_NextRelayPort = 40000;
        /// Servers by their address, with their relay ports.
        std::map<uint64_t, uint16_t> m_Servers;
        /// Relayed clients by their address, with the address of their server.
        std::map<uint64_t, NetworkKit::SystemAddress> m_Clients;
    };
} // namespace NetworkServices
