/*
 * Turns compressed 4 x 4 pixel blocks into r, g, b, a bytes, one block per call. The entry points
 * split a block into halves: the colour half goes through DecodeDXTColorBlock, which builds a
 * palette of four and passes it to WriteIndexedColors, while the alpha half fills the fourth byte
 * of each pixel. Nothing is kept between calls. The caller provides four output rows of 16 bytes,
 * rowBytes apart.
 */
#include "Runtime/Graphics/DXTDecompression.h"

namespace
{
    uint32_t ReadLittleEndian32(const uint8_t* bytes)
    {
        return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }

    void Expand565(uint32_t color, int rgb[3])
    {
        const int red = static_cast<int>((color >> 11) & 31);
        const int green = static_cast<int>((color >> 5) & 63);
        const int blue = static_cast<int>(color & 31);
        // The top bits are repeated below so that both ends of the range stay exact: 31 becomes
        // 248 | 7 = 255 and 0 stays 0.
        rgb[0] = (red << 3) | (red >> 2);
        rgb[1] = (green << 2) | (green >> 4);
        rgb[2] = (blue << 3) | (blue >> 2);
    }
} // namespace

void WriteIndexedColors(const int palette[4][3], uint32_t indices, uint8_t* rgba, size_t rowBytes)
{
    for (int y = 0; y < 4; ++y)
    {
        uint8_t* row = rgba + y * rowBytes;
        for (int x = 0; x < 4; ++x)
        {
            // Pixel (1, 2) is number 9 and reads bits 18 and 19.
            const int* color = palette[(indices >> (2 * (y * 4 + x))) & 3];
            row[x * 4 + 0] = static_cast<uint8_t>(color[0]);
            row[x * 4 + 1] = static_cast<uint8_t>(color[1]);
            row[x * 4 + 2] = static_cast<uint8_t>(color[2]);
        }
    }
}

void DecodeDXTColorBlock(const uint8_t* block, uint8_t* rgba, size_t rowBytes, bool alwaysFourColors)
{
    const uint32_t color0 = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8;
    const uint32_t color1 = static_cast<uint32_t>(block[2]) | static_cast<uint32_t>(block[3]) << 8;
    const uint32_t indices = ReadLittleEndian32(block + 4);

    int palette[4][3];
    Expand565(color0, palette[0]);
    Expand565(color1, palette[1]);
    // The raw 16-bit words are compared, not the expanded colours, so the order of the end points
    // selects the mode. Equal words give three colours and black.
    const bool fourColors = alwaysFourColors || color0 > color1;
    for (int c = 0; c < 3; ++c)
    {
        // The format leaves the rounding of the interpolated colours open; these truncate.
        if (fourColors)
        {
            palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
            palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
        }
        else
        {
            palette[2][c] = (palette[0][c] + palette[1][c]) / 2;
            palette[3][c] = 0;
        }
    }

    WriteIndexedColors(palette, indices, rgba, rowBytes);
    if (!alwaysFourColors)
    {
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
                rgba[y * rowBytes + x * 4 + 3] = 255;
        }
    }
}

void DecodeDXT5AlphaBlock(const uint8_t* block, uint8_t* rgba, size_t rowBytes)
{
    const int alpha0 = block[0];
    const int alpha1 = block[1];
    int alphas[8];
    alphas[0] = alpha0;
    alphas[1] = alpha1;
    // End points 255 and 0 get six steps between them, the first 6 * 255 / 7 = 218. In the order 0
    // and 255 they get four, the first 255 / 5 = 51, and entries 6 and 7 hold exact 0 and 255.
    if (alpha0 > alpha1)
    {
        for (int k = 2; k < 8; ++k)
            alphas[k] = ((8 - k) * alpha0 + (k - 1) * alpha1) / 7;
    }
    else
    {
        for (int k = 2; k < 6; ++k)
            alphas[k] = ((6 - k) * alpha0 + (k - 1) * alpha1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }

    // Sixteen 3-bit indices take 48 bits and some straddle two bytes, so all six bytes are joined
    // before any index is read.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int y = 0; y < 4; ++y)
    {
        uint8_t* row = rgba + y * rowBytes;
        for (int x = 0; x < 4; ++x)
            row[x * 4 + 3] = static_cast<uint8_t>(alphas[(indices >> (3 * (y * 4 + x))) & 7]);
    }
}

void DecodeDXT1Block(const uint8_t* block, uint8_t* rgba, size_t rowBytes)
{
    DecodeDXTColorBlock(block, rgba, rowBytes, false);
}

void DecodeDXT3Block(const uint8_t* block, uint8_t* rgba, size_t rowBytes)
{
    for (int y = 0; y < 4; ++y)
    {
        uint8_t* row = rgba + y * rowBytes;
        const uint32_t nibbles = static_cast<uint32_t>(block[y * 2]) | static_cast<uint32_t>(block[y * 2 + 1]) << 8;
        for (int x = 0; x < 4; ++x)
            row[x * 4 + 3] = static_cast<uint8_t>(((nibbles >> (4 * x)) & 15) * 17);
    }
    DecodeDXTColorBlock(block + 8, rgba, rowBytes, true);
}

void DecodeDXT5Block(const uint8_t* block, uint8_t* rgba, size_t rowBytes)
{
    // The halves write different bytes of each pixel: passing true below keeps the colour half
    // from overwriting this alpha with 255.
    DecodeDXT5AlphaBlock(block, rgba, rowBytes);
    DecodeDXTColorBlock(block + 8, rgba, rowBytes, true);
}
