/*
 * Takes a downloaded bundle in pieces, decodes it on a feeder thread and publishes finished
 * levels. AddData copies bytes into pooled blocks and queues them; RunFeeder takes them in order,
 * ProcessBlock parses the header and feeds the rest to the store, and FinishDecoding judges the
 * result once the final data is drained. UpdateLevels compares the decoded count with the level
 * table and registers the files of memory stores. The two sides share the queue under m_QueueMutex
 * and otherwise signal through atomics. The live list and the reference counts share one
 * process-wide mutex.
 */
#include "Runtime/WebStream/FenraWebStream.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/WebStream/BigEndianReader.h"
#include "Runtime/WebStream/CompressedFileStreamDiskCache.h"
#include "Runtime/WebStream/CompressedFileStreamMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
    const char kSignature[] = "FenraWeb";
    constexpr size_t kSignatureSize = sizeof(kSignature); // with its NUL
    constexpr double kIdleSleep = 0.05;

    const char* const kSourcePath = "PlatformDependent/CommonWebPlugin/FenraWebStream";
    constexpr int32_t kLineLevelOutOfRange = 129;

    // Process-wide state lives as long as the process: a feeder still running at exit must not find it gone.
    struct LiveStreams
    {
        Mutex mutex;
        std::vector<FenraWebStream*> streams;
    };
    LiveStreams& GetLiveStreams()
    {
        static LiveStreams* s_LiveStreams = new LiveStreams;
        return *s_LiveStreams;
    }

    struct BlockPool
    {
        Mutex mutex;
        std::vector<uint8_t*> blocks;
    };
    BlockPool& GetBlockPool()
    {
        static BlockPool* s_BlockPool = new BlockPool;
        return *s_BlockPool;
    }

    // The contents are leftovers or uninitialised, so readers must stop at the entry's used count.
    // Null means the allocation failed.
    uint8_t* AcquireStreamBlock()
    {
        BlockPool& pool = GetBlockPool();
        {
            MutexAutoLock lock(pool.mutex);
            if (!pool.blocks.empty())
            {
                uint8_t* block = pool.blocks.back();
                pool.blocks.pop_back();
                return block;
            }
        }
        return new (std::nothrow) uint8_t[FenraWebStream::kBlockSize];
    }

    void ReleaseStreamBlock(uint8_t* block)
    {
        BlockPool& pool = GetBlockPool();
        {
            MutexAutoLock lock(pool.mutex);
            if (pool.blocks.size() < FenraWebStream::kPooledBlocks)
            {
                pool.blocks.push_back(block);
                return;
            }
        }
        delete[] block;
    }

    WebStreamFileRegistry s_FileRegistry;
} // namespace

void SetWebStreamFileRegistry(const WebStreamFileRegistry& registry)
{
    s_FileRegistry = registry;
}

uint64_t StreamedBundleHeader::GetDeclaredFileSize() const
{
    // compressedEnd counts from the end of the header: a header of 60 bytes and a last level
    // ending at 1000 give 1060.
    return uint64_t(headerSize) + (levels.empty() ? 0 : levels.back().compressedEnd);
}

StreamedBundleParseResult FenraWebStream::ParseHeader(StreamedBundleHeader& header, const uint8_t* start,
                                                      const uint8_t* end)
{
    header = StreamedBundleHeader();
    const size_t available = size_t(end - start);

    // Compare as far as the data goes: a download that does not begin like a bundle is told apart at once, and
    // one that ends inside the signature may still become one.
    if (available > 0 && std::memcmp(start, kSignature, std::min(available, kSignatureSize)) != 0)
        return StreamedBundleParseResult::Invalid;
    if (available < kSignatureSize)
        return StreamedBundleParseResult::Incomplete;
    header.signature = kSignature;

    BigEndianReader reader(start + kSignatureSize, end);
    if (!reader.ReadU32(header.formatVersion) || !reader.ReadCString(header.text1) ||
        !reader.ReadCString(header.text2) || !reader.ReadU32(header.field32) || !reader.ReadU32(header.headerSize))
        return StreamedBundleParseResult::Incomplete;
    if (available < header.headerSize)
        return StreamedBundleParseResult::Incomplete;
    if (!reader.ReadU32(header.levelsNeeded) || !reader.ReadU32(header.levelCount))
        return StreamedBundleParseResult::Incomplete;
    if (header.levelsNeeded > header.levelCount)
        return StreamedBundleParseResult::Invalid;

    // The level table is part of the header: a count that cannot fit in it is refused before anything is sized
    // from it.
    const uint64_t tableStart = kSignatureSize + reader.Offset();
    // Each level takes 8 bytes. With both texts empty the table starts at 9 + 4 + 1 + 1 + 4 + 4 +
    // 4 + 4 = 31, so a headerSize of 47 has room for two levels and three are refused. The first
    // test keeps the subtraction from wrapping, the 64-bit product a huge count.
    if (tableStart > header.headerSize || uint64_t(header.levelCount) * 8 > header.headerSize - tableStart)
        return StreamedBundleParseResult::Invalid;
    header.levels.resize(header.levelCount);
    for (StreamedBundleLevel& level : header.levels)
    {
        if (!reader.ReadU32(level.compressedEnd) || !reader.ReadU32(level.decompressedEnd))
            return StreamedBundleParseResult::Incomplete;
    }

    if (header.formatVersion >= 2 && !reader.ReadU32(header.extraField))
        return StreamedBundleParseResult::Incomplete;

    header.parsed = true;
    return StreamedBundleParseResult::Parsed;
}

