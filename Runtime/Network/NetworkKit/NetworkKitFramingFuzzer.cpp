// The kit's own framing over any bytes, as a remote system could send them: the connect request and answer, the
// named-RPC record and the unconnected datagrams. Whatever is accepted must write back to the same bytes.

#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"

#include <cstdlib>
#include <cstring>

using namespace NetworkKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Framing::ConnectRequest request;
    if (Framing::ReadConnectRequest(data, size, request))
    {
        const std::vector<uint8_t> back = Framing::WriteConnectRequest(request);
        if (back.size() != size || std::memcmp(back.data(), data, size) != 0)
            std::abort();
    }
    Framing::ConnectAnswer answer;
    if (Framing::ReadConnectAnswer(data, size, answer))
    {
        const std::vector<uint8_t> back = Framing::WriteConnectAnswer(answer);
        if (back.size() != size || std::memcmp(back.data(), data, size) != 0)
            std::abort();
    }
    Framing::RPCRecord record;
    if (Framing::ReadRPC(data, size, record))
    {
        if (record.bits.size() != (record.bitCount + 7) / 8 || record.name.size() > Framing::kMaxRPCNameBytes)
            std::abort();
        BitStream parameters;
        parameters.WriteBits(record.bits.data(), record.bitCount - record.bitCount % 8);
        for (uint32_t bit = record.bitCount - record.bitCount % 8; bit < record.bitCount; ++bit)
            parameters.WriteBit(((record.bits[bit / 8] >> (7 - bit % 8)) & 1u) != 0);
        BitStream out;
        Framing::WriteRPC(out, record.name, record.hasTimestamp ? &record.timestamp : nullptr, parameters);
        Framing::RPCRecord again;
        if (!Framing::ReadRPC(out.GetData(), out.GetNumberOfBytesUsed(), again) || again.name != record.name ||
            again.bits != record.bits || again.timestamp != record.timestamp)
            std::abort();
    }
    uint64_t time = 0;
    const Framing::DatagramKind kind = Framing::ReadDatagram(data, size, time);
    if (kind != Framing::DatagramKind::None)
    {
        uint8_t back[Framing::kDatagramSize];
        Framing::WriteDatagram(kind, time, back);
        if (std::memcmp(back, data, sizeof(back)) != 0)
            std::abort();
    }
    // The bit stream's own readers never step past the data.
    BitStream stream(data, size);
    std::string text;
    SystemAddress address;
    while (stream.ReadString(text) || stream.ReadAddress(address) || stream.IgnoreBits(1))
    {
    }
    return 0;
}
