#pragma once
// CompressedFileStreamDiskCache: writes each file of the decoded body straight into a temporary folder of the
// download cache, and on completion moves that folder into place as the entry for (cache name, version).
// The temporary folder holds a locked "__lock" file while the download writes there; a store that does not
// complete deletes its folder when it goes.

#include "Runtime/Utilities/File.h"
#include "Runtime/WebStream/CompressedFileStream.h"

#include <cstdint>
#include <string>
#include <vector>

class CompressedFileStreamDiskCache final : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& cacheName, int32_t cacheVersion);
    ~CompressedFileStreamDiskCache() override;

    bool WritesToCache() const override { return true; }
    void Complete() override;

    const std::string& GetTemporaryFolder() const { return m_TemporaryFolder; }
    int64_t GetBytesWritten() const { return m_BytesWritten; }

protected:
    void WriteDecompressed(const uint8_t* data, size_t count) override;
    void AddFile(const std::string& pathName, uint64_t start, uint64_t end) override;

private:
    bool PrepareFirstChunk(const uint8_t* data, size_t count);
    bool WriteChunk(const uint8_t* data, uint64_t chunkStart, uint64_t chunkEnd);

    File m_File;
    File m_LockFile;
    std::string m_OutputName;
    std::string m_TemporaryFolder;
    std::string m_CacheName;
    int32_t m_CacheVersion;
    int64_t m_BytesWritten = 0;
    bool m_FirstChunkSeen = false;
    // Directory indices by ascending start, so each chunk is written front to back with at most one file open.
    std::vector<size_t> m_WriteOrder;
    size_t m_OpenIndex = SIZE_MAX;
};
