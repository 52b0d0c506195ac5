// Bindings of FenraEngine.Mesh (scripting-api/rendering/Mesh.cs). Managed channel arrays are read in place: their
// elements are the engine's Vector3f, Vector4f, Vector2f, ColorRGBAf, BoneInfluence and Matrix4x4f byte for byte.
// Length and index errors are the mesh's own: it logs them and keeps its data, and the binding returns normally.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Mono/MonoCommonClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Moves mesh data between script arrays and the engine's Mesh. A setter takes the first element
// and length from ElementsOf and hands both to the mesh; a getter copies the data into a new
// managed array, so a script's edits to that array reach the mesh only when it is assigned again.
// Apart from creation, each entry point goes through Resolve, which raises for a dead handle. The
// sizes asserted here are what lets elements pass without conversion; only reading colours
// converts them.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16, "managed vector mirrors");
// AABB belongs here because the bounds functions read and write it directly through the script's
// pointer.
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(Matrix4x4f) == 64 && sizeof(AABB) == 24, "managed record mirrors");
static_assert(sizeof(BoneInfluence) == 32, "FenraEngine.BoneWeight is copied byte for byte");

namespace
{
    /// A class the script manager looked up, or null before it loaded the engine assembly.
    MonoClass* CommonClass(MonoClass* CommonMonoClasses::*slot)
    {
        // The slot is a pointer to member, so one function serves each element class; it is
        // applied to the class table only if there is a manager.
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? manager->GetCommonClasses().*slot : nullptr;
    }

    Mesh* Resolve(MonoObject* self)
    {
        Mesh* mesh = ManagedWrapperToObjectOfClass<Mesh>(self);
        // The raise does not leave the function; the null result is what makes callers stop.
        if (mesh == nullptr)
            RaiseNullReferenceException(self);
        return mesh;
    }

    /// The elements of a managed array, with its length; a null array gives none.
    template <class T> const T* ElementsOf(MonoArray* array, int& count)
    {
        count = static_cast<int>(GetManagedArrayLengthOrZero(array));
        // The address of element 0 is taken only if that element exists, so a null and an empty
        // array look the same to callers: a null pointer and count 0. Otherwise the pointer leads
        // into the managed array itself and is meant for use during the call only.
        return count > 0 ? reinterpret_cast<const T*>(mono_array_addr_with_size(array, sizeof(T), 0)) : nullptr;
    }

    template <class T> MonoArray* CopyChannel(const std::vector<T>& channel, MonoClass* elementClass)
    {
        // Null means the element class is not known yet; a channel without data gives an empty
        // array instead.
        if (elementClass == nullptr)
            return nullptr;
        // data() of an empty vector need not be null, so null is passed explicitly.
        return CreateScriptingArrayCopy(channel.empty() ? nullptr : channel.data(), channel.size(), elementClass);
    }

    MonoArray* CopyIndices(const std::vector<uint32_t>& indices)
    {
        // The unsigned indices go into an Int32 array unchanged: both types have 4 bytes, and the
        // bits are the same.
        return CreateScriptingArrayCopy(indices.empty() ? nullptr : indices.data(), indices.size(),
                                        mono_get_int32_class());
    }

    // An empty mesh with its own instance ID, behind this handle.
    void Mesh_Internal_Create(MonoObject* mono)
    {
        // The steps run in a fixed order: create, reset, connect, AfterLoad. By the time AfterLoad
        // runs, the mesh has its reset state and can be reached through its handle.
        auto* mesh = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
        if (mesh == nullptr)
            return;
        mesh->Reset();
        ConnectManagedWrapper(mono, mesh);
        mesh->AfterLoad(AfterLoadMode::CreatedOrCopied);
    }

    MonoArray* Mesh_get_vertices(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        // A dead handle and an unknown element class both give null, but only the first raises an
        // exception.
        return mesh != nullptr ? CopyChannel(mesh->GetVertices(), CommonClass(&CommonMonoClasses::vector3)) : nullptr;
    }

