/*
 * Carries transport traffic between endpoints in one process, without sockets. Each open transport
 * is registered on a shared MemoryWire under its address; a sent frame goes through Deliver
 * straight into the receiver's inbox. Nothing there is acted on until the receiver calls Poll or
 * Linger, which run Pump: it handles the arrivals, then retries, flushes, times out and keeps
 * alive the links. Results come back as queued events that Poll hands out one at a time. A
 * transport must be opened before it can connect or send, and the wire must outlive it.
 */
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"

#include <deque>
#include <vector>

namespace NetworkKit
{
    // What travels over the wire. SendFrame stamps both link ids; toLink is 0 in a Connect, as the
    // other end's id is not known yet.
    struct MemoryWire::Frame
    {
        enum class Kind
        {
            Connect,
            Accept,
            Data,
            // Has no branch of its own in Handle; its arrival just refreshes lastHeard.
            Heartbeat,
            Close,
            // Belongs to no link, so both link ids stay 0.
            Datagram,
        };
        Kind kind = Kind::Data;
        LinkID fromLink = 0;
        LinkID toLink = 0;
        // Matters for Close alone: the receiver copies it into its Disconnected event.
        bool notice = false;
        std::vector<uint8_t> data;
    };

    class MemoryTransport final : public Transport
    {
    public:
        MemoryTransport(MemoryWire& wire, const SystemAddress& address) : m_Wire(wire), m_Address(address) {}
        ~MemoryTransport() override { Close(); }

        // A port of 0 lets the wire choose one, which Register writes into the local address. The
        // member address changes only after registration succeeds, so a failed Open leaves the
        // transport as it was.
        bool Open(uint16_t slots, uint16_t port, const std::string&) override
        {
            if (m_Open)
                return false;
            SystemAddress address = m_Address;
            address.port = port;
            if (!m_Wire.Register(*this, address))
                return false;
            m_Address = address;
            m_Slots = slots;
            m_Open = true;
            return true;
        }

        // Sends no Close frames and drops events not yet polled; the other ends notice through
        // their time-outs. m_LastLink is kept, so links made after reopening get new ids.
        void Close() override
        {
            if (!m_Open)
                return;
            m_Wire.Unregister(m_Address);
            m_Open = false;
            m_Links.clear();
            m_Inbox.clear();
            m_Events.clear();
        }

        bool IsOpen() const override { return m_Open; }

        // Returns 0 when closed or when the slots, shared with incoming links, are used up.
        // Nothing is sent here: nextAttempt equals the start time, so the next Pump sends the
        // first Connect.
        LinkID Connect(const SystemAddress& address, uint32_t attempts, uint32_t intervalMS) override
        {
            if (!m_Open || m_Links.size() >= m_Slots)
                return 0;
            Link link;
            link.id = ++m_LastLink;
            link.remote = address;
            link.state = LinkState::Connecting;
            link.attempts = attempts;
            // An interval of 0 would keep nextAttempt from advancing and the resend loop in Pump
            // from ending.
            link.interval = intervalMS == 0 ? 1 : intervalMS;
            link.started = m_Wire.NowMS();
            link.nextAttempt = link.started;
            m_Links[link.id] = link;
            return link.id;
        }

        void SetTimeout(LinkID link, uint32_t milliseconds) override
        {
            if (Link* found = Find(link))
                found->timeout = milliseconds;
        }

        // True means the frame was taken, not that it arrived: a reliable one may still be queued,
        // and an unreliable one may have been dropped by the wire.
        bool Send(LinkID link, bool reliable, const uint8_t* data, size_t size) override
        {
            Link* found = Find(link);
            if (found == nullptr || found->state != LinkState::Up || found->closing)
                return false;
            MemoryWire::Frame frame;
            frame.kind = MemoryWire::Frame::Kind::Data;
            frame.data.assign(data, data + size);
            if (reliable)
            {
                found->reliableOut.push_back(std::move(frame));
                // Sending through the queue keeps this frame behind earlier ones still waiting.
                // The link is not closing here, so Flush cannot erase it.
                Flush(*found);
            }
            else
                SendFrame(*found, frame);
            return true;
        }

