// Object's own state: flags, creation and deletion through the allocator, and the link to the managed wrapper.

#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/Utilities/BaseAllocator.h"

namespace
{
    // Each entry may be null and is tested before use, so the wrapper link also works when no
    // functions were installed.
    ScriptingGCHandleFunctions s_GCHandles;
}

bool Object::ms_DestroyForbidden = false;

// The new object has ID 0 and is in no map yet; CreateByClassID gives it an ID after the factory
// returns.
Object::Object(BaseAllocator* allocator, ObjectCreationMode) : m_Allocator(allocator) {}

// The ID is cleared last because leaving the map needs it to find the entry.
Object::~Object()
{
    RemoveFromInstanceIDMap(this);
    if (m_CachedScriptingObject != nullptr || m_ScriptingHandle != 0)
        SetCachedScriptingObject(this, nullptr);
    m_InstanceID = 0;
}

void Object::SetHideFlags(HideFlags flags)
{
    // Hide flags occupy bits 1 to 4. The mask cuts off higher input bits: 0x1F shifts to 0x3E and
    // is stored as 0x1E, so the temporary flags above stay untouched.
    m_Flags = (m_Flags & ~kHideFlagsMask) | ((flags << kHideFlagsShift) & kHideFlagsMask);
}

void Object::SetTemporaryFlags(uint32_t flags)
{
    m_Flags = (m_Flags & ~kTemporaryFlagsMask) | ((flags << kTemporaryFlagsShift) & kTemporaryFlagsMask);
}

void Object::SetPersistent(Object* object, bool persistent)
{
    if (object == nullptr)
        return;
    if (persistent)
        object->m_Flags |= kPersistentBit;
    else
        object->m_Flags &= ~kPersistentBit;
}

void* Object::AllocateInstanceMemory(BaseAllocator* allocator, size_t size)
{
    return allocator->Allocate(size);
}

// With a given ID, the mode decides how the object enters the map; FromLoadingThread only stores
// the ID here. With ID 0, that mode takes the same locking path as Normal.
Object* Object::CreateByClassID(int32_t classID, int32_t instanceID, BaseAllocator* allocator, ObjectCreationMode mode)
{
    const RTTI* record = ClassIDToRTTI(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    if (allocator == nullptr)
        allocator = &GetDefaultAllocator();

    Object* object = record->factory(allocator, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        if (mode == ObjectCreationMode::Normal)
            RegisterInstanceID(object);
        else if (mode == ObjectCreationMode::InstanceIDLockHeld)
            RegisterInstanceIDUnlocked(object);
    }
    else if (mode == ObjectCreationMode::InstanceIDLockHeld)
        AssignNewInstanceIDUnlocked(object);
    else
        AssignNewInstanceID(object);
    return object;
}

void Object::DeleteWithAllocator(Object* object)
{
    if (object == nullptr)
        return;
    // Read before the destructor runs, since the object's fields must not be touched afterwards.
    // The destructor is virtual, so the most derived class is torn down first.
    BaseAllocator* allocator = object->m_Allocator;
    object->~Object();
    if (allocator != nullptr)
        allocator->Deallocate(object);
}

// [SECTION] Link to the managed wrapper

void SetScriptingGCHandleFunctions(const ScriptingGCHandleFunctions& functions)
{
    s_GCHandles = functions;
}

const ScriptingGCHandleFunctions& GetScriptingGCHandleFunctions()
{
    return s_GCHandles;
}

namespace
{
    void FreeHandle(uint32_t handle)
    {
        if (handle != 0 && s_GCHandles.free != nullptr)
            s_GCHandles.free(handle);
    }
} // namespace

// Passing the wrapper that is already cached keeps its back pointer and only renews the handle.
// The back pointer of a new wrapper is not written here. Without an installed newStrongPinned the
// wrapper is cached with handle 0.
void Object::SetCachedScriptingObject(Object* object, ScriptingObjectLayout* wrapper)
{
    if (object == nullptr)
        return;

    // A wrapper that is replaced or released must not keep pointing at us, and its handle must not leak.
    if (object->m_CachedScriptingObject != nullptr && object->m_CachedScriptingObject != wrapper)
        object->m_CachedScriptingObject->cachedPtr = nullptr;
    FreeHandle(object->m_ScriptingHandle);
    object->m_ScriptingHandle = 0;
    object->m_CachedScriptingObject = nullptr;

    if (wrapper == nullptr)
        return;
    if (s_GCHandles.newStrongPinned != nullptr)
        object->m_ScriptingHandle = s_GCHandles.newStrongPinned(wrapper);
    object->m_CachedScriptingObject = wrapper;
}

void Object::MakeScriptingHandleWeak(Object* object)
{
    if (object == nullptr || object->m_ScriptingHandle == 0 || s_GCHandles.newWeakTrackResurrection == nullptr)
        return;
    // The weak handle is made before the strong one is freed, so the wrapper is never without a
    // handle in between.
    const uint32_t weak = s_GCHandles.newWeakTrackResurrection(object->m_CachedScriptingObject);
    FreeHandle(object->m_ScriptingHandle);
    object->m_ScriptingHandle = weak;
}

bool Object::RestoreStrongScriptingHandle(Object* object)
{
    if (object == nullptr || object->m_ScriptingHandle == 0)
        return false;
    ScriptingObjectLayout* wrapper =
        s_GCHandles.getTarget != nullptr ? s_GCHandles.getTarget(object->m_ScriptingHandle) : nullptr;
    FreeHandle(object->m_ScriptingHandle);
    object->m_ScriptingHandle = 0;
    if (wrapper == nullptr)
    {
        // The wrapper was collected: nothing refers back to us any more.
        object->m_CachedScriptingObject = nullptr;
        return false;
    }
    // A weak handle does not pin, so the target may lie at another address than the cached
    // pointer. Clearing that pointer first keeps SetCachedScriptingObject from writing through the
    // old address.
    object->m_CachedScriptingObject = nullptr;
    SetCachedScriptingObject(object, wrapper);
    return true;
}
