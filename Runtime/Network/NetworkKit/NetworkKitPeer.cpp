#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <cstring>

namespace NetworkKit
{
    namespace
    {
        constexpr size_t kChannelCount = 2;
        constexpr uint8_t kReliableChannel = 0;
        constexpr uint8_t kUnreliableChannel = 1;
        /// The data of a notified close, so the remote side tells it from a time-out (whose data is 0).
        constexpr enet_uint32 kCloseNotice = 19;
        /// How long an incoming connection may wait before it has sent its connect request.
        constexpr uint64_t kExchangeDeadlineMS = 10000;

        // The peer whose host ENet is servicing: the intercept callback has no user data of its own.
        thread_local Peer* s_ServicingPeer = nullptr;

        bool InitializeENetOnce()
        {
            static const bool initialized = enet_initialize() == 0;
            return initialized;
        }

        SystemAddress ToSystemAddress(const ENetAddress& address)
        {
            return SystemAddress{address.host, address.port};
        }

        ENetAddress ToENetAddress(const SystemAddress& address)
        {
            ENetAddress result{};
            result.host = address.binaryAddress;
            result.port = address.port;
            return result;
        }

        // Compares without stopping at the first difference, so the time taken tells nothing of the password.
        bool SamePassword(const std::string& a, const std::string& b)
        {
            unsigned char difference = a.size() == b.size() ? 0 : 1;
            const size_t size = a.size() > b.size() ? a.size() : b.size();
            for (size_t i = 0; i < size; ++i)
            {
                const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
                const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
                difference |= static_cast<unsigned char>(x ^ y);
            }
            return difference == 0;
        }

        // A packet a remote system may not send: one that would read as one of the kit's own events, directly
        // or behind a timestamp, or a stray piece of the connect exchange.
        bool IsForgedKitPacket(const uint8_t* data, size_t size)
        {
            if (size == 0)
                return true;
            const uint8_t id = data[0];
            if (id == Framing::kConnectRequest || id == Framing::kConnectAnswer || MessageID::IsKitEvent(id))
                return true;
            return id == MessageID::kTimestamp && size > 9 && MessageID::IsKitEvent(data[9]);
        }
    } // namespace

    enum class ConnectionState
    {
        /// We asked ENet to connect; it has not yet.
        Connecting,
        /// ENet connected to us; the remote system has not yet sent its request.
        AwaitingRequest,
        /// We sent our request and wait for the answer.
        AwaitingAnswer,
        Connected,
        /// The exchange ended in a refusal or we closed it: nothing more is reported.
        Closing,
    };

    struct Peer::Connection
    {
        ENetPeer* peer = nullptr;
        SystemAddress address;
        GUID64 guid;
        ConnectionState state = ConnectionState::Connecting;
        bool incoming = false;
        std::string password;
        SystemAddress seenAs;
        uint64_t deadline = 0;
    };

    int InterceptDatagram(ENetHost* host, ENetEvent*)
    {
        Peer* peer = s_ServicingPeer;
        if (peer == nullptr || peer->m_Host != host)
            return 0;
        return peer->HandleDatagram(host->receivedData, host->receivedDataLength, host->receivedAddress.host,
                                    host->receivedAddress.port)
                   ? 1
                   : 0;
    }

    Peer::Peer() : m_Guid(CreateRandomGUID()) {}

    Peer::~Peer()
    {
        Shutdown(0);
    }

    bool Peer::Startup(uint16_t maxConnections, uint16_t port, const std::string& bindAddress)
    {
        if (m_Host != nullptr || !InitializeENetOnce())
            return false;
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = port;
        if (!bindAddress.empty())
        {
            SystemAddress parsed;
            if (!parsed.FromNumericString(bindAddress))
                return false;
            address.host = parsed.binaryAddress;
        }
        const size_t slots = maxConnections == 0 ? 1 : maxConnections;
        m_Host = enet_host_create(&address, slots, kChannelCount, 0, 0);
        if (m_Host == nullptr)
            return false;
        m_Host->intercept = &InterceptDatagram;
        m_MaxPeers = maxConnections;
        return true;
    }

