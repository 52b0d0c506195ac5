/*
 * Keeps downloaded bundles in folders on disk and an account of them in memory. Opening a cache
 * reads its expiration and can start a scan thread, which sizes the entry folders, drops expired
 * ones and marks the cache ready; closing sets the same flag to stop the scan, then waits for it.
 * m_Lock guards a cache's entries, space and times. Some paths take it again while holding it, so
 * it must be re-entrant. Entries are ordered by last use, which decides what is deleted first when
 * space is needed. An empty path stands for "no cache".
 */
#include "Runtime/Misc/CachingManager.h"

#include "Runtime/Misc/CacheInfoFile.h"
#include "Runtime/Misc/CachingManagerCacheAccess.h"
#include "Runtime/Misc/SHA1HexString.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

#include <ctime>
#include <limits>

namespace
{
    // Tools that read the log key on where these two messages come from.
    const char* const kSourcePath = "Runtime/Misc/CachingManager";
    constexpr int32_t kLineExpirationTooHigh = 341;
    constexpr int32_t kLineFolderInUse = 569;

    constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
    constexpr uint32_t kInfoWriteFlags = FileOpenFlags::Silent | FileOpenFlags::Retry;

    int64_t GetFolderSize(const std::string& folder)
    {
        std::set<std::string> contents;
        GetFolderContents(folder, contents);
        int64_t size = 0;
        for (const std::string& path : contents)
            size += IsDirectoryCreated(path) ? GetFolderSize(path) : GetFileLength(path);
        return size;
    }

    bool WriteInfoFile(const std::string& path, const std::string& text)
    {
        File file;
        if (!file.Open(path, FileMode::Write, kInfoWriteFlags))
            return false;
        const bool written = file.Write(text.data(), text.size());
        file.Close();
        return written;
    }

    // A named cache is a single folder directly under the root; "Temp" holds downloads, never a cache.
    bool IsCacheFolderName(const std::string& name)
    {
        return IsValidCacheFileName(name) && name != kTempCacheFolderName;
    }

    // entries must be ordered by last use, oldest first, as only the first is looked at. An empty
    // cache gives 0.
    template <typename OldestFirstEntries> int64_t LastUsedOfOldest(const OldestFirstEntries& entries)
    {
        return entries.empty() ? 0 : entries.begin()->lastUsed;
    }
} // namespace

int64_t SystemCacheClock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// [SECTION] NamedCache

NamedCache::~NamedCache()
{
    // The flag makes a running scan stop, and the wait is needed because the scan thread holds a
    // plain pointer to this object.
    m_Ready.store(true, std::memory_order_release);
    m_ScanThread.WaitForExit(true);
}

int64_t NamedCache::GetExpirationTime() const
{
    MutexAutoLock lock(m_Lock);
    return m_ExpirationTime;
}

int32_t NamedCache::GetExpirationDelay() const
{
    MutexAutoLock lock(m_Lock);
    return m_ExpirationDelay;
}

int64_t NamedCache::GetMaximumSpace() const
{
    MutexAutoLock lock(m_Lock);
    return m_MaximumSpace;
}

void NamedCache::SetMaximumSpace(int64_t bytes)
{
    MutexAutoLock lock(m_Lock);
    m_MaximumSpace = bytes;
}

int64_t NamedCache::GetSpaceUsed() const
{
    MutexAutoLock lock(m_Lock);
    return m_SpaceUsed;
}

int64_t NamedCache::GetSpaceFree() const
{
    MutexAutoLock lock(m_Lock);
    int64_t free = 0;
    // The result is negative when more is used than allowed. Only operands of opposite sign can
    // overflow, so the sign of the limit tells which end of the range to return.
    if (__builtin_sub_overflow(m_MaximumSpace, m_SpaceUsed, &free))
        return m_MaximumSpace < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return free;
}

// [SECTION] CachingManager: named caches

