/*
 * Passes messages between clients and servers that are each connected to the proxy's own peer. A
 * server registers with kServerInit and, if ports are granted, enters m_Servers; a client then
 * names it with kClientInit and enters m_Clients, which maps client to server. From there
 * FromClient wraps messages with the client's address and FromServer unwraps the replies. Both
 * maps are keyed by packed address, and the two init handlers keep an address from being in both.
 * Departed undoes the entries when a connection ends.
 */
#include "Tools/NetworkServices/RelayProxy.h"

#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"

namespace NetworkServices
{
    namespace
    {
        namespace KitID = NetworkKit::MessageID;
        // The proxy receives 132, 133 and 134 and sends 135. 136 goes both ways, as a server's
        // request and the proxy's answer, and 131 travels inside a 135.
        constexpr uint8_t kClientInit = 132;
        constexpr uint8_t kClientMessage = 133;
        constexpr uint8_t kServerMessage = 134;
        constexpr uint8_t kRelayed = 135;
        constexpr uint8_t kServerInit = 136;
        constexpr uint8_t kRequestConnect = 131;
        constexpr int32_t kProtocolVersion = 1;

        // Puts the port in the low 16 bits and the address above them, so FromKey can restore
        // both. Address value 1 with port 5 gives 65536 + 5 = 65541; shifting right by 16 gives 1
        // again, and the low 16 bits give 5.
        uint64_t Key(const NetworkKit::SystemAddress& address)
        {
            return (static_cast<uint64_t>(address.binaryAddress) << 16) | address.port;
        }

        NetworkKit::SystemAddress FromKey(uint64_t key)
        {
            return NetworkKit::SystemAddress{static_cast<uint32_t>(key >> 16), static_cast<uint16_t>(key & 0xFFFF)};
        }
    } // namespace

    // Reads into a local and moves it out at the end, so init is unchanged whenever the result is
    // false.
    bool ReadProxyClientInit(const uint8_t* data, size_t size, ProxyClientInit& init)
    {
        NetworkKit::BitStream in(data, size);
        uint8_t id = 0;
        ProxyClientInit read;
        if (!in.ReadUInt8(id) || id != kClientInit || !in.ReadInt32(read.version) || !in.ReadAddress(read.server) ||
            !in.ReadBit(read.hasPassword))
            return false;
        if (read.hasPassword)
        {
            uint32_t length = 0;
            // Both limits are checked before the resize, so a length the packet cannot back
            // allocates nothing. The room left is compared in bits because a single-bit flag came
            // before: 5 bytes need 40 unread bits.
            if (!in.ReadUInt32(length) || length > NetworkKit::Framing::kMaxPasswordBytes ||
                length * 8ull > in.GetNumberOfUnreadBits())
                return false;
            read.password.resize(length);
            if (!in.ReadBytes(read.password.data(), length))
                return false;
        }
        // The value is dropped, but it has to be there: a packet that ends before it is refused.
        int32_t trailer = 0;
        if (!in.ReadBit(read.useNat) || !in.ReadInt32(trailer))
            return false;
        init = std::move(read);
        return true;
    }

    RelayProxy::RelayProxy(std::unique_ptr<NetworkKit::Peer> peer) : m_Peer(std::move(peer)) {}

    RelayProxy::~RelayProxy()
    {
        m_Peer->Shutdown(0);
    }

    bool RelayProxy::Start(uint16_t port, const std::string& password, const std::string& bindAddress)
    {
        if (!m_Peer->Startup(64, port, bindAddress))
            return false;
        m_Peer->SetMaximumIncomingConnections(64);
        m_Peer->SetIncomingPassword(password);
        return true;
    }

    uint16_t RelayProxy::RelayPortOf(const NetworkKit::SystemAddress& server) const
    {
        const auto found = m_Servers.find(Key(server));
        // Zero means the server has no port. ServerInit relies on this and never hands out 0.
        return found != m_Servers.end() ? found->second : 0;
    }

    void RelayProxy::Serve()
    {
        while (std::unique_ptr<NetworkKit::Packet> packet = m_Peer->Receive())
            HandlePacket(*packet);
    }

    void RelayProxy::HandlePacket(const NetworkKit::Packet& packet)
    {
        switch (packet.data[0])
        {
            case kServerInit:
                ServerInit(packet);
                return;
            case kClientInit:
                ClientInit(packet);
                return;
            case kClientMessage:
                FromClient(packet);
                return;
            case kServerMessage:
                FromServer(packet);
                return;
            case KitID::kDisconnectionNotification:
            case KitID::kConnectionLost:
                Departed(packet.systemAddress);
                return;
            default:
                return;
        }
    }

    void RelayProxy::ServerInit(const NetworkKit::Packet& packet)
    {
        // A client cannot become a server as well; Departed treats an address as one or the other.
        if (m_Clients.count(Key(packet.systemAddress)) != 0)
            return;
        uint16_t port = 0;
        if (m_GrantPorts)
        {
            // A server that asks again gets the port it already holds.
            port = RelayPortOf(packet.systemAddress);
            if (port == 0)
            {
                // After 65535 the counter wraps to 0, which stands for no port, so the next grant
                // is 1.
                port = m_NextRelayPort == 0 ? 1 : m_NextRelayPort;
                m_NextRelayPort = static_cast<uint16_t>(port + 1);
                m_Servers[Key(packet.systemAddress)] = port;
            }
        }
        // Sent even when no ports are granted. The port is then 0 and the server is not entered in
        // m_Servers, so FindServer cannot find it.
        NetworkKit::BitStream answer;
        answer.WriteUInt8(kServerInit);
        answer.WriteInt32(kVersion);
        answer.WriteUInt16(port);
        m_Peer->Send(answer, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0,
                     packet.systemAddress, false);
    }