FenraWebStream::FenraWebStream(const char* cacheName, int32_t cacheVersion)
{
    if (cacheName != nullptr)
        m_Store = std::make_unique<CompressedFileStreamDiskCache>(cacheName, cacheVersion);
    else
        m_Store = std::make_unique<CompressedFileStreamMemory>();

    // The store must exist before this, as the feeder uses it. If no thread starts, the feeder is
    // marked finished, since no RunFeeder will ever do so.
    if (!m_Feeder.Run(FeederEntry, this))
    {
        SetError(FenraWebStreamErrors::kNoFeederThread);
        m_FeederFinished.store(true, std::memory_order_release);
    }

    LiveStreams& live = GetLiveStreams();
    MutexAutoLock lock(live.mutex);
    live.streams.push_back(this);
    m_InLiveStreams = true;
}

FenraWebStream::~FenraWebStream()
{
    m_StopRequested.store(true, std::memory_order_release);
    // The feeder must have ended before the store and the queued blocks go, since it uses both;
    // after the join the queue needs no lock.
    m_Feeder.WaitForExit(true);
    m_Store.reset();
    for (const QueueEntry& entry : m_Queue)
        ReleaseStreamBlock(entry.block);
    m_Queue.clear();
    RemoveFromLiveStreams();
}

void FenraWebStream::Retain()
{
    MutexAutoLock lock(GetLiveStreams().mutex);
    ++m_ReferenceCount;
}

void FenraWebStream::Release()
{
    {
        LiveStreams& live = GetLiveStreams();
        MutexAutoLock lock(live.mutex);
        // The count shares the live list's mutex, so the last release and the removal are one step
        // to other threads. The delete waits until the lock is gone, because the destructor joins
        // the feeder.
        if (--m_ReferenceCount >= 1)
            return;
        // Out of the list first, so the per-frame update cannot reach a stream being torn down.
        RemoveFromLiveStreams();
    }
    delete this;
}

// Release and UpdateAllWebStreams reach this with the live mutex held, so Mutex must let its owner
// lock it again. m_InLiveStreams makes a second call, such as the destructor's, do nothing.
void FenraWebStream::RemoveFromLiveStreams()
{
    LiveStreams& live = GetLiveStreams();
    MutexAutoLock lock(live.mutex);
    if (!m_InLiveStreams)
        return;
    live.streams.erase(std::find(live.streams.begin(), live.streams.end(), this));
    m_InLiveStreams = false;
}

void FenraWebStream::SetError(const char* text)
{
    // The first error wins, as the exchange succeeds only while m_Error is null. The pointer
    // itself is stored, so text must outlive the stream.
    const char* expected = nullptr;
    m_Error.compare_exchange_strong(expected, text, std::memory_order_acq_rel);
}

