#pragma once
// The native view of a managed engine object (FenraEngine.Object, scripting-api): after the managed runtime's
// object header come the 32-bit instance ID and the pointer-sized native pointer. Native code writes both in
// place, so this is the one definition that the object core and the script host share; the script host checks it
// against the field offsets the runtime reports when the engine assembly loads.

#include <cstddef>
#include <cstdint>

class Object;

/// The managed runtime's object header: the vtable and the synchronisation word.
struct ScriptingObjectHeader
{
    void* vtable;
    void* synchronisation;
};

struct ScriptingObjectLayout
{
    ScriptingObjectHeader header;
    int32_t instanceID;
    /// The native object; null once the native object is gone or unlinked.
    Object* cachedPtr;
};

static_assert(offsetof(ScriptingObjectLayout, instanceID) == sizeof(ScriptingObjectHeader),
              "the instance ID follows the object header");
static_assert(offsetof(ScriptingObjectLayout, cachedPtr) % alignof(void*) == 0 &&
                  sizeof(((ScriptingObjectLayout*)nullptr)->cachedPtr) == sizeof(void*),
              "the native pointer is pointer-sized and aligned");

/// Garbage-collector handles of the managed runtime, installed by the script host. Without them a wrapper can
/// be linked (tests do that) but is held by no handle.
struct ScriptingGCHandleFunctions
{
    /// A pinned strong handle to the object.
    uint32_t (*newStrongPinned)(ScriptingObjectLayout* object) = nullptr;
    /// A weak handle that tracks resurrection.
    uint32_t (*newWeakTrackResurrection)(ScriptingObjectLayout* object) = nullptr;
    /// The object the handle refers to; null once a weak handle's object was collected.
    ScriptingObjectLayout* (*getTarget)(uint32_t handle) = nullptr;
    void (*free)(uint32_t handle) = nullptr;
};

void SetScriptingGCHandleFunctions(const ScriptingGCHandleFunctions& functions);
const ScriptingGCHandleFunctions& GetScriptingGCHandleFunctions();
