// Bindings of FenraEngine.IDList (scripting-api/gui/IDList.cs): a behaviour's native control-ID list, reached
// through the address its managed wrapper holds.

#include "Runtime/GUI/GUIState.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdint>

namespace
{
    // The owner of a behaviour's list clears the wrapper's address when it is destroyed.
    IDList* NativeList(MonoObject* self)
    {
        // A null wrapper and a wrapper whose address was cleared both come out as null, so callers
        // need a single test. The cast checks no type: self has to be an object laid out as
        // ManagedHandleObject whose address is that of an IDList.
        return self != nullptr
                   ? static_cast<IDList*>(reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr)
                   : nullptr;
    }

    void IDList_ResetIdx(MonoObject* self)
    {
        // Fetched anew on each call and not kept, because the address can be cleared between two
        // calls.
        IDList* list = NativeList(self);
        if (list == nullptr)
        {
            RaiseNullReferenceExceptionFormat("ResetIDx accessing GUI state from destroyed monobehaviour");
            // Leaves before the dereference below, so a null list is never touched even if raising
            // the exception returns here.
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
            // Only fills the return value on the failure path; it is not a control ID that the
            // list calculated.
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
        // The ID goes to the list as given, with no check on this side.
        list->SkipToControlID(id);
    }
} // namespace

void RegisterIDListBindings()
{
    // The text before the double colon names the managed class and the text after it the method,
    // so renaming either in the script API means changing the string here too.
    InternalCalls::Register("FenraEngine.IDList::ResetIdx", IDList_ResetIdx);
    InternalCalls::Register("FenraEngine.IDList::CalculateNextFromHintList", IDList_CalculateNextFromHintList);
    InternalCalls::Register("FenraEngine.IDList::Internal_SkipToControlID", IDList_Internal_SkipToControlID);
}
