/*
 * Turns the scalar texts of a source into the stored bits of a field and back, and also handles
 * quoted texts, base64 and mapping keys. A value travels as a uint64_t with the field's bytes at
 * its low end, and the field's layout picks how it is read and written. ParseValue and ParseBits
 * report a failure by false and an error text, while the Format functions fall back to !bits or
 * !!binary where the plain form would lose something. Nothing here keeps state, and from_chars and
 * to_chars ignore the locale, so the decimal point is a dot everywhere.
 */
#include "Tools/ContentBuilder/SourceScalars.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace
{
    // The bit patterns that .nan stands for. Other NaNs are written with !bits, so their payload
    // survives.
    constexpr uint32_t kCanonicalFloatNaN = 0x7fc00000u;
    constexpr uint64_t kCanonicalDoubleNaN = 0x7ff8000000000000ull;

    /// Sign, then decimal or 0x hex digits, the whole text; the magnitude within uint64.
    bool ParseMagnitude(const std::string& text, bool& negative, uint64_t& magnitude)
    {
        const char* begin = text.data();
        const char* end = begin + text.size();
        negative = false;
        if (begin != end && (*begin == '-' || *begin == '+'))
        {
            negative = *begin == '-';
            ++begin;
        }
        int base = 10;
        // At least one digit must follow the prefix; a bare 0x is read as decimal and fails at the
        // x. The prefix is skipped by hand because from_chars does not take it.
        if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X'))
        {
            base = 16;
            begin += 2;
        }
        if (begin == end)
            return false;
        // The pointer must reach the end, or 12abc would pass as 12. For an unsigned type
        // from_chars takes no sign, so a second sign fails too.
        const std::from_chars_result result = std::from_chars(begin, end, magnitude, base);
        return result.ec == std::errc() && result.ptr == end;
    }

    uint64_t MaskFor(uint8_t byteSize)
    {
        // Shifting a 64-bit value by 64 is undefined, so eight bytes need their own case. One byte
        // gives 0xFF.
        return byteSize >= 8 ? ~0ull : (1ull << (8 * byteSize)) - 1;
    }

    std::string RangeText(const FieldLayout& layout)
    {
        const int bits = 8 * layout.byteSize;
        if (layout.valueKind == ValueKind::Unsigned)
            return "0 to " + std::to_string(MaskFor(layout.byteSize));
        // One signed byte gives -128 to 127. At 64 bits these shifts would not give the limits, so
        // they are taken from the type.
        const int64_t low = bits >= 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (bits - 1));
        const int64_t high = bits >= 64 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << (bits - 1)) - 1;
        return std::to_string(low) + " to " + std::to_string(high);
    }

    // The number must fit the field and is then cut to the field's width in two's complement. Hex
    // gives a value here, not a bit pattern: 0xFF is 255 and too big for a signed byte.
    bool ParseWhole(const std::string& text, const FieldLayout& layout, uint64_t& bits, std::string& error)
    {
        bool negative = false;
        uint64_t magnitude = 0;
        if (!ParseMagnitude(text, negative, magnitude))
        {
            // Tell a number that is too big from something that is no whole number at all.
            bool digitsOnly = !text.empty();
            for (size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0; i < text.size(); i++)
                digitsOnly = digitsOnly && text[i] >= '0' && text[i] <= '9';
            // A run of decimal digits that failed must have overflowed 64 bits. A lone sign has no
            // digit and gets the other message, as does hex.
            if (digitsOnly && text.find_first_of("0123456789") != std::string::npos)
                error =
                    "the value " + text + " is out of range for " + layout.typeName + " (" + RangeText(layout) + ")";
            else
                error = "expected " + SourceScalars::DescribeKind(layout) + ", found '" + text + "'";
            return false;
        }
        const int bitCount = 8 * layout.byteSize;
        bool inRange = false;
        // An unsigned field takes -0, whose magnitude is 0, but no other negative number. On the
        // signed side the negative range reaches one further, so one byte allows 127 and -128.
        if (layout.valueKind == ValueKind::Unsigned)
            inRange = (!negative || magnitude == 0) && magnitude <= MaskFor(layout.byteSize);
        else
        {
            const uint64_t positiveLimit = (1ull << (bitCount - 1)) - 1;
            inRange = negative ? magnitude <= positiveLimit + 1 : magnitude <= positiveLimit;
        }
        if (!inRange)
        {
            error = "the value " + text + " is out of range for " + layout.typeName + " (" + RangeText(layout) + ")";
            return false;
        }
        // Negated as unsigned, which cannot overflow: -2 becomes 0xFFFFFFFFFFFFFFFE and is cut to
        // 0xFFFE for two bytes.
        const uint64_t value = negative ? (~magnitude + 1) : magnitude;
        bits = value & MaskFor(layout.byteSize);
        return true;
    }

    enum class FloatParse
    {
        Read,
        OutOfRange,
        NotANumber,
    };

    // Reads straight into the field's own type, so a float is rounded once and not by way of
    // double. Out of range is kept apart from no number at all, because the two get different
    // messages.
    template <class Float> FloatParse ParseFloatText(const std::string& text, Float& value)
    {
        std::string body = text;
        bool negative = false;
        if (!body.empty() && (body[0] == '+' || body[0] == '-'))
        {
            negative = body[0] == '-';
            body.erase(0, 1);
        }
        if (body == ".inf" || body == ".Inf" || body == ".INF")
        {
            value = negative ? -std::numeric_limits<Float>::infinity() : std::numeric_limits<Float>::infinity();
            return FloatParse::Read;
        }
        // from_chars takes a minus itself, so without this check +-1 and --1 would get through.
        if (body.empty() || body[0] == '-' || body[0] == '+')
            return FloatParse::NotANumber;
        const std::from_chars_result result =
            std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
        // This comes before the range check because from_chars moves the pointer past the number
        // even when it is out of range: 1e999 is out of range, 1e999x is no number.
        if (result.ptr != body.data() + body.size())
            return FloatParse::NotANumber;
        if (result.ec == std::errc::result_out_of_range)
            return FloatParse::OutOfRange;
        // from_chars also reads inf and nan, but just the dotted YAML spellings are accepted.
        if (result.ec != std::errc() || std::isnan(value) || std::isinf(value))
            return FloatParse::NotANumber;
        // Negating the parsed value keeps the sign of zero, so -0 is stored with its sign bit set.
        if (negative)
            value = -value;
        return FloatParse::Read;
    }

    bool ParseFloating(const std::string& text, const FieldLayout& layout, uint64_t& bits, std::string& error)
    {
        const bool isDouble = layout.valueKind == ValueKind::Double;
        if (text == ".nan" || text == ".NaN" || text == ".NAN")
        {
            bits = isDouble ? kCanonicalDoubleNaN : kCanonicalFloatNaN;
            return true;
        }
        FloatParse parse = FloatParse::NotANumber;
        if (isDouble)
        {
            double value = 0;
            parse = ParseFloatText(text, value);
            std::memcpy(&bits, &value, sizeof(value));
        }
        else
        {
            float value = 0;
            parse = ParseFloatText(text, value);
            // A float fills the low 32 bits and leaves the upper ones 0, the form FormatValue
            // reads back.
            uint32_t stored = 0;
            std::memcpy(&stored, &value, sizeof(value));
            bits = stored;
        }
        if (parse == FloatParse::Read)
            return true;
        if (parse == FloatParse::OutOfRange)
            error = "the value " + text + " is out of range for " + layout.typeName;
        else
            error = "expected " + SourceScalars::DescribeKind(layout) + ", found '" + text + "'";
        return false;
    }

    std::string Hex(uint64_t bits, uint8_t byteSize)
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string text = "0x";
        // Starts at the top digit and so keeps leading zeros: 31 in two bytes is 0x001f.
        for (int i = 2 * byteSize - 1; i >= 0; i--)
            text += kDigits[(bits >> (4 * i)) & 0xf];
        return text;
    }

    std::string BitsText(uint64_t bits, uint8_t byteSize)
    {
        return "!bits " + Hex(bits, byteSize);
    }

    // Without a precision, to_chars gives the shortest text that reads back to the same value in
    // the same type; for a double that is at most 24 characters, well inside the buffer. Infinity
    // is handled first because to_chars writes inf, which ParseFloatText refuses. The caller must
    // have dealt with NaN.
    template <class Float> std::string FormatFloat(Float value)
    {
        if (std::isinf(value))
            return value < 0 ? "-.inf" : ".inf";
        char buffer[64];
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        return std::string(buffer, result.ptr);
    }

    /// The code point at `i` of valid UTF-8 (shortest form, no surrogates), advancing `i`; false otherwise.
    bool NextCodePoint(const std::string& text, size_t& i, uint32_t& codePoint)
    {
        const auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
        // The index must be below the size of the text. It moves on success alone, so after a
        // failure it still points at the start of the bad sequence.
        const uint8_t lead = byte(i);
        size_t length = 0;
        if (lead < 0x80)
        {
            codePoint = lead;
            i++;
            return true;
        }
        if ((lead & 0xe0) == 0xc0)
        {
            length = 2;
            codePoint = lead & 0x1f;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            length = 3;
            codePoint = lead & 0x0f;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            length = 4;
            codePoint = lead & 0x07;
        }
        else
            return false;
        if (i + length > text.size())
            return false;
        // Each further byte adds six bits: C3 A9 starts with 3, and 3 shifted by 6 with 0x29 added
        // gives 0xE9.
        for (size_t k = 1; k < length; k++)
        {
            if ((byte(i + k) & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (byte(i + k) & 0x3f);
        }
        // Indexed by length; a code point below its entry had a shorter form. C0 80 gives 0, which
        // is under 0x80 and refused.
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += length;
        return true;
    }

    /// Code points a YAML reader may not take literally inside quotes.
    bool NeedsEscape(uint32_t codePoint)
    {
        // Nothing above 0xffff is listed, so the four digits EscapeCodePoint writes are enough.
        return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f) || codePoint == 0x2028 ||
               codePoint == 0x2029 || codePoint == 0xfeff || codePoint == 0xfffe || codePoint == 0xffff;
    }

    std::string EscapeCodePoint(uint32_t codePoint)
    {
        switch (codePoint)
        {
            case '\n':
                return "\\n";
            case '\t':
                return "\\t";
            case '\r':
                return "\\r";
            default:
                break;
        }
        static const char kDigits[] = "0123456789abcdef";
        std::string text = "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            text += kDigits[(codePoint >> shift) & 0xf];
        return text;
    }
} // namespace

