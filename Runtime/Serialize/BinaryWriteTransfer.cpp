/*
 * Writes padding, references and typeless blocks at the cache's current position. Stored counts go
 * through StoredCount, so a typeless block's size and its data, written by two calls in that
 * order, are limited alike.
 */
#include "Runtime/Serialize/BinaryWriteTransfer.h"

#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>

void BinaryWriteTransfer::Align()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    // The outer mask turns a full 4 into 0: position 6 gets 2 zeros, position 8 none.
    const size_t padding = static_cast<size_t>((4 - (m_Cache.GetPosition() & 3)) & 3);
    if (padding > 0)
        m_Cache.Write(kZeros, padding);
}

void BinaryWriteTransfer::TransferReference(int32_t& instanceID)
{
    // Without file references the instance ID itself goes into the first field.
    int32_t fileID = instanceID;
    int32_t pathID = 0;
    if (UsesFileReferences())
        InstanceIDToFileAndPathID(instanceID, fileID, pathID);
    m_Cache.Write(fileID);
    m_Cache.Write(pathID);
}

void BinaryWriteTransfer::TransferTypelessDataSize(uint32_t size)
{
    m_Cache.Write(StoredCount(size));
}

void BinaryWriteTransfer::TransferTypelessData(uint32_t size, const void* data)
{
    const int32_t count = StoredCount(size);
    if (data != nullptr)
    {
        m_Cache.WriteDirect(data, static_cast<size_t>(count));
    }
    else
    {
        // The count is already written: without bytes the block is stored as zeros, so the layout holds.
        static const uint8_t kZeros[256] = {};
        // A block of 600 bytes goes out as 256, 256 and 88; `left` then drops below zero and ends
        // the loop.
        for (int32_t left = count; left > 0; left -= static_cast<int32_t>(sizeof(kZeros)))
            m_Cache.Write(kZeros, std::min<size_t>(sizeof(kZeros), static_cast<size_t>(left)));
    }
    Align();
}

int32_t BinaryWriteTransfer::StoredCount(size_t size)
{
    if (size <= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return static_cast<int32_t>(size);
    FENRA_ERROR("Serialized arrays hold at most 2147483647 elements; the rest is not written.");
    return std::numeric_limits<int32_t>::max();
}