        void Disconnect(LinkID link, bool notice) override
        {
            Link* found = Find(link);
            if (found == nullptr)
                return;
            // Without notice, or before the link is up, it vanishes at once: queued frames are
            // lost, no Close is sent and no event is reported.
            if (!notice || found->state != LinkState::Up)
            {
                m_Links.erase(link);
                return;
            }
            found->closing = true;
            found->closeNotice = true;
            // Flush may erase the link, so found must not be used after this call.
            Flush(*found);
        }

        // Lets the reliable queue drain first, then closes with notice false on both ends.
        void DisconnectLater(LinkID link) override
        {
            Link* found = Find(link);
            if (found == nullptr)
                return;
            found->closing = true;
            found->closeNotice = false;
            Flush(*found);
        }

        bool SendDatagram(const SystemAddress& address, const uint8_t* data, size_t size) override
        {
            if (!m_Open)
                return false;
            MemoryWire::Frame frame;
            frame.kind = MemoryWire::Frame::Kind::Datagram;
            frame.data.assign(data, data + size);
            m_Wire.Deliver(m_Address, address, frame);
            return true;
        }

        bool Poll(TransportEvent& event) override
        {
            if (!m_Open)
                return false;
            // Pump runs only once the queued events are used up, so a caller should poll until
            // false for retries, heartbeats and time-outs to keep going.
            if (m_Events.empty())
                Pump();
            if (m_Events.empty())
                return false;
            event = std::move(m_Events.front());
            m_Events.pop_front();
            return true;
        }

        // Runs a single Pump without waiting; events it produces stay queued for Poll.
        void Linger(uint32_t) override
        {
            if (m_Open)
                Pump();
        }

        // Delivery takes no wire time, so a link that is up reports 0; a connecting or unknown one
        // reports -1.
        int32_t RoundTrip(LinkID link) const override
        {
            auto found = m_Links.find(link);
            return found != m_Links.end() && found->second.state == LinkState::Up ? 0 : -1;
        }

        SystemAddress LocalAddress() const override
        {
            SystemAddress address = m_Address;
            if (!m_Open)
                address.port = 0;
            return address;
        }

        uint64_t NowMS() const override { return m_Wire.NowMS(); }

        // Only stores a copy, so a sender in the middle of its own Pump never changes this
        // transport's links.
        void Arrive(const SystemAddress& from, const MemoryWire::Frame& frame) { m_Inbox.push_back({from, frame}); }

    private:
        enum class LinkState
        {
            Connecting,
            Up,
        };

        struct Link
        {
            LinkID id = 0;
            SystemAddress remote;
            // 0 until the handshake tells the other end's id.
            LinkID remoteLink = 0;
            LinkState state = LinkState::Connecting;
            uint32_t attempts = 0;
            uint32_t interval = 1;
            uint64_t started = 0;
            uint64_t nextAttempt = 0;
            uint64_t lastHeard = 0;
            uint64_t lastSent = 0;
            uint32_t timeout = 10000;
            bool closing = false;
            bool closeNotice = false;
            // Reliable frames the wire has refused so far, oldest first.
            std::deque<MemoryWire::Frame> reliableOut;
        };

        struct Arrival
        {
            SystemAddress from;
            MemoryWire::Frame frame;
        };

        // The pointer stays valid while other links come and go, as std::map does not move its
        // entries, but not after this link is erased.
        Link* Find(LinkID link)
        {
            auto found = m_Links.find(link);
            return found != m_Links.end() ? &found->second : nullptr;
        }

        bool SendFrame(Link& link, MemoryWire::Frame frame)
        {
            frame.fromLink = link.id;
            frame.toLink = link.remoteLink;
            // Set even if the wire refuses the frame, which limits Pump to one heartbeat try per
            // clock value.
            link.lastSent = m_Wire.NowMS();
            return m_Wire.Deliver(m_Address, link.remote, frame);
        }

        void Report(TransportEventType type, const Link& link, bool notice = false)
        {
            TransportEvent event;
            event.type = type;
            event.link = link.id;
            event.address = link.remote;
            event.notice = notice;
            m_Events.push_back(std::move(event));
        }

        // Sends what the link has queued, then its close once nothing is left. False when the link is gone.
        bool Flush(Link& link)
        {
            // Stops at the first refusal to keep the order: with A, B and C queued and B refused,
            // A is gone while B and C wait for the next Pump.
            while (!link.reliableOut.empty() && SendFrame(link, link.reliableOut.front()))
                link.reliableOut.pop_front();
            if (!link.closing || !link.reliableOut.empty())
                return true;
            MemoryWire::Frame close;
            close.kind = MemoryWire::Frame::Kind::Close;
            close.notice = link.closeNotice;
            // Sent once, with the outcome ignored; an end that misses it runs into its time-out.
            SendFrame(link, close);
            // Reported before the erase, because the event copies its fields from the link.
            Report(TransportEventType::Disconnected, link, link.closeNotice);
            m_Links.erase(link.id);
            return false;
        }

