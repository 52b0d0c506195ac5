#include "Tools/ContentBuilder/NetworkPrefabKey.h"

#include "Tools/ContentBuilder/ContentHash.h"

std::array<uint32_t, 4> NetworkPrefabKey(const std::string& path)
{
    // The hash's hex text: 32 digits make the 16 bytes, each word taken little-endian.
    const std::string hex = HashBytes(path.data(), path.size());
    std::array<uint32_t, 4> words{};
    for (size_t byte = 0; byte < 16; ++byte)
    {
        const uint32_t value = static_cast<uint32_t>(std::stoul(hex.substr(byte * 2, 2), nullptr, 16));
        words[byte / 4] |= value << (8 * (byte % 4));
    }
    return words;
}
