/*
 * Packs floats, unsigned integers and rotations into one byte array as fixed-width items, and
 * unpacks them again. Each store method sets the item count, sizes the array with zero bytes and
 * hands its items to WriteItem at position i times the width; the load methods walk the same
 * positions through ReadItem. The width is m_BitSize for floats and integers but a constant 32 for
 * rotations, so a vector has to be loaded by the method that matches how it was stored.
 */
#include "Runtime/Utilities/PackedBitVector.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace
{
    constexpr uint32_t kMaxBits = 32;
    constexpr uint32_t kRotationBits = 32;

    uint64_t MaxItem(uint32_t bits)
    {
        // The shift is done in 64 bits so that a width of 32 is defined and gives 0xFFFFFFFF; 5
        // bits give 31 and 0 bits give 0.
        return (uint64_t(1) << bits) - 1;
    }

    // value * maxItem truncated toward zero, for value in [0, 1]; the float product can round past the largest
    // item for wide items, and never may.
    uint32_t Quantise(float unit, uint32_t bits)
    {
        const uint64_t maxItem = MaxItem(bits);
        const double scaled = static_cast<double>(unit * static_cast<float>(maxItem));
        // At 32 bits the float form of 4294967295 is 4294967296, so a unit of 1 lands above the
        // top item and would not fit the return type.
        if (scaled >= static_cast<double>(maxItem))
            return static_cast<uint32_t>(maxItem);
        return static_cast<uint32_t>(scaled);
    }

    // Clamps to [0, 1]; not-a-number becomes 0.
    float ClampUnit(float value)
    {
        // The negated test also catches NaN, which value <= 0.0f would let through.
        if (!(value > 0.0f))
            return 0.0f;
        return value > 1.0f ? 1.0f : value;
    }

    // Bits of each kept rotation component, by its index, for each dropped component.
    uint32_t RotationComponentBits(int dropped, int component)
    {
        // The widths add up to 9 + 10 + 10 = 29 bits, which with 3 header bits fill the 32-bit
        // item. With component 3 dropped, component 0 gets the 9 bits.
        return component == (dropped + 1) % 4 ? 9 : 10;
    }
} // namespace

uint32_t PackedBitVector::ReadItem(uint64_t bitPosition, uint32_t bits) const
{
    const size_t size = m_Data.size();
    size_t index = static_cast<size_t>(bitPosition >> 3);
    uint32_t shift = static_cast<uint32_t>(bitPosition & 7);
    uint64_t value = 0;
    uint32_t gathered = 0;
    while (gathered < bits)
    {
        // Takes bits up to the end of the current byte. 20 bits from position 20 start at byte 2,
        // bit 4, and come in pieces of 4, 8 and 8.
        const uint32_t take = std::min(8 - shift, bits - gathered);
        const uint32_t byte = index < size ? m_Data[index] : 0;
        value |= static_cast<uint64_t>((byte >> shift) & ((1u << take) - 1)) << gathered;
        gathered += take;
        shift += take;
        if (shift == 8)
        {
            shift = 0;
            ++index;
        }
    }
    return static_cast<uint32_t>(value);
}

void PackedBitVector::WriteItem(uint64_t bitPosition, uint32_t bits, uint32_t value)
{
    const size_t size = m_Data.size();
    size_t index = static_cast<size_t>(bitPosition >> 3);
    uint32_t shift = static_cast<uint32_t>(bitPosition & 7);
    uint32_t written = 0;
    // Bits that would land past the array are dropped, so the array has to be sized before items
    // are written.
    while (written < bits && index < size)
    {
        const uint32_t take = std::min(8 - shift, bits - written);
        const uint32_t piece = static_cast<uint32_t>((static_cast<uint64_t>(value) >> written) & ((1u << take) - 1));
        m_Data[index] |= static_cast<uint8_t>(piece << shift);
        written += take;
        shift += take;
        if (shift == 8)
        {
            shift = 0;
            ++index;
        }
    }
}

void PackedBitVector::Clear()
{
    m_NumItems = 0;
    m_BitSize = 0;
    m_Data.clear();
}

bool PackedBitVector::ValidateItems(uint32_t bitsPerItem)
{
    // ByteSizeFor multiplies in 64 bits, so a huge stored count cannot wrap to a small size. 10
    // items of 7 bits are 70 bits and need 9 bytes.
    const uint64_t needed = ByteSizeFor(m_NumItems, bitsPerItem);
    if (bitsPerItem <= kMaxBits && m_Data.size() >= needed)
        return true;
    // Logged before Clear, which zeroes the count that the message reports.
    FENRA_ERROR(FormatString("PackedBitVector: %u items of %u bits do not fit in %u bytes of data; the vector is "
                             "read as empty",
                             m_NumItems, bitsPerItem, static_cast<uint32_t>(m_Data.size())));
    Clear();
    return false;
}

