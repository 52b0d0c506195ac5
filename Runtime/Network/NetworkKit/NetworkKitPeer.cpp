/*
 * Turns a transport's links and datagrams into connections with known identities and one queue of
 * packets that the owner drains through Receive. Each Receive first polls the transport, and the
 * events move a connection through its states: link up, request, answer, then user data. Outcomes
 * of a connect, a loss or a close arrive as packets in the same queue as messages. m_Connections,
 * keyed by link, owns the state of each connection until its link is forgotten. Startup has to
 * succeed before Connect, Send or Ping can work, and Receive has to be called regularly, or the
 * exchange stands still.
 */
#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"

namespace NetworkKit
{
    namespace
    {
        /// How long an incoming connection may wait before it has sent its connect request.
        constexpr uint64_t kExchangeDeadlineMS = 10000;

        // Compares without stopping at the first difference, so the time taken tells nothing of the password.
        bool SamePassword(const std::string& a, const std::string& b)
        {
            // Unequal lengths count as a difference from the start. Missing bytes are read as 0
            // below, so without this a password would equal itself with a zero byte appended.
            unsigned char difference = a.size() == b.size() ? 0 : 1;
            const size_t size = a.size() > b.size() ? a.size() : b.size();
            for (size_t i = 0; i < size; ++i)
            {
                const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
                const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
                // Differing bits are gathered and never cleared, so one mismatch anywhere leaves
                // the result nonzero: 'a' against 'b' leaves 0x03.
                difference |= static_cast<unsigned char>(x ^ y);
            }
            return difference == 0;
        }

        // A packet a remote system may not send: one that would read as one of the kit's own events, directly
        // or behind a timestamp, or a stray piece of the connect exchange.
        bool IsForgedKitPacket(const uint8_t* data, size_t size)
        {
            // An empty message has no id to judge. Rejecting it here also lets readers of the
            // queue use data[0] unchecked.
            if (size == 0)
                return true;
            const uint8_t id = data[0];
            if (id == Framing::kConnectRequest || id == Framing::kConnectAnswer || MessageID::IsKitEvent(id))
                return true;
            // A timestamp packet is one id byte and eight bytes of time, so the inner id is byte 9
            // and needs a size of at least 10.
            return id == MessageID::kTimestamp && size > 9 && MessageID::IsKitEvent(data[9]);
        }
    } // namespace

    // An outgoing connection goes Connecting, AwaitingAnswer, Connected; an incoming one goes
    // AwaitingRequest, Connected. Closing can follow any of them, and no state leads out of it
    // except removal from m_Connections.
    enum class ConnectionState
    {
        /// We asked the transport to connect; it has not yet.
        Connecting,
        /// The transport connected to us; the remote system has not yet sent its request.
        AwaitingRequest,
        /// We sent our request and wait for the answer.
        AwaitingAnswer,
        // The accepting end enters this when it sends its answer, the connecting end when it reads
        // it, so the two ends do not switch at the same moment.
        Connected,
        /// The exchange ended in a refusal or we closed it: nothing more is reported.
        Closing,
    };

    // One link in either direction, owned by m_Connections. Pointers and references to it die with
    // ForgetConnection.
    struct Peer::Connection
    {
        LinkID link = 0;
        SystemAddress address;
        // Filled in when the exchange is accepted; until then it names nobody.
        GUID64 guid;
        ConnectionState state = ConnectionState::Connecting;
        bool incoming = false;
        // Used by the connecting end alone, and wiped once the request has been written.
        std::string password;
        // Our own address as the other end saw it, taken from its answer. Incoming connections
        // leave it unset, which is why GetExternalID skips them.
        SystemAddress seenAs;
        // On the transport's clock, set for incoming connections and checked while they await the
        // request.
        uint64_t deadline = 0;
    };

    Peer::Peer() : Peer(MakeENetTransport()) {}