    // Null is refused before the mesh is looked at.
    void Mesh_set_vertices(MonoObject* self, MonoArray* values)
    {
        if (values == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        int count = 0;
        // This only looks at the array, so it can run before the mesh is resolved; nothing is
        // written until the handle has proved live.
        const Vector3f* positions = ElementsOf<Vector3f>(values, count);
        if (Mesh* mesh = Resolve(self))
            mesh->SetVertices(positions, count);
    }

    MonoArray* Mesh_get_normals(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        return mesh != nullptr ? CopyChannel(mesh->GetNormals(), CommonClass(&CommonMonoClasses::vector3)) : nullptr;
    }

    // Null is accepted here, unlike for vertices and tangents: it reaches the mesh as a null
    // pointer with count 0, just as an empty array does.
    void Mesh_set_normals(MonoObject* self, MonoArray* values)
    {
        int count = 0;
        const Vector3f* normals = ElementsOf<Vector3f>(values, count);
        if (Mesh* mesh = Resolve(self))
            mesh->SetNormals(normals, count);
    }

    MonoArray* Mesh_get_tangents(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        return mesh != nullptr ? CopyChannel(mesh->GetTangents(), CommonClass(&CommonMonoClasses::vector4)) : nullptr;
    }

    void Mesh_set_tangents(MonoObject* self, MonoArray* values)
    {
        // Tangents refuse null as vertices do, and before the handle is tested, so a null array on
        // a dead mesh raises for the array.
        if (values == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        int count = 0;
        const Vector4f* tangents = ElementsOf<Vector4f>(values, count);
        if (Mesh* mesh = Resolve(self))
            mesh->SetTangents(tangents, count);
    }

    MonoArray* Mesh_get_uv(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        return mesh != nullptr ? CopyChannel(mesh->GetUV(), CommonClass(&CommonMonoClasses::vector2)) : nullptr;
    }

    // A null array counts as an empty one, as for normals.
    void Mesh_set_uv(MonoObject* self, MonoArray* values)
    {
        int count = 0;
        const Vector2f* uv = ElementsOf<Vector2f>(values, count);
        if (Mesh* mesh = Resolve(self))
            mesh->SetUV(uv, count);
    }

    MonoArray* Mesh_get_uv2(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        // Scripts number the sets from one and the mesh from zero, so uv2 is the mesh's UV1.
        return mesh != nullptr ? CopyChannel(mesh->GetUV1(), CommonClass(&CommonMonoClasses::vector2)) : nullptr;
    }

    void Mesh_set_uv2(MonoObject* self, MonoArray* values)
    {
        int count = 0;
        const Vector2f* uv = ElementsOf<Vector2f>(values, count);
        if (Mesh* mesh = Resolve(self))
            mesh->SetUV1(uv, count);
    }

    // The mesh keeps one byte per channel; each comes back divided by 255.
    MonoArray* Mesh_get_colors(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        if (mesh == nullptr)
            return nullptr;
        // This is a reference to the mesh's own data, not a copy; the conversion below reads
        // straight from it.
        const std::vector<ColorRGBA32>& stored = mesh->GetColors();
        MonoClass* colorClass = CommonClass(&CommonMonoClasses::color);
        MonoArray* colors = colorClass != nullptr ? CreateScriptingArray(colorClass, stored.size()) : nullptr;
        // Two cases end here: null if the class or the array is missing, and an empty array if the
        // mesh has no colours. In both there is no element 0 whose address could be taken.
        if (colors == nullptr || stored.empty())
            return colors;
        auto* out = reinterpret_cast<ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0));
        // Each element is converted on its own, since bytes and floats differ in size: a stored
        // 255 becomes 1.0 and 51 becomes 0.2.
        for (size_t i = 0; i < stored.size(); ++i)
            out[i] = ColorRGBAf(stored[i]);
        return colors;
    }

