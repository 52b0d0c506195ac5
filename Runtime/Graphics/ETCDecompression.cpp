#include "Runtime/Graphics/ETCDecompression.h"

#include <algorithm>

namespace
{
    constexpr int kIntensityTable[8][4] = {
        {-8, -2, 2, 8},     {-17, -5, 5, 17},   {-29, -9, 9, 29},     {-42, -13, 13, 42},
        {-60, -18, 18, 60}, {-80, -24, 24, 80}, {-106, -33, 33, 106}, {-183, -47, 47, 183},
    };
    // A pixel's two index bits (high, low) read as 0..3 pick these entries of the table row.
    constexpr int kIndexToEntry[4] = {2, 3, 1, 0};

    uint32_t ReadBigEndian32(const uint8_t* bytes)
    {
        return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
               static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
    }

    // Differential mode: a 5-bit field plus a signed 3-bit delta, widened to 8 bits. The sum is not clamped, so an
    // out-of-range delta wraps into the low byte as the format's bit arithmetic gives it.
    int Expand5(int value)
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        return static_cast<int>(((bits << 3) | (bits >> 2)) & 0xFFu);
    }

    int SignExtend3(uint32_t value)
    {
        return static_cast<int>(value & 3) - static_cast<int>(value & 4);
    }
} // namespace

void DecodeETC1Block(const uint8_t* block, uint8_t* rgba, size_t rowBytes)
{
    const uint32_t high = ReadBigEndian32(block);
    const uint32_t low = ReadBigEndian32(block + 4);
    const bool flip = (high & 1) != 0;
    const bool differential = (high & 2) != 0;

    int base[2][3];
    if (differential)
    {
        const int shifts[3] = {27, 19, 11};
        const int deltaShifts[3] = {24, 16, 8};
        for (int c = 0; c < 3; ++c)
        {
            const int first = static_cast<int>((high >> shifts[c]) & 31);
            const int second = first + SignExtend3(high >> deltaShifts[c]);
            base[0][c] = Expand5(first);
            base[1][c] = Expand5(second);
        }
    }
    else
    {
        const int shifts[3] = {28, 20, 12};
        for (int c = 0; c < 3; ++c)
        {
            base[0][c] = static_cast<int>((high >> shifts[c]) & 15) * 17;
            base[1][c] = static_cast<int>((high >> (shifts[c] - 4)) & 15) * 17;
        }
    }
    const int* tables[2] = {kIntensityTable[(high >> 5) & 7], kIntensityTable[(high >> 2) & 7]};

    for (int y = 0; y < 4; ++y)
    {
        uint8_t* row = rgba + y * rowBytes;
        for (int x = 0; x < 4; ++x)
        {
            const int half = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
            const int bit = x * 4 + y;
            const int index = static_cast<int>(((low >> (16 + bit)) & 1) << 1 | ((low >> bit) & 1));
            const int modifier = tables[half][kIndexToEntry[index]];
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] = static_cast<uint8_t>(std::clamp(base[half][c] + modifier, 0, 255));
            row[x * 4 + 3] = 255;
        }
    }
}
