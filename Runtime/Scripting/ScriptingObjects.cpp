/*
 * Links native engine objects to their managed handles, in both directions, and holds helpers for
 * arrays, boxed values and tags. Managed to native goes by the cached pointer, then by instance
 * ID; native to managed returns the linked handle or makes and links one. Both ends of a link are
 * written together under the instance-ID lock, so that racing threads settle on one handle.
 * InstallScriptingGCHandles gives the object model the Mono handle functions it keeps wrappers
 * with.
 */
#include "Runtime/Scripting/ScriptingObjects.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassTable.h"
#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstring>

namespace
{
    // A script component's handle is its script instance, which only the component makes.
    constexpr int32_t kMonoBehaviourClassID = ClassTable::IDOf("MonoBehaviour");

    // A bare cast without a check: it fits only managed objects whose memory has this layout,
    // those of the engine object classes.
    ScriptingObjectLayout* AsLayout(MonoObject* managed)
    {
        return reinterpret_cast<ScriptingObjectLayout*>(managed);
    }

    MonoObject* AsManaged(ScriptingObjectLayout* layout)
    {
        return reinterpret_cast<MonoObject*>(layout);
    }

    // Wrappers that native objects keep are pinned: the collector moves objects, and the native side holds the
    // raw address.
    uint32_t NewStrongPinned(ScriptingObjectLayout* object)
    {
        return mono_gchandle_new(AsManaged(object), 1);
    }

    // Tracking resurrection lets the handle still give its target after finalization, until the
    // object is really collected.
    uint32_t NewWeakTrackResurrection(ScriptingObjectLayout* object)
    {
        return mono_gchandle_new_weakref(AsManaged(object), 1);
    }

    ScriptingObjectLayout* GetTarget(uint32_t handle)
    {
        return AsLayout(mono_gchandle_get_target(handle));
    }

    void FreeHandle(uint32_t handle)
    {
        mono_gchandle_free(handle);
    }
} // namespace

void InstallScriptingGCHandles()
{
    ScriptingGCHandleFunctions functions;
    functions.newStrongPinned = NewStrongPinned;
    functions.newWeakTrackResurrection = NewWeakTrackResurrection;
    functions.getTarget = GetTarget;
    functions.free = FreeHandle;
    SetScriptingGCHandleFunctions(functions);
}

Object* ManagedWrapperToObject(MonoObject* managed)
{
    if (managed == nullptr)
        return nullptr;
    ScriptingObjectLayout* layout = AsLayout(managed);
    if (layout->cachedPtr != nullptr)
        return layout->cachedPtr;
    // ID 0 marks a handle that was never linked to an object.
    if (layout->instanceID == 0)
        return nullptr;
    return FindOrLoadObjectByInstanceID(layout->instanceID);
}

Object* ManagedWrapperToObjectOfClassID(MonoObject* managed, int32_t classID)
{
    Object* object = ManagedWrapperToObject(managed);
    // An unresolved handle reaches this test as null, so IsKindOf must accept null.
    return Object::IsKindOf(object, classID) ? object : nullptr;
}

MonoObject* ConnectManagedWrapper(MonoObject* managed, Object* object)
{
    if (managed == nullptr || object == nullptr)
        return nullptr;
    Object::LockInstanceIDMap();
    // Looked up again under the lock: another thread may have linked a handle since the caller
    // checked. Then the one passed in stays unlinked and is left to the collector.
    ScriptingObjectLayout* existing = object->GetCachedScriptingObject();
    if (existing != nullptr)
    {
        Object::UnlockInstanceIDMap();
        return AsManaged(existing);
    }
    ScriptingObjectLayout* layout = AsLayout(managed);
    // The handle is filled before the object points to it, because ObjectToManagedWrapper reads
    // that link without taking the lock and returns what it finds.
    layout->instanceID = object->GetInstanceID();
    layout->cachedPtr = object;
    Object::SetCachedScriptingObject(object, layout);
    Object::UnlockInstanceIDMap();
    return managed;
}

MonoObject* ObjectToManagedWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    ScriptingObjectLayout* existing = object->GetCachedScriptingObject();
    if (existing != nullptr)
        return AsManaged(existing);
    if (object->GetDynamicClassID() == kMonoBehaviourClassID)
        return nullptr;
    // Two threads can both get here and each make a handle. ConnectManagedWrapper lets the first
    // one win and gives it to both, so its result must be returned, not the new object.
    MonoObject* managed = CreateManagedObjectForClassID(object->GetDynamicClassID());
    return managed != nullptr ? ConnectManagedWrapper(managed, object) : nullptr;
}