CachingManager::CachingManager(const std::string& documentsFolder, CacheClock clock)
    : m_Root(documentsFolder.empty() ? std::string() : AppendPathComponent(documentsFolder, kCacheRootFolderName)),
      m_Clock(clock != nullptr ? clock : SystemCacheClock)
{
    ClearCacheIndex();
    // This starts a scan thread that uses m_Root and m_Clock at once, so both must be set by now.
    CreateNamedCache(kSharedCacheName, kNoLimit);
    CleanTempCacheFolders();
    m_Enabled = true;
}

CachingManager::~CachingManager()
{
    // Scan threads reach this manager through m_Owner, so they have to end before its members go.
    ClearCacheIndex();
    if (m_CurrentCache != nullptr)
        CloseNamedCache(*m_CurrentCache);
}

void CachingManager::CreateNamedCache(const std::string& name, int64_t maximumSpace)
{
    if (m_CurrentCache != nullptr)
        CloseNamedCache(*m_CurrentCache);
    m_CurrentCache.reset();

    auto cache = std::make_unique<NamedCache>();
    cache->m_Owner = this;
    cache->m_Name = name;
    // Every start of the cache pushes its expiration out again.
    WriteNamedCacheInfo(*cache, true);
    cache->SetMaximumSpace(maximumSpace);
    OpenNamedCache(*cache, name, true);
    m_CurrentCache = std::move(cache);
}

void CachingManager::OpenNamedCache(NamedCache& cache, const std::string& name, bool scan)
{
    // The thread object serves one scan at a time.
    if (cache.m_ScanThread.IsRunning())
        CloseNamedCache(cache);

    cache.m_Owner = this;
    cache.m_Name = name;
    {
        MutexAutoLock lock(cache.m_Lock);
        // The fallback for a cache without a readable info file: it lasts a full delay from now. A
        // stored time replaces it, even one already past, which is how ScanCacheIndex finds
        // expired caches.
        cache.m_ExpirationTime = Now() + cache.m_ExpirationDelay;
        const std::string folder = GetCacheFolder(cache, "", false);
        std::string text;
        int64_t stored = 0;
        if (!folder.empty() && ReadStringFromFile(&text, AppendPathComponent(folder, kCacheInfoFileName)) &&
            ParseNamedCacheInfo(text, stored))
            cache.m_ExpirationTime = stored;
    }
    if (!scan)
    {
        cache.m_Ready.store(true, std::memory_order_release);
        return;
    }

    {
        MutexAutoLock lock(cache.m_Lock);
        cache.m_Entries.clear();
        cache.m_SpaceUsed = 0;
    }
    // Must come before Run: a scan that found the cache ready would stop at its first entry.
    cache.m_Ready.store(false, std::memory_order_release);
    // Without a thread of its own (already logged) the cache is walked here, so that it still becomes ready.
    if (!cache.m_ScanThread.Run(CacheScanThread, &cache))
        CacheScanThread(&cache);
}

void CachingManager::CloseNamedCache(NamedCache& cache)
{
    // A running scan stops at its next entry once it sees the cache ready.
    cache.m_Ready.store(true, std::memory_order_release);
    // The wait happens before the lock is taken, because the scan needs m_Lock to add entries and
    // to finish; holding it here would block both threads.
    cache.m_ScanThread.WaitForExit(true);
    MutexAutoLock lock(cache.m_Lock);
    cache.m_Entries.clear();
}

void* CachingManager::CacheScanThread(void* argument)
{
    NamedCache& cache = *static_cast<NamedCache*>(argument);
    CachingManager& owner = *cache.m_Owner;
    const std::string folder = owner.GetCacheFolder(cache, "", false);

    std::set<std::string> contents;
    if (!folder.empty())
        GetFolderContents(folder, contents);
    for (const std::string& path : contents)
    {
        if (cache.IsReady())
            break;
        if (IsDirectoryCreated(path))
            owner.AddCacheEntry(cache, path, GetFolderSize(path));
    }

    // Held over the write and the flag, so no entry can be touched between the oldest time being
    // stored and the cache turning ready. WriteNamedCacheInfo takes the lock a second time.
    MutexAutoLock lock(cache.m_Lock);
    owner.WriteNamedCacheInfo(cache, false);
    cache.m_Ready.store(true, std::memory_order_release);
    return nullptr;
}

