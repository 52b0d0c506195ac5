/*
 * Turns 4 x 4 ATC blocks into RGBA32 pixels on the CPU. Both entry points share one colour
 * routine, which builds a four-entry palette from the two stored colours and passes it with the
 * 2-bit indices to WriteIndexedColors. Alpha is settled apart from colour, by a constant fill or
 * by the DXT5 alpha routine.
 */
#include "Runtime/Graphics/ATCDecompression.h"

#include "Runtime/Graphics/DXTDecompression.h"

#include <algorithm>

namespace
{
    // The top bits are repeated in the low ones so the full byte range is reached: 31 gives 248 |
    // 7 = 255, and 0 stays 0.
    int Expand5(uint32_t value)
    {
        return static_cast<int>((value << 3) | (value >> 2));
    }

    int Expand6(uint32_t value)
    {
        return static_cast<int>((value << 2) | (value >> 4));
    }

    void DecodeColors(const uint8_t* block, uint8_t* rgba, size_t rowBytes)
    {
        const uint32_t color0 = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8;
        const uint32_t color1 = static_cast<uint32_t>(block[2]) | static_cast<uint32_t>(block[3]) << 8;
        const uint32_t indices = static_cast<uint32_t>(block[4]) | static_cast<uint32_t>(block[5]) << 8 |
                                 static_cast<uint32_t>(block[6]) << 16 | static_cast<uint32_t>(block[7]) << 24;

        const int first[3] = {Expand5((color0 >> 10) & 31), Expand5((color0 >> 5) & 31), Expand5(color0 & 31)};
        const int second[3] = {Expand5((color1 >> 11) & 31), Expand6((color1 >> 5) & 63), Expand5(color1 & 31)};
        int palette[4][3];
        for (int c = 0; c < 3; ++c)
        {
            if ((color0 & 0x8000) != 0)
            {
                palette[0][c] = 0;
                // A quarter of the second colour can exceed the first, hence the clamp: 41 - 255 /
                // 4 is -22 and becomes 0.
                palette[1][c] = std::max(first[c] - second[c] / 4, 0);
                palette[2][c] = first[c];
            }
            else
            {
                palette[0][c] = first[c];
                palette[1][c] = (2 * first[c] + second[c]) / 3;
                palette[2][c] = (first[c] + 2 * second[c]) / 3;
            }
            palette[3][c] = second[c];
        }

        WriteIndexedColors(palette, indices, rgba, rowBytes);
    }
} // namespace

void DecodeATCRGBBlock(const uint8_t* block, uint8_t* rgba, size_t rowBytes)
{
    DecodeColors(block, rgba, rowBytes);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
            rgba[y * rowBytes + x * 4 + 3] = 255;
    }
}

void DecodeATCRGBABlock(const uint8_t* block, uint8_t* rgba, size_t rowBytes)
{
    DecodeDXT5AlphaBlock(block, rgba, rowBytes);
    // Colours start after the 8 alpha bytes and go into pixels whose alpha is already set.
    DecodeColors(block + 8, rgba, rowBytes);
}
