// The reader of "__RPCNetworkInstantiate" parameters over any bytes. Whatever arrives, it never reserves more view
// IDs than the stream could hold, and what it accepts writes back to the same fields.

#include "Runtime/Network/NetworkManager.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetworkKit::BitStream stream(data, size);
    NetworkInstantiateParameters parameters;
    std::string error;
    if (!ReadNetworkInstantiateParameters(stream, parameters, error))
        return 0;
    if (parameters.viewIDs.size() * 16 > size * 8)
        std::abort();
    NetworkKit::BitStream written;
    WriteNetworkInstantiateParameters(written, parameters);
    NetworkInstantiateParameters again;
    if (!ReadNetworkInstantiateParameters(written, again, error) || again.viewIDs != parameters.viewIDs ||
        !(again.asset == parameters.asset) || again.group != parameters.group ||
        again.componentIndex != parameters.componentIndex)
        std::abort();
    return 0;
}
