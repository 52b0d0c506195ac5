// Bindings of FenraEngine.ScriptableObject (scripting-api/core/ScriptableObject.cs): script objects without a game
// object, made by the engine or, after a warning, by a script's `new`.

#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    void ScriptableObject_ctor(MonoObject* self)
    {
        CheckScriptableObjectConstruction(self);
    }

    // Nothing is saved in the player: the object only has to be alive.
    void ScriptableObject_INTERNAL_CALL_SetDirty(MonoObject* self)
    {
        if (ManagedWrapperToObject(self) == nullptr)
            RaiseNullReferenceException(self);
    }

    MonoObject* ScriptableObject_CreateInstance(MonoString* className)
    {
        return CreateScriptableObjectFromName(className);
    }

    MonoObject* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
    {
        return CreateScriptableObjectFromType(type);
    }
} // namespace

void RegisterScriptableObjectBindings()
{
    InternalCalls::Register("FenraEngine.ScriptableObject::.ctor", ScriptableObject_ctor);
    InternalCalls::Register("FenraEngine.ScriptableObject::INTERNAL_CALL_SetDirty",
                            ScriptableObject_INTERNAL_CALL_SetDirty);
    InternalCalls::Register("FenraEngine.ScriptableObject::CreateInstance", ScriptableObject_CreateInstance);
    InternalCalls::Register("FenraEngine.ScriptableObject::CreateInstanceFromType",
                            ScriptableObject_CreateInstanceFromType);
}