    void Mesh_set_colors(MonoObject* self, MonoArray* values)
    {
        int count = 0;
        const ColorRGBAf* colors = ElementsOf<ColorRGBAf>(values, count);
        // Scripts pass floats but the mesh keeps bytes, so a colour may come back slightly
        // changed. 0.5 has no exact byte: 127 reads back as about 0.498 and 128 as about 0.502.
        if (Mesh* mesh = Resolve(self))
            mesh->SetColors(colors, count);
    }

    MonoArray* Mesh_get_boneWeights(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        return mesh != nullptr ? CopyChannel(mesh->GetBoneWeights(), CommonClass(&CommonMonoClasses::boneWeight))
                               : nullptr;
    }

    void Mesh_set_boneWeights(MonoObject* self, MonoArray* values)
    {
        int count = 0;
        // The weights are handed over in place, which is why BoneInfluence must keep the managed
        // record's exact layout and not just its size.
        const BoneInfluence* weights = ElementsOf<BoneInfluence>(values, count);
        if (Mesh* mesh = Resolve(self))
            mesh->SetBoneWeights(weights, count);
    }

    MonoArray* Mesh_get_bindposes(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        return mesh != nullptr ? CopyChannel(mesh->GetBindPoses(), CommonClass(&CommonMonoClasses::matrix4x4))
                               : nullptr;
    }

    void Mesh_set_bindposes(MonoObject* self, MonoArray* values)
    {
        int count = 0;
        // The matrices are read in place, 64 bytes apart.
        const Matrix4x4f* poses = ElementsOf<Matrix4x4f>(values, count);
        if (Mesh* mesh = Resolve(self))
            mesh->SetBindPoses(poses, count);
    }

    int32_t Mesh_get_vertexCount(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        return mesh != nullptr ? mesh->GetVertexCount() : 0;
    }

    int32_t Mesh_get_subMeshCount(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        return mesh != nullptr ? static_cast<int32_t>(mesh->GetSubMeshCount()) : 0;
    }

    // A negative count would become billions of sub-meshes as the mesh's unsigned count: it is refused.
    void Mesh_set_subMeshCount(MonoObject* self, int32_t count)
    {
        // The handle is resolved first, so a dead mesh raises for itself and the count is not
        // looked at; only one exception can result.
        Mesh* mesh = Resolve(self);
        if (mesh == nullptr)
            return;
        // Cast to unsigned, -1 would be 4294967295. Zero passes this test and goes to the mesh.
        if (count < 0)
        {
            RaiseIndexOutOfRangeException("Mesh.subMeshCount can not be negative (%d)", count);
            return;
        }
        mesh->SetSubMeshCount(static_cast<uint32_t>(count));
    }

