#pragma once
// Software decoding of ETC1 blocks into RGBA32 pixels (bytes r, g, b, a; alpha 255).

#include <cstddef>
#include <cstdint>

constexpr int kETC1BlockBytes = 8;

/// Decodes one 8-byte block (two big-endian words) into the 4 x 4 pixels at rgba; rowBytes is the distance between
/// two output rows.
void DecodeETC1Block(const uint8_t* block, uint8_t* rgba, size_t rowBytes);
