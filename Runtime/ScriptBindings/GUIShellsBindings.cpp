// Bindings of FenraEngine.GUIUtility, FenraEngine.IDList and FenraEngine.Event (scripting-api/gui/GUIShells.cs).

#include "Runtime/GUI/GUIState.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdint>

namespace
{
    // The control with keyboard focus; it belongs to the GUI state, which holds it once the GUI exists.
    int32_t s_KeyboardControl = 0;

    // Returns the last value the setter stored, or 0 before the first call.
    int32_t GUIUtility_Internal_GetKeyboardControl()
    {
        return s_KeyboardControl;
    }

    // The control ID is stored without a check; nothing here tests whether such a control exists.
    void GUIUtility_Internal_SetKeyboardControl(int32_t control)
    {
        s_KeyboardControl = control;
    }

    // A handle of 0 means that no managed list has been made, and null is returned instead of
    // asking the runtime for the target of such a handle. RegisterGUIUtilityBindings registers the
    // same name with an identical body, so a change here has to be made there too.
    MonoObject* GUIUtility_GetInGameWindowsIDList()
    {
        const uint32_t handle = GetGUIState().inGameWindowsIDList.GetManagedHandle();
        return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
    }

    // The owner of a behaviour's list clears the wrapper's address when it is destroyed.
    IDList* NativeList(MonoObject* self)
    {
        // A null wrapper and a cleared address both come out as null, so the callers below report
        // the two cases with the same exception. The list is only borrowed and must not be deleted
        // here.
        return self != nullptr
                   ? static_cast<IDList*>(reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr)
                   : nullptr;
    }

    void IDList_ResetIdx(MonoObject* self)
    {
        IDList* list = NativeList(self);
        if (list == nullptr)
        {
            // Raising does not leave the function, so the return after it is what keeps the null
            // list from being used.
            RaiseNullReferenceExceptionFormat("ResetIDx accessing GUI state from destroyed monobehaviour");
            return;
        }
        list->ResetIdx();
    }

    int32_t IDList_CalculateNextFromHintList(MonoObject* self, int32_t hint)
    {
        IDList* list = NativeList(self);
        if (list == nullptr)
        {
            RaiseNullReferenceExceptionFormat(
                "CalculateNextFromHintList accessing GUI state from destroyed monobehaviour");
            // The 0 only fills the return value; the raised exception is what tells the script
            // that no ID was calculated.
            return 0;
        }
        return list->CalculateNextFromHintList(hint);
    }

    void IDList_Internal_SkipToControlID(MonoObject* self, int32_t id)
    {
        IDList* list = NativeList(self);
        if (list == nullptr)
        {
            RaiseNullReferenceExceptionFormat("SkipToControlID accessing GUI state from destroyed monobehaviour");
            return;
        }
        // The ID is handed on unchecked; from here on the list decides what it means.
        list->SkipToControlID(id);
    }

    // The finalizer's call: nothing else can reach the event any more, so the copy goes at once on the finalizer
    // thread.
    void Event_Cleanup(MonoObject* self)
    {
        ReleaseManagedEventCommandName(self);
    }
} // namespace

// The names have to match the managed declarations letter for letter, and a function's parameters
// have to be changed together with its managed declaration.
void RegisterGUIShellsBindings()
{
    InternalCalls::Register("FenraEngine.GUIUtility::Internal_GetKeyboardControl",
                            GUIUtility_Internal_GetKeyboardControl);
    InternalCalls::Register("FenraEngine.GUIUtility::Internal_SetKeyboardControl",
                            GUIUtility_Internal_SetKeyboardControl);
    InternalCalls::Register("FenraEngine.GUIUtility::GetInGameWindowsIDList", GUIUtility_GetInGameWindowsIDList);
    InternalCalls::Register("FenraEngine.IDList::ResetIdx", IDList_ResetIdx);
    InternalCalls::Register("FenraEngine.IDList::CalculateNextFromHintList", IDList_CalculateNextFromHintList);
    InternalCalls::Register("FenraEngine.IDList::Internal_SkipToControlID", IDList_Internal_SkipToControlID);
    InternalCalls::Register("FenraEngine.Event::Cleanup", Event_Cleanup);
}
