/*
 * Compares the hexadecimal text with known SHA-1 digests for inputs of 0, 3, 56 and 2 bytes.
 */
#include "Runtime/Misc/SHA1HexString.h"

#include <gtest/gtest.h>

#include <string>

TEST(SHA1HexString, KnownDigests)
{
    struct Case
    {
        std::string text;
        const char* digest;
    };
    // The 56-byte text needs a second 64-byte block once padded. The last input is built with an
    // explicit length so that its leading zero byte does not end it.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string("\0\xff", 2), "aa3e5dcdd77b153f2e59bd0d8794fde33cb4e486"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SHA1HexString(c.text.data(), c.text.size()), c.digest) << "text of " << c.text.size() << " bytes";
}
