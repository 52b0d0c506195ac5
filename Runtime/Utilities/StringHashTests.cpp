#include "Runtime/Utilities/StringHash.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringHash, ElfHashShiftsInSignedBytesAndFoldsTheTopBits)
{
    struct Case
    {
        std::string text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0x00000061u},
        {"abc", 0x00006783u},
        // Long enough for the top nibble to fold back in.
        {"Hips/Spine/Chest", 0x02774C94u},
        // 0xFF is -1 as a signed byte: 0xFFFFFFFF, folded.
        {"\xFF", 0x0FFFFF0Fu},
        {"m_LocalRotation", 0x05F1BE8Eu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashStringELF(c.text), c.hash) << '"' << c.text << '"';
}
