#pragma once
// UTF-8 to UTF-16, for text laid out from UTF-16 code units.
//
// Only well-formed UTF-8 is accepted: no overlong forms, no encoded surrogates, nothing above U+10FFFF, no stray
// continuation bytes. Code points above U+FFFF become surrogate pairs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class UTF8ConversionResult : int32_t
{
    Converted = 0,
    /// The source ends inside a sequence.
    SourceExhausted = 1,
    TargetExhausted = 2,
    SourceIllegal = 3,
};

/// Converts from *source up to sourceEnd into *target up to targetEnd. Both positions are left after the last
/// complete conversion; on illegal input the source position stays at the offending sequence. Lenient mode writes
/// U+FFFD for a decoded code point that UTF-16 cannot carry, strict mode calls it illegal.
UTF8ConversionResult DecodeUTF8ToUTF16(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                                       uint16_t* targetEnd, bool lenient);

/// Converts byteCount bytes into output, which must hold byteCount units. False, with unitCount 0, on illegal
/// input; otherwise true with the units written (an incomplete last sequence is dropped).
bool UTF8ToUTF16Units(const char* bytes, size_t byteCount, uint16_t* output, size_t& unitCount);

/// The whole string as UTF-16 units; false, leaving units empty, on illegal input.
bool UTF8ToUTF16String(const std::string& text, std::vector<uint16_t>& units);
