// Meshes come from object files. Input: one mesh's stored bytes. Whatever they hold, the read and the after-load
// checks must leave a mesh whose every sub-mesh range lies in its index buffer and whose every index names a
// vertex, so that drawing, bounds and triangle queries touch nothing outside its arrays.
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
    ReadObjectFromMemory(*mesh, std::vector<uint8_t>(data, data + size), 0);
    mesh->AfterLoad(AfterLoadMode::LoadedOnMainThread);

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

    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    mesh->GetSkinInfluences(2);
    mesh->Optimize();
    Object::DeleteWithAllocator(mesh);
    return 0;
}
