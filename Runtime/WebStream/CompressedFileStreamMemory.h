#pragma once
// CompressedFileStreamMemory: keeps the decoded body in memory blocks, from which the contained files are read in
// place. Blocks are set aside as the decoded bytes reach them, and a body that announces more than the memory
// limit is refused before anything is allocated.

#include "Runtime/WebStream/CompressedFileStream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class CompressedFileStreamMemory final : public CompressedFileStream
{
public:
    static constexpr size_t kBlockSize = 102400;
    static constexpr uint64_t kDefaultMemoryLimit = uint64_t(1) << 30;

    /// The largest decoded size one stream may hold in memory. Applies to bodies whose header is read afterwards.
    static void SetMemoryLimit(uint64_t bytes);
    static uint64_t GetMemoryLimit();

    CompressedFileStreamMemory() = default;
    ~CompressedFileStreamMemory() override;

    bool WritesToCache() const override { return false; }

    /// Reads the directory again from the decoded bytes of the first block; it lists only the files whose bytes
    /// are all decoded. Success without change before anything was decoded. Main thread.
    bool RefreshDirectory();

    /// The block array: GetTotal() / kBlockSize + 1 entries, null until the first decoded bytes arrive, and each
    /// block null until the decoded bytes reach it. It never moves once set, so readers may keep it.
    uint8_t* const* GetBlocks() const { return m_Blocks.get(); }
    size_t GetBlockCount() const { return m_BlockCount; }

protected:
    void WriteDecompressed(const uint8_t* data, size_t count) override;
    void AddFile(const std::string& pathName, uint64_t start, uint64_t end) override;
    const char* CheckTotal(uint64_t total) override;

private:
    bool AllocateBlockArray();

    std::unique_ptr<uint8_t*[]> m_Blocks;
    size_t m_BlockCount = 0;
};
