#pragma once
// The scalars of the source text: how a value field's stored bits are written and read back, so that the dump
// prints every value in a form the builder turns into exactly the same bits.
//
// Whole numbers are decimal (0x hex is also read), floats the shortest decimal that reads back to the same float
// (.inf, -.inf, .nan), bools true and false. Bits that none of these forms reproduces (a NaN with a payload, a bool
// byte other than 0 or 1) are written as `!bits 0x...`, which sets the stored bytes directly.

#include "Tools/ContentBuilder/FieldLayout.h"

#include <cstdint>
#include <string>

namespace SourceScalars
{
    /// Decimal or 0x-prefixed hexadecimal, with an optional sign, within the range of int64.
    bool ParseWholeNumber(const std::string& text, int64_t& value);
    bool FitsInt32(int64_t value);

    /// The stored bits of a value field from its source text; false with the reason (wrong kind, out of range).
    bool ParseValue(const std::string& text, const FieldLayout& layout, uint64_t& bits, std::string& error);
    /// The hexadecimal text of a `!bits` value; false when it is not hex or does not fit `byteSize` bytes.
    bool ParseBits(const std::string& text, uint8_t byteSize, uint64_t& bits, std::string& error);
    /// "a whole number from 0 to 255", "a float", "true or false".
    std::string DescribeKind(const FieldLayout& layout);

    /// The source text of a value field's bits (with the `!bits ` prefix where needed).
    std::string FormatValue(const FieldLayout& layout, uint64_t bits);
    /// A double-quoted YAML string holding exactly these bytes, or, when they are not UTF-8, a !!binary scalar.
    std::string FormatText(const std::string& bytes);
    /// Whether the bytes are UTF-8, so FormatText writes them as a string rather than a !!binary scalar.
    bool IsUTF8Text(const std::string& bytes);
    /// A !!binary scalar of the bytes.
    std::string FormatBinary(const std::string& bytes);
    /// Base64 (RFC 4648, with padding; whitespace is skipped when reading). False for anything else.
    bool DecodeBase64(const std::string& text, std::string& bytes);
    std::string EncodeBase64(const std::string& bytes);
    /// A mapping key: plain when that reads back unchanged, else double-quoted.
    std::string FormatKey(const std::string& key);
} // namespace SourceScalars