    // The GUID is drawn once per object; Startup and Shutdown leave it alone, so a restarted peer
    // keeps its identity.
    Peer::Peer(std::unique_ptr<Transport> transport) : m_Transport(std::move(transport)), m_Guid(CreateRandomGUID()) {}

    Peer::~Peer()
    {
        // If the transport is still open, this calls Reset on the attached plugins, so a plugin
        // must outlive the peer or be detached first.
        Shutdown(0);
    }

    bool Peer::Startup(uint16_t maxConnections, uint16_t port, const std::string& bindAddress)
    {
        // A peer that is already open is refused, so changing the port takes a Shutdown first. A
        // limit of 0 still opens the transport with one slot, while m_MaxPeers keeps the 0.
        if (m_Transport->IsOpen() || !m_Transport->Open(maxConnections == 0 ? 1 : maxConnections, port, bindAddress))
            return false;
        m_MaxPeers = maxConnections;
        return true;
    }

    // Connected systems are sent a notice, links still in the exchange or already closing are cut
    // without one, and waitMS matters just when a notice was sent.
    void Peer::Shutdown(uint32_t waitMS)
    {
        if (!m_Transport->IsOpen())
            return;
        bool anyNotified = false;
        std::vector<LinkID> silent;
        for (auto& [link, connection] : m_Connections)
        {
            if (connection->state == ConnectionState::Connected)
            {
                m_Transport->Disconnect(link, true);
                anyNotified = true;
            }
            else
                silent.push_back(link);
            connection->state = ConnectionState::Closing;
        }
        for (LinkID link : silent)
            m_Transport->Disconnect(link, false);
        // Let the notices go out; the acknowledgements end the wait early.
        if (anyNotified)
            m_Transport->Linger(waitMS);
        m_Transport->Close();
        // Packets not yet received are discarded with the connections, so an owner that wants them
        // must drain Receive before shutting down.
        m_Connections.clear();
        m_Queue.clear();
        m_MaxPeers = 0;
        // Plugins stay attached and serve again after the next Startup. Reset must not attach or
        // detach anything, as this loop walks m_Plugins itself.
        for (Plugin* plugin : m_Plugins)
            plugin->Reset();
    }

    // True means that an outcome will be reported through Receive, not that the connection stands.
    // False means that nothing was started and no packet will follow.
    bool Peer::Connect(const std::string& host, uint16_t port, const std::string& password, uint32_t attempts,
                       uint32_t intervalMS)
    {
        if (!m_Transport->IsOpen() || password.size() > Framing::kMaxPasswordBytes)
            return false;
        SystemAddress target;
        if (!target.FromString(host))
            return false;
        target.port = port;
        // This also catches a connection still being made, so two quick calls for one address do
        // not open two links. One that is closing is not found, so connecting again straight after
        // a close opens a new link.
        if (FindConnection(target) != nullptr)
        {
            Queue(MessageID::kAlreadyConnected, target, kUnassignedGUID);
            return true;
        }
        const LinkID link = m_Transport->Connect(target, attempts, intervalMS);
        // Link 0 stands for no link, so it never becomes a key in m_Connections.
        if (link == 0)
            return false;
        auto connection = std::make_unique<Connection>();
        connection->link = link;
        connection->address = target;
        connection->password = password;
        m_Connections[link] = std::move(connection);
        return true;
    }

    void Peer::CloseConnection(const SystemAddress& address, bool notify)
    {
        Connection* connection = FindConnection(address);
        if (connection == nullptr)
            return;
        // Set before the disconnect so that the transport's later Disconnected event queues no
        // packet: the owner asked for this close and is not told of it.
        connection->state = ConnectionState::Closing;
        const LinkID link = connection->link;
        m_Transport->Disconnect(link, notify);
        // With a notice the entry stays until the transport reports the link gone, and HandleEvent
        // erases it then. Without one it is erased here.
        if (!notify)
            ForgetConnection(link);
    }

    bool Peer::IsConnected(const SystemAddress& address) const
    {
        const Connection* connection = FindConnection(address);
        return connection != nullptr && connection->state == ConnectionState::Connected;
    }

