#pragma once
// The networking kit's values: message ids, system addresses, 64-bit GUIDs, the millisecond clock and the bit
// stream every engine message is built and parsed with.
//
// Bit stream conventions: bits are written most significant first; integers go out big-endian; a system address
// is the four bytes of its IPv4 address, each bit-inverted, then its port (6 bytes in all); a string is a 16-bit
// length and that many bytes, cut to 4096 bytes when written and refused when read past the data or the limit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NetworkKit
{
    // [SECTION] Message ids

    /// The first byte of every packet. The kit's own events use the low ids; the engine's messages start at 127.
    namespace MessageID
    {
        constexpr uint8_t kInternalPing = 1;
        constexpr uint8_t kRPC = 11;
        constexpr uint8_t kConnectionRequestAccepted = 14;
        constexpr uint8_t kConnectionAttemptFailed = 15;
        constexpr uint8_t kAlreadyConnected = 16;
        constexpr uint8_t kNewIncomingConnection = 17;
        constexpr uint8_t kNoFreeIncomingConnections = 18;
        constexpr uint8_t kDisconnectionNotification = 19;
        constexpr uint8_t kConnectionLost = 20;
        constexpr uint8_t kPublicKeyMismatch = 21;
        constexpr uint8_t kConnectionBanned = 22;
        constexpr uint8_t kInvalidPassword = 23;
        constexpr uint8_t kModifiedPacket = 26;
        constexpr uint8_t kTimestamp = 27;
        constexpr uint8_t kPong = 28;
        constexpr uint8_t kNATTargetNotConnected = 69;
        constexpr uint8_t kNATTargetConnectionLost = 71;
        constexpr uint8_t kNATPunchthroughFailed = 73;
        constexpr uint8_t kNATPunchthroughSucceeded = 74;
        constexpr uint8_t kNATTypeDetectionResult = 108;
        /// The first id free for the engine's own messages.
        constexpr uint8_t kFirstUserID = 127;

        /// Whether the kit itself reports events with this id; a remote system may never send one.
        bool IsKitEvent(uint8_t id);

        // The plugins' own traffic between a peer and a service (facilitator, connection tester). It never
        // reaches the kit's caller: an attached plugin takes it, or it is dropped.
        /// Client to facilitator: the target's GUID (64 bits).
        constexpr uint8_t kNATOpenRequest = 90;
        /// Facilitator to client: the target's GUID; the target is not connected to the facilitator.
        constexpr uint8_t kNATTargetMissing = 91;
        /// Facilitator to both sides: the other side's GUID and address, and a byte, 1 for the side that asked.
        constexpr uint8_t kNATConnectTo = 92;
        /// Facilitator to client: the target's GUID; the facilitator lost the target during the attempt.
        constexpr uint8_t kNATTargetLost = 93;
        /// Facilitator to client: the target's GUID; the facilitator gave up the attempt.
        constexpr uint8_t kNATAttemptFailed = 94;
        /// Client to connection tester: which kind of address translator lies between them?
        constexpr uint8_t kNATTypeRequest = 95;
        /// Connection tester to client: the type as one byte.
        constexpr uint8_t kNATTypeAnswer = 96;

        bool IsPluginMessage(uint8_t id);
    } // namespace MessageID

    // [SECTION] Addresses and GUIDs

    /// An IPv4 address (network byte order, as it lies in a socket address) and a port (host order).
    struct SystemAddress
    {
        uint32_t binaryAddress = 0xFFFFFFFFu;
        uint16_t port = 0xFFFF;

        bool operator==(const SystemAddress& other) const = default;

        bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
        /// Dotted IPv4 text, with ":port" when asked; "UNASSIGNED_SYSTEM_ADDRESS" for the unassigned address.
        std::string ToString(bool withPort = true) const;
        /// Takes "a.b.c.d", "a.b.c.d:port", "localhost" or "UNASSIGNED_SYSTEM_ADDRESS"; a host name is resolved by
        /// getaddrinfo (IPv4 only). False leaves the address unchanged. The port is kept unless the text names one.
        bool FromString(const std::string& text);
        /// FromString's parse without name resolution, for text that came from outside.
        bool FromNumericString(const std::string& text);
    };

    inline const SystemAddress kUnassignedSystemAddress{};

    /// A 64-bit identity, random per peer, shown as decimal text.
    struct GUID64
    {
        uint64_t value = ~0ull;

        bool operator==(const GUID64& other) const = default;

        bool IsUnassigned() const { return value == ~0ull; }
        std::string ToString() const;
        /// Decimal text of at most 20 digits that fits 64 bits; false otherwise.
        bool FromString(const std::string& text);
    };

    inline const GUID64 kUnassignedGUID{};

    /// 64 bits from the system's random source (getrandom); never the unassigned value.
    GUID64 CreateRandomGUID();

    // [SECTION] Clock

    /// Milliseconds of a monotonic clock; only differences mean anything.
    uint64_t GetTimeMS();
    void SleepMS(uint32_t milliseconds);

    // [SECTION] Bit stream

    constexpr size_t kMaxStringBytes = 4096;

    class BitStream
    {
    public:
        BitStream() = default;
        /// A stream to read the bytes from (copied).
        BitStream(const uint8_t* data, size_t size);

        // Writing.
        void Write0() { WriteBit(false); }
        void Write1() { WriteBit(true); }
        void WriteBit(bool bit);
        /// Writes the low bits of the bytes at input: whole bytes first, from input[0] upwards, each most
        /// significant bit first; then, right-aligned, the remaining low bits of the next byte, most significant
        /// first. A 10-bit value of a little-endian word goes out as bits 7..0, then 9, 8.
        void WriteBits(const uint8_t* input, size_t bitCount);
        /// Writes the low bitCount bits of value (at most 64), most significant first: the bits WriteBit would
        /// write one by one, a byte at a time.
        void WriteLowBits(uint64_t value, size_t bitCount);
        void WriteBytes(const void* input, size_t byteCount);
        void WriteUInt8(uint8_t value) { WriteBytes(&value, 1); }
        void WriteUInt16(uint16_t value);
        void WriteUInt32(uint32_t value);
        void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
        void WriteUInt64(uint64_t value);
        void WriteAddress(const SystemAddress& address);
        /// 16-bit length and the bytes, cut to kMaxStringBytes.
        void WriteString(const std::string& text);
        /// Appends every unread bit of another stream.
        void WriteUnreadBitsOf(BitStream& other);

        // Reading: false when fewer bits are left than asked, and the read position stays.
        bool ReadBit(bool& bit);
        bool ReadBits(uint8_t* output, size_t bitCount);
        bool ReadBytes(void* output, size_t byteCount);
        bool ReadUInt8(uint8_t& value) { return ReadBytes(&value, 1); }
        bool ReadUInt16(uint16_t& value);
        bool ReadUInt32(uint32_t& value);
        bool ReadInt32(int32_t& value);
        bool ReadUInt64(uint64_t& value);
        bool ReadAddress(SystemAddress& address);
        /// Refuses a length past the data or past kMaxStringBytes.
        bool ReadString(std::string& text);
        bool IgnoreBits(size_t bitCount);
        bool IgnoreBytes(size_t byteCount) { return IgnoreBits(byteCount * 8); }

        void Reset();
        void ResetReadPointer() { m_ReadBit = 0; }
        /// Replaces the content with the bytes, read position at the start.
        void SetData(const uint8_t* data, size_t size);

        size_t GetNumberOfBitsUsed() const { return m_WriteBit; }
        size_t GetNumberOfBytesUsed() const { return (m_WriteBit + 7) / 8; }
        size_t GetReadOffset() const { return m_ReadBit; }
        size_t GetNumberOfUnreadBits() const { return m_WriteBit - m_ReadBit; }
        const uint8_t* GetData() const { return m_Data.data(); }

    private:
        void MakeRoom(size_t bytes);
        /// Clear bytes up to the size; the room is made first.
        void GrowTo(size_t bytes);

        std::vector<uint8_t> m_Data;
        size_t m_WriteBit = 0;
        size_t m_ReadBit = 0;
    };
} // namespace NetworkKit
