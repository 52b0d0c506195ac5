// The kit's transport over ENet: the only code that sees ENet's types. Channel 0 is reliable ordered, channel 1
// unreliable sequenced; bare datagrams share the host's socket and are caught by ENet's intercept callback
// before ENet reads them as its own.

#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"
#include "Runtime/Network/NetworkKit/NetworkKitTransport.h"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <deque>
#include <map>

namespace NetworkKit
{
    namespace
    {
        // Given both when the host is created and when it connects, so that each side has the two
        // channels.
        constexpr size_t kChannelCount = 2;
        constexpr uint8_t kReliableChannel = 0;
        constexpr uint8_t kUnreliableChannel = 1;
        /// The data of a notified close, so the other side tells it from a time-out (whose data is 0).
        constexpr enet_uint32 kCloseNotice = 19;

        // The static is set on the first call, safely across threads, and shared by all transports
        // in the process. A failure is remembered too: later calls return false without another
        // try.
        bool InitializeENetOnce()
        {
            static const bool initialized = enet_initialize() == 0;
            return initialized;
        }

        // ENet keeps the host in network byte order and the port in the machine's own.
        // SystemAddress holds them the same way, so neither direction converts anything.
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

        class ENetTransport;
        // The transport whose host ENet is servicing: the intercept callback has no user data of its own.
        thread_local ENetTransport* s_Servicing = nullptr;

        // One ENet host whose peers are known to the outside by link numbers. m_Links leads from a
        // number to its peer and the peer's data field leads back; Adopt sets both. ENet does its
        // work only inside Poll, Linger and the flushes, so an open transport has to be polled
        // regularly for connections to proceed.
        class ENetTransport final : public Transport
        {
        public:
            ~ENetTransport() override { Close(); }

            // Fails on a transport that is already open. The bind address must be numeric, as
            // names are not looked up, and it is parsed before the host exists, so a bad one
            // leaves nothing to release.
            bool Open(uint16_t slots, uint16_t port, const std::string& bindAddress) override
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
                // Asks for at least one peer slot, even if the caller wants none. The two zeros
                // set no bandwidth limit.
                m_Host = enet_host_create(&address, slots == 0 ? 1 : slots, kChannelCount, 0, 0);
                if (m_Host == nullptr)
                    return false;
                m_Host->intercept = &Intercept;
                // Must follow the creation of the host, since BoundAddress reads the socket. With
                // port 0 this is where the port chosen by the system becomes known.
                m_LocalAddress = BoundAddress();
                return true;
            }

            // Destroying the host drops its peers without telling the other sides. A caller who
            // wants them told uses Disconnect with notice and then Linger first. The links go as
            // well because they point into the host's memory, but m_LastLink keeps counting, so an
            // old number doesn't come back after reopening.
            void Close() override
            {
                if (m_Host == nullptr)
                    return;
                enet_host_destroy(m_Host);
                m_Host = nullptr;
                m_Links.clear();
                m_Datagrams.clear();
            }

            bool IsOpen() const override { return m_Host != nullptr; }

            // Returns a link at once, before the other side has answered; Poll later reports
            // Connected for the same number. 0 means that no attempt was started, for example
            // because all slots are taken.
            LinkID Connect(const SystemAddress& address, uint32_t attempts, uint32_t intervalMS) override
            {
                if (m_Host == nullptr)
                    return 0;
                const ENetAddress target = ToENetAddress(address);
                ENetPeer* peer = enet_host_connect(m_Host, &target, kChannelCount, 0);
                if (peer == nullptr)
                    return 0;
                // The whole time for connecting, for example 10 attempts at 500 ms make 5000 ms.
                // As minimum and maximum are equal, ENet gives up after that time, whatever its
                // count of resends.
                const enet_uint32 window = attempts * intervalMS;
                enet_peer_timeout(peer, 0x7FFFFFFFu, window, window);
                return Adopt(peer);
            }

            void SetTimeout(LinkID link, uint32_t milliseconds) override
            {
                // Counts from the oldest reliable packet not yet acknowledged. A time of 0 makes
                // ENet use its default limits and not time out at once.
                if (ENetPeer* peer = Find(link))
                    enet_peer_timeout(peer, 32, milliseconds, milliseconds);
            }

