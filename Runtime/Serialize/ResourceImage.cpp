/*
 * Reads a whole file into memory, or only stores its path when keepPathOnly is set; an incomplete
 * read is logged.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Utilities/Log.h"

#include <fstream>

ResourceImage::ResourceImage(const std::string& path, bool keepPathOnly) : m_Size(0)
{
    if (keepPathOnly)
    {
        m_Path = path;
        return;
    }

    // Opened at the end so that tellg gives the length.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff length = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    bool complete = false;
    if (length >= 0)
    {
        // The extra zeroed byte leaves a 0 after the contents.
        m_Data.reset(new uint8_t[static_cast<size_t>(length) + 1]());
        m_Size = static_cast<uint64_t>(length);
        file.seekg(0);
        complete = length == 0 || static_cast<bool>(file.read(reinterpret_cast<char*>(m_Data.get()), length));
    }
    if (!complete)
        FENRA_LOG_AT(LogMode::Error, "Runtime/Serialize/CacheWrap", 98, "Resource image couldn't be loaded completely",
                     0);
}
