// Bindings of FenraEngine.Behaviour and FenraEngine.MonoBehaviour (scripting-api/core/MonoBehaviour.cs).

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <string>

namespace
{
    // Every MonoBehaviour member resolves its script component the same way: a null, destroyed or wrong-class
    // handle raises the null-reference exception (and the member returns at once).
    MonoBehaviour* ResolveBehaviour(MonoObject* self)
    {
        MonoBehaviour* behaviour = ManagedWrapperToObjectOfClass<MonoBehaviour>(self);
        if (behaviour == nullptr)
            RaiseNullReferenceException(self);
        // After a failed lookup this hands back null as well as raising, so callers still have to
        // test the pointer before using it.
        return behaviour;
    }

    // Looks the handle up as a Behaviour instead of going through ResolveBehaviour, so components
    // that are a Behaviour but not a MonoBehaviour can be read too.
    ScriptingBool Behaviour_get_enabled(MonoObject* self)
    {
        Behaviour* behaviour = ManagedWrapperToObjectOfClass<Behaviour>(self);
        if (behaviour == nullptr)
        {
            RaiseNullReferenceException(self);
            // The explicit return keeps the null pointer from reaching GetEnabled below once the
            // exception has been raised.
            return 0;
        }
        return behaviour->GetEnabled() ? 1 : 0;
    }

    // Accepts the same wider class as the getter. The managed bool arrives as a number and any
    // non-zero value means true, so 2 enables just as 1 does.
    void Behaviour_set_enabled(MonoObject* self, ScriptingBool enabled)
    {
        Behaviour* behaviour = ManagedWrapperToObjectOfClass<Behaviour>(self);
        if (behaviour == nullptr)
        {
            RaiseNullReferenceException(self);
            return;
        }
        behaviour->SetEnabled(enabled != 0);
    }

    // The engine links a script's handle when it creates the script component, not here.
    void MonoBehaviour_ctor(MonoObject*) {}

    ScriptingBool MonoBehaviour_get_useGUILayout(MonoObject* self)
    {
        MonoBehaviour* behaviour = ResolveBehaviour(self);
        // The && binds tighter than the ?:, so an unresolved handle stops before the component is
        // touched and answers 0.
        return behaviour != nullptr && behaviour->GetUseGUILayout() ? 1 : 0;
    }

    void MonoBehaviour_set_useGUILayout(MonoObject* self, ScriptingBool useLayout)
    {
        if (MonoBehaviour* behaviour = ResolveBehaviour(self))
            behaviour->SetUseGUILayout(useLayout != 0);
    }

