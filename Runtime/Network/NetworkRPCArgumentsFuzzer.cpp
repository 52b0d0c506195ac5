// The argument reader of an arriving RPC over any bytes, against a declaration the first byte picks (one parameter
// type per 4 bits of the next bytes). Whatever arrives, the reader stays inside the stream, and a byte array it
// accepts is never longer than the input.

#include "Runtime/Network/NetworkRPCArguments.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t parameterCount = 1 + data[0] % 6;
    if (size < 1 + (parameterCount + 1) / 2)
        return 0;
    std::vector<RPCParameter> declared;
    for (size_t i = 0; i < parameterCount; ++i)
    {
        const uint8_t nibble = (data[1 + i / 2] >> ((i % 2) * 4)) & 0x0F;
        const auto type = static_cast<RPCValueType>(nibble % (static_cast<int>(RPCValueType::Unsupported) + 1));
        declared.push_back(RPCParameter{type, "T"});
    }
    const size_t start = 1 + (parameterCount + 1) / 2;
    NetworkKit::BitStream stream(data + start, size - start);
    std::vector<RPCValue> values;
    if (UnpackRPCArguments(declared, stream, NetworkMessageInfo(), values))
    {
        if (values.size() != declared.size())
            std::abort();
        for (const RPCValue& value : values)
        {
            if (value.bytes.size() > size || value.text.size() > size)
                std::abort();
        }
    }
    return 0;
}
