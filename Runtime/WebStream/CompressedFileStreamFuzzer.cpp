// A whole streamed bundle as it arrives from a download: header, LZMA body (fed in two pieces at a point the input
// chooses) and the directory read back from the memory store. What the store lists must lie within what it decoded.

#include "Runtime/WebStream/CompressedFileStreamMemory.h"
#include "Runtime/WebStream/FenraWebStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A small body can announce gigabytes: keep each input's memory and time small.
    CompressedFileStreamMemory::SetMemoryLimit(uint64_t(4) << 20);

    StreamedBundleHeader header;
    if (FenraWebStream::ParseHeader(header, data, data + size) != StreamedBundleParseResult::Parsed)
        return 0;
    const uint8_t* body = data + header.headerSize;
    const size_t bodySize = size - header.headerSize;
    const size_t split = bodySize > 0 ? size_t(header.field32) % (bodySize + 1) : 0;

    CompressedFileStreamMemory store;
    store.Feed(body, split);
    store.RefreshDirectory();
    store.Feed(body + split, bodySize - split);
    if (store.GetProduced() > store.GetTotal())
        __builtin_trap();
    if (store.RefreshDirectory())
    {
        for (const CompressedFileEntry& entry : store.GetDirectory())
        {
            if (entry.end > store.GetProduced() || entry.start > entry.end || entry.memoryBlocks != store.GetBlocks())
                __builtin_trap();
            // Touch the first and last byte of every listed file: they must be in allocated blocks.
            for (uint64_t at : {entry.start, entry.end > entry.start ? entry.end - 1 : entry.start})
            {
                if (entry.end > entry.start)
                {
                    volatile uint8_t byte = entry.memoryBlocks[at / CompressedFileStreamMemory::kBlockSize]
                                                              [at % CompressedFileStreamMemory::kBlockSize];
                    (void)byte;
                }
            }
        }
    }
    return 0;
}
