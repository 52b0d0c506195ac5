/*
 * Reads files in blocks that are cached and locked by number, while only a fixed number of files
 * is open at once. LockCacheBlock and DirectRead both ask OpenFileTable for an open file before
 * they call CacheFile::ReadAt, because another cache may have caused it to be closed since the
 * last read. The table is shared by all caches of the process; blocks, lock counts and the spare
 * buffer belong to each cache.
 */
#include "Runtime/Serialize/FileCache.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const char* const kSourcePath = "Runtime/Serialize/FileCache";
    // Size of the read-ahead window. Requests of more than half of it go straight to the
    // destination.
    constexpr size_t kReadAheadBytes = 256 * 1024;

    // A slot does not own its file. A stamp of 0 marks an empty slot, and s_OpenCounter is raised
    // before use, so a file in use has at least 1.
    struct OpenFileSlot
    {
        CacheFile* file = nullptr;
        uint64_t stamp = 0;
    };

    OpenFileSlot s_Slots[OpenFileTable::kSlotCount];
    uint64_t s_OpenCounter = 0;

    std::string AbsolutePath(const std::string& path)
    {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        return error ? path : absolute.lexically_normal().string();
    }

    // A path that is missing or not a regular file counts as empty, so no block of it is ever
    // read.
    uint64_t MeasureFileLength(const std::string& path)
    {
        struct stat info;
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return 0;
        return static_cast<uint64_t>(info.st_size);
    }
} // namespace

bool CacheFile::Open(const std::string& path)
{
    Close();
    do
        m_Descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (m_Descriptor < 0 && errno == EINTR);
    return m_Descriptor >= 0;
}

void CacheFile::Close()
{
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
    m_Descriptor = -1;
    m_Window.reset();
    m_WindowLength = 0;
    // No real read starts at this position, so the first read after opening does not count as
    // sequential.
    m_NextSequential = UINT64_MAX;
}

// Serves a read from the window when it lies there completely, and fills the window only when a
// read starts where the last one ended. With 16-byte reads at 0, 16 and 32, the first goes to the
// system, the second loads 256 KiB from 16 on and the third is a copy. Returns fewer bytes than
// asked at the end of the file or on an error.
size_t CacheFile::ReadAt(void* destination, uint64_t position, size_t size)
{
    if (m_Descriptor < 0)
        return 0;
    const bool sequential = position == m_NextSequential;
    // Also updated for reads served from the window, so that the first read beyond it still counts
    // as sequential and loads the next window.
    m_NextSequential = position + size;
    if (m_WindowLength > 0 && position >= m_WindowStart && position - m_WindowStart + size <= m_WindowLength)
    {
        std::memcpy(destination, m_Window.get() + (position - m_WindowStart), size);
        return size;
    }
    if (!sequential || size > kReadAheadBytes / 2)
        return ReadFromSystem(destination, position, size);

    if (m_Window == nullptr)
        m_Window = std::make_unique_for_overwrite<uint8_t[]>(kReadAheadBytes);
    m_WindowStart = position;
    m_WindowLength = ReadFromSystem(m_Window.get(), position, kReadAheadBytes);
    // The window may be shorter than the request near the end of the file.
    const size_t got = std::min(size, m_WindowLength);
    std::memcpy(destination, m_Window.get(), got);
    return got;
}

// pread may deliver less than asked, so the loop goes on until all is read, the file ends or an
// error other than an interruption occurs.
size_t CacheFile::ReadFromSystem(void* destination, uint64_t position, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::pread(m_Descriptor, static_cast<uint8_t*>(destination) + done, size - done,
                                    static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Makes sure the file is open and marks it as the one used last. A file that still has its slot
// only gets a new stamp; otherwise the slot with the lowest stamp is taken over.
bool OpenFileTable::Open(CacheFile& file, const std::string& path)
{
    s_OpenCounter++;
    for (OpenFileSlot& slot : s_Slots)
    {
        if (slot.file == &file)
        {
            slot.stamp = s_OpenCounter;
            return true;
        }
    }

    // Empty slots have stamp 0, so they are taken first; ties go to the lowest slot.
    OpenFileSlot* oldest = &s_Slots[0];
    for (OpenFileSlot& slot : s_Slots)
    {
        if (slot.stamp < oldest->stamp)
            oldest = &slot;
    }
    // The cache that loses its file is not told; it finds no slot at its next read and opens the
    // file again.
    if (oldest->file != nullptr)
        oldest->file->Close();
    oldest->file = &file;
    oldest->stamp = s_OpenCounter;
    if (!file.Open(path))
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, 73, FormatString("Could not open file %s for read", path.c_str()), 0);
        // Emptying the slot keeps a file that is not open from passing as open at the next call.
        oldest->file = nullptr;
        oldest->stamp = 0;
        return false;
    }
    return true;
}

void OpenFileTable::Close(CacheFile& file)
{
    for (OpenFileSlot& slot : s_Slots)
    {
        if (slot.file == &file)
        {
            file.Close();
            slot.file = nullptr;
            slot.stamp = 0;
        }
    }
}

