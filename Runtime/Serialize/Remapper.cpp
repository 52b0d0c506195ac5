/*
 * Hands out instance IDs for (file index, path ID) pairs and translates them back. Lookups try the
 * active range first, by arithmetic alone, and then two maps that mirror each other, so entries
 * are added and removed in both together. New IDs and new ranges start above m_HighestID, which is
 * never lowered here, so removing a pair or clearing a range does not free its IDs for reuse.
 */
#include "Runtime/Serialize/Remapper.h"

#include "Runtime/Utilities/Log.h"

#include <limits>

namespace
{
    constexpr int64_t kLargestInstanceID = std::numeric_limits<int32_t>::max() - 1;
} // namespace

Remapper::Remapper()
    : m_Pool(false, "Remapper pool", kNodeSize, 16 * 1024), m_IdentifierMap(IdentifierMap::allocator_type(m_Pool)),
      m_InstanceMap(InstanceMap::allocator_type(m_Pool))
{
}

bool Remapper::InPreallocatedRange(int32_t fileIndex, int32_t pathID) const
{
    if (m_PreallocatedFileIndex == -1 || fileIndex != m_PreallocatedFileIndex || pathID < 1)
        return false;
    // With first 4 and last 24 this accepts path IDs 1 to 10. Path ID 0 would be first itself,
    // which is reserved but not handed out.
    return pathID <= (m_PreallocatedLast - m_PreallocatedFirst) / 2;
}

int32_t Remapper::GetOrCreateInstanceID(int32_t fileIndex, int32_t pathID)
{
    if (InPreallocatedRange(fileIndex, pathID))
        return m_PreallocatedFirst + 2 * pathID;

    const FileObjectID identifier{fileIndex, pathID};
    IdentifierMap::iterator found = m_IdentifierMap.find(identifier);
    if (found != m_IdentifierMap.end())
        return found->second;

    // Checked before adding, so the sum cannot overflow; a highest ID of 2147483644 still yields
    // one more, 2147483646.
    if (m_HighestID > kLargestInstanceID - 2)
    {
        FENRA_ERROR("No instance IDs are left for objects read from files.");
        return 0;
    }
    m_HighestID += 2;
    m_IdentifierMap.emplace(identifier, m_HighestID);
    m_InstanceMap.emplace(m_HighestID, identifier);
    return m_HighestID;
}

bool Remapper::InstanceIDToIdentifier(int32_t instanceID, FileObjectID& identifier) const
{
    if (IsPreallocated(instanceID))
    {
        identifier.serializedFileIndex = m_PreallocatedFileIndex;
        identifier.localIdentifierInFile = (instanceID - m_PreallocatedFirst) / 2;
        return true;
    }
    InstanceMap::const_iterator found = m_InstanceMap.find(instanceID);
    if (found == m_InstanceMap.end())
    {
        identifier = FileObjectID{-1, 0};
        return false;
    }
    identifier = found->second;
    return true;
}

bool Remapper::IsKnown(int32_t instanceID) const
{
    return IsPreallocated(instanceID) || m_InstanceMap.count(instanceID) != 0;
}

void Remapper::Remove(int32_t instanceID)
{
    InstanceMap::iterator found = m_InstanceMap.find(instanceID);
    if (found == m_InstanceMap.end())
        return;
    // The pair is read through found, so the instance map's entry has to go last.
    m_IdentifierMap.erase(found->second);
    m_InstanceMap.erase(found);
}

int32_t Remapper::RemoveFile(int32_t fileIndex)
{
    // Pairs sort by file index first, so the smallest and largest path IDs enclose exactly this
    // file's entries.
    const IdentifierMap::iterator begin =
        m_IdentifierMap.lower_bound(FileObjectID{fileIndex, std::numeric_limits<int32_t>::min()});
    const IdentifierMap::iterator end =
        m_IdentifierMap.upper_bound(FileObjectID{fileIndex, std::numeric_limits<int32_t>::max()});
    int32_t removed = 0;
    for (IdentifierMap::iterator i = begin; i != end;)
    {
        m_InstanceMap.erase(i->second);
        i = m_IdentifierMap.erase(i);
        ++removed;
    }
    return removed;
}

void Remapper::ForEachInFile(int32_t fileIndex, const std::function<void(int32_t, int32_t)>& visit) const
{
    // The iterator stays in use across the call, so visit must not remove the pair it was called
    // for.
    for (IdentifierMap::const_iterator i =
             m_IdentifierMap.lower_bound(FileObjectID{fileIndex, std::numeric_limits<int32_t>::min()});
         i != m_IdentifierMap.end() && i->first.serializedFileIndex == fileIndex; ++i)
        visit(i->second, i->first.localIdentifierInFile);
}

bool Remapper::PreallocateIDs(int32_t fileIndex, int32_t highestPathID)
{
    if (highestPathID < 0)
        highestPathID = 0;
    // Computed in 64 bits because doubling a large path ID can pass the int32_t range before the
    // limit is tested.
    const int64_t first = int64_t(m_HighestID) + 2;
    const int64_t last = first + 2 * int64_t(highestPathID);
    if (highestPathID >= SerializedFileFormat::kPathIDLimit || last > kLargestInstanceID)
        return false;
    m_PreallocatedFirst = static_cast<int32_t>(first);
    m_PreallocatedLast = static_cast<int32_t>(last);
    m_PreallocatedFileIndex = fileIndex;
    // Later single IDs start after the range, and still do once it is cleared.
    m_HighestID = m_PreallocatedLast;
    return true;
}

void Remapper::ClearPreallocatedIDs()
{
    m_PreallocatedFirst = 0;
    m_PreallocatedLast = 0;
    m_PreallocatedFileIndex = -1;
}

void Remapper::RaiseHighestID(int32_t floor)
{
    if (m_HighestID < floor)
        m_HighestID = floor;
}
