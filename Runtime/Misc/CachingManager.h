#pragma once
// The download cache: asset bundles fetched by cached web requests, kept on disk by URL and version so that a later
// request for the same bundle file and version is served from disk.
//
// Folders, under the cache root (the Documents folder joined with "FenraCache"):
//     <root>/<cache name>/__info          expiration time, layout, last use of the least recently used entry
//     <root>/<cache name>/<entry name>/   one bundle: its files and the entry's "__info"
//     <root>/Temp/<guid>/                 a download in progress, marked by a locked "__lock" file
// Entry names are SHA-1 digests of the bundle's file name and version, so the same file from different servers or
// folders shares one entry. The cache in use is "Shared".
//
// Opening a named cache starts a thread that walks its folder and adds the entries it finds; the cache is not
// ready until that walk is done. Each cache's lock guards its entries and sizes against that thread, the main
// thread and the download threads. Other processes may use the same folders: their downloads and the entries they
// use are protected by advisory file locks (IsPathLocked), and nothing locked is ever deleted.
//
// Times are seconds since 1970, kept in 64 bits. The clock is the manager's, so tests can move it.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using CacheClock = int64_t (*)();
/// The system's wall clock.
int64_t SystemCacheClock();

inline constexpr const char* kCacheRootFolderName = "FenraCache";
inline constexpr const char* kSharedCacheName = "Shared";
inline constexpr const char* kTempCacheFolderName = "Temp";
/// 150 days, the longest an entry may stay unused.
inline constexpr int32_t kMaximumCacheExpirationDelay = 12960000;

struct CacheEntry
{
    /// The full entry folder path.
    std::string path;
    /// Bytes of every file in the folder.
    int64_t size = 0;
    /// Always 0: entry names are digests that already hold the version.
    int32_t version = 0;
    /// 0 when the entry's "__info" gave none.
    int64_t lastUsed = 0;
};

class CachingManager;

class NamedCache
{
public:
    NamedCache() = default;
    /// Stops the scan when one still runs.
    ~NamedCache();
    NamedCache(const NamedCache&) = delete;
    NamedCache& operator=(const NamedCache&) = delete;

    const std::string& GetName() const { return m_Name; }
    /// The scan of the folder has finished.
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    /// After this moment the whole named cache is deleted at the next scan of the cache index.
    int64_t GetExpirationTime() const;
    int32_t GetExpirationDelay() const;
    int64_t GetMaximumSpace() const;
    void SetMaximumSpace(int64_t bytes);
    int64_t GetSpaceUsed() const;
    /// Maximum minus used, kept within the 64-bit range whatever maximum a script set.
    int64_t GetSpaceFree() const;
    Mutex& GetLock() { return m_Lock; }

private:
    friend class CachingManager;

    struct OlderFirst
    {
        bool operator()(const CacheEntry& a, const CacheEntry& b) const { return a.lastUsed < b.lastUsed; }
    };

    // Only the fields the scan thread changes need the lock; the name, the owner and the thread belong to the
    // thread that opens and closes the cache.
    CachingManager* m_Owner = nullptr;
    std::string m_Name;
    int64_t m_ExpirationTime = std::numeric_limits<int64_t>::max();
    int64_t m_SpaceUsed = 0;
    int64_t m_MaximumSpace = std::numeric_limits<int64_t>::max();
    int32_t m_ExpirationDelay = kMaximumCacheExpirationDelay;
    // Oldest first; entries of equal time stay in the order they came.
    std::multiset<CacheEntry, OlderFirst> m_Entries;
    mutable Mutex m_Lock;
    std::atomic<bool> m_Ready{false};
    Thread m_ScanThread;
};

class CachingManager
{
public:
    /// Does what the first use of the process's manager does: opens "Shared" with no size limit, deletes the
    /// temporary folders of downloads that no longer run, and enables the cache. An empty documents folder means
    /// the platform has none: then nothing is ever written.
    explicit CachingManager(const std::string& documentsFolder, CacheClock clock = SystemCacheClock);
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    int64_t Now() const { return m_Clock(); }
    /// Empty when there is no Documents folder.
    const std::string& GetRoot() const { return m_Root; }

