/*
 * Formats through a fixed stack buffer and copies the result into a string, so output past the
 * buffer is cut rather than reported.
 */
#include "Runtime/Utilities/StringFormat.h"

#include <cstdio>

namespace
{
    constexpr size_t kFormatBufferSize = 10240;
    constexpr size_t kIntBufferSize = 255;
} // namespace

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormatString(format, args);
    va_end(args);
    return result;
}

std::string VFormatString(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    // Truncation gives a positive count, so only a failed conversion lands here.
    if (written < 0)
        return std::string();
    // The copy ends at the first NUL, even one written by %c.
    return std::string(buffer);
}

std::string FormatIntToString(int32_t value, const char* format)
{
    char buffer[kIntBufferSize];
    const int written = std::snprintf(buffer, sizeof(buffer), format, value);
    if (written < 0)
        return std::string();
    return std::string(buffer);
}
