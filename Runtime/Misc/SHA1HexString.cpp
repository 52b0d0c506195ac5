/*
 * Hashes a byte range with OpenSSL's one-shot digest call and spells the result as hexadecimal
 * text, or returns an empty string when that call fails.
 */
#include "Runtime/Misc/SHA1HexString.h"

#include <openssl/evp.h>

std::string SHA1HexString(const void* bytes, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    static const char kHexDigits[] = "0123456789abcdef";
    std::string text;
    if (EVP_Digest(bytes, length, digest, &digestLength, EVP_sha1(), nullptr) != 1)
        return text;
    text.reserve(digestLength * 2);
    for (unsigned int i = 0; i < digestLength; ++i)
    {
        // The high four bits go first, so byte 0xa9 becomes 'a', then '9'.
        text.push_back(kHexDigits[digest[i] >> 4]);
        text.push_back(kHexDigits[digest[i] & 0xf]);
    }
    return text;
}
