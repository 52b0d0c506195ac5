/*
 * Implements the string helpers on top of the inline per-character case functions, so case
 * handling does not depend on the C locale.
 */
#include "Runtime/Utilities/StringUtility.h"

#include <climits>
#include <cstdlib>

std::string ToLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = ToLowerChar(c);
    return result;
}

std::string ToUpper(std::string_view text)
{
    std::string result(text);
    ToUpperInPlace(result);
    return result;
}

void ToUpperInPlace(std::string& text)
{
    for (char& c : text)
        c = ToUpperChar(c);
}

int StrICmp(const char* a, const char* b)
{
    // The walk cannot pass either end: if one string stops first, its NUL differs from the other's
    // character and that difference is returned; if both stop together, the zero test ends it.
    for (;; ++a, ++b)
    {
        const signed char la = static_cast<signed char>(ToLowerChar(*a));
        const signed char lb = static_cast<signed char>(ToLowerChar(*b));
        if (la != lb)
            return la - lb;
        if (la == 0)
            return 0;
    }
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens to what text has, so a prefix longer than text compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

int32_t StringToInt(const char* text)
{
    // long is 64-bit here; clamp to what a 32-bit long would have saturated at.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t StringToInt(const std::string& text)
{
    return StringToInt(text.c_str());
}

std::vector<std::string> SplitString(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        // In "a,,b" the second comma is found at start itself, giving no piece. After the last
        // piece start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return pieces;
}

// find and replacement must not view text's own buffer, which replace rewrites and may reallocate.
void ReplaceString(std::string& text, std::string_view find, std::string_view replacement, size_t startPos)
{
    // An empty find would match at every position and the loop would never end.
    if (find.empty())
        return;
    size_t pos = text.find(find, startPos);
    while (pos != std::string::npos)
    {
        text.replace(pos, find.size(), replacement);
        pos = text.find(find, pos + replacement.size());
    }
}
