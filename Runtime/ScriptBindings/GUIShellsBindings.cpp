// Bindings of FenraEngine.GUIUtility and FenraEngine.Event (scripting-api/gui/GUIShells.cs).

#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

#include <cstdint>

namespace
{
    // The control with keyboard focus; it belongs to the GUI state, which holds it once the GUI exists.
    int32_t s_KeyboardControl = 0;

    int32_t GUIUtility_Internal_GetKeyboardControl()
    {
        return s_KeyboardControl;
    }

    void GUIUtility_Internal_SetKeyboardControl(int32_t control)
    {
        s_KeyboardControl = control;
    }

    // The finalizer's call: nothing else can reach the event any more, so the copy goes at once on the finalizer
    // thread.
    void Event_Cleanup(MonoObject* self)
    {
        ReleaseManagedEventCommandName(self);
    }
} // namespace

void RegisterGUIShellsBindings()
{
    InternalCalls::Register("FenraEngine.GUIUtility::Internal_GetKeyboardControl",
                            GUIUtility_Internal_GetKeyboardControl);
    InternalCalls::Register("FenraEngine.GUIUtility::Internal_SetKeyboardControl",
                            GUIUtility_Internal_SetKeyboardControl);
    InternalCalls::Register("FenraEngine.Event::Cleanup", Event_Cleanup);
}