            bool Send(LinkID link, bool reliable, const uint8_t* data, size_t size) override
            {
                ENetPeer* peer = Find(link);
                if (peer == nullptr)
                    return false;
                // ENet copies the bytes here, so the caller's buffer is free again after the call.
                ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
                if (packet == nullptr)
                    return false;
                if (enet_peer_send(peer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0)
                {
                    // ENet takes over the packet only when the send succeeds. On failure, as with
                    // a peer that isn't connected yet, it is still ours to destroy.
                    enet_packet_destroy(packet);
                    return false;
                }
                // Puts the message on the wire now; otherwise it would wait for the next Poll.
                enet_host_flush(m_Host);
                return true;
            }

            void Disconnect(LinkID link, bool notice) override
            {
                ENetPeer* peer = Find(link);
                if (peer == nullptr)
                    return;
                // After a notified close of a connected peer the link stays in the map until Poll
                // sees the disconnect event. A reset sends nothing and raises no event here, so
                // the link has to be erased on the spot.
                if (notice)
                    enet_peer_disconnect(peer, kCloseNotice);
                else
                {
                    enet_peer_reset(peer);
                    m_Links.erase(link);
                }
            }

            void DisconnectLater(LinkID link) override
            {
                // Packets already queued go out first. The data is 0 and not kCloseNotice, so the
                // other side's event has its notice flag unset.
                if (ENetPeer* peer = Find(link))
                    enet_peer_disconnect_later(peer, 0);
            }

            bool SendDatagram(const SystemAddress& address, const uint8_t* data, size_t size) override
            {
                if (m_Host == nullptr)
                    return false;
                // Goes past ENet's peers and channels, so it needs no link. It leaves from the
                // host's own socket, so the receiver sees the same address and port as for a
                // connection. The cast is needed because ENetBuffer has no const form; sending
                // only reads the data.
                ENetBuffer buffer{};
                buffer.data = const_cast<uint8_t*>(data);
                buffer.dataLength = size;
                const ENetAddress target = ToENetAddress(address);
                return enet_socket_send(m_Host->socket, &target, &buffer, 1) == static_cast<int>(size);
            }

            // Gives one event for each call, without waiting, so callers repeat it until it
            // returns false. The event is meaningful only after true, because Convert may have
            // filled it for something that was then dropped.
            bool Poll(TransportEvent& event) override
            {
                if (m_Host == nullptr)
                    return false;
                while (true)
                {
                    if (!m_Datagrams.empty())
                    {
                        event = std::move(m_Datagrams.front());
                        m_Datagrams.pop_front();
                        return true;
                    }
                    // Set only around the servicing, so Intercept can find this transport and
                    // ignores datagrams at other times, such as during Linger.
                    s_Servicing = this;
                    ENetEvent raw;
                    const int serviced = enet_host_service(m_Host, &raw, 0);
                    s_Servicing = nullptr;
                    if (serviced <= 0)
                    {
                        // ENet reports no event for an intercepted datagram, yet the callback may
                        // have queued one during this very call. Returning false here would leave
                        // it lying until the next Poll.
                        if (m_Datagrams.empty())
                            return false;
                        continue;
                    }
                    // An event without a known link is dropped and the loop looks for the next
                    // one.
                    if (Convert(raw, event))
                        return true;
                }
            }

            // Gives closing connections time to finish before Close. The events taken here don't
            // reach Poll, and the links are not updated, so this is for the end of a transport's
            // life.
            void Linger(uint32_t milliseconds) override
            {
                if (m_Host == nullptr)
                    return;
                const uint64_t end = GetTimeMS() + milliseconds;
                ENetEvent raw;
                while (GetTimeMS() < end)
                {
                    bool waiting = false;
                    // A slot in any state but disconnected counts, so a peer that nobody has asked
                    // to close holds this up for the full time.
                    for (size_t i = 0; i < m_Host->peerCount; ++i)
                        waiting = waiting || m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
                    if (!waiting)
                        break;
                    if (enet_host_service(m_Host, &raw, 1) > 0 && raw.type == ENET_EVENT_TYPE_RECEIVE)
                        enet_packet_destroy(raw.packet);
                }
                enet_host_flush(m_Host);
            }

            // -1 stands for an unknown link and also for one still connecting or closing, when the
            // round trip is not yet or no longer a useful figure.
            int32_t RoundTrip(LinkID link) const override
            {
                const ENetPeer* peer = Find(link);
                return peer != nullptr && peer->state == ENET_PEER_STATE_CONNECTED
                           ? static_cast<int32_t>(peer->roundTripTime)
                           : -1;
            }

            // The socket's address is read once when it opens; every RPC asks for it.
            SystemAddress LocalAddress() const override
            {
                return m_Host != nullptr ? m_LocalAddress : SystemAddress{htonl(INADDR_LOOPBACK), 0};
            }

            SystemAddress BoundAddress() const
            {
                SystemAddress address{htonl(INADDR_LOOPBACK), 0};
                ENetAddress bound{};
                if (m_Host == nullptr || enet_socket_get_address(m_Host->socket, &bound) != 0)
                    return address;
                // A socket on every interface answers on the loopback too.
                if (bound.host != ENET_HOST_ANY)
                    address.binaryAddress = bound.host;
                address.port = bound.port;
                return address;
            }

            uint64_t NowMS() const override { return GetTimeMS(); }

        private:
            // Called by ENet for each datagram before it reads it. Returning 1 means it has been
            // dealt with, 0 lets ENet go on with it as its own protocol.
            static int Intercept(ENetHost* host, ENetEvent*)
            {
                ENetTransport* transport = s_Servicing;
                if (transport == nullptr || transport->m_Host != host)
                    return 0;
                // ReadDatagram wants somewhere to put the time, but only the kind matters here.
                // The whole datagram is passed on.
                uint64_t time = 0;
                if (Framing::ReadDatagram(host->receivedData, host->receivedDataLength, time) ==
                    Framing::DatagramKind::None)
                    return 0;
                TransportEvent event;
                event.type = TransportEventType::Datagram;
                event.address = ToSystemAddress(host->receivedAddress);
                // Copied because ENet uses the same receive buffer for the next datagram.
                event.data.assign(host->receivedData, host->receivedData + host->receivedDataLength);
                transport->m_Datagrams.push_back(std::move(event));
                return 1;
            }

            LinkID Adopt(ENetPeer* peer)
            {
                // Counted up before use, so the first link is 1 and 0 stays free to mean no link.
                const LinkID link = ++m_LastLink;
                peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(link));
                m_Links[link] = peer;
                return link;
            }

