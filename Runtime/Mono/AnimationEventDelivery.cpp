/*
 * Calls the script method named by an animation event on one component, and cuts a managed state
 * handle loose from its native object. InstallAnimationEventDelivery stores both functions in the
 * animation event services, and calls arrive through those pointers. SendToScript looks the method
 * up, lets MakeArgument turn the event's payload into at most one argument, invokes the method and
 * passes a returned object on to CreateCoroutine. A handler that takes the whole event gets a
 * managed object pointing at the caller's event, and that pointer is valid only during the call.
 */
#include "Runtime/Mono/AnimationEventDelivery.h"

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/AnimationEventHandle.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Log.h"

#include <string>

namespace
{
    constexpr const char* kSourceFile = "Runtime/Animation/AnimationEvent";
    constexpr int32_t kScriptComponentClassID = 114;

    // Null while there is no MonoManager, so callers test the result before reading a class from
    // it.
    const CommonMonoClasses* Common()
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    }

    bool DerivesFrom(MonoClass* klass, MonoClass* base)
    {
        // The final false leaves interfaces out of the test: only base classes count.
        return klass != nullptr && base != nullptr && mono_class_is_subclass_of(klass, base, false);
    }

    void LogWrongSignature(const AnimationEvent& event, const MonoBehaviour& script)
    {
        FENRA_LOG_AT(LogMode::Error, kSourceFile, 117,
                     "Failed to call AnimationEvent " + event.functionName + " of class " +
                         script.GetScriptClassName() +
                         ".\nThe function must have either 0 or 1 parameters and the parameter can only be: "
                         "string, float, int, enum, Object and AnimationEvent.",
                     script.GetInstanceID());
    }

    /// The handler's argument for its one parameter; false when the parameter's type is none the event gives.
    bool MakeArgument(MonoType* parameter, AnimationEvent& event, MonoObject*& argument, MonoObject*& eventHandle)
    {
        const CommonMonoClasses* common = Common();
        MonoDomain* domain = mono_domain_get();
        MonoClass* klass = mono_class_from_mono_type(parameter);
        switch (mono_type_get_type(parameter))
        {
            case MONO_TYPE_I4:
                // Boxing copies the value, so an event with intParameter 3 gives the handler its
                // own 3 and leaves the event unchanged.
                argument = mono_value_box(domain, mono_get_int32_class(), &event.intParameter);
                return true;
            case MONO_TYPE_R4:
                argument = mono_value_box(domain, mono_get_single_class(), &event.floatParameter);
                return true;
            case MONO_TYPE_STRING:
                argument = reinterpret_cast<MonoObject*>(MonoStringNewFromStd(event.data));
                return true;
            case MONO_TYPE_VALUETYPE:
                // An enum parameter takes the event's int, boxed as the enum's own class:
                // intParameter 2 arrives as the member with value 2. Any other struct is refused
                // and ends in the signature error.
                if (klass == nullptr || !mono_class_is_enum(klass))
                    return false;
                argument = mono_value_box(domain, klass, &event.intParameter);
                return true;
            case MONO_TYPE_CLASS:
                if (common != nullptr && klass == common->animationEvent)
                {
                    eventHandle = MonoObjectNew(klass);
                    if (eventHandle == nullptr)
                        return false;
                    // The managed object borrows the native event without copying it. SendToScript
                    // clears this pointer after the call, which is why the object is also handed
                    // back through eventHandle.
                    AsManagedAnimationEvent(eventHandle)->event = &event;
                    AsManagedAnimationEvent(eventHandle)->source = kAnimationEventFromEngine;
                    argument = eventHandle;
                    return true;
                }
                // Without the common classes neither class test can succeed, so a class parameter
                // is then refused.
                if (common != nullptr && (klass == common->object || DerivesFrom(klass, common->object)))
                {
                    argument = InstanceIDToManagedWrapper(event.objectReferenceParameter.GetInstanceID());
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

    void SendToScript(AnimationEvent& event, Fenra::Component& component)
    {
        // The class ID check is what makes the downcast below valid; components of other kinds are
        // passed over silently.
        if (!Object::IsKindOf(&component, kScriptComponentClassID))
            return;
        auto& script = static_cast<MonoBehaviour&>(component);
        if (script.GetInstance() == nullptr)
            return;
        // A script without a method of this name is skipped without a log entry, so one event can
        // be offered to several components.
        MonoMethod* method = script.FindMethod(event.functionName.c_str());
        if (method == nullptr)
            return;

        MonoMethodSignature* signature = mono_method_signature(method);
        const uint32_t count = mono_signature_get_param_count(signature);
        MonoObject* argument = nullptr;
        MonoObject* eventHandle = nullptr;
        if (count > 1)
        {
            LogWrongSignature(event, script);
            return;
        }
        if (count == 1)
        {
            // A null iterator starts the parameter list from the beginning, so this fetches the
            // first and only parameter.
            void* iterator = nullptr;
            if (!MakeArgument(mono_signature_get_params(signature, &iterator), event, argument, eventHandle))
            {
                LogWrongSignature(event, script);
                return;
            }
        }
        // A thrown exception is logged by the call; an enumerator it returns runs on as a coroutine.
        MonoObject* instance = script.GetInstance();
        MonoObject* result = InvokeScriptMethod(script.GetClass(), instance, method, argument, script.GetInstanceID());
        // The script may have stored the managed event, while the native one belongs to the
        // caller. Clearing the pointer keeps a stored object from reaching an event that is gone.
        if (eventHandle != nullptr)
            AsManagedAnimationEvent(eventHandle)->event = nullptr;
        // The handler may have destroyed its own component. The instance was saved before the
        // call, so it can be tested without touching script, which is used only if the test
        // passes.
        if (result != nullptr && MonoBehaviour::IsAlive(instance))
            script.CreateCoroutine(result, method);
    }

    void ReleaseStateHandle(uint32_t handle)
    {
        // The target is null once the managed object has been collected. The pointer is cleared
        // before the handle is freed, because the handle is the way to the object.
        if (MonoObject* managed = mono_gchandle_get_target(handle))
            reinterpret_cast<MonoLayouts::ManagedHandleObject*>(managed)->nativePtr = nullptr;
        mono_gchandle_free(handle);
    }
} // namespace

void InstallAnimationEventDelivery()
{
    AnimationEventServices& services = GetAnimationEventServices();
    services.sendToScript = &SendToScript;
    services.releaseStateHandle = &ReleaseStateHandle;
}
