#pragma once
// The "IP address" cell of a host row: the host's local IPv4 addresses as 16-byte slots of zero-ended dotted
// text. A host builds it from its address list; a peer reading a master server's answer never trusts a slot to
// end inside its 16 bytes.

#include "Runtime/Network/NetworkUtility.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HostAddressBlock
{
    /// The listed slots, 16 bytes each.
    std::vector<uint8_t> Make(const NetworkUtility::AddressList& list);
    /// The addresses of a block, up to the first slot that starts with a zero byte. A length that is not a multiple
    /// of 16 logs "Malformed data inside IP information packet. Size was %d" and gives no address (false).
    bool Read(const uint8_t* data, size_t size, std::vector<std::string>& addresses);
} // namespace HostAddressBlock