namespace SourceScalars
{
    bool ParseWholeNumber(const std::string& text, int64_t& value)
    {
        bool negative = false;
        uint64_t magnitude = 0;
        if (!ParseMagnitude(text, negative, magnitude))
            return false;
        const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        // With a minus sign the magnitude may be one larger, which admits the lowest int64_t.
        // Negating it as unsigned below avoids the overflow that negating a signed value would
        // have.
        if (magnitude > limit + (negative ? 1 : 0))
            return false;
        value = negative ? static_cast<int64_t>(~magnitude + 1) : static_cast<int64_t>(magnitude);
        return true;
    }

    bool FitsInt32(int64_t value)
    {
        return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    }

    bool ParseValue(const std::string& text, const FieldLayout& layout, uint64_t& bits, std::string& error)
    {
        switch (layout.valueKind)
        {
            case ValueKind::Bool:
                // A bool takes 0 and 1 as well, like the whole-number fields that hold one.
                if (text == "true" || text == "false" || text == "1" || text == "0")
                {
                    bits = text == "true" || text == "1" ? 1 : 0;
                    return true;
                }
                error = "expected true or false, found '" + text + "'";
                return false;
            case ValueKind::Signed:
            case ValueKind::Unsigned:
                // A whole-number field marked as boolean takes the words too, but its numbers go
                // through ParseWhole, so it accepts 2 where ValueKind::Bool does not.
                if (layout.isBoolean && (text == "true" || text == "false"))
                {
                    bits = text == "true" ? 1 : 0;
                    return true;
                }
                return ParseWhole(text, layout, bits, error);
            case ValueKind::Float:
            case ValueKind::Double:
                return ParseFloating(text, layout, bits, error);
        }
        return false;
    }

