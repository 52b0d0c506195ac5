/*
 * Decodes a PVRTC level to RGBA32 one pixel at a time. DecompressPVRTC checks sizes and pointers,
 * then asks a PVRTCLevel for each pixel in row order. The level finds the 2 x 2 blocks around the
 * pixel, interpolates their A and B colours and mixes the two by the pixel's modulation weight.
 * The unpacked blocks stay cached until a pixel needs another set, which row order makes
 * infrequent. Coordinates wrap by bit masks, so the decoder relies on power-of-two sides having
 * been checked first.
 */
#include "Runtime/Graphics/PVRTCDecompression.h"

#include <algorithm>

namespace
{
    // Red, green, blue in 5 bits, alpha in 4.
    struct Color5554
    {
        int channel[4];
    };

    // One 8-byte block with its colours widened to a common depth. The modulation word stays raw,
    // because its meaning depends on modeBit and on the bits per pixel.
    struct UnpackedBlock
    {
        Color5554 a;
        Color5554 b;
        bool modeBit;
        uint32_t modulation;
    };

    // The texels of the 2 x 2 blocks around a pixel, 2W wide and 8 high, as modulation weights 0..8.
    struct Neighbourhood
    {
        // Two blocks of 8 texels at 2 bpp; at 4 bpp only the first 8 columns are used.
        static constexpr int kMaxWidth = 16;
        int weight[8][kMaxWidth];
        bool transparent[8][kMaxWidth];
        // 2 bpp texels that are not stored: the average of their four neighbours.
        bool averaged[8][kMaxWidth];
        // Indexed by row, then column: blocks[1][0] is the block below the first.
        UnpackedBlock blocks[2][2];
    };

