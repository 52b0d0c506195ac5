#pragma once
// PackedBitVector: a count of items of a fixed number of bits each, packed least significant bit first.
//
// Item i of b bits occupies stream bits i*b to i*b + b - 1; stream bit k is bit (k mod 8) of byte k / 8. The
// data holds ceil(count * b / 8) bytes and the bits past the last item are zero. Three forms share the type name
// "PackedBitVector" and differ in what an item means and which fields are stored:
//   PackedFloatVector     floats quantised over [m_Start, m_Start + m_Range] with m_BitSize bits
//   PackedIntegerVector   unsigned integers of m_BitSize bits
//   PackedRotationVector  unit quaternions of 32 bits: the largest component dropped, the other three quantised
// A field's type fixes its form. Vectors read from files are checked after reading: one whose data cannot hold
// its items is logged and read as empty, so decoding never reads past the data.

#include "Runtime/Math/Quaternion.h"

#include <cstdint>
#include <vector>

class PackedBitVector
{
public:
    /// Packs count floats with bitSize bits each. With adjustBitSize the bit size grows by ceil(log2(range)),
    /// which lowers it for ranges below 1; the result is kept within 0 to 32 bits. Equal values (range 0) are
    /// all stored as 0.
    void StoreFloatItems(const float* data, uint32_t count, int32_t bitSize, bool adjustBitSize);
    /// Writes count floats, item first + j to output j; count -1 means the item count. Items past the stored
    /// ones read as zero bits, that is as m_Start.
    void LoadFloatItems(float* output, uint32_t first = 0, int32_t count = -1) const;

    /// Packs the values with just enough bits for the largest (0 bits when all are 0).
    void StoreIntegerItems(const uint32_t* data, uint32_t count);
    void StoreIntegerItems(const uint16_t* data, uint32_t count);
    /// All items in order, each masked to the bit size; output holds the item count.
    void LoadIntegerItems(uint32_t* output) const;
    void LoadIntegerItems(uint16_t* output) const;

    void StoreRotationItems(const Quaternionf* data, uint32_t count);
    /// output holds the item count.
    void LoadRotationItems(Quaternionf* output) const;

    uint32_t GetNumItems() const { return m_NumItems; }
    uint8_t GetBitSize() const { return m_BitSize; }
    float GetRange() const { return m_Range; }
    float GetStart() const { return m_Start; }
    const std::vector<uint8_t>& GetData() const { return m_Data; }
    /// The bytes that count items of bits each take.
    static uint64_t ByteSizeFor(uint64_t count, uint32_t bits) { return (count * bits + 7) / 8; }

    /// One item of bits (0 to 32) bits starting at stream bit bitPosition; bytes past the data read as zero.
    uint32_t ReadItem(uint64_t bitPosition, uint32_t bits) const;
    /// ORs value's low bits into the stream, so the bytes must start out zero.
    void WriteItem(uint64_t bitPosition, uint32_t bits, uint32_t value);

protected:
    /// Empties the vector, logged, when its data holds fewer than its items of bitsPerItem bits, or the bit size
    /// exceeds 32. True when the vector was left as it was.
    bool ValidateItems(uint32_t bitsPerItem);
    void Clear();

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

private:
    template <class T> void LoadIntegers(T* output) const;
};

class PackedFloatVector : public PackedBitVector
{
public:
    static const char* GetTypeString() { return "PackedBitVector"; }
    bool ValidateAfterRead() { return ValidateItems(m_BitSize); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
        if (transfer.IsReading())
            ValidateAfterRead();
    }
};

class PackedIntegerVector : public PackedBitVector
{
public:
    static const char* GetTypeString() { return "PackedBitVector"; }
    bool ValidateAfterRead() { return ValidateItems(m_BitSize); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
        if (transfer.IsReading())
            ValidateAfterRead();
    }
};

class PackedRotationVector : public PackedBitVector
{
public:
    static const char* GetTypeString() { return "PackedBitVector"; }
    bool ValidateAfterRead() { return ValidateItems(32); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        if (transfer.IsReading())
            ValidateAfterRead();
    }
};