    void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* value)
    {
        // For a dead handle the output is not written.
        if (Mesh* mesh = Resolve(self))
            *value = mesh->GetBounds();
    }

    void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* value)
    {
        if (Mesh* mesh = Resolve(self))
            mesh->SetBounds(*value);
    }

    MonoArray* Mesh_get_triangles(MonoObject* self)
    {
        Mesh* mesh = Resolve(self);
        if (mesh == nullptr)
            return nullptr;
        // The list starts empty, so a mesh that adds nothing to it gives the script an empty
        // array, not null.
        std::vector<uint32_t> indices;
        mesh->GetTriangles(indices);
        return CopyIndices(indices);
    }

    void Mesh_set_triangles(MonoObject* self, MonoArray* values)
    {
        Mesh* mesh = Resolve(self);
        if (mesh == nullptr)
            return;
        int count = 0;
        const auto* indices = ElementsOf<uint32_t>(values, count);
        // The count is set first so that sub-mesh 0 exists and is the only one when the indices
        // arrive. Assigning triangles to a mesh with three sub-meshes therefore leaves it with
        // one.
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(indices, static_cast<uint32_t>(count), 0, false);
    }

    // A negative sub-mesh index reaches the mesh as a large unsigned one, which it reports as out of bounds.
    MonoArray* Mesh_GetTriangles(MonoObject* self, int32_t subMesh)
    {
        // One sub-mesh is read here, where the triangles property asks the mesh for its triangles
        // as a whole.
        Mesh* mesh = Resolve(self);
        if (mesh == nullptr)
            return nullptr;
        std::vector<uint32_t> indices;
        mesh->GetSubMeshTriangles(indices, static_cast<uint32_t>(subMesh));
        return CopyIndices(indices);
    }

    void Mesh_SetTriangles(MonoObject* self, MonoArray* values, int32_t subMesh)
    {
        int count = 0;
        const auto* indices = ElementsOf<uint32_t>(values, count);
        // Only the given sub-mesh is addressed, and the sub-mesh count is not changed here, unlike
        // in the triangles property. The script's ints are read as unsigned, so a negative vertex
        // index arrives as a very large one.
        if (Mesh* mesh = Resolve(self))
            mesh->SetIndices(indices, static_cast<uint32_t>(count), static_cast<uint32_t>(subMesh), false);
    }

    MonoArray* Mesh_GetTriangleStrip(MonoObject* self, int32_t subMesh)
    {
        Mesh* mesh = Resolve(self);
        if (mesh == nullptr)
            return nullptr;
        std::vector<uint32_t> indices;
        // The indices come back in strip order, where each index after the first two adds a
        // triangle: 5 indices describe 3 triangles.
        mesh->GetTriangleStrip(indices, static_cast<uint32_t>(subMesh));
        return CopyIndices(indices);
    }

    void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* values, int32_t subMesh)
    {
        int count = 0;
        const auto* indices = ElementsOf<uint32_t>(values, count);
        // The final true marks the indices as a strip; SetTriangles makes the same call with false
        // for separate triangles.
        if (Mesh* mesh = Resolve(self))
            mesh->SetIndices(indices, static_cast<uint32_t>(count), static_cast<uint32_t>(subMesh), true);
    }

    // Unlike SetTriangles, the collision triangles are left as they are.
    void Mesh_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* values, ScriptingBool strip,
                                                        int32_t subMesh)
    {
        int count = 0;
        const auto* indices = ElementsOf<uint32_t>(values, count);
        // The strip flag is the only one passed; a plain triangle list passes 0, so nothing in the
        // flags asks for a collision rebuild.
        if (Mesh* mesh = Resolve(self))
            mesh->SetIndicesWithFlags(indices, static_cast<uint32_t>(count), static_cast<uint32_t>(subMesh),
                                      strip != 0 ? MeshIndexFlag::kStrip : 0);
    }

    // The elements are read in place at the runtime's layout (MonoLayouts checks it against the mirror); a null or
    // destroyed mesh reference becomes an instance the combiner skips.
    void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, ScriptingBool mergeSubMeshes,
                            ScriptingBool useMatrices)
    {
        using Element = MonoLayouts::ScriptingCombineInstance;
        // A null array counts as no instances; the combiner is still called, with an empty list.
        const uintptr_t count = GetManagedArrayLengthOrZero(combine);
        CombineInstances instances(count);
        for (uintptr_t i = 0; i < count; ++i)
        {
            // The element size is the stride, so it must equal the managed struct's size or each
            // element after the first would be read from the wrong place.
            const auto* element =
                reinterpret_cast<const Element*>(mono_array_addr_with_size(combine, sizeof(Element), i));
            // This lookup does not go through Resolve, so a missing source mesh raises nothing and
            // the other instances are still combined.
            instances[i].mesh = ManagedWrapperToObjectOfClass<Mesh>(element->mesh);
            instances[i].subMeshIndex = element->subMeshIndex;
            // The byte count comes from the managed side's matrix, which is a plain array in the
            // mirror, and the bytes are copied without reordering.
            std::memcpy(instances[i].transform.m_Data, element->transform, sizeof(element->transform));
        }
        // The output is resolved last, after the instances have been read; with a dead handle the
        // list is thrown away and the exception remains.
        if (Mesh* output = Resolve(self))
            CombineMeshes(instances, *output, mergeSubMeshes != 0, useMatrices != 0);
    }

    // Turns a Mesh method without arguments or result into a function that can be registered. The
    // method is a template argument, so Clear, Optimize and the two recalculations each get their
    // own function, with the same handle check.
    template <void (Mesh::*Operation)()> void MeshOperation(MonoObject* mesh)
    {
        if (Mesh* resolved = Resolve(mesh))
            (resolved->*Operation)();
    }
} // namespace