    bool ParseBits(const std::string& text, uint8_t byteSize, uint64_t& bits, std::string& error)
    {
        bool negative = false;
        uint64_t magnitude = 0;
        // The prefix is demanded because ParseMagnitude would also take decimal. The limit is the
        // width alone, not the signed range, so 0xff is fine for a signed byte and stores -1.
        if (!text.starts_with("0x") || !ParseMagnitude(text, negative, magnitude) || negative ||
            magnitude > MaskFor(byteSize))
        {
            error = "!bits takes 0x and at most " + std::to_string(2 * byteSize) + " hexadecimal digits, found '" +
                    text + "'";
            return false;
        }
        bits = magnitude;
        return true;
    }

    std::string DescribeKind(const FieldLayout& layout)
    {
        switch (layout.valueKind)
        {
            case ValueKind::Bool:
                return "true or false";
            case ValueKind::Float:
                return "a float";
            case ValueKind::Double:
                return "a double";
            default:
                return "a whole number from " + RangeText(layout);
        }
    }

    // Writes text that ParseValue or, after !bits, ParseBits reads back to the same bits. What the
    // plain forms cannot express, such as a bool holding 2 or a NaN with another payload, comes
    // out as !bits.
    std::string FormatValue(const FieldLayout& layout, uint64_t bits)
    {
        switch (layout.valueKind)
        {
            case ValueKind::Bool:
                if (bits <= 1)
                    return bits == 1 ? "true" : "false";
                return BitsText(bits, layout.byteSize);
            case ValueKind::Unsigned:
                return std::to_string(bits);
            case ValueKind::Signed:
            {
                // The left shift brings the field's top bit to bit 63 and the arithmetic right
                // shift spreads it: 0xFFFE in two bytes, shifted by 48 both ways, becomes -2.
                const int shift = 64 - 8 * layout.byteSize;
                const int64_t value = static_cast<int64_t>(bits << shift) >> shift;
                return std::to_string(value);
            }
            case ValueKind::Float:
            {
                const uint32_t stored = static_cast<uint32_t>(bits);
                float value = 0;
                std::memcpy(&value, &stored, sizeof(value));
                if (std::isnan(value))
                    return stored == kCanonicalFloatNaN ? ".nan" : BitsText(bits, 4);
                return FormatFloat(value);
            }
            case ValueKind::Double:
            {
                double value = 0;
                std::memcpy(&value, &bits, sizeof(value));
                if (std::isnan(value))
                    return bits == kCanonicalDoubleNaN ? ".nan" : BitsText(bits, 8);
                return FormatFloat(value);
            }
        }
        return BitsText(bits, layout.byteSize);
    }

