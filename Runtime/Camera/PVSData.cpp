/*
 * Unpacks a bit-packed visibility stream into lookup tables and answers queries from them. Decode
 * reads the sections strictly in stream order through one BitReader and builds into a local
 * PVSData, which replaces the object's contents after the last check. A position goes down the
 * view tree to a cell; cell and object indices then go through their tables to a matrix row and
 * column, where one bit is the answer. Box queries walk the target tree and end at the same bit
 * lookup. The queries index without further checks wherever decoding has already bounded the
 * values.
 */
#include "Runtime/Camera/PVSData.h"

#include <algorithm>
#include <cstring>

namespace
{
    constexpr int kMaxCodeTreeNodes = 512;
    // The fewest bits a k-d tree node takes: a leaf marker and its value.
    constexpr uint64_t kMinNodeBits = 33;
    // Deeper trees are refused, which bounds every walk (and the box test's recursion).
    constexpr uint32_t kMaxTreeDepth = 64;

    // Reads the stream from the lowest bit of each byte upwards: from a byte of 6 (binary 110),
    // Read(1) gives 0 and Read(2) then gives 3. The overrun flag is never cleared, so a caller may
    // make several reads and check once afterwards.
    class BitReader
    {
    public:
        BitReader(const uint8_t* data, size_t size) : m_Data(data), m_Bits(uint64_t(size) * 8) {}

        /// n bits, the first read as bit 0; 0 once the stream has run out.
        uint32_t Read(int n)
        {
            uint32_t value = 0;
            for (int k = 0; k < n; ++k)
            {
                if (m_Position >= m_Bits)
                {
                    m_Overrun = true;
                    return 0;
                }
                value |= static_cast<uint32_t>((m_Data[m_Position >> 3] >> (m_Position & 7)) & 1u) << k;
                ++m_Position;
            }
            return value;
        }
        float ReadFloat()
        {
            const uint32_t bits = Read(32);
            float value;
            // Copies the bit pattern instead of converting the number, so any float can come out,
            // NaN and infinity included.
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        uint64_t Remaining() const { return m_Position < m_Bits ? m_Bits - m_Position : 0; }
        bool Overrun() const { return m_Overrun; }

    private:
        const uint8_t* m_Data;
        uint64_t m_Bits;
        uint64_t m_Position = 0;
        bool m_Overrun = false;
    };

    // A node of a prefix-code tree. Children are indices into the tree's node list; 16 bits are
    // enough because the list is capped at kMaxCodeTreeNodes.
    struct CodeNode
    {
        bool inner = false;
        uint8_t symbol = 0;
        uint16_t left = 0;
        uint16_t right = 0;
    };

    struct CodeTree
    {
        bool present = false;
        std::vector<CodeNode> nodes;
    };

    /// One node in pre-order and, for an inner node, both subtrees; false past the node limit or the stream.
    bool ReadCodeNode(BitReader& reader, CodeTree& tree)
    {
        if (tree.nodes.size() >= kMaxCodeTreeNodes || reader.Overrun())
            return false;
        // The node is addressed by index from here on, because the recursive calls append to the
        // vector and may move its storage.
        const size_t index = tree.nodes.size();
        tree.nodes.emplace_back();
        if (reader.Read(1) == 0)
        {
            tree.nodes[index].symbol = static_cast<uint8_t>(reader.Read(8));
            return !reader.Overrun();
        }
        tree.nodes[index].inner = true;
        tree.nodes[index].left = static_cast<uint16_t>(tree.nodes.size());
        if (!ReadCodeNode(reader, tree))
            return false;
        // Pre-order puts the right child after the whole left subtree, so its index is known only
        // now. An inner node with two leaves becomes nodes 0, 1 and 2, with left 1 and right 2.
        tree.nodes[index].right = static_cast<uint16_t>(tree.nodes.size());
        return ReadCodeNode(reader, tree);
    }

    // Walks from the root to a leaf, where a 1 bit goes left and a 0 bit goes right. A tree that
    // is a single leaf yields its symbol without using any bits. A tree marked as absent fails the
    // read.
    bool ReadSymbol(BitReader& reader, const CodeTree& tree, uint32_t& symbol)
    {
        if (!tree.present)
            return false;
        size_t node = 0;
        while (tree.nodes[node].inner)
        {
            node = reader.Read(1) != 0 ? tree.nodes[node].left : tree.nodes[node].right;
            if (reader.Overrun())
                return false;
        }
        symbol = tree.nodes[node].symbol;
        return true;
    }

