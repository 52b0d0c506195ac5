/*
 * Answers the component rules' questions about scripts by translating between engine objects and
 * Mono classes. InstallScriptComponentHooks hands a table of these functions to the component
 * code, which then calls them with generic Object and Component pointers. Each function first
 * casts to the script type it needs and falls back to a neutral answer when the cast fails, so
 * callers need not know whether an object is a script.
 */
#include "Runtime/Mono/ScriptComponentHooks.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstring>

namespace
{
    MonoScript* AsScript(Object* object)
    {
        return ObjectCast<MonoScript>(object);
    }

    MonoBehaviour* AsBehaviour(Fenra::Component* component)
    {
        return ObjectCast<MonoBehaviour>(component);
    }

    // Null on either side means no match. The last argument makes Mono count implemented
    // interfaces too, so a query by interface type finds the scripts that implement it.
    bool DerivesFrom(MonoClass* klass, MonoClass* base)
    {
        return klass != nullptr && base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, true));
    }

    Object* FindScriptByClassName(const std::string& className)
    {
        return FindMonoScriptByClassName(className);
    }

    // An object that is not a script leaves `description` as the caller passed it. A script whose
    // class is not resolved still reports its names and status, with hasClass and the flags drawn
    // from the class all false.
    void DescribeScript(Object* object, ScriptDescription& description)
    {
        MonoScript* script = AsScript(object);
        if (script == nullptr)
            return;
        MonoClass* klass = script->GetClass();
        description.className = script->GetScriptClassName();
        description.fullClassName = script->GetScriptFullClassName();
        description.status = script->GetStatus();
        description.isEditorScript = script->m_IsEditorScript;
        description.hasClass = klass != nullptr;
        description.isInterface = klass != nullptr && (mono_class_get_flags(klass) & MONO_TYPE_ATTR_INTERFACE) != 0;
        // Generic classes carry their arity in the name ("Pool`1").
        description.isGeneric = klass != nullptr && std::strchr(mono_class_get_name(klass), '`') != nullptr;
    }

    // Asks managed code for the component types that the script's class requires and appends them
    // to `types`, leaving earlier entries in place.
    void GetRequiredTypes(Object* object, std::vector<ScriptRequiredType>& types)
    {
        MonoScript* script = AsScript(object);
        MonoManager* manager = GetMonoManagerPtr();
        if (script == nullptr || script->GetClass() == nullptr || manager == nullptr)
            return;
        MonoMethod* query = manager->GetCommonClasses().getRequiredComponents;
        if (query == nullptr)
            return;
        // The managed method takes a System.Type, so the class is wrapped in its reflection
        // object; being a reference, it goes into the slot directly.
        void* args[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(script->GetClass()))};
        MonoArray* required = reinterpret_cast<MonoArray*>(CallStaticMonoMethod(query, args));
        // A call that throws returns null, which counts as length zero, so a failed query adds no
        // requirements.
        for (size_t i = 0; i < GetManagedArrayLengthOrZero(required); ++i)
        {
            MonoClass* klass = ManagedTypeToClass(mono_array_get(required, MonoReflectionType*, i));
            // Elements that map to no class are skipped, so each entry added has a usable class
            // pointer.
            if (klass != nullptr)
                types.push_back({klass, mono_class_get_namespace(klass), mono_class_get_name(klass)});
        }
    }

    // Script components are judged by the class of their live managed object, and other components
    // by the managed class registered for their native class ID. `managedClass` must be a
    // MonoClass pointer, since the cast is unchecked.
    bool IsComponentOfManagedClass(Fenra::Component* component, void* managedClass)
    {
        MonoClass* wanted = static_cast<MonoClass*>(managedClass);
        if (MonoBehaviour* behaviour = AsBehaviour(component))
        {
            MonoObject* instance = behaviour->GetInstance();
            // A behaviour without an instance matches nothing, not even a query for a base class
            // of all scripts.
            return instance != nullptr && DerivesFrom(mono_object_get_class(instance), wanted);
        }
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr && DerivesFrom(manager->ClassIDToScriptClass(component->GetDynamicClassID()), wanted);
    }

    // Does nothing for a component that is not a script component.
    void SetScript(Fenra::Component* component, Object* script)
    {
        if (MonoBehaviour* behaviour = AsBehaviour(component))
            behaviour->SetScript(AsScript(script));
    }

    Object* GetScript(Fenra::Component* component)
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr ? behaviour->GetScript() : nullptr;
    }

    bool IsBeingDestroyed(Fenra::Component* component)
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr && behaviour->IsBeingDestroyed();
    }
} // namespace

void InstallScriptComponentHooks()
{
    // The table is filled completely before it is handed over in one call, so the component code
    // does not see it half set.
    ScriptComponentHooks hooks;
    hooks.findScriptByClassName = &FindScriptByClassName;
    hooks.describeScript = &DescribeScript;
    hooks.getRequiredTypes = &GetRequiredTypes;
    hooks.isComponentOfManagedClass = &IsComponentOfManagedClass;
    hooks.setScript = &SetScript;
    hooks.getScript = &GetScript;
    hooks.isBeingDestroyed = &IsBeingDestroyed;
    SetScriptComponentHooks(hooks);
}

void UninstallScriptComponentHooks()
{
    // A default-constructed table takes the place of the installed one, so the functions above are
    // no longer reachable through it.
    SetScriptComponentHooks(ScriptComponentHooks());
}
