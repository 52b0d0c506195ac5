// Bindings of FenraEngine.GUIUtility (scripting-api/gui/GUIShells.cs).

#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"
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
}

void RegisterGUIUtilityBindings()
{
    InternalCalls::Register("FenraEngine.GUIUtility::Internal_GetKeyboardControl",
                            GUIUtility_Internal_GetKeyboardControl);
    InternalCalls::Register("FenraEngine.GUIUtility::Internal_SetKeyboardControl",
                            GUIUtility_Internal_SetKeyboardControl);
}
