/*
 * Pins down the limits of the formatting functions: where output is cut and what a failed
 * conversion returns, through both the variadic and the va_list entry points.
 */
#include "Runtime/Utilities/StringFormat.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace
{
    // Supplies VFormatString with a real va_list, which only a variadic function can start.
    std::string ViaArgumentList(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        std::string result = VFormatString(format, args);
        va_end(args);
        return result;
    }
} // namespace

TEST(StringFormat, FormatsLikePrintf)
{
    EXPECT_EQ(FormatString("%s (%d) %.2f %x", "name", -3, 1.5, 255u), "name (-3) 1.50 ff");
    EXPECT_EQ(ViaArgumentList("%s#%03d", "level", 7), "level#007");
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(StringFormat, LongOutputIsCutAt10239Characters)
{
    const std::string argument(20000, 'q');
    // One character goes to '<', leaving 10238 for the argument; the closing '>' is lost.
    const std::string result = FormatString("<%s>", argument.c_str());
    ASSERT_EQ(result.size(), 10239u);
    EXPECT_EQ(result, "<" + argument.substr(0, 10238));

    const std::string exact(10239, 'e');
    EXPECT_EQ(FormatString("%s", exact.c_str()), exact) << "exactly the limit is kept whole";
    EXPECT_EQ(ViaArgumentList("%s", argument.c_str()).size(), 10239u);
}

TEST(StringFormat, IntegerFormattingIsCutAt254Characters)
{
    EXPECT_EQ(FormatIntToString(-42, "%d"), "-42");
    EXPECT_EQ(FormatIntToString(255, "%04X"), "00FF");
    // The full output is 299 zeros and a 5; the cut at 254 drops the 5, so only zeros remain.
    const std::string padded = FormatIntToString(5, "%0300d");
    ASSERT_EQ(padded.size(), 254u);
    EXPECT_EQ(padded, std::string(254, '0'));
}

// The text before the failing conversion is discarded too.
TEST(StringFormat, EncodingFailureGivesAnEmptyString)
{
    // In the C locale a non-ASCII wide character cannot be converted, and printf reports an error.
    EXPECT_EQ(FormatString("before %ls after", L"\u00e9"), "");
}
