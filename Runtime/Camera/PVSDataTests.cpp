// Precomputed visibility streams decoded and asked: cells by position, objects by cell, boxes by regions, the
// matrix through its quadtree, another version, and damaged streams refused without reading past them.

#include "Runtime/Camera/PVSData.h"

#include "Runtime/Camera/PVSTestSupport.h"
#include "tests/FuzzSeedFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // EXPECT rather than ASSERT, because a gtest fatal assertion needs a function that returns
    // void; after a refusal the caller's own checks run on whatever the decoder left.
    PVSData Decoded(const PVSTest::Description& description)
    {
        const std::vector<uint8_t> bytes = PVSTest::Encode(description);
        PVSData data;
        std::string error;
        EXPECT_TRUE(data.Decode(bytes.data(), bytes.size(), error)) << error;
        return data;
    }
} // namespace

TEST(PVSData, CellsObjectsAndBoxesOfTwoRooms)
{
    // One split at x = 0 divides bounds of -10 to 10 on each axis, so x alone picks the cell and y
    // = 11 is outside.
    const PVSData data = Decoded(PVSTest::TwoRooms());
    EXPECT_EQ(data.GetCellIndex(Vector3f(-5, 0, 0)), 0);
    EXPECT_EQ(data.GetCellIndex(Vector3f(0, 0, 0)), 0) << "a point on the plane goes to the first child";
    EXPECT_EQ(data.GetCellIndex(Vector3f(5, 0, 0)), 1);
    EXPECT_EQ(data.GetCellIndex(Vector3f(5, 11, 0)), -1) << "outside the bounds";

    std::vector<uint32_t> visible;
    // Cell 0 reads matrix row 0, which is true, false, so object 0 is listed alone. Cell 1 reads
    // row 1, true, true.
    data.GetVisibleObjects(0, visible);
    EXPECT_EQ(visible, (std::vector<uint32_t>{0}));
    data.GetVisibleObjects(1, visible);
    EXPECT_EQ(visible, (std::vector<uint32_t>{0, 1}));
    data.GetVisibleObjects(-1, visible);
    EXPECT_EQ(visible, (std::vector<uint32_t>{0, 1})) << "outside every cell everything is visible";
    // The two rooms have objects 0 and 1 and cells 0 and 1, so index 2 is the first one past
    // either table.
    EXPECT_FALSE(data.IsVisible(2, 0)) << "an object past the table";
    EXPECT_FALSE(data.IsVisible(0, 2)) << "a cell past the table";

    struct Case
    {
        const char* what;
        int cell;
        Vector3f min;
        Vector3f max;
        bool visible;
    };
    // Seen from cell 0, region 0 (x <= 0) is visible and region 1 is hidden. A box touching both
    // is visible through the seen one. The box reaching x = 12 lies over the hidden region but
    // passes the bound at 10, and what the bounds do not cover counts as visible.
    const Case cases[] = {
        {"in the seen room", 0, {-4, -1, -1}, {-2, 1, 1}, true},
        {"in the hidden room", 0, {2, -1, -1}, {4, 1, 1}, false},
        {"across both rooms", 0, {-1, -1, -1}, {1, 1, 1}, true},
        {"in the other room from the room that sees it", 1, {2, -1, -1}, {4, 1, 1}, true},
        {"sticking out of the bounds", 0, {2, -1, -1}, {12, 1, 1}, true},
        {"from outside every cell", -1, {2, -1, -1}, {4, 1, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data.IsBoxVisible(c.cell, c.min, c.max), c.visible) << c.what;
}

TEST(PVSData, MatricesOfEveryShapeComeBackBitForBit)
{
    struct Case
    {
        uint32_t columns;
        uint32_t rows;
        uint32_t seed;
    };
    // 3 x 3 goes through a 4 x 4 quadtree whose blocks outside the matrix read nothing; the others mix empty,
    // full and mixed quadrants over several levels.
    for (const Case c : {Case{3, 3, 1}, Case{2, 2, 2}, Case{5, 2, 3}, Case{1, 9, 4}, Case{17, 6, 5}, Case{8, 8, 0}})
    {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        PVSTest::Description d;
        d.columns = c.columns;
        d.rows = c.rows;
        // Column i belongs to object i and row j to cell j, so IsVisible(i, j) can be compared
        // with the matrix bit directly. The node trees stay empty because no position or box is
        // asked about.
        for (uint32_t i = 0; i < c.columns; ++i)
            d.objectColumns.push_back(static_cast<int32_t>(i));
        for (uint32_t j = 0; j < c.rows; ++j)
            d.cellRows.push_back(static_cast<int32_t>(j));
        // A fixed generator instead of a random one, so a failure repeats with the same bits
        // everywhere; the unsigned arithmetic wraps modulo 2^32 by definition.
        uint32_t state = c.seed * 2654435761u;
        for (uint32_t k = 0; k < c.columns * c.rows; ++k)
        {
            state = state * 1103515245u + 12345u;
            // A block of the lower-left quarter stays full, so whole quadrants occur.
            const bool full = (k % c.columns) < c.columns / 2 && (k / c.columns) < c.rows / 2;
            // The conditional takes in the whole "or": seed 0 gives an all-empty matrix even where
            // full is set. Bit 16 is used because the lowest bits of such a generator repeat after
            // very few steps.
            d.matrix.push_back(c.seed == 0 ? false : full || ((state >> 16) & 1u) != 0);
        }
        const PVSData data = Decoded(d);
        for (uint32_t j = 0; j < c.rows; ++j)
            for (uint32_t i = 0; i < c.columns; ++i)
                EXPECT_EQ(data.IsVisible(i, j), d.matrix[i + j * c.columns]) << i << ", " << j;
    }
}

TEST(PVSData, AbsentTableEntriesAreNeverVisibleAndAnEmptyMatrixReadsNoTrees)
{
    PVSTest::Description d = PVSTest::TwoRooms();
    // The matrix bits (0, 0) and (1, 1) are both true, so a false answer can come only from the -1
    // in the object table or in the cell table.
    d.cellRows = {0, -1};
    d.objectColumns = {-1, 1};
    const PVSData data = Decoded(d);
    EXPECT_FALSE(data.IsVisible(0, 0)) << "an object without a column";
    EXPECT_FALSE(data.IsVisible(1, 1)) << "a cell without a row";

    PVSTest::Description empty = PVSTest::TwoRooms();
    // With no columns the encoder writes neither code trees nor blocks. A decoder that still
    // looked for them would take the bounds from the wrong bits, and x = 5 would hardly land in
    // cell 1.
    empty.columns = 0;
    empty.matrix.clear();
    empty.objectColumns = {-1, -1};
    empty.cellRows = {-1, -1};
    const PVSData none = Decoded(empty);
    EXPECT_EQ(none.GetCellIndex(Vector3f(5, 0, 0)), 1) << "the bounds and trees follow the header directly";
}

TEST(PVSData, AnotherVersionDecodesToNothingWithoutAnError)
{
    PVSTest::Description d = PVSTest::TwoRooms();
    d.version = 4;
    const std::vector<uint8_t> bytes = PVSTest::Encode(d);
    PVSData data;
    std::string error;
    EXPECT_FALSE(data.Decode(bytes.data(), bytes.size(), error));
    // The empty error is what tells a stream of another version from a damaged one, which is
    // refused with a reason.
    EXPECT_EQ(error, "");
    EXPECT_EQ(data.GetCellCount(), 0u);
}

TEST(PVSData, EveryCutOfAStreamIsRefusedWithItsReason)
{
    const std::vector<uint8_t> bytes = PVSTest::Encode(PVSTest::TwoRooms());
    // The writer adds a byte only when it has a bit to put there, so even the longest cut, one
    // byte short, has lost part of the last node.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        // A copy of just the kept bytes, so that a read past the cut leaves the vector, where a
        // memory checker can notice it, instead of finding the rest of the stream.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        PVSData data;
        std::string error;
        EXPECT_FALSE(data.Decode(cut.data(), cut.size(), error)) << size << " bytes";
        EXPECT_NE(error, "") << size << " bytes";
        // The origin lies in cell 0 of the whole stream, so -1 shows that nothing of the partial
        // decode stayed behind.
        EXPECT_EQ(data.GetCellIndex(Vector3f(0, 0, 0)), -1) << "a refused stream leaves nothing";
    }
}

TEST(PVSData, TreesThatPointBackwardsOrOutsideAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<PVSData::Node> viewTree;
    };
    // A child must have a higher index than its parent and lie inside the tree, which makes a walk
    // from the root end. In the first case a point at x = 0 would go from node 0 to node 1 and
    // back to 0 forever; in the second, child 7 is asked of a tree of two nodes.
    const Case cases[] = {
        {"a child before its parent", {PVSTest::Split(0, 0, 1, 2), PVSTest::Split(0, 0, 0, 2), PVSTest::Leaf(0)}},
        {"a child past the tree", {PVSTest::Split(0, 0, 1, 7), PVSTest::Leaf(0)}},
        {"itself as child", {PVSTest::Split(0, 0, 0, 0)}},
    };
    for (const Case& c : cases)
    {
        PVSTest::Description d = PVSTest::TwoRooms();
        d.viewTree = c.viewTree;
        const std::vector<uint8_t> bytes = PVSTest::Encode(d);
        PVSData data;
        std::string error;
        EXPECT_FALSE(data.Decode(bytes.data(), bytes.size(), error)) << c.what;
        EXPECT_EQ(error, "its view-cell or target tree is damaged") << c.what;
    }
}

