#pragma once
// BinaryWriteTransfer: writes an object's fields as raw little-endian bytes into a CacheWriter, in field order,
// with no names and no padding except where a class or a container aligns (zero bytes up to the next multiple
// of 4 of the position in the whole cache). Strings and arrays are an SInt32 count followed by the elements.

#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferBase.h"

#include <limits>

class BinaryWriteTransfer : public TransferBase
{
public:
    explicit BinaryWriteTransfer(uint32_t flags = 0) : TransferBase(flags) {}

    static constexpr bool IsWriting() { return true; }

    CacheWriter& GetCache() { return m_Cache; }

    void Align();

    template <class T> void Transfer(T& data, const char*, uint32_t = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template <class T> void TransferWithTypeString(T& data, const char*, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
            m_Cache.Write(static_cast<uint8_t>(data ? 1 : 0));
        else
            m_Cache.Write(data);
    }

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        using Element = typename Container::value_type;
        const int32_t count = StoredCount(data.size());
        m_Cache.Write(count);
        if constexpr (kIsBitVector<Container>)
        {
            for (int32_t i = 0; i < count; i++)
                m_Cache.Write(static_cast<uint8_t>(data[static_cast<size_t>(i)] ? 1 : 0));
        }
        else if constexpr (IsPlainTransferData<Element>::value)
        {
            m_Cache.WriteDirect(data.data(), static_cast<size_t>(count) * sizeof(Element));
        }
        else
        {
            int32_t written = 0;
            for (Element& element : data)
            {
                if (written++ == count)
                    break;
                Transfer(element, "data");
            }
        }
    }

    template <class Container> void TransferSTLStyleMap(Container& data)
    {
        const int32_t count = StoredCount(data.size());
        m_Cache.Write(count);
        int32_t written = 0;
        for (const auto& stored : data)
        {
            if (written++ == count)
                break;
            // Writing never changes a value, so the constness of keys can be set aside.
            using Stored = typename Container::value_type;
            if constexpr (kIsStdPair<Stored>)
            {
                Transfer(const_cast<std::remove_const_t<typename Stored::first_type>&>(stored.first), "first");
                Transfer(const_cast<typename Stored::second_type&>(stored.second), "second");
            }
            else
            {
                Transfer(const_cast<Stored&>(stored), "data");
            }
        }
    }

    /// With file references the instance ID becomes (file ID, path ID); otherwise it is written, then 0.
    void TransferReference(int32_t& instanceID);

    void TransferTypelessDataSize(uint32_t size);
    /// Writes the bytes, then aligns (also for an empty block).
    void TransferTypelessData(uint32_t size, const void* data);
    void TransferTypeless(uint32_t& byteCount, const char*, uint32_t = 0) { TransferTypelessDataSize(byteCount); }

private:
    /// Counts are stored as SInt32; a container too large for that is cut to what the format can name.
    static int32_t StoredCount(size_t size);

    CacheWriter m_Cache;
};
