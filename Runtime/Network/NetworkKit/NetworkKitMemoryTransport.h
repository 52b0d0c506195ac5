#pragma once
// An in-memory wire for the kit's peers, with a virtual clock: frames arrive at once unless the wire is lossy or
// one end is silenced, and every timing (connect attempts, time-outs) follows the clock the test advances, so
// tests time them exactly. A reliable frame lost to the switches stays queued and goes out once they clear, as a
// retransmission would; an unreliable one is gone. Links send a heartbeat on every poll at a new time, so a link
// hears its other end last at the moment that end fell silent.
//
// Main thread only. The wire must outlive its transports.

#include "Runtime/Network/NetworkKit/NetworkKitTransport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace NetworkKit
{
    class MemoryTransport;

    class MemoryWire
    {
    public:
        uint64_t NowMS() const { return m_Now; }
        void Advance(uint64_t milliseconds) { m_Now += milliseconds; }
        /// While set, every frame sent is lost.
        void SetLossy(bool lossy) { m_Lossy = lossy; }
        /// While set, the system at this address neither sends nor hears anything.
        void SetSilenced(const SystemAddress& address, bool silenced);
        /// A transport whose sockets take this IPv4 address.
        std::unique_ptr<Transport> MakeTransport(const std::string& ip);

    private:
        friend class MemoryTransport;
        struct Frame;

        static uint64_t Key(const SystemAddress& address)
        {
            return (static_cast<uint64_t>(address.binaryAddress) << 16) | address.port;
        }
        bool Register(MemoryTransport& transport, SystemAddress& address);
        void Unregister(const SystemAddress& address);
        /// False when the frame is lost.
        bool Deliver(const SystemAddress& from, const SystemAddress& to, const Frame& frame);

        uint64_t m_Now = 1000;
        bool m_Lossy = false;
        uint16_t m_NextPort = 50000;
        std::map<uint64_t, MemoryTransport*> m_Endpoints;
        std::set<uint64_t> m_Silenced;
    };
} // namespace NetworkKit