    // Eighths of colour B in the mix, indexed by the two stored bits: 0 gives pure A, 8 pure B.
    constexpr int kWeights[4] = {0, 3, 5, 8};
    // Values 1 and 2 both mix half and half; LoadTexels also marks value 2 as transparent.
    constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};

    bool IsPowerOfTwo(int value)
    {
        // Clearing the lowest set bit leaves zero only for a power of two: 16 & 15 is 0, 12 & 11
        // is 8. Zero would pass that test, hence the sign check.
        return value > 0 && (value & (value - 1)) == 0;
    }

    // Exact for powers of two: 8 gives 3 and 1 gives 0. Other values round up.
    int Log2(int value)
    {
        int bits = 0;
        while ((1 << bits) < value)
            ++bits;
        return bits;
    }

    uint32_t ReadLittleEndian32(const uint8_t* bytes)
    {
        // Assembled byte by byte, so neither the alignment of the source nor the byte order of the
        // machine matters.
        return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }

    Color5554 UnpackColor(uint32_t value, bool isColorA)
    {
        Color5554 color;
        // Colour A gives its lowest bit to the block's modulation mode.
        if (isColorA)
            value &= ~1u;
        // The top bit selects an opaque colour with 5-bit channels; without it the colours have
        // fewer bits and a 3-bit alpha is stored.
        if ((value & 0x8000) != 0)
        {
            color.channel[0] = static_cast<int>((value >> 10) & 31);
            color.channel[1] = static_cast<int>((value >> 5) & 31);
            int blue = static_cast<int>(value & 31);
            // Colour A has only four blue bits here. Its top bit is repeated in the empty lowest
            // place, so 10110 becomes 10111 and full blue reaches 31.
            if (isColorA)
                blue |= blue >> 4;
            color.channel[2] = blue;
            color.channel[3] = 15;
        }
        else
        {
            // Four stored bits become five by repeating the top one: 1000 becomes 10001, and 1111
            // reaches 31.
            color.channel[0] = static_cast<int>(((value >> 7) & 0x1E) | ((value >> 11) & 1));
            color.channel[1] = static_cast<int>(((value >> 3) & 0x1E) | ((value >> 7) & 1));
            int blue = static_cast<int>((value & 0xF) << 1);
            // Colour A has three blue bits left, so two places must be filled from the top: 10100
            // becomes 10110. Colour B has four and needs one.
            blue |= isColorA ? blue >> 3 : blue >> 4;
            color.channel[2] = blue;
            // Three alpha bits land above an empty lowest bit, so this form gives even values up
            // to 14.
            color.channel[3] = static_cast<int>((value >> 11) & 0xE);
        }
        return color;
    }

    class PVRTCLevel
    {
    public:
        // Small levels are raised to two blocks per side, so that four blocks always exist around
        // a pixel. The data is neither copied nor owned and must outlive the object.
        PVRTCLevel(int width, int height, bool twoBitsPerPixel, const uint8_t* data)
            : m_TwoBpp(twoBitsPerPixel), m_BlockWidth(twoBitsPerPixel ? 8 : 4),
              m_Width(std::max(width, twoBitsPerPixel ? 16 : 8)), m_Height(std::max(height, 8)), m_Data(data)
        {
            m_BlocksX = m_Width / m_BlockWidth;
            m_BlocksY = m_Height / 4;
            m_SharedBits = Log2(std::min(m_BlocksX, m_BlocksY));
        }

        void DecodePixel(int x, int y, uint8_t* out)
        {
            const int halfBlock = m_BlockWidth / 2;
            // Colours belong to block centres, so the pixel is shifted back by half a block to
            // find the upper left of the four. At 4 bpp and width 8, x = 0 becomes -2, wraps to 6
            // and gives block 1: the left edge blends with the right.
            const int blockX = ((x - halfBlock) & (m_Width - 1)) / m_BlockWidth;
            const int blockY = ((y - 2) & (m_Height - 1)) / 4;
            if (blockX != m_CachedX || blockY != m_CachedY)
                LoadNeighbourhood(blockX, blockY);

            // The pixel's place inside the 2 x 2 blocks: always at least one texel from each edge.
            const int localX = (x - blockX * m_BlockWidth + m_Width) & (m_Width - 1);
            const int localY = (y - blockY * 4 + m_Height) & (m_Height - 1);
            // Distance from the centre of the left block, 0 to m_BlockWidth - 1; at 4 bpp x = 2
            // gives 0, the left colour alone.
            const int u = (x + halfBlock) & (m_BlockWidth - 1);
            const int v = (y + 2) & 3;

            int colorA[4];
            int colorB[4];
            Interpolate(u, v, true, colorA);
            Interpolate(u, v, false, colorB);

            int weight = m_Neighbourhood.weight[localY][localX];
            if (m_Neighbourhood.averaged[localY][localX])
            {
                // Stored and averaged texels alternate like a chessboard, also across block
                // borders, so these four neighbours have real weights. Adding 2 rounds to nearest:
                // 0 + 3 + 8 + 8 = 19 gives 5.
                const int sum = m_Neighbourhood.weight[localY - 1][localX] +
                                m_Neighbourhood.weight[localY + 1][localX] +
                                m_Neighbourhood.weight[localY][localX - 1] + m_Neighbourhood.weight[localY][localX + 1];
                weight = (sum + 2) / 4;
            }
            // With A = 100, B = 200 and weight 3 this is (800 + 300) >> 3 = 137.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>((colorA[c] * 8 + weight * (colorB[c] - colorA[c])) >> 3);
            // Comes after the mix, which would otherwise overwrite the alpha; the colour is kept.
            if (m_Neighbourhood.transparent[localY][localX])
                out[3] = 0;
        }

    private:
        // Block address: the bits of y on the even positions and those of x on the odd ones, as far as the
        // smaller side reaches; the rest of the longer side's coordinate sits above them.
        size_t BlockOffset(int blockX, int blockY) const
        {
            uint32_t index = 0;
            for (int bit = 0; bit < m_SharedBits; ++bit)
            {
                index |= ((static_cast<uint32_t>(blockY) >> bit) & 1u) << (2 * bit);
                index |= ((static_cast<uint32_t>(blockX) >> bit) & 1u) << (2 * bit + 1);
            }
            // With 8 x 2 blocks one bit is shared. Block (5, 1) gets 1 from y and 2 from x, and
            // the remaining x bits, 2, go above them as 8: index 11, byte 88.
            const uint32_t rest = m_BlocksX > m_BlocksY ? static_cast<uint32_t>(blockX) >> m_SharedBits
                                                        : static_cast<uint32_t>(blockY) >> m_SharedBits;
            index |= rest << (2 * m_SharedBits);
            return static_cast<size_t>(index) * 8;
        }

        void LoadNeighbourhood(int blockX, int blockY)
        {
            m_CachedX = blockX;
            m_CachedY = blockY;
            for (int j = 0; j < 2; ++j)
            {
                for (int i = 0; i < 2; ++i)
                {
                    // The neighbours of the last column and row are the first ones, matching the
                    // wrap in DecodePixel.
                    const int bx = (blockX + i) % m_BlocksX;
                    const int by = (blockY + j) % m_BlocksY;
                    const uint8_t* block = m_Data + BlockOffset(bx, by);
                    UnpackedBlock& unpacked = m_Neighbourhood.blocks[j][i];
                    unpacked.modulation = ReadLittleEndian32(block);
                    const uint32_t colors = ReadLittleEndian32(block + 4);
                    // Read from the whole word, since UnpackColor drops this bit from colour A.
                    unpacked.modeBit = (colors & 1) != 0;
                    unpacked.a = UnpackColor(colors & 0xFFFF, true);
                    unpacked.b = UnpackColor(colors >> 16, false);
                    LoadTexels(unpacked, i * m_BlockWidth, j * 4);
                }
            }
        }

        void LoadTexels(const UnpackedBlock& block, int left, int top)
        {
            Neighbourhood& n = m_Neighbourhood;
            for (int ty = 0; ty < 4; ++ty)
            {
                for (int tx = 0; tx < m_BlockWidth; ++tx)
                {
                    int& weight = n.weight[top + ty][left + tx];
                    bool& transparent = n.transparent[top + ty][left + tx];
                    bool& averaged = n.averaged[top + ty][left + tx];
                    // The arrays are reused for each neighbourhood, so flags left by earlier
                    // blocks must be cleared.
                    transparent = false;
                    averaged = false;
                    if (!m_TwoBpp)
                    {
                        // Two bits per texel, row by row from the lowest: tx = 2, ty = 1 reads
                        // bits 12 and 13.
                        const int value = static_cast<int>((block.modulation >> (2 * (ty * 4 + tx))) & 3);
                        weight = block.modeBit ? kPunchThroughWeights[value] : kWeights[value];
                        transparent = block.modeBit && value == 2;
                    }
                    else if (!block.modeBit)
                    {
                        const bool set = ((block.modulation >> (ty * 8 + tx)) & 1) != 0;
                        weight = kWeights[set ? 3 : 0];
                    }
                    else if (((tx + ty) & 1) == 0)
                    {
                        // Half of the 32 texels are stored, four per row with two bits each: tx =
                        // 3, ty = 1 is entry 5, bits 10 and 11.
                        const int stored = ty * 4 + tx / 2;
                        weight = kWeights[(block.modulation >> (2 * stored)) & 3];
                    }
                    else
                    {
                        // Only a placeholder; DecodePixel replaces it with the average, which
                        // needs the neighbouring blocks loaded too.
                        weight = 0;
                        averaged = true;
                    }
                }
            }
        }

        void Interpolate(int u, int v, bool colorA, int out[4]) const
        {
            const Neighbourhood& n = m_Neighbourhood;
            const int w = m_BlockWidth;
            for (int c = 0; c < 4; ++c)
            {
                const Color5554& p = colorA ? n.blocks[0][0].a : n.blocks[0][0].b;
                const Color5554& q = colorA ? n.blocks[0][1].a : n.blocks[0][1].b;
                const Color5554& r = colorA ? n.blocks[1][0].a : n.blocks[1][0].b;
                const Color5554& s = colorA ? n.blocks[1][1].a : n.blocks[1][1].b;
                // Divisions are postponed: the horizontal step scales by w and the vertical one by
                // 4, so values are 16 times too large at 4 bpp and 32 times at 2 bpp.
                const int top = p.channel[c] * w + u * (q.channel[c] - p.channel[c]);
                const int bottom = r.channel[c] * w + u * (s.channel[c] - r.channel[c]);
                int value = top * 4 + v * (bottom - top);
                if (c < 3)
                {
                    // Full colour 31 is 496 at 4 bpp or 992 at 2 bpp; both shift to 248, and
                    // adding 248 >> 5 = 7 gives 255.
                    value >>= m_TwoBpp ? 2 : 1;
                    value += value >> 5;
                }
                else
                {
                    // Full alpha 15 is 240 at 4 bpp and 480 at 2 bpp, halved to 240; adding 240 >>
                    // 4 = 15 gives 255.
                    if (m_TwoBpp)
                        value >>= 1;
                    value += value >> 4;
                }
                out[c] = value;
            }
        }

        bool m_TwoBpp;
        int m_BlockWidth;
        int m_Width;
        int m_Height;
        int m_BlocksX = 0;
        int m_BlocksY = 0;
        int m_SharedBits = 0;
        const uint8_t* m_Data;
        // No block has the index -1, so the first pixel always loads its blocks.
        int m_CachedX = -1;
        int m_CachedY = -1;
        Neighbourhood m_Neighbourhood = {};
    };
} // namespace

