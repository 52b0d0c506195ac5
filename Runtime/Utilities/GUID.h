#pragma once
// 128-bit identifiers: four 32-bit words.

#include <cstdint>
#include <string>

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const GUID& other) const = default;
};

/// A new random (version 4) UUID; its 16 bytes in order, read as four little-endian words.
GUID CreateGUID();

/// 32 lowercase hexadecimal digits: word 0 gives characters 0 to 7, word 1 characters 8 to 15, and so on. Within a
/// word the least significant nibble comes first, so the word 0x87654321 reads "12345678".
std::string GUIDToString(const GUID& guid);
