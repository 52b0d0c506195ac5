// Tree cells: leaves of at most 500 trees, splits along the wider spread of the positions, insertion up to twice
// the limit, bounds that always hold the children, and a group at one place that stays one leaf.

#include "Runtime/Terrain/TreeCells.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
    // Passed to Build, it caps a leaf at 500 trees; passed to Insert, it lets a leaf grow to 1000.
    constexpr size_t kLeafLimit = 500;

    class TreeCellsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            // A kind 2 wide, 4 high, standing on its origin.
            auto record = std::make_unique<TreePrototypeRenderData>();
            // Instances have index 0 unless a test changes it, so this single record serves all
            // the trees below.
            record->localBounds = AABB(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(1.0f, 2.0f, 1.0f));
            m_Records.push_back(std::move(record));
            // The offset and the unequal sizes make a mix-up of axes or of normalized and world
            // units show: (0.5, 0, 1) lands at (200, 5, 50).
            placement.origin = Vector3f(100.0f, 5.0f, -50.0f);
            placement.size = Vector3f(200.0f, 20.0f, 100.0f);
            placement.records = &m_Records;
        }

        /// n trees on a line from `from` to `to` (normalized), scale 1.
        static std::vector<TreeInstance> Line(size_t n, const Vector3f& from, const Vector3f& to)
        {
            std::vector<TreeInstance> trees(n);
            for (size_t i = 0; i < n; ++i)
            {
                // Both ends are included, which is why the divisor is n - 1; a single tree would
                // divide by zero and is put at `from` instead.
                const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
                trees[i].position = from + (to - from) * t;
            }
            return trees;
        }

        static bool Contains(const AABB& outer, const AABB& inner)
        {
            const Vector3f a = outer.GetMin(), b = outer.GetMax(), c = inner.GetMin(), d = inner.GetMax();
            // Slack on each side, because the boxes go through centre and extent form and back,
            // which can round.
            const float e = 1e-3f;
            return c.x >= a.x - e && c.y >= a.y - e && c.z >= a.z - e && d.x <= b.x + e && d.y <= b.y + e &&
                   d.z <= b.z + e;
        }

        /// Every cell below `cell`, depth first.
        static void Walk(TreeCell& cell, const std::function<void(TreeCell&)>& visit)
        {
            visit(cell);
            if (!cell.IsLeaf())
            {
                Walk(*cell.left, visit);
                Walk(*cell.right, visit);
            }
        }

        // Checks the whole tree of cells: leaf sizes, nested boxes and the total count. `leafMax`
        // is separate from the build limit because a stack of trees that cannot be divided may
        // exceed that limit.
        void ExpectConsistent(TreeCell& root, size_t treeCount, size_t leafMax)
        {
            size_t counted = 0;
            Walk(root,
                 [&](TreeCell& cell)
                 {
                     if (cell.IsLeaf())
                     {
                         counted += cell.trees.size();
                         EXPECT_LE(cell.trees.size(), leafMax);
                         for (const TreeInstance& tree : cell.trees)
                             EXPECT_TRUE(Contains(cell.bounds, placement.WorldBounds(tree)));
                         return;
                     }
                     EXPECT_TRUE(cell.trees.empty()) << "an inner cell keeps no trees";
                     EXPECT_TRUE(Contains(cell.bounds, cell.left->bounds)) << "the parent holds its left child";
                     EXPECT_TRUE(Contains(cell.bounds, cell.right->bounds)) << "and its right child";
                 });
            EXPECT_EQ(counted, treeCount) << "every tree in exactly one leaf";
        }

        TreePlacement placement;

    private:
        std::vector<std::unique_ptr<TreePrototypeRenderData>> m_Records;
    };
} // namespace

