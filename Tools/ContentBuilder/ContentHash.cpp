/*
 * Computes SHA-256 through OpenSSL and prints the digest as 64 lowercase hex digits, either of one
 * buffer in a single call or of parts fed to a running context. The running form takes its Add
 * calls first and then one Finish, which ends the digest.
 */
#include "Tools/ContentBuilder/ContentHash.h"

#include <openssl/evp.h>

namespace
{
    std::string Hex(const unsigned char* digest, unsigned int size)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text(size * 2, '0');
        for (unsigned int i = 0; i < size; i++)
        {
            text[2 * i] = kDigits[digest[i] >> 4];
            text[2 * i + 1] = kDigits[digest[i] & 0xF];
        }
        return text;
    }
} // namespace

std::string HashBytes(const void* data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}

ContentHasher::ContentHasher() : m_Context(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_Context, EVP_sha256(), nullptr);
}

ContentHasher::~ContentHasher()
{
    EVP_MD_CTX_free(m_Context);
}

ContentHasher& ContentHasher::Add(const std::string& part)
{
    const uint64_t size = part.size();
    unsigned char prefix[8];
    // The length goes in lowest byte first on any machine: a part of 258 bytes gets the prefix 02
    // 01 00 00 00 00 00 00.
    for (int i = 0; i < 8; i++)
        prefix[i] = static_cast<unsigned char>(size >> (8 * i));
    EVP_DigestUpdate(m_Context, prefix, sizeof(prefix));
    EVP_DigestUpdate(m_Context, part.data(), part.size());
    return *this;
}

std::string ContentHasher::Finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_Context, digest, &length);
    return Hex(digest, length);
}
