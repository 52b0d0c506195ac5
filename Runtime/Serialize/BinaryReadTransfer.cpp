/*
 * Reads the parts of a binary stream that need more than a plain copy: counts, references,
 * typeless blocks and resource image addresses. Stored counts go through ReadCount before a caller
 * sizes a buffer by them, and the shared CacheReader carries position and failure from one call to
 * the next. A typeless block takes two calls in order, size then data, and the second also
 * consumes the padding.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"

#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Utilities/Log.h"

#include <limits>

uint64_t BinaryReadTransfer::ReadCount(uint64_t elementBytes)
{
    int32_t stored = 0;
    m_Cache.Read(stored);
    if (stored == 0 || m_Cache.HasFailed())
        return 0;
    // Elements that fit in the locked block fit in the object: its readable end is cut to the object's end.
    if (stored > 0 && m_Cache.HasInBlock(static_cast<uint64_t>(stored) * elementBytes))
        return static_cast<uint64_t>(stored);
    const uint64_t remaining = m_Cache.GetRemainingBytes();
    // Dividing the bytes left cannot overflow as a product could: with 12 bytes left and 4-byte
    // elements, a count of 3 passes and 4 does not.
    if (stored < 0 || static_cast<uint64_t>(stored) > remaining / elementBytes)
    {
        // Ask for what the count claims, so the reader reports the corruption once and reads zeros from here.
        const uint64_t claimed =
            stored < 0 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(stored) * elementBytes;
        m_Cache.CheckRange(m_Cache.GetPosition(), claimed);
        return 0;
    }
    return static_cast<uint64_t>(stored);
}

void BinaryReadTransfer::TransferReference(int32_t& instanceID)
{
    int32_t fileID = 0;
    int32_t pathID = 0;
    // Both fields are read in either mode, so a reference takes 8 bytes with or without the flag.
    m_Cache.Read(fileID);
    m_Cache.Read(pathID);
    instanceID = UsesFileReferences() ? FileAndPathIDToInstanceID(fileID, pathID) : fileID;
}

void BinaryReadTransfer::TransferTypelessDataSize(uint32_t& size)
{
    size = static_cast<uint32_t>(ReadCount(1));
}

void BinaryReadTransfer::TransferTypelessData(uint32_t size, void* buffer)
{
    if (buffer != nullptr)
        m_Cache.Read(buffer, size);
    else
        m_Cache.Skip(size);
    m_Cache.Align();
}

const uint8_t* BinaryReadTransfer::GetResourceImageData(uint64_t offset, uint64_t size)
{
    const ResourceImage* image = m_Cache.GetActiveResourceImage();
    // The size is compared with what lies after the offset, because offset + size could wrap
    // around.
    const bool inside = image != nullptr && image->GetData() != nullptr && offset <= image->GetSize() &&
                        size <= image->GetSize() - offset;
    if (inside)
        return image->GetData() + offset;
    const std::string path = m_Cache.GetCache() != nullptr ? m_Cache.GetCache()->GetPathName() : std::string();
    FENRA_LOG_AT(LogMode::Error, "Runtime/Serialize/CacheWrap", 82,
                 "Resource image for '" + path + "' couldn't be loaded!", 0);
    return nullptr;
}
