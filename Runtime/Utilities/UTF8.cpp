/*
 * Turns UTF-8 bytes into UTF-16 units one whole sequence at a time. The decoder finds the length
 * from the lead byte, checks that the sequence is complete and legal, adds up its bytes and writes
 * one unit or a surrogate pair. It moves the caller's two positions only on return, to the end of
 * the last finished sequence. The two wrappers supply a large enough output and reduce the result
 * to success or failure.
 */
#include "Runtime/Utilities/UTF8.h"

namespace
{
    // Trailing bytes after each lead byte. 0x80-0xBF read as single bytes and are then refused as illegal; leads
    // from 0xF8 on announce the old five- and six-byte forms, which are refused too.
    constexpr uint8_t TrailingBytes(uint8_t lead)
    {
        return lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
    }

    // What the six-bits-per-byte accumulation adds from the length markers of a sequence of each length.
    constexpr uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                              0x03C82080u, 0xFA082080u, 0x82082080u};

    constexpr uint32_t kReplacementCharacter = 0xFFFD;
    constexpr uint32_t kMaxBMP = 0xFFFF;
    constexpr uint32_t kMaxUTF16 = 0x10FFFF;
    constexpr uint32_t kSurrogateHighStart = 0xD800;
    constexpr uint32_t kSurrogateLowStart = 0xDC00;
    constexpr uint32_t kSurrogateLowEnd = 0xDFFF;

    bool IsLegalUTF8(const uint8_t* sequence, int length)
    {
        const uint8_t lead = sequence[0];
        // Refuses stray continuation bytes, C0 and C1, which could only spell values below 0x80,
        // and leads whose values would pass U+10FFFF.
        if (length > 4 || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4)
            return false;
        for (int i = 1; i < length; ++i)
        {
            if (sequence[i] < 0x80 || sequence[i] > 0xBF)
                return false;
        }
        if (length < 2)
            return true;
        // The second byte rules out overlong forms, encoded surrogates and code points beyond U+10FFFF.
        const uint8_t second = sequence[1];
        // With these limits E0 starts at U+0800, ED ends at U+D7FF, F0 starts at U+10000 and F4
        // ends at U+10FFFF.
        switch (lead)
        {
            case 0xE0:
                return second >= 0xA0;
            case 0xED:
                return second <= 0x9F;
            case 0xF0:
                return second >= 0x90;
            case 0xF4:
                return second <= 0x8F;
            default:
                return true;
        }
    }
} // namespace

UTF8ConversionResult DecodeUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                       uint16_t* targetEnd, bool lenient)
{
    UTF8ConversionResult result = UTF8ConversionResult::Converted;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const int trailing = TrailingBytes(*source);
        // Must come before the legality check, which reads all trailing bytes. E2 82 at the end
        // has trailing 2 and 2 bytes left, so it is incomplete.
        if (trailing >= sourceEnd - source)
        {
            result = UTF8ConversionResult::SourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, trailing + 1))
        {
            result = UTF8ConversionResult::SourceIllegal;
            break;
        }

        const uint8_t* sequenceStart = source;
        uint32_t ch = 0;
        for (int i = 0; i <= trailing; ++i)
        {
            ch <<= 6;
            ch += *source++;
        }
        // Removes all length markers at once. E2 82 AC adds up to 0xE412C; less 0xE2080 that is
        // 0x20AC.
        ch -= kOffsetsFromUTF8[trailing];

        const bool isSurrogate = ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd;
        if (ch <= kMaxBMP || ch > kMaxUTF16)
        {
            if (target >= targetEnd)
            {
                // The bytes are already read, so step back: the caller can go on from this
                // sequence with a new target.
                source = sequenceStart;
                result = UTF8ConversionResult::TargetExhausted;
                break;
            }
            if (isSurrogate || ch > kMaxUTF16)
            {
                if (!lenient)
                {
                    source = sequenceStart;
                    result = UTF8ConversionResult::SourceIllegal;
                    break;
                }
                *target++ = static_cast<uint16_t>(kReplacementCharacter);
            }
            else
            {
                *target++ = static_cast<uint16_t>(ch);
            }
        }
        else
        {
            // A pair is written whole or not at all, so one free unit is not enough.
            if (targetEnd - target < 2)
            {
                source = sequenceStart;
                result = UTF8ConversionResult::TargetExhausted;
                break;
            }
            // U+1F600 becomes 0xF600; its upper bits 0x3D give D83D and its low ten bits 0x200
            // give DE00.
            ch -= 0x10000;
            *target++ = static_cast<uint16_t>(kSurrogateHighStart + (ch >> 10));
            *target++ = static_cast<uint16_t>(kSurrogateLowStart + (ch & 0x3FF));
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16Units(const char* bytes, size_t byteCount, uint16_t* output, size_t& unitCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    uint16_t* target = output;
    // One unit per byte is enough room: sequences of one to three bytes give one unit, and four
    // bytes give two.
    const UTF8ConversionResult result =
        DecodeUTF8ToUTF16(&source, source + byteCount, &target, output + byteCount, true);
    // Units before the bad sequence are already in output; the zero count tells the caller to
    // ignore them.
    if (result == UTF8ConversionResult::SourceIllegal)
    {
        unitCount = 0;
        return false;
    }
    unitCount = static_cast<size_t>(target - output);
    return true;
}

bool UTF8ToUTF16String(const std::string& text, std::vector<uint16_t>& units)
{
    units.resize(text.size());
    size_t count = 0;
    const bool ok = UTF8ToUTF16Units(text.data(), text.size(), units.data(), count);
    // Cuts the vector from its upper bound to the units written, or to nothing after a failure.
    units.resize(count);
    return ok;
}
