/*
 * Writes the files of a decoded bundle into a temporary cache folder as chunks arrive, then turns
 * that folder into the cache entry. The constructor takes the folder and its lock; the first chunk
 * checks the space, reads the directory and fixes a write order; each chunk is then cut along the
 * file ranges. Complete adds the entry information, drops the lock and renames the folder. The
 * stores share one process-wide cache pointer, which must be set before a store is constructed.
 */
#include "Runtime/WebStream/CompressedFileStreamDiskCache.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/WebStream/DownloadCacheAccess.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace
{
    const char* const kLockFileName = "__lock";

    std::atomic<DownloadCacheAccess*> s_DownloadCache{nullptr};

    // A rename works only within one file system, so the temporary folder and the entry folder
    // must share one. It also fails on a non-empty target, which is why Complete deletes an
    // existing entry first.
    bool MoveFolder(const std::string& from, const std::string& to)
    {
        return std::rename(from.c_str(), to.c_str()) == 0;
    }
} // namespace

// Only the pointer is kept: the object must outlive the stores that use it. The release store
// pairs with the acquire load in the getter, so a feeder thread sees the object fully built.
void SetDownloadCacheAccess(DownloadCacheAccess* access)
{
    s_DownloadCache.store(access, std::memory_order_release);
}

DownloadCacheAccess* GetDownloadCacheAccess()
{
    return s_DownloadCache.load(std::memory_order_acquire);
}

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& cacheName, int32_t cacheVersion)
    : m_CacheName(cacheName), m_CacheVersion(cacheVersion)
{
    DownloadCacheAccess* cache = GetDownloadCacheAccess();
    if (cache != nullptr)
        m_TemporaryFolder = cache->CreateTemporaryFolder();
    // The order matters: no folder, no lock file; no open file, no lock. m_LockFile stays open as
    // a member because the lock has to last as long as the download. An error set here makes Feed
    // ignore the body.
    if (m_TemporaryFolder.empty() ||
        !m_LockFile.Open(AppendPathComponent(m_TemporaryFolder, kLockFileName), FileMode::Write,
                         FileOpenFlags::Silent) ||
        !m_LockFile.Lock(FileLockOperation::Exclusive, false))
    {
        SetError(CompressedFileStreamErrors::kWriteCacheFile);
    }
}

CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache()
{
    // After a successful Complete the path is empty, so the finished entry is left alone.
    // Otherwise both files are closed before the delete, since some platforms refuse to remove
    // open files.
    if (m_TemporaryFolder.empty() || !IsDirectoryCreated(m_TemporaryFolder))
        return;
    m_File.Close();
    m_LockFile.Close();
    DeleteFileOrDirectory(m_TemporaryFolder);
}

void CompressedFileStreamDiskCache::AddFile(const std::string& pathName, uint64_t start, uint64_t end)
{
    m_Directory.push_back({pathName, end, nullptr, start});
}

bool CompressedFileStreamDiskCache::PrepareFirstChunk(const uint8_t* data, size_t count)
{
    DownloadCacheAccess* cache = GetDownloadCacheAccess();
    const int64_t total = int64_t(GetTotal());
    // FreeSpace is asked for the whole decoded size, not the shortfall: with a maximum of 6000,
    // 2000 used and a total of 5000, only 4000 are free, so it gets 5000.
    if (cache == nullptr || (cache->GetMaximumSpace() - cache->GetSpaceUsed() < total && !cache->FreeSpace(total)))
    {
        SetError(CompressedFileStreamErrors::kNotEnoughCacheSpace);
        return false;
    }
    // The directory must lie within the first decoded chunk.
    if (!ParseDirectory(data, count))
        return false;

    // Indices are sorted instead of m_Directory itself, because Complete passes the names on in
    // directory order.
    m_WriteOrder.resize(m_Directory.size());
    for (size_t i = 0; i < m_WriteOrder.size(); ++i)
        m_WriteOrder[i] = i;
    std::stable_sort(m_WriteOrder.begin(), m_WriteOrder.end(),
                     [this](size_t a, size_t b) { return m_Directory[a].start < m_Directory[b].start; });
    // Overlapping files cannot both be written from one stream of bytes: such a directory is corrupt.
    uint64_t reached = 0;
    // reached is the highest end so far. Files [100, 600) and [300, 800) fail at the second, as
    // 300 < 600. Empty files cover no byte and cannot overlap.
    for (size_t index : m_WriteOrder)
    {
        const CompressedFileEntry& entry = m_Directory[index];
        if (entry.end > entry.start && entry.start < reached)
        {
            m_Directory.clear();
            SetError(CompressedFileStreamErrors::kReadDirectory);
            return false;
        }
        reached = std::max(reached, entry.end);
    }
    return true;
}

