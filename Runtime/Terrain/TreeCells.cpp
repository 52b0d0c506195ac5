/*
 * Divides a terrain's trees into a binary tree of cells by world position and keeps each cell's
 * box large enough for the trees below it. BuildTreeCells copies the instances into a root, and
 * Build hands them down until only leaves hold trees. Insert follows the stored planes with the
 * same side test as Build, so the two must change together. The planes are in world space: a
 * different origin or size needs a new build.
 */
#include "Runtime/Terrain/TreeCells.h"

#include "Runtime/Filters/Mesh/LodMesh.h"

#include <utility>

AABB TreePlacement::WorldBounds(const TreeInstance& tree) const
{
    const Vector3f p = WorldPosition(tree);
    if (records == nullptr || tree.index < 0 || static_cast<size_t>(tree.index) >= records->size() ||
        (*records)[static_cast<size_t>(tree.index)] == nullptr)
        return AABB(p, Vector3f::zero);
    const AABB& local = (*records)[static_cast<size_t>(tree.index)]->localBounds;
    const Vector3f c = local.m_Center;
    const Vector3f e = local.m_Extent;
    const float ws = tree.widthScale;
    const float hs = tree.heightScale;
    // The box starts as a point at the scaled minimum corner. With centre (0, 2, 0), extent (1, 2,
    // 1), width scale 2 and height scale 1, a tree at (10, 0, 20) gets (8, 0, 18) to (12, 4, 22).
    MinMaxBounds box(p + Vector3f(ws * (c.x - e.x), hs * (c.y - e.y), ws * (c.z - e.z)),
                     p + Vector3f(ws * (c.x - e.x), hs * (c.y - e.y), ws * (c.z - e.z)));
    box.Encapsulate(p + Vector3f(ws * (c.x + e.x), hs * (c.y + e.y), ws * (c.z + e.z)));
    return box.ToAABB();
}

namespace
{
    void Grow(AABB& bounds, const AABB& box)
    {
        MinMaxBounds grown(bounds);
        grown.EncapsulateAABB(box);
        bounds = grown.ToAABB();
    }
} // namespace

TreeCell::~TreeCell()
{
    DestroyBillboardMesh();
}

void TreeCell::DestroyBillboardMesh()
{
    if (billboardMesh != nullptr)
        DestroyObjectImmediate(billboardMesh);
    billboardMesh = nullptr;
    meshState = 0;
}

void TreeCell::Build(const TreePlacement& placement, size_t leafLimit)
{
    if (trees.empty())
        return;
    bounds = AABB(placement.WorldPosition(trees.front()), Vector3f::zero);
    for (const TreeInstance& tree : trees)
        Grow(bounds, placement.WorldBounds(tree));
    if (trees.size() <= leafLimit)
        return;

    // Only positions choose the plane, not mesh sizes, so it runs through the middle of the points
    // that are sorted against it.
    MinMaxBounds positions(placement.WorldPosition(trees.front()), placement.WorldPosition(trees.front()));
    for (const TreeInstance& tree : trees)
        positions.Encapsulate(placement.WorldPosition(tree));
    const Vector3f extent = positions.GetExtent();
    // The comparison is strict, so equal spreads split along z.
    const Vector3f normal = extent.x > extent.z ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f);
    const Vector3f center = positions.GetCenter();
    const Plane plane(normal, -Dot(normal, center));

    std::vector<TreeInstance> positive;
    std::vector<TreeInstance> negative;
    for (const TreeInstance& tree : trees)
        (plane.GetDistanceToPoint(placement.WorldPosition(tree)) > 0.0f ? positive : negative).push_back(tree);
    // Trees that share one place cannot be divided by a plane through it: splitting again would never end.
    if (positive.empty() || negative.empty())
        return;

    splitPlane = plane;
    trees.clear();
    trees.shrink_to_fit();
    left = std::make_unique<TreeCell>();
    left->trees = std::move(positive);
    right = std::make_unique<TreeCell>();
    right->trees = std::move(negative);
    left->Build(placement, leafLimit);
    right->Build(placement, leafLimit);
}

bool TreeCell::Insert(const TreeInstance& tree, const TreePlacement& placement, size_t leafLimit)
{
    const AABB box = placement.WorldBounds(tree);
    const Vector3f position = placement.WorldPosition(tree);
    // Growing before the descent keeps every ancestor's box around the new tree; a refused tree
    // has enlarged the boxes too.
    Grow(bounds, box);
    if (!IsLeaf())
    {
        TreeCell& next = splitPlane.GetDistanceToPoint(position) > 0.0f ? *left : *right;
        return next.Insert(tree, placement, leafLimit);
    }
    builtDirection = -1;
    if (billboardMesh != nullptr)
        DestroyBillboardMesh();
    // An empty leaf's box describes no tree, so it is started afresh at this one instead of being
    // kept in the union.
    if (trees.empty())
    {
        trees.push_back(tree);
        bounds = AABB(position, Vector3f::zero);
        Grow(bounds, box);
        return true;
    }
    if (trees.size() >= 2 * leafLimit)
        return false;
    trees.push_back(tree);
    return true;
}

std::unique_ptr<TreeCell> BuildTreeCells(const std::vector<TreeInstance>& instances, const TreePlacement& placement,
                                         size_t leafLimit)
{
    auto root = std::make_unique<TreeCell>();
    root->trees = instances;
    root->Build(placement, leafLimit);
    return root;
}
