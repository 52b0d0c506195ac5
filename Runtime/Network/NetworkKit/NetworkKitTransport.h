#pragma once
// What the kit's peer needs of a network: links to other systems with a reliable ordered and an unreliable
// sequenced way of sending, a notified or a silent close, a time-out for a link that hears nothing, and bare
// datagrams beside the links. Two transports give it: ENet over UDP/IPv4 (the product's), and an in-memory wire
// with a virtual clock and switches for loss and silence (NetworkKitMemoryTransport.h), on which tests time
// connects and time-outs exactly.

#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NetworkKit
{
    /// One link to another system; 0 is none.
    using LinkID = uint32_t;

    enum class TransportEventType
    {
        /// A link we asked for, or one another system opened to us, is up.
        Connected,
        Received,
        /// The link is gone: notice set when the other side closed it with a notice, clear when it went silent
        /// (or never came up within its attempts).
        Disconnected,
        /// A bare datagram from anyone.
        Datagram,
    };

    struct TransportEvent
    {
        TransportEventType type = TransportEventType::Received;
        LinkID link = 0;
        SystemAddress address;
        bool notice = false;
        std::vector<uint8_t> data;
    };

    class Transport
    {
    public:
        virtual ~Transport() = default;

        /// Room for slots links, on the port (0: any free one). False when the port is taken.
        virtual bool Open(uint16_t slots, uint16_t port, const std::string& bindAddress) = 0;
        /// Drops every link without a word.
        virtual void Close() = 0;
        virtual bool IsOpen() const = 0;

        /// A link being set up, or 0 when no slot is free; Connected or Disconnected follows.
        virtual LinkID Connect(const SystemAddress& address, uint32_t attempts, uint32_t intervalMS) = 0;
        /// A link that hears nothing for this long is reported Disconnected without notice.
        virtual void SetTimeout(LinkID link, uint32_t milliseconds) = 0;
        virtual bool Send(LinkID link, bool reliable, const uint8_t* data, size_t size) = 0;
        /// With notice the other side hears Disconnected with notice, and so does this side once it has gone; a
        /// close without notice drops the link at once, unreported, and the other side times out.
        virtual void Disconnect(LinkID link, bool notice) = 0;
        /// A notice-less close once what was sent has gone out; this side hears Disconnected when it is done.
        virtual void DisconnectLater(LinkID link) = 0;
        virtual bool SendDatagram(const SystemAddress& address, const uint8_t* data, size_t size) = 0;
        virtual bool Poll(TransportEvent& event) = 0;
        /// Waits up to this long for the notices of closed links to go out.
        virtual void Linger(uint32_t milliseconds) = 0;

        /// Round trip in ms, -1 when unknown.
        virtual int32_t RoundTrip(LinkID link) const = 0;
        virtual SystemAddress LocalAddress() const = 0;
        /// The transport's clock in ms.
        virtual uint64_t NowMS() const = 0;
    };

    std::unique_ptr<Transport> MakeENetTransport();
} // namespace NetworkKit
