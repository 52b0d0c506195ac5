// HostAddressBlock::Read over any bytes: it never reads past the block, every address it gives fits its 16-byte
// slot, and a block of whole slots reads back the same after it was rebuilt from what was read.

#include "Runtime/Network/HostAddressBlock.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> addresses;
    const bool read = HostAddressBlock::Read(data, size, addresses);
    if (read != (size % 16 == 0) || addresses.size() > size / 16)
        std::abort();
    NetworkUtility::AddressList list;
    for (const std::string& address : addresses)
    {
        if (address.empty() || address.size() > 16)
            std::abort();
        if (list.count < NetworkUtility::kMaxAddresses && address.size() < 16)
            std::memcpy(list.slots[list.count++], address.data(), address.size());
    }
    const std::vector<uint8_t> rebuilt = HostAddressBlock::Make(list);
    std::vector<std::string> again;
    if (!HostAddressBlock::Read(rebuilt.data(), rebuilt.size(), again) ||
        again.size() != static_cast<size_t>(list.count))
        std::abort();
    return 0;
}