    // Expands the matrix from a quadtree of square blocks whose sides are powers of two. The outer
    // square may reach past the matrix, so Set and Fill clip to its edges. Set only turns bits on,
    // so the target has to start out zeroed.
    struct MatrixDecoder
    {
        BitReader& reader;
        const CodeTree* trees;
        uint32_t columns;
        uint32_t rows;
        std::vector<uint8_t>& bits;

        void Set(uint64_t x, uint64_t y)
        {
            if (x >= columns || y >= rows)
                return;
            const uint64_t at = x + y * columns;
            bits[at >> 3] |= static_cast<uint8_t>(1u << (at & 7));
        }
        void Fill(uint64_t x, uint64_t y, uint64_t side)
        {
            for (uint64_t j = y; j < std::min<uint64_t>(y + side, rows); ++j)
                for (uint64_t i = x; i < std::min<uint64_t>(x + side, columns); ++i)
                    Set(i, j);
        }
        bool Block(uint64_t x, uint64_t y, uint64_t side)
        {
            // A block wholly outside the matrix has no symbol in the stream; reading one here
            // would shift everything after it.
            if (x >= columns || y >= rows)
                return true;
            uint32_t symbol = 0;
            // Blocks of side 2, those of side 4 and all larger ones each have their own code tree.
            if (!ReadSymbol(reader, trees[side == 2 ? 0 : side == 4 ? 1 : 2], symbol))
                return false;
            if (side == 2)
            {
                // The four low bits of the symbol are the four cells: 9 sets bits 0 and 3, which
                // are (x, y) and (x + 1, y + 1).
                const uint64_t xs[4] = {x, x + 1, x, x + 1};
                const uint64_t ys[4] = {y, y, y + 1, y + 1};
                for (int i = 0; i < 4; ++i)
                    if ((symbol & (1u << i)) != 0)
                        Set(xs[i], ys[i]);
                return true;
            }
            const uint64_t half = side / 2;
            const uint64_t xs[4] = {x + half, x, x + half, x};
            const uint64_t ys[4] = {y + half, y + half, y, y};
            for (int i = 0; i < 4; ++i)
            {
                // The symbol holds one base-3 digit per quadrant, starting with the one farthest
                // from the origin: 0 leaves it clear, 1 fills it and 2 descends into it. Symbol 5
                // gives 2, 1, 0, 0: the first quadrant is read as a block of its own, the second
                // is filled and the others stay clear.
                const uint32_t digit = symbol % 3;
                symbol /= 3;
                if (digit == 1)
                    Fill(xs[i], ys[i], half);
                else if (digit == 2 && !Block(xs[i], ys[i], half))
                    return false;
            }
            return true;
        }
    };

    /// An index table: a 5-bit width, then per entry a presence bit and, when present, the value.
    bool ReadIndexTable(BitReader& reader, uint32_t count, uint32_t limit, std::vector<int32_t>& out)
    {
        // An entry takes at least its presence bit, so a count above the remaining bits can't be
        // genuine and is refused before memory is allocated for it.
        if (count > reader.Remaining())
            return false;
        const int width = static_cast<int>(reader.Read(5));
        out.assign(count, -1);
        for (uint32_t i = 0; i < count && !reader.Overrun(); ++i)
        {
            if (reader.Read(1) == 0)
                continue;
            const uint32_t value = reader.Read(width);
            // Keeping values below the limit is what lets IsVisible use them as a row or column
            // without another range check.
            if (value >= limit)
                return false;
            out[i] = static_cast<int32_t>(value);
        }
        return !reader.Overrun();
    }

