/*
 * Turns a Description into the packed bit stream that PVSData::Decode reads. Encode sets the order
 * of the fields and passes one BitWriter through the helpers for the index tables, the matrix and
 * the node trees. The fields have no markers or padding between them, so a change of width or
 * order here shifts all that follows and has to agree with the decoder. Several widths are worked
 * out from the largest value and written ahead of the values. Tree links are written as given,
 * which lets tests build damaged trees by altering what TwoRooms returns.
 */
#pragma once
// Test-only: writes precomputed visibility streams as a level build would, for the decoder's and culling's
// tests and the fuzzer's seeds. The visibility matrix goes through the quadtree with one full 8-bit code tree
// (256 leaves) for every block size. Included by tests only.

#include "Runtime/Camera/PVSData.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace PVSTest
{
    // Packs values without gaps, filling each byte from its lowest bit. Write(5, 3) followed by
    // Write(1, 1) gives the bits 1, 0, 1, 1 and so the single byte 13.
    class BitWriter
    {
    public:
        /// n bits of the value, bit 0 first.
        void Write(uint32_t value, int n)
        {
            for (int k = 0; k < n; ++k)
            {
                // A byte is added just before its first bit, so a width of 0 writes nothing and
                // bytes.back() exists whenever a bit is set.
                if (m_Bits % 8 == 0)
                    bytes.push_back(0);
                if (((value >> k) & 1u) != 0)
                    bytes.back() |= static_cast<uint8_t>(1u << (m_Bits % 8));
                ++m_Bits;
            }
        }
        void WriteFloat(float value)
        {
            uint32_t bits;
            // Copies the bit pattern; reading the float through an integer pointer would break the
            // aliasing rules.
            std::memcpy(&bits, &value, sizeof(bits));
            Write(bits, 32);
        }

        std::vector<uint8_t> bytes;

    private:
        // Bits written so far. bytes holds this count divided by 8, rounded up, and must not be
        // resized from outside while writing goes on.
        uint64_t m_Bits = 0;
    };

    /// What a stream describes; -1 table entries are absent.
    struct Description
    {
        uint32_t version = PVSData::kVersion;
        uint32_t columns = 0;
        uint32_t rows = 0;
        std::vector<int32_t> cellRows;
        std::vector<int32_t> objectColumns;
        std::vector<uint32_t> staticObjectIds;
        /// columns x rows, bit (c, r) at c + r x columns.
        std::vector<bool> matrix;
        Vector3f min = Vector3f(-10.0f, -10.0f, -10.0f);
        Vector3f max = Vector3f(10.0f, 10.0f, 10.0f);
        std::vector<PVSData::Node> viewTree;
        std::vector<PVSData::Node> targetTree;
    };

    // Bits needed to hold the value: 0 takes 0, 1 takes 1, 5 takes 3. The test against 32 comes
    // first because shifting a 32-bit value by 32 is undefined.
    inline int WidthOf(uint32_t value)
    {
        int width = 0;
        while (width < 32 && (value >> width) != 0)
            ++width;
        return width;
    }

    inline void WriteIndexTable(BitWriter& out, const std::vector<int32_t>& table)
    {
        uint32_t largest = 0;
        for (int32_t value : table)
            largest = value > 0 ? std::max(largest, static_cast<uint32_t>(value)) : largest;
        const int width = WidthOf(largest);
        // Five bits hold widths up to 31, enough for the largest positive int32_t.
        out.Write(static_cast<uint32_t>(width), 5);
        for (int32_t value : table)
        {
            // The presence bit stands for the sign, so an absent entry costs one bit and has no
            // value after it. {0, 2} has width 2 and becomes 1 00, then 1 01 with the low bit
            // first.
            out.Write(value >= 0 ? 1u : 0u, 1);
            if (value >= 0)
                out.Write(static_cast<uint32_t>(value), width);
        }
    }

    /// The full code tree: reading 1 goes left, so a symbol's code is its 8 bits, most significant first.
    inline void WriteFullCodeTree(BitWriter& out, uint32_t prefix, int depth)
    {
        // Nodes are written parent first, then the left and the right subtree: a 1 for an inner
        // node, a 0 and the symbol for a leaf. Left adds a 1 to the prefix, so symbol 255 is the
        // first leaf and 0 the last.
        if (depth == 8)
        {
            out.Write(0, 1);
            out.Write(prefix, 8);
            return;
        }
        out.Write(1, 1);
        WriteFullCodeTree(out, (prefix << 1) | 1u, depth + 1);
        WriteFullCodeTree(out, prefix << 1, depth + 1);
    }

    inline void WriteSymbol(BitWriter& out, uint32_t symbol)
    {
        // Highest bit first, the reverse of BitWriter::Write, because the code is the path from
        // the root down. Symbol 5 goes out as 0, 0, 0, 0, 0, 1, 0, 1.
        for (int bit = 7; bit >= 0; --bit)
            out.Write((symbol >> bit) & 1u, 1);
    }

    // Writes the matrix as a quadtree, one symbol for a block and then its mixed quadrants.
    // Uniform quadrants end in their parent's symbol, so an empty 8 x 8 matrix is a single symbol
    // 0.
    struct MatrixEncoder
    {
        BitWriter& out;
        const Description& d;

        // x and y must be inside the matrix; callers clamp or test them first.
        bool Bit(uint32_t x, uint32_t y) const { return d.matrix[x + y * d.columns]; }
        /// 0 empty (or outside), 1 full, 2 mixed.
        uint32_t Digit(uint32_t x, uint32_t y, uint32_t side) const
        {
            // Only the part inside the matrix counts, so a quadrant that overlaps the edge is full
            // when its inner bits are all set. Wholly outside, no bit is seen and all stays true,
            // which is why the result tests any first.
            bool any = false;
            bool all = true;
            for (uint32_t j = y; j < std::min(y + side, d.rows); ++j)
                for (uint32_t i = x; i < std::min(x + side, d.columns); ++i)
                {
                    any = any || Bit(i, j);
                    all = all && Bit(i, j);
                }
            return !any ? 0u : all ? 1u : 2u;
        }
        void Block(uint32_t x, uint32_t y, uint32_t side)
        {
            if (x >= d.columns || y >= d.rows)
                return;
            if (side == 2)
            {
                // One bit for each position, x first and then y, with positions outside left 0.
                // The matrix of TwoRooms sets bits 0, 2 and 3, which is symbol 13.
                uint32_t symbol = 0;
                const uint32_t xs[4] = {x, x + 1, x, x + 1};
                const uint32_t ys[4] = {y, y, y + 1, y + 1};
                for (int i = 0; i < 4; ++i)
                    if (xs[i] < d.columns && ys[i] < d.rows && Bit(xs[i], ys[i]))
                        symbol |= 1u << i;
                WriteSymbol(out, symbol);
                return;
            }
            const uint32_t half = side / 2;
            // Quadrants run from the far corner back to (x, y), the opposite of the order inside a
            // 2 x 2 block.
            const uint32_t xs[4] = {x + half, x, x + half, x};
            const uint32_t ys[4] = {y + half, y + half, y, y};
            uint32_t digits[4];
            uint32_t symbol = 0;
            // Four base-3 digits with quadrant 0 lowest, at most 80, which fits the 8-bit symbol.
            // Going from 3 down to 0 puts them in place: digits 1, 1, 2, 2 give 1 + 3 + 18 + 54 =
            // 76.
            for (int i = 3; i >= 0; --i)
            {
                digits[i] = Digit(xs[i], ys[i], half);
                symbol = symbol * 3 + digits[i];
            }
            WriteSymbol(out, symbol);
            for (int i = 0; i < 4; ++i)
                if (digits[i] == 2)
                    Block(xs[i], ys[i], half);
        }
    };

    // A leaf takes 33 bits and a split 99. The number of nodes is not written here; Encode puts it
    // in the header.
    inline void WriteTree(BitWriter& out, const std::vector<PVSData::Node>& nodes)
    {
        for (const PVSData::Node& node : nodes)
        {
            out.Write(node.leaf ? 1u : 0u, 1);
            if (node.leaf)
            {
                out.Write(node.value, 32);
                continue;
            }
            out.Write(node.first, 32);
            out.Write(node.second, 32);
            out.Write(node.axis, 2);
            out.WriteFloat(node.split);
        }
    }

    inline std::vector<uint8_t> Encode(const Description& d)
    {
        BitWriter out;
        out.Write(0, 32);
        out.Write(d.version, 16);
        // The four counts share one width, taken from the largest of them.
        const uint32_t largestCount = std::max({d.columns, d.rows, static_cast<uint32_t>(d.objectColumns.size()),
                                                static_cast<uint32_t>(d.cellRows.size())});
        const int countWidth = WidthOf(largestCount);
        out.Write(static_cast<uint32_t>(countWidth), 5);
        out.Write(d.columns, countWidth);
        out.Write(d.rows, countWidth);
        out.Write(static_cast<uint32_t>(d.objectColumns.size()), countWidth);
        out.Write(static_cast<uint32_t>(d.cellRows.size()), countWidth);
        out.Write(static_cast<uint32_t>(d.staticObjectIds.size()), 32);
        out.Write(static_cast<uint32_t>(d.viewTree.size()), 32);
        out.Write(0, 32);
        out.Write(static_cast<uint32_t>(d.targetTree.size()), 32);
        // The cell table goes first although the object count was written before the cell count.
        WriteIndexTable(out, d.cellRows);
        WriteIndexTable(out, d.objectColumns);
        uint32_t largestId = 0;
        for (uint32_t id : d.staticObjectIds)
            largestId = std::max(largestId, id);
        const int idWidth = WidthOf(largestId);
        // Six bits here against five for the tables, since an unsigned id can need a width of 32.
        out.Write(static_cast<uint32_t>(idWidth), 6);
        for (uint32_t id : d.staticObjectIds)
            out.Write(id, idWidth);
        if (d.columns * d.rows > 0)
        {
            // Each tree is a leading 1, 255 inner bits and 256 leaves of 9 bits: 2560 bits, or 320
            // bytes.
            for (int tree = 0; tree < 3; ++tree)
            {
                out.Write(1, 1);
                WriteFullCodeTree(out, 0, 0);
            }
            // The smallest power of two, from 2 up, that covers the longer side: 1 x 9 gives 16
            // and 17 x 6 gives 32.
            uint32_t side = 2;
            while (side < std::max(d.columns, d.rows))
                side *= 2;
            MatrixEncoder{out, d}.Block(0, 0, side);
        }
        for (float value : {d.min.x, d.min.y, d.min.z, d.max.x, d.max.y, d.max.z})
            out.WriteFloat(value);
        WriteTree(out, d.viewTree);
        WriteTree(out, d.targetTree);
        return out.bytes;
    }

    inline PVSData::Node Leaf(uint32_t value)
    {
        PVSData::Node node;
        node.leaf = true;
        node.value = value;
        return node;
    }

    /// Points with p[axis] <= at go to the first child.
    inline PVSData::Node Split(int axis, float at, uint32_t first, uint32_t second)
    {
        PVSData::Node node;
        node.leaf = false;
        node.axis = static_cast<uint8_t>(axis);
        // Stored negated, so p[axis] + split is at most 0 on the first child's side. For a split
        // at 3 the node holds -3: x = 2 gives -1 and x = 5 gives 2.
        node.split = -at;
        node.first = first;
        node.second = second;
        return node;
    }

    /// Two cells either side of x = 0 (cell 0 at x <= 0), two static objects, objects 0 and 1 as the regions
    /// either side of x = 0: cell 0 sees only object 0, cell 1 sees both.
    inline Description TwoRooms()
    {
        Description d;
        d.columns = 2;
        d.rows = 2;
        d.cellRows = {0, 1};
        d.objectColumns = {0, 1};
        d.staticObjectIds = {0, 1};
        d.matrix = {true, false, true, true};
        d.viewTree = {Split(0, 0.0f, 1, 2), Leaf(0), Leaf(1)};
        d.targetTree = {Split(0, 0.0f, 1, 2), Leaf(0), Leaf(1)};
        return d;
    }
} // namespace PVSTest
