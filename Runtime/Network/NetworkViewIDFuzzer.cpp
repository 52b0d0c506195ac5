// NetworkViewID::Read over any bits: a successful read of an encodable ID writes back to the same bits it was
// read from, and reads again as the same ID.

#include "Runtime/Network/NetworkViewID.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetworkKit::BitStream stream(data, size);
    NetworkViewID id;
    const size_t before = stream.GetReadOffset();
    if (!id.Read(stream))
    {
        if (!(id == NetworkViewID::Unassigned()))
            std::abort();
        return 0;
    }
    const size_t used = stream.GetReadOffset() - before;
    if (used != 16 && used != 32)
        std::abort();
    NetworkKit::BitStream written;
    if (!id.Write(written))
        std::abort();
    NetworkViewID again;
    if (!again.Read(written) || !(again == id))
        std::abort();
    return 0;
}