bool CompressedFileStreamDiskCache::WriteChunk(const uint8_t* data, uint64_t chunkStart, uint64_t chunkEnd)
{
    for (size_t index : m_WriteOrder)
    {
        const CompressedFileEntry& entry = m_Directory[index];
        // Starts ascend in this order, so no later file can touch the chunk either.
        if (entry.start >= chunkEnd)
            break;
        // The part of the file inside this chunk. File [900, 1500) and chunk [1000, 2000) give
        // 1000 to 1500: 500 bytes from the front of data, written at offset 100 of the file.
        const uint64_t from = std::max(entry.start, chunkStart);
        const uint64_t to = std::min(entry.end, chunkEnd);
        if (from >= to)
            continue;

        // A file that spans chunks stays open between calls; SIZE_MAX stands for no open file.
        if (m_OpenIndex != index)
        {
            m_File.Close();
            m_OutputName = entry.pathName;
            if (!m_File.Open(AppendPathComponent(m_TemporaryFolder, entry.pathName), FileMode::Write,
                             FileOpenFlags::Silent))
            {
                m_OutputName.clear();
                m_OpenIndex = SIZE_MAX;
                return false;
            }
            m_OpenIndex = index;
        }
        if (!m_File.WriteAt(int64_t(from - entry.start), data + (from - chunkStart), size_t(to - from)))
            return false;
        m_BytesWritten += int64_t(to - from);
        if (to == entry.end)
        {
            m_File.Close();
            m_OutputName.clear();
            m_OpenIndex = SIZE_MAX;
        }
    }
    return true;
}

void CompressedFileStreamDiskCache::WriteDecompressed(const uint8_t* data, size_t count)
{
    if (!m_FirstChunkSeen)
    {
        // Set before the attempt, so a failed preparation is not repeated on later bytes that do
        // not begin with the directory.
        m_FirstChunkSeen = true;
        if (!PrepareFirstChunk(data, count))
            return;
    }
    const uint64_t chunkStart = GetProduced();
    // Bytes past the announced total are cut off. The subtraction relies on GetProduced() not
    // exceeding GetTotal(), and on the count being advanced only after this call.
    const uint64_t chunkEnd = chunkStart + std::min<uint64_t>(count, GetTotal() - chunkStart);
    if (!WriteChunk(data, chunkStart, chunkEnd))
        SetError(CompressedFileStreamErrors::kWriteCacheFile);
}

void CompressedFileStreamDiskCache::Complete()
{
    if (GetError() != nullptr)
        return;
    DownloadCacheAccess* cache = GetDownloadCacheAccess();
    std::vector<std::string> names;
    names.reserve(m_Directory.size());
    for (const CompressedFileEntry& entry : m_Directory)
        names.push_back(entry.pathName);

    // A missing cache counts as size 0, so cache is non-null once the check below has passed.
    const int64_t infoSize =
        cache != nullptr ? cache->WriteEntryInfo(m_TemporaryFolder, names, int64_t(time(nullptr))) : 0;
    if (infoSize == 0)
    {
        SetError(CompressedFileStreamErrors::kWriteCacheHeader);
        return;
    }
    m_BytesWritten += infoSize;

    const std::string entryFolder = cache->GetEntryFolder(m_CacheName, m_CacheVersion);
    if (entryFolder.empty())
    {
        SetError(CompressedFileStreamErrors::kMoveCacheData);
        return;
    }
    // The old entry goes only after the new data and its information are written, so an earlier
    // failure leaves it in place.
    if (IsDirectoryCreated(entryFolder) && !DeleteFileOrDirectory(entryFolder))
    {
        SetError(CompressedFileStreamErrors::kRemoveCachedFile);
        return;
    }

    // The lock file must not become part of the entry, so it is closed and deleted before the
    // move.
    const std::string lockPath = m_LockFile.GetPath();
    m_LockFile.Close();
    DeleteFileOrDirectory(lockPath);
    const std::string parent = DeleteLastPathNameComponent(entryFolder);
    if ((!parent.empty() && !CreateDirectoryRecursive(parent)) || !MoveFolder(m_TemporaryFolder, entryFolder))
    {
        SetError(CompressedFileStreamErrors::kMoveCacheData);
        return;
    }
    // Tells the destructor that there is no folder left to delete.
    m_TemporaryFolder.clear();

    PrintConsole("%s cached to %s\n", m_CacheName.c_str(), entryFolder.c_str());
    cache->AddEntry(entryFolder, m_BytesWritten);
    CompressedFileStream::Complete();
}