    // Counts both directions; links in the exchange or closing are left out.
    uint16_t Peer::NumberOfConnections() const
    {
        uint16_t count = 0;
        for (const auto& entry : m_Connections)
            count = static_cast<uint16_t>(count + (entry.second->state == ConnectionState::Connected ? 1 : 0));
        return count;
    }

    // The figure held against m_MaxIncoming. Connections we opened ourselves are not in it and so
    // take no incoming slot.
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

    // The map is keyed by link, so an address takes a walk through it. Closing entries are
    // skipped, which lets an old link wind down beside a new one to the same address. The pointer
    // is good until that link is forgotten.
    Peer::Connection* Peer::FindConnection(const SystemAddress& address) const
    {
        for (const auto& entry : m_Connections)
        {
            if (entry.second->address == address && entry.second->state != ConnectionState::Closing)
                return entry.second.get();
        }
        return nullptr;
    }

    void Peer::ForgetConnection(LinkID link)
    {
        // Destroys the Connection, so a caller holding a reference to it must not touch it
        // afterwards.
        m_Connections.erase(link);
    }

    // Puts a kit event of a single byte straight into the queue. It does not pass
    // IsForgedKitPacket, which screens what arrives over links and would reject these ids.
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
        // Runs on each call, even when packets are already waiting, so draining the queue also
        // keeps the transport and plugins going. Null means nothing is waiting now.
        Service();
        if (m_Queue.empty())
            return nullptr;
        std::unique_ptr<Packet> packet = std::move(m_Queue.front());
        m_Queue.pop_front();
        return packet;
    }

    void Peer::Service()
    {
        if (!m_Transport->IsOpen())
            return;
        TransportEvent event;
        // The open check is repeated because handling an event can run a plugin, and that plugin
        // may shut the peer down.
        while (m_Transport->IsOpen() && m_Transport->Poll(event))
            HandleEvent(event);
        // A copy: a plugin may detach itself or another while it runs.
        const std::vector<Plugin*> plugins = m_Plugins;
        for (Plugin* plugin : plugins)
        {
            // The copied list may still hold a plugin that an earlier one detached. HasPlugin
            // compares pointers without following them, so a plugin already destroyed is skipped
            // too.
            if (HasPlugin(plugin) && m_Transport->IsOpen())
                plugin->Update(*this);
        }

        // An incoming connection that never sends its request only holds a slot: drop it.
        const uint64_t now = m_Transport->NowMS();
        // Gathered first, because erasing inside the loop would invalidate its iterator. A link
        // that came up at 1000 has the deadline 11000 and is dropped by the first Service that
        // sees 11001 or later.
        std::vector<LinkID> expired;
        for (const auto& [link, connection] : m_Connections)
        {
            if (connection->state == ConnectionState::AwaitingRequest && now > connection->deadline)
                expired.push_back(link);
        }
        for (LinkID link : expired)
        {
            // Nothing is queued, since the owner was never told of this connection.
            m_Transport->Disconnect(link, false);
            ForgetConnection(link);
        }
    }

    void Peer::HandleEvent(TransportEvent& event)
    {
        // Datagrams belong to no link, so they are taken out before the lookup.
        if (event.type == TransportEventType::Datagram)
        {
            HandleDatagram(event.data.data(), event.data.size(), event.address);
            return;
        }
        const LinkID link = event.link;
        auto found = m_Connections.find(link);
        switch (event.type)
        {
            case TransportEventType::Connected:
            {
                // Connect enters its links in the map before they come up, so a link not found
                // here was opened by the other end.
                if (found == m_Connections.end())
                {
                    auto connection = std::make_unique<Connection>();
                    connection->link = link;
                    connection->address = event.address;
                    connection->incoming = true;
                    connection->state = ConnectionState::AwaitingRequest;
                    connection->deadline = m_Transport->NowMS() + kExchangeDeadlineMS;
                    m_Connections[link] = std::move(connection);
                    // Each direction sets the time-out as its link comes up, so the exchange
                    // itself already runs under it.
                    m_Transport->SetTimeout(link, m_TimeoutMS);
                    return;
                }
                Connection& connection = *found->second;
                // Covers an outgoing connection closed before its link came up: it is in Closing
                // by now and must not send a request.
                if (connection.state != ConnectionState::Connecting)
                    return;
                m_Transport->SetTimeout(link, m_TimeoutMS);
                const std::vector<uint8_t> request = Framing::WriteConnectRequest({m_Guid, connection.password});
                // The password is only needed for this one request.
                connection.password.assign(connection.password.size(), '\0');
                // The assign before this overwrites the characters in place; clear alone would
                // reset the length and leave them in the buffer.
                connection.password.clear();
                if (m_Transport->Send(link, true, request.data(), request.size()))
                    connection.state = ConnectionState::AwaitingAnswer;
                else
                {
                    // The owner was promised an outcome by Connect, so a request that cannot be
                    // sent is reported like a connection that failed.
                    Queue(MessageID::kConnectionAttemptFailed, connection.address, kUnassignedGUID);
                    m_Transport->Disconnect(link, false);
                    ForgetConnection(link);
                }
                return;
            }
            case TransportEventType::Received:
            {
                // An event for a link already forgotten, for instance one dropped without a
                // notice.
                if (found == m_Connections.end())
                    return;
                Connection& connection = *found->second;
                const uint8_t* data = event.data.data();
                const size_t size = event.data.size();
                if (connection.state == ConnectionState::Connected)
                {
                    // Plugin messages never reach the queue. They are offered in order of
                    // attachment until one plugin returns true, and are dropped if none does.
                    if (size > 0 && MessageID::IsPluginMessage(data[0]))
                    {
                        Packet packet;
                        packet.systemAddress = connection.address;
                        packet.guid = connection.guid;
                        // Moves the bytes out of the event, so data points at nothing usable from
                        // here on.
                        packet.data = std::move(event.data);
                        const std::vector<Plugin*> plugins = m_Plugins;
                        for (Plugin* plugin : plugins)
                        {
                            if (HasPlugin(plugin) && plugin->OnMessage(*this, packet))
                                break;
                        }
                    }
                    else if (!IsForgedKitPacket(data, size))
                    {
                        auto packet = std::make_unique<Packet>();
                        packet->systemAddress = connection.address;
                        packet->guid = connection.guid;
                        packet->data = std::move(event.data);
                        m_Queue.push_back(std::move(packet));
                    }
                }
                else
                    HandleExchange(connection, data, size);
                return;
            }
            case TransportEventType::Disconnected:
            {
                if (found == m_Connections.end())
                    return;
                const Connection& connection = *found->second;
                // What is reported depends on how far the connection got. An accepted one ends
                // with a notice or as lost, and an outgoing one not yet accepted as a failed
                // attempt. An incoming one still awaiting its request, or one in Closing, ends
                // without a word, as the owner either never knew of it or has already been told.
                if (connection.state == ConnectionState::Connected)
                {
                    const uint8_t id =
                        event.notice ? MessageID::kDisconnectionNotification : MessageID::kConnectionLost;
                    Queue(id, connection.address, connection.guid);
                }
                else if (connection.state == ConnectionState::Connecting ||
                         connection.state == ConnectionState::AwaitingAnswer)
                    Queue(MessageID::kConnectionAttemptFailed, connection.address, kUnassignedGUID);
                ForgetConnection(link);
                return;
            }
            // Dealt with at the top; the case is here to make the switch complete.
            case TransportEventType::Datagram:
                return;
        }
    }

    // Runs both ends of the exchange: the accepting end reads a request and answers, the
    // connecting end reads that answer. In Connecting and Closing neither branch applies and the
    // data is ignored. The connection may be destroyed on return, so callers must not use it
    // afterwards.
    void Peer::HandleExchange(Connection& connection, const uint8_t* data, size_t size)
    {
        if (connection.state == ConnectionState::AwaitingRequest)
        {
            Framing::ConnectRequest request;
            // A request without a GUID is treated like an unreadable one, because the GUID is what
            // identifies the system and reveals a second connection from it.
            if (!Framing::ReadConnectRequest(data, size, request) || request.guid.IsUnassigned())
            {
                // Not our protocol: drop it without an answer.
                const LinkID link = connection.link;
                m_Transport->Disconnect(link, false);
                ForgetConnection(link);
                return;
            }
            Framing::ConnectAnswer answer;
            answer.guid = m_Guid;
            answer.seenAs = connection.address;
            // The order decides which code is sent: a wrong password is named even when the peer
            // is full, and a duplicate is looked for last. With no incoming password set, whatever
            // the client sends passes. This connection is not yet Connected and so does not count
            // itself: with a limit of 1 the first client sees 0 and is let in, the next sees 1 and
            // is refused.
            if (!m_IncomingPassword.empty() && !SamePassword(request.password, m_IncomingPassword))
                answer.result = MessageID::kInvalidPassword;
            else if (CountIncomingConnected() >= m_MaxIncoming)
                answer.result = MessageID::kNoFreeIncomingConnections;
            else
            {
                answer.result = MessageID::kConnectionRequestAccepted;
                for (const auto& entry : m_Connections)
                {
                    // Compares GUIDs rather than addresses, so a system already connected is
                    // recognised when it comes back from another port.
                    if (entry.second->state == ConnectionState::Connected && entry.second->guid == request.guid)
                        answer.result = MessageID::kAlreadyConnected;
                }
            }
            const std::vector<uint8_t> bytes = Framing::WriteConnectAnswer(answer);
            m_Transport->Send(connection.link, true, bytes.data(), bytes.size());
            if (answer.result == MessageID::kConnectionRequestAccepted)
            {
                connection.guid = request.guid;
                connection.state = ConnectionState::Connected;
                Queue(MessageID::kNewIncomingConnection, connection.address, connection.guid);
            }
            else
            {
                connection.state = ConnectionState::Closing;
                // The refusal has just been sent and must still get through, so the link is closed
                // later rather than cut now. Closing keeps the eventual Disconnected event silent.
                m_Transport->DisconnectLater(connection.link);
            }
            return;
        }
        if (connection.state == ConnectionState::AwaitingAnswer)
        {
            Framing::ConnectAnswer answer;
            if (!Framing::ReadConnectAnswer(data, size, answer))
            {
                Queue(MessageID::kConnectionAttemptFailed, connection.address, kUnassignedGUID);
                const LinkID link = connection.link;
                m_Transport->Disconnect(link, false);
                ForgetConnection(link);
                return;
            }
            // The result code serves as the packet's id, so acceptance and each kind of refusal
            // reach the owner the same way.
            Queue(answer.result, connection.address, answer.guid);
            if (answer.result == MessageID::kConnectionRequestAccepted)
            {
                connection.guid = answer.guid;
                connection.seenAs = answer.seenAs;
                connection.state = ConnectionState::Connected;
            }
            else
            {
                // The refusal is already queued; this state stops the link's end from being
                // reported as a second failure.
                connection.state = ConnectionState::Closing;
                m_Transport->DisconnectLater(connection.link);
            }
        }
    }

    // Sorts datagrams by kind. The 64-bit value they carry is the sender's clock in a ping or
    // pong, but its GUID in a punch.
    void Peer::HandleDatagram(const uint8_t* data, size_t size, const SystemAddress& sender)
    {
        uint64_t time = 0;
        const Framing::DatagramKind kind = Framing::ReadDatagram(data, size, time);
        if (kind == Framing::DatagramKind::None)
            return;
        if (kind == Framing::DatagramKind::Punch || kind == Framing::DatagramKind::PunchAnswer)
        {
            const std::vector<Plugin*> plugins = m_Plugins;
            for (Plugin* plugin : plugins)
            {
                // The first plugin to return true ends the search. A punch that no plugin wants is
                // dropped and never shows in the queue.
                if (HasPlugin(plugin) &&
                    plugin->OnPunchDatagram(*this, kind == Framing::DatagramKind::PunchAnswer, GUID64{time}, sender))
                    return;
            }
            return;
        }
        if (kind == Framing::DatagramKind::Ping)
        {
            uint8_t pong[Framing::kDatagramSize];
            // The sender's time goes back unchanged, so the sender can measure the trip on its own
            // clock and the two clocks need not agree.
            Framing::WriteDatagram(Framing::DatagramKind::Pong, time, pong);
            m_Transport->SendDatagram(sender, pong, sizeof(pong));
            return;
        }
        // With the other kinds handled, this is a pong. The owner gets nine bytes, the id and the
        // returned time. The packet's guid is not filled in, as a pong carries none.
        auto packet = std::make_unique<Packet>();
        packet->systemAddress = sender;
        BitStream out;
        out.WriteUInt8(MessageID::kPong);
        out.WriteUInt64(time);
        packet->data.assign(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
        m_Queue.push_back(std::move(packet));
    }

    bool Peer::Send(const BitStream& stream, Priority priority, Reliability reliability, char channel,
                    const SystemAddress& address, bool broadcast)
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, address,
                    broadcast);
    }

    // Priority and channel are accepted but not used. The reliability is reduced to one flag, so
    // the three reliable kinds are sent alike, and so are the others.
    bool Peer::Send(const uint8_t* data, size_t size, Priority, Reliability reliability, char,
                    const SystemAddress& address, bool broadcast)
    {
        if (!m_Transport->IsOpen() || size == 0)
            return false;
        const bool reliable = reliability == Reliability::Reliable || reliability == Reliability::ReliableOrdered ||
                              reliability == Reliability::ReliableSequenced;
        bool sent = false;
        for (const auto& [link, connection] : m_Connections)
        {
            if (connection->state != ConnectionState::Connected)
                continue;
            // The address changes its meaning: it is the one recipient of a plain send but the one
            // left out of a broadcast. Connected to A, B and C, a broadcast with A goes to B and
            // C.
            if (broadcast ? connection->address == address : !(connection->address == address))
                continue;
            // Send stands before the || so that it runs for each recipient; the other way round,
            // the first success would skip the rest.
            sent = m_Transport->Send(link, reliable, data, size) || sent;
        }
        // A broadcast counts as sent even with nobody to hear it, while a plain send needs a
        // connected recipient.
        return sent || broadcast;
    }

    bool Peer::Ping(const std::string& host, uint16_t port)
    {
        if (!m_Transport->IsOpen())
            return false;
        SystemAddress target;
        if (!target.FromString(host))
            return false;
        target.port = port;
        uint8_t ping[Framing::kDatagramSize];
        // Carries our own clock, which comes back in the pong. No connection to the target is
        // needed.
        Framing::WriteDatagram(Framing::DatagramKind::Ping, m_Transport->NowMS(), ping);
        return m_Transport->SendDatagram(target, ping, sizeof(ping));
    }

    int32_t Peer::GetLastPing(const SystemAddress& address) const
    {
        const Connection* connection = FindConnection(address);
        // -1 also covers a link still in the exchange, although FindConnection does find it.
        if (connection == nullptr || connection->state != ConnectionState::Connected)
            return -1;
        return m_Transport->RoundTrip(connection->link);
    }

    SystemAddress Peer::GetInternalID() const
    {
        return m_Transport->LocalAddress();
    }

    SystemAddress Peer::GetExternalID(const SystemAddress& target) const
    {
        for (const auto& entry : m_Connections)
        {
            const Connection& connection = *entry.second;
            // An unassigned target matches the first outgoing connection in link order. With no
            // match the local address is returned, so a peer that has only accepted connections
            // gets that.
            if (connection.state == ConnectionState::Connected && !connection.incoming &&
                (target.IsUnassigned() || connection.address == target))
                return connection.seenAs;
        }
        return GetInternalID();
    }

    GUID64 Peer::GetGuidFromSystemAddress(const SystemAddress& address) const
    {
        // The unassigned address stands for this peer itself.
        if (address.IsUnassigned())
            return m_Guid;
        const Connection* connection = FindConnection(address);
        return connection != nullptr ? connection->guid : kUnassignedGUID;
    }

    void Peer::RegisterRPC(const std::string& name, RPCHandler handler)
    {
        // A name that is empty or too long is ignored without a word, under the same limit that
        // RPC applies when sending. A name registered before gets the new handler.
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

    // Wraps a call for the proxy to handle: 134 and the target's address when it is for one
    // system, otherwise 133 alone. What follows is the same record that RPC sends, so the receiver
    // can strip the prefix and pass the rest to HandleRPCPacket.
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
        // Not a broadcast, so the result is false when the proxy is not connected.
        return Send(out, Priority::High, reliability, 0, proxy, false);
    }

    // Returns an empty string when a handler ran, otherwise the reason why none did. The data must
    // start at the call record, with any relay prefix removed.
    std::string Peer::HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender)
    {
        Framing::RPCRecord record;
        if (!Framing::ReadRPC(data, size, record))
            return "Received a remote procedure call whose data is too short or malformed.";
        auto handler = m_RPCs.find(record.name);
        if (handler == m_RPCs.end())
            return "Received a remote procedure call to an unregistered function '" + record.name + "'.";
        // The bits point into the local record, so a handler that needs them later must copy them.
        // A call without a timestamp shows 0.
        const RPCCall call{record.name, record.bits.data(), record.bitCount, sender,
                           record.hasTimestamp ? record.timestamp : 0};
        handler->second(call);
        return std::string();
    }

    // The peer keeps a bare pointer and does not own the plugin. Null and repeated attachments are
    // ignored, and the order of attachment is the order in which messages are offered.
    void Peer::AttachPlugin(Plugin* plugin)
    {
        if (plugin != nullptr && !HasPlugin(plugin))
            m_Plugins.push_back(plugin);
    }

    void Peer::DetachPlugin(Plugin* plugin)
    {
        for (auto it = m_Plugins.begin(); it != m_Plugins.end(); ++it)
        {
            if (*it == plugin)
            {
                // Removed before Reset, so HasPlugin already says no while Reset runs. The erase
                // invalidates the iterator, hence the return straight after.
                m_Plugins.erase(it);
                plugin->Reset();
                return;
            }
        }
    }

    bool Peer::HasPlugin(const Plugin* plugin) const
    {
        for (const Plugin* attached : m_Plugins)
        {
            if (attached == plugin)
                return true;
        }
        return false;
    }

    void Peer::QueueEvent(std::vector<uint8_t> data, const SystemAddress& address, const GUID64& guid)
    {
        // Without an id byte there would be nothing for readers of data[0] to look at. Otherwise
        // the data is queued unscreened, so the caller may post ids that a remote system may not
        // send.
        if (data.empty())
            return;
        auto packet = std::make_unique<Packet>();
        packet->systemAddress = address;
        packet->guid = guid;
        packet->data = std::move(data);
        m_Queue.push_back(std::move(packet));
    }

    bool Peer::SendPunchDatagram(const SystemAddress& address, bool answer)
    {
        if (!m_Transport->IsOpen())
            return false;
        uint8_t probe[Framing::kDatagramSize];
        // The field that holds the time in a ping holds our GUID here, and the receiving peer
        // hands it to its plugins as the sender's identity.
        Framing::WriteDatagram(answer ? Framing::DatagramKind::PunchAnswer : Framing::DatagramKind::Punch, m_Guid.value,
                               probe);
        return m_Transport->SendDatagram(address, probe, sizeof(probe));
    }
} // namespace NetworkKit
