#pragma once
// The text form of the player-preferences file.
//
//     FenraPlayerPrefs 1
//     <kind> <key> <value>          one line per entry
//     end <count>
//
// Every line ends in a single '\n'. Kinds:
//     i   a signed 32-bit integer in decimal ("-12")
//     f   a float as the 8 hexadecimal digits of its IEEE-754 bit pattern ("40200000" is 2.5); exact for every
//         value, -0 and NaN payloads included
//     s   a string
// Keys and string values are byte strings written with percent escapes: every byte outside '!'..'~', and '%'
// itself, becomes '%' and two hexadecimal digits. A field therefore never holds a space or a line break, and may
// be empty ("s  " is the empty string under the empty key). The writer puts the keys in ascending byte order and
// uses uppercase digits; the reader takes either case and any order, but a key may appear only once.
// The closing line names the number of entries, so a file cut short at a line boundary is still caught; anything
// after it is corruption.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

/// One stored value; the alternative is the value's kind, which reads never convert.
using PlayerPrefValue = std::variant<int32_t, float, std::string>;
using PlayerPrefMap = std::map<std::string, PlayerPrefValue>;

/// The whole file text for these entries.
std::string WritePlayerPrefs(const PlayerPrefMap& entries);

/// Parses a whole file. On success replaces `entries` and answers true; otherwise leaves `entries` untouched,
/// says what is wrong (with the line number) in `error` and answers false.
bool ParsePlayerPrefs(std::string_view text, PlayerPrefMap& entries, std::string& error);
