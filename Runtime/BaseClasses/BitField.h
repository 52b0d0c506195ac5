#pragma once
// A layer mask as files store it: one 32-bit word of layer bits, bit n standing for layer n.

#include <cstdint>

struct BitField
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Bits, "m_Bits"); }
};
