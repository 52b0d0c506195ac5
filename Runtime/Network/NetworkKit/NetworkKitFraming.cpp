/*
 * Turns connect requests, connect answers, named RPC records and unconnected datagrams into bytes
 * and back. The writers build a BitStream field by field and the readers take the same fields in
 * the same order, so a change to one side needs the same change in the other. A reader fills a
 * local value first and hands it to the caller on success alone, which leaves the caller's object
 * as it was after a refusal. Datagrams skip the BitStream and use a fixed byte layout.
 */
#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"

#include <cstring>

namespace NetworkKit::Framing
{
    namespace
    {
        constexpr uint8_t kDatagramMark[4] = {0xFE, 'F', 'N', 'K'};

        // ReadConnectAnswer refuses a result outside these four, so code that acts on an answer
        // has no further values to handle.
        bool IsAnswerResult(uint8_t result)
        {
            return result == MessageID::kConnectionRequestAccepted || result == MessageID::kAlreadyConnected ||
                   result == MessageID::kNoFreeIncomingConnections || result == MessageID::kInvalidPassword;
        }

        // Copies the used bytes out, because the stream they belong to is a local of the calling
        // writer.
        std::vector<uint8_t> Bytes(const BitStream& stream)
        {
            return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        }
    } // namespace

    std::vector<uint8_t> WriteConnectRequest(const ConnectRequest& request)
    {
        BitStream out;
        out.WriteUInt8(kConnectRequest);
        out.WriteUInt64(request.guid.value);
        // Cut to the limit, since ReadConnectRequest refuses a longer password.
        out.WriteString(request.password.substr(0, kMaxPasswordBytes));
        return Bytes(out);
    }

    bool ReadConnectRequest(const uint8_t* data, size_t size, ConnectRequest& request)
    {
        BitStream in(data, size);
        uint8_t id = 0;
        ConnectRequest read;
        if (!in.ReadUInt8(id) || id != kConnectRequest || !in.ReadUInt64(read.guid.value) ||
            !in.ReadString(read.password))
            return false;
        // Unread bits mean the message is longer than its fields, so it is refused rather than cut
        // short.
        if (read.password.size() > kMaxPasswordBytes || in.GetNumberOfUnreadBits() != 0)
            return false;
        request = std::move(read);
        return true;
    }

    std::vector<uint8_t> WriteConnectAnswer(const ConnectAnswer& answer)
    {
        BitStream out;
        out.WriteUInt8(kConnectAnswer);
        out.WriteUInt8(answer.result);
        out.WriteUInt64(answer.guid.value);
        out.WriteAddress(answer.seenAs);
        return Bytes(out);
    }

    bool ReadConnectAnswer(const uint8_t* data, size_t size, ConnectAnswer& answer)
    {
        BitStream in(data, size);
        uint8_t id = 0;
        ConnectAnswer read;
        if (!in.ReadUInt8(id) || id != kConnectAnswer || !in.ReadUInt8(read.result) ||
            !in.ReadUInt64(read.guid.value) || !in.ReadAddress(read.seenAs) || in.GetNumberOfUnreadBits() != 0)
            return false;
        if (!IsAnswerResult(read.result))
            return false;
        answer = read;
        return true;
    }

    // A null timestamp writes a cleared flag and no time; ReadRPC reads the time only when the
    // flag is set.
    void WriteRPC(BitStream& out, const std::string& name, const uint64_t* timestamp, const BitStream& parameters)
    {
        out.WriteUInt8(MessageID::kRPC);
        out.WriteString(name.substr(0, kMaxRPCNameBytes));
        out.WriteBit(timestamp != nullptr);
        if (timestamp != nullptr)
            out.WriteUInt64(*timestamp);
        const size_t bitCount = parameters.GetNumberOfBitsUsed();
        out.WriteUInt32(static_cast<uint32_t>(bitCount));
        // Whole bytes go first: of 13 bits, 13 - 13 % 8 = 8 are written here and the other 5 one
        // by one below.
        out.WriteBits(parameters.GetData(), bitCount - bitCount % 8);
        if (bitCount % 8 != 0)
        {
            // The last partial byte holds its bits at the top; write them in that order.
            const uint8_t last = parameters.GetData()[bitCount / 8];
            for (size_t bit = 0; bit < bitCount % 8; ++bit)
                out.WriteBit(((last >> (7 - bit)) & 1u) != 0);
        }
    }

    bool ReadRPC(const uint8_t* data, size_t size, RPCRecord& record)
    {
        BitStream in(data, size);
        uint8_t id = 0;
        RPCRecord read;
        if (!in.ReadUInt8(id) || id != MessageID::kRPC || !in.ReadString(read.name))
            return false;
        if (read.name.empty() || read.name.size() > kMaxRPCNameBytes)
            return false;
        if (!in.ReadBit(read.hasTimestamp))
            return false;
        if (read.hasTimestamp && !in.ReadUInt64(read.timestamp))
            return false;
        if (!in.ReadUInt32(read.bitCount))
            return false;
        // The parameters fill the rest, up to the padding of the last byte.
        const size_t unread = in.GetNumberOfUnreadBits();
        // For 13 parameter bits, 13 to 20 unread bits pass. Fewer would leave parameters missing,
        // and 8 or more left over would be a whole extra byte. This check comes before the
        // allocation, so a false count cannot ask for more memory than the data justifies.
        if (read.bitCount > unread || unread - read.bitCount >= 8)
            return false;
        // Rounded up to whole bytes and zeroed: 13 bits take (13 + 7) / 8 = 2 bytes, and the 3
        // spare bits stay 0.
        read.bits.assign((read.bitCount + 7) / 8, 0);
        bool bit = false;
        for (uint32_t i = 0; i < read.bitCount; ++i)
        {
            in.ReadBit(bit);
            if (bit)
                read.bits[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
        }
        record = std::move(read);
        return true;
    }

    void WriteDatagram(DatagramKind kind, uint64_t time, uint8_t (&out)[kDatagramSize])
    {
        std::memcpy(out, kDatagramMark, 4);
        out[4] = static_cast<uint8_t>(kind);
        // The highest byte goes first whatever the host's byte order: a time of 0x0102 puts 1 in
        // out[11] and 2 in out[12].
        for (int i = 0; i < 8; ++i)
            out[5 + i] = static_cast<uint8_t>(time >> (56 - 8 * i));
    }

    DatagramKind ReadDatagram(const uint8_t* data, size_t size, uint64_t& time)
    {
        // The size is compared first, so a short datagram is refused before its bytes are touched.
        if (size != kDatagramSize || std::memcmp(data, kDatagramMark, 4) != 0)
            return DatagramKind::None;
        const uint8_t kind = data[4];
        // Kinds 1 to 4 pass; 0 and 5 upwards are refused before the cast to the enum.
        if (kind < static_cast<uint8_t>(DatagramKind::Ping) || kind > static_cast<uint8_t>(DatagramKind::PunchAnswer))
            return DatagramKind::None;
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | data[5 + i];
        time = value;
        return static_cast<DatagramKind>(kind);
    }
} // namespace NetworkKit::Framing