    void Peer::Shutdown(uint32_t waitMS)
    {
        if (m_Host == nullptr)
            return;
        bool anyNotified = false;
        for (auto& [enetPeer, connection] : m_Connections)
        {
            if (connection->state == ConnectionState::Connected)
            {
                enet_peer_disconnect(enetPeer, kCloseNotice);
                anyNotified = true;
            }
            else
                enet_peer_reset(enetPeer);
            connection->state = ConnectionState::Closing;
        }
        // Let the notices go out; the acknowledgements end the wait early.
        const uint64_t end = GetTimeMS() + waitMS;
        ENetEvent event;
        while (anyNotified && GetTimeMS() < end)
        {
            if (enet_host_service(m_Host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            bool waiting = false;
            for (size_t i = 0; i < m_Host->peerCount; ++i)
                waiting = waiting || m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
            if (!waiting)
                break;
        }
        enet_host_flush(m_Host);
        enet_host_destroy(m_Host);
        m_Host = nullptr;
        m_Connections.clear();
        m_Queue.clear();
        m_MaxPeers = 0;
    }

    bool Peer::Connect(const std::string& host, uint16_t port, const std::string& password, uint32_t attempts,
                       uint32_t intervalMS)
    {
        if (m_Host == nullptr || password.size() > Framing::kMaxPasswordBytes)
            return false;
        SystemAddress target;
        if (!target.FromString(host))
            return false;
        target.port = port;
        if (FindConnection(target) != nullptr)
        {
            Queue(MessageID::kAlreadyConnected, target, kUnassignedGUID);
            return true;
        }
        const ENetAddress address = ToENetAddress(target);
        ENetPeer* enetPeer = enet_host_connect(m_Host, &address, kChannelCount, 0);
        if (enetPeer == nullptr)
            return false;
        const enet_uint32 window = attempts * intervalMS;
        enet_peer_timeout(enetPeer, 0x7FFFFFFFu, window, window);
        auto connection = std::make_unique<Connection>();
        connection->peer = enetPeer;
        connection->address = target;
        connection->password = password;
        connection->deadline = GetTimeMS() + window + kExchangeDeadlineMS;
        m_Connections[enetPeer] = std::move(connection);
        return true;
    }

    void Peer::CloseConnection(const SystemAddress& address, bool notify)
    {
        Connection* connection = FindConnection(address);
        if (connection == nullptr)
            return;
        connection->state = ConnectionState::Closing;
        if (notify)
            enet_peer_disconnect(connection->peer, kCloseNotice);
        else
        {
            ENetPeer* enetPeer = connection->peer;
            enet_peer_reset(enetPeer);
            ForgetConnection(enetPeer);
        }
    }

    bool Peer::IsConnected(const SystemAddress& address) const
    {
        const Connection* connection = FindConnection(address);
        return connection != nullptr && connection->state == ConnectionState::Connected;
    }

    uint16_t Peer::NumberOfConnections() const
    {
        uint16_t count = 0;
        for (const auto& entry : m_Connections)
            count = static_cast<uint16_t>(count + (entry.second->state == ConnectionState::Connected ? 1 : 0));
        return count;
    }

    uint16_t Peer::CountIncomingConnected() const
    {
        uint16_t count = 0;
        for (const auto& entry : m_Connections)
        {
            const Connection& connection = *entry.second;
            count = static_cast<uint16_t>(
                count + (connection.incoming && connection.state == ConnectionState::Connected ? 1 : 0));
        }
        return count;
    }

    Peer::Connection* Peer::FindConnection(const SystemAddress& address) const
    {
        for (const auto& entry : m_Connections)
        {
            if (entry.second->address == address && entry.second->state != ConnectionState::Closing)
                return entry.second.get();
        }
        return nullptr;
    }

    void Peer::ForgetConnection(ENetPeer* enetPeer)
    {
        m_Connections.erase(enetPeer);
    }

    void Peer::Queue(uint8_t id, const SystemAddress& address, const GUID64& guid)
    {
        auto packet = std::make_unique<Packet>();
        packet->systemAddress = address;
        packet->guid = guid;
        packet->data.push_back(id);
        m_Queue.push_back(std::move(packet));
    }

    std::unique_ptr<Packet> Peer::Receive()
    {
        Service();
        if (m_Queue.empty())
            return nullptr;
        std::unique_ptr<Packet> packet = std::move(m_Queue.front());
        m_Queue.pop_front();
        return packet;
    }

    void Peer::Service()
    {
        if (m_Host == nullptr)
            return;
        s_ServicingPeer = this;
        ENetEvent event;
        while (m_Host != nullptr && enet_host_service(m_Host, &event, 0) > 0)
            HandleEvent(event);
        s_ServicingPeer = nullptr;

        // An incoming connection that never sends its request only holds a slot: drop it.
        const uint64_t now = GetTimeMS();
        std::vector<ENetPeer*> expired;
        for (const auto& [enetPeer, connection] : m_Connections)
        {
            if (connection->state == ConnectionState::AwaitingRequest && now > connection->deadline)
                expired.push_back(enetPeer);
        }
        for (ENetPeer* enetPeer : expired)
        {
            enet_peer_reset(enetPeer);
            ForgetConnection(enetPeer);
        }
    }

    void Peer::HandleEvent(const ENetEvent& event)
    {
        ENetPeer* enetPeer = event.peer;
        auto found = m_Connections.find(enetPeer);
        switch (event.type)
        {
            case ENET_EVENT_TYPE_CONNECT:
            {
                if (found == m_Connections.end())
                {
                    auto connection = std::make_unique<Connection>();
                    connection->peer = enetPeer;
                    connection->address = ToSystemAddress(enetPeer->address);
                    connection->incoming = true;
                    connection->state = ConnectionState::AwaitingRequest;
                    connection->deadline = GetTimeMS() + kExchangeDeadlineMS;
                    m_Connections[enetPeer] = std::move(connection);
                    enet_peer_timeout(enetPeer, 32, m_TimeoutMS, m_TimeoutMS);
                    return;
                }
                Connection& connection = *found->second;
                if (connection.state != ConnectionState::Connecting)
                    return;
                enet_peer_timeout(enetPeer, 32, m_TimeoutMS, m_TimeoutMS);
                const std::vector<uint8_t> request = Framing::WriteConnectRequest({m_Guid, connection.password});
                // The password is only needed for this one request.
                connection.password.assign(connection.password.size(), '\0');
                connection.password.clear();
                ENetPacket* packet = enet_packet_create(request.data(), request.size(), ENET_PACKET_FLAG_RELIABLE);
                if (packet != nullptr && enet_peer_send(enetPeer, kReliableChannel, packet) == 0)
                    connection.state = ConnectionState::AwaitingAnswer;
                else
                {
                    if (packet != nullptr)
                        enet_packet_destroy(packet);
                    Queue(MessageID::kConnectionAttemptFailed, connection.address, kUnassignedGUID);
                    connection.state = ConnectionState::Closing;
                    enet_peer_disconnect_now(enetPeer, 0);
                    ForgetConnection(enetPeer);
                }
                return;
            }
            case ENET_EVENT_TYPE_RECEIVE:
            {
                if (found != m_Connections.end())
                {
                    Connection& connection = *found->second;
                    const uint8_t* data = event.packet->data;
                    const size_t size = event.packet->dataLength;
                    if (connection.state == ConnectionState::Connected)
                    {
                        if (!IsForgedKitPacket(data, size))
                        {
                            auto packet = std::make_unique<Packet>();
                            packet->systemAddress = connection.address;
                            packet->guid = connection.guid;
                            packet->data.assign(data, data + size);
                            m_Queue.push_back(std::move(packet));
                        }
                    }
                    else
                        HandleExchange(connection, data, size);
                }
                enet_packet_destroy(event.packet);
                return;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
            {
                if (found == m_Connections.end())
                    return;
                const Connection& connection = *found->second;
                if (connection.state == ConnectionState::Connected)
                {
                    const uint8_t id =
                        event.data == kCloseNotice ? MessageID::kDisconnectionNotification : MessageID::kConnectionLost;
                    Queue(id, connection.address, connection.guid);
                }
                else if (connection.state == ConnectionState::Connecting ||
                         connection.state == ConnectionState::AwaitingAnswer)
                    Queue(MessageID::kConnectionAttemptFailed, connection.address, kUnassignedGUID);
                ForgetConnection(enetPeer);
                return;
            }
            case ENET_EVENT_TYPE_NONE:
                return;
        }
    }

    void Peer::HandleExchange(Connection& connection, const uint8_t* data, size_t size)
    {
        if (connection.state == ConnectionState::AwaitingRequest)
        {
            Framing::ConnectRequest request;
            if (!Framing::ReadConnectRequest(data, size, request) || request.guid.IsUnassigned())
            {
                // Not our protocol: drop it without an answer.
                connection.state = ConnectionState::Closing;
                enet_peer_disconnect_now(connection.peer, 0);
                ForgetConnection(connection.peer);
                return;
            }
            Framing::ConnectAnswer answer;
            answer.guid = m_Guid;
            answer.seenAs = connection.address;
            if (!m_IncomingPassword.empty() && !SamePassword(request.password, m_IncomingPassword))
                answer.result = MessageID::kInvalidPassword;
            else if (CountIncomingConnected() >= m_MaxIncoming)
                answer.result = MessageID::kNoFreeIncomingConnections;
            else
            {
                answer.result = MessageID::kConnectionRequestAccepted;
                for (const auto& entry : m_Connections)
                {
                    if (entry.second->state == ConnectionState::Connected && entry.second->guid == request.guid)
                        answer.result = MessageID::kAlreadyConnected;
                }
            }
            const std::vector<uint8_t> bytes = Framing::WriteConnectAnswer(answer);
            ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
            if (packet != nullptr && enet_peer_send(connection.peer, kReliableChannel, packet) != 0)
                enet_packet_destroy(packet);
            if (answer.result == MessageID::kConnectionRequestAccepted)
            {
                connection.guid = request.guid;
                connection.state = ConnectionState::Connected;
                Queue(MessageID::kNewIncomingConnection, connection.address, connection.guid);
            }
            else
            {
                connection.state = ConnectionState::Closing;
                enet_peer_disconnect_later(connection.peer, 0);
            }
            return;
        }
        if (connection.state == ConnectionState::AwaitingAnswer)
        {
            Framing::ConnectAnswer answer;
            if (!Framing::ReadConnectAnswer(data, size, answer))
            {
                Queue(MessageID::kConnectionAttemptFailed, connection.address, kUnassignedGUID);
                connection.state = ConnectionState::Closing;
                enet_peer_disconnect_now(connection.peer, 0);
                ForgetConnection(connection.peer);
                return;
            }
            Queue(answer.result, connection.address, answer.guid);
            if (answer.result == MessageID::kConnectionRequestAccepted)
            {
                connection.guid = answer.guid;
                connection.seenAs = answer.seenAs;
                connection.state = ConnectionState::Connected;
            }
            else
            {
                connection.state = ConnectionState::Closing;
                enet_peer_disconnect(connection.peer, 0);
            }
        }
    }

    bool Peer::HandleDatagram(const uint8_t* data, size_t size, uint32_t host, uint16_t port)
    {
        uint64_t time = 0;
        const Framing::DatagramKind kind = Framing::ReadDatagram(data, size, time);
        if (kind == Framing::DatagramKind::None)
            return false;
        const SystemAddress sender{host, port};
        if (kind == Framing::DatagramKind::Ping)
        {
            uint8_t pong[Framing::kDatagramSize];
            Framing::WriteDatagram(Framing::DatagramKind::Pong, time, pong);
            ENetBuffer buffer{};
            buffer.data = pong;
            buffer.dataLength = sizeof(pong);
            const ENetAddress address = ToENetAddress(sender);
            enet_socket_send(m_Host->socket, &address, &buffer, 1);
            return true;
        }
        auto packet = std::make_unique<Packet>();
        packet->systemAddress = sender;
        BitStream out;
        out.WriteUInt8(MessageID::kPong);
        out.WriteUInt64(time);
        packet->data.assign(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
        m_Queue.push_back(std::move(packet));
        return true;
    }

    bool Peer::Send(const BitStream& stream, Priority priority, Reliability reliability, char channel,
                    const SystemAddress& address, bool broadcast)
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, address,
                    broadcast);
    }

    bool Peer::Send(const uint8_t* data, size_t size, Priority, Reliability reliability, char,
                    const SystemAddress& address, bool broadcast)
    {
        if (m_Host == nullptr || size == 0)
            return false;
        const bool reliable = reliability == Reliability::Reliable || reliability == Reliability::ReliableOrdered ||
                              reliability == Reliability::ReliableSequenced;
        const enet_uint32 flags = reliable                                 ? ENET_PACKET_FLAG_RELIABLE
                                  : reliability == Reliability::Unreliable ? ENET_PACKET_FLAG_UNSEQUENCED
                                                                           : 0;
        const uint8_t channel = reliable ? kReliableChannel : kUnreliableChannel;
        bool sent = false;
        for (const auto& [enetPeer, connection] : m_Connections)
        {
            if (connection->state != ConnectionState::Connected)
                continue;
            if (broadcast ? connection->address == address : !(connection->address == address))
                continue;
            ENetPacket* packet = enet_packet_create(data, size, flags);
            if (packet == nullptr)
                return false;
            if (enet_peer_send(enetPeer, channel, packet) == 0)
                sent = true;
            else
                enet_packet_destroy(packet);
        }
        if (sent)
            enet_host_flush(m_Host);
        return sent || broadcast;
    }

    bool Peer::Ping(const std::string& host, uint16_t port)
    {
        if (m_Host == nullptr)
            return false;
        SystemAddress target;
        if (!target.FromString(host))
            return false;
        target.port = port;
        uint8_t ping[Framing::kDatagramSize];
        Framing::WriteDatagram(Framing::DatagramKind::Ping, GetTimeMS(), ping);
        ENetBuffer buffer{};
        buffer.data = ping;
        buffer.dataLength = sizeof(ping);
        const ENetAddress address = ToENetAddress(target);
        return enet_socket_send(m_Host->socket, &address, &buffer, 1) == static_cast<int>(sizeof(ping));
    }

    int32_t Peer::GetLastPing(const SystemAddress& address) const
    {
        const Connection* connection = FindConnection(address);
        if (connection == nullptr || connection->state != ConnectionState::Connected)
            return -1;
        return static_cast<int32_t>(connection->peer->roundTripTime);
    }

    SystemAddress Peer::GetInternalID() const
    {
        if (m_Host == nullptr)
            return SystemAddress{htonl(INADDR_LOOPBACK), 0};
        ENetAddress bound{};
        if (enet_socket_get_address(m_Host->socket, &bound) != 0)
            return SystemAddress{htonl(INADDR_LOOPBACK), 0};
        // A socket on every interface answers on the loopback too.
        if (bound.host == ENET_HOST_ANY)
            bound.host = htonl(INADDR_LOOPBACK);
        return ToSystemAddress(bound);
    }

    SystemAddress Peer::GetExternalID(const SystemAddress& target) const
    {
        for (const auto& entry : m_Connections)
        {
            const Connection& connection = *entry.second;
            if (connection.state == ConnectionState::Connected && !connection.incoming &&
                (target.IsUnassigned() || connection.address == target))
                return connection.seenAs;
        }
        return GetInternalID();
    }

    GUID64 Peer::GetGuidFromSystemAddress(const SystemAddress& address) const
    {
        if (address.IsUnassigned())
            return m_Guid;
        const Connection* connection = FindConnection(address);
        return connection != nullptr ? connection->guid : kUnassignedGUID;
    }

    void Peer::RegisterRPC(const std::string& name, RPCHandler handler)
    {
        if (!name.empty() && name.size() <= Framing::kMaxRPCNameBytes)
            m_RPCs[name] = std::move(handler);
    }

    void Peer::UnregisterRPC(const std::string& name)
    {
        m_RPCs.erase(name);
    }

    bool Peer::RPC(const std::string& name, const BitStream& parameters, Priority priority, Reliability reliability,
                   char channel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp)
    {
        if (name.empty() || name.size() > Framing::kMaxRPCNameBytes)
            return false;
        BitStream out;
        Framing::WriteRPC(out, name, timestamp, parameters);
        return Send(out, priority, reliability, channel, address, broadcast);
    }

    bool Peer::RPCThroughRelay(const std::string& name, const BitStream& parameters, Reliability reliability,
                               const SystemAddress& proxy, const SystemAddress* target, const uint64_t* timestamp)
    {
        if (name.empty() || name.size() > Framing::kMaxRPCNameBytes)
            return false;
        BitStream out;
        if (target != nullptr)
        {
            out.WriteUInt8(134);
            out.WriteAddress(*target);
        }
        else
            out.WriteUInt8(133);
        Framing::WriteRPC(out, name, timestamp, parameters);
        return Send(out, Priority::High, reliability, 0, proxy, false);
    }

    std::string Peer::HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender)
    {
        Framing::RPCRecord record;
        if (!Framing::ReadRPC(data, size, record))
            return "Received a remote procedure call whose data is too short or malformed.";
        auto handler = m_RPCs.find(record.name);
        if (handler == m_RPCs.end())
            return "Received a remote procedure call to an unregistered function '" + record.name + "'.";
        const RPCCall call{record.name, record.bits.data(), record.bitCount, sender,
                           record.hasTimestamp ? record.timestamp : 0};
        handler->second(call);
        return std::string();
    }
} // namespace NetworkKit