void CachingManager::CleanTempCacheFolders()
{
    const std::string temp = GetCachePath(kTempCacheFolderName, false);
    std::set<std::string> downloads;
    if (temp.empty() || !GetFolderContents(temp, downloads))
        return;
    for (const std::string& download : downloads)
    {
        // A download is kept only when its lock file exists and is held; a lock file merely left
        // behind does not save the folder.
        if (IsFileCreated(AppendPathComponent(download, kCacheLockFileName)) && IsPathLocked(download))
            continue;
        DeleteFileOrDirectory(download);
    }
}

const std::vector<std::unique_ptr<NamedCache>>& CachingManager::GetCacheIndex()
{
    if (!m_HasCacheIndex)
        ScanCacheIndex();
    return m_CacheIndex;
}

void CachingManager::ScanCacheIndex()
{
    m_HasCacheIndex = true;
    std::set<std::string> folders;
    if (!m_Root.empty())
        GetFolderContents(m_Root, folders);
    for (const std::string& folder : folders)
    {
        const std::string name = GetLastPathNameComponent(folder);
        if (name == kTempCacheFolderName || !IsDirectoryCreated(folder))
            continue;
        auto cache = std::make_unique<NamedCache>();
        OpenNamedCache(*cache, name, true);
        // OpenNamedCache reads the expiration before it returns, so there is no need to wait for
        // the scan. A time equal to now has not expired yet.
        if (cache->GetExpirationTime() < Now())
        {
            CloseNamedCache(*cache);
            // Another process may still read from it.
            if (!IsPathLocked(folder))
                DeleteFileOrDirectory(folder);
            continue;
        }
        m_CacheIndex.push_back(std::move(cache));
    }
}

void CachingManager::ClearCacheIndex()
{
    for (const std::unique_ptr<NamedCache>& cache : m_CacheIndex)
        CloseNamedCache(*cache);
    m_CacheIndex.clear();
    m_HasCacheIndex = false;
}

bool CachingManager::DeleteCacheFolder(const std::string& name)
{
    // Refused before a path is built: a name with a separator or ".." would lead the delete
    // outside the folder of a single cache.
    if (!IsCacheFolderName(name))
    {
        FENRA_ERROR(FormatString("'%s' does not name a cache folder", name.c_str()));
        return false;
    }
    const std::string folder = GetCachePath(name, false);
    if (folder.empty())
        return false;
    if (IsPathLocked(folder))
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, kLineFolderInUse, "Cannot delete cache folder, because it is in use.",
                     0);
        return false;
    }
    // Ends index scans that may be walking this folder. It also destroys the caches handed out by
    // GetCacheIndex, so references to them are no longer valid.
    ClearCacheIndex();
    // A cache that never stored anything has no folder; it is as clean as it gets.
    return !IsDirectoryCreated(folder) || DeleteFileOrDirectory(folder);
}

bool CachingManager::ClearNamedCache()
{
    NamedCache& cache = *m_CurrentCache;
    // Held over the delete as well, so that the account cannot change between the folder going and
    // the reset below. A failed delete leaves the account as it was.
    MutexAutoLock lock(cache.m_Lock);
    if (!DeleteCacheFolder(cache.m_Name))
        return false;
    cache.m_Entries.clear();
    cache.m_SpaceUsed = 0;
    return true;
}

void CachingManager::SetCacheExpirationDelay(int32_t seconds)
{
    if (seconds > kMaximumCacheExpirationDelay)
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, kLineExpirationTooHigh,
                     FormatString("Cache expiration may not be higher then %d", kMaximumCacheExpirationDelay), 0);
        seconds = kMaximumCacheExpirationDelay;
    }
    NamedCache& cache = *m_CurrentCache;
    {
        MutexAutoLock lock(cache.m_Lock);
        cache.m_ExpirationDelay = seconds;
    }
    // Comes after the new delay is stored, because renewing computes the expiration from it: at
    // time 1000 a delay of 600 gives 1600.
    WriteNamedCacheInfo(cache, true);
}

