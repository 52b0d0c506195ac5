// Bindings of FenraEngine.MeshFilter (scripting-api/rendering/MeshFilter.cs).

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    MeshFilter* Resolve(MonoObject* self)
    {
        MeshFilter* filter = ManagedWrapperToObjectOfClass<MeshFilter>(self);
        if (filter == nullptr)
            RaiseNullReferenceException(self);
        return filter;
    }

    MonoObject* MeshFilter_get_sharedMesh(MonoObject* self)
    {
        MeshFilter* filter = Resolve(self);
        return filter != nullptr ? ObjectToManagedWrapper(filter->GetSharedMesh()) : nullptr;
    }

    // A null or destroyed mesh leaves the filter without one.
    void MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* mesh)
    {
        if (MeshFilter* filter = Resolve(self))
            filter->SetSharedMesh(ManagedWrapperToObjectOfClass<Mesh>(mesh));
    }

    // The filter's own copy, made on the first read; the shared mesh is left as it is.
    MonoObject* MeshFilter_get_mesh(MonoObject* self)
    {
        MeshFilter* filter = Resolve(self);
        return filter != nullptr ? ObjectToManagedWrapper(filter->GetInstantiatedMesh()) : nullptr;
    }
} // namespace

void RegisterMeshFilterBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.MeshFilter::get_sharedMesh", MeshFilter_get_sharedMesh);
    Register("FenraEngine.MeshFilter::set_sharedMesh", MeshFilter_set_sharedMesh);
    Register("FenraEngine.MeshFilter::get_mesh", MeshFilter_get_mesh);
    Register("FenraEngine.MeshFilter::set_mesh", MeshFilter_set_sharedMesh);
}
