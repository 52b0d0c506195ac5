#pragma once
// ASCII case and comparison, splitting and replacing. Bytes outside "A"-"Z" and "a"-"z" never change case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline char ToLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline char ToUpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
void ToUpperInPlace(std::string& text);

/// Compares after ToLowerChar; the first difference is returned as the difference of the two lowered characters
/// taken as signed 8-bit values, 0 when the strings are equal.
int StrICmp(const char* a, const char* b);

/// Case-sensitive prefix test.
bool BeginsWith(std::string_view text, std::string_view prefix);

std::string ConcatCStrings(const char* a, const char* b);

/// The C library's integer conversion: leading white space, an optional sign, decimal digits; 0 when there are
/// none. Values beyond the 32-bit range saturate at its ends.
int32_t StringToInt(const char* text);
int32_t StringToInt(const std::string& text);

/// The pieces between separators, in order; empty pieces are left out.
std::vector<std::string> SplitString(std::string_view text, char separator);

/// Replaces, in place, every occurrence of find at or after startPos. The search continues after each inserted
/// replacement, so a replacement that contains find is not replaced again. An empty find changes nothing.
void ReplaceString(std::string& text, std::string_view find, std::string_view replacement, size_t startPos = 0);
