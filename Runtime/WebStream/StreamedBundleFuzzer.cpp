// The two parsers a download reaches before anything is decoded: the streamed-bundle header, and the directory
// that starts the decoded body. Both read the same input; every answer must stay within it.

#include "Runtime/WebStream/CompressedFileStream.h"
#include "Runtime/WebStream/FenraWebStream.h"

#include <cstddef>
#include <cstdint>

namespace
{
    // Lists every file, so each entry the parser accepts can be checked.
    class DirectoryStore final : public CompressedFileStream
    {
    public:
        DirectoryStore()
        {
            // An LZMA header announcing the largest total, so the directory is judged on its own.
            const uint8_t header[kLzmaHeaderSize] = {0x5D, 0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
            Feed(header, sizeof(header));
        }
        bool WritesToCache() const override { return false; }

    protected:
        void WriteDecompressed(const uint8_t*, size_t) override {}
        void AddFile(const std::string& pathName, uint64_t start, uint64_t end) override
        {
            m_Directory.push_back({pathName, end, nullptr, start});
        }
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StreamedBundleHeader header;
    const StreamedBundleParseResult result = FenraWebStream::ParseHeader(header, data, data + size);
    if (result == StreamedBundleParseResult::Parsed &&
        (!header.parsed || header.levels.size() != header.levelCount || header.levelsNeeded > header.levelCount ||
         header.headerSize > size || uint64_t(header.levelCount) * 8 > header.headerSize))
        __builtin_trap();
    if (result != StreamedBundleParseResult::Parsed && header.levels.size() > size / 8)
        __builtin_trap();

    // One store for every input (setting up its decoder is what would cost the time); the directory is emptied by
    // each parse, and the first error stays set.
    static DirectoryStore s_Store;
    DirectoryStore& store = s_Store;
    if (store.GetTotal() != 0xFFFFFFFFu)
        __builtin_trap();
    const bool parsed = store.ParseDirectory(data, size);
    if (!parsed && (!store.GetDirectory().empty() || store.GetError() == nullptr))
        __builtin_trap();
    for (const CompressedFileEntry& entry : store.GetDirectory())
    {
        if (!IsValidBundleFileName(entry.pathName) || entry.start > entry.end || entry.end > store.GetTotal())
            __builtin_trap();
    }
    return 0;
}
