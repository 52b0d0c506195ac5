// Bindings of FenraEngine.OcclusionArea (scripting-api/rendering/OcclusionArea.cs): the box's centre and size,
// stored as given.

#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    /// The area behind the handle; a null or destroyed one raises the null-reference exception and gives null.
    OcclusionArea* Resolve(MonoObject* self)
    {
        OcclusionArea* area = ManagedWrapperToObjectOfClass<OcclusionArea>(self);
        if (area == nullptr)
            RaiseNullReferenceException(self);
        return area;
    }
} // namespace

void RegisterOcclusionAreaBindings()
{
    using PropertyAccessors::GetInto;
    using PropertyAccessors::SetFrom;
    InternalCalls::Register("FenraEngine.OcclusionArea::INTERNAL_get_center",
                            GetInto<Resolve, &OcclusionArea::GetCenter>);
    InternalCalls::Register("FenraEngine.OcclusionArea::INTERNAL_set_center",
                            SetFrom<Resolve, &OcclusionArea::SetCenter>);
    InternalCalls::Register("FenraEngine.OcclusionArea::INTERNAL_get_size", GetInto<Resolve, &OcclusionArea::GetSize>);
    InternalCalls::Register("FenraEngine.OcclusionArea::INTERNAL_set_size", SetFrom<Resolve, &OcclusionArea::SetSize>);
}
