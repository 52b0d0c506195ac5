// Cooking and reading the kit's collision-mesh record. The record, in native byte order:
//   u32 tag "FNCM", u32 version 1, u32 kind (0 triangle mesh, 1 convex hull), u32 flags (1 flipped winding),
//   u32 point count, u32 triangle count, then the points (three floats each) and the triangles (three u32 each).
// A record is only ever read back by the kit that wrote it, but it is read as if it came from anywhere: counts
// are bounded, every block is read before it is used, and every index is checked against the points.
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitCollisionMesh.h"

#include "Runtime/Math/FloatMath.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PhysicsKit
{
    namespace
    {
        constexpr uint32_t kRecordTag = 0x4D43464Eu; // "NFCM" as bytes
        constexpr uint32_t kRecordVersion = 1;
        constexpr uint32_t kTriangleKind = 0;
        constexpr uint32_t kConvexKind = 1;
        constexpr uint32_t kFlippedRecord = 1;
        /// Far above any mesh the engine makes (65535 vertices), low enough that counts cannot overflow sizes.
        constexpr uint32_t kMaxCount = 1u << 24;
        /// Blocks are read one at a time, so a record that claims more than its stream holds fails before the
        /// memory for its claim is taken.
        constexpr uint32_t kReadBlock = 4096;

        struct SourceData
        {
            std::vector<Vector3f> points;
            std::vector<uint32_t> triangles;
        };

        /// The description's points and triangles, or false when cooking cannot use them.
        bool GatherSource(const CollisionMeshDesc& desc, bool needTriangles, SourceData& out)
        {
            if (desc.pointCount == 0 || desc.pointCount > kMaxCount || desc.points == nullptr ||
                desc.pointStride < 12 || desc.triangleCount > kMaxCount)
                return false;
            if (needTriangles && (desc.triangleCount == 0 || desc.triangles == nullptr || desc.triangleStride < 12))
                return false;
            out.points.resize(desc.pointCount);
            const uint8_t* points = static_cast<const uint8_t*>(desc.points);
            for (uint32_t i = 0; i < desc.pointCount; ++i)
            {
                std::memcpy(&out.points[i], points + size_t(i) * desc.pointStride, 12);
                if (!IsFinite(out.points[i]))
                    return false;
            }
            if (!needTriangles)
                return true;
            out.triangles.resize(size_t(desc.triangleCount) * 3);
            const uint8_t* triangles = static_cast<const uint8_t*>(desc.triangles);
            for (uint32_t i = 0; i < desc.triangleCount; ++i)
                std::memcpy(&out.triangles[size_t(i) * 3], triangles + size_t(i) * desc.triangleStride, 12);
            for (uint32_t index : out.triangles)
                if (index >= desc.pointCount)
                    return false;
            return true;
        }

        void WriteRecord(Stream& stream, uint32_t kind, uint32_t flags, const std::vector<Vector3f>& points,
                         const std::vector<uint32_t>& triangles)
        {
            stream.StoreDword(kRecordTag).StoreDword(kRecordVersion).StoreDword(kind).StoreDword(flags);
            stream.StoreDword(static_cast<uint32_t>(points.size()));
            stream.StoreDword(static_cast<uint32_t>(triangles.size() / 3));
            stream.StoreBuffer(points.data(), points.size() * sizeof(Vector3f));
            if (!triangles.empty())
                stream.StoreBuffer(triangles.data(), triangles.size() * sizeof(uint32_t));
        }

        void Flip(std::vector<uint32_t>& triangles)
        {
            for (size_t i = 0; i + 2 < triangles.size(); i += 3)
                std::swap(triangles[i + 1], triangles[i + 2]);
        }

        template <class T> bool ReadBlocks(const Stream& stream, std::vector<T>& out, size_t count)
        {
            out.clear();
            while (out.size() < count)
            {
                const size_t at = out.size();
                const size_t block = std::min<size_t>(kReadBlock, count - at);
                out.resize(at + block);
                if (!stream.ReadBuffer(out.data() + at, block * sizeof(T)))
                    return false;
            }
            return true;
        }
    } // namespace

    bool CookTriangleMesh(const CollisionMeshDesc& desc, Stream& stream)
    {
        SourceData source;
        if (!GatherSource(desc, true, source))
            return false;
        const bool flip = (desc.flags & CookFlag::kFlipNormals) != 0;
        if (flip)
            Flip(source.triangles);
        WriteRecord(stream, kTriangleKind, flip ? kFlippedRecord : 0, source.points, source.triangles);
        return true;
    }

    bool CookConvexMesh(const CollisionMeshDesc& desc, Stream& stream)
    {
        SourceData source;
        if (!GatherSource(desc, false, source))
            return false;
        btConvexHullComputer hull;
        if (hull.compute(&source.points[0].x, static_cast<int>(sizeof(Vector3f)), static_cast<int>(desc.pointCount),
                         0.0f, 0.0f) < 0.0f ||
            hull.vertices.size() == 0)
            return false;
        std::vector<Vector3f> points;
        points.reserve(static_cast<size_t>(hull.vertices.size()));
        for (int i = 0; i < hull.vertices.size(); ++i)
            points.emplace_back(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z());
        // Each face of the hull as a fan of triangles.
        std::vector<uint32_t> triangles;
        for (int f = 0; f < hull.faces.size(); ++f)
        {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const uint32_t apex = static_cast<uint32_t>(first->getSourceVertex());
            const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
            while (edge->getNextEdgeOfFace() != first)
            {
                triangles.push_back(apex);
                triangles.push_back(static_cast<uint32_t>(edge->getSourceVertex()));
                triangles.push_back(static_cast<uint32_t>(edge->getTargetVertex()));
                edge = edge->getNextEdgeOfFace();
            }
        }
        const bool flip = (desc.flags & CookFlag::kFlipNormals) != 0;
        if (flip)
            Flip(triangles);
        WriteRecord(stream, kConvexKind, flip ? kFlippedRecord : 0, points, triangles);
        return true;
    }
} // namespace PhysicsKit

