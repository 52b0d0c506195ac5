#pragma once
// CompressedFileStream: decodes the LZMA body of a streamed bundle as its bytes arrive and hands every decoded
// chunk to a store (in memory, or files in the download cache).
//
// The body is a 13-byte header (5 property bytes, then the decoded size as 8 bytes little-endian, of which only
// the low 32 bits count) followed by the coded data. The decoded bytes begin with a big-endian directory:
//     u32 file count, then per file: name (NUL-terminated), u32 offset, u32 size
// Each file's bytes lie at [offset, offset + size) of the decoded data.
//
// Everything but the readers runs on the stream's feeder thread. The produced count and the error text are
// published atomically, so the main thread may read them while decoding goes on.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// A name from a bundle directory becomes a file name (in the download cache) or a stream path: only one
/// non-empty path component is accepted, without "/", "\", "..", NUL, and never the cache's own "__info" or
/// "__lock".
bool IsValidBundleFileName(const char* name, size_t length);
inline bool IsValidBundleFileName(const std::string& name)
{
    return IsValidBundleFileName(name.data(), name.size());
}

/// One file of the directory. Positions are in the decoded data.
struct CompressedFileEntry
{
    std::string pathName;
    uint64_t end = 0;
    /// The memory store's block array (blocks of CompressedFileStreamMemory::kBlockSize); null for the disk store.
    uint8_t* const* memoryBlocks = nullptr;
    uint64_t start = 0;
};

namespace CompressedFileStreamErrors
{
    inline constexpr const char* kDecodeProperties = "Invalid Fenra Web File (Couldn't Decode Properties).";
    inline constexpr const char* kDecompressionFailure = "Invalid Fenra Web File (Decompression Failure).";
    inline constexpr const char* kReadDirectory = "Invalid Fenra Web File (Can't read Directory).";
    inline constexpr const char* kNotEnoughCacheSpace = "Not enough space in cache to write file.";
    inline constexpr const char* kWriteCacheFile = "Couldn't write to cache file!";
    inline constexpr const char* kWriteCacheHeader = "Couldn't write cache header file.";
    inline constexpr const char* kRemoveCachedFile = "Couldn't remove existing cached file.";
    inline constexpr const char* kMoveCacheData = "Couldn't move cache data into place.";
    inline constexpr const char* kTooLargeForMemory =
        "Invalid Fenra Web File (Decompressed size exceeds the memory limit).";
    inline constexpr const char* kOutOfMemory = "Out of memory while decompressing Fenra Web File.";
} // namespace CompressedFileStreamErrors

class CompressedFileStream
{
public:
    static constexpr size_t kLzmaHeaderSize = 13;
    static constexpr size_t kOutputBufferSize = 262144;

    CompressedFileStream();
    virtual ~CompressedFileStream();
    CompressedFileStream(const CompressedFileStream&) = delete;
    CompressedFileStream& operator=(const CompressedFileStream&) = delete;

    /// Takes the next bytes of the body. Does nothing once an error is set or the announced size is decoded.
    void Feed(const uint8_t* bytes, size_t count);

    /// Empties the directory and reads it from data. On failure sets the directory error and answers false.
    bool ParseDirectory(const uint8_t* data, size_t length);

    /// Runs once when all data has been decoded and the produced count matches the total. Releases the decoder.
    virtual void Complete();
    /// 0 for the memory store, 1 for the disk store.
    virtual bool WritesToCache() const = 0;

    const std::vector<CompressedFileEntry>& GetDirectory() const { return m_Directory; }
    uint64_t GetProduced() const { return m_Produced.load(std::memory_order_acquire); }
    /// The decoded size the LZMA header announced; 0 until it is read.
    uint64_t GetTotal() const { return m_Total.load(std::memory_order_acquire); }
    bool IsHeaderRead() const { return m_HeaderRead.load(std::memory_order_acquire); }
    /// Null, or one of the fixed texts of CompressedFileStreamErrors.
    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    /// Keeps the first error.
    void SetError(const char* text);

protected:
    /// Stores data[0, count): the decoded bytes at [GetProduced(), GetProduced() + count).
    virtual void WriteDecompressed(const uint8_t* data, size_t count) = 0;
    /// Called by ParseDirectory for every file, in directory order, with a range that lies within the total.
    virtual void AddFile(const std::string& pathName, uint64_t start, uint64_t end) = 0;
    /// Called once the LZMA header announced the total, before any memory is set aside for decoding; an error
    /// text refuses the body.
    virtual const char* CheckTotal(uint64_t total) { return nullptr; }

    void ReleaseDecompressionState();

    std::vector<CompressedFileEntry> m_Directory;

private:
    struct Decoder;

    void ReadLzmaHeader(const uint8_t* bytes);
    void Decompress(const uint8_t* bytes, size_t count);

    std::unique_ptr<Decoder> m_Decoder;
    // The LZMA header may arrive split over several blocks.
    uint8_t m_PendingHeader[kLzmaHeaderSize] = {};
    size_t m_PendingHeaderSize = 0;
    std::atomic<bool> m_HeaderRead{false};
    bool m_StreamEnded = false;
    std::atomic<uint64_t> m_Total{0};
    std::atomic<uint64_t> m_Produced{0};
    std::atomic<const char*> m_Error{nullptr};
};
