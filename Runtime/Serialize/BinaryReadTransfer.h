#pragma once
// BinaryReadTransfer: reads back what BinaryWriteTransfer wrote, through a CacheReader confined to the object's
// byte range. Alignment happens exactly where the writer aligned.
//
// Nothing here throws or trusts a stored count: a string, array, map or typeless block whose count is negative
// or larger than the bytes left in the object could hold is corrupt data. It is reported once (the reader's
// corruption message), the container stays empty and everything after it reads as zeros. Elements of unknown
// layout are taken to need at least one byte each.

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

class BinaryReadTransfer : public TransferBase
{
public:
    explicit BinaryReadTransfer(uint32_t flags = 0) : TransferBase(flags) {}

    static constexpr bool IsReading() { return true; }

    CacheReader& GetCache() { return m_Cache; }

    void Align() { m_Cache.Align(); }
    void ReadDirect(void* buffer, size_t size) { m_Cache.Read(buffer, size); }

    template <class T> void Transfer(T& data, const char*, uint32_t = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template <class T> void TransferWithTypeString(T& data, const char*, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored byte but 0 is true: a bool never holds another value.
            uint8_t stored = 0;
            m_Cache.Read(stored);
            data = stored != 0;
        }
        else
        {
            m_Cache.Read(data);
        }
    }

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        using Element = typename Container::value_type;
        data.clear();
        const uint64_t count = ReadCount(MinimumElementBytes<Element>());
        if (count == 0)
            return;
        if constexpr (kIsBitVector<Container>)
        {
            data.resize(static_cast<size_t>(count));
            for (size_t i = 0; i < data.size(); i++)
            {
                uint8_t stored = 0;
                m_Cache.Read(stored);
                data[i] = stored != 0;
            }
        }
        else if constexpr (IsPlainTransferData<Element>::value)
        {
            // Bytes that lie in the locked block are copied once, straight into the container; resizing first
            // would also clear every element just before overwriting it.
            const size_t bytes = static_cast<size_t>(count) * sizeof(Element);
            const uint8_t* stored = m_Cache.TakeInBlock(bytes);
            if (stored != nullptr && reinterpret_cast<uintptr_t>(stored) % alignof(Element) == 0)
            {
                const Element* first = reinterpret_cast<const Element*>(stored);
                data.assign(first, first + count);
                return;
            }
            if (stored != nullptr)
            {
                data.resize(static_cast<size_t>(count));
                std::memcpy(data.data(), stored, bytes);
                return;
            }
            data.resize(static_cast<size_t>(count));
            m_Cache.Read(data.data(), bytes);
        }
        else
        {
            if constexpr (SerializeTraits<Element>::kMinimumBytes > 0)
                data.reserve(static_cast<size_t>(count));
            for (uint64_t i = 0; i < count && !m_Cache.HasFailed(); i++)
            {
                data.emplace_back();
                Transfer(data.back(), "data");
            }
        }
    }

    /// A map keeps the first of two elements with equal keys; a multimap keeps both.
    template <class Container> void TransferSTLStyleMap(Container& data)
    {
        using Element = typename AssociativeElement<Container>::Type;
        data.clear();
        const uint64_t count = ReadCount(MinimumElementBytes<Element>());
        for (uint64_t i = 0; i < count && !m_Cache.HasFailed(); i++)
        {
            Element element{};
            Transfer(element, "data");
            data.insert(std::move(element));
        }
    }

    /// With file references (file ID, path ID) becomes an instance ID; otherwise the file ID is the instance ID.
    void TransferReference(int32_t& instanceID);

    /// Reads the stored byte count; a count that cannot be right is corrupt data and reads as 0.
    void TransferTypelessDataSize(uint32_t& size);
    /// Reads `size` bytes into `buffer` (skips them when it is null), then aligns where the writer aligned:
    /// also after an empty block.
    void TransferTypelessData(uint32_t size, void* buffer);
    void TransferTypeless(uint32_t& byteCount, const char*, uint32_t = 0) { TransferTypelessDataSize(byteCount); }

    /// The address `offset` bytes into the active resource image; null (with a message) without one, or when
    /// the block does not lie inside it.
    const uint8_t* GetResourceImageData(uint64_t offset, uint64_t size);

private:
    /// Reads an SInt32 count and checks that `count` elements of at least `elementBytes` each fit in what is
    /// left of the object; otherwise reports corruption and answers 0.
    uint64_t ReadCount(uint64_t elementBytes);

    CacheReader m_Cache;
};