namespace PhysicsKit
{
    std::unique_ptr<CollisionMesh> CollisionMesh::Read(const Stream& stream, bool convex, bool& empty)
    {
        empty = false;
        uint32_t header[6];
        if (!stream.ReadBuffer(header, sizeof(header)))
        {
            // Too short for a record: what a failed cooking leaves.
            empty = true;
            return nullptr;
        }
        const uint32_t pointCount = header[4];
        const uint32_t triangleCount = header[5];
        if (header[0] != kRecordTag || header[1] != kRecordVersion ||
            header[2] != (convex ? kConvexKind : kTriangleKind) || (header[3] & ~kFlippedRecord) != 0 ||
            pointCount == 0 || pointCount > kMaxCount || triangleCount > kMaxCount || (!convex && triangleCount == 0))
            return nullptr;
        std::vector<Vector3f> points;
        std::vector<uint32_t> triangles;
        if (!ReadBlocks(stream, points, pointCount) || !ReadBlocks(stream, triangles, size_t(triangleCount) * 3))
            return nullptr;
        for (const Vector3f& point : points)
            if (!IsFinite(point))
                return nullptr;
        for (uint32_t index : triangles)
            if (index >= pointCount)
                return nullptr;

        std::unique_ptr<CollisionMesh> mesh(new CollisionMesh());
        mesh->m_Convex = convex;
        mesh->m_Flipped = (header[3] & kFlippedRecord) != 0;
        mesh->m_Points.reserve(pointCount);
        for (const Vector3f& point : points)
            mesh->m_Points.emplace_back(point.x, point.y, point.z);
        mesh->m_Indices.assign(triangles.begin(), triangles.end());
        if (convex)
        {
            // The hull's volume by the signed tetrahedra of its faces against the origin.
            float volume = 0.0f;
            for (size_t i = 0; i + 2 < mesh->m_Indices.size(); i += 3)
            {
                const btVector3& a = mesh->m_Points[static_cast<size_t>(mesh->m_Indices[i])];
                const btVector3& b = mesh->m_Points[static_cast<size_t>(mesh->m_Indices[i + 1])];
                const btVector3& c = mesh->m_Points[static_cast<size_t>(mesh->m_Indices[i + 2])];
                volume += a.dot(b.cross(c)) / 6.0f;
            }
            mesh->m_Volume = std::fabs(volume);
            return mesh;
        }
        mesh->m_Array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(triangleCount), mesh->m_Indices.data(), static_cast<int>(3 * sizeof(int32_t)),
            static_cast<int>(pointCount), &mesh->m_Points[0][0], static_cast<int>(sizeof(btVector3)));
        mesh->m_TreeOwner = std::make_unique<btBvhTriangleMeshShape>(mesh->m_Array.get(), true, true);
        btTransform identity;
        identity.setIdentity();
        btVector3 low, high;
        mesh->m_TreeOwner->getAabb(identity, low, high);
        mesh->m_Array->setPremadeAabb(low, high);
        return mesh;
    }

    CollisionMesh::~CollisionMesh() = default;

    std::unique_ptr<btCollisionShape> CollisionMesh::MakeShape() const
    {
        if (m_Convex)
        {
            auto hull = std::make_unique<btConvexHullShape>(&m_Points[0][0], static_cast<int>(m_Points.size()),
                                                            static_cast<int>(sizeof(btVector3)));
            // The hull is the surface itself: no rounding outside it.
            hull->setMargin(0.0f);
            return hull;
        }
        auto shape = std::make_unique<btBvhTriangleMeshShape>(m_Array.get(), true, false);
        shape->setOptimizedBvh(m_TreeOwner->getOptimizedBvh());
        return shape;
    }

    bool CollisionMesh::GetSourceTriangle(int32_t triangle, btVector3 corners[3]) const
    {
        if (triangle < 0 || size_t(triangle) * 3 + 2 >= m_Indices.size())
            return false;
        const size_t at = size_t(triangle) * 3;
        corners[0] = m_Points[static_cast<size_t>(m_Indices[at])];
        // Flipping swapped the second and third corner.
        corners[1] = m_Points[static_cast<size_t>(m_Indices[at + (m_Flipped ? 2 : 1)])];
        corners[2] = m_Points[static_cast<size_t>(m_Indices[at + (m_Flipped ? 1 : 2)])];
        return true;
    }
} // namespace PhysicsKit