void RegisterMeshBindings()
{
    using InternalCalls::Register;
    // The texts are Mono's lookup keys and must match the managed declarations exactly, including
    // case: get_triangles and GetTriangles are different functions.
    Register("FenraEngine.Mesh::Internal_Create", Mesh_Internal_Create);
    Register("FenraEngine.Mesh::INTERNAL_CALL_Clear", MeshOperation<&Mesh::Clear>);
    Register("FenraEngine.Mesh::get_vertices", Mesh_get_vertices);
    Register("FenraEngine.Mesh::set_vertices", Mesh_set_vertices);
    Register("FenraEngine.Mesh::get_normals", Mesh_get_normals);
    Register("FenraEngine.Mesh::set_normals", Mesh_set_normals);
    Register("FenraEngine.Mesh::get_tangents", Mesh_get_tangents);
    Register("FenraEngine.Mesh::set_tangents", Mesh_set_tangents);
    Register("FenraEngine.Mesh::get_uv", Mesh_get_uv);
    Register("FenraEngine.Mesh::set_uv", Mesh_set_uv);
    Register("FenraEngine.Mesh::get_uv2", Mesh_get_uv2);
    Register("FenraEngine.Mesh::set_uv2", Mesh_set_uv2);
    Register("FenraEngine.Mesh::get_colors", Mesh_get_colors);
    Register("FenraEngine.Mesh::set_colors", Mesh_set_colors);
    Register("FenraEngine.Mesh::get_boneWeights", Mesh_get_boneWeights);
    Register("FenraEngine.Mesh::set_boneWeights", Mesh_set_boneWeights);
    Register("FenraEngine.Mesh::get_bindposes", Mesh_get_bindposes);
    Register("FenraEngine.Mesh::set_bindposes", Mesh_set_bindposes);
    Register("FenraEngine.Mesh::get_vertexCount", Mesh_get_vertexCount);
    Register("FenraEngine.Mesh::get_subMeshCount", Mesh_get_subMeshCount);
    Register("FenraEngine.Mesh::set_subMeshCount", Mesh_set_subMeshCount);
    Register("FenraEngine.Mesh::INTERNAL_get_bounds", Mesh_INTERNAL_get_bounds);
    Register("FenraEngine.Mesh::INTERNAL_set_bounds", Mesh_INTERNAL_set_bounds);
    Register("FenraEngine.Mesh::INTERNAL_CALL_RecalculateBounds", MeshOperation<&Mesh::RecalculateBounds>);
    Register("FenraEngine.Mesh::INTERNAL_CALL_RecalculateNormals", MeshOperation<&Mesh::RecalculateNormals>);
    Register("FenraEngine.Mesh::INTERNAL_CALL_Optimize", MeshOperation<&Mesh::Optimize>);
    Register("FenraEngine.Mesh::get_triangles", Mesh_get_triangles);
    Register("FenraEngine.Mesh::CombineMeshes", Mesh_CombineMeshes);
    Register("FenraEngine.Mesh::set_triangles", Mesh_set_triangles);
    Register("FenraEngine.Mesh::GetTriangles", Mesh_GetTriangles);
    Register("FenraEngine.Mesh::SetTriangles", Mesh_SetTriangles);
    Register("FenraEngine.Mesh::GetTriangleStrip", Mesh_GetTriangleStrip);
    Register("FenraEngine.Mesh::SetTriangleStrip", Mesh_SetTriangleStrip);
    Register("FenraEngine.Mesh::SetTrianglesDontRebuildCollisionTriangles",
             Mesh_SetTrianglesDontRebuildCollisionTriangles);
}
