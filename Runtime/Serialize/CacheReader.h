#pragma once
// CacheReader: a read position in a CacheBase, confined to the byte range of the object being read.
//
// Values are copied out of the locked block by a pointer comparison; a read that crosses the block's readable
// end takes the slow path, which checks the read against the range and the cache length. The readable end of
// every block is cut to the range end, so no read ever takes bytes of a neighbouring object. The first read
// outside the range logs
//     The file '<path>' is corrupted! Remove it and launch fenra again!\n[Position out of bounds!]
// once and sets the failure flag; from then on every read yields zeros and every move is ignored, so the
// caller finds the damage by the end position.

#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Serialize/ResourceImage.h"

#include <cstring>
#include <type_traits>

class CacheReader
{
public:
    CacheReader();
    ~CacheReader();
    CacheReader(const CacheReader&) = delete;
    CacheReader& operator=(const CacheReader&) = delete;

    /// Starts reading [position, position + size) of `cache`.
    void InitRead(CacheBase& cache, uint64_t position, uint64_t size);
    /// Checks the final position, releases the block and returns the position.
    uint64_t End();

    template <class T> void Read(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values are copied out of a cache");
        if (static_cast<size_t>(m_End - m_Current) >= sizeof(T))
        {
            std::memcpy(&value, m_Current, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            ReadAcrossBlocks(&value, sizeof(T));
        }
    }

    /// Any number of bytes; whole blocks go straight from the cache into `destination`.
    void Read(void* destination, size_t size);
    /// The next `size` bytes where they lie in the locked block, moving past them; null (nothing moves) when they
    /// do not all lie in it. Lets an array be copied once, straight into its container.
    const uint8_t* TakeInBlock(size_t size)
    {
        if (static_cast<size_t>(m_End - m_Current) < size)
            return nullptr;
        const uint8_t* taken = m_Current;
        m_Current += size;
        return taken;
    }
    /// True when `size` more bytes lie in the locked block: they are then certainly inside the range.
    bool HasInBlock(uint64_t size) const { return static_cast<uint64_t>(m_End - m_Current) >= size; }
    /// The slow path of a read that leaves the locked block.
    void ReadAcrossBlocks(void* destination, size_t size);
    void Skip(uint64_t size);
    /// Moves to the next multiple of 4 of the position, counted from the start of the range.
    void Align()
    {
        // m_AlignOrigin is where the range start would lie in the locked block's memory, so the distance from it
        // gives the position's phase without working out the position.
        const size_t padding = static_cast<size_t>(m_AlignOrigin - reinterpret_cast<uintptr_t>(m_Current)) & 3;
        if (m_Block >= 0 && padding <= static_cast<size_t>(m_End - m_Current))
            m_Current += padding;
        else
            AlignAcrossBlocks();
    }
    /// Moves to an absolute position inside the range.
    void UpdateReadCache(uint64_t position);

    /// True when [position, position + size) lies inside the range and the cache and nothing failed before;
    /// otherwise logs the corruption message (once per reader) and sets the failure flag.
    bool CheckRange(uint64_t position, uint64_t size);

    uint64_t GetPosition() const;
    /// Bytes left before the range end (0 after a failure).
    uint64_t GetRemainingBytes() const;
    bool HasFailed() const { return m_Failed; }

    void SetResourceImages(const ResourceImageGroup& images) { m_ResourceImages = images; }
    const ResourceImageGroup& GetResourceImages() const { return m_ResourceImages; }
    void SetActiveResourceImage(ResourceImage* image) { m_ActiveResourceImage = image; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    CacheBase* GetCache() const { return m_Cache; }

private:
    void LockBlockAt(uint64_t position);
    void AlignAcrossBlocks();
    void ReleaseBlock();
    void Fail();

    uint8_t* m_Current;
    uint8_t* m_BlockStart;
    uint8_t* m_End;
    CacheBase* m_Cache;
    int64_t m_Block;
    size_t m_BlockSize;
    uint64_t m_RangeStart;
    uint64_t m_RangeEnd;
    uintptr_t m_AlignOrigin;
    /// The position while no block is locked (before InitRead, after End).
    uint64_t m_DetachedPosition;
    bool m_Failed;
    ResourceImage* m_ActiveResourceImage;
    ResourceImageGroup m_ResourceImages;
};
