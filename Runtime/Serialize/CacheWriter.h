#pragma once
// CacheWriter: a write position in a CacheBase.
//
// Values are copied into the locked block while they fit strictly before its end; otherwise the writer moves
// on to the next block, so the pointer always lies inside a block it may write. A cache that cannot provide a
// writable block makes the writer drop the rest and CompleteWriting answer false.

#include "Runtime/Serialize/CacheBase.h"

#include <cstring>
#include <type_traits>

class CacheWriter
{
public:
    CacheWriter();
    ~CacheWriter();
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    /// Starts writing at position 0 of `cache`.
    void InitWrite(CacheBase& cache);

    template <class T> void Write(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values are copied into a cache");
        if (static_cast<size_t>(m_End - m_Current) > sizeof(T))
        {
            std::memcpy(m_Current, &value, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            Write(&value, sizeof(T));
        }
    }

    /// Any number of bytes, crossing blocks as needed.
    void Write(const void* data, size_t size);
    /// A bulk copy; the same as Write, kept as the entry for large blocks of data.
    void WriteDirect(const void* data, size_t size) { Write(data, size); }
    uint64_t GetPosition() const;
    /// Releases the block and sets the cache's length to the position; false when writing failed.
    bool CompleteWriting();

private:
    void LockBlock(size_t block);

    uint8_t* m_Current;
    uint8_t* m_BlockStart;
    uint8_t* m_End;
    int64_t m_Block;
    CacheBase* m_Cache;
    bool m_Failed;
};