    std::string FormatText(const std::string& bytes)
    {
        std::string quoted = "\"";
        size_t i = 0;
        while (i < bytes.size())
        {
            const size_t start = i;
            uint32_t codePoint = 0;
            // One bad sequence turns the whole text into binary; what was quoted so far is thrown
            // away.
            if (!NextCodePoint(bytes, i, codePoint))
                return FormatBinary(bytes);
            if (codePoint == '"' || codePoint == '\\')
            {
                quoted += '\\';
                quoted += static_cast<char>(codePoint);
            }
            else if (NeedsEscape(codePoint))
                quoted += EscapeCodePoint(codePoint);
            else
                quoted.append(bytes, start, i - start);
        }
        return quoted + "\"";
    }

    bool IsUTF8Text(const std::string& bytes)
    {
        size_t i = 0;
        uint32_t codePoint = 0;
        while (i < bytes.size())
        {
            if (!NextCodePoint(bytes, i, codePoint))
                return false;
        }
        return true;
    }

    std::string FormatBinary(const std::string& bytes)
    {
        return "!!binary \"" + EncodeBase64(bytes) + "\"";
    }

    // The library's own base64 decoder indexes its table with signed chars; sources are untrusted, so these are
    // ours.
    bool DecodeBase64(const std::string& text, std::string& bytes)
    {
        bytes.clear();
        std::string digits;
        for (char c : text)
        {
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                digits += c;
        }
        // An empty text passes and gives no bytes; one that lacks its padding is refused.
        if (digits.size() % 4 != 0)
            return false;
        auto valueOf = [](char c) -> int
        {
            if (c >= 'A' && c <= 'Z')
                return c - 'A';
            if (c >= 'a' && c <= 'z')
                return c - 'a' + 26;
            if (c >= '0' && c <= '9')
                return c - '0' + 52;
            if (c == '+')
                return 62;
            if (c == '/')
                return 63;
            return -1;
        };
        for (size_t i = 0; i < digits.size(); i += 4)
        {
            const bool last = i + 4 == digits.size();
            // Padding is looked for in the last group alone; elsewhere an = has no value and fails
            // the decoding. TQ== has a padding of 2: T is 19 and Q is 16, the group is 0x4D0000,
            // and just its top byte is kept, the letter M.
            const size_t padding = !last ? 0 : digits[i + 3] != '=' ? 0 : digits[i + 2] != '=' ? 1 : 2;
            uint32_t group = 0;
            for (size_t k = 0; k < 4; k++)
            {
                const int value = k >= 4 - padding ? 0 : valueOf(digits[i + k]);
                // The output may already hold the groups before the bad one, so it counts only
                // when the answer is true.
                if (value < 0)
                    return false;
                group = (group << 6) | static_cast<uint32_t>(value);
            }
            bytes += static_cast<char>(group >> 16);
            if (padding < 2)
                bytes += static_cast<char>((group >> 8) & 0xff);
            if (padding < 1)
                bytes += static_cast<char>(group & 0xff);
        }
        return true;
    }

