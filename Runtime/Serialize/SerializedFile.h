#pragma once
// SerializedFile: the reader of one object file.
//
// Layout: a 20-byte big-endian header (metadata size, file size, format version, data offset, byte order,
// 3 reserved bytes), the metadata in the byte order the header names (after the header in version 9, at the
// end of the file before that), then the objects' field data as the write pass produced it. The metadata holds
// the engine version string, the target platform, a type-tree flag (no type trees are stored), the object table
// (path ID, byte start, byte size, type ID, class ID, destroyed flag) and the external references (other files
// the objects point into: file ID n names reference n - 1).
//
// Everything the header and metadata claim is checked before it is used: sizes and offsets against the file,
// counts against the bytes that could hold them, every object against the data area. A file that fails is
// rejected with one message and nothing of it stays in use. Nothing here throws.

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Serialize/ResourceImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Object;
enum class ObjectCreationMode : int32_t;

struct ObjectTableEntry
{
    int32_t pathID = 0;
    /// From the start of the file, the data offset included.
    uint64_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    uint16_t destroyed = 0;
};

struct ExternalReference
{
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
    std::string assetPath;
};

namespace SerializedFileFormat
{
    constexpr uint32_t kHeaderSize = 20;
    constexpr uint32_t kCurrentVersion = 9;
    constexpr uint32_t kTargetPlatform = 9;
    constexpr const char* kEngineVersion = "3.4.0f5";
    /// Path IDs lie in [1, kPathIDLimit): a level file's objects take instance IDs first + 2 x path ID from one
    /// range, which must not run past the 31-bit IDs. Files with others are rejected.
    constexpr int32_t kPathIDLimit = 1 << 28;
    constexpr bool IsValidPathID(int64_t pathID)
    {
        return pathID >= 1 && pathID < kPathIDLimit;
    }
} // namespace SerializedFileFormat

class SerializedFile
{
public:
    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    /// Reads the file at `path` through a FileCacherRead. The resource images pass to the file.
    bool InitFromFile(const std::string& path, std::array<std::unique_ptr<ResourceImage>, 3> resourceImages,
                      size_t blockSize, size_t maximumCachedBlocks, uint32_t options);
    /// Reads a file that lies at `base` inside memory blocks of 102400 bytes (not owned).
    bool InitFromMemory(std::vector<uint8_t*> blocks, uint64_t totalLength, uint64_t base, uint32_t options);
    /// Stores the options and, with a cache, reads and checks the header and metadata.
    bool Init(uint32_t options);

    /// Reads the object stored under `pathID` into `object`, creating it (with `instanceID`, by its stored class)
    /// when `object` is null. Nothing happens for a missing or destroyed entry. The object's persistent flag is
    /// set to `persistent`; objects of a file read as hidden get all hide flags. AfterLoad is the caller's.
    void ReadObject(int32_t pathID, int32_t instanceID, ObjectCreationMode mode, bool persistent, Object*& object);
    /// The path IDs, in table order, of the live entries whose class the registry can create.
    void GetAllFileIDs(std::vector<int32_t>& pathIDs) const;

    bool IsAvailable(int32_t pathID) const;
    /// -1 when there is no entry.
    int32_t GetClassID(int32_t pathID) const;
    const ObjectTableEntry* FindEntry(int32_t pathID) const;
    /// Marks the object destroyed; an entry that did not exist is added, already destroyed (answers false).
    bool DestroyObject(int32_t pathID);
    /// The highest path ID in the table; 0 when it is empty.
    int32_t GetHighestID() const;

    const std::vector<ObjectTableEntry>& GetObjectTable() const { return m_Objects; }
    const std::vector<ExternalReference>& GetExternalReferences() const { return m_ExternalReferences; }
    void AddExternalReference(const ExternalReference& reference) { m_ExternalReferences.push_back(reference); }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetOptions() const { return m_Options; }
    bool IsSwapped() const { return m_SwapEndian; }
    bool IsDirty() const { return m_Dirty; }
    bool IsMemoryBacked() const { return m_MemoryBacked; }
    CacheBase* GetCache() const { return m_Cache.get(); }
    const std::string& GetEngineVersion() const { return m_ReadEngineVersion; }

    /// Runs `readFields` (a callable taking BinaryReadTransfer&) over the stored bytes of `pathID` and checks that
    /// exactly the stored bytes were read; a difference logs the mismatch with `className`. A file in the other
    /// byte order reads nothing. Answers false when there is no live entry.
    template <class ReadFields>
    bool ReadStoredObject(int32_t pathID, uint32_t extraFlags, const char* className, int32_t classID,
                          ReadFields&& readFields)
    {
        const ObjectTableEntry* entry = FindEntry(pathID);
        if (entry == nullptr || entry->destroyed != 0)
            return false;
        ReadEntry(*entry, extraFlags, className, classID, &CallReadFields<ReadFields>, &readFields);
        return true;
    }

private:
    using ReadFieldsFunction = void (*)(void* context, BinaryReadTransfer& transfer);
    template <class ReadFields> static void CallReadFields(void* context, BinaryReadTransfer& transfer)
    {
        // Data in the other byte order would need a swapping read, which nothing has: it reads as nothing.
        if ((transfer.GetFlags() & TransferFlag::SwapEndianess) == 0)
            (*static_cast<std::remove_reference_t<ReadFields>*>(context))(transfer);
    }

    bool ReadHeader();
    bool ReadMetadata(uint32_t version, uint64_t dataOffset, const std::vector<uint8_t>& metadata, uint64_t dataEnd);
    void Reject(const std::string& reason) const;
    void ReadEntry(const ObjectTableEntry& entry, uint32_t extraFlags, const char* className, int32_t classID,
                   ReadFieldsFunction readFields, void* context);

    uint64_t m_Base;
    std::string m_ExpectedEngineVersion;
    std::string m_ReadEngineVersion;
    std::string m_TrailingString;
    std::vector<ObjectTableEntry> m_Objects;
    bool m_SwapEndian;
    bool m_Dirty;
    bool m_MemoryBacked;
    uint32_t m_Options;
    int32_t m_TargetPlatform;
    std::vector<ExternalReference> m_ExternalReferences;
    std::unique_ptr<CacheBase> m_Cache;
    std::array<std::unique_ptr<ResourceImage>, 3> m_ResourceImages;
};
