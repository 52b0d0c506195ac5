#pragma once
// The kit's cooked collision meshes, for the kit's own code only (it includes Bullet). A mesh is read from the
// record cooking wrote; it keeps its points and triangles and, for a triangle mesh, the bounding-volume tree that
// every shape made from it shares, so a hundred shapes of one mesh build the tree once.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace PhysicsKit
{
    class CollisionMesh
    {
    public:
        /// The mesh a stream's record describes, or null: `empty` tells a stream with no record at all apart from
        /// a damaged or foreign one.
        static std::unique_ptr<CollisionMesh> Read(const Stream& stream, bool convex, bool& empty);
        ~CollisionMesh();
        CollisionMesh(const CollisionMesh&) = delete;
        CollisionMesh& operator=(const CollisionMesh&) = delete;

        bool IsConvex() const { return m_Convex; }
        /// Triangle windings were reversed when cooked.
        bool IsFlipped() const { return m_Flipped; }
        const std::vector<btVector3>& GetPoints() const { return m_Points; }
        /// Three per triangle.
        const std::vector<int32_t>& GetIndices() const { return m_Indices; }
        /// The enclosed volume of a convex hull; 0 for a triangle mesh.
        float GetVolume() const { return m_Volume; }
        /// A new Bullet shape over this mesh: a triangle mesh shares the tree, a hull copies its points.
        std::unique_ptr<btCollisionShape> MakeShape() const;
        /// The corners of a cooked triangle in the order the source gave them (whatever the cooked winding).
        bool GetSourceTriangle(int32_t triangle, btVector3 corners[3]) const;

        /// Shapes made from the mesh; the SDK frees a released mesh when the last of them goes.
        int32_t users = 0;
        bool released = false;

    private:
        CollisionMesh() = default;

        bool m_Convex = false;
        bool m_Flipped = false;
        float m_Volume = 0.0f;
        std::vector<btVector3> m_Points;
        std::vector<int32_t> m_Indices;
        std::unique_ptr<btTriangleIndexVertexArray> m_Array;
        std::unique_ptr<btBvhTriangleMeshShape> m_TreeOwner;
    };
} // namespace PhysicsKit
