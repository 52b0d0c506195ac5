#pragma once
// Content hashes of the content builder: SHA-256 of a file's bytes, and of a sequence of parts (a key made of
// several names and hashes), printed as lowercase hex.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string HashBytes(const void* data, size_t size);
inline std::string HashBytes(const std::vector<uint8_t>& bytes)
{
    return HashBytes(bytes.data(), bytes.size());
}

/// Hashes parts one after the other; each part is length-prefixed, so ("ab", "c") and ("a", "bc") differ.
class ContentHasher
{
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    ContentHasher& Add(const std::string& part);
    std::string Finish();

private:
    struct evp_md_ctx_st* m_Context;
};
