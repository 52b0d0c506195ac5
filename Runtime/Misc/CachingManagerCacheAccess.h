#pragma once
// The download cache as the streamed-bundle disk store sees it: downloads stored into the cache write into the
// manager's temporary folders, make room through its eviction and land in its entry folders.

#include "Runtime/WebStream/DownloadCacheAccess.h"

class CachingManager;

class CachingManagerCacheAccess final : public DownloadCacheAccess
{
public:
    explicit CachingManagerCacheAccess(CachingManager& manager) : m_Manager(manager) {}

    std::string CreateTemporaryFolder() override;
    int64_t GetMaximumSpace() override;
    int64_t GetSpaceUsed() override;
    bool FreeSpace(int64_t bytes) override;
    /// The entry is stamped with the manager's time, whatever time the store gives.
    int64_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& fileNames, int64_t time) override;
    /// The cache name is the URL the bundle was downloaded from.
    std::string GetEntryFolder(const std::string& cacheName, int32_t version) override;
    void AddEntry(const std::string& entryFolder, int64_t size) override;

private:
    CachingManager& m_Manager;
};
