/*
 * Collects serialized objects and external references in memory, then lays them out as one file
 * image. Adding only checks and stores; offsets are worked out when the image is built, so objects
 * may be added in any order. The build sorts the objects, assigns their data positions, encodes
 * the metadata, and only then knows where the data area begins, because that depends on the
 * metadata's length. Writing to disk builds the same image first and touches the file system only
 * if that succeeds.
 */
#include "Runtime/Serialize/SerializedFileWriter.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
    // Sizes and offsets are cast to 32 bits while the metadata is built, before the total is
    // compared with this limit. A total within it proves that none of those casts lost bits;
    // otherwise the metadata is discarded.
    constexpr uint64_t kLargestFile = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

    // Rounds up by integer division, so 13 with alignment 8 gives 20 / 8 * 8 = 16, and 16 stays
    // 16. The alignment must not be zero.
    uint64_t AlignUp(uint64_t value, uint64_t alignment)
    {
        return (value + alignment - 1) / alignment * alignment;
    }

    void PutBigEndianU32(uint8_t* out, uint32_t value)
    {
        out[0] = static_cast<uint8_t>(value >> 24);
        out[1] = static_cast<uint8_t>(value >> 16);
        out[2] = static_cast<uint8_t>(value >> 8);
        out[3] = static_cast<uint8_t>(value);
    }

    class MetadataWriter
    {
    public:
        void U16(uint16_t value) { Unsigned(value, 2); }
        void U32(uint32_t value) { Unsigned(value, 4); }
        /// False when the text holds a NUL byte, which would end it early when read.
        bool String(const std::string& text)
        {
            if (text.find('\0') != std::string::npos)
                return false;
            m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
            m_Bytes.push_back(0);
            return true;
        }
        const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

    private:
        // Emits the low byte first, so 0x0102 with size 2 becomes 02 01, whatever the byte order
        // of the host.
        void Unsigned(uint64_t value, size_t size)
        {
            for (size_t i = 0; i < size; i++)
                m_Bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        std::vector<uint8_t> m_Bytes;
    };
} // namespace

bool SerializedFileWriter::AddObjectData(int32_t pathID, int16_t classID, std::vector<uint8_t> data)
{
    if (!SerializedFileFormat::IsValidPathID(pathID))
    {
        FENRA_ERROR(FormatString("Path ID %d lies outside 1 to %d; the object is left out.", pathID,
                                 SerializedFileFormat::kPathIDLimit - 1));
        return false;
    }
    // The insert both tests and reserves the ID. It follows the range check so that a rejected ID
    // is never reserved.
    if (!m_PathIDs.insert(pathID).second)
    {
        FENRA_ERROR(FormatString("Path ID %d is written twice; the second object is left out.", pathID));
        return false;
    }
    m_Objects.push_back({pathID, classID, std::move(data)});
    return true;
}

// The output is cleared up front and filled only after the last check, so a failed call leaves it
// empty.
bool SerializedFileWriter::WriteToMemory(std::vector<uint8_t>& file) const
{
    file.clear();
    std::vector<const PendingObject*> objects;
    objects.reserve(m_Objects.size());
    for (const PendingObject& object : m_Objects)
        objects.push_back(&object);
    // Sorting pointers leaves the const object list untouched and copies no data. Path IDs are
    // unique, so the order is fully determined.
    std::sort(objects.begin(), objects.end(),
              [](const PendingObject* a, const PendingObject* b) { return a->pathID < b->pathID; });

    // Object positions relative to the data offset.
    std::vector<uint64_t> starts;
    starts.reserve(objects.size());
    uint64_t dataSize = 0;
    for (const PendingObject* object : objects)
    {
        // Objects of 5 and 12 bytes start at 0 and 8 and give a data size of 20; no padding
        // follows the last one.
        dataSize = AlignUp(dataSize, 8);
        starts.push_back(dataSize);
        dataSize += object->data.size();
    }

    MetadataWriter metadata;
    bool textsValid = metadata.String(SerializedFileFormat::kEngineVersion);
    metadata.U32(SerializedFileFormat::kTargetPlatform);
    metadata.U32(0); // no type trees
    metadata.U32(0); // 32-bit path IDs
    metadata.U32(static_cast<uint32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); i++)
    {
        metadata.U32(static_cast<uint32_t>(objects[i]->pathID));
        metadata.U32(static_cast<uint32_t>(starts[i]));
        metadata.U32(static_cast<uint32_t>(objects[i]->data.size()));
        // The class ID is stored twice, first sign-extended to 32 bits and then as its 16 raw
        // bits: -1 gives 0xFFFFFFFF and 0xFFFF.
        metadata.U32(static_cast<uint32_t>(static_cast<int32_t>(objects[i]->classID)));
        metadata.U16(static_cast<uint16_t>(objects[i]->classID));
        metadata.U16(0);
    }
    metadata.U32(static_cast<uint32_t>(m_ExternalReferences.size()));
    for (const ExternalReference& reference : m_ExternalReferences)
    {
        // The call stands left of && so that it still runs after an earlier text has failed.
        textsValid = metadata.String(reference.assetPath) && textsValid;
        for (uint32_t word : reference.guid)
            metadata.U32(word);
        metadata.U32(static_cast<uint32_t>(reference.type));
        textsValid = metadata.String(reference.pathName) && textsValid;
    }
    metadata.String(std::string());

    if (!textsValid)
    {
        FENRA_ERROR("A serialized file cannot store a path that holds a NUL byte.");
        return false;
    }

    const uint64_t metadataSize = metadata.Bytes().size();
    // 16 is a multiple of 8, so starts aligned relative to this offset are also aligned in the
    // whole file.
    const uint64_t dataOffset = AlignUp(SerializedFileFormat::kHeaderSize + metadataSize, 16);
    const uint64_t fileSize = dataOffset + dataSize;
    if (fileSize > kLargestFile)
    {
        FENRA_ERROR(FormatString("A serialized file holds at most 2147483647 bytes; this one would need %llu.",
                                 static_cast<unsigned long long>(fileSize)));
        return false;
    }

    // The zero fill also supplies the padding before the data area and between objects.
    file.assign(static_cast<size_t>(fileSize), 0);
    PutBigEndianU32(file.data() + 0, static_cast<uint32_t>(metadataSize));
    PutBigEndianU32(file.data() + 4, static_cast<uint32_t>(fileSize));
    PutBigEndianU32(file.data() + 8, SerializedFileFormat::kCurrentVersion);
    PutBigEndianU32(file.data() + 12, static_cast<uint32_t>(dataOffset));
    file[16] = 0; // little-endian
    std::memcpy(file.data() + SerializedFileFormat::kHeaderSize, metadata.Bytes().data(), metadataSize);
    for (size_t i = 0; i < objects.size(); i++)
    {
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!objects[i]->data.empty())
            std::memcpy(file.data() + dataOffset + starts[i], objects[i]->data.data(), objects[i]->data.size());
    }
    return true;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    std::vector<uint8_t> bytes;
    if (!WriteToMemory(bytes))
        return false;

    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        FENRA_ERROR(FormatString("Could not open file %s for write", temporary.c_str()));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes and can fail by itself, so its result counts as part of the
    // write. The rename is tried only when both steps succeeded.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        FENRA_ERROR(FormatString("Could not write the serialized file %s", path.c_str()));
        return false;
    }
    return true;
}
