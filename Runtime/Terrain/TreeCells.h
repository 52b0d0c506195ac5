#pragma once
// The partition of a terrain's trees into cells for the tree renderer: each inner cell splits its trees in two
// along x or z through the centre of their positions, each leaf holds at most the leaf limit after a build (500
// in the renderer), and a leaf caches the billboard mesh the renderer draws it with when it is far. Cells keep
// their own copies of the instances; one tree can be inserted without a rebuild until its leaf holds twice the
// limit. A group of trees that no plane through their centre can divide (all at one x and z) stays one leaf.
// Main thread only.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <cstdint>
#include <memory>
#include <vector>

class Mesh;

/// Where the terrain's normalized tree positions land in the world: P = position * size + origin.
struct TreePlacement
{
    Vector3f origin = Vector3f::zero;
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    const std::vector<std::unique_ptr<TreePrototypeRenderData>>* records = nullptr;

    Vector3f WorldPosition(const TreeInstance& tree) const
    {
        return Vector3f(tree.position.x * size.x + origin.x, tree.position.y * size.y + origin.y,
                        tree.position.z * size.z + origin.z);
    }
    /// The kind's mesh bounds scaled by the tree's width and height at its position; a point for a tree whose
    /// kind has no record.
    AABB WorldBounds(const TreeInstance& tree) const;
};

class TreeCell
{
public:
    TreeCell() = default;
    /// Destroys the cached billboard mesh and both children.
    ~TreeCell();
    TreeCell(const TreeCell&) = delete;
    TreeCell& operator=(const TreeCell&) = delete;

    /// Splits the cell's trees down to leaves of at most `leafLimit`.
    void Build(const TreePlacement& placement, size_t leafLimit);
    /// Inserts one copy; false when the leaf it reaches already holds 2 x `leafLimit`: the caller rebuilds.
    bool Insert(const TreeInstance& tree, const TreePlacement& placement, size_t leafLimit);
    /// Destroys the cached billboard mesh, if any, and marks the cell as having none.
    void DestroyBillboardMesh();

    bool IsLeaf() const { return left == nullptr; }

    std::vector<TreeInstance> trees;
    /// World bounds of every tree below the cell.
    AABB bounds;
    Mesh* billboardMesh = nullptr;
    /// The view direction (0 to 8) the mesh's quads are ordered for; -1 when they must be ordered again.
    int32_t builtDirection = 0;
    int32_t viewDirection = 0;
    /// 0 no mesh; 1 drawn this frame; -1 kept from an earlier frame, not drawn yet in this one.
    int32_t meshState = 0;
    /// Of an inner cell: `left` holds the trees with normal . P + d > 0, `right` the rest.
    Plane splitPlane;
    std::unique_ptr<TreeCell> left;
    std::unique_ptr<TreeCell> right;
};

/// A root cell holding copies of all the instances, built.
std::unique_ptr<TreeCell> BuildTreeCells(const std::vector<TreeInstance>& instances, const TreePlacement& placement,
                                         size_t leafLimit);