    /// The nodes of a k-d tree; every child lies after its parent and inside the tree, so walks end. In the
    /// target tree a child of 0 stands for none.
    bool ReadTree(BitReader& reader, uint32_t count, bool zeroMeansNone, std::vector<PVSData::Node>& out)
    {
        if (count > reader.Remaining() / kMinNodeBits)
            return false;
        out.resize(count);
        std::vector<uint8_t> depth(count, 0);
        for (uint32_t i = 0; i < count; ++i)
        {
            PVSData::Node& node = out[i];
            node.leaf = reader.Read(1) != 0;
            if (node.leaf)
            {
                node.value = reader.Read(32);
                continue;
            }
            node.first = reader.Read(32) & 0x3FFFFFFFu;
            node.second = reader.Read(32);
            node.axis = static_cast<uint8_t>(reader.Read(2));
            node.split = reader.ReadFloat();
            // Two bits can also hold 3, which is no axis of a vector.
            if (reader.Overrun() || node.axis > 2)
                return false;
            for (const uint32_t child : {node.first, node.second})
            {
                if (zeroMeansNone && child == 0)
                    continue;
                // Children must come after their parent, so depth[i] is final by the time node i
                // is reached and one forward pass is enough. In the view tree this test also
                // refuses a child of 0.
                if (child <= i || child >= count || depth[i] + 1u > kMaxTreeDepth)
                    return false;
                // Two parents may name the same child, so the longer path counts.
                depth[child] = std::max<uint8_t>(depth[child], static_cast<uint8_t>(depth[i] + 1));
            }
        }
        return !reader.Overrun();
    }
} // namespace

bool PVSData::Decode(const uint8_t* bytes, size_t size, std::string& error, uint64_t maxMatrixBits)
{
    *this = PVSData();
    error.clear();
    BitReader reader(bytes, size);
    reader.Read(32);
    const uint32_t version = reader.Read(16);
    if (reader.Overrun())
    {
        error = "its header is cut short";
        return false;
    }
    if (version != kVersion)
        return false;

    // The width is at most 31, so the four counts stay below 2^31 and the product of columns and
    // rows fits in 64 bits.
    const int countWidth = static_cast<int>(reader.Read(5));
    const uint32_t columns = reader.Read(countWidth);
    const uint32_t rows = reader.Read(countWidth);
    const uint32_t objectCount = reader.Read(countWidth);
    const uint32_t cellCount = reader.Read(countWidth);
    const uint32_t staticObjectCount = reader.Read(32);
    const uint32_t viewNodeCount = reader.Read(32);
    // This field isn't used, but it has to be read to reach the count behind it.
    reader.Read(32);
    const uint32_t targetNodeCount = reader.Read(32);
    if (reader.Overrun())
    {
        error = "its header is cut short";
        return false;
    }

    PVSData data;
    data.m_Columns = columns;
    data.m_Rows = rows;
    data.m_ObjectCount = objectCount;
    data.m_CellCount = cellCount;
    if (!ReadIndexTable(reader, cellCount, rows, data.m_CellRows) ||
        !ReadIndexTable(reader, objectCount, columns, data.m_ObjectColumns))
    {
        error = "its cell or object table is damaged";
        return false;
    }

    const uint32_t idWidth = reader.Read(6);
    // Ids of no bits can only all be 0, and a list names an object once: without id bits a list holds at most one
    // object. Otherwise a few bytes could ask for a list of millions.
    if (idWidth > 32 || (idWidth > 0 && staticObjectCount > reader.Remaining() / idWidth) ||
        (idWidth == 0 && staticObjectCount > 1))
    {
        error = "its static object list is damaged";
        return false;
    }
    data.m_StaticObjectIds.resize(staticObjectCount);
    for (uint32_t& id : data.m_StaticObjectIds)
        id = reader.Read(static_cast<int>(idWidth));

    const uint64_t matrixBits = uint64_t(columns) * rows;
    if (matrixBits > maxMatrixBits)
    {
        error = "its visibility matrix is too large";
        return false;
    }
    // Without matrix bits the code trees aren't in the stream either. Rows or columns are then 0,
    // so one of the tables can hold no present entry and no query gets as far as the empty matrix.
    if (matrixBits > 0)
    {
        CodeTree trees[3];
        for (CodeTree& tree : trees)
        {
            tree.present = reader.Read(1) != 0;
            if (tree.present && !ReadCodeNode(reader, tree))
            {
                error = "a code tree of its visibility matrix is damaged";
                return false;
            }
        }
        // Rounds up to whole bytes: 10 bits take 2.
        data.m_Matrix.assign(static_cast<size_t>((matrixBits + 7) / 8), 0);
        uint64_t side = 2;
        // Finds the smallest power of two, at least 2, that covers the longer side: 5 columns by 3
        // rows start from a block of side 8.
        while (side < std::max(columns, rows))
            side *= 2;
        MatrixDecoder decoder{reader, trees, columns, rows, data.m_Matrix};
        if (!decoder.Block(0, 0, side))
        {
            error = "its visibility matrix is damaged";
            return false;
        }
    }

    float bounds[6];
    for (float& value : bounds)
        value = reader.ReadFloat();
    data.m_Min = Vector3f(bounds[0], bounds[1], bounds[2]);
    data.m_Max = Vector3f(bounds[3], bounds[4], bounds[5]);
    if (!ReadTree(reader, viewNodeCount, false, data.m_ViewTree) ||
        (targetNodeCount > 0 && !ReadTree(reader, targetNodeCount, true, data.m_TargetTree)))
    {
        error = "its view-cell or target tree is damaged";
        return false;
    }
    if (reader.Overrun())
    {
        error = "it is cut short";
        return false;
    }
    *this = std::move(data);
    return true;
}

int PVSData::GetCellIndex(const Vector3f& position) const
{
    if (m_ViewTree.empty())
        return -1;
    for (int axis = 0; axis < 3; ++axis)
        if (position[axis] < m_Min[axis] || position[axis] > m_Max[axis])
            return -1;
    uint32_t node = 0;
    // The split is added to the coordinate, so it holds the plane's position negated. With a split
    // of -10, a coordinate of 8 gives -2 and goes to the first child, 12 gives 2 and goes to the
    // second, and exactly 10 goes to the first.
    while (!m_ViewTree[node].leaf)
        node = m_ViewTree[node].split + position[m_ViewTree[node].axis] <= 0.0f ? m_ViewTree[node].first
                                                                                : m_ViewTree[node].second;
    // The leaf's value is handed out as stored; the queries that take a cell check its range
    // themselves.
    return static_cast<int>(m_ViewTree[node].value);
}

bool PVSData::MatrixBit(uint32_t column, uint32_t row) const
{
    // Must match the row-by-row layout that MatrixDecoder::Set writes. With 10 columns, column 3
    // of row 2 is bit 23, which is bit 7 of byte 2.
    const uint64_t at = column + uint64_t(row) * m_Columns;
    return (m_Matrix[static_cast<size_t>(at >> 3)] & (1u << (at & 7))) != 0;
}

bool PVSData::IsVisible(uint32_t object, uint32_t cell) const
{
    if (object >= m_ObjectCount || cell >= m_CellCount)
        return false;
    const int32_t column = m_ObjectColumns[object];
    const int32_t row = m_CellRows[cell];
    // A negative entry means the object or cell has no group in the matrix, and it counts as not
    // visible.
    if (column < 0 || row < 0)
        return false;
    return MatrixBit(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
}

void PVSData::GetVisibleObjects(int cell, std::vector<uint32_t>& out) const
{
    out.clear();
    if (cell < 0 || static_cast<uint32_t>(cell) >= m_CellCount)
    {
        out = m_StaticObjectIds;
        return;
    }
    // The position in the list is the object index for the matrix, while the value stored there is
    // the id the caller gets.
    for (uint32_t i = 0; i < m_StaticObjectIds.size(); ++i)
        if (IsVisible(i, static_cast<uint32_t>(cell)))
            out.push_back(m_StaticObjectIds[i]);
}

// Needs a valid cell and a non-empty tree, which IsBoxVisible has checked. The search stops at the
// first visible leaf; a missing child adds nothing.
bool PVSData::BoxTest(uint32_t index, int cell, const Vector3f& centre, const Vector3f& extent) const
{
    const Node& node = m_TargetTree[index];
    if (node.leaf)
        return IsVisible(node.value, static_cast<uint32_t>(cell));
    // b is the centre's signed distance from the split plane, and a child is visited when the box
    // reaches its side. A box from 7 to 11 has centre 9 and extent 2; with a split of -10, b is
    // -1, so 2 > -1 and -1 > -2 both hold and both children are searched.
    const float b = node.split + centre[node.axis];
    if (extent[node.axis] > b && node.first != 0 && BoxTest(node.first, cell, centre, extent))
        return true;
    return b > -extent[node.axis] && node.second != 0 && BoxTest(node.second, cell, centre, extent);
}

bool PVSData::IsBoxVisible(int cell, const Vector3f& min, const Vector3f& max) const
{
    if (cell < 0 || static_cast<uint32_t>(cell) >= m_CellCount || m_TargetTree.empty())
        return true;
    // The tree says nothing about space beyond the bounds, so a box that sticks out on any axis is
    // reported visible rather than wrongly culled.
    for (int axis = 0; axis < 3; ++axis)
        if (min[axis] < m_Min[axis] || max[axis] > m_Max[axis])
            return true;
    const Vector3f centre = (min + max) * 0.5f;
    return BoxTest(0, cell, centre, max - centre);
}