size_t GetPVRTCLevelBytes(int width, int height, bool twoBitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    // A 4 x 4 level at 4 bpp is stored as 8 x 8 and takes 32 bytes. Multiplying as size_t keeps
    // large sides from overflowing int.
    const size_t storedWidth = static_cast<size_t>(std::max(width, twoBitsPerPixel ? 16 : 8));
    const size_t storedHeight = static_cast<size_t>(std::max(height, 8));
    return storedWidth * storedHeight * (twoBitsPerPixel ? 2 : 4) / 8;
}

bool DecompressPVRTC(int width, int height, bool twoBitsPerPixel, const uint8_t* source, size_t sourceBytes,
                     int destinationWidth, int destinationHeight, uint8_t* destination)
{
    if (width <= 0 || height <= 0 || source == nullptr || destination == nullptr)
        return false;
    // The block minimums of 8 and 16 are powers of two themselves, so raising a small side to them
    // keeps the masks valid.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        return false;
    if (sourceBytes < GetPVRTCLevelBytes(width, height, twoBitsPerPixel))
        return false;
    if (destinationWidth < width || destinationHeight < height)
        return false;

    PVRTCLevel level(width, height, twoBitsPerPixel, source);
    for (int y = 0; y < height; ++y)
    {
        // Steps by the destination's width, so pixels to the right of a narrower level are left
        // untouched.
        uint8_t* row = destination + static_cast<size_t>(y) * static_cast<size_t>(destinationWidth) * 4;
        for (int x = 0; x < width; ++x)
            level.DecodePixel(x, y, row + x * 4);
    }
    return true;
}