        void Pump()
        {
            // Arrivals first, so a link hears its other end before its time-out is judged. Most polls find none,
            // and an empty inbox is not traded for a new one (a deque allocates even when empty).
            if (!m_Inbox.empty())
            {
                std::deque<Arrival> inbox;
                // Swapped out so that a frame arriving during the loop, such as one sent to this
                // transport's own address, goes to the new inbox and does not disturb the
                // iteration.
                inbox.swap(m_Inbox);
                for (Arrival& arrival : inbox)
                    Handle(arrival);
            }

            const uint64_t now = m_Wire.NowMS();
            // The ids are copied because the loop erases links, which would invalidate an iterator
            // over the map.
            std::vector<LinkID> ids;
            for (const auto& entry : m_Links)
                ids.push_back(entry.first);
            for (LinkID id : ids)
            {
                Link* link = Find(id);
                if (link == nullptr)
                    continue;
                if (link->state == LinkState::Connecting)
                {
                    // With 5 attempts 200 ms apart from 1000, Connects fall due at 1000 to 1800
                    // and the link is given up at 2000. The cast keeps the product from
                    // overflowing 32 bits.
                    if (now >= link->started + static_cast<uint64_t>(link->attempts) * link->interval)
                    {
                        Report(TransportEventType::Disconnected, *link);
                        m_Links.erase(id);
                        continue;
                    }
                    // Catches up after a late poll: with nextAttempt at 1200 and now at 1450, two
                    // Connects go out and the next is due at 1600.
                    while (link->nextAttempt <= now)
                    {
                        MemoryWire::Frame connect;
                        connect.kind = MemoryWire::Frame::Kind::Connect;
                        SendFrame(*link, connect);
                        link->nextAttempt += link->interval;
                    }
                    continue;
                }
                // False means the link has been erased, so the pointer is dead.
                if (!Flush(*link))
                    continue;
                if (now - link->lastHeard >= link->timeout)
                {
                    Report(TransportEventType::Disconnected, *link);
                    m_Links.erase(id);
                    continue;
                }
                // At most one heartbeat per millisecond, and none if something was already sent in
                // this one.
                if (now > link->lastSent)
                {
                    MemoryWire::Frame heartbeat;
                    heartbeat.kind = MemoryWire::Frame::Kind::Heartbeat;
                    SendFrame(*link, heartbeat);
                }
            }
        }

        // Recognises a repeated Connect. The address alone is not enough, since one remote
        // transport may hold several links to this one.
        Link* FindByRemote(const SystemAddress& from, LinkID remoteLink)
        {
            for (auto& entry : m_Links)
            {
                if (entry.second.remote == from && entry.second.remoteLink == remoteLink)
                    return &entry.second;
            }
            return nullptr;
        }

