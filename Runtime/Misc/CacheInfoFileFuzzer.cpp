// The "__info" files of the download cache lie in a folder that other programs can write. Input: the text of one
// file, read by both parsers.
#include "Runtime/Misc/CacheInfoFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    CacheEntryInfo entry;
    if (ParseCacheEntryInfo(text, entry))
    {
        // Every name read back must be safe to join to the entry folder, and must survive a rewrite unchanged.
        for (const std::string& name : entry.fileNames)
        {
            if (!IsValidCacheFileName(name))
                __builtin_trap();
        }
        std::string rewritten;
        CacheEntryInfo again;
        if (!FormatCacheEntryInfo(entry.fileNames, entry.lastUsed, rewritten) ||
            !ParseCacheEntryInfo(rewritten, again) || again.fileNames != entry.fileNames ||
            again.lastUsed != entry.lastUsed)
            __builtin_trap();
    }

    int64_t expiration = -1;
    if (ParseNamedCacheInfo(text, expiration))
    {
        int64_t again = -1;
        if (expiration < 0 || !ParseNamedCacheInfo(FormatNamedCacheInfo(expiration, 0), again) || again != expiration)
            __builtin_trap();
    }
    return 0;
}
