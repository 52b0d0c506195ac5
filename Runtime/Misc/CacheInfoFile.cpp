/*
 * Turns the text of the cache's info files into values and back, without touching the disk. Both
 * readers split the text into lines and fill their output only after the last check, so a refused
 * text leaves the caller's values alone. The entry writer applies the same name check as the entry
 * reader, which is why what it writes can be read back.
 */
#include "Runtime/Misc/CacheInfoFile.h"

#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdlib>
#include <limits>

namespace
{
    constexpr int32_t kNamedCacheLayout = 1;

    // The C library's reading, as the time was written: leading white space, a sign, digits; saturates.
    int64_t TextToInt64(const std::string& text)
    {
        return std::strtoll(text.c_str(), nullptr, 10);
    }

    bool ParseDecimalTime(const std::string& text, int64_t& value)
    {
        if (text.empty())
            return false;
        int64_t result = 0;
        for (char c : text)
        {
            if (c < '0' || c > '9')
                return false;
            const int64_t digit = c - '0';
            // Tested before multiplying, as signed overflow is undefined. With 922337203685477580
            // read so far, the digit 7 still fits and gives the largest time, while 8 saturates;
            // further digits then keep it there.
            if (result > (std::numeric_limits<int64_t>::max() - digit) / 10)
                result = std::numeric_limits<int64_t>::max();
            else
                result = result * 10 + digit;
        }
        value = result;
        return true;
    }

    unsigned long long NotNegative(int64_t time)
    {
        return time < 0 ? 0ULL : static_cast<unsigned long long>(time);
    }
} // namespace

bool IsValidCacheFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name == kCacheInfoFileName || name == kCacheLockFileName)
        return false;
    // The length 4 is given because a view made from the bare literal would end at the NUL and let
    // names containing one through.
    return name.find_first_of(std::string_view("/\\\n\0", 4)) == std::string_view::npos;
}

bool ParseCacheEntryInfo(std::string_view text, CacheEntryInfo& out)
{
    const std::vector<std::string> lines = SplitString(text, '\n');
    if (lines.size() < 3 || StringToInt(lines[0]) >= 0)
        return false;
    const int32_t count = StringToInt(lines[2]);
    // count is known to be positive before the cast, and there are at least 3 lines, so the
    // subtraction cannot wrap.
    if (count <= 0 || lines.size() - 3 != static_cast<size_t>(count))
        return false;
    for (size_t i = 3; i < lines.size(); ++i)
    {
        if (!IsValidCacheFileName(lines[i]))
            return false;
    }
    out.lastUsed = TextToInt64(lines[1]);
    out.fileNames.assign(lines.begin() + 3, lines.end());
    return true;
}

bool FormatCacheEntryInfo(const std::vector<std::string>& fileNames, int64_t lastUsed, std::string& out)
{
    if (fileNames.empty())
        return false;
    for (const std::string& name : fileNames)
    {
        if (!IsValidCacheFileName(name))
            return false;
    }
    // Names are appended rather than formatted: a long file list would not fit the formatter's buffer.
    std::string text =
        FormatString("%i\n%lld\n%i\n", -1, static_cast<long long>(lastUsed), static_cast<int32_t>(fileNames.size()));
    for (const std::string& name : fileNames)
    {
        text += name;
        text += '\n';
    }
    out = std::move(text);
    return true;
}

bool ParseNamedCacheInfo(std::string_view text, int64_t& expirationTime)
{
    const std::vector<std::string> lines = SplitString(text, '\n');
    int64_t expiration = 0;
    if (lines.empty() || !ParseDecimalTime(lines[0], expiration))
        return false;
    // One line alone skips this test; exactly two lines are refused whatever the layout.
    if (lines.size() > 1 && (StringToInt(lines[1]) < kNamedCacheLayout || lines.size() < 3))
        return false;
    expirationTime = expiration;
    return true;
}

std::string FormatNamedCacheInfo(int64_t expirationTime, int64_t oldestEntryTime)
{
    return FormatString("%llu\n%d\n%llu\n", NotNegative(expirationTime), kNamedCacheLayout,
                        NotNegative(oldestEntryTime));
}
