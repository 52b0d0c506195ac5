#pragma once
// SHA-1 digests as text, for names that must be the same on every run and every device (download-cache folders).
// Not for anything that must resist an attacker.

#include <cstddef>
#include <string>

/// 40 lowercase hexadecimal digits, two per digest byte.
std::string SHA1HexString(const void* bytes, size_t length);
