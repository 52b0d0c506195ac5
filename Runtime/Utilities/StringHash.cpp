#include "Runtime/Utilities/StringHash.h"

uint32_t HashStringELF(std::string_view text)
{
    uint32_t h = 0;
    for (char c : text)
    {
        // Characters are taken as signed bytes, so bytes from 0x80 on subtract.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        const uint32_t g = h & 0xF0000000u;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}
