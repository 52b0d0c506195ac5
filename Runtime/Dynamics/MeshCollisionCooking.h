#pragma once
// The physics half of a mesh's collision data: cooking the mesh's collision vertices and triangles into the
// kit's record, creating kit meshes from it, and the two kit meshes each mesh shares with every unscaled mesh
// collider (kept in the mesh's slots, released when the mesh goes). Mesh data comes from files: everything is
// checked here before the kit sees it, because the loading thread cooks before the mesh's own checks run.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class Mesh;
class MemoryStream;
struct MeshCollisionCooking;

/// Cooks the mesh's collision data into the stream: the first "m_CollisionVertexCount" positions (through the
/// matrix's 3x3 part when the transform type scales or mirrors, bits 2, 4 or 8) and the collision triangles (a
/// single triangle passed twice), with flipped winding under a mirroring transform (bit 8). False, writing
/// nothing, for fewer than three indices or a vertex count of 0, for data the mesh does not hold (a vertex count
/// beyond the positions, an index count not a multiple of 3, an index beyond the vertex count; `fault` then says
/// which), and when the kit refuses it.
bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, int32_t transformType,
                       MemoryStream& stream, const char** fault = nullptr);
/// A new kit mesh from the mesh's collision data, owned by the caller (ReleasePhysicsMesh); null when there is
/// no usable data (inconsistent data logs one error naming the mesh) or no kit.
PhysicsKit::CollisionMesh* CreatePhysicsMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale,
                                             int32_t transformType);
void ReleasePhysicsMesh(PhysicsKit::CollisionMesh* kitMesh, bool convex);
/// The mesh's shared kit mesh, cooked unscaled on the first request and kept by the mesh; a failed cooking
/// stores nothing, so the next request tries again.
PhysicsKit::CollisionMesh* GetSharedConvexMesh(Mesh& mesh);
PhysicsKit::CollisionMesh* GetSharedTriangleMesh(Mesh& mesh);
/// What meshes call for their loading-thread cooking (see SetMeshCollisionCooking).
const MeshCollisionCooking& GetMeshCollisionCooking();
