#pragma once
// Remapper: the two-way map between file objects, named (file index, path ID), and their instance IDs.
//
// File objects take positive even IDs in the order their pairs are first met (highest + 2). A level file can
// instead be given a preallocated range: while it is active, (file, p) is first + 2p without any map entry, so a
// whole file takes consecutive IDs at no cost. Path IDs the range does not cover (0, negative, or beyond the
// file's highest) still go through the maps, so a stray reference can never land on an ID that is handed out
// later.

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/MemoryPoolAllocator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

struct FileObjectID
{
    int32_t serializedFileIndex = -1;
    int32_t localIdentifierInFile = 0;

    friend bool operator<(const FileObjectID& a, const FileObjectID& b)
    {
        if (a.serializedFileIndex != b.serializedFileIndex)
            return a.serializedFileIndex < b.serializedFileIndex;
        return a.localIdentifierInFile < b.localIdentifierInFile;
    }
    friend bool operator==(const FileObjectID& a, const FileObjectID& b) = default;
};

class Remapper
{
public:
    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    /// The ID of the pair, entering it with a new ID when it is unknown.
    int32_t GetOrCreateInstanceID(int32_t fileIndex, int32_t pathID);
    /// The pair of an ID; false (and (-1, 0)) when the ID is not a file object.
    bool InstanceIDToIdentifier(int32_t instanceID, FileObjectID& identifier) const;
    bool IsKnown(int32_t instanceID) const;
    /// Forgets the ID (both maps). IDs inside an active range have no entries and stay as they are.
    void Remove(int32_t instanceID);
    /// Forgets every pair of the file; answers how many entries went.
    int32_t RemoveFile(int32_t fileIndex);
    /// Calls visit(instance ID, path ID) for every mapped pair of the file, by ascending path ID.
    void ForEachInFile(int32_t fileIndex, const std::function<void(int32_t, int32_t)>& visit) const;

    /// Reserves first = highest + 2 .. last = first + 2 * highestPathID for the file and makes it the active
    /// range; false (nothing reserved) when the IDs would not fit in 31 bits.
    bool PreallocateIDs(int32_t fileIndex, int32_t highestPathID);
    void ClearPreallocatedIDs();
    bool IsPreallocated(int32_t instanceID) const
    {
        return m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedFirst && instanceID <= m_PreallocatedLast;
    }
    int32_t GetPreallocatedFirst() const { return m_PreallocatedFirst; }
    int32_t GetPreallocatedLast() const { return m_PreallocatedLast; }
    int32_t GetPreallocatedFileIndex() const { return m_PreallocatedFileIndex; }

    int32_t GetHighestID() const { return m_HighestID; }
    /// Raises the highest ID to the floor when it is lower (the next new ID is then floor + 2).
    void RaiseHighestID(int32_t floor);
    size_t GetEntryCount() const { return m_InstanceMap.size(); }

private:
    // Large enough for a node of either map; bigger nodes would come from the heap.
    static constexpr size_t kNodeSize = 64;

    using IdentifierMap = std::map<FileObjectID, int32_t, std::less<FileObjectID>,
                                   MemoryPoolAllocator<std::pair<const FileObjectID, int32_t>>>;
    using InstanceMap = std::map<int32_t, FileObjectID, std::less<int32_t>,
                                 MemoryPoolAllocator<std::pair<const int32_t, FileObjectID>>>;

    bool InPreallocatedRange(int32_t fileIndex, int32_t pathID) const;

    MemoryPool m_Pool;
    IdentifierMap m_IdentifierMap;
    InstanceMap m_InstanceMap;
    int32_t m_HighestID = 0;
    int32_t m_PreallocatedFirst = 0;
    int32_t m_PreallocatedLast = 0;
    int32_t m_PreallocatedFileIndex = -1;
};
