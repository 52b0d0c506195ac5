#pragma once
// The two small text files of the download cache, both named "__info". Text only here; no file access.
//
// An entry's file, each line ended by "\n":
//     -1                 layout marker; a first value that is not negative is an older layout we cannot read
//     <last used>        seconds since 1970
//     <count>            how many file names follow
//     <name>...          the bundle's files, in order, each a plain name inside the entry folder
// A named cache's file: "<expiration time>\n1\n<last use of its least recently used entry>\n".
//
// Both files can be edited or damaged by anyone with access to the folder, so every name read back is checked to
// be a single path component before anyone builds a path with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kCacheInfoFileName = "__info";
inline constexpr const char* kCacheLockFileName = "__lock";

/// A name that can stand for a file inside an entry folder: not empty, not "." or "..", not one of the cache's own
/// files ("__info", "__lock"), and free of "/", "\", NUL and line feeds.
bool IsValidCacheFileName(std::string_view name);

struct CacheEntryInfo
{
    /// 0 when the file gave none.
    int64_t lastUsed = 0;
    std::vector<std::string> fileNames;
};

/// Lines are split at line feeds and empty lines dropped. Valid only with a negative marker, a time and a count,
/// exactly count names after them, at least one name, and every name valid. out is filled only when valid.
bool ParseCacheEntryInfo(std::string_view text, CacheEntryInfo& out);
/// False, with out untouched, when there are no names or a name is not valid: such an entry could not be read
/// back.
bool FormatCacheEntryInfo(const std::vector<std::string>& fileNames, int64_t lastUsed, std::string& out);

/// The expiration time from the first line, which must be a decimal number (beyond the 64-bit range it is read as
/// the largest time). A file with only that line is accepted; otherwise the layout must be at least 1 and a third
/// line must follow. expirationTime is set only when the text is accepted.
bool ParseNamedCacheInfo(std::string_view text, int64_t& expirationTime);
/// Negative times are written as 0.
std::string FormatNamedCacheInfo(int64_t expirationTime, int64_t oldestEntryTime);
