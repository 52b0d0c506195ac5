#pragma once
// Bounds-checked reads of big-endian integers and NUL-terminated strings from a byte range, for the streamed
// bundle's header and directory. A read that would pass the end fails and leaves the position where it was.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class BigEndianReader
{
public:
    BigEndianReader(const uint8_t* start, const uint8_t* end) : m_Start(start), m_Position(start), m_End(end) {}

    bool ReadU32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = uint32_t(m_Position[0]) << 24 | uint32_t(m_Position[1]) << 16 | uint32_t(m_Position[2]) << 8 |
                uint32_t(m_Position[3]);
        m_Position += 4;
        return true;
    }

    /// The bytes up to the next NUL, which must lie before the end; the NUL is consumed.
    bool ReadCString(std::string& text)
    {
        if (Remaining() == 0)
            return false;
        const void* nul = std::memchr(m_Position, 0, Remaining());
        if (nul == nullptr)
            return false;
        const uint8_t* stop = static_cast<const uint8_t*>(nul);
        text.assign(reinterpret_cast<const char*>(m_Position), size_t(stop - m_Position));
        m_Position = stop + 1;
        return true;
    }

    size_t Remaining() const { return size_t(m_End - m_Position); }
    size_t Offset() const { return size_t(m_Position - m_Start); }

private:
    const uint8_t* m_Start;
    const uint8_t* m_Position;
    const uint8_t* m_End;
};