            ENetPeer* Find(LinkID link) const
            {
                auto found = m_Links.find(link);
                return found != m_Links.end() ? found->second : nullptr;
            }

            bool Convert(const ENetEvent& raw, TransportEvent& event)
            {
                LinkID link = static_cast<LinkID>(reinterpret_cast<uintptr_t>(raw.peer->data));
                // A peer slot can keep an old number after a reset. If link 3 was reset and its
                // slot taken by a newcomer, the data still says 3 but the map no longer has it, so
                // the number counts as 0 and the newcomer gets one of its own.
                if (link != 0 && Find(link) != raw.peer)
                    link = 0;
                event = TransportEvent();
                event.address = ToSystemAddress(raw.peer->address);
                switch (raw.type)
                {
                    case ENET_EVENT_TYPE_CONNECT:
                        event.type = TransportEventType::Connected;
                        // A connection started by Connect already has its number and keeps it; one
                        // that came from outside is given its number here.
                        event.link = link != 0 ? link : Adopt(raw.peer);
                        return true;
                    case ENET_EVENT_TYPE_RECEIVE:
                        event.type = TransportEventType::Received;
                        event.link = link;
                        event.data.assign(raw.packet->data, raw.packet->data + raw.packet->dataLength);
                        // The packet is ours once ENet has reported it, so it is destroyed even
                        // when the event is then dropped for want of a link.
                        enet_packet_destroy(raw.packet);
                        return link != 0;
                    case ENET_EVENT_TYPE_DISCONNECT:
                        event.type = TransportEventType::Disconnected;
                        event.link = link;
                        // A time-out carries 0 and so does DisconnectLater; only a close with
                        // notice sets this.
                        event.notice = raw.data == kCloseNotice;
                        // ENet reuses the slot, and the next peer in it must not inherit the
                        // number. Erasing link 0 below does nothing, since no entry has that key.
                        raw.peer->data = nullptr;
                        m_Links.erase(link);
                        return link != 0;
                    case ENET_EVENT_TYPE_NONE:
                        return false;
                }
                return false;
            }

            ENetHost* m_Host = nullptr;
            SystemAddress m_LocalAddress;
            LinkID m_LastLink = 0;
            // The peers belong to the host; the pointers are good only until Close.
            std::map<LinkID, ENetPeer*> m_Links;
            // Filled by Intercept while ENet is being serviced and emptied by Poll, oldest first.
            std::deque<TransportEvent> m_Datagrams;
        };
    } // namespace

    // The transport comes back closed: until Open succeeds, Connect returns 0 and Send,
    // SendDatagram and Poll return false.
    std::unique_ptr<Transport> MakeENetTransport()
    {
        return std::make_unique<ENetTransport>();
    }
} // namespace NetworkKit
