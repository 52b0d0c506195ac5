#pragma once
// Engine objects across the script boundary: a managed engine object (FenraEngine.Object and its subclasses)
// is a handle holding the native object's instance ID and a cached pointer to it. Converters resolve a handle to
// its native object; wrapping finds or makes the one handle of a native object. Links are made under the
// instance-ID lock, because the loading thread creates and looks up objects too.

#include <cstddef>
#include <cstdint>

class Object;
typedef struct _MonoArray MonoArray;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoClassField MonoClassField;

/// Null for a null handle, a destroyed object or an ID that no file holds. The cached pointer is trusted as it
/// is; otherwise the instance ID is dereferenced, loading the object from its file when needed.
Object* ManagedWrapperToObject(MonoObject* managed);
/// The same, and null unless the object's class is the class ID or derives from it.
Object* ManagedWrapperToObjectOfClassID(MonoObject* managed, int32_t classID);
template <class T> T* ManagedWrapperToObjectOfClass(MonoObject* managed)
{
    return static_cast<T*>(ManagedWrapperToObjectOfClassID(managed, T::kClassID));
}

/// The object's one managed handle, made on first use; null for null, for script components (their handle is
/// the script instance, which only they make) and for classes without a managed class.
MonoObject* ObjectToManagedWrapper(Object* object);
/// Links the managed object to the native one; when another thread linked one first, that one is returned and
/// `managed` is dropped.
MonoObject* ConnectManagedWrapper(MonoObject* managed, Object* object);
/// The handle of the object with that ID (loaded from its file when needed); ID 0 gives null.
MonoObject* InstanceIDToManagedWrapper(int32_t instanceID);

/// A new managed object of the class registered for the class ID, without running a constructor;
/// null when the ID has no class.
MonoObject* CreateManagedObjectForClassID(int32_t classID);
/// A new object of the class in the current domain, without running a constructor; null class gives null.
MonoObject* MonoObjectNew(MonoClass* klass);

/// The managed handle object of a native record that is no engine object (its native pointer after the header is
/// the record's address). `gcHandle` is the record's handle slot: while its target lives that object is returned;
/// otherwise a new object is made (without constructor) and held by a new pinned handle. Null record gives null.
MonoObject* NativeRefToManagedObject(void* record, uint32_t& gcHandle, MonoClass* klass);

/// The tag number of a tag name; an unknown name raises FenraException "Tag: %s is not defined!" (and -1
/// comes back, which the binding returns at once).
int32_t ScriptingStringToTag(MonoString* name);

/// For a generic List`1 of the base library, its item-array field; null for any other type.
MonoClassField* GetListItemsField(int typeCode, MonoClass* klass);

/// A new managed array of `length` elements of the class.
MonoArray* CreateScriptingArray(MonoClass* elementClass, size_t length);
/// A new array of `count` elements copied from `source` at the class's element size; a null source gives an
/// empty array.
MonoArray* CreateScriptingArrayCopy(const void* source, size_t count, MonoClass* elementClass);
MonoArray* CreateManagedArray2D(size_t length1, size_t length2, MonoClass* elementClass);
MonoArray* CreateManagedArray3D(size_t length1, size_t length2, size_t length3, MonoClass* elementClass);
/// No null test.
size_t GetManagedArrayLength(MonoArray* array);
size_t GetManagedArrayLengthOrZero(MonoArray* array);

/// Whether the object is a boxed System.Boolean holding true.
bool IsManagedBooleanTrue(MonoObject* object);

/// Installs the runtime's garbage-collector handles for the object model's wrapper links.
void InstallScriptingGCHandles();
