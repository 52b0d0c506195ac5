/*
 * Opens a serialized file from disk or from memory blocks, checks its header and metadata, and
 * then reads single objects out of it on request. Both openers set up m_Cache and go through Init,
 * ReadHeader and ReadMetadata, which fill the object table and the external references. Later
 * calls look an object up by path ID in that table, and ReadObject hands its byte range to a
 * BinaryReadTransfer. The table stays sorted by path ID, because the lookups, the insertion in
 * DestroyObject and GetHighestID depend on it. Stored positions are relative to m_Base, which is
 * added only when the cache is read.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstring>
#include <limits>

namespace
{
    const char* const kSourcePath = "Runtime/Serialize/SerializedFile";
    // Object positions and sizes above 2147483647 are rejected while the table is read, so the
    // casts of byteSize to int32_t in ReadEntry's messages can not turn negative.
    constexpr uint64_t kLargestPosition = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

    // The four header numbers are big-endian whatever byte order the rest of the file uses, so
    // they do not go through MetadataReader. Bytes 00 00 00 14 give 20. Each byte is widened to
    // uint32_t before its shift, since shifting a promoted signed int by 24 could reach the sign
    // bit.
    uint32_t BigEndianU32(const uint8_t* bytes)
    {
        return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    }

    /// Reads the metadata block in the file's byte order, never past its end.
    class MetadataReader
    {
    public:
        // Keeps pointers into the vector, not a copy: the vector must outlive the reader and must
        // not be resized while it is in use. m_Current never passes m_End, which keeps Remaining
        // from wrapping.
        MetadataReader(const std::vector<uint8_t>& bytes, bool bigEndian)
            : m_Current(bytes.data()), m_End(bytes.data() + bytes.size()), m_BigEndian(bigEndian)
        {
        }

        uint64_t Remaining() const { return static_cast<uint64_t>(m_End - m_Current); }

        bool ReadU16(uint16_t& value)
        {
            uint64_t wide = 0;
            const bool ok = ReadUnsigned(2, wide);
            value = static_cast<uint16_t>(wide);
            return ok;
        }
        bool ReadU32(uint32_t& value)
        {
            uint64_t wide = 0;
            const bool ok = ReadUnsigned(4, wide);
            value = static_cast<uint32_t>(wide);
            return ok;
        }
        /// A 64-bit value read whole in the file's byte order, so a big-endian one has its halves swapped too.
        bool ReadU64(uint64_t& value) { return ReadUnsigned(8, value); }

        /// Bytes up to a terminating NUL, or up to the end of the block; never fails.
        void ReadString(std::string& value)
        {
            // When no NUL is found, the string takes the rest of the block and the position stops
            // at m_End instead of one past it. At the end of the block the result is an empty
            // string.
            const uint8_t* terminator = std::find(m_Current, m_End, uint8_t(0));
            value.assign(reinterpret_cast<const char*>(m_Current), static_cast<size_t>(terminator - m_Current));
            m_Current = terminator == m_End ? m_End : terminator + 1;
        }

    private:
        // Reads a 2, 4 or 8 byte number into a 64-bit value; another size would fall into the
        // 8-byte case. With too few bytes left it returns false, sets the value to 0 and does not
        // advance, so a caller that ignores the result gets 0 rather than leftover data.
        bool ReadUnsigned(size_t size, uint64_t& value)
        {
            value = 0;
            if (Remaining() < size)
                return false;
            // The object table is most of the metadata and is read a field at a time: one load and at most one
            // byte swap per field instead of a loop over its bytes.
            switch (size)
            {
                case 2:
                    value = Load<uint16_t>();
                    break;
                case 4:
                    value = Load<uint32_t>();
                    break;
                default:
                    value = Load<uint64_t>();
                    break;
            }
            m_Current += size;
            return true;
        }
        // Copies through memcpy because strings of any length come before the numbers, so
        // m_Current may not be aligned for T. The swap happens only when the file's order differs
        // from the machine's: big-endian bytes 00 00 00 07 load as 0x07000000 on a little-endian
        // machine and swap to 7.
        template <class T> T Load() const
        {
            T value;
            std::memcpy(&value, m_Current, sizeof(T));
            if constexpr (std::endian::native == std::endian::little)
                return m_BigEndian ? ByteSwapped(value) : value;
            else
                return m_BigEndian ? value : ByteSwapped(value);
        }
        template <class T> static T ByteSwapped(T value)
        {
            if constexpr (sizeof(T) == 2)
                return static_cast<T>(__builtin_bswap16(value));
            else if constexpr (sizeof(T) == 4)
                return static_cast<T>(__builtin_bswap32(value));
            else
                return static_cast<T>(__builtin_bswap64(value));
        }

        const uint8_t* m_Current;
        const uint8_t* m_End;
        bool m_BigEndian;
    };
} // namespace

// A target platform of -2 stays in place when the file's format is older than version 8, since
// only later versions store one.
SerializedFile::SerializedFile()
    : m_Base(0), m_SwapEndian(false), m_Dirty(false), m_MemoryBacked(false), m_Options(0), m_TargetPlatform(-2)
{
}

SerializedFile::~SerializedFile() = default;

bool SerializedFile::InitFromFile(const std::string& path, std::array<std::unique_ptr<ResourceImage>, 3> resourceImages,
                                  size_t blockSize, size_t maximumCachedBlocks, uint32_t options)
{
    // The cache has to exist before Init runs: without one, Init returns true and reads nothing.
    m_Cache = std::make_unique<FileCacherRead>(path, blockSize, maximumCachedBlocks);
    m_ResourceImages = std::move(resourceImages);
    return Init(options);
}

// The serialized data may start inside the blocks: base is its offset from their beginning, and
// totalLength counts from the beginning of the blocks, not from base.
bool SerializedFile::InitFromMemory(std::vector<uint8_t*> blocks, uint64_t totalLength, uint64_t base, uint32_t options)
{
    m_MemoryBacked = true;
    m_Base = base;
    m_Cache = std::make_unique<MemoryCacherReadBlocks>(std::move(blocks), totalLength);
    return Init(options);
}

// Shared end of both openers. The byte order taken from the options is provisional, as ReadHeader
// replaces it with the one the file states. Without a cache there is nothing to parse and the
// object table stays as it is, which counts as success.
bool SerializedFile::Init(uint32_t options)
{
    m_ExpectedEngineVersion = SerializedFileFormat::kEngineVersion;
    m_Options = options | TransferFlag::ReadFromSerializedFile;
    m_SwapEndian = (options & TransferFlag::SwapEndianess) != 0;
    if (m_Cache == nullptr)
        return true;
    return ReadHeader();
}

// Only logs the reason, with the path when there is a cache. The caller still has to return false
// and clear what it has filled so far.
void SerializedFile::Reject(const std::string& reason) const
{
    const std::string path = m_Cache != nullptr ? m_Cache->GetPathName() : std::string();
    FENRA_ERROR(FormatString("Invalid serialized file. File: \"%s\". %s", path.c_str(), reason.c_str()));
}

// Checks the sizes in the header against the real length and works out where the metadata and the
// object data lie. The current version keeps the metadata right after the header and the byte
// order in header byte 16. Older versions keep the metadata at the end of the file, with the byte
// order as its first byte.
bool SerializedFile::ReadHeader()
{
    const uint64_t length = m_Cache->GetFileLength();
    // The base is compared first so that the subtraction can not wrap around when it lies beyond
    // the end.
    if (m_Base > length || length - m_Base < SerializedFileFormat::kHeaderSize)
    {
        Reject("The file is shorter than its 20-byte header.");
        return false;
    }

    uint8_t header[SerializedFileFormat::kHeaderSize];
    ReadFromCache(*m_Cache, header, m_Base, sizeof(header));
    const uint32_t metadataSize = BigEndianU32(header + 0);
    const uint32_t fileSize = BigEndianU32(header + 4);
    const uint32_t version = BigEndianU32(header + 8);
    const uint32_t headerDataOffset = BigEndianU32(header + 12);

    if (metadataSize == 0xFFFFFFFFu)
    {
        Reject("Metadata size 4294967295 is invalid.");
        return false;
    }
    if (version == 1 || version > SerializedFileFormat::kCurrentVersion)
    {
        Reject(FormatString("Format version %u is not supported.", version));
        return false;
    }

    const uint64_t fileEnd = m_Base + fileSize;
    uint64_t metadataStart = 0;
    uint64_t metadataLength = 0;
    uint64_t dataOffset = 0;
    uint64_t dataEnd = 0;
    uint32_t byteOrder = 0;
    if (version == SerializedFileFormat::kCurrentVersion)
    {
        // The size must match exactly, so trailing bytes are refused as well as missing ones. With
        // a base of 100 and a size field of 900, the cache must be 1000 bytes long.
        if (fileEnd != length)
        {
            Reject(FormatString("Its size field says %u bytes but it holds %" PRIu64 ".", fileSize, length - m_Base));
            return false;
        }
        // The metadata lies between the header and the object data, and the data starts inside the file.
        const uint64_t metadataEnd = uint64_t(SerializedFileFormat::kHeaderSize) + metadataSize;
        // With 100 bytes of metadata the header and metadata end at 120, so the data offset must
        // be at least 120; a gap between the two is allowed. Together with the upper limit this
        // also keeps the metadata size within the file size, which bounds the buffer allocated
        // below.
        if (headerDataOffset < metadataEnd || headerDataOffset > fileSize)
        {
            Reject(FormatString("Data offset %u does not lie between the metadata end %" PRIu64
                                " and the file size %u.",
                                headerDataOffset, metadataEnd, fileSize));
            return false;
        }
        byteOrder = header[16];
        metadataStart = m_Base + SerializedFileFormat::kHeaderSize;
        metadataLength = metadataSize;
        dataOffset = headerDataOffset;
        dataEnd = fileSize;
    }
    else
    {
        // Here the metadata contains the byte order, so it needs at least one byte. A size of 0
        // would also make metadataSize - 1 wrap around below.
        if (metadataSize == 0)
        {
            Reject("Metadata size 0 is invalid.");
            return false;
        }
        if (fileEnd != length)
        {
            Reject(FormatString("Its size field says %u bytes but it holds %" PRIu64 ".", fileSize, length - m_Base));
            return false;
        }
        if (metadataSize > fileSize)
        {
            Reject(FormatString("Metadata size %u exceeds the file size %u.", metadataSize, fileSize));
            return false;
        }
        uint8_t orderByte = 0;
        // For a file of 1000 bytes with 200 of metadata, the order byte is at 800, the metadata
        // proper takes the 199 bytes from 801, and object data must end by 800. Object positions
        // in this layout count from the start of the file, hence the data offset of 0.
        ReadFromCache(*m_Cache, &orderByte, m_Base + fileSize - metadataSize, 1);
        byteOrder = orderByte;
        metadataStart = m_Base + fileSize - metadataSize + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        dataEnd = fileSize - metadataSize;
    }

    if (byteOrder > 1)
    {
        Reject(FormatString("Byte order %u is neither 0 nor 1.", byteOrder));
        return false;
    }
    m_SwapEndian = byteOrder == 1;

    // Bounded by the file size, which the checks above tied to the real length.
    std::vector<uint8_t> metadata(static_cast<size_t>(metadataLength));
    ReadFromCache(*m_Cache, metadata.data(), metadataStart, metadata.size());
    return ReadMetadata(version, dataOffset, metadata, dataEnd);
}

// Reads the fields strictly in stored order, with no way to skip ahead: engine version, platform,
// type tree flag, path ID width, object table, external references, trailing string. Fields that a
// version lacks must not be read at all, or everything after them would shift. From the object
// table on, a failure clears m_Objects, so that lookups find nothing in a rejected file.
bool SerializedFile::ReadMetadata(uint32_t version, uint64_t dataOffset, const std::vector<uint8_t>& metadata,
                                  uint64_t dataEnd)
{
    MetadataReader reader(metadata, m_SwapEndian);
    const char* const kEndedEarly = "The metadata ends early.";

    if (version >= 7)
        reader.ReadString(m_ReadEngineVersion);

    if (version >= 8)
    {
        uint32_t platform = 0;
        if (!reader.ReadU32(platform))
        {
            Reject(kEndedEarly);
            return false;
        }
        m_TargetPlatform = static_cast<int32_t>(platform);
        if (platform != SerializedFileFormat::kTargetPlatform)
        {
            FENRA_LOG_AT(LogMode::Error, kSourcePath, 258,
                         FormatString("The file can not be loaded because it was created for another build target "
                                      "that is not compatible with this platform.\nPlease make sure to build asset "
                                      "bundles using the build target platform that it is used by.\nFile's Build "
                                      "target is: %d\n",
                                      static_cast<int32_t>(platform)),
                         0);
            return false;
        }
    }

    uint32_t typeTreeFlag = 0;
    if (!reader.ReadU32(typeTreeFlag))
    {
        Reject(kEndedEarly);
        return false;
    }
    // Does not stop the load: reading goes on with the next field. The flag also turns off the
    // engine version check at the end.
    if (typeTreeFlag != 0)
        FENRA_LOG_AT(LogMode::Error, kSourcePath, 284,
                     "Serialized file contains typetree's but the target can't use them. Will ignore typetrees.", 0);

    bool longPathIDs = false;
    if (version >= 7)
    {
        uint32_t longFlag = 0;
        if (!reader.ReadU32(longFlag))
        {
            Reject(kEndedEarly);
            return false;
        }
        longPathIDs = longFlag != 0;
    }

    uint32_t objectCount = 0;
    if (!reader.ReadU32(objectCount))
    {
        Reject(kEndedEarly);
        return false;
    }
    const uint64_t entrySize = (longPathIDs ? 8 : 4) + 4 + 4 + 4 + 2 + 2;
    // An entry takes 24 bytes with long path IDs and 20 with short ones, so 100 remaining bytes
    // allow at most 4 or 5 entries. This bounds the reserve below, and it is why the loop can
    // ignore the results of its reads: they can not run out of bytes.
    if (objectCount > reader.Remaining() / entrySize)
    {
        Reject(FormatString("Its object table claims %u entries, more than the metadata holds.", objectCount));
        return false;
    }

    m_Objects.clear();
    m_Objects.reserve(objectCount);
    for (uint32_t i = 0; i < objectCount; i++)
    {
        ObjectTableEntry entry;
        uint64_t pathID = 0;
        uint32_t start = 0;
        uint32_t size = 0;
        uint32_t typeID = 0;
        uint16_t classID = 0;
        uint16_t destroyed = 0;
        if (longPathIDs)
        {
            reader.ReadU64(pathID);
        }
        else
        {
            uint32_t shortID = 0;
            reader.ReadU32(shortID);
            pathID = shortID;
        }
        reader.ReadU32(start);
        reader.ReadU32(size);
        reader.ReadU32(typeID);
        reader.ReadU16(classID);
        reader.ReadU16(destroyed);

        // Only the low 32 bits of a long path ID are used.
        entry.pathID = static_cast<int32_t>(static_cast<uint32_t>(pathID));
        // The data offset is folded in here, so byteStart is relative to m_Base in both layouts.
        // An offset of 4096 and a start of 100 give 4196.
        entry.byteStart = dataOffset + start;
        entry.byteSize = size;
        entry.typeID = static_cast<int32_t>(typeID);
        entry.classID = static_cast<int16_t>(classID);
        entry.destroyed = destroyed;
        if (!SerializedFileFormat::IsValidPathID(entry.pathID))
        {
            Reject(FormatString("Object %d has a path ID outside 1 to %d.", entry.pathID,
                                SerializedFileFormat::kPathIDLimit - 1));
            m_Objects.clear();
            return false;
        }
        // The first two tests limit both numbers before they are added, so the sum can not wrap.
        // An object at 4196 with 50 bytes ends at 4246 and is accepted even when dataEnd is
        // exactly 4246. In the older layout this also keeps objects out of the metadata that
        // follows the data.
        if (entry.byteStart > kLargestPosition || size > kLargestPosition || entry.byteStart + size > dataEnd)
        {
            Reject(FormatString("Object %d (position %" PRIu64 ", %u bytes) lies outside the object data, which ends "
                                "at %" PRIu64 ".",
                                entry.pathID, entry.byteStart, size, dataEnd));
            m_Objects.clear();
            return false;
        }
        m_Objects.push_back(entry);
    }
    // Lookups are binary searches: keep the table sorted whatever order the file lists it in. Our writer lists it
    // sorted already, and sorting a large sorted table would still cost a merge pass per level of the sort.
    const auto byPathID = [](const ObjectTableEntry& a, const ObjectTableEntry& b) { return a.pathID < b.pathID; };
    // The stable sort keeps entries with the same path ID in the order the file lists them.
    if (!std::is_sorted(m_Objects.begin(), m_Objects.end(), byPathID))
        std::stable_sort(m_Objects.begin(), m_Objects.end(), byPathID);

    uint32_t referenceCount = 0;
    if (!reader.ReadU32(referenceCount))
    {
        m_Objects.clear();
        Reject(kEndedEarly);
        return false;
    }
    // Up to version 4 a reference is only a string (at least its terminator); later ones add a GUID and a type.
    const uint64_t referenceSize = version >= 5 ? 16 + 4 : 1;
    // The size per reference is a lower bound that leaves out the strings in versions 5 and later.
    // With 100 bytes left, at most 5 references are accepted there, which limits the reserve
    // before a corrupt count can ask for a huge one.
    if (referenceCount > reader.Remaining() / referenceSize)
    {
        m_Objects.clear();
        Reject(FormatString("It claims %u external references, more than the metadata holds.", referenceCount));
        return false;
    }
    m_ExternalReferences.clear();
    m_ExternalReferences.reserve(referenceCount);
    for (uint32_t i = 0; i < referenceCount; i++)
    {
        ExternalReference reference;
        // The stored order is asset path, GUID, type, path name; version 5 lacks the asset path,
        // and earlier versions have only the path name.
        if (version >= 6)
            reader.ReadString(reference.assetPath);
        if (version >= 5)
        {
            uint32_t type = 0;
            // The GUID is read as 32-bit words, so in a file of the other byte order each word is
            // swapped by itself and the order of the words stays the same.
            for (uint32_t& word : reference.guid)
                reader.ReadU32(word);
            reader.ReadU32(type);
            reference.type = static_cast<int32_t>(type);
        }
        reader.ReadString(reference.pathName);
        m_ExternalReferences.push_back(std::move(reference));
    }

    if (version >= 5)
        reader.ReadString(m_TrailingString);

    const bool readAsHidden = (m_Options & TransferFlag::ReadAsHidden) != 0;
    // The stored engine version must equal the expected one exactly. A file without objects is
    // accepted whatever its version, as is one opened with ReadAsHidden or one with the type tree
    // flag set.
    if (!m_Objects.empty() && typeTreeFlag == 0 && !readAsHidden && m_ReadEngineVersion != m_ExpectedEngineVersion)
    {
        const std::string path = m_Cache->GetPathName();
        FENRA_LOG_AT(LogMode::Error, kSourcePath, 342,
                     FormatString("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual "
                                  "version: %s.",
                                  path.c_str(), m_ExpectedEngineVersion.c_str(), m_ReadEngineVersion.c_str()),
                     0);
        m_Objects.clear();
        m_ExternalReferences.clear();
        return false;
    }
    return true;
}

// Returns null when the ID is not in the table, but does return entries marked destroyed, so
// callers test that themselves. The pointer goes into m_Objects and may dangle once DestroyObject
// inserts an entry.
const ObjectTableEntry* SerializedFile::FindEntry(int32_t pathID) const
{
    // Writers number a file's objects densely from its first path ID, so the entry usually sits at the ID's
    // distance from the first one: a binary search over a large table would miss the cache on every step.
    if (!m_Objects.empty())
    {
        // With a first ID of 1, ID 5 is tried at index 4. An ID below the first gives a negative
        // distance, which becomes a huge unsigned number and fails the size test. Where the
        // numbering has gaps, the ID at the guessed index differs and the binary search decides.
        const uint64_t guess = static_cast<uint64_t>(static_cast<int64_t>(pathID) - m_Objects.front().pathID);
        if (guess < m_Objects.size() && m_Objects[static_cast<size_t>(guess)].pathID == pathID)
            return &m_Objects[static_cast<size_t>(guess)];
    }
    const auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                        [](const ObjectTableEntry& entry, int32_t id) { return entry.pathID < id; });
    if (found == m_Objects.end() || found->pathID != pathID)
        return nullptr;
    return &*found;
}

bool SerializedFile::IsAvailable(int32_t pathID) const
{
    const ObjectTableEntry* entry = FindEntry(pathID);
    return entry != nullptr && entry->destroyed == 0;
}

// Also answers for destroyed objects; -1 means that the ID has no entry.
int32_t SerializedFile::GetClassID(int32_t pathID) const
{
    const ObjectTableEntry* entry = FindEntry(pathID);
    return entry != nullptr ? entry->classID : -1;
}

// Marks the object as destroyed and returns whether the table had an entry for it, even one
// already marked. An unknown ID gets a new entry that is already destroyed, and the file becomes
// dirty in both cases.
bool SerializedFile::DestroyObject(int32_t pathID)
{
    m_Dirty = true;
    // Searches directly instead of through FindEntry, because for a missing ID it needs the
    // position where the new entry keeps the table sorted.
    const auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                        [](const ObjectTableEntry& entry, int32_t id) { return entry.pathID < id; });
    if (found != m_Objects.end() && found->pathID == pathID)
    {
        found->destroyed = 1;
        return true;
    }
    ObjectTableEntry entry;
    entry.pathID = pathID;
    entry.destroyed = 1;
    m_Objects.insert(found, entry);
    return false;
}

// The last entry has the highest ID because the table is sorted. Destroyed entries count too, and
// an empty table gives 0.
int32_t SerializedFile::GetHighestID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

// Sets up a transfer over the entry's bytes, lets readFields consume them and compares how far it
// got with the stored size. A mismatch is only logged: nothing is undone and the caller is not
// told.
void SerializedFile::ReadEntry(const ObjectTableEntry& entry, uint32_t extraFlags, const char* className,
                               int32_t classID, ReadFieldsFunction readFields, void* context)
{
    // The header's byte order replaces whatever the opener assumed.
    uint32_t flags = ((m_Options | extraFlags) & ~TransferFlag::SwapEndianess) | TransferFlag::FileReferences;
    if (m_SwapEndian)
        flags |= TransferFlag::SwapEndianess;

    BinaryReadTransfer transfer(flags);
    CacheReader& reader = transfer.GetCache();
    const uint64_t start = m_Base + entry.byteStart;
    reader.InitRead(*m_Cache, start, entry.byteSize);
    ResourceImageGroup images;
    // Passes plain pointers: the images stay owned by this file, and one that was not supplied is
    // passed as null.
    for (int i = 0; i < ResourceImageGroup::kCount; i++)
        images.images[i] = m_ResourceImages[i].get();
    reader.SetResourceImages(images);
    readFields(context, transfer);
    const uint64_t end = reader.End();
    // For an object at 4196 with 50 bytes, an end position of 4240 means that 44 were read and is
    // reported as a mismatch. An end before the start counts as 0 bytes instead of wrapping
    // around.
    const uint64_t read = end >= start ? end - start : 0;
    if (read == entry.byteSize)
        return;

    constexpr int32_t kScriptClassID = 114;
    if (classID == kScriptClassID)
        FENRA_LOG_AT(LogMode::Error, kSourcePath, 812,
                     FormatString("A script behaviour has a different serialization layout when loading. (Read %d "
                                  "bytes but expected %d bytes)\nDid you #ifdef FENRA_EDITOR a section of your "
                                  "serialized properties in any of your scripts?",
                                  static_cast<int32_t>(read), static_cast<int32_t>(entry.byteSize)),
                     0);
    else
        FENRA_LOG_AT(LogMode::Error, kSourcePath, 816,
                     FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                                  "bytes)",
                                  className != nullptr ? className : "", static_cast<int32_t>(read),
                                  static_cast<int32_t>(entry.byteSize)),
                     0);
}

// Fills the given object, or creates one of the stored class when object is null and returns it
// through the reference. If the ID is missing or destroyed, object is left untouched, so a caller
// that passed null still has null; the same holds when the class can not be created.
void SerializedFile::ReadObject(int32_t pathID, int32_t instanceID, ObjectCreationMode mode, bool persistent,
                                Object*& object)
{
    const ObjectTableEntry* entry = FindEntry(pathID);
    if (entry == nullptr || entry->destroyed != 0)
        return;
    if (object == nullptr)
    {
        object = Object::CreateByClassID(entry->classID, instanceID, nullptr, mode);
        if (object == nullptr)
        {
            FENRA_LOG_AT(LogMode::Error, kSourcePath, 857,
                         "Could not produce class with ID " + std::to_string(entry->classID), 0);
            return;
        }
    }

    uint32_t extraFlags = 0;
    if (mode == ObjectCreationMode::FromLoadingThread)
        extraFlags |= TransferFlag::LoadingThread;
    Object::SetPersistent(object, persistent);
    // The class name pointer stays valid for the whole call, because even a temporary string lives
    // until the full expression ends. The callback captures nothing and gets the object through
    // context. It picks the swapped or the plain read from the transfer's flags, where ReadEntry
    // has already put the file's own byte order.
    ReadEntry(
        *entry, extraFlags, object->GetClassName().c_str(), object->GetDynamicClassID(),
        [](void* context, BinaryReadTransfer& transfer)
        {
            Object* target = static_cast<Object*>(context);
            if ((transfer.GetFlags() & TransferFlag::SwapEndianess) != 0)
                target->TransferReadSwapped(transfer);
            else
                target->TransferRead(transfer);
        },
        object);

    if ((m_Options & TransferFlag::ReadAsHidden) != 0)
        object->SetHideFlags(0xF);
}

// Appends to pathIDs without clearing it, in ascending order of ID. Destroyed entries are left
// out, and so are classes that are unknown or have no factory.
void SerializedFile::GetAllFileIDs(std::vector<int32_t>& pathIDs) const
{
    for (const ObjectTableEntry& entry : m_Objects)
    {
        if (entry.destroyed != 0)
            continue;
        const RTTI* record = Object::ClassIDToRTTI(entry.classID);
        if (record != nullptr && record->factory != nullptr)
            pathIDs.push_back(entry.pathID);
    }
}
