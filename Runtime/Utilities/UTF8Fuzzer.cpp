// Text reaches the converter from asset files and scripts. Input: one byte of options (bit 0 lenient, the rest a
// target size), then the UTF-8 bytes. Whatever the decoder accepts must encode back to exactly the bytes it
// consumed, and it must stop only where its result says.
#include "Runtime/Utilities/UTF8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    std::string EncodeUTF16AsUTF8(const uint16_t* units, size_t count)
    {
        std::string out;
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t cp = units[i];
            if (cp >= 0xD800 && cp <= 0xDBFF)
            {
                if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                    __builtin_trap(); // a high surrogate always comes with its low half
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
            }
            else if (cp >= 0xDC00 && cp <= 0xDFFF)
            {
                __builtin_trap(); // a lone low surrogate
            }
            if (cp < 0x80)
            {
                out += static_cast<char>(cp);
            }
            else if (cp < 0x800)
            {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            else if (cp < 0x10000)
            {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            else
            {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        return out;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool lenient = (data[0] & 1) != 0;
    const size_t room = data[0] >> 1;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;

    std::vector<uint16_t> target(room);
    const uint8_t* source = bytes;
    uint16_t* out = target.data();
    const UTF8ConversionResult result = DecodeUTF8ToUTF16(&source, bytes + length, &out, target.data() + room, lenient);
    const size_t consumed = static_cast<size_t>(source - bytes);
    const size_t written = static_cast<size_t>(out - target.data());
    if (consumed > length || written > room)
        __builtin_trap();
    if (EncodeUTF16AsUTF8(target.data(), written) != std::string(reinterpret_cast<const char*>(bytes), consumed))
        __builtin_trap(); // well-formed input converts exactly, so it must encode back to what was consumed
    if ((result == UTF8ConversionResult::Converted) != (consumed == length))
        __builtin_trap();

    std::string text(reinterpret_cast<const char*>(bytes), length);
    std::vector<uint16_t> units;
    const bool ok = UTF8ToUTF16String(text, units);
    if (!ok && !units.empty())
        __builtin_trap();
    if (ok)
    {
        // The converted text is a prefix of the input, short of at most one incomplete sequence.
        const std::string back = EncodeUTF16AsUTF8(units.data(), units.size());
        if (back.size() > length || std::memcmp(back.data(), bytes, back.size()) != 0 || length - back.size() > 5)
            __builtin_trap();
    }
    return 0;
}
