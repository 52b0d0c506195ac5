// Bindings of FenraEngine.LineRenderer (scripting-api/rendering/LineRenderer.cs): the points, widths, colours and
// space of a line.

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    // Takes script calls on a line handle, finds the native LineRenderer behind it and passes the
    // arguments on. Resolve is the common gate: when the handle yields no line it raises the
    // null-reference exception and gives null, and the caller then does nothing. The hand-written
    // functions call it themselves, while the useWorldSpace accessors receive it as a template
    // argument. The registration function at the end ties each function to its managed name.
    LineRenderer* Resolve(MonoObject* self)
    {
        LineRenderer* line = ManagedWrapperToObjectOfClass<LineRenderer>(self);
        if (line == nullptr)
            RaiseNullReferenceException(self);
        return line;
    }

    void LineRenderer_INTERNAL_CALL_SetWidth(MonoObject* self, float startWidth, float endWidth)
    {
        if (LineRenderer* line = Resolve(self))
            line->SetWidth(startWidth, endWidth);
    }

    void LineRenderer_INTERNAL_CALL_SetColors(MonoObject* self, ColorRGBAf* startColor, ColorRGBAf* endColor)
    {
        // The colours arrive by address and are read only once the handle has resolved.
        if (LineRenderer* line = Resolve(self))
            line->SetColors(*startColor, *endColor);
    }

    void LineRenderer_INTERNAL_CALL_SetVertexCount(MonoObject* self, int32_t count)
    {
        if (LineRenderer* line = Resolve(self))
            line->SetVertexCount(count);
    }

    void LineRenderer_INTERNAL_CALL_SetPosition(MonoObject* self, int32_t index, Vector3f* position)
    {
        // The index goes on as the script gave it; this binding applies no range to it.
        if (LineRenderer* line = Resolve(self))
            line->SetPosition(index, *position);
    }
} // namespace

void RegisterLineRendererBindings()
{
    using InternalCalls::Register;
    // Mono finds an internal call by this text, so namespace, class and method must match the
    // managed declaration exactly.
    Register("FenraEngine.LineRenderer::INTERNAL_CALL_SetWidth", LineRenderer_INTERNAL_CALL_SetWidth);
    Register("FenraEngine.LineRenderer::INTERNAL_CALL_SetColors", LineRenderer_INTERNAL_CALL_SetColors);
    Register("FenraEngine.LineRenderer::INTERNAL_CALL_SetVertexCount", LineRenderer_INTERNAL_CALL_SetVertexCount);
    Register("FenraEngine.LineRenderer::INTERNAL_CALL_SetPosition", LineRenderer_INTERNAL_CALL_SetPosition);
    Register("FenraEngine.LineRenderer::get_useWorldSpace",
             PropertyAccessors::Get<Resolve, &LineRenderer::GetUseWorldSpace>);
    Register("FenraEngine.LineRenderer::set_useWorldSpace",
             PropertyAccessors::Set<Resolve, &LineRenderer::SetUseWorldSpace>);
}
