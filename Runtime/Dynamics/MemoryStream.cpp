/*
 * Keeps a block of bytes with separate read and write positions, so values come back in the order
 * they were stored. Typed reads and stores all pass through ReadBuffer and StoreBuffer, which copy
 * raw bytes in the machine's own byte order with no type tags. Reader and writer must therefore
 * agree on the sequence of types.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include "Runtime/Utilities/Log.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
    // A refused read leaves the value zeroed, so callers of the typed reads cannot tell a stored
    // zero from the end of data.
    template <class T> T ReadValue(const MemoryStream& stream)
    {
        T value{};
        stream.ReadBuffer(&value, sizeof(T));
        return value;
    }
} // namespace

MemoryStream::MemoryStream(uint8_t* data, size_t size) : m_OwnsBuffer(data == nullptr), m_Capacity(size), m_Data(data)
{
    if (m_OwnsBuffer)
    {
        // malloc(0) may answer null; keep a real block so that growth has one rule.
        m_Data = static_cast<uint8_t*>(std::malloc(size != 0 ? size : 1));
        if (m_Data == nullptr)
        {
            FENRA_ERROR("MemoryStream: out of memory");
            // With zero capacity, non-empty reads fail, and a later store can still allocate
            // because realloc accepts null.
            m_Capacity = 0;
        }
    }
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        std::free(m_Data);
}

bool MemoryStream::ReadBuffer(void* destination, size_t size) const
{
    // Testing size first keeps the subtraction from wrapping. With capacity 8 and position 6, a
    // 4-byte read fails since 6 > 4, and the position stays put.
    if (size > m_Capacity || m_ReadPosition > m_Capacity - size)
        return false;
    if (size != 0)
        std::memcpy(destination, m_Data + m_ReadPosition, size);
    m_ReadPosition += size;
    return true;
}

uint8_t MemoryStream::ReadByte() const
{
    return ReadValue<uint8_t>(*this);
}

uint16_t MemoryStream::ReadWord() const
{
    return ReadValue<uint16_t>(*this);
}

uint32_t MemoryStream::ReadDword() const
{
    return ReadValue<uint32_t>(*this);
}

float MemoryStream::ReadFloat() const
{
    return ReadValue<float>(*this);
}

double MemoryStream::ReadDouble() const
{
    return ReadValue<double>(*this);
}

MemoryStream& MemoryStream::StoreBuffer(const void* source, size_t size)
{
    // An exact fit also grows: capacity 8, position 4 and size 4 give a capacity of 4104.
    if (m_WritePosition + size >= m_Capacity)
    {
        const size_t growth = size <= 4096 ? 4096 : 2 * size;
        if (size > std::numeric_limits<size_t>::max() / 4 || m_Capacity > std::numeric_limits<size_t>::max() - growth)
        {
            FENRA_ERROR("MemoryStream: a store of this size cannot be held");
            return *this;
        }
        const size_t capacity = m_Capacity + growth;
        // A failed realloc leaves the old block valid, so m_Data is replaced only after the null
        // check.
        uint8_t* data = static_cast<uint8_t*>(m_OwnsBuffer ? std::realloc(m_Data, capacity) : std::malloc(capacity));
        if (data == nullptr)
        {
            FENRA_ERROR("MemoryStream: out of memory");
            return *this;
        }
        // Caller memory is copied, never taken over or freed.
        if (!m_OwnsBuffer && m_WritePosition != 0)
            std::memcpy(data, m_Data, m_WritePosition);
        m_Data = data;
        m_Capacity = capacity;
        m_OwnsBuffer = true;
    }
    if (size != 0)
        std::memcpy(m_Data + m_WritePosition, source, size);
    m_WritePosition += size;
    return *this;
}

MemoryStream& MemoryStream::StoreByte(uint8_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

MemoryStream& MemoryStream::StoreWord(uint16_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

MemoryStream& MemoryStream::StoreDword(uint32_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

MemoryStream& MemoryStream::StoreFloat(float value)
{
    return StoreBuffer(&value, sizeof(value));
}

// A failed store is only logged; the returned reference lets a chain carry on without that value.
MemoryStream& MemoryStream::StoreDouble(double value)
{
    return StoreBuffer(&value, sizeof(value));
}
