/*
 * Packs a host's address slots into one byte block and splits such a block back into strings,
 * checking its length first.
 */
#include "Runtime/Network/HostAddressBlock.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace HostAddressBlock
{
    std::vector<uint8_t> Make(const NetworkUtility::AddressList& list)
    {
        // A negative count gives an empty block. A positive one must not exceed the slots in the
        // list, as the bytes are copied straight from the first slot on.
        const size_t count = list.count > 0 ? static_cast<size_t>(list.count) : 0;
        const auto* first = reinterpret_cast<const uint8_t*>(list.slots[0]);
        return std::vector<uint8_t>(first, first + count * NetworkUtility::kAddressSlotSize);
    }

    bool Read(const uint8_t* data, size_t size, std::vector<std::string>& addresses)
    {
        addresses.clear();
        constexpr size_t kSlot = NetworkUtility::kAddressSlotSize;
        if (size % kSlot != 0)
        {
            FENRA_ERROR(
                FormatString("Malformed data inside IP information packet. Size was %d", static_cast<int>(size)));
            return false;
        }
        // The length check above guarantees a whole slot at each offset; size 0 skips the loop and
        // returns true with no address.
        for (size_t offset = 0; offset < size && data[offset] != 0; offset += kSlot)
            addresses.push_back(NetworkUtility::ReadAddressSlot(reinterpret_cast<const char*>(data + offset), kSlot));
        return true;
    }
} // namespace HostAddressBlock