// The lines start at one corner, so `to` times the terrain size gives the world spread: (1, 0,
// 0.1) is 200 by 10 and splits along x, while (0.1, 0, 1) is 20 by 100 and splits along z.
TEST_F(TreeCellsTest, ALeafHoldsUpTo500AndOneMoreSplitsAlongTheWiderSpread)
{
    struct Case
    {
        const char* what;
        size_t count;
        Vector3f to;
        bool leaf;
        // Compared only when the case expects a split; the zero vector of the leaf case is never
        // read.
        Vector3f normal;
    };
    // Positions from (0, 0, 0); the terrain is 200 wide in x and 100 deep in z.
    const Case cases[] = {
        {"500 trees: one leaf", 500, Vector3f(1.0f, 0.0f, 1.0f), true, Vector3f::zero},
        {"501, wider in x", 501, Vector3f(1.0f, 0.0f, 0.1f), false, Vector3f(1, 0, 0)},
        {"501, wider in z", 501, Vector3f(0.1f, 0.0f, 1.0f), false, Vector3f(0, 0, 1)},
        // 0.5 x 200 = 100 x 1: equal world spreads.
        {"501, equal spreads split along z", 501, Vector3f(0.5f, 0.0f, 1.0f), false, Vector3f(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        const std::vector<TreeInstance> trees = Line(c.count, Vector3f::zero, c.to);
        std::unique_ptr<TreeCell> root = BuildTreeCells(trees, placement, kLeafLimit);
        EXPECT_EQ(root->IsLeaf(), c.leaf) << c.what;
        if (!c.leaf)
        {
            EXPECT_EQ(root->splitPlane.GetNormal(), c.normal) << c.what;
            // Through the centre of the positions.
            const Vector3f middle =
                placement.WorldPosition(trees.front()) +
                (placement.WorldPosition(trees.back()) - placement.WorldPosition(trees.front())) * 0.5f;
            // The first and last trees are the extremes of the line, so their midpoint is the
            // centre of the position box. A plane with the right normal but a wrong offset would
            // fail here.
            EXPECT_NEAR(root->splitPlane.GetDistanceToPoint(middle), 0.0f, 1e-3f) << c.what;
        }
        ExpectConsistent(*root, c.count, kLeafLimit);
    }
}

// The x pattern repeats every 101 trees and the z pattern every 97, so a pair of both returns only
// after 9797. No two of the 4000 trees share an x and z, and the limit of 500 can therefore be
// demanded of each leaf.
TEST_F(TreeCellsTest, ManyTreesSplitDownToLeavesWhoseBoundsTheParentsHold)
{
    std::vector<TreeInstance> trees;
    for (int i = 0; i < 4000; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(static_cast<float>((i * 37) % 101) / 100.0f, static_cast<float>(i % 7) / 7.0f,
                                 static_cast<float>((i * 53) % 97) / 96.0f);
        // Widths run from 0.5 to 1.5 and heights from 0.75 to 1.75, so the boxes differ in size
        // from tree to tree and cannot be checked by position alone.
        tree.widthScale = 0.5f + static_cast<float>(i % 5) * 0.25f;
        tree.heightScale = 0.75f + static_cast<float>(i % 3) * 0.5f;
        trees.push_back(tree);
    }
    std::unique_ptr<TreeCell> root = BuildTreeCells(trees, placement, kLeafLimit);
    ASSERT_FALSE(root->IsLeaf());
    ExpectConsistent(*root, trees.size(), kLeafLimit);
}

// The 600 trees differ only in y, from 0 to 0.5, which also shows that height is not used to
// divide a cell.
TEST_F(TreeCellsTest, TreesAtOnePlaceStayOneLeaf)
{
    // No plane through their centre divides them: splitting would send all of them to one side for ever.
    const std::vector<TreeInstance> trees = Line(600, Vector3f(0.3f, 0.0f, 0.7f), Vector3f(0.3f, 0.5f, 0.7f));
    std::unique_ptr<TreeCell> root = BuildTreeCells(trees, placement, kLeafLimit);
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(root->trees.size(), 600u);

    // Beside a spread group, the stack becomes a leaf of its own.
    std::vector<TreeInstance> mixed = trees;
    const std::vector<TreeInstance> spread = Line(100, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.2f, 0.0f, 0.2f));
    mixed.insert(mixed.end(), spread.begin(), spread.end());
    // The positions span 60 in x and 70 in z, so the first plane lies across z at normalized 0.35.
    // The stack at 0.7 goes to the left cell and the line, which ends at 0.2, to the right one.
    std::unique_ptr<TreeCell> split = BuildTreeCells(mixed, placement, kLeafLimit);
    ASSERT_FALSE(split->IsLeaf());
    // The maximum is 600 and not 500, since the stack remains whole.
    ExpectConsistent(*split, mixed.size(), 600);
}

TEST_F(TreeCellsTest, InsertionFillsALeafToTwiceTheLimitAndThenAsksForARebuild)
{
    const std::vector<TreeInstance> trees = Line(999, Vector3f(0.1f, 0.0f, 0.1f), Vector3f(0.2f, 0.0f, 0.2f));
    // Built with a limit of 1000 so that 999 trees stay in one leaf; the insertions below pass
    // 500, which puts the refusal at 2 x 500 = 1000.
    std::unique_ptr<TreeCell> root = BuildTreeCells(trees, placement, 1000);
    ASSERT_TRUE(root->IsLeaf());
    Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
    // From here the cell owns the mesh, and the insertion destroys it.
    root->billboardMesh = mesh;
    root->meshState = 1;
    root->builtDirection = 4;
    // The ID is taken beforehand because the pointer must not be used once the mesh is destroyed;
    // looking the ID up shows whether the object still exists.
    const int32_t meshID = mesh->GetInstanceID();

    TreeInstance far;
    far.position = Vector3f(0.9f, 0.0f, 0.9f);
    EXPECT_TRUE(root->Insert(far, placement, kLeafLimit)) << "999 trees: room for one more";
    EXPECT_EQ(root->trees.size(), 1000u);
    EXPECT_EQ(InstanceIDToObject(meshID), nullptr) << "the cached mesh went";
    EXPECT_EQ(root->billboardMesh, nullptr);
    EXPECT_EQ(root->meshState, 0);
    EXPECT_EQ(root->builtDirection, -1);
    EXPECT_TRUE(Contains(root->bounds, placement.WorldBounds(far)));

    TreeInstance further;
    further.position = Vector3f(1.0f, 1.0f, 1.0f);
    // The size check is 1000 >= 1000, so the tree is refused and the list keeps its length.
    EXPECT_FALSE(root->Insert(further, placement, kLeafLimit)) << "1000 trees: full";
    EXPECT_EQ(root->trees.size(), 1000u);
    EXPECT_TRUE(Contains(root->bounds, placement.WorldBounds(further))) << "the bounds grew all the same";
}

// The line runs along x from 100 to 300 in world units, so the plane stands at 200. The new tree
// at 0.95 lands at 290, on the positive side, which is the left child.
TEST_F(TreeCellsTest, InsertionFollowsTheSplitAndAnEmptyLeafTakesTheTreesBounds)
{
    std::unique_ptr<TreeCell> root =
        BuildTreeCells(Line(501, Vector3f::zero, Vector3f(1.0f, 0.0f, 0.0f)), placement, kLeafLimit);
    ASSERT_FALSE(root->IsLeaf());
    TreeInstance tree;
    tree.position = Vector3f(0.95f, 0.0f, 0.5f);
    const size_t leftBefore = root->left->trees.size();
    EXPECT_TRUE(root->Insert(tree, placement, kLeafLimit));
    EXPECT_EQ(root->left->trees.size(), leftBefore + 1) << "the positive side";
    ExpectConsistent(*root, 502, kLeafLimit);

    // This cell was never built, so it is a leaf without trees and its box is still the default
    // one.
    TreeCell empty;
    tree.widthScale = 2.0f;
    EXPECT_TRUE(empty.Insert(tree, placement, kLeafLimit));
    ASSERT_EQ(empty.trees.size(), 1u);
    // Equality and not mere containment: merging the default box into the result would still
    // contain the tree but fail here. The width scale of 2 gives a box 4 wide and 4 high.
    EXPECT_EQ(empty.bounds, placement.WorldBounds(tree)) << "exactly the tree's bounds";
}
