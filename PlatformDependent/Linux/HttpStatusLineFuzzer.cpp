// The status line of a server's response, as the header callback hands it over.

#include "PlatformDependent/Linux/HttpStatusLine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<std::string> status = ParseHttpStatusLine(reinterpret_cast<const char*>(data), size);
    if (status && (status->size() < 3 || status->size() > size))
        __builtin_trap();
    return 0;
}