// [SECTION] CachingManager: paths

std::string CachingManager::GetCachePath(const std::string& relativePath, bool create) const
{
    // Without a Documents folder every relative path would land in the data folder: there is no cache then.
    if (m_Root.empty())
        return std::string();
    const std::string path = AppendPathComponent(m_Root, relativePath);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

std::string CachingManager::GetCacheFolder(const NamedCache& cache, const std::string& relativePath, bool create) const
{
    return GetCachePath(AppendPathComponent(cache.m_Name, relativePath), create);
}

std::string CachingManager::GetTempCacheFolder() const
{
    // A new GUID gives each download a folder of its own, directly under the temporary folder,
    // where CleanTempCacheFolders looks for leftovers.
    return GetCachePath(AppendPathComponent(kTempCacheFolderName, GUIDToString(CreateGUID())), true);
}

std::string CachingManager::GetCacheEntryFolder(const std::string& url, int32_t version) const
{
    const std::string name = GetCacheEntryName(url, version);
    if (name.empty())
        return std::string();
    return GetCacheFolder(*m_CurrentCache, name, false);
}

// [SECTION] CachingManager: entries

bool CachingManager::ReadCacheEntryInfo(const std::string& entryFolder, int64_t* time,
                                        std::vector<std::string>* fileNames)
{
    if (entryFolder.empty())
        return false;
    std::string text;
    CacheEntryInfo info;
    if (!ReadStringFromFile(&text, AppendPathComponent(entryFolder, kCacheInfoFileName)) ||
        !ParseCacheEntryInfo(text, info))
        return false;
    // Either pointer may be null; with both null the call only tells whether the entry is
    // readable, as IsVersionCached uses it. On failure neither target is changed.
    if (time != nullptr)
        *time = info.lastUsed;
    if (fileNames != nullptr)
        *fileNames = std::move(info.fileNames);
    return true;
}

size_t CachingManager::WriteCacheEntryInfo(const std::string& entryFolder, const std::vector<std::string>& fileNames,
                                           int64_t time)
{
    std::string text;
    if (entryFolder.empty() || !FormatCacheEntryInfo(fileNames, time, text))
        return 0;
    return WriteInfoFile(AppendPathComponent(entryFolder, kCacheInfoFileName), text) ? text.size() : 0;
}

void CachingManager::AddCacheEntry(NamedCache& cache, const std::string& entryFolder, int64_t size)
{
    if (entryFolder.empty())
        return;
    // Stays 0 when the info file cannot be read. Such an entry is counted rather than treated as
    // expired, and sorts before the dated ones when space is needed.
    int64_t time = 0;
    ReadCacheEntryInfo(entryFolder, &time, nullptr);
    // An expired entry that another process holds is in use after all: it stays and is counted.
    if (time > 0 && time < Now() - cache.GetExpirationDelay() && !IsPathLocked(entryFolder))
    {
        // With now at 1000 and a delay of 600 the bound is 400: a last use at 399 is deleted, one
        // at 400 stays.
        DeleteFileOrDirectory(entryFolder);
        return;
    }
    MutexAutoLock lock(cache.m_Lock);
    cache.m_SpaceUsed += size;
    cache.m_Entries.insert(CacheEntry{entryFolder, size, 0, time});
}

void CachingManager::TouchCacheEntry(NamedCache& cache, const std::string& entryFolder, int64_t time)
{
    MutexAutoLock lock(cache.m_Lock);
    for (auto it = cache.m_Entries.begin(); it != cache.m_Entries.end(); ++it)
    {
        if (it->path != entryFolder)
            continue;
        // The order depends on the last use, so the entry is taken out and put back with its new
        // time instead of being changed in place. The loop must end after that, as the erase makes
        // the iterator invalid. A folder that is not listed is ignored.
        CacheEntry entry = *it;
        cache.m_Entries.erase(it);
        entry.lastUsed = time;
        cache.m_Entries.insert(std::move(entry));
        return;
    }
}

bool CachingManager::FreeCacheSpace(NamedCache& cache, int64_t bytes)
{
    MutexAutoLock lock(cache.m_Lock);
    auto it = cache.m_Entries.begin();
    // Starts at the least recently used. With a limit of 200 and two entries of 100, a request for
    // 100 finds 0 free, deletes the first and stops with 100 free.
    while (it != cache.m_Entries.end() && cache.GetSpaceFree() < bytes)
    {
        bool forget = false;
        if (!IsDirectoryCreated(it->path))
            forget = true;
        else if (!IsPathLocked(it->path))
            forget = DeleteFileOrDirectory(it->path);
        // Locked entries and those that fail to delete keep their space counted; a folder that is
        // already gone only leaves the account.
        if (!forget)
        {
            ++it;
            continue;
        }
        cache.m_SpaceUsed -= it->size;
        it = cache.m_Entries.erase(it);
    }
    return cache.GetSpaceFree() >= bytes;
}

bool CachingManager::MarkCacheEntryUsed(const std::string& url, int32_t version)
{
    const std::string folder = GetCacheEntryFolder(url, version);
    std::vector<std::string> fileNames;
    if (!ReadCacheEntryInfo(folder, nullptr, &fileNames))
        return false;
    const int64_t now = Now();
    // The entry in memory is changed only once the file is written, so that both hold the same
    // time.
    if (WriteCacheEntryInfo(folder, fileNames, now) == 0)
        return false;
    TouchCacheEntry(*m_CurrentCache, folder, now);
    return true;
}

bool CachingManager::IsVersionCached(const std::string& url, int32_t version) const
{
    return ReadCacheEntryInfo(GetCacheEntryFolder(url, version), nullptr, nullptr);
}

void CachingManager::WriteNamedCacheInfo(NamedCache& cache, bool renew)
{
    const std::string folder = GetCacheFolder(cache, "", false);
    // No folder is created here: a cache that has stored nothing yet gets no info file.
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    MutexAutoLock lock(cache.m_Lock);
    // Without renew the known expiration is written back unchanged, and only the oldest entry's
    // time is brought up to date.
    if (renew)
        cache.m_ExpirationTime = Now() + cache.m_ExpirationDelay;
    WriteInfoFile(AppendPathComponent(folder, kCacheInfoFileName),
                  FormatNamedCacheInfo(cache.m_ExpirationTime, LastUsedOfOldest(cache.m_Entries)));
}

// [SECTION] The process's manager and entry names

CachingManager& GetCachingManager()
{
    // Never destroyed: download threads may still reach it while the process ends. From its creation on,
    // downloads stored into the cache go into its folders.
    static CachingManager* s_Manager = []
    {
        // A local static is initialised once even when several threads arrive together. The
        // manager is made first because the download access keeps working through it.
        CachingManager* manager = new CachingManager(GetDocumentsFolder());
        SetDownloadCacheAccess(new CachingManagerCacheAccess(*manager));
        return manager;
    }();
    return *s_Manager;
}

std::string GetCacheEntryName(const std::string& url, int32_t version)
{
    // Only the last path component counts, so the host and folders of a URL do not tell entries
    // apart. "level.bundle?x=1" with version 2 becomes "level.bundle@2", with version 0 just
    // "level.bundle".
    std::string name = GetLastPathNameComponent(url);
    const size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    if (version != 0)
        name += FormatString("@%d", version);
    // Hexadecimal digits make a valid folder name whatever characters the URL held. Stored entries
    // are found by this name, so a change to how it is built would leave existing ones
    // unreachable.
    return SHA1HexString(name.data(), name.size());
}