void PackedBitVector::StoreFloatItems(const float* data, uint32_t count, int32_t bitSize, bool adjustBitSize)
{
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i)
    {
        // A NaN fails both comparisons and leaves the bounds alone; it ends up stored as item 0.
        minimum = std::min(minimum, data[i]);
        maximum = std::max(maximum, data[i]);
    }
    m_Range = maximum - minimum;
    m_Start = minimum;

    int64_t bits = bitSize;
    // Only a positive, finite range has a logarithm that says anything about the step.
    if (adjustBitSize && m_Range > 0.0f && std::isfinite(m_Range))
        bits += static_cast<int64_t>(std::ceil(std::log2(m_Range)));
    bits = std::clamp<int64_t>(bits, 0, kMaxBits);
    m_BitSize = static_cast<uint8_t>(bits);

    m_NumItems = count;
    m_Data.assign(ByteSizeFor(count, m_BitSize), 0);
    // The zero fill already stands for item 0 everywhere, and returning here avoids dividing by a
    // zero range.
    if (m_BitSize == 0 || !(m_Range > 0.0f))
        return;

    const float inverseRange = 1.0f / m_Range;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float unit = ClampUnit((data[i] - m_Start) * inverseRange);
        WriteItem(uint64_t(i) * m_BitSize, m_BitSize, Quantise(unit, m_BitSize));
    }
}

void PackedBitVector::LoadFloatItems(float* output, uint32_t first, int32_t count) const
{
    const uint32_t total = count < 0 ? m_NumItems : static_cast<uint32_t>(count);
    // With no bits the scale below would be 0 and each item would come out as 0 / 0.
    if (m_BitSize == 0)
    {
        std::fill(output, output + total, m_Start);
        return;
    }
    // Items per unit of value. A zero range makes this infinite, so the items divide to 0 and the
    // output is m_Start.
    const float scale = static_cast<float>(MaxItem(m_BitSize)) * (1.0f / m_Range);
    for (uint32_t j = 0; j < total; ++j)
    {
        const uint32_t item = ReadItem((uint64_t(first) + j) * m_BitSize, m_BitSize);
        output[j] = static_cast<float>(item) / scale + m_Start;
    }
}

void PackedBitVector::StoreIntegerItems(const uint32_t* data, uint32_t count)
{
    uint32_t maximum = 0;
    for (uint32_t i = 0; i < count; ++i)
        maximum = std::max(maximum, data[i]);
    // The exact width: a float logarithm would lose the top bit of values from 2^24 on.
    m_BitSize = static_cast<uint8_t>(std::bit_width(maximum));
    m_NumItems = count;
    m_Data.assign(ByteSizeFor(count, m_BitSize), 0);
    for (uint32_t i = 0; i < count && m_BitSize > 0; ++i)
        WriteItem(uint64_t(i) * m_BitSize, m_BitSize, data[i]);
}

void PackedBitVector::StoreIntegerItems(const uint16_t* data, uint32_t count)
{
    std::vector<uint32_t> wide(data, data + count);
    StoreIntegerItems(wide.data(), count);
}

template <class T> void PackedBitVector::LoadIntegers(T* output) const
{
    const uint32_t mask = static_cast<uint32_t>(MaxItem(m_BitSize));
    for (uint32_t i = 0; i < m_NumItems; ++i)
        output[i] = static_cast<T>(ReadItem(uint64_t(i) * m_BitSize, m_BitSize) & mask);
}

void PackedBitVector::LoadIntegerItems(uint32_t* output) const
{
    LoadIntegers(output);
}

void PackedBitVector::LoadIntegerItems(uint16_t* output) const
{
    LoadIntegers(output);
}

void PackedBitVector::StoreRotationItems(const Quaternionf* data, uint32_t count)
{
    m_NumItems = count;
    m_BitSize = 0;
    m_Data.assign(ByteSizeFor(count, kRotationBits), 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Quaternionf& q = data[i];
        // Ties keep the earlier component.
        int dropped = 0;
        for (int c = 1; c < 4; ++c)
        {
            if (std::fabs(q[c]) > std::fabs(q[dropped]))
                dropped = c;
        }
        // Bits 0 and 1 hold the dropped index, bit 2 its sign, and the kept components follow from
        // bit 3 in index order.
        uint32_t item = static_cast<uint32_t>(dropped);
        if (q[dropped] < 0.0f)
            item |= 4;
        uint32_t position = 3;
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const uint32_t bits = RotationComponentBits(dropped, c);
            // Maps [-1, 1] to [0, 1] and truncates: a component of 0 in 10 bits scales to 511.5
            // and is stored as 511.
            item |= Quantise(ClampUnit((q[c] + 1.0f) * 0.5f), bits) << position;
            position += bits;
        }
        WriteItem(uint64_t(i) * kRotationBits, kRotationBits, item);
    }
}

void PackedBitVector::LoadRotationItems(Quaternionf* output) const
{
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t item = ReadItem(uint64_t(i) * kRotationBits, kRotationBits);
        const int dropped = static_cast<int>(item & 3);
        Quaternionf q;
        uint32_t position = 3;
        float sumOfSquares = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const uint32_t bits = RotationComponentBits(dropped, c);
            const uint32_t stored = (item >> position) & static_cast<uint32_t>(MaxItem(bits));
            position += bits;
            // Dividing by half the top item undoes the mapping: in 10 bits 0 gives -1, 1023 gives
            // 1 and 511 gives about -0.001.
            q[c] = static_cast<float>(stored / (static_cast<double>(MaxItem(bits)) * 0.5) - 1.0);
            sumOfSquares += q[c] * q[c];
        }
        // Corrupt items can make the kept components too long; the dropped one is then 0, not NaN.
        q[dropped] = std::sqrt(std::max(0.0f, 1.0f - sumOfSquares));
        if ((item & 4) != 0)
            q[dropped] = -q[dropped];
        output[i] = q;
    }
}
