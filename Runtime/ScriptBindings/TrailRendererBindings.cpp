// Bindings of FenraEngine.TrailRenderer (scripting-api/rendering/TrailRenderer.cs): plain reads and stores of the
// trail's lifetime, widths and autodestruct flag.

#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    // Gives the trail behind a script handle, or null with the null-reference exception raised
    // when there is none of that class. Get and Set call it through their template argument, so it
    // is the one place where this file checks handles.
    TrailRenderer* Resolve(MonoObject* self)
    {
        TrailRenderer* trail = ManagedWrapperToObjectOfClass<TrailRenderer>(self);
        if (trail == nullptr)
            RaiseNullReferenceException(self);
        return trail;
    }
} // namespace

void RegisterTrailRendererBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::Set;
    // Each property is a pair built from Resolve and a TrailRenderer member, so a new one needs
    // only the member functions and two lines here, with names that match the managed declaration.
    Register("FenraEngine.TrailRenderer::get_time", Get<Resolve, &TrailRenderer::GetTime>);
    Register("FenraEngine.TrailRenderer::set_time", Set<Resolve, &TrailRenderer::SetTime>);
    Register("FenraEngine.TrailRenderer::get_startWidth", Get<Resolve, &TrailRenderer::GetStartWidth>);
    Register("FenraEngine.TrailRenderer::set_startWidth", Set<Resolve, &TrailRenderer::SetStartWidth>);
    Register("FenraEngine.TrailRenderer::get_endWidth", Get<Resolve, &TrailRenderer::GetEndWidth>);
    Register("FenraEngine.TrailRenderer::set_endWidth", Set<Resolve, &TrailRenderer::SetEndWidth>);
    // The flag goes through the same Get and Set templates as the float properties; the member
    // function given decides the type.
    Register("FenraEngine.TrailRenderer::get_autodestruct", Get<Resolve, &TrailRenderer::GetAutodestruct>);
    Register("FenraEngine.TrailRenderer::set_autodestruct", Set<Resolve, &TrailRenderer::SetAutodestruct>);
}
