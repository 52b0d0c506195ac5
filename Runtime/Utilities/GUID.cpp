/*
 * Makes random 128-bit identifiers and turns them into text. Sixteen bytes are drawn from the
 * kernel, or from std::random_device if that fails, then stamped with the version and variant bits
 * and packed into four words. The text conversion reads those words and needs nothing else from
 * creation.
 */
#include "Runtime/Utilities/GUID.h"

#include "Runtime/Utilities/Log.h"

#include <cerrno>
#include <random>
#include <sys/random.h>

namespace
{
    // The kernel's random source; false only where getrandom is unavailable.
    bool FillRandom(uint8_t* bytes, size_t count)
    {
        size_t done = 0;
        while (done < count)
        {
            // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so each
            // pass asks for the remainder starting at done.
            const ssize_t got = getrandom(bytes + done, count - done, 0);
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += static_cast<size_t>(got);
        }
        return true;
    }
} // namespace

GUID CreateGUID()
{
    uint8_t bytes[16];
    if (!FillRandom(bytes, sizeof(bytes)))
    {
        FENRA_WARNING("CreateGUID: the kernel's random source is unavailable; using the C++ random device");
        std::random_device device;
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(device());
    }
    // A random UUID: version 4, RFC 4122 variant.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);

    GUID guid;
    for (int word = 0; word < 4; ++word)
    {
        const uint8_t* b = bytes + word * 4;
        // Bytes 01 02 03 04 give 0x04030201. Widening before the shift keeps a high byte of 0x80
        // or more out of a signed int's sign bit.
        guid.data[word] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    return guid;
}

std::string GUIDToString(const GUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kDigits[(guid.data[word] >> (4 * nibble)) & 0xF];
    }
    return text;
}
