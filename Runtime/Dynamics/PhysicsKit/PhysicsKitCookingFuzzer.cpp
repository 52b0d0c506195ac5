// The kit reads its collision meshes back from cooked records in streams. Input: a stream's bytes. Whatever they
// hold, creating a triangle or convex mesh from them either refuses or gives a mesh whose every index names a
// point, and a shape made from it answers a ray.
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitCollisionMesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    class QuietOutput final : public PhysicsKit::OutputStream
    {
    public:
        void ReportError(PhysicsKit::ErrorCode, const char*, const char*, int32_t) override {}
        void Print(const char*) override {}
    };

    void Exercise(PhysicsKit::SDK& sdk, PhysicsKit::Scene& scene, PhysicsKit::CollisionMesh& mesh, bool convex)
    {
        for (int32_t index : mesh.GetIndices())
            if (index < 0 || static_cast<size_t>(index) >= mesh.GetPoints().size())
                __builtin_trap();
        PhysicsKit::ShapeDesc desc;
        desc.type = convex ? PhysicsKit::ShapeType::Convex : PhysicsKit::ShapeType::TriangleMesh;
        desc.mesh = &mesh;
        if (PhysicsKit::Actor* actor = scene.CreateStaticActor(desc, PhysicsKit::Pose()))
        {
            PhysicsKit::RaycastHitInfo hit;
            scene.RaycastClosestShape(Vector3f(0.1f, 100.0f, 0.2f), Vector3f(0.0f, -1.0f, 0.0f), 1000.0f, ~0u, hit);
            scene.ReleaseActor(*actor);
        }
        if (convex)
            sdk.ReleaseConvexMesh(mesh);
        else
            sdk.ReleaseTriangleMesh(mesh);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietOutput s_Output;
    static std::unique_ptr<PhysicsKit::SDK> s_SDK = PhysicsKit::CreateSDK(s_Output);
    static PhysicsKit::Scene* s_Scene = s_SDK->CreateScene();
    std::vector<uint8_t> bytes(data, data + size);
    for (bool convex : {false, true})
    {
        MemoryStream stream(bytes.data(), bytes.size());
        PhysicsKit::CollisionMesh* mesh = convex ? s_SDK->CreateConvexMesh(stream) : s_SDK->CreateTriangleMesh(stream);
        if (mesh != nullptr)
            Exercise(*s_SDK, *s_Scene, *mesh, convex);
    }
    return 0;
}