    // Starts a coroutine by method name and returns the managed object the component answers with,
    // or null when the handle did not resolve. value is passed on as it came.
    MonoObject* MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* name, MonoObject* value)
    {
        MonoBehaviour* behaviour = ResolveBehaviour(self);
        if (behaviour == nullptr)
            return nullptr;
        // The converted name is a temporary that dies at the end of this statement, so the callee
        // may use the pointer only during the call. The same holds for the other name-based
        // members below.
        return behaviour->StartCoroutineByNameManaged(MonoStringToStd(name).c_str(), value);
    }

    MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* enumerator)
    {
        // Checked before the behaviour: a null enumerator raises even on a live behaviour.
        if (enumerator == nullptr)
        {
            // Raised without an object, since it is the enumerator that is missing and not the
            // script itself.
            RaiseNullReferenceException();
            return nullptr;
        }
        MonoBehaviour* behaviour = ResolveBehaviour(self);
        return behaviour != nullptr ? behaviour->StartCoroutineFromEnumerator(enumerator) : nullptr;
    }

    void MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* name)
    {
        if (MonoBehaviour* behaviour = ResolveBehaviour(self))
            behaviour->StopCoroutineByName(MonoStringToStd(name).c_str());
    }

    void MonoBehaviour_StopAllCoroutines(MonoObject* self)
    {
        if (MonoBehaviour* behaviour = ResolveBehaviour(self))
            behaviour->StopAllCoroutines();
    }

    // A one-shot call is a delayed call with repeat rate 0: Invoke with delay 2 becomes
    // InvokeDelayed(name, 2, 0).
    void MonoBehaviour_Invoke(MonoObject* self, MonoString* name, float delay)
    {
        if (MonoBehaviour* behaviour = ResolveBehaviour(self))
            behaviour->InvokeDelayed(MonoStringToStd(name).c_str(), delay, 0.0f);
    }

    // Shares InvokeDelayed with Invoke and differs only in passing the script's rate: delay 2 and
    // rate 0.5 become InvokeDelayed(name, 2, 0.5). A rate of 0 makes exactly the call that Invoke
    // makes.
    void MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* name, float delay, float repeatRate)
    {
        if (MonoBehaviour* behaviour = ResolveBehaviour(self))
            behaviour->InvokeDelayed(MonoStringToStd(name).c_str(), delay, repeatRate);
    }

    void MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* name)
    {
        if (MonoBehaviour* behaviour = ResolveBehaviour(self))
            behaviour->CancelInvoke(MonoStringToStd(name).c_str());
    }

    // The variant without a name: it clears the component's pending calls as a whole, where
    // CancelInvoke is given one name.
    void MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self)
    {
        if (MonoBehaviour* behaviour = ResolveBehaviour(self))
            behaviour->CancelInvokeAll();
    }

    ScriptingBool MonoBehaviour_IsInvoking(MonoObject* self, MonoString* name)
    {
        MonoBehaviour* behaviour = ResolveBehaviour(self);
        return behaviour != nullptr && behaviour->IsInvoking(MonoStringToStd(name).c_str()) ? 1 : 0;
    }

    // Asks whether any delayed call is pending, whatever its name. An unresolved handle raises and
    // answers 0.
    ScriptingBool MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
    {
        MonoBehaviour* behaviour = ResolveBehaviour(self);
        return behaviour != nullptr && behaviour->IsInvokingAny() ? 1 : 0;
    }
} // namespace

// Ties each managed method name to its function here. The strings must match the managed
// declarations exactly, because Mono finds an internal call by its namespace, class and method
// name.
void RegisterMonoBehaviourBindings()
{
    InternalCalls::Register("FenraEngine.Behaviour::get_enabled", Behaviour_get_enabled);
    InternalCalls::Register("FenraEngine.Behaviour::set_enabled", Behaviour_set_enabled);

    // The constructor does no work but still needs its entry, since Mono looks it up by name like
    // the other internal calls.
    InternalCalls::Register("FenraEngine.MonoBehaviour::.ctor", MonoBehaviour_ctor);
    InternalCalls::Register("FenraEngine.MonoBehaviour::get_useGUILayout", MonoBehaviour_get_useGUILayout);
    InternalCalls::Register("FenraEngine.MonoBehaviour::set_useGUILayout", MonoBehaviour_set_useGUILayout);
    InternalCalls::Register("FenraEngine.MonoBehaviour::StartCoroutine", MonoBehaviour_StartCoroutine);
    InternalCalls::Register("FenraEngine.MonoBehaviour::StartCoroutine_Auto", MonoBehaviour_StartCoroutine_Auto);
    InternalCalls::Register("FenraEngine.MonoBehaviour::StopCoroutine", MonoBehaviour_StopCoroutine);
    InternalCalls::Register("FenraEngine.MonoBehaviour::StopAllCoroutines", MonoBehaviour_StopAllCoroutines);
    InternalCalls::Register("FenraEngine.MonoBehaviour::Invoke", MonoBehaviour_Invoke);
    InternalCalls::Register("FenraEngine.MonoBehaviour::InvokeRepeating", MonoBehaviour_InvokeRepeating);
    InternalCalls::Register("FenraEngine.MonoBehaviour::CancelInvoke", MonoBehaviour_CancelInvoke);
    InternalCalls::Register("FenraEngine.MonoBehaviour::Internal_CancelInvokeAll",
                            MonoBehaviour_Internal_CancelInvokeAll);
    InternalCalls::Register("FenraEngine.MonoBehaviour::IsInvoking", MonoBehaviour_IsInvoking);
    InternalCalls::Register("FenraEngine.MonoBehaviour::Internal_IsInvokingAll", MonoBehaviour_Internal_IsInvokingAll);
}
