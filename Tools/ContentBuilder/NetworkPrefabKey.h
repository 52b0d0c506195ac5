#pragma once
// The key a prefab listed in a network manager's `networkPrefabs` is stored under: derived from the prefab's path
// alone, so every data folder built from one tree agrees on it.

#include <array>
#include <cstdint>
#include <string>

/// The first 16 bytes of the SHA-256 of the prefab file's path below the source root, as four little-endian words.
std::array<uint32_t, 4> NetworkPrefabKey(const std::string& path);
