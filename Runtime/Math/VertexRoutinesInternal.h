#pragma once
// What the skinning and strided-transform routines share: vertex records are read and written a float at a time
// through memcpy, so they need 4-byte alignment only and never break the aliasing rules.

#include <cstdint>
#include <cstring>

namespace VertexRoutines
{
    inline float LoadFloat(const uint8_t* address)
    {
        float value;
        std::memcpy(&value, address, sizeof(value));
        return value;
    }

    inline void StoreFloat(uint8_t* address, float value)
    {
        std::memcpy(address, &value, sizeof(value));
    }
} // namespace VertexRoutines
