// Bindings of FenraEngine.GUIClip (scripting-api/gui/GUIClip.cs): the clip stack of the GUI drawing state. Calls
// that take an event rewrite the managed event's pointer in place; a null event changes nothing but the stack.

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

#include <cstdint>

namespace
{
    // The rectangle and both offsets come as pointers to the script's structs and are dereferenced
    // untested. The event is the one argument that may be null.
    void GUIClip_INTERNAL_CALL_Push(MonoObject* managedEvent, int32_t type, const Rectf* screenRect,
                                    const Vector2f* scrollOffset, const Vector2f* renderOffset,
                                    ScriptingBool resetOffset)
    {
        // The record wraps the managed event for the length of this call. It is a named local so
        // that the pointer from Get() stays usable until Push has returned; the other event-taking
        // calls follow the same pattern.
        ManagedEventRecord event(managedEvent);
        GUIClip::Push(event.Get(), type, *screenRect, *scrollOffset, *renderOffset, resetOffset != 0);
    }

    // Takes the event as Push does, because removing a clip can change the pointer position the
    // event should report.
    void GUIClip_Pop(MonoObject* managedEvent, int32_t type)
    {
        ManagedEventRecord event(managedEvent);
        GUIClip::Pop(event.Get(), type);
    }

    void GUIClip_Reapply(MonoObject* managedEvent, int32_t type)
    {
        ManagedEventRecord event(managedEvent);
        GUIClip::Reapply(event.Get(), type);
    }

    void GUIClip_Begin(MonoObject* managedEvent, int32_t type)
    {
        ManagedEventRecord event(managedEvent);
        GUIClip::Begin(event.Get(), type);
    }

    // Takes the event type but no event, so unlike Begin it has no managed pointer to rewrite.
    void GUIClip_End(int32_t type)
    {
        GUIClip::End(type);
    }

    // Needs neither event nor type, so it can be called where an exception has left the GUI code
    // without a usable event.
    void GUIClip_EndThroughException()
    {
        GUIClip::EndThroughException();
    }

    // The event is passed along with the matrix so that its pointer can be brought in line with
    // the new transform.
    void GUIClip_INTERNAL_CALL_SetMatrix(MonoObject* managedEvent, int32_t type, const Matrix4x4f* matrix)
    {
        ManagedEventRecord event(managedEvent);
        GUIClip::SetMatrix(event.Get(), type, *matrix);
    }

    // Returned by value, so a script that changes its copy has to hand it back through SetMatrix
    // for it to take effect.
    Matrix4x4f GUIClip_GetMatrix()
    {
        return GUIClip::GetMatrix();
    }

    // The bool is turned into an explicit 1 or 0, the form the managed side reads.
    ScriptingBool GUIClip_get_enabled()
    {
        return GUIClip::GetEnabled() ? 1 : 0;
    }

    void GUIClip_set_enabled(ScriptingBool enabled)
    {
        GUIClip::SetEnabled(enabled != 0);
    }

    // Works in place: the point is read, converted and written back, so the caller's original
    // value is gone afterwards. The argument type picks the point or the rectangle overload of
    // GUIClip::Unclip.
    void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* point)
    {
        *point = GUIClip::Unclip(*point);
    }

    void GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf* rect)
    {
        *rect = GUIClip::Unclip(*rect);
    }

    void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* point)
    {
        *point = GUIClip::Clip(*point);
    }

    // Differs from the three conversions above: the input is const and the result is returned, so
    // the caller's rectangle stays as it was.
    Rectf GUIClip_INTERNAL_CALL_Clip_Rect(const Rectf* rect)
    {
        return GUIClip::Clip(*rect);
    }

    Rectf GUIClip_get_topmostRect()
    {
        return GUIClip::GetTopmostRect();
    }

    Rectf GUIClip_get_visibleRect()
    {
        return GUIClip::GetVisibleRect();
    }

    // Goes to the free function SetGUIClipRect, not to a member of GUIClip as its neighbours do.
    void GUIClip_INTERNAL_CALL_SetGUIClipRect(const Rectf* rect)
    {
        SetGUIClipRect(*rect);
    }

    void GUIClip_INTERNAL_CALL_SetAbsoluteGUIScroll(const Vector2f* scroll)
    {
        GUIClip::SetAbsoluteGUIScroll(*scroll);
    }

    // Takes no event, so setting the position here does not rewrite a managed event's pointer.
    void GUIClip_INTERNAL_CALL_SetAbsoluteMousePosition(const Vector2f* position)
    {
        GUIClip::SetAbsoluteMousePosition(*position);
    }

    // The pointer is output only: what the vector held before is not read.
    void GUIClip_INTERNAL_GetAbsoluteMousePosition(Vector2f* position)
    {
        *position = GUIClip::GetAbsoluteMousePosition();
    }
} // namespace

// The Vector2 and Rect variants carry their type in the registered name, because a name without a
// parameter list could not tell two overloads apart.
void RegisterGUIClipBindings()
{
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_Push", GUIClip_INTERNAL_CALL_Push);
    InternalCalls::Register("FenraEngine.GUIClip::Pop", GUIClip_Pop);
    InternalCalls::Register("FenraEngine.GUIClip::Reapply", GUIClip_Reapply);
    InternalCalls::Register("FenraEngine.GUIClip::Begin", GUIClip_Begin);
    InternalCalls::Register("FenraEngine.GUIClip::End", GUIClip_End);
    InternalCalls::Register("FenraEngine.GUIClip::EndThroughException", GUIClip_EndThroughException);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_SetMatrix", GUIClip_INTERNAL_CALL_SetMatrix);
    InternalCalls::Register("FenraEngine.GUIClip::GetMatrix", GUIClip_GetMatrix);
    InternalCalls::Register("FenraEngine.GUIClip::get_enabled", GUIClip_get_enabled);
    InternalCalls::Register("FenraEngine.GUIClip::set_enabled", GUIClip_set_enabled);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2", GUIClip_INTERNAL_CALL_Unclip_Vector2);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_Unclip_Rect", GUIClip_INTERNAL_CALL_Unclip_Rect);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_Clip_Vector2", GUIClip_INTERNAL_CALL_Clip_Vector2);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_Clip_Rect", GUIClip_INTERNAL_CALL_Clip_Rect);
    InternalCalls::Register("FenraEngine.GUIClip::get_topmostRect", GUIClip_get_topmostRect);
    InternalCalls::Register("FenraEngine.GUIClip::get_visibleRect", GUIClip_get_visibleRect);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_SetGUIClipRect", GUIClip_INTERNAL_CALL_SetGUIClipRect);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_SetAbsoluteGUIScroll",
                            GUIClip_INTERNAL_CALL_SetAbsoluteGUIScroll);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_CALL_SetAbsoluteMousePosition",
                            GUIClip_INTERNAL_CALL_SetAbsoluteMousePosition);
    InternalCalls::Register("FenraEngine.GUIClip::INTERNAL_GetAbsoluteMousePosition",
                            GUIClip_INTERNAL_GetAbsoluteMousePosition);
}