        // The order matters: datagrams have no link and a Connect has no id of ours to name, so
        // both are dealt with before the lookup by toLink.
        void Handle(Arrival& arrival)
        {
            using Kind = MemoryWire::Frame::Kind;
            const MemoryWire::Frame& frame = arrival.frame;
            const uint64_t now = m_Wire.NowMS();
            if (frame.kind == Kind::Datagram)
            {
                TransportEvent event;
                event.type = TransportEventType::Datagram;
                event.address = arrival.from;
                event.data = frame.data;
                m_Events.push_back(std::move(event));
                return;
            }
            if (frame.kind == Kind::Connect)
            {
                Link* known = FindByRemote(arrival.from, frame.fromLink);
                if (known == nullptr)
                {
                    // A full host does not answer; the attempts run out on the other side.
                    if (m_Links.size() >= m_Slots)
                        return;
                    Link link;
                    link.id = ++m_LastLink;
                    link.remote = arrival.from;
                    link.remoteLink = frame.fromLink;
                    link.state = LinkState::Up;
                    // Starts the silence count now. Left at 0, a clock already at 20000 would
                    // exceed the default time-out of 10000 at once.
                    link.lastHeard = now;
                    m_Links[link.id] = link;
                    // Points at the stored copy, not at the local that is about to go out of
                    // scope.
                    known = &m_Links[link.id];
                    Report(TransportEventType::Connected, *known);
                }
                // A repeated Connect gets another Accept but no second Connected event, so a lost
                // Accept is made good by the next attempt.
                MemoryWire::Frame accept;
                accept.kind = Kind::Accept;
                SendFrame(*known, accept);
                return;
            }
            Link* link = Find(frame.toLink);
            // Frames for a link already gone, or from an address other than its remote, are
            // dropped.
            if (link == nullptr || !(link->remote == arrival.from))
                return;
            if (frame.kind == Kind::Accept)
            {
                // Further Accepts, the answers to repeated Connects, are ignored, so Connected is
                // reported once.
                if (link->state != LinkState::Connecting)
                    return;
                link->state = LinkState::Up;
                link->remoteLink = frame.fromLink;
                link->lastHeard = now;
                Report(TransportEventType::Connected, *link);
                return;
            }
            // The sender must be the link learned in the handshake. While connecting, remoteLink
            // is 0, so data that overtakes a lost Accept is dropped.
            if (link->remoteLink != frame.fromLink)
                return;
            link->lastHeard = now;
            if (frame.kind == Kind::Data)
            {
                TransportEvent event;
                event.type = TransportEventType::Received;
                event.link = link->id;
                event.address = link->remote;
                event.data = frame.data;
                m_Events.push_back(std::move(event));
            }
            else if (frame.kind == Kind::Close)
            {
                // The other end has already erased its link, so nothing is sent back.
                Report(TransportEventType::Disconnected, *link, frame.notice);
                m_Links.erase(link->id);
            }
        }

        MemoryWire& m_Wire;
        SystemAddress m_Address;
        bool m_Open = false;
        uint16_t m_Slots = 0;
        LinkID m_LastLink = 0;
        // Holds connecting, live and closing links alike; all of them count against m_Slots.
        std::map<LinkID, Link> m_Links;
        std::deque<Arrival> m_Inbox;
        std::deque<TransportEvent> m_Events;
    };

    // Cuts the address off in both directions. Reliable frames then wait in their senders' queues
    // and go out after the silence ends, unless the link times out first.
    void MemoryWire::SetSilenced(const SystemAddress& address, bool silenced)
    {
        if (silenced)
            m_Silenced.insert(Key(address));
        else
            m_Silenced.erase(Key(address));
    }

    // The transport starts closed with port 0; its port is settled in Open.
    std::unique_ptr<Transport> MemoryWire::MakeTransport(const std::string& ip)
    {
        SystemAddress address;
        address.FromNumericString(ip);
        address.port = 0;
        return std::make_unique<MemoryTransport>(*this, address);
    }

    bool MemoryWire::Register(MemoryTransport& transport, SystemAddress& address)
    {
        if (address.port == 0)
        {
            // Ports are counted per IP address, so a port taken on one IP is still free on
            // another. If m_NextPort is 7001 and that is taken here, 7002 is given out and the
            // counter moves to 7003.
            while (m_Endpoints.count(Key(SystemAddress{address.binaryAddress, m_NextPort})) != 0)
                ++m_NextPort;
            address.port = m_NextPort++;
        }
        // emplace does not replace an entry, so an address already in use yields false and its
        // holder stays registered.
        return m_Endpoints.emplace(Key(address), &transport).second;
    }

    // Takes out the raw pointer, so that Deliver cannot reach a transport that has closed or been
    // destroyed.
    void MemoryWire::Unregister(const SystemAddress& address)
    {
        m_Endpoints.erase(Key(address));
    }

    // False means the wire itself dropped the frame, which makes Flush keep a reliable one for
    // later. An address without an endpoint still gives true, so a reliable frame sent there
    // leaves the queue.
    bool MemoryWire::Deliver(const SystemAddress& from, const SystemAddress& to, const Frame& frame)
    {
        if (m_Lossy || m_Silenced.count(Key(from)) != 0 || m_Silenced.count(Key(to)) != 0)
            return false;
        auto endpoint = m_Endpoints.find(Key(to));
        // Nobody there: the frame goes nowhere, as a datagram to a closed port does.
        if (endpoint != m_Endpoints.end())
            endpoint->second->Arrive(from, frame);
        return true;
    }
} // namespace NetworkKit