    bool RelayProxy::FindServer(const NetworkKit::SystemAddress& named, NetworkKit::SystemAddress& found) const
    {
        const NetworkKit::SystemAddress own = GetAddress();
        for (const auto& [key, port] : m_Servers)
        {
            const NetworkKit::SystemAddress server = FromKey(key);
            // A client may name a server by the proxy's address with the granted port, or by the
            // server's own address. If a server holds port 7, the proxy's address with port 7
            // finds it.
            const bool byRelayPort = named.port == port && named.binaryAddress == own.binaryAddress;
            if (byRelayPort || named == server)
            {
                found = server;
                return true;
            }
        }
        return false;
    }

    void RelayProxy::ClientInit(const NetworkKit::Packet& packet)
    {
        const uint64_t client = Key(packet.systemAddress);
        ProxyClientInit init;
        // A known server or client is turned away before parsing, so a second init cannot move a
        // client to another server.
        if (m_Servers.count(client) != 0 || m_Clients.count(client) != 0 ||
            !ReadProxyClientInit(packet.data.data(), packet.data.size(), init))
            return;
        NetworkKit::SystemAddress server;
        if (!FindServer(init.server, server))
        {
            // Nobody to relay to: the client hears it as a lost server.
            m_Peer->CloseConnection(packet.systemAddress, true);
            return;
        }
        // FromServer checks this entry, so without it the server's replies to the connect request
        // would be dropped.
        m_Clients[client] = server;
        // The proxy asks for the connection on the client's behalf, wrapped like any later message
        // from that client.
        NetworkKit::BitStream connect;
        connect.WriteUInt8(kRequestConnect);
        connect.WriteInt32(kVersion);
        connect.WriteInt32(kProtocolVersion);
        SendToServer(server, packet.systemAddress, connect.GetData(), connect.GetNumberOfBytesUsed());
    }

    void RelayProxy::SendToServer(const NetworkKit::SystemAddress& server, const NetworkKit::SystemAddress& client,
                                  const uint8_t* message, size_t size)
    {
        // The client's address goes ahead of the message because one connection carries all of a
        // server's clients, and it is what tells them apart.
        NetworkKit::BitStream wrapped;
        wrapped.WriteUInt8(kRelayed);
        wrapped.WriteAddress(client);
        wrapped.WriteBytes(message, size);
        m_Peer->Send(wrapped, NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered, 0, server, false);
    }

    void RelayProxy::FromClient(const NetworkKit::Packet& packet)
    {
        const auto found = m_Clients.find(Key(packet.systemAddress));
        if (found == m_Clients.end() || packet.data.size() < 2)
            return;
        // The proxy's own ID byte is cut off: the bytes 133, 7, 9 are passed on as 7, 9. The size
        // check above ensures that at least one byte is left.
        SendToServer(found->second, packet.systemAddress, packet.data.data() + 1, packet.data.size() - 1);
    }

    void RelayProxy::FromServer(const NetworkKit::Packet& packet)
    {
        if (m_Servers.count(Key(packet.systemAddress)) == 0)
            return;
        NetworkKit::BitStream in(packet.data.data(), packet.data.size());
        in.IgnoreBytes(1);
        NetworkKit::SystemAddress target;
        // One ID byte, four address bytes and two port bytes. It must match what ReadAddress
        // consumes, as the payload is sent from this offset. A packet of exactly 7 bytes has no
        // payload and is dropped.
        constexpr size_t kHeader = 7;
        if (!in.ReadAddress(target) || packet.data.size() <= kHeader)
            return;
        // Only to a client this server relays.
        const auto client = m_Clients.find(Key(target));
        if (client == m_Clients.end() || !(client->second == packet.systemAddress))
            return;
        // The payload goes out bare, so the client gets the message without the proxy's ID or an
        // address.
        m_Peer->Send(packet.data.data() + kHeader, packet.data.size() - kHeader, NetworkKit::Priority::High,
                     NetworkKit::Reliability::ReliableOrdered, 0, target, false);
    }

    void RelayProxy::Departed(const NetworkKit::SystemAddress& address)
    {
        const uint64_t key = Key(address);
        const auto client = m_Clients.find(key);
        if (client != m_Clients.end())
        {
            // The server is connected to the proxy, not to the client, so it learns of the
            // departure only from this wrapped one-byte notice. It is sent before the erase, which
            // would invalidate the server address it uses.
            const uint8_t notice = KitID::kDisconnectionNotification;
            SendToServer(client->second, address, &notice, 1);
            m_Clients.erase(client);
            return;
        }
        // An address in neither map ends here. That includes clients closed by the loop below,
        // should their own disconnection be reported later.
        if (m_Servers.erase(key) == 0)
            return;
        // The server's clients have nobody left to talk to.
        for (auto it = m_Clients.begin(); it != m_Clients.end();)
        {
            if (it->second == address)
            {
                // The key is read before the erase, which returns the next entry so that the loop
                // can go on.
                m_Peer->CloseConnection(FromKey(it->first), true);
                it = m_Clients.erase(it);
            }
            else
                ++it;
        }
    }
} // namespace NetworkServices