namespace
{
    /// The two rooms with a static list of the ids given; only 0s are written with ids of no bits.
    PVSTest::Description WithStaticIds(std::vector<uint32_t> ids)
    {
        PVSTest::Description d = PVSTest::TwoRooms();
        d.staticObjectIds = std::move(ids);
        return d;
    }
} // namespace

TEST(PVSData, AStaticListWhoseIdsTakeNoBitsHoldsOneObjectAtMost)
{
    // The count is a 32-bit field: without this bound a few bytes could ask for a list of millions, none of
    // which the stream pays for.
    PVSData data;
    std::string error;
    // The largest id is 0, so the ids are 0 bits wide and the list adds nothing to the stream
    // beyond its count and width.
    const std::vector<uint8_t> one = PVSTest::Encode(WithStaticIds({0}));
    EXPECT_TRUE(data.Decode(one.data(), one.size(), error)) << error;
    std::vector<uint32_t> visible;
    // Cell -1 is outside all cells and returns the whole static list, which makes the decoded list
    // visible to the test.
    data.GetVisibleObjects(-1, visible);
    EXPECT_EQ(visible, (std::vector<uint32_t>{0}));

    const std::vector<uint8_t> two = PVSTest::Encode(WithStaticIds({0, 0}));
    EXPECT_FALSE(data.Decode(two.data(), two.size(), error));
    EXPECT_EQ(error, "its static object list is damaged");
    // The same object held the accepted stream before, so 0 cells shows that a refusal also drops
    // the earlier content.
    EXPECT_EQ(data.GetCellCount(), 0u);
}

