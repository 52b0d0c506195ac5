/*
 * Checks that the text written for a stored value reads back to exactly the same bits or bytes,
 * and that bad text is refused with a usable message. A set of constant field layouts stands in
 * for real fields and is shared by the tests of numeric and boolean values. Those tests go through
 * ParseValue, ParseBits and FormatValue, while the text and key tests pass the formatted result
 * through yaml-cpp, so quoting is judged by a real YAML reader. Base64 is tested directly, and
 * also through the texts that are not UTF-8.
 */
#include "Tools/ContentBuilder/SourceScalars.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
    // Fills in only the members set here and leaves the rest of FieldLayout at its defaults. The
    // type name matters because range errors quote it, as in "out of range for UInt8".
    FieldLayout ValueLayout(const char* typeName, ValueKind kind, uint8_t size)
    {
        FieldLayout layout;
        layout.name = "v";
        layout.typeName = typeName;
        layout.shape = FieldShape::Value;
        layout.valueKind = kind;
        layout.byteSize = size;
        return layout;
    }

    // These constants are built in order of definition before any test runs, so a table may hold
    // their addresses.
    const FieldLayout kBool = ValueLayout("bool", ValueKind::Bool, 1);
    // A one-byte unsigned field flagged as boolean: it takes true and false as well as 1, whereas
    // plain kUInt8 refuses "true".
    FieldLayout BooleanByteLayout()
    {
        FieldLayout layout = ValueLayout("UInt8", ValueKind::Unsigned, 1);
        layout.isBoolean = true;
        return layout;
    }
    const FieldLayout kBooleanByte = BooleanByteLayout();
    const FieldLayout kUInt8 = ValueLayout("UInt8", ValueKind::Unsigned, 1);
    const FieldLayout kUInt16 = ValueLayout("UInt16", ValueKind::Unsigned, 2);
    const FieldLayout kSInt16 = ValueLayout("SInt16", ValueKind::Signed, 2);
    const FieldLayout kSInt32 = ValueLayout("SInt32", ValueKind::Signed, 4);
    const FieldLayout kUInt64 = ValueLayout("UInt64", ValueKind::Unsigned, 8);
    const FieldLayout kSInt64 = ValueLayout("SInt64", ValueKind::Signed, 8);
    const FieldLayout kFloat = ValueLayout("float", ValueKind::Float, 4);
    const FieldLayout kDouble = ValueLayout("double", ValueKind::Double, 8);

    // One row of the parse table. When accepted is true only bits is compared; otherwise error has
    // to occur somewhere in the message, so a row may give just the telling part.
    struct ParseCase
    {
        const FieldLayout* layout;
        const char* text;
        bool accepted;
        uint64_t bits;
        const char* error;
    };

    TEST(SourceScalarsTest, ValuesParseToTheirStoredBitsOrSayWhyNot)
    {
        // Signed results are cut to the field's width and not sign-extended to 64 bits: -32768 in
        // SInt16 gives 0x8000, and -1 in SInt32 gives 0xffffffff. The UInt64 maximum lies above
        // the int64 range and must still parse. Twenty nines fit no 64-bit integer, yet must be
        // reported as out of range rather than as not a number. For floats, -0 keeps its sign bit,
        // and 1e39 is too large for float but fine for double.
        const ParseCase cases[] = {
            {&kBool, "true", true, 1, ""},
            {&kBool, "false", true, 0, ""},
            {&kBool, "yes", false, 0, "expected true or false, found 'yes'"},
            {&kBool, "1", true, 1, ""},
            {&kBool, "0", true, 0, ""},
            {&kBool, "2", false, 0, "expected true or false, found '2'"},
            {&kBooleanByte, "true", true, 1, ""},
            {&kBooleanByte, "false", true, 0, ""},
            {&kBooleanByte, "1", true, 1, ""},
            {&kUInt8, "true", false, 0, "expected a whole number from 0 to 255, found 'true'"},
            {&kUInt8, "255", true, 255, ""},
            {&kUInt8, "256", false, 0, "the value 256 is out of range for UInt8 (0 to 255)"},
            {&kUInt8, "-1", false, 0, "out of range for UInt8"},
            {&kUInt16, "0x1f", true, 0x1f, ""},
            {&kSInt16, "-32768", true, 0x8000, ""},
            {&kSInt16, "32768", false, 0, "out of range for SInt16 (-32768 to 32767)"},
            {&kSInt32, "-1", true, 0xffffffffu, ""},
            {&kSInt32, "+7", true, 7, ""},
            {&kSInt32, "1.5", false, 0, "expected a whole number from -2147483648 to 2147483647, found '1.5'"},
            {&kSInt32, "99999999999999999999", false, 0, "out of range for SInt32"},
            {&kSInt32, "", false, 0, "expected a whole number"},
            {&kUInt64, "18446744073709551615", true, ~0ull, ""},
            {&kSInt64, "-9223372036854775808", true, 0x8000000000000000ull, ""},
            {&kFloat, "1.5", true, 0x3fc00000u, ""},
            {&kFloat, "-0", true, 0x80000000u, ""},
            {&kFloat, "3", true, 0x40400000u, ""},
            {&kFloat, ".inf", true, 0x7f800000u, ""},
            {&kFloat, "-.inf", true, 0xff800000u, ""},
            {&kFloat, ".nan", true, 0x7fc00000u, ""},
            {&kFloat, "1e39", false, 0, "the value 1e39 is out of range for float"},
            {&kFloat, "one", false, 0, "expected a float, found 'one'"},
            {&kFloat, "1.5x", false, 0, "expected a float"},
            {&kDouble, "1e39", true, 0x48078287f49c4a1dull, ""},
            {&kDouble, "1e999", false, 0, "out of range for double"},
        };
        for (const ParseCase& row : cases)
        {
            uint64_t bits = 0;
            std::string error;
            const bool accepted = SourceScalars::ParseValue(row.text, *row.layout, bits, error);
            EXPECT_EQ(accepted, row.accepted) << row.layout->typeName << " '" << row.text << "': " << error;
            if (row.accepted)
                EXPECT_EQ(bits, row.bits) << row.layout->typeName << " '" << row.text << "'";
            else
                EXPECT_NE(error.find(row.error), std::string::npos) << row.text << " gave: " << error;
        }
    }

    // Formats the bits, then picks the parser from the prefix of the text, as a reader of the
    // source would have to. A refused text is recorded as a failure, but the function still
    // returns, so the caller's comparison fails as well.
    uint64_t RoundTrip(const FieldLayout& layout, uint64_t bits)
    {
        const std::string text = SourceScalars::FormatValue(layout, bits);
        // Starts as the complement of the expected bits, so a parser that reports success without
        // writing its result cannot pass.
        uint64_t parsed = ~bits;
        std::string error;
        // The prefix "!bits " is six characters long, so substr(6) leaves just the hexadecimal
        // text.
        const bool accepted = text.starts_with("!bits ")
                                  ? SourceScalars::ParseBits(text.substr(6), layout.byteSize, parsed, error)
                                  : SourceScalars::ParseValue(text, layout, parsed, error);
        EXPECT_TRUE(accepted) << text << ": " << error;
        return parsed;
    }

    TEST(SourceScalarsTest, EveryFormattedValueParsesBackToItsBits)
    {
        // The fixed seed gives the same sequence on every run, so a failure can be reproduced.
        std::mt19937_64 random(7);
        // The edges of the float format: both zeros, the smallest and the largest denormal, the
        // largest finite value, both infinities, and NaNs that differ in sign, payload or quiet
        // bit. Random bits would seldom hit these.
        std::vector<uint32_t> floats = {0,           0x80000000u, 1,           0x807fffffu, 0x7f7fffffu, 0x7f800000u,
                                        0xff800000u, 0x7fc00000u, 0x7fc00001u, 0xffc00000u, 0x7f800001u};
        for (int i = 0; i < 20000; i++)
            floats.push_back(static_cast<uint32_t>(random()));
        for (uint32_t bits : floats)
            EXPECT_EQ(RoundTrip(kFloat, bits), bits) << std::hex << bits;

        for (int i = 0; i < 2000; i++)
        {
            const uint64_t bits = random();
            EXPECT_EQ(RoundTrip(kDouble, bits), bits) << std::hex << bits;
            EXPECT_EQ(RoundTrip(kUInt64, bits), bits);
            EXPECT_EQ(RoundTrip(kSInt64, bits), bits);
            // Masked to the field's two bytes, because parsing returns nothing above them; an
            // unmasked value could not compare equal.
            EXPECT_EQ(RoundTrip(kSInt16, bits & 0xffff), bits & 0xffff);
        }
        // 0 and 1 have the forms false and true, while 2 and 255 have neither and must go through
        // `!bits`.
        for (uint64_t bits : {0ull, 1ull, 2ull, 255ull})
            EXPECT_EQ(RoundTrip(kBool, bits), bits);
        // The hexadecimal is padded to the field's size, two digits a byte: 0x02 for one byte,
        // eight digits for a float.
        EXPECT_EQ(SourceScalars::FormatValue(kBool, 2), "!bits 0x02");
        EXPECT_EQ(SourceScalars::FormatValue(kFloat, 0x7fc00001u), "!bits 0x7fc00001");
        EXPECT_EQ(SourceScalars::FormatValue(kFloat, 0x3dcccccdu), "0.1");
    }

    TEST(SourceScalarsTest, TextsReadBackThroughYAMLAsTheSameBytes)
    {
        // Each text is a way for YAML to change or reject a string: escapes, control characters,
        // the Unicode line breaks U+0085 and U+2028, a byte order mark, indicator characters, a
        // word that means null, and outer spaces. The strings with \xff, \xc0\xaf and \xed\xa0\x80
        // are not valid UTF-8, the last being an encoded surrogate. The length 10 is explicit
        // because construction from a plain literal would stop at the embedded NUL.
        const std::string texts[] = {"",
                                     "plain",
                                     "with \"quotes\" and \\ backslash",
                                     "tab\tnew\nline\rreturn",
                                     std::string("nul\0inside", 10),
                                     "\x01\x1f\x7f",
                                     "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x99\x82",
                                     "\xc2\x85 next line, \xe2\x80\xa8 separator, \xef\xbb\xbf mark",
                                     "not utf-8: \xff\xfe",
                                     "overlong: \xc0\xaf",
                                     "surrogate: \xed\xa0\x80",
                                     "# not a comment: [1, 2] {a: b} &anchor *alias",
                                     "null",
                                     "  leading and trailing  "};
        for (const std::string& text : texts)
        {
            const std::string formatted = SourceScalars::FormatText(text);
            const YAML::Node node = YAML::Load("v: " + formatted)["v"];
            std::string read = node.Scalar();
            // yaml-cpp expands `!!binary` to this full tag and leaves the scalar as Base64 text,
            // so the bytes have to be decoded before comparing.
            if (node.Tag() == "tag:yaml.org,2002:binary")
            {
                EXPECT_TRUE(SourceScalars::DecodeBase64(node.Scalar(), read)) << formatted;
            }
            EXPECT_EQ(read, text) << formatted;
        }
    }

    TEST(SourceScalarsTest, Base64DecodesWhatItEncodesAndRefusesTheRest)
    {
        // The lengths cover each remainder modulo three, hence no padding, one and two padding
        // characters; the last sample adds a NUL and bytes above 0x7f.
        const std::string samples[] = {"", "f", "fo", "foo", "foob", std::string("\0\xff\x80\x7f", 4)};
        for (const std::string& bytes : samples)
        {
            // Old content shows that decoding replaces the output rather than appending to it,
            // even when the input is empty.
            std::string decoded = "stale";
            EXPECT_TRUE(SourceScalars::DecodeBase64(SourceScalars::EncodeBase64(bytes), decoded));
            EXPECT_EQ(decoded, bytes);
        }
        EXPECT_EQ(SourceScalars::EncodeBase64("foob"), "Zm9vYg==");
        std::string decoded;
        EXPECT_TRUE(SourceScalars::DecodeBase64(" Zm9v\nYg== ", decoded));
        EXPECT_EQ(decoded, "foob");
        // In turn: an incomplete group of four, three padding characters, padding before data
        // within a group, bytes outside the alphabet that are negative where char is signed, and
        // data after a padded group.
        for (const char* bad : {"Zm9", "Zm9vY===", "Zm=v", "Zm9v\xff\xfe\xfd\xfc", "Zg==Zg=="})
            EXPECT_FALSE(SourceScalars::DecodeBase64(bad, decoded)) << bad;
    }

    TEST(SourceScalarsTest, KeysArePlainOnlyWhenThatReadsBackUnchanged)
    {
        struct Case
        {
            const char* key;
            const char* formatted;
        };
        // Spaces inside a key are harmless, but a trailing one would be dropped by the reader, a
        // bare null would not be read as a string, and an empty key needs quotes to be visible.
        const Case cases[] = {{"m_Name", "m_Name"},
                              {"Fixed Timestep", "Fixed Timestep"},
                              {"User Layer 8", "User Layer 8"},
                              {"4:3", "\"4:3\""},
                              {"null", "\"null\""},
                              {"trailing ", "\"trailing \""},
                              {"", "\"\""}};
        for (const Case& row : cases)
        {
            EXPECT_EQ(SourceScalars::FormatKey(row.key), row.formatted);
            const YAML::Node node = YAML::Load(SourceScalars::FormatKey(row.key) + ": 1");
            // Stops the test here if the text did not load as a mapping, since the next line
            // dereferences its first entry.
            ASSERT_TRUE(node.IsMap());
            EXPECT_EQ(node.begin()->first.Scalar(), row.key);
        }
    }
} // namespace