    // Named caches.
    /// Replaces the current cache with a newly opened one; its stored expiration is renewed when its folder exists.
    void CreateNamedCache(const std::string& name, int64_t maximumSpace);
    /// Expiration from the cache's "__info" when it reads, else now + delay. With scan, the entries are found on the
    /// cache's thread and the cache is ready when that is done; without, it is ready at once and empty.
    void OpenNamedCache(NamedCache& cache, const std::string& name, bool scan);
    /// Stops and waits for the scan, then forgets the entries.
    void CloseNamedCache(NamedCache& cache);
    NamedCache& GetCurrentCache() { return *m_CurrentCache; }
    /// Deletes every folder of "Temp" but those whose "__lock" file is still locked (a download still running,
    /// possibly in another process).
    void CleanTempCacheFolders();
    /// Every named cache found under the root, built on first use; a cache past its expiration time is deleted
    /// instead of listed. Each listed cache runs its own scan.
    const std::vector<std::unique_ptr<NamedCache>>& GetCacheIndex();
    void ClearCacheIndex();
    /// Deletes the named cache's folder unless something in it is locked; clears the cache index first. A name
    /// that is not a single folder under the root (or is "Temp") is refused.
    bool DeleteCacheFolder(const std::string& name);
    /// Deletes the current cache's folder and, when that worked, forgets its entries.
    bool ClearNamedCache();

    // Settings and queries of the current cache.
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsReady() const { return m_CurrentCache->IsReady(); }
    int32_t GetCacheExpirationDelay() const { return m_CurrentCache->GetExpirationDelay(); }
    /// Above kMaximumCacheExpirationDelay the delay is clamped with an error. Renews the stored expiration.
    void SetCacheExpirationDelay(int32_t seconds);
    int64_t GetMaximumAvailableDiskSpace() const { return m_CurrentCache->GetMaximumSpace(); }
    void SetMaximumAvailableDiskSpace(int64_t bytes) { m_CurrentCache->SetMaximumSpace(bytes); }
    int64_t GetSpaceOccupied() const { return m_CurrentCache->GetSpaceUsed(); }
    int64_t GetSpaceFree() const { return m_CurrentCache->GetSpaceFree(); }

    // Paths.
    /// The root joined with the relative path (the root itself for an empty one); with create, the folder and its
    /// parents are made. Empty when that fails, and always empty without a root.
    std::string GetCachePath(const std::string& relativePath, bool create) const;
    std::string GetCacheFolder(const NamedCache& cache, const std::string& relativePath, bool create) const;
    /// A new, empty folder under "Temp" for one download; empty when it cannot be made.
    std::string GetTempCacheFolder() const;
    /// The entry folder of (URL, version) in the current cache; empty without a root.
    std::string GetCacheEntryFolder(const std::string& url, int32_t version) const;

    // Entries.
    /// Reads the entry's "__info"; time and file names are set only when it is valid. Either may be null.
    static bool ReadCacheEntryInfo(const std::string& entryFolder, int64_t* time, std::vector<std::string>* fileNames);
    /// Bytes written, 0 on failure (including names that could not be read back).
    static size_t WriteCacheEntryInfo(const std::string& entryFolder, const std::vector<std::string>& fileNames,
                                      int64_t time);
    /// Counts a folder found on disk or just filled by a download. An entry unused for longer than the expiration
    /// delay is deleted instead.
    void AddCacheEntry(NamedCache& cache, const std::string& entryFolder, int64_t size);
    /// Makes the entry the most recently used.
    void TouchCacheEntry(NamedCache& cache, const std::string& entryFolder, int64_t time);
    /// Deletes the least recently used entries, passing over locked ones, until the bytes fit; whether they do.
    bool FreeCacheSpace(NamedCache& cache, int64_t bytes);
    /// Stamps the entry of (URL, version) with the current time; false when it is not cached or cannot be stamped.
    bool MarkCacheEntryUsed(const std::string& url, int32_t version);
    bool IsVersionCached(const std::string& url, int32_t version) const;
    /// Writes the named cache's "__info" when its folder exists; with renew the expiration becomes now + delay.
    void WriteNamedCacheInfo(NamedCache& cache, bool renew);

private:
    void ScanCacheIndex();
    static void* CacheScanThread(void* cache);

    std::string m_Root;
    CacheClock m_Clock;
    std::unique_ptr<NamedCache> m_CurrentCache;
    std::vector<std::unique_ptr<NamedCache>> m_CacheIndex;
    bool m_HasCacheIndex = false;
    bool m_Enabled = false;
};

/// The process's manager, made on first use over the application's Documents folder. It lives to process exit.
CachingManager& GetCachingManager();

/// The entry name of a URL and version: the SHA-1 digest of the URL's last path component, cut at its first "?",
/// with "@<version>" appended unless the version is 0.
std::string GetCacheEntryName(const std::string& url, int32_t version);
