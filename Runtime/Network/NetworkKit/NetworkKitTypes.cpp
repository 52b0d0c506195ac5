/*
 * Supplies the kit's basics: sorting of message ids, text forms of IPv4 addresses and GUIDs, a
 * clock, and the bit stream that messages are written to and read from. A stream keeps one byte
 * vector with separate write and read positions, counted in bits from the top of each byte.
 * Writers append at the first and keep the unused bits of the last byte zero, since later writes
 * OR into them. Readers advance the second, never past what was written, and a read that fails
 * leaves it where it was.
 */
#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace NetworkKit
{
    // An inclusive range test, so an id placed anywhere between the two ends counts as a plugin
    // message.
    bool MessageID::IsPluginMessage(uint8_t id)
    {
        return id >= kNATOpenRequest && id <= kNATTypeAnswer;
    }

    // An id missing from this list does not count as a kit event, so a new event has to be added
    // here as well.
    bool MessageID::IsKitEvent(uint8_t id)
    {
        switch (id)
        {
            case kInternalPing:
            case kConnectionRequestAccepted:
            case kConnectionAttemptFailed:
            case kAlreadyConnected:
            case kNewIncomingConnection:
            case kNoFreeIncomingConnections:
            case kDisconnectionNotification:
            case kConnectionLost:
            case kPublicKeyMismatch:
            case kConnectionBanned:
            case kInvalidPassword:
            case kModifiedPacket:
            case kPong:
            case kNATTargetNotConnected:
            case kNATTargetConnectionLost:
            case kNATPunchthroughFailed:
            case kNATPunchthroughSucceeded:
            case kNATTypeDetectionResult:
                return true;
            default:
                return false;
        }
    }

    // [SECTION] Addresses and GUIDs

    namespace
    {
        constexpr const char kUnassignedAddressText[] = "UNASSIGNED_SYSTEM_ADDRESS";

        // Takes one to five decimal digits, with no sign or space. Five digits reach at most
        // 99999, which 32 bits hold, so the range is checked once at the end: "65535" passes,
        // "65536" does not. The output changes only on success.
        bool ParsePort(const std::string& text, uint16_t& port)
        {
            if (text.empty() || text.size() > 5)
                return false;
            uint32_t value = 0;
            for (char c : text)
            {
                if (c < '0' || c > '9')
                    return false;
                value = value * 10 + static_cast<uint32_t>(c - '0');
            }
            if (value > 0xFFFF)
                return false;
            port = static_cast<uint16_t>(value);
            return true;
        }

        bool ParseHost(const std::string& host, bool resolve, uint32_t& binaryAddress)
        {
            // The name is replaced before parsing, so it works without a lookup even when resolve
            // is false.
            const std::string numeric = host == "localhost" ? std::string("127.0.0.1") : host;
            in_addr parsed{};
            if (inet_pton(AF_INET, numeric.c_str(), &parsed) == 1)
            {
                binaryAddress = parsed.s_addr;
                return true;
            }
            if (!resolve || host.empty())
                return false;
            addrinfo hints{};
            // Only IPv4 is asked for, which is what lets the result below be read as a
            // sockaddr_in. The lookup may block while a name server answers.
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_DGRAM;
            addrinfo* found = nullptr;
            if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
                return false;
            // The first result is used, and copied before the list that holds it is freed.
            binaryAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(found);
            return true;
        }

        bool ParseAddress(const std::string& text, bool resolve, SystemAddress& address)
        {
            // The counterpart of ToString, so an unassigned address survives a round trip through
            // text.
            if (text == kUnassignedAddressText)
            {
                address = kUnassignedSystemAddress;
                return true;
            }
            const size_t colon = text.rfind(':');
            const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
            uint16_t port = address.port;
            if (colon != std::string::npos && !ParsePort(text.substr(colon + 1), port))
                return false;
            uint32_t binary = 0;
            if (!ParseHost(host, resolve, binary))
                return false;
            // Stored only once host and port have both parsed, so a failed call changes nothing.
            address.binaryAddress = binary;
            address.port = port;
            return true;
        }
    } // namespace

    std::string SystemAddress::ToString(bool withPort) const
    {
        if (IsUnassigned())
            return kUnassignedAddressText;
        in_addr raw{};
        raw.s_addr = binaryAddress;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &raw, text, sizeof(text));
        if (!withPort)
            return text;
        return std::string(text) + ":" + std::to_string(port);
    }

    bool SystemAddress::FromString(const std::string& text)
    {
        return ParseAddress(text, true, *this);
    }

    bool SystemAddress::FromNumericString(const std::string& text)
    {
        // Does not use the resolver, so a host name other than localhost fails at once instead of
        // waiting for a lookup.
        return ParseAddress(text, false, *this);
    }

    std::string GUID64::ToString() const
    {
        return std::to_string(value);
    }

    bool GUID64::FromString(const std::string& text)
    {
        // 20 digits is the length of the largest 64-bit value, 18446744073709551615.
        if (text.empty() || text.size() > 20)
            return false;
        uint64_t parsed = 0;
        for (char c : text)
        {
            if (c < '0' || c > '9')
                return false;
            const uint64_t digit = static_cast<uint64_t>(c - '0');
            // Tested before multiplying, as a wrapped product would look like a valid number.
            // After 1844674407370955161 a last digit 5 passes, since (max - 5) / 10 is that very
            // number; a 6 lowers the limit by one and is refused.
            if (parsed > (~0ull - digit) / 10)
                return false;
            parsed = parsed * 10 + digit;
        }
        value = parsed;
        return true;
    }

    GUID64 CreateRandomGUID()
    {
        GUID64 guid;
        // Draws again if the bits happen to form the unassigned value.
        do
        {
            uint64_t bits = 0;
            uint8_t* out = reinterpret_cast<uint8_t*>(&bits);
            size_t filled = 0;
            while (filled < sizeof(bits))
            {
                // getrandom may return fewer bytes than asked or be interrupted by a signal, so
                // the loop goes on from what is filled and retries on EINTR.
                const ssize_t got = getrandom(out + filled, sizeof(bits) - filled, 0);
                if (got > 0)
                    filled += static_cast<size_t>(got);
                else if (got < 0 && errno != EINTR)
                {
                    // No random source: the clock still tells peers of one machine apart.
                    bits ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
                    break;
                }
            }
            guid.value = bits;
        } while (guid.IsUnassigned());
        return guid;
    }

    // [SECTION] Clock

    uint64_t GetTimeMS()
    {
        // The steady clock does not jump when the system time is set, so differences between
        // readings hold; a reading means nothing on another machine.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }

    void SleepMS(uint32_t milliseconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    // [SECTION] Bit stream

    BitStream::BitStream(const uint8_t* data, size_t size)
    {
        SetData(data, size);
    }

    void BitStream::SetData(const uint8_t* data, size_t size)
    {
        // The bytes are copied, so the caller's buffer may go away. The write position starts at
        // their end, so later writes append to them.
        m_Data.assign(data, data + size);
        m_WriteBit = size * 8;
        m_ReadBit = 0;
    }

    void BitStream::Reset()
    {
        // Clearing keeps the vector's capacity, so a reused stream does not allocate again until
        // it outgrows it.
        m_Data.clear();
        m_WriteBit = 0;
        m_ReadBit = 0;
    }

    void BitStream::MakeRoom(size_t bytes)
    {
        // Room grows by doubling, from a first block that holds most messages whole: reserving just what each
        // write needs, or growing from one byte, would reallocate a stream of a few small fields several times.
        constexpr size_t kFirstBlockBytes = 32;
        // Only capacity changes here, not size. At a capacity of 32, a need for 40 bytes reserves
        // 64 and a need for 100 reserves 100.
        if (bytes > m_Data.capacity())
            m_Data.reserve(std::max({bytes, 2 * m_Data.capacity(), kFirstBlockBytes}));
    }

    void BitStream::GrowTo(size_t bytes)
    {
        // A write adds a few bytes to room already made: appended one by one, without the general resize.
        while (m_Data.size() < bytes)
            m_Data.push_back(0);
    }

    void BitStream::WriteBit(bool bit)
    {
        const size_t byte = m_WriteBit / 8;
        if (byte >= m_Data.size())
        {
            MakeRoom(byte + 1);
            m_Data.push_back(0);
        }
        // Position 10 is byte 1 with mask 0x20. A clear bit needs no store, as its place is
        // already zero.
        if (bit)
            m_Data[byte] |= static_cast<uint8_t>(0x80u >> (m_WriteBit % 8));
        ++m_WriteBit;
    }

    void BitStream::WriteBits(const uint8_t* input, size_t bitCount)
    {
        // Whole input bytes go first; leftover bits come from the low end of the next input byte,
        // where ReadBits puts them back. 11 bits are input[0] and the low 3 bits of input[1].
        const size_t wholeBytes = bitCount / 8;
        const size_t rest = bitCount % 8;
        const unsigned shift = static_cast<unsigned>(m_WriteBit % 8);
        if (shift == 0)
        {
            // Whole bytes land as they are.
            m_Data.resize(m_WriteBit / 8);
            MakeRoom(m_Data.size() + wholeBytes + 1);
            m_Data.insert(m_Data.end(), input, input + wholeBytes);
            m_WriteBit += wholeBytes * 8;
        }
        else if (wholeBytes != 0)
        {
            // Off a boundary each byte's high bits fill what is left of the last byte and its low ones start the
            // next, exactly as writing them bit by bit would. A byte's bits past the write position are always
            // clear, so they are ORed in.
            const size_t last = m_WriteBit / 8;
            // Counts the part-filled byte and one more for each input byte: from bit 11, two bytes
            // end at bit 27 and take 4 bytes of storage.
            const size_t size = last + 1 + wholeBytes;
            MakeRoom(size + 1);
            GrowTo(size);
            uint8_t* data = m_Data.data() + last;
            for (size_t i = 0; i < wholeBytes; ++i)
            {
                data[i] |= static_cast<uint8_t>(input[i] >> shift);
                // With a shift of 3, an input of 0xFF sets the low 5 bits of one byte and makes
                // the next 0xE0, whose clear low bits the following round fills.
                data[i + 1] = static_cast<uint8_t>(input[i] << (8 - shift));
            }
            m_WriteBit += wholeBytes * 8;
        }
        if (rest != 0)
            WriteLowBits(input[wholeBytes], rest);
    }

    // Writes the low bitCount bits of value, at most 64, highest first.
    void BitStream::WriteLowBits(uint64_t value, size_t bitCount)
    {
        if (bitCount == 0)
            return;
        // A byte's bits past the write position are always clear, so each step ORs in as many of the value's
        // next bits as the byte at the write position has room for.
        const size_t end = m_WriteBit + bitCount;
        const size_t size = (end + 7) / 8;
        MakeRoom(size);
        GrowTo(size);
        uint8_t* data = m_Data.data();
        size_t at = m_WriteBit;
        while (bitCount > 0)
        {
            const size_t room = 8 - at % 8;
            const size_t take = bitCount < room ? bitCount : room;
            // take is at least 1, so the shift stays below 64. The five bits 10110 written at bit
            // 6 split in two: 10 fills the end of byte 0, then 110 is moved up by 5 and makes byte
            // 1 0xC0.
            const uint8_t chunk = static_cast<uint8_t>((value >> (bitCount - take)) & ((1u << take) - 1u));
            data[at / 8] |= static_cast<uint8_t>(chunk << (room - take));
            at += take;
            bitCount -= take;
        }
        m_WriteBit = end;
    }

    void BitStream::WriteBytes(const void* input, size_t byteCount)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(input);
        // On a byte boundary the block is copied whole; elsewhere WriteBits has to shift each
        // byte.
        if (m_WriteBit % 8 == 0)
        {
            m_Data.resize(m_WriteBit / 8);
            MakeRoom(m_Data.size() + byteCount);
            m_Data.insert(m_Data.end(), bytes, bytes + byteCount);
            m_WriteBit += byteCount * 8;
            return;
        }
        WriteBits(bytes, byteCount * 8);
    }

    // Big-endian bytes, each from its top bit, are the value's bits from its top: one run of bits at any offset.
    void BitStream::WriteUInt16(uint16_t value)
    {
        WriteLowBits(value, 16);
    }

    void BitStream::WriteUInt32(uint32_t value)
    {
        WriteLowBits(value, 32);
    }

    void BitStream::WriteUInt64(uint64_t value)
    {
        WriteLowBits(value, 64);
    }

    void BitStream::WriteAddress(const SystemAddress& address)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, &address.binaryAddress, 4);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(~byte);
        WriteBytes(bytes, 4);
        WriteUInt16(address.port);
    }

    void BitStream::WriteString(const std::string& text)
    {
        // Longer text is cut without an error, and the length sent is that of the cut text, so the
        // reader stays in step.
        const size_t length = text.size() < kMaxStringBytes ? text.size() : kMaxStringBytes;
        WriteUInt16(static_cast<uint16_t>(length));
        WriteBytes(text.data(), length);
    }

    void BitStream::WriteUnreadBitsOf(BitStream& other)
    {
        // Goes bit by bit, because the two streams may stand at different offsets within a byte.
        // The other stream is used up and must not be this one, as each bit read would add
        // another.
        bool bit = false;
        while (other.ReadBit(bit))
            WriteBit(bit);
    }

    bool BitStream::ReadBit(bool& bit)
    {
        // The limit is the write position, not the vector's size, so the padding bits of a
        // part-filled last byte are not handed out.
        if (m_ReadBit >= m_WriteBit)
            return false;
        bit = ((m_Data[m_ReadBit / 8] >> (7 - m_ReadBit % 8)) & 1u) != 0;
        ++m_ReadBit;
        return true;
    }

    bool BitStream::ReadBits(uint8_t* output, size_t bitCount)
    {
        if (GetNumberOfUnreadBits() < bitCount)
            return false;
        const size_t wholeBytes = bitCount / 8;
        bool bit = false;
        // Whole bytes a byte at a time; off a byte boundary each takes the low bits of one stored byte and the high
        // bits of the next, which holds written bits because the stream has bitCount of them left.
        const unsigned shift = static_cast<unsigned>(m_ReadBit % 8);
        for (size_t i = 0; i < wholeBytes; ++i)
        {
            const size_t at = m_ReadBit / 8;
            // The aligned case stands apart because it must not touch m_Data[at + 1], which does
            // not exist when the last stored byte is read.
            output[i] =
                shift == 0 ? m_Data[at] : static_cast<uint8_t>((m_Data[at] << shift) | (m_Data[at + 1] >> (8 - shift)));
            m_ReadBit += 8;
        }
        const size_t rest = bitCount % 8;
        if (rest != 0)
        {
            uint8_t value = 0;
            for (size_t b = 0; b < rest; ++b)
            {
                ReadBit(bit);
                value = static_cast<uint8_t>((value << 1) | (bit ? 1u : 0u));
            }
            output[wholeBytes] = value;
        }
        return true;
    }

    bool BitStream::ReadBytes(void* output, size_t byteCount)
    {
        if (GetNumberOfUnreadBits() < byteCount * 8)
            return false;
        if (m_ReadBit % 8 == 0)
        {
            // An empty vector may give a null data pointer, which memcpy must not get even for 0
            // bytes.
            if (byteCount != 0)
                std::memcpy(output, m_Data.data() + m_ReadBit / 8, byteCount);
            m_ReadBit += byteCount * 8;
            return true;
        }
        return ReadBits(static_cast<uint8_t*>(output), byteCount * 8);
    }

    bool BitStream::ReadUInt16(uint16_t& value)
    {
        uint8_t bytes[2];
        if (!ReadBytes(bytes, 2))
            return false;
        value = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
        return true;
    }

    bool BitStream::ReadUInt32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!ReadBytes(bytes, 4))
            return false;
        // The high bytes are widened before shifting, as a byte promotes to a signed int, which
        // 0x80 << 24 would not fit. The bytes 0, 1, 0, 0 give 65536.
        value = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
        return true;
    }

    bool BitStream::ReadInt32(int32_t& value)
    {
        uint32_t raw = 0;
        if (!ReadUInt32(raw))
            return false;
        value = static_cast<int32_t>(raw);
        return true;
    }

    bool BitStream::ReadUInt64(uint64_t& value)
    {
        // All 64 bits are checked first: with 40 left, the first half would succeed and move the
        // read position before the second failed.
        if (GetNumberOfUnreadBits() < 64)
            return false;
        uint32_t high = 0;
        uint32_t low = 0;
        ReadUInt32(high);
        ReadUInt32(low);
        value = (static_cast<uint64_t>(high) << 32) | low;
        return true;
    }

    bool BitStream::ReadAddress(SystemAddress& address)
    {
        // Checks the 4 address bytes and 2 port bytes together, so a short stream cannot leave a
        // new host beside the old port.
        if (GetNumberOfUnreadBits() < 48)
            return false;
        uint8_t bytes[4];
        ReadBytes(bytes, 4);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(~byte);
        std::memcpy(&address.binaryAddress, bytes, 4);
        return ReadUInt16(address.port);
    }

    bool BitStream::ReadString(std::string& text)
    {
        // Kept because reading the length moves the position; when the text turns out too long or
        // incomplete, the position goes back to before the length.
        const size_t start = m_ReadBit;
        uint16_t length = 0;
        if (!ReadUInt16(length))
            return false;
        if (length > kMaxStringBytes || GetNumberOfUnreadBits() < static_cast<size_t>(length) * 8)
        {
            m_ReadBit = start;
            return false;
        }
        // Sized only after the check, so a false length cannot cause an allocation the stream does
        // not back.
        text.resize(length);
        return ReadBytes(text.data(), length);
    }

    bool BitStream::IgnoreBits(size_t bitCount)
    {
        // Asking to skip more than is left moves nothing, not even as far as the end.
        if (GetNumberOfUnreadBits() < bitCount)
            return false;
        m_ReadBit += bitCount;
        return true;
    }
} // namespace NetworkKit
