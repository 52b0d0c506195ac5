#pragma once
// DownloadCacheAccess: what the streamed-bundle disk store needs of the download cache. The download cache
// installs its implementation at start-up; until then no stream can be stored into the cache.
//
// Calls come from the streams' feeder threads; an implementation guards its own state.

#include <cstdint>
#include <string>
#include <vector>

class DownloadCacheAccess
{
public:
    virtual ~DownloadCacheAccess() = default;

    /// A new, empty folder for one download in progress; empty when none can be made.
    virtual std::string CreateTemporaryFolder() = 0;
    virtual int64_t GetMaximumSpace() = 0;
    virtual int64_t GetSpaceUsed() = 0;
    /// Evicts old entries until the bytes fit; answers whether they do now.
    virtual bool FreeSpace(int64_t bytes) = 0;
    /// Writes the entry's information file into folder, listing the file names, stamped with time (seconds since
    /// 1970). Answers its size in bytes, 0 on failure.
    virtual int64_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& fileNames,
                                   int64_t time) = 0;
    /// The full path of the entry folder for (cache name, version); empty when there is none.
    virtual std::string GetEntryFolder(const std::string& cacheName, int32_t version) = 0;
    /// Records a finished entry that now lies in entryFolder, with the bytes it holds.
    virtual void AddEntry(const std::string& entryFolder, int64_t size) = 0;
};

/// Installs the download cache (nullptr removes it). The object must outlive every stream that stores into it.
void SetDownloadCacheAccess(DownloadCacheAccess* access);
DownloadCacheAccess* GetDownloadCacheAccess();
