// Bindings of FenraEngine.NetworkView (scripting-api/network/NetworkView.cs): its ID, observed component, mode,
// group and scope, and the lookup of a view by its ID. A null or destroyed view raises the null-reference
// exception.

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include "Runtime/Scripting/MonoIncludes.h"

#include <cstdint>
#include <string>

namespace
{
    // Resolves the handle for the instance bindings below and raises on a null or destroyed view.
    // The null is still returned after the raise, so callers test the result again and make no
    // native call when there is no view.
    NetworkView* ResolveView(MonoObject* self)
    {
        NetworkView* view = ManagedWrapperToObjectOfClass<NetworkView>(self);
        if (view == nullptr)
            RaiseNullReferenceException(self);
        return view;
    }

    // The ID travels back through the caller's pointer instead of a return value. When the view
    // does not resolve, nothing is written and the caller's variable keeps what it held.
    void NetworkView_INTERNAL_CALL_Internal_GetViewID(MonoObject* self, NetworkViewID* viewID)
    {
        if (NetworkView* view = ResolveView(self))
            *viewID = view->GetViewID();
    }

    // The ID is only read through the pointer, and only once the view has resolved.
    void NetworkView_INTERNAL_CALL_Internal_SetViewID(MonoObject* self, NetworkViewID* viewID)
    {
        if (NetworkView* view = ResolveView(self))
            view->SetViewID(*viewID);
    }

    // A lookup with no instance, so nothing here raises. It asks for the manager only if one
    // exists, and without one the answer is null, as for a view that is not there.
    MonoObject* NetworkView_INTERNAL_CALL_Find(NetworkViewID* viewID)
    {
        NetworkManager* manager = GetNetworkManagerIfExists();
        return manager != nullptr ? ObjectToManagedWrapper(manager->ViewIDToNetworkView(*viewID)) : nullptr;
    }

    MonoObject* NetworkView_get_observed(MonoObject* self)
    {
        // A view that did not resolve yields null after the raise; the observed component itself
        // goes back as its managed handle.
        NetworkView* view = ResolveView(self);
        return view != nullptr ? ObjectToManagedWrapper(view->GetObserved()) : nullptr;
    }

    void NetworkView_set_observed(MonoObject* self, MonoObject* observed)
    {
        // A destroyed component (or none) observes nothing.
        if (NetworkView* view = ResolveView(self))
            view->SetObserved(ManagedWrapperToObjectOfClass<Fenra::Component>(observed));
    }

    int32_t NetworkView_get_stateSynchronization(MonoObject* self)
    {
        NetworkView* view = ResolveView(self);
        // The 0 only fills the return slot after the raise, so it must not be read as a mode the
        // view reported.
        return view != nullptr ? view->GetStateSynchronization() : 0;
    }

    void NetworkView_set_stateSynchronization(MonoObject* self, int32_t mode)
    {
        if (NetworkView* view = ResolveView(self))
            view->SetStateSynchronization(mode);
    }

    int32_t NetworkView_get_group(MonoObject* self)
    {
        NetworkView* view = ResolveView(self);
        // The native group is unsigned while the script sees a signed int, so both accessors cast.
        // A script value of -1 reaches SetGroup as 4294967295, and casting that same value back
        // here gives -1 again.
        return view != nullptr ? static_cast<int32_t>(view->GetGroup()) : 0;
    }

    void NetworkView_set_group(MonoObject* self, int32_t group)
    {
        if (NetworkView* view = ResolveView(self))
            view->SetGroup(static_cast<uint32_t>(group));
    }

    // Booleans cross as ScriptingBool in both directions: any non-zero relevant counts as true,
    // and the answer is reduced to exactly 1 or 0.
    ScriptingBool NetworkView_Internal_SetScope(MonoObject* self, int32_t player, ScriptingBool relevant)
    {
        NetworkView* view = ResolveView(self);
        // The && binds before the ?:, so 1 needs both a resolved view and a true result from
        // SetScope; an unresolved view short-circuits to 0 without the call.
        return view != nullptr && view->SetScope(player, relevant != 0) ? 1 : 0;
    }
    // The name becomes a native string here, while the arguments go on as the managed array for
    // the view to unpack. The integer is a mode; the targeted variant below takes a player in the
    // same position, so the two signatures are easy to mix up.
    void NetworkView_Internal_RPC(MonoObject* self, MonoString* name, int32_t mode, MonoArray* arguments)
    {
        if (NetworkView* view = ResolveView(self))
            view->RPC(MonoStringToStd(name), mode, arguments);
    }

    void NetworkView_Internal_RPC_Target(MonoObject* self, MonoString* name, int32_t target, MonoArray* arguments)
    {
        if (NetworkView* view = ResolveView(self))
            view->RPCToPlayer(MonoStringToStd(name), target, arguments);
    }
} // namespace

// Each string joins the managed type and method name and has to match the managed declaration
// exactly. It carries no parameter list, so a changed signature on either side is not caught here
// and both must be edited together.
void RegisterNetworkViewBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.NetworkView::INTERNAL_CALL_Internal_GetViewID", NetworkView_INTERNAL_CALL_Internal_GetViewID);
    Register("FenraEngine.NetworkView::INTERNAL_CALL_Internal_SetViewID", NetworkView_INTERNAL_CALL_Internal_SetViewID);
    Register("FenraEngine.NetworkView::INTERNAL_CALL_Find", NetworkView_INTERNAL_CALL_Find);
    Register("FenraEngine.NetworkView::get_observed", NetworkView_get_observed);
    Register("FenraEngine.NetworkView::set_observed", NetworkView_set_observed);
    Register("FenraEngine.NetworkView::get_stateSynchronization", NetworkView_get_stateSynchronization);
    Register("FenraEngine.NetworkView::set_stateSynchronization", NetworkView_set_stateSynchronization);
    Register("FenraEngine.NetworkView::get_group", NetworkView_get_group);
    Register("FenraEngine.NetworkView::set_group", NetworkView_set_group);
    Register("FenraEngine.NetworkView::Internal_SetScope", NetworkView_Internal_SetScope);
    Register("FenraEngine.NetworkView::Internal_RPC", NetworkView_Internal_RPC);
    Register("FenraEngine.NetworkView::Internal_RPC_Target", NetworkView_Internal_RPC_Target);
}