MonoObject* InstanceIDToManagedWrapper(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return ObjectToManagedWrapper(FindOrLoadObjectByInstanceID(instanceID));
}

MonoObject* CreateManagedObjectForClassID(int32_t classID)
{
    MonoVTable* vtable = ScriptingRuntime::GetClassVTable(classID);
    return vtable != nullptr ? mono_object_new_specific(vtable) : nullptr;
}

MonoObject* MonoObjectNew(MonoClass* klass)
{
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

MonoObject* NativeRefToManagedObject(void* record, uint32_t& gcHandle, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    if (gcHandle != 0)
    {
        MonoObject* target = mono_gchandle_get_target(gcHandle);
        if (target != nullptr)
            return target;
        // The slot goes back to 0 along with the free, so a failed allocation below can't leave
        // the record with a freed handle.
        mono_gchandle_free(gcHandle);
        gcHandle = 0;
    }
    MonoObject* managed = MonoObjectNew(klass);
    if (managed == nullptr)
        return nullptr;
    // Written once, when the object is made; the record has to stay at this address as long as the
    // object is used.
    reinterpret_cast<MonoLayouts::ManagedHandleObject*>(managed)->nativePtr = record;
    gcHandle = mono_gchandle_new(managed, 1);
    return managed;
}

int32_t ScriptingStringToTag(MonoString* name)
{
    const std::string text = MonoStringToStd(name);
    const int32_t tag = StringToTag(text);
    if (tag == -1)
        RaiseFenraException("Tag: %s is not defined!", text.c_str());
    return tag;
}

MonoClassField* GetListItemsField(int typeCode, MonoClass* klass)
{
    if (typeCode != MONO_TYPE_GENERICINST || klass == nullptr || mono_class_get_image(klass) != mono_get_corlib() ||
        std::strcmp(mono_class_get_name(klass), "List`1") != 0)
        return nullptr;
    // The field is taken by position: the first call steps over the first field and the second
    // returns the next one. This rests on the field order of the library's List`1; the
    // ListItemsField test expects the name _items.
    void* iterator = nullptr;
    mono_class_get_fields(klass, &iterator);
    return mono_class_get_fields(klass, &iterator);
}

MonoArray* CreateScriptingArray(MonoClass* elementClass, size_t length)
{
    return mono_array_new(mono_domain_get(), elementClass, length);
}

MonoArray* CreateScriptingArrayCopy(const void* source, size_t count, MonoClass* elementClass)
{
    // The count is ignored here, so a null source with count 3 still gives length 0.
    if (source == nullptr)
        return CreateScriptingArray(elementClass, 0);
    MonoArray* array = CreateScriptingArray(elementClass, count);
    // Three Int32 elements are 3 * 4 = 12 bytes; source must hold that many, packed at this size.
    const int32_t elementSize = mono_class_array_element_size(elementClass);
    // Raw copies are for records without references; records that hold references are filled field by field.
    std::memcpy(mono_array_addr_with_size(array, elementSize, 0), source, count * static_cast<size_t>(elementSize));
    return array;
}

MonoArray* CreateManagedArray2D(size_t length1, size_t length2, MonoClass* elementClass)
{
    uintptr_t lengths[] = {length1, length2};
    // Null lower bounds make every dimension start at index 0.
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 2), lengths, nullptr);
}

MonoArray* CreateManagedArray3D(size_t length1, size_t length2, size_t length3, MonoClass* elementClass)
{
    uintptr_t lengths[] = {length1, length2, length3};
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 3), lengths, nullptr);
}

size_t GetManagedArrayLength(MonoArray* array)
{
    // Counts the elements of all dimensions together: 6 for a 2 by 3 array.
    return mono_array_length(array);
}

size_t GetManagedArrayLengthOrZero(MonoArray* array)
{
    return array != nullptr ? mono_array_length(array) : 0;
}

bool IsManagedBooleanTrue(MonoObject* object)
{
    // The class is tested before unboxing, since a boxed value of another type would be read as if
    // it were a Boolean.
    if (object == nullptr || mono_object_get_class(object) != mono_get_boolean_class())
        return false;
    return *static_cast<MonoBoolean*>(mono_object_unbox(object)) != 0;
}