    std::string EncodeBase64(const std::string& bytes)
    {
        static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        for (size_t i = 0; i < bytes.size(); i += 3)
        {
            const size_t count = std::min<size_t>(3, bytes.size() - i);
            uint32_t group = 0;
            // The cast keeps bytes of 0x80 and above from spreading their sign over the group.
            for (size_t k = 0; k < 3; k++)
                group = (group << 8) | (k < count ? static_cast<uint8_t>(bytes[i + k]) : 0u);
            // A group of count bytes needs count + 1 digits: the single byte M gives TQ and two =
            // signs.
            for (size_t k = 0; k < 4; k++)
                text += k <= count ? kDigits[(group >> (18 - 6 * k)) & 0x3f] : '=';
        }
        return text;
    }

    // A key stays bare when it starts with a letter or underscore and goes on with nothing but
    // those, digits, spaces, dots and hyphens; a colon or # can have a meaning in YAML and brings
    // quotes. A trailing space would be lost without them. Element 0 stays plain, 2nd is quoted.
    std::string FormatKey(const std::string& key)
    {
        // Plain "null" and "~" would read as no key at all.
        bool plain = !key.empty() && key.back() != ' ' && key != "null" && key != "Null" && key != "NULL";
        for (size_t i = 0; i < key.size() && plain; i++)
        {
            const char c = key[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            const bool inner = (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-';
            plain = letter || (i > 0 && inner);
        }
        return plain ? key : FormatText(key);
    }
} // namespace SourceScalars
