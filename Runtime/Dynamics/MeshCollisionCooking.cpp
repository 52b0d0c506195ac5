/*
 * Turns a mesh's collision arrays into the kit's cooked stream and then into kit meshes, along two
 * routes. CreatePhysicsMesh cooks and creates in one call, while the table behind
 * GetMeshCollisionCooking splits the same work into a cook step and a later create step. Both
 * routes cook through CookCollisionMesh, so its checks cover either. The shared getters add a
 * cache on top: they look in the mesh's slot first, and store what they create together with the
 * matching release function.
 */
#include "Runtime/Dynamics/MeshCollisionCooking.h"

#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/Log.h"

#include <string>
#include <vector>

namespace
{
    // Bits of the transform type. Type 1 has none of them (1 & 14 = 0), so the matrix passed with
    // it is ignored and the mesh's own positions are used.
    constexpr int32_t kScalesOrMirrors = 2 | 4 | 8;
    constexpr int32_t kMirrors = 8;

    /// What is wrong with the mesh's collision data, or null.
    const char* CollisionDataFault(const Mesh& mesh)
    {
        const std::vector<uint32_t>& triangles = mesh.GetCollisionTriangles();
        const int32_t vertexCount = mesh.GetCollisionVertexCount();
        // Once this passes, casting the count to unsigned is exact and reading that many positions
        // stays inside the array.
        if (vertexCount < 0 || static_cast<size_t>(vertexCount) > mesh.GetVertices().size())
            return "its collision vertex count exceeds its vertices";
        if (triangles.size() % 3 != 0)
            return "its collision index count is not a multiple of 3";
        // With a vertex count of 4, index 3 passes and index 4 fails even if the mesh holds more
        // positions, because the kit is only told about the first 4.
        for (uint32_t index : triangles)
            if (index >= static_cast<uint32_t>(vertexCount))
                return "its collision triangles refer to vertices that do not exist";
        return nullptr;
    }

    void ReleaseSharedTriangleMesh(void* object)
    {
        ReleasePhysicsMesh(static_cast<PhysicsKit::CollisionMesh*>(object), false);
    }

    void ReleaseSharedConvexMesh(void* object)
    {
        ReleasePhysicsMesh(static_cast<PhysicsKit::CollisionMesh*>(object), true);
    }

    void* CookStreamOnLoadingThread(const Mesh& mesh, bool convex)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        MemoryStream* stream = new MemoryStream(nullptr, 0);
        CookCollisionMesh(mesh, convex, identity, 1, *stream);
        return stream;
    }

    // The cast back matters: deleting through a void pointer would not run the stream's
    // destructor.
    void ReleaseCookedStream(void* stream)
    {
        delete static_cast<MemoryStream*>(stream);
    }

    // Leaves the stream alone, so the caller still has to pass it to ReleaseCookedStream, whatever
    // comes back.
    void* CreateFromCookedStream(const Mesh& mesh, void* stream, bool convex)
    {
        PhysicsKit::SDK* sdk = GetPhysicsSDK();
        // The mesh's checks may have emptied the data the stream was cooked from.
        if (sdk == nullptr || mesh.GetCollisionTriangles().size() <= 2 || mesh.GetCollisionVertexCount() == 0)
            return nullptr;
        const MemoryStream& cooked = *static_cast<MemoryStream*>(stream);
        return convex ? sdk->CreateConvexMesh(cooked) : sdk->CreateTriangleMesh(cooked);
    }

    // The three release functions have the same signature, so the compiler would not notice two of
    // them swapped here.
    const MeshCollisionCooking s_Cooking = {&CookStreamOnLoadingThread, &ReleaseCookedStream, &CreateFromCookedStream,
                                            &ReleaseSharedTriangleMesh, &ReleaseSharedConvexMesh};

    PhysicsKit::CollisionMesh* GetSharedMesh(Mesh& mesh, bool convex)
    {
        if (void* shared = mesh.GetSharedCollisionObject(convex))
            return static_cast<PhysicsKit::CollisionMesh*>(shared);
        Matrix4x4f identity;
        identity.SetIdentity();
        PhysicsKit::CollisionMesh* created = CreatePhysicsMesh(mesh, convex, identity, 1);
        // The slot sees only a void pointer, so the release function stored beside it must match
        // the convex flag.
        if (created != nullptr)
            mesh.SetSharedCollisionObject(convex, created,
                                          convex ? &ReleaseSharedConvexMesh : &ReleaseSharedTriangleMesh);
        return created;
    }
} // namespace

bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, int32_t transformType,
                       MemoryStream& stream, const char** fault)
{
    const std::vector<uint32_t>& triangles = mesh.GetCollisionTriangles();
    const int32_t vertexCount = mesh.GetCollisionVertexCount();
    // Cleared first so that, after a false result, a null fault means too little data or a refusal
    // by the kit.
    if (fault != nullptr)
        *fault = nullptr;
    // Tested before the consistency check: a mesh with 2 indices fails quietly here, although 2 %
    // 3 is not 0 either.
    if (triangles.size() <= 2 || vertexCount == 0)
        return false;
    if (const char* problem = CollisionDataFault(mesh))
    {
        if (fault != nullptr)
            *fault = problem;
        return false;
    }
    const Vector3f* points = mesh.GetVertices().data();
    // Declared at function level because the description may point into it until the cooking call
    // returns; the same holds for the doubled indices.
    std::vector<Vector3f> scaled;
    if ((transformType & kScalesOrMirrors) != 0)
    {
        scaled.resize(static_cast<size_t>(vertexCount));
        for (size_t i = 0; i < scaled.size(); ++i)
            scaled[i] = scale.MultiplyVector3(points[i]);
        points = scaled.data();
    }
    // The kit's cooking wants at least two triangles: a lone one is passed twice.
    uint32_t doubled[6];
    PhysicsKit::CollisionMeshDesc desc;
    desc.pointCount = static_cast<uint32_t>(vertexCount);
    desc.points = points;
    desc.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    desc.triangles = triangles.data();
    // Indices 5, 6, 7 become 5, 6, 7, 5, 6, 7, as i % 3 runs 0, 1, 2, 0, 1, 2.
    if (desc.triangleCount == 1)
    {
        for (int i = 0; i < 6; ++i)
            doubled[i] = triangles[static_cast<size_t>(i % 3)];
        desc.triangles = doubled;
        desc.triangleCount = 2;
    }
    // Mirroring reverses the winding of a triangle, so its normal would otherwise point to the
    // wrong side.
    if ((transformType & kMirrors) != 0)
        desc.flags |= PhysicsKit::CookFlag::kFlipNormals;
    if (convex)
    {
        desc.flags |= PhysicsKit::CookFlag::kComputeConvex;
        return PhysicsKit::CookConvexMesh(desc, stream);
    }
    return PhysicsKit::CookTriangleMesh(desc, stream);
}

PhysicsKit::CollisionMesh* CreatePhysicsMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale,
                                             int32_t transformType)
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0);
    const char* fault = nullptr;
    if (!CookCollisionMesh(mesh, convex, scale, transformType, stream, &fault))
    {
        if (fault != nullptr)
            FENRA_ERROR_OBJECT(std::string("Mesh '") + mesh.GetName() + "' cannot be used for collision: " + fault +
                                   ".",
                               mesh.GetInstanceID());
        return nullptr;
    }
    return convex ? sdk->CreateConvexMesh(stream) : sdk->CreateTriangleMesh(stream);
}

// The flag must be the one the mesh was created with, since the kit releases the two kinds through
// separate calls.
void ReleasePhysicsMesh(PhysicsKit::CollisionMesh* kitMesh, bool convex)
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (kitMesh == nullptr || sdk == nullptr)
        return;
    if (convex)
        sdk->ReleaseConvexMesh(*kitMesh);
    else
        sdk->ReleaseTriangleMesh(*kitMesh);
}

PhysicsKit::CollisionMesh* GetSharedConvexMesh(Mesh& mesh)
{
    return GetSharedMesh(mesh, true);
}

PhysicsKit::CollisionMesh* GetSharedTriangleMesh(Mesh& mesh)
{
    return GetSharedMesh(mesh, false);
}

const MeshCollisionCooking& GetMeshCollisionCooking()
{
    return s_Cooking;
}
