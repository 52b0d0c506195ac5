// Any bytes either fail to parse, or parse into entries whose written form parses back to the same text.
#include "PlatformDependent/Linux/PlayerPrefsFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerPrefMap entries;
    std::string error;
    if (!ParsePlayerPrefs(std::string_view(reinterpret_cast<const char*>(data), size), entries, error))
    {
        if (error.empty())
            abort();
        return 0;
    }
    const std::string written = WritePlayerPrefs(entries);
    PlayerPrefMap again;
    if (!ParsePlayerPrefs(written, again, error) || again.size() != entries.size() ||
        WritePlayerPrefs(again) != written)
        abort();
    return 0;
}