void FenraWebStream::AddData(const uint8_t* bytes, size_t length, bool final)
{
    // A stream that failed or stopped reads nothing more; queueing the rest of a download would only hold memory.
    while (length > 0 && GetError() == nullptr && !m_StopRequested.load(std::memory_order_acquire))
    {
        QueueEntry entry{0, nullptr};
        {
            // A partly filled tail leaves the queue so that the copy can run without the lock, out
            // of the feeder's sight. This needs one caller at a time, or blocks could go back out
            // of order. With 100 bytes free in the tail, 250 new bytes put 100 there and the rest
            // in another block.
            MutexAutoLock lock(m_QueueMutex);
            if (!m_Queue.empty() && m_Queue.back().used < kBlockSize)
            {
                entry = m_Queue.back();
                m_Queue.pop_back();
            }
        }
        if (entry.block == nullptr)
        {
            entry.block = AcquireStreamBlock();
            if (entry.block == nullptr)
            {
                SetError(CompressedFileStreamErrors::kOutOfMemory);
                break;
            }
        }
        const size_t copied = std::min(kBlockSize - entry.used, length);
        std::memcpy(entry.block + entry.used, bytes, copied);
        entry.used += copied;
        bytes += copied;
        length -= copied;

        MutexAutoLock lock(m_QueueMutex);
        m_Queue.push_back(entry);
    }
    // Set after the last push, so a feeder that sees the flag finds the whole rest queued. A
    // failed stream sets it too.
    if (final)
        m_AllDataAdded.store(true, std::memory_order_release);
}

void* FenraWebStream::FeederEntry(void* stream)
{
    static_cast<FenraWebStream*>(stream)->RunFeeder();
    return nullptr;
}

void FenraWebStream::RunFeeder()
{
    while (!m_StopRequested.load(std::memory_order_acquire))
    {
        // Read before the queue on purpose. Read afterwards, the flag could turn true just after
        // an empty look, and the feeder would finish with the last blocks undecoded.
        const bool allDataAdded = m_AllDataAdded.load(std::memory_order_acquire);
        QueueEntry entry{0, nullptr};
        bool finished = false;
        {
            MutexAutoLock lock(m_QueueMutex);
            if (m_Queue.empty())
                finished = allDataAdded;
            // Until the end of the data only full blocks are decoded.
            else if (m_Queue.front().used == kBlockSize || allDataAdded)
            {
                entry = m_Queue.front();
                m_Queue.pop_front();
            }
        }
        if (finished)
        {
            FinishDecoding();
            break;
        }
        if (entry.block == nullptr)
        {
            // Someone joined us before the final data came: end instead of waiting for data that never comes. The
            // end may have been added since this round looked at the queue (a caller that adds the last bytes and
            // joins at once): then the rest is decoded first.
            if (m_AllDataAdded.load(std::memory_order_acquire) != allDataAdded)
                continue;
            if (m_Feeder.IsQuitRequested())
                break;
            Thread::Sleep(kIdleSleep);
            continue;
        }
        if (!ProcessBlock(entry))
            break;
    }
    // Set after FinishDecoding, so UpdateLevels, which waits for this flag with a disk store,
    // comes after the call to Complete.
    m_FeederFinished.store(true, std::memory_order_release);
}

bool FenraWebStream::ProcessBlock(const QueueEntry& entry)
{
    size_t offset = 0;
    if (!m_HeaderParsed.load(std::memory_order_relaxed))
    {
        // The whole header must lie in the first block.
        if (ParseHeader(m_Header, entry.block, entry.block + entry.used) != StreamedBundleParseResult::Parsed)
        {
            SetError(FenraWebStreamErrors::kParseHeader);
            m_StopRequested.store(true, std::memory_order_release);
            ReleaseStreamBlock(entry.block);
            return false;
        }
        // Publishes m_Header, which is not written again; other threads must see this flag set
        // before they read it. The relaxed load above suffices because this same thread sets it.
        m_HeaderParsed.store(true, std::memory_order_release);
        offset = m_Header.headerSize;
    }
    if (entry.used > offset)
        m_Store->Feed(entry.block + offset, entry.used - offset);
    ReleaseStreamBlock(entry.block);
    if (const char* storeError = m_Store->GetError())
    {
        SetError(storeError);
        return false;
    }
    // Header bytes are left out because compressedEnd does not count them. The count moves after
    // Feed, so it never covers bytes still waiting to be decoded.
    m_CompressedConsumed.fetch_add(int64_t(entry.used - offset), std::memory_order_acq_rel);
    return true;
}

void FenraWebStream::FinishDecoding()
{
    // The order matters: the total is known only once the store's header has been read. A body
    // that announced 50100 bytes and ended at 50000 gets kBadFileLength, and Complete is not
    // called.
    if (!m_HeaderParsed.load(std::memory_order_relaxed))
        SetError(FenraWebStreamErrors::kParseHeader);
    else if (!m_Store->IsHeaderRead())
        SetError(CompressedFileStreamErrors::kDecodeProperties);
    else if (m_Store->GetProduced() == m_Store->GetTotal())
    {
        m_Store->Complete();
        if (const char* storeError = m_Store->GetError())
            SetError(storeError);
    }
    else
        SetError(FenraWebStreamErrors::kBadFileLength);
}

