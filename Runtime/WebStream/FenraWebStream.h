#pragma once
// FenraWebStream: a streamed bundle being received. Bytes arrive in any pieces (AddData, main thread), are queued
// in 131072-byte blocks and decoded on the stream's own feeder thread into a store (memory, or the download
// cache). Once per frame the main thread asks which levels are complete (UpdateAllWebStreams), so their files can
// be opened while the rest still arrives.
//
// A bundle starts with a big-endian header:
//     "FenraWeb" NUL, u32 format version, text NUL, text NUL, u32, u32 header size, u32 levels needed,
//     u32 level count, level count x (u32 compressed end, u32 decompressed end), u32 extra (version >= 2 only)
// and its LZMA body starts header size bytes from the start (see CompressedFileStream.h).
//
// Errors are kept as the stream's error text for its user; nothing here logs them. The stream lives until its last
// reference is released; Release stops and joins the feeder before anything is freed.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/WebStream/CompressedFileStream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct StreamedBundleLevel
{
    /// Compressed body bytes up to which the level's data reaches (for progress).
    uint32_t compressedEnd = 0;
    /// Decoded bytes that must exist before the level counts as complete.
    uint32_t decompressedEnd = 0;
};

struct StreamedBundleHeader
{
    std::string signature;
    uint32_t formatVersion = 0;
    std::string text1;
    std::string text2;
    uint32_t field32 = 0;
    uint32_t headerSize = 0;
    uint32_t levelsNeeded = 0;
    uint32_t levelCount = 0;
    std::vector<StreamedBundleLevel> levels;
    uint32_t extraField = 0;
    bool parsed = false;

    /// The size of the whole file as the header describes it: the header and the body up to the last level.
    uint64_t GetDeclaredFileSize() const;
};

enum class StreamedBundleParseResult : int32_t
{
    Parsed = 0,
    /// The data ends before the header does.
    Incomplete = 1,
    /// Not a streamed bundle, or an impossible header.
    Invalid = 2,
};

/// Where a stream's complete files go when its register-files switch is on: the persistent manager installs these
/// (every member set) so the files can be opened straight from the stream's memory blocks.
struct WebStreamFileRegistry
{
    void (*lock)() = nullptr;
    void (*unlock)() = nullptr;
    bool (*isStreamLoaded)(const std::string& path) = nullptr;
    /// The file's bytes lie at [fileStart, fileEnd) of the decoded data held in blocks of
    /// CompressedFileStreamMemory::kBlockSize.
    bool (*loadStreamFromMemory)(const std::string& path, uint8_t* const* blocks, uint64_t fileStart,
                                 uint64_t fileEnd) = nullptr;
};
void SetWebStreamFileRegistry(const WebStreamFileRegistry& registry);

namespace FenraWebStreamErrors
{
    inline constexpr const char* kParseHeader = "Invalid Fenra Web File (Can't parse header).";
    inline constexpr const char* kBadFileLength = "Bad file length.";
    inline constexpr const char* kNoFeederThread = "Could not start the thread that decodes the Fenra Web File.";
} // namespace FenraWebStreamErrors

class FenraWebStream
{
public:
    static constexpr size_t kBlockSize = 131072;
    /// Free blocks kept for reuse across all streams.
    static constexpr size_t kPooledBlocks = 4;

    /// Never allocates more than the data in [start, end) can hold.
    static StreamedBundleParseResult ParseHeader(StreamedBundleHeader& header, const uint8_t* start,
                                                 const uint8_t* end);

    /// With a cache name the download goes into the download cache under (cache name, version); without one the
    /// decoded bytes stay in memory. Starts the feeder and joins the live streams. The count starts at 0: the
    /// creator sets the feeder's priority and then takes the first reference.
    FenraWebStream(const char* cacheName, int32_t cacheVersion);
    FenraWebStream(const FenraWebStream&) = delete;
    FenraWebStream& operator=(const FenraWebStream&) = delete;

    void Retain();
    /// The last release destroys the stream.
    void Release();

    /// Copies the bytes into the queue; final marks all data added. One producer thread at a time.
    void AddData(const uint8_t* bytes, size_t length, bool final);

    /// Main thread: counts the complete levels, opens complete files when registering is on.
    void UpdateLevels();
    /// After the final data: joins the feeder, then updates the levels. Answers whether the stream has no error.
    bool WaitForCompletion();

    float GetProgressForLevel(int32_t levelIndex) const;
    float GetProgress() const;

    int32_t GetLevelsComplete() const { return m_LevelsComplete.load(std::memory_order_acquire); }
    int64_t GetCompressedBytesConsumed() const { return m_CompressedConsumed.load(std::memory_order_acquire); }
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    bool IsFeederFinished() const { return m_FeederFinished.load(std::memory_order_acquire); }
    bool IsAllDataAdded() const { return m_AllDataAdded.load(std::memory_order_acquire); }
    /// Null, or a fixed text of this class or of CompressedFileStreamErrors.
    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    /// Valid once IsHeaderParsed answers true; it does not change afterwards.
    const StreamedBundleHeader& GetHeader() const { return m_Header; }
    const CompressedFileStream& GetStore() const { return *m_Store; }
    /// The files of the decoded data. Main thread; complete once the feeder has finished.
    const std::vector<CompressedFileEntry>& GetDirectory() const { return m_Store->GetDirectory(); }

    void SetRegisterFiles(bool registerFiles) { m_RegisterFiles = registerFiles; }
    int32_t GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int32_t instanceID) { m_AssetBundleInstanceID = instanceID; }

    void SetFeederPriority(ThreadPriority priority) { m_Feeder.SetPriority(priority); }
    ThreadPriority GetFeederPriority() const { return m_Feeder.GetPriority(); }

private:
    struct QueueEntry
    {
        size_t used;
        uint8_t* block;
    };

    ~FenraWebStream();

    static void* FeederEntry(void* stream);
    void RunFeeder();
    void FinishDecoding();
    bool ProcessBlock(const QueueEntry& entry);
    void SetError(const char* text);
    void RemoveFromLiveStreams();

    std::atomic<int32_t> m_LevelsComplete{0};
    std::atomic<int64_t> m_CompressedConsumed{0};
    int32_t m_AssetBundleInstanceID = 0;
    bool m_RegisterFiles = false;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_AllDataAdded{false};
    std::atomic<bool> m_FeederFinished{false};
    std::atomic<const char*> m_Error{nullptr};
    StreamedBundleHeader m_Header;
    Thread m_Feeder;
    bool m_InLiveStreams = false;
    std::unique_ptr<CompressedFileStream> m_Store;
    std::deque<QueueEntry> m_Queue;
    Mutex m_QueueMutex;
    int32_t m_ReferenceCount = 0;
};

/// Once per frame from the player loop: UpdateLevels for every live stream, under the global stream lock.
void UpdateAllWebStreams();
/// How many streams are still live (they leave once all their levels are complete, or when destroyed).
size_t GetLiveWebStreamCount();