// The block size is rounded down to a multiple of 4 and is at least 4: 18 becomes 16, and 3
// becomes 4. The file length is measured once here, and all block ends follow from it.
FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize, size_t maximumCachedBlocks)
    : m_Path(AbsolutePath(path)), m_BlockSize(std::max<size_t>(4, blockSize & ~size_t(3))),
      m_MaximumCachedBlocks(maximumCachedBlocks), m_FileSize(MeasureFileLength(m_Path)), m_UseCounter(0),
      m_LastFound(m_Blocks.end())
{
}

FileCacherRead::~FileCacherRead()
{
    m_Blocks.clear();
    m_LastFound = m_Blocks.end();
    // The table holds a plain pointer to m_File, which must be gone before the member is
    // destroyed.
    OpenFileTable::Close(m_File);
}

// In a 10-byte file with 16-byte blocks, block 0 has 10 bytes and block 1 has none.
size_t FileCacherRead::BlockLength(size_t block) const
{
    const uint64_t begin = static_cast<uint64_t>(block) * m_BlockSize;
    if (begin >= m_FileSize)
        return 0;
    return static_cast<size_t>(std::min<uint64_t>(m_BlockSize, m_FileSize - begin));
}

// Remembers the last result, as a block is usually unlocked or locked again soon after it was
// found. An erased block must not stay in m_LastFound.
FileCacherRead::BlockMap::iterator FileCacherRead::FindBlock(size_t block)
{
    if (m_LastFound != m_Blocks.end() && m_LastFound->first == block)
        return m_LastFound;
    m_LastFound = m_Blocks.find(block);
    return m_LastFound;
}

void FileCacherRead::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    auto found = FindBlock(block);
    if (found == m_Blocks.end())
    {
        // When every block is locked nothing can be freed, and the cache grows beyond its limit
        // until UnlockCacheBlock trims it.
        if (m_Blocks.size() >= m_MaximumCachedBlocks)
            FreeLeastRecentlyUsedBlock();
        CachedBlock fresh;
        // Takes the buffer of the block freed last, if there is one, and leaves the spare empty.
        fresh.buffer = m_SpareBuffer != nullptr ? std::move(m_SpareBuffer)
                                                : std::make_unique_for_overwrite<uint8_t[]>(m_BlockSize);
        const size_t length = BlockLength(block);
        size_t got = 0;
        if (length > 0 && OpenFileTable::Open(m_File, m_Path))
            got = m_File.ReadAt(fresh.buffer.get(), static_cast<uint64_t>(block) * m_BlockSize, length);
        // A file that shrank since it was measured reads zeros rather than stale memory.
        std::memset(fresh.buffer.get() + got, 0, m_BlockSize - got);
        found = m_Blocks.emplace(block, std::move(fresh)).first;
        m_LastFound = found;
    }
    CachedBlock& cached = found->second;
    cached.lastUse = ++m_UseCounter;
    cached.lockCount++;
    *start = cached.buffer.get();
    *end = *start + BlockLength(block);
}

// Null pointers tell the caller that this cache is read-only; CacheWriter takes them as a failure.
void FileCacherRead::LockCacheBlockForWriting(size_t, uint8_t** start, uint8_t** end)
{
    *start = nullptr;
    *end = nullptr;
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    auto found = FindBlock(block);
    if (found == m_Blocks.end())
        return;
    found->second.lockCount--;
    // At the limit an unlocked block stays cached for later use; only a cache above its limit
    // gives one up.
    if (found->second.lockCount <= 0 && m_Blocks.size() > m_MaximumCachedBlocks)
        FreeLeastRecentlyUsedBlock();
}

// Looks through all blocks for the unlocked one with the lowest lastUse and answers false when all
// are locked.
bool FileCacherRead::FreeLeastRecentlyUsedBlock()
{
    auto oldest = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.lockCount > 0)
            continue;
        if (oldest == m_Blocks.end() || it->second.lastUse < oldest->second.lastUse)
            oldest = it;
    }
    if (oldest == m_Blocks.end())
        return false;
    m_SpareBuffer = std::move(oldest->second.buffer);
    // Erasing the block would leave the remembered iterator dangling.
    if (m_LastFound == oldest)
        m_LastFound = m_Blocks.end();
    m_Blocks.erase(oldest);
    return true;
}

// Reads into the caller's memory without using cached blocks. A range beyond the measured length
// is logged, but the read still takes place and the rest is zeroed.
void FileCacherRead::DirectRead(void* destination, uint64_t position, size_t size)
{
    // Testing the position first keeps the subtraction from wrapping: with 10 bytes and position
    // 12, 10 - 12 would be a huge number.
    if (position > m_FileSize || m_FileSize - position < size)
        FENRA_LOG_AT(LogMode::Error, kSourcePath, 181, "m_FileSize - position < size", 0);
    size_t got = 0;
    if (OpenFileTable::Open(m_File, m_Path))
        got = m_File.ReadAt(destination, position, size);
    if (got < size)
        std::memset(static_cast<uint8_t*>(destination) + got, 0, size - got);
}
