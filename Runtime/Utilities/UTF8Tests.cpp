/*
 * Tests the converter at three levels: whole strings through both wrappers, the exact stopping
 * positions of the decoder, and a sweep over the basic plane. The first two are tables in which
 * each row holds the input and the expected outcome. The sweep builds its input with a small
 * encoder of its own, so the expected values do not come from the code under test.
 */
#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    struct StringCase
    {
        const char* label;
        std::string bytes;
        bool converts;
        // Expected units; empty in the failing rows, since a failure must not hand out the part
        // converted before it.
        std::vector<uint16_t> units;
    };
} // namespace

TEST(UTF8ToUTF16, StringsConvertOrFailAsAWhole)
{
    // The stray-byte row joins two literals because a hex escape takes in all hex digits that
    // follow, and c and d are such digits. The last row has six FF bytes because FF announces five
    // trailing bytes; with fewer, the decoder would report an incomplete sequence instead of an
    // illegal one.
    const StringCase cases[] = {
        {"ascii", "abc", true, {'a', 'b', 'c'}},
        {"empty", "", true, {}},
        {"two-byte", "\xC3\xA9t\xC3\xA9", true, {0x00E9, 't', 0x00E9}},
        {"three-byte", "\xE2\x82\xAC", true, {0x20AC}},
        {"four-byte gives a surrogate pair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"highest in the basic plane", "\xEF\xBF\xBF", true, {0xFFFF}},
        {"truncated last sequence is dropped", "ab\xE2\x82", true, {'a', 'b'}},
        {"truncated four-byte sequence", "x\xF0\x9F\x98", true, {'x'}},
        {"overlong two-byte", "\xC0\xAF", false, {}},
        {"overlong three-byte", "a\xE0\x80\xAF", false, {}},
        {"overlong four-byte", "\xF0\x80\x80\xAF", false, {}},
        {"stray continuation byte", std::string("ab\x80") + "cd", false, {}},
        {"encoded surrogate", "\xED\xA0\x80", false, {}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
        {"lead byte without its continuation", "\xC3(z", false, {}},
        {"illegal after good text still fails", "abc\xFF\xFF\xFF\xFF\xFF\xFF", false, {}},
    };
    for (const StringCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Starts with a unit in it, so that a conversion giving nothing must really clear the
        // vector.
        std::vector<uint16_t> units = {0x1234};
        EXPECT_EQ(UTF8ToUTF16String(c.bytes, units), c.converts);
        EXPECT_EQ(units, c.units);

        // One unit more than the function may use; its marker value shows a write past the end.
        std::vector<uint16_t> buffer(c.bytes.size() + 1, 0xEEEE);
        size_t count = 99;
        EXPECT_EQ(UTF8ToUTF16Units(c.bytes.data(), c.bytes.size(), buffer.data(), count), c.converts);
        EXPECT_EQ(count, c.units.size());
        EXPECT_EQ(buffer[c.bytes.size()], 0xEEEE) << "nothing is written past byteCount units";
    }
}

TEST(UTF8ToUTF16, DecoderStopsAfterTheLastCompleteConversion)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        size_t targetRoom;
        UTF8ConversionResult result;
        size_t bytesConsumed;
        size_t unitsWritten;
    };
    // In the pair row, a takes one of the two units and the pair needs two, so one byte is
    // consumed and one unit stays unused.
    const Case cases[] = {
        {"all of it", "a\xC3\xA9", 4, UTF8ConversionResult::Converted, 3, 2},
        {"incomplete end", "a\xE2\x82", 4, UTF8ConversionResult::SourceExhausted, 1, 1},
        {"target full before a unit", "abc", 2, UTF8ConversionResult::TargetExhausted, 2, 2},
        {"no room for both halves of a pair", "a\xF0\x9F\x98\x80", 2, UTF8ConversionResult::TargetExhausted, 1, 1},
        {"illegal stays at the sequence", "ab\xC0\xAF", 4, UTF8ConversionResult::SourceIllegal, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // None of these outcomes may depend on the mode.
        for (bool lenient : {false, true})
        {
            std::vector<uint16_t> buffer(c.targetRoom);
            const uint8_t* begin = reinterpret_cast<const uint8_t*>(c.bytes.data());
            const uint8_t* source = begin;
            uint16_t* target = buffer.data();
            EXPECT_EQ(
                DecodeUTF8ToUTF16(&source, begin + c.bytes.size(), &target, buffer.data() + buffer.size(), lenient),
                c.result);
            EXPECT_EQ(static_cast<size_t>(source - begin), c.bytesConsumed);
            EXPECT_EQ(static_cast<size_t>(target - buffer.data()), c.unitsWritten);
        }
    }
}

TEST(UTF8ToUTF16, EveryBasicPlaneCodePointRoundTrips)
{
    for (uint32_t cp = 1; cp <= 0xFFFF; ++cp)
    {
        // Surrogate values are not characters, and their encoded form is refused as illegal.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        // U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
        std::string bytes;
        if (cp < 0x80)
            bytes = {static_cast<char>(cp)};
        else if (cp < 0x800)
            bytes = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        else
            bytes = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F))};
        std::vector<uint16_t> units;
        ASSERT_TRUE(UTF8ToUTF16String(bytes, units)) << "U+" << std::hex << cp;
        ASSERT_EQ(units, std::vector<uint16_t>{static_cast<uint16_t>(cp)}) << "U+" << std::hex << cp;
    }
}
