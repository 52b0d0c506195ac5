#pragma once
// Powers of two of unsigned 32-bit values. Callers holding signed values pass their bit patterns: a negative
// value is then a large unsigned one.

#include <cstdint>

/// The least power of two not below v: 0 for 0, 1 for 1, 8 for 5, and 0 above 2^31 (the sum wraps).
constexpr uint32_t NextPowerOfTwo(uint32_t v)
{
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

/// The nearer of the powers of two around v; halfway goes up (3 gives 4, 6 gives 8).
constexpr uint32_t ClosestPowerOfTwo(uint32_t v)
{
    const uint32_t next = NextPowerOfTwo(v);
    const uint32_t previous = next / 2;
    return v - previous < next - v ? previous : next;
}

/// True for every power of two, and for 0.
constexpr bool IsPowerOfTwo(uint32_t v)
{
    return (v & (v - 1)) == 0;
}

/// The index of the highest set bit, -1 for 0.
constexpr int HighestBit(uint32_t value)
{
    constexpr int kHighestBitOfNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int base = 0;
    if (value & 0xFFFF0000u)
    {
        base += 16;
        value >>= 16;
    }
    if (value & 0xFF00u)
    {
        base += 8;
        value >>= 8;
    }
    if (value & 0xF0u)
    {
        base += 4;
        value >>= 4;
    }
    const int bit = kHighestBitOfNibble[value & 0xFu];
    return bit < 0 ? -1 : base + bit;
}
