#pragma once
// printf-style formatting into string objects, with the engine's fixed limits.

#include <cstdarg>
#include <cstdint>
#include <string>

/// Formats into a 10240-byte buffer: the result holds at most 10239 characters; longer output is cut.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatString(const char* format, va_list args);
/// Formats one integer into a 255-byte buffer: at most 254 characters.
std::string FormatIntToString(int32_t value, const char* format);
