#pragma once
// What the kit itself puts on the wire above ENet: the connect exchange that carries a peer's GUID and the
// password, the named-RPC record (id 11) and the unconnected ping and pong datagrams. Every reader takes bytes
// from a remote system that is not trusted: it checks every length and refuses trailing or missing bytes.

#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NetworkKit::Framing
{
    /// Ids of the connect exchange; they travel on the reliable channel and never reach the kit's caller.
    constexpr uint8_t kConnectRequest = 2;
    constexpr uint8_t kConnectAnswer = 3;
    /// A password longer than this is refused as a whole.
    constexpr size_t kMaxPasswordBytes = 256;
    constexpr size_t kMaxRPCNameBytes = 256;

    struct ConnectRequest
    {
        GUID64 guid;
        std::string password;
    };

    struct ConnectAnswer
    {
        /// 14 accepted, 16 already connected, 18 no free incoming connections, 23 wrong password.
        uint8_t result = 0;
        GUID64 guid;
        /// The asking peer's address as the answering peer sees it.
        SystemAddress seenAs;
    };

    std::vector<uint8_t> WriteConnectRequest(const ConnectRequest& request);
    bool ReadConnectRequest(const uint8_t* data, size_t size, ConnectRequest& request);
    std::vector<uint8_t> WriteConnectAnswer(const ConnectAnswer& answer);
    /// Refuses a result other than 14, 16, 18 or 23.
    bool ReadConnectAnswer(const uint8_t* data, size_t size, ConnectAnswer& answer);

    /// A named remote procedure call: id 11, the name (1 to 256 bytes), a timestamp flag and the 64-bit time when
    /// set, the parameters' bit count (32 bits) and the parameter bits, padded to whole bytes.
    struct RPCRecord
    {
        std::string name;
        bool hasTimestamp = false;
        uint64_t timestamp = 0;
        uint32_t bitCount = 0;
        std::vector<uint8_t> bits;
    };

    void WriteRPC(BitStream& out, const std::string& name, const uint64_t* timestamp, const BitStream& parameters);
    bool ReadRPC(const uint8_t* data, size_t size, RPCRecord& record);

    /// Unconnected datagrams, sent beside ENet's traffic on the same socket: a 4-byte mark that no ENet header
    /// starts with in practice, the kind, and 64 bits: for a ping the sender's clock, echoed back by the pong; for
    /// the punch-through probes the sender's GUID.
    constexpr size_t kDatagramSize = 13;
    enum class DatagramKind : uint8_t
    {
        None = 0,
        Ping = 1,
        Pong = 2,
        /// Opens the way to a system the facilitator introduced; answered by PunchAnswer.
        Punch = 3,
        PunchAnswer = 4,
    };

    void WriteDatagram(DatagramKind kind, uint64_t time, uint8_t (&out)[kDatagramSize]);
    /// None for anything that is not exactly one of ours.
    DatagramKind ReadDatagram(const uint8_t* data, size_t size, uint64_t& time);
} // namespace NetworkKit::Framing