TEST(PVSData, AMatrixAboveTheCeilingIsRefusedAndOneAtItDecodes)
{
    // Two rooms seen by two cells: a matrix of 2 x 2 bits.
    const std::vector<uint8_t> bytes = PVSTest::Encode(PVSTest::TwoRooms());
    PVSData data;
    std::string error;
    // The ceiling is inclusive: 4 bits pass a limit of 4 and fail a limit of 3.
    EXPECT_TRUE(data.Decode(bytes.data(), bytes.size(), error, 4)) << error;
    EXPECT_FALSE(data.Decode(bytes.data(), bytes.size(), error, 3));
    EXPECT_EQ(error, "its visibility matrix is too large");
    EXPECT_EQ(data.GetCellCount(), 0u);
}

TEST(PVSData, TheFuzzerSeedsAreCurrent)
{
    // Three columns and rows need a 4 x 4 quadtree with a level above the 2 x 2 blocks, which two
    // rooms do not reach. Column 1 and row 1 are in the matrix but no table entry refers to them.
    PVSTest::Description nine = PVSTest::TwoRooms();
    nine.columns = 3;
    nine.rows = 3;
    nine.cellRows = {0, 2};
    nine.objectColumns = {0, 2};
    nine.matrix = {true, false, true, false, true, false, true, true, true};
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {{"two-rooms.bin", PVSTest::Encode(PVSTest::TwoRooms())},
                 {"three-by-three.bin", PVSTest::Encode(nine)},
                 {"static-ids-without-bits.bin", PVSTest::Encode(WithStaticIds({0, 0}))}};
    for (const auto& seed : seeds)
    {
        const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Camera/FuzzCorpus/PVSData";
        EXPECT_EQ(CommittedFuzzSeed(folder, seed.name, seed.bytes), seed.bytes)
            << seed.name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
        // The three code trees alone take 960 bytes, so the limit leaves about as much again for
        // everything else in a seed.
        EXPECT_LT(seed.bytes.size(), 2048u);
    }
}
