#pragma once
// The networking kit's peer, over a transport (ENet by default, or the in-memory wire of the tests): reliable
// ordered and unreliable sequenced sending; priorities and channels are accepted and ignored.
//
// Above the transport the kit runs its own connect exchange: once the transport has connected, the connecting peer
// sends its GUID and the password, and the other side answers with 14 (accepted; it reports 17 itself), 16 (already
// connected), 18 (no free incoming connections) or 23 (wrong password). Until that answer a remote system's packets are
// dropped, and a packet whose id is one of the kit's own events never reaches the caller, so a remote system
// cannot forge one. A connect that gets no answer within its attempts reports 15; a notified close 19, silence
// past the time-out 20.
//
// Main thread only: Receive services the socket.

#include "Runtime/Network/NetworkKit/NetworkKitTransport.h"
#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NetworkKit
{
    enum class Priority : int32_t
    {
        System = 0,
        High = 1,
        Medium = 2,
        Low = 3,
    };

    enum class Reliability : int32_t
    {
        Unreliable = 0,
        UnreliableSequenced = 1,
        Reliable = 2,
        ReliableOrdered = 3,
        ReliableSequenced = 4,
    };

    struct Packet
    {
        SystemAddress systemAddress;
        GUID64 guid;
        std::vector<uint8_t> data;

        size_t Length() const { return data.size(); }
    };

    /// What a registered named-RPC handler gets.
    struct RPCCall
    {
        const std::string& name;
        const uint8_t* bits;
        uint32_t bitCount;
        SystemAddress sender;
        /// The sender's clock in ms, or 0 when the call carried none.
        uint64_t remoteTimestamp;
    };
    using RPCHandler = std::function<void(const RPCCall&)>;

    class Peer;

    /// Work the kit does on top of a peer (punch-through, NAT type detection, the services' halves of them): an
    /// attached plugin sees the plugin messages of connected systems and the punch probes, and runs on every
    /// service of the peer. It reports to the kit's caller by queueing events.
    class Plugin
    {
    public:
        virtual ~Plugin() = default;
        /// A plugin message from a connected system; true when this plugin took it.
        virtual bool OnMessage(Peer& peer, const Packet& packet) = 0;
        /// A punch probe (or its answer) from anyone; true when this plugin took it.
        virtual bool OnPunchDatagram(Peer& peer, bool answer, const GUID64& sender, const SystemAddress& from)
        {
            (void)peer, (void)answer, (void)sender, (void)from;
            return false;
        }
        /// Each service of the peer, after the socket was read.
        virtual void Update(Peer& peer) { (void)peer; }
        /// The peer shuts down or the plugin is detached: forget every attempt.
        virtual void Reset() {}
    };

    class Peer
    {
    public:
        /// Over ENet.
        Peer();
        explicit Peer(std::unique_ptr<Transport> transport);
        ~Peer();
        Peer(const Peer&) = delete;
        Peer& operator=(const Peer&) = delete;

        /// Opens the socket on the port (0: any free one) with room for maxConnections peers. bindAddress empty
        /// binds every interface. False when the socket cannot be opened (the port is in use).
        bool Startup(uint16_t maxConnections, uint16_t port, const std::string& bindAddress = std::string());
        /// Notifies every connection and lets the notices go for up to waitMS, then closes the socket.
        void Shutdown(uint32_t waitMS);
        bool IsActive() const { return m_Transport->IsOpen(); }
        /// The transport's clock in ms.
        uint64_t NowMS() const { return m_Transport->NowMS(); }

        /// Starts a connect; its outcome arrives as an event. False when the peer is not started, the host cannot
        /// be resolved or no slot is free. A second connect to a system already connected or connecting reports
        /// 16.
        bool Connect(const std::string& host, uint16_t port, const std::string& password, uint32_t attempts = 12,
                     uint32_t intervalMS = 500);
        /// With notify the remote system hears 19; without it the connection is dropped and it times out (20).
        void CloseConnection(const SystemAddress& address, bool notify);
        bool IsConnected(const SystemAddress& address) const;

        void SetMaximumIncomingConnections(uint16_t count) { m_MaxIncoming = count; }
        uint16_t GetMaximumIncomingConnections() const { return m_MaxIncoming; }
        /// Connections that completed the exchange, both ways.
        uint16_t NumberOfConnections() const;
        uint16_t GetMaximumNumberOfPeers() const { return m_MaxPeers; }
        /// Empty means none. Kept in memory only; never logged.
        void SetIncomingPassword(const std::string& password) { m_IncomingPassword = password; }
        const std::string& GetIncomingPassword() const { return m_IncomingPassword; }
        /// A connection that hears nothing for this long is lost (20).
        void SetTimeoutMS(uint32_t milliseconds) { m_TimeoutMS = milliseconds; }

        /// The next packet or event, or none; services the socket first.
        std::unique_ptr<Packet> Receive();
        bool Send(const BitStream& stream, Priority priority, Reliability reliability, char channel,
                  const SystemAddress& address, bool broadcast);
        bool Send(const uint8_t* data, size_t size, Priority priority, Reliability reliability, char channel,
                  const SystemAddress& address, bool broadcast);

        /// An unconnected ping; a started peer there answers with a pong, reported as 28 from its address.
        bool Ping(const std::string& host, uint16_t port);
        /// Round trip in ms to a connected system, -1 when unknown.
        int32_t GetLastPing(const SystemAddress& address) const;

        /// The socket's own address (port 0 while not started).
        SystemAddress GetInternalID() const;
        /// This peer's address as the system it connected to reported it; the internal one otherwise.
        SystemAddress GetExternalID(const SystemAddress& target) const;
        GUID64 GetGuid() const { return m_Guid; }
        /// The GUID of a connected system; our own for the unassigned address; unassigned when unknown.
        GUID64 GetGuidFromSystemAddress(const SystemAddress& address) const;

        // Named RPCs.
        void RegisterRPC(const std::string& name, RPCHandler handler);
        void UnregisterRPC(const std::string& name);
        /// Sends a call to one system (or all but it when broadcast). Names longer than 256 bytes are refused.
        bool RPC(const std::string& name, const BitStream& parameters, Priority priority, Reliability reliability,
                 char channel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp);
        /// The same call wrapped for the relay proxy: prefixed by 133, or by 134 and the target's address when one
        /// is given.
        bool RPCThroughRelay(const std::string& name, const BitStream& parameters, Reliability reliability,
                             const SystemAddress& proxy, const SystemAddress* target, const uint64_t* timestamp);
        /// Runs the handler of an id-11 packet the caller got from Receive. Empty on success, else why not.
        std::string HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender);

        // Plugins. An attached plugin is not owned; it must be detached before it goes.
        void AttachPlugin(Plugin* plugin);
        void DetachPlugin(Plugin* plugin);
        bool HasPlugin(const Plugin* plugin) const;
        /// For plugins: an event for the caller, as if the kit reported it from that system.
        void QueueEvent(std::vector<uint8_t> data, const SystemAddress& address, const GUID64& guid);
        /// For plugins: a punch probe (or its answer) carrying this peer's GUID.
        bool SendPunchDatagram(const SystemAddress& address, bool answer);

    private:
        struct Connection;

        void Service();
        void HandleEvent(TransportEvent& event);
        void HandleExchange(Connection& connection, const uint8_t* data, size_t size);
        void Queue(uint8_t id, const SystemAddress& address, const GUID64& guid);
        void HandleDatagram(const uint8_t* data, size_t size, const SystemAddress& sender);
        Connection* FindConnection(const SystemAddress& address) const;
        uint16_t CountIncomingConnected() const;
        void ForgetConnection(LinkID link);

        std::unique_ptr<Transport> m_Transport;
        uint16_t m_MaxPeers = 0;
        uint16_t m_MaxIncoming = 0;
        uint32_t m_TimeoutMS = 10000;
        std::string m_IncomingPassword;
        GUID64 m_Guid;
        std::map<LinkID, std::unique_ptr<Connection>> m_Connections;
        std::deque<std::unique_ptr<Packet>> m_Queue;
        std::map<std::string, RPCHandler> m_RPCs;
        std::vector<Plugin*> m_Plugins;
    };
} // namespace NetworkKit
