/*
 * Passes the storage steps of a streamed download on to the caching manager. Space figures,
 * eviction, entry folders and newly counted entries all concern the manager's current cache, while
 * temporary folders lie outside it under the root. Besides the reference to the manager, nothing
 * is kept between calls.
 */
#include "Runtime/Misc/CachingManagerCacheAccess.h"

#include "Runtime/Misc/CachingManager.h"

std::string CachingManagerCacheAccess::CreateTemporaryFolder()
{
    return m_Manager.GetTempCacheFolder();
}

int64_t CachingManagerCacheAccess::GetMaximumSpace()
{
    return m_Manager.GetMaximumAvailableDiskSpace();
}

int64_t CachingManagerCacheAccess::GetSpaceUsed()
{
    return m_Manager.GetSpaceOccupied();
}

bool CachingManagerCacheAccess::FreeSpace(int64_t bytes)
{
    // The current cache is looked up at each call, so one opened later by CreateNamedCache is the
    // one evicted from.
    return m_Manager.FreeCacheSpace(m_Manager.GetCurrentCache(), bytes);
}

int64_t CachingManagerCacheAccess::WriteEntryInfo(const std::string& folder, const std::vector<std::string>& fileNames,
                                                  int64_t)
{
    // Stamped by the manager's clock, the one its expiry and eviction compare against.
    return int64_t(CachingManager::WriteCacheEntryInfo(folder, fileNames, m_Manager.Now()));
}

std::string CachingManagerCacheAccess::GetEntryFolder(const std::string& cacheName, int32_t version)
{
    return m_Manager.GetCacheEntryFolder(cacheName, version);
}

void CachingManagerCacheAccess::AddEntry(const std::string& entryFolder, int64_t size)
{
    m_Manager.AddCacheEntry(m_Manager.GetCurrentCache(), entryFolder, size);
}
