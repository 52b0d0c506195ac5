// Rate floor 500/s: every input cooks two collision meshes, builds colliders over them and places particles on it.
// Meshes come from object files. Input: one mesh's stored bytes. Whatever they hold, the read, the loading
// thread's collision cooking (which runs before the checks) and the after-load checks must leave a mesh whose
// every sub-mesh range lies in its index buffer and whose every index names a vertex, so that drawing, bounds,
// triangle queries, the mesh colliders built from it and skinning it touch nothing outside its arrays. Particles
// placed on it in every mode stay inside its arrays, even before the checks run (placement guards itself).
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Deformation/SkinMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    /// Eight particles in each of the mesh emitter's three modes, on a mirrored and stretched object made once.
    void EmitOnMesh(Mesh& mesh)
    {
        static MeshParticleEmitter* const s_Emitter = []
        {
            Fenra::GameObject& fountain = CreateGameObject("Fountain", {"Transform", "MeshParticleEmitter"});
            fountain.GetComponent<Transform>()->SetLocalScale(Vector3f(2.0f, -1.0f, 0.5f));
            return fountain.GetComponent<MeshParticleEmitter>();
        }();
        if (s_Emitter == nullptr)
            return;
        s_Emitter->ClearParticles();
        s_Emitter->SetMesh(PPtr<Mesh>(&mesh));
        for (int mode = 0; mode < 3; ++mode)
        {
            s_Emitter->SetSystematic(mode == 0);
            s_Emitter->SetInterpolateTriangles(mode == 2);
            s_Emitter->EmitParticles(8, 0.0f);
        }
        if (s_Emitter->GetParticleCount() > 24)
            __builtin_trap();
        s_Emitter->SetMesh(PPtr<Mesh>());
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
    ReadObjectFromMemory(*mesh, std::vector<uint8_t>(data, data + size), 0);
    EmitOnMesh(*mesh);
    // Every mesh cooks both kinds while loading, as if its usage flags asked for them.
    mesh->SetMeshUsageFlags(MeshUsageFlag::kCookConvexWhileLoading | MeshUsageFlag::kCookTriangleMeshWhileLoading);
    mesh->AfterLoadThreaded();
    mesh->AfterLoad(AfterLoadMode::LoadedOnLoadingThread);

    const uint64_t indexSize = mesh->GetIndexSize();
    for (const SubMesh& subMesh : mesh->GetSubMeshes())
        if (subMesh.firstByte + uint64_t(subMesh.indexCount) * indexSize > mesh->GetIndexBuffer().size())
            __builtin_trap();
    for (uint32_t i = 0; i < mesh->GetIndexCount(); ++i)
        if (mesh->GetIndex(i) >= static_cast<uint32_t>(mesh->GetVertexCount()))
            __builtin_trap();
    for (uint32_t index : mesh->GetCollisionTriangles())
        if (index >= static_cast<uint32_t>(mesh->GetVertexCount()))
            __builtin_trap();

    // Bone weights that survive the checks name bind poses; a skinning job of one bone per bind pose then reads
    // only its own matrices, whatever the bones per vertex.
    const std::vector<Matrix4x4f>& bindPoses = mesh->GetBindPoses();
    for (const BoneInfluence& influence : mesh->GetBoneWeights())
        for (int32_t bone : influence.boneIndex)
            if (bone < 0 || (!bindPoses.empty() && static_cast<size_t>(bone) >= bindPoses.size()))
                __builtin_trap();
    if (!mesh->GetBoneWeights().empty() && !bindPoses.empty())
    {
        const std::vector<Matrix4x4f> bones(bindPoses.size());
        std::vector<Vector3f> deformed(mesh->GetVertices().size());
        for (int bonesPerVertex : {1, 2, 4})
        {
            SkinMeshInfo job;
            SetSkinLayout(job, 1);
            job.boneMatrices = bones.data();
            job.bindPoses = bindPoses.data();
            job.boneCount = static_cast<int>(bones.size());
            job.bonesPerVertex = bonesPerVertex;
            job.skin = mesh->GetSkinInfluences(bonesPerVertex);
            job.source = reinterpret_cast<const uint8_t*>(mesh->GetVertices().data());
            job.destination = reinterpret_cast<uint8_t*>(deformed.data());
            job.vertexCount = mesh->GetVertexCount();
            AABB bounds;
            job.bounds = bonesPerVertex == 2 ? &bounds : nullptr;
            if (job.skin != nullptr)
                DeformSkinnedMesh(job);
        }
    }

    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    mesh->GetSkinInfluences(2);
    mesh->Optimize();

    // Colliders of both kinds, unscaled (the shared kit meshes) and scaled (private cookings), hit by a ray.
    Fenra::GameObject& holder = CreateGameObject("Collider", {"Transform"});
    MeshCollider* collider = static_cast<MeshCollider*>(AddComponent(holder, MeshCollider::kClassID));
    if (collider != nullptr)
    {
        collider->SetSharedMesh(mesh);
        collider->SetConvex(true);
        holder.GetComponent<Transform>()->SetLocalScale(Vector3f(2.0f, -1.0f, 0.5f));
        collider->SetConvex(false);
        RaycastHit hit{};
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->Raycast(Ray(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)), 100.0f, hit, ~0u);
        if (collider->GetShape() != nullptr)
            collider->Raycast(Ray(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)), 100.0f, hit);
        CalculateRaycastTexCoord(collider, Vector2f(0.25f, 0.25f), Vector3f(0.0f, 0.0f, 0.0f), 0, 1);
    }
    // The mesh goes first: its colliders lose their shapes before its kit meshes are released.
    Object::DeleteWithAllocator(mesh);
    DestroyGameObjectHierarchy(holder);
    return 0;
}
