/*
 * Checks the text form of identifiers against hand-written words, and checks that created
 * identifiers carry the right fixed bits and don't repeat. The first test needs no randomness; the
 * second reads the fixed bits from the packed words, so it also covers the byte order used when
 * packing.
 */
#include "Runtime/Utilities/GUID.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(GUID, TextWritesEachWordLeastSignificantNibbleFirst)
{
    struct Case
    {
        GUID guid;
        const char* expected;
    };
    const Case cases[] = {
        {{{1, 0, 0, 0xF0000000}}, "1000000000000000000000000000000f"},
        {{{0x87654321, 0, 0, 0}}, "12345678000000000000000000000000"},
        {{{0, 0x12345678, 0xABCDEF09, 0}}, "000000008765432190fedcba00000000"},
        {{{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}}, "ffffffffffffffffffffffffffffffff"},
        {{{0, 0, 0, 0}}, "00000000000000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUIDToString(c.guid), c.expected);
}

TEST(GUID, CreatedValuesAreRandomVersion4Uuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const GUID guid = CreateGUID();
        // Byte 6 of the UUID is the third byte of word 1; byte 8 the first byte of word 2.
        const uint32_t versionByte = (guid.data[1] >> 16) & 0xFF;
        const uint32_t variantByte = guid.data[2] & 0xFF;
        // The upper nibble holds the version: a byte of 0x4A shifts down to 4.
        ASSERT_EQ(versionByte >> 4, 4u) << GUIDToString(guid);
        // The top two bits must be binary 10, so this byte lies between 0x80 and 0xBF.
        ASSERT_EQ(variantByte >> 6, 2u) << GUIDToString(guid);
        seen.insert(GUIDToString(guid));
    }
    EXPECT_EQ(seen.size(), 1000u) << "1000 random identifiers are all different";
}
