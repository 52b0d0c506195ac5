#pragma once
// The instance-ID map's hash: Robert Jenkins' 32-bit integer hash. Run-time IDs step by 2 and file IDs are dense,
// so a plain identity hash would fill every other bucket of a power-of-two table.

#include <cstddef>
#include <cstdint>

struct InstanceIDHash
{
    static constexpr uint32_t Hash(uint32_t a)
    {
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
    size_t operator()(int32_t instanceID) const { return Hash(static_cast<uint32_t>(instanceID)); }
};