void FenraWebStream::UpdateLevels()
{
    if (GetError() != nullptr || !IsHeaderParsed())
        return;
    const int32_t complete = GetLevelsComplete();
    const int32_t levelCount = int32_t(std::min<uint32_t>(m_Header.levelCount, INT32_MAX));
    if (complete >= levelCount)
        return;

    const uint64_t produced = m_Store->GetProduced();
    int32_t newComplete = complete;
    // Level ends are offsets in the decoded body. With ends 1000, 5000 and 9000 and 6000 bytes
    // produced, two levels are complete.
    while (newComplete < levelCount && m_Header.levels[size_t(newComplete)].decompressedEnd <= produced)
        ++newComplete;
    if (newComplete == complete)
        return;

    if (!m_Store->WritesToCache())
    {
        CompressedFileStreamMemory& memory = static_cast<CompressedFileStreamMemory&>(*m_Store);
        if (!memory.RefreshDirectory())
        {
            // The feeder may have ended already: the stream takes the store's error itself.
            SetError(memory.GetError());
            return;
        }
        const WebStreamFileRegistry registry = s_FileRegistry;
        if (m_RegisterFiles && registry.lock != nullptr)
        {
            registry.lock();
            for (const CompressedFileEntry& entry : memory.GetDirectory())
            {
                // The directory is read anew each time and lists earlier files again, so those
                // already loaded are skipped.
                if (!registry.isStreamLoaded(entry.pathName))
                    registry.loadStreamFromMemory(entry.pathName, entry.memoryBlocks, entry.start, entry.end);
            }
            registry.unlock();
        }
    }
    else if (!IsFeederFinished())
        return;

    // Stored after the registration step, so a level does not count as complete ahead of it. While
    // a disk feeder still runs, the return above leaves the old count for a later update.
    m_LevelsComplete.store(newComplete, std::memory_order_release);
    if (uint32_t(newComplete) >= m_Header.levelsNeeded)
        m_Ready.store(true, std::memory_order_release);
    if (newComplete == levelCount)
        RemoveFromLiveStreams();
}

bool FenraWebStream::WaitForCompletion()
{
    // Asks the feeder to quit and joins it. Full blocks in the queue are still decoded, but a
    // partly filled tail only if the final data was added; without that, true can come back with
    // levels incomplete.
    m_Feeder.WaitForExit(true);
    UpdateLevels();
    return GetError() == nullptr;
}

float FenraWebStream::GetProgressForLevel(int32_t levelIndex) const
{
    const int64_t levelCount = IsHeaderParsed() ? int64_t(m_Header.levelCount) : 0;
    if (levelIndex < 0 || levelIndex >= levelCount)
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, kLineLevelOutOfRange,
                     "GetProgressForLevel level index is out of range", 0);
        return 0.0f;
    }
    if (levelIndex < GetLevelsComplete())
        return 1.0f;
    const uint32_t levelEnd = m_Header.levels[size_t(levelIndex)].compressedEnd;
    if (levelEnd == 0)
        return 1.0f;
    // 500 of 2000 bytes consumed give 0.25. The clamp covers consumption that has passed this
    // level's end while GetLevelsComplete has not caught up.
    const float progress = float(double(GetCompressedBytesConsumed()) / double(levelEnd));
    return std::clamp(progress, 0.0f, 1.0f);
}

float FenraWebStream::GetProgress() const
{
    if (!IsHeaderParsed())
        return 0.0f;
    return GetProgressForLevel(int32_t(m_Header.levelsNeeded) - 1);
}

void UpdateAllWebStreams()
{
    LiveStreams& live = GetLiveStreams();
    MutexAutoLock lock(live.mutex);
    // Backwards: a stream whose last level completes leaves the list during its update.
    for (size_t i = live.streams.size(); i-- > 0;)
    {
        // Covers an update that removes more than its own stream: if the last of five drops two,
        // index 3 no longer exists and is skipped.
        if (i < live.streams.size())
            live.streams[i]->UpdateLevels();
    }
}

size_t GetLiveWebStreamCount()
{
    LiveStreams& live = GetLiveStreams();
    MutexAutoLock lock(live.mutex);
    return live.streams.size();
}
